// Reading a WHOIS reply: refusal or "not found" first, then the record's fields.
//
// Registries write their records in many layouts: "Label: value" lines (ICANN and
// most ccTLDs), dotted fillers ("Domain Name......: x"), bracketed labels ("[Domain
// Name] x", "a. [Domain Name] x"), labels over an indented block (".uk", ".nl", ".eu"),
// labels over lines up to the next blank line (".ch"), RIPE-style objects separated
// by blank lines (".fr", ".at") and bracketed sections ("[Tech-C]"). The reader turns
// every layout into entries (label, value, following block lines, enclosing context)
// and tables map the labels to record fields.

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/whois/whois_client.hpp"

namespace domain_quorvel::whois {
namespace {

// ---- Text helpers ---------------------------------------------------------------------

using strings::is_space;

bool contains_verdict_phrase(std::string_view lower_text) {
    return std::any_of(VERDICT_PHRASES.begin(), VERDICT_PHRASES.end(), [&](std::string_view p) {
        return lower_text.find(p) != std::string_view::npos;
    });
}

// One expression that matches where any of the patterns does: a single pass per line.
template <size_t N>
std::unique_ptr<RE2> any_of_patterns(const std::array<std::string_view, N>& patterns) {
    std::string joined;
    for (std::string_view p : patterns) {
        if (!joined.empty()) joined += '|';
        joined += "(?:";
        joined += p;
        joined += ')';
    }
    RE2::Options options;
    options.set_log_errors(false);
    return std::make_unique<RE2>(joined, options);
}

// ---- Lines ----------------------------------------------------------------------------

struct Line {
    std::string_view content;  // trimmed
    int indent = 0;            // leading blanks, tabs to the next multiple of 8
    bool blank = false;
    bool comment = false;  // "%" and "#" lines: notices and messages, never record fields
};

std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        Line line;
        size_t i = 0;
        for (; i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'); ++i) {
            line.indent = raw[i] == '\t' ? (line.indent / 8 + 1) * 8 : line.indent + 1;
        }
        line.content = strings::strip(raw);
        line.blank = line.content.empty();
        line.comment = !line.blank && (line.content[0] == '%' || line.content[0] == '#');
        lines.push_back(line);
        if (end == text.size()) break;
        pos = end + 1;
    }
    return lines;
}

// ---- Refusals -------------------------------------------------------------------------

// Rate limits, quotas, blocks and outages, as registries word them (lower case).
// Gaps are unbounded ("[^.]*") rather than counted: lines are short anyway, and
// counted repeats multiply the size of the compiled expression.
// Each is specific enough not to match the terms-of-use notices of ordinary replies
// ("exceeding query rate or volume limits", "will result in being blacklisted"), and
// only short lines count: a refusal is a message, not a paragraph of terms.
constexpr std::array<std::string_view, 26> REFUSAL_PATTERNS = {
    R"(limit exceeded)",
    R"(quota exceeded)",
    R"(quota\b.*\bhas been exceeded)",
    R"(exceeded (?:the |your |its )?(?:allowed |maximum )?(?:[a-z-]+ ){0,3}(?:limit|quota|maximum|rate))",
    R"((?:queries|requests|lookups|connections|rate) exceeded)",
    R"(too many (?:[a-z]+ )?(?:requests|queries|connections|lookups|attempts))",
    R"(access control limit)",
    R"(please go away)",
    R"(server (?:is )?too busy)",
    R"(try again later)",
    R"(requests? per (?:second|minute) allowed)",
    R"(still in grace period)",
    R"(connection refused)",
    R"(slow down)",
    R"(temporarily unavailable)",
    R"(service (?:is )?(?:currently |temporarily )?(?:unavailable|not available|down)\b)",
    R"(under maintenance)",
    R"(\b(?:you|your (?:ip|ip address|address|host|client|network)|ip address|client|this ip)\b[^.]*\b(?:has|have|is|are) (?:been )?(?:temporarily |permanently )?(?:blacklisted|blocked|banned|denied|rejected)\b)",
    R"(access (?:is |has been )?denied)",
    R"(permission denied)",
    R"(\bwait \d+ (?:seconds?|minutes?)\b)",
    R"(^(?:-?\d+: )?(?:your )?ip(?: address)? (?:is )?blocked\b)",
    R"(excessive querying, grace period)",
    R"(maximum (?:number of )?(?:queries|requests|lookups)\b[^.]*\breached)",
    R"(\brequest denied\b)",
    R"(temporarily not be answered)",
};

constexpr size_t MAX_REFUSAL_LINE = 200;

// Every refusal pattern contains one of these words. Lines without any of them skip
// the expression, so an ordinary reply never pays for compiling it.
constexpr std::array<std::string_view, 23> REFUSAL_KEYWORDS = {
    "exceeded",        "too many",    "access control", "go away",      "busy",
    "try again later", "per second",  "per minute",     "grace period", "refused",
    "slow down",       "unavailable", "not available",  "down",         "maintenance",
    "blacklisted",     "blocked",     "banned",         "denied",       "rejected",
    "wait ",           "maximum",     "temporarily",
};

bool may_be_refusal(std::string_view lower_line) {
    return std::any_of(REFUSAL_KEYWORDS.begin(), REFUSAL_KEYWORDS.end(), [&](std::string_view k) {
        return lower_line.find(k) != std::string_view::npos;
    });
}

const RE2& refusal_regex() {
    static const std::unique_ptr<RE2> compiled = any_of_patterns(REFUSAL_PATTERNS);
    return *compiled;
}

// A line in lower case with every run of white space made one blank, so that the
// phrases match however the server spaces them ("Too many\t requests").
std::string phrase_text(std::string_view content) {
    std::string out;
    out.reserve(content.size());
    for (char c : content) {
        if (is_space(c)) {
            if (out.empty() || out.back() != ' ') out += ' ';
        } else {
            out += strings::ascii_lower(c);
        }
    }
    return out;
}

// The lines of the reply that refuse the query, joined; empty for any other reply.
std::string refusal_excerpt(const std::vector<Line>& lines) {
    std::string excerpt;
    int found = 0;
    for (const Line& line : lines) {
        if (line.blank || line.content.size() > MAX_REFUSAL_LINE) continue;
        const std::string lower_line = phrase_text(line.content);
        if (!may_be_refusal(lower_line) || !RE2::PartialMatch(lower_line, refusal_regex()))
            continue;
        std::string_view text = line.content;
        // Strip comment markers ("%% Too many requests...").
        while (!text.empty() && (text[0] == '%' || text[0] == '#')) text.remove_prefix(1);
        if (!excerpt.empty()) excerpt += ' ';
        excerpt += strings::strip(text);
        if (++found == 3) break;
    }
    return excerpt;
}

// ---- Entries --------------------------------------------------------------------------

enum class Field { NONE, DOMAIN, REGISTRAR, CREATED, EXPIRES, UPDATED, NAME_SERVER, STATUS };

// Labels after normalisation: lower case, "-" and "_" as blanks, digits dropped,
// trailing dots dropped, blanks collapsed ("Name-Server 1.." → "name server").
constexpr std::pair<std::string_view, Field> LABELS[] = {
    // The name
    {"domain name", Field::DOMAIN},
    {"domain", Field::DOMAIN},
    {"domainname", Field::DOMAIN},
    {"complete domain name", Field::DOMAIN},
    {"nom de domaine", Field::DOMAIN},
    // The registrar
    {"registrar", Field::REGISTRAR},
    {"registrar name", Field::REGISTRAR},
    {"registrar organization", Field::REGISTRAR},
    {"registrar organisation", Field::REGISTRAR},
    {"sponsoring registrar", Field::REGISTRAR},
    {"sponsoring registrar organization", Field::REGISTRAR},
    {"registration service provider", Field::REGISTRAR},
    {"current registrar", Field::REGISTRAR},
    {"current registar", Field::REGISTRAR},
    {"registrar of record", Field::REGISTRAR},
    {"authorized agency", Field::REGISTRAR},
    // Creation
    {"creation date", Field::CREATED},
    {"created", Field::CREATED},
    {"created on", Field::CREATED},
    {"created date", Field::CREATED},
    {"create date", Field::CREATED},
    {"created at", Field::CREATED},
    {"domain create date", Field::CREATED},
    {"domain created", Field::CREATED},
    {"domain creation date", Field::CREATED},
    {"domain registration date", Field::CREATED},
    {"domain registered", Field::CREATED},
    {"domain record activated", Field::CREATED},
    {"domain name commencement date", Field::CREATED},
    {"registered", Field::CREATED},
    {"registered on", Field::CREATED},
    {"registered date", Field::CREATED},
    {"registration date", Field::CREATED},
    {"first registration date", Field::CREATED},
    {"registration time", Field::CREATED},
    {"date registered", Field::CREATED},
    {"date approved", Field::CREATED},
    {"record created", Field::CREATED},
    {"record created on", Field::CREATED},
    {"commencement date", Field::CREATED},
    {"activated", Field::CREATED},
    {"fecha de creacion", Field::CREATED},
    {"fecha de creación", Field::CREATED},
    {"fecha de registro", Field::CREATED},
    {"date de creation", Field::CREATED},
    {"date de création", Field::CREATED},
    // Expiry
    {"registry expiry date", Field::EXPIRES},
    {"expiry date", Field::EXPIRES},
    {"expiration date", Field::EXPIRES},
    {"expiration time", Field::EXPIRES},
    {"expiration", Field::EXPIRES},
    {"expiry", Field::EXPIRES},
    {"expires", Field::EXPIRES},
    {"expires on", Field::EXPIRES},
    {"expire", Field::EXPIRES},
    {"expire date", Field::EXPIRES},
    {"expired", Field::EXPIRES},
    {"domain expiration date", Field::EXPIRES},
    {"domain expiry date", Field::EXPIRES},
    {"domain expires", Field::EXPIRES},
    {"domain currently expires", Field::EXPIRES},
    {"record expires on", Field::EXPIRES},
    {"record expired", Field::EXPIRES},
    {"record will expire on", Field::EXPIRES},
    {"registrar registration expiration date", Field::EXPIRES},
    {"paid till", Field::EXPIRES},
    {"valid until", Field::EXPIRES},
    {"valid date", Field::EXPIRES},
    {"renewal date", Field::EXPIRES},
    {"date renewal", Field::EXPIRES},
    {"fecha de expiracion", Field::EXPIRES},
    {"fecha de expiración", Field::EXPIRES},
    {"fecha de vencimiento", Field::EXPIRES},
    {"date d'expiration", Field::EXPIRES},
    // Last change
    {"updated date", Field::UPDATED},
    {"updated", Field::UPDATED},
    {"updated on", Field::UPDATED},
    {"last updated", Field::UPDATED},
    {"last updated on", Field::UPDATED},
    {"last updated date", Field::UPDATED},
    {"last update", Field::UPDATED},
    {"last update date", Field::UPDATED},
    {"last modified", Field::UPDATED},
    {"modified", Field::UPDATED},
    {"modified date", Field::UPDATED},
    {"changed", Field::UPDATED},
    {"last changed", Field::UPDATED},
    {"domain last updated", Field::UPDATED},
    {"domain last updated date", Field::UPDATED},
    {"domain record last updated", Field::UPDATED},
    {"record last updated", Field::UPDATED},
    {"record last updated on", Field::UPDATED},
    {"record last modified", Field::UPDATED},
    // Name servers
    {"name server", Field::NAME_SERVER},
    {"name servers", Field::NAME_SERVER},
    {"nameserver", Field::NAME_SERVER},
    {"nameservers", Field::NAME_SERVER},
    {"nserver", Field::NAME_SERVER},
    {"ns", Field::NAME_SERVER},
    {"dns", Field::NAME_SERVER},
    {"dns servers", Field::NAME_SERVER},
    {"dns name", Field::NAME_SERVER},
    {"host name", Field::NAME_SERVER},
    {"hostname", Field::NAME_SERVER},
    {"domain nameservers", Field::NAME_SERVER},
    {"domain name servers", Field::NAME_SERVER},
    {"domain servers", Field::NAME_SERVER},
    {"domain server", Field::NAME_SERVER},
    {"domain servers in listed order", Field::NAME_SERVER},
    {"domain name servers listed in order", Field::NAME_SERVER},
    {"name servers in the listed order", Field::NAME_SERVER},
    {"name servers information", Field::NAME_SERVER},
    {"current nameservers", Field::NAME_SERVER},
    {"primary server", Field::NAME_SERVER},
    {"secondary server", Field::NAME_SERVER},
    {"primary server hostname", Field::NAME_SERVER},
    {"secondary server hostname", Field::NAME_SERVER},
    {"third server hostname", Field::NAME_SERVER},
    {"fourth server hostname", Field::NAME_SERVER},
    {"ns hostname", Field::NAME_SERVER},
    {"servidores de nombre", Field::NAME_SERVER},
    // Status
    {"status", Field::STATUS},
    {"domain status", Field::STATUS},
    {"registration status", Field::STATUS},
    {"domain state", Field::STATUS},
    {"estatus del dominio", Field::STATUS},
    {"epp status", Field::STATUS},
};

// Blocks and sections about people and organisations: their dates and names are the
// contact's, not the domain's.
constexpr std::array<std::string_view, 14> CONTACT_CONTEXT_WORDS = {
    "registrant", "holder", "admin",    "tech",     "billing",   "contact", "owner",
    "zone c",     "onsite", "domicile", "reseller", "invoicing", "person",  "organization using"};

// First labels of RIPE-style objects that describe a contact (".fr", ".at", IANA).
constexpr std::array<std::string_view, 7> CONTACT_OBJECT_LABELS = {
    "nic hdl", "nic hdl br", "person", "role", "contact", "personname", "organisation"};

// Inside these, "Name:" and "Organization:" name the registrar.
constexpr std::array<std::string_view, 5> REGISTRAR_CONTEXTS = {
    "registrar", "sponsoring registrar", "registrar information", "registrar info",
    "registrar details"};
constexpr std::array<std::string_view, 5> REGISTRAR_NAME_LABELS = {
    "name", "organization", "organisation", "registrar name", "company name"};

bool in_list(std::string_view word, const auto& list) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

bool is_contact_context(std::string_view ctx) {
    return std::any_of(CONTACT_CONTEXT_WORDS.begin(), CONTACT_CONTEXT_WORDS.end(),
                       [&](std::string_view w) { return ctx.find(w) != std::string_view::npos; });
}

std::string normalise_label(std::string_view raw) {
    std::string out;
    bool pending_space = false;
    for (char c : raw) {
        c = strings::ascii_lower(c);
        if (c == '-' || c == '_' || is_space(c)) {
            pending_space = !out.empty();
            continue;
        }
        if (c >= '0' && c <= '9') continue;
        if (pending_space) out += ' ';
        pending_space = false;
        out += c;
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return out;
}

Field lookup_label(std::string_view label) {
    for (const auto& [name, field] : LABELS) {
        if (name == label) return field;
    }
    return Field::NONE;
}

// The field of one part of a label, also trying it without its parenthesised remarks
// ("Creation Date (dd/mm/yyyy)") and the first remark alone ("Servidores de nombre
// (Domain servers)"). Each step drops one remark, so the work grows with the label's
// length and no more.
Field field_for_part(std::string_view part) {
    std::string current(part);
    for (;;) {
        if (Field f = lookup_label(current); f != Field::NONE) return f;
        size_t open = current.find('(');
        if (open == std::string::npos) return Field::NONE;
        size_t close = current.find(')', open);
        std::string outside = normalise_label(
            current.substr(0, open) +
            (close == std::string::npos ? std::string() : current.substr(close + 1)));
        if (Field f = lookup_label(outside); f != Field::NONE) return f;
        if (close != std::string::npos) {
            std::string inside = normalise_label(current.substr(open + 1, close - open - 1));
            if (Field f = lookup_label(inside); f != Field::NONE) return f;
        }
        current = std::move(outside);
    }
}

// The field of a label, also trying its parts: "Data de registo / Creation Date
// (dd/mm/yyyy)" → "creation date". The parts are tried once each, left to right: a
// label of many " / " parts ("a / / / ...") costs its length, not a power of it.
Field field_for_label(std::string_view label) {
    if (Field f = field_for_part(label); f != Field::NONE) return f;
    // Separators may share a blank ("a / / b"): the search goes on from the blank
    // after each "/", and the empty part between two such separators is skipped.
    size_t start = 0;
    for (size_t slash = label.find(" / "); slash != std::string_view::npos;
         slash = label.find(" / ", slash + 2)) {
        if (slash >= start) {
            if (Field f = field_for_part(strings::strip(label.substr(start, slash - start)));
                f != Field::NONE)
                return f;
        }
        start = slash + 3;
    }
    if (start == 0) return Field::NONE;
    return field_for_part(strings::strip(label.substr(start)));
}

bool plausible_label(std::string_view label) {
    if (label.empty() || label.size() > 60) return false;
    unsigned char first = static_cast<unsigned char>(label[0]);
    if (!(std::isalpha(first) || first >= 0x80 || first == '(')) return false;
    int words = 1;
    for (size_t i = 0; i < label.size(); ++i) {
        char c = label[i];
        if (c == '[' || c == ']' || c == '@' || c == '"' || c == '<' || c == '>' || c == '=') {
            return false;
        }
        if (c == ' ') ++words;
        // "ns1.example.net 2001:db8::1" is a value, not a label.
        if (c == '.' && i > 0 && i + 1 < label.size() &&
            std::isalnum(static_cast<unsigned char>(label[i - 1])) &&
            std::isalnum(static_cast<unsigned char>(label[i + 1]))) {
            return false;
        }
    }
    return words <= 8;
}

struct LabelValue {
    std::string_view label;
    std::string_view value;
    bool bracketed = false;
    bool loose = false;  // found without a separator ("Label   value")
};

// RWhois "class:Attribute:value" ("domain:Created:20090324"); the class is dropped.
std::optional<LabelValue> split_rwhois(std::string_view content) {
    size_t first = content.find(':');
    if (first == std::string_view::npos || first == 0) return std::nullopt;
    for (size_t k = 0; k < first; ++k) {
        if (content[k] < 'a' || content[k] > 'z') return std::nullopt;
    }
    size_t second = content.find(':', first + 1);
    if (second == std::string_view::npos || second == first + 1) return std::nullopt;
    std::string_view attribute = content.substr(first + 1, second - first - 1);
    if (!std::isalpha(static_cast<unsigned char>(attribute[0]))) return std::nullopt;
    for (char c : attribute) {
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-' && c != ';')
            return std::nullopt;
    }
    // "Primary-Server;I:111.example.ma" points at another object; its label stays
    // unmapped because of the ";I".
    return LabelValue{attribute, strings::strip(content.substr(second + 1)), false};
}

// "Label: value", "Label.....: value", "Label: " (empty value), "Label#. . . .value".
std::optional<LabelValue> split_colon(std::string_view content) {
    if (auto rw = split_rwhois(content)) return rw;
    size_t colon = content.find(':');
    size_t hash = content.find("#.");
    if (hash != std::string_view::npos && (colon == std::string_view::npos || hash < colon)) {
        colon = hash;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view label = strings::strip(content.substr(0, colon));
    while (!label.empty() && (label.back() == '.' || label.back() == ' ')) label.remove_suffix(1);
    // Headings marked with stars ("** Domain Servers:").
    if (label.starts_with("** ")) label = strings::strip(label.substr(3));
    std::string_view value = content.substr(colon + 1);
    if (value.starts_with("//")) return std::nullopt;  // an address, "http://..."
    if (!plausible_label(label)) return std::nullopt;
    value = strings::strip(value);
    // Dotted fillers after the colon: "object:. . . . .example.dz".
    if (value.starts_with(". ") || value.starts_with("..")) {
        while (!value.empty() && (value[0] == '.' || value[0] == ' ')) value.remove_prefix(1);
    }
    return LabelValue{label, value, false};
}

// "[Label] value", "a. [Label] value", "[Section]".
std::optional<LabelValue> split_bracket(std::string_view content) {
    std::string_view s = content;
    if (s.size() > 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
        (s[1] == '.' || s[1] == ' ')) {
        s.remove_prefix(s[1] == '.' ? 2 : 1);
        s = strings::strip(s);
    }
    if (s.empty() || s[0] != '[') return std::nullopt;
    size_t close = s.find(']');
    if (close == std::string_view::npos || close < 2) return std::nullopt;
    std::string_view label = s.substr(1, close - 1);
    if (label.front() == ' ' || label.back() == ' ' || !plausible_label(label)) return std::nullopt;
    return LabelValue{label, strings::strip(s.substr(close + 1)), true};
}

struct Entry {
    std::string label;  // normalised
    std::string_view value;
    std::vector<std::string_view> block;  // following lines that belong to it
    std::string context;                  // enclosing block, section or object
    int indent = 0;
    bool opener = false;  // a label without value that may head the lines below it
    bool loose = false;   // see LabelValue::loose
};

// Date labels that some registries write without a colon ("Record expires on Sun Mar
// 30 23:59:00 2014", "Registered on 02nd August 2000"): the label, a blank, a date.
// ("Last updated on ..." is left out: registries use it for their database's age.)
constexpr std::array<std::string_view, 7> DATE_PHRASES = {
    "record created on", "record created", "record expires on", "record last updated on",
    "registered on",     "expires on",     "created on"};

std::optional<LabelValue> split_date_phrase(std::string_view content) {
    for (std::string_view name : DATE_PHRASES) {
        if (content.size() > name.size() && content[name.size()] == ' ' &&
            strings::iequals(content.substr(0, name.size()), name)) {
            std::string_view rest = strings::strip(content.substr(name.size()));
            if (parse_date(rest)) return LabelValue{content.substr(0, name.size()), rest, false};
        }
    }
    return std::nullopt;
}

// "Label<blanks>value" with a one-word label that names a field ("dns_name   ns1.x.sk",
// "Valid-date  2011-07-23"): two or more blanks or a tab separate them.
std::optional<LabelValue> split_blank_separated(std::string_view content) {
    size_t gap = content.find_first_of(" \t");
    if (gap == std::string_view::npos || gap == 0) return std::nullopt;
    if (content[gap] == ' ' && (gap + 1 >= content.size() || content[gap + 1] != ' ')) {
        return std::nullopt;
    }
    std::string_view label = content.substr(0, gap);
    // "registrar.  Users may consult ..." is prose, not a label.
    if (!plausible_label(label) || label.find_first_of(":.,;") != std::string_view::npos) {
        return std::nullopt;
    }
    if (field_for_label(normalise_label(label)) == Field::NONE) return std::nullopt;
    return LabelValue{label, strings::strip(content.substr(gap)), false, true};
}

std::vector<Entry> read_entries(const std::vector<Line>& lines) {
    std::vector<Entry> entries;
    std::string section;         // from a "[Section]" line
    std::string object_context;  // of the current blank-line separated object
    bool object_start = true;
    constexpr size_t NONE = static_cast<size_t>(-1);
    size_t owner = NONE;  // the entry whose block the following lines may join
    bool owner_has_deeper = false;

    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.blank) {
            object_start = true;
            object_context.clear();
            // "Name servers:", a blank line, then the list (".kg", ".hk").
            bool list_follows = owner != NONE && entries[owner].opener &&
                                entries[owner].block.empty() && !owner_has_deeper &&
                                field_for_label(entries[owner].label) == Field::NAME_SERVER;
            if (!list_follows) owner = NONE;
            continue;
        }
        if (line.comment) continue;

        auto bracket = split_bracket(line.content);
        auto colon = bracket ? std::nullopt : split_colon(line.content);
        std::optional<LabelValue> lv = bracket ? bracket : colon;
        std::string label = lv ? normalise_label(lv->label) : std::string();
        if (!bracket && (!colon || field_for_label(label) == Field::NONE)) {
            auto other = split_date_phrase(line.content);
            if (!other && !colon) other = split_blank_separated(line.content);
            if (other) {
                lv = other;
                label = normalise_label(lv->label);
            }
        }

        if (owner != NONE) {
            Entry& o = entries[owner];
            if (line.indent > o.indent) {
                owner_has_deeper = true;
                if (!lv) {
                    o.block.push_back(line.content);
                    continue;
                }
            } else if (!lv && line.indent == o.indent && o.opener && !owner_has_deeper) {
                o.block.push_back(line.content);  // ".ch": the block runs to the blank line
                continue;
            } else {
                owner = NONE;
            }
        }

        if (bracket && bracket->value.empty() &&
            !std::isalpha(static_cast<unsigned char>(line.content[0]))) {
            section = label;  // "[Tech-C]"
            owner = NONE;
            continue;
        }

        if (object_start && owner == NONE && lv && !lv->bracketed &&
            in_list(label, CONTACT_OBJECT_LABELS)) {
            object_context = "contact object";
        }
        object_start = false;
        std::string enclosing =
            owner != NONE ? entries[owner].label : (!section.empty() ? section : object_context);

        if (!lv) {
            // A heading without colon over an indented block ("Registrar" then "  Name: x").
            size_t next = i + 1;
            while (next < lines.size() && lines[next].comment) ++next;
            bool heading = next < lines.size() && !lines[next].blank &&
                           lines[next].indent > line.indent && line.content.size() <= 40;
            if (heading) {
                Entry e;
                e.label = normalise_label(line.content);
                e.context = std::move(enclosing);
                e.indent = line.indent;
                e.opener = true;
                entries.push_back(std::move(e));
                owner = entries.size() - 1;
                owner_has_deeper = false;
            }
            continue;
        }

        Entry e;
        e.label = std::move(label);
        e.value = lv->value;
        e.indent = line.indent;
        e.opener = lv->value.empty();
        e.loose = lv->loose;
        // Bracketed labels stand on their own; sections do not apply to them.
        if (!lv->bracketed) e.context = std::move(enclosing);
        entries.push_back(std::move(e));
        // A nested entry keeps its parent as the owner; others take over.
        if (owner == NONE) {
            owner = entries.size() - 1;
            owner_has_deeper = false;
        }
    }
    return entries;
}

// ---- Values ---------------------------------------------------------------------------

std::string_view first_word(std::string_view s) {
    s = strings::strip(s);
    size_t end = 0;
    while (end < s.size() && !is_space(s[end])) ++end;
    return s.substr(0, end);
}

bool host_like(std::string_view s) {
    if (s.find('.') == std::string_view::npos) return false;
    bool has_letter = false;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u) || u >= 0x80) {
            has_letter = true;
        } else if (!std::isdigit(u) && c != '.' && c != '-' && c != '_') {
            return false;
        }
    }
    return has_letter;  // not an IPv4 address
}

std::string clean_host(std::string_view token) {
    while (!token.empty() && (token.front() == '"' || token.front() == '\''))
        token.remove_prefix(1);
    while (!token.empty() && (token.back() == '.' || token.back() == ',' || token.back() == '"' ||
                              token.back() == '\'')) {
        token.remove_suffix(1);
    }
    return host_like(token) ? std::string(token) : std::string();
}

// "ns1.example.net", "ns1.example.net 192.0.2.1", "ns1.example.net [OK]",
// "example.pt\tNS\tns1.example.net." (a zone-file line).
std::string name_server_from(std::string_view value) {
    std::vector<std::string_view> words;
    std::string_view rest = strings::strip(value);
    while (!rest.empty()) {
        std::string_view w = first_word(rest);
        words.push_back(w);
        rest = strings::strip(rest.substr(w.size()));
    }
    if (words.empty()) return {};
    for (size_t k = 0; k + 1 < words.size(); ++k) {
        if (strings::ascii_lower(words[k]) == "ns") return clean_host(words[k + 1]);
    }
    return clean_host(words[0]);
}

std::string domain_from(std::string_view value) {
    std::string_view w = first_word(value);
    while (!w.empty() && (w.front() == '"' || w.front() == '\'')) w.remove_prefix(1);
    while (!w.empty() && (w.back() == '.' || w.back() == '"' || w.back() == '\''))
        w.remove_suffix(1);
    if (w.find('.') == std::string_view::npos ||
        w.find_first_of("@/:()[]") != std::string_view::npos) {
        return {};
    }
    return std::string(w);
}

// A date field's value: the date it starts with, else the first date that follows a
// remark ("notify@example.net 20121216134104"), else the text itself.
DateValue date_from(std::string_view value) {
    value = strings::strip(value);
    if (auto d = parse_date(value)) return *d;
    for (size_t i = 1; i < value.size(); ++i) {
        if (is_space(value[i - 1]) && std::isdigit(static_cast<unsigned char>(value[i]))) {
            if (auto d = parse_date(value.substr(i))) return *d;
        }
    }
    return std::string(value);
}

std::string status_from(std::string_view value) {
    size_t http = value.find(" http");
    if (http != std::string_view::npos) value = value.substr(0, http);
    return std::string(strings::strip(value));
}

// Adds values to the record's lists, each value once per list. A set remembers what
// the lists hold, so a reply of many thousands of values costs no scan per value.
class UniqueAdder {
public:
    void add(std::vector<std::string>& list, std::string value) {
        if (first_time(&list, value)) list.push_back(std::move(value));
    }
    void add(std::vector<DateValue>& list, DateValue value) {
        const auto* text = std::get_if<std::string>(&value);
        // format_date writes every part of a date-time; "d"/"t" keep a date apart
        // from a text that reads the same.
        if (first_time(&list, text ? "t" + *text : "d" + format_date(value))) {
            list.push_back(std::move(value));
        }
    }

private:
    bool first_time(const void* list, std::string_view key) {
        return seen_.insert(fmt::format("{}|{}", fmt::ptr(list), key)).second;
    }
    std::unordered_set<std::string> seen_;
};

// The first value of an entry: its own, else the first unlabelled line of its block.
std::string_view primary_value(const Entry& e) {
    if (!e.value.empty()) return e.value;
    for (std::string_view b : e.block) {
        if (!strings::strip(b).empty()) return strings::strip(b);
    }
    return {};
}

Field field_of(const Entry& e) {
    bool registrar_ctx = in_list(e.context, REGISTRAR_CONTEXTS);
    if (registrar_ctx) {
        return in_list(e.label, REGISTRAR_NAME_LABELS) || e.label == "registrar" ? Field::REGISTRAR
                                                                                 : Field::NONE;
    }
    if (!e.context.empty() && is_contact_context(e.context)) return Field::NONE;
    if (e.context == "contact object") return Field::NONE;
    return field_for_label(e.label);
}

void fill_record(const std::vector<Entry>& entries, WhoisRecord& record) {
    UniqueAdder adder;
    for (const Entry& e : entries) {
        Field field = field_of(e);
        if (field == Field::NONE) continue;
        std::string_view value = primary_value(e);
        switch (field) {
            case Field::DOMAIN:
                if (std::string name = domain_from(value); !name.empty()) {
                    adder.add(record.domain_name, std::move(name));
                }
                break;
            case Field::REGISTRAR:
                if (!value.empty() && value != "-") adder.add(record.registrar, std::string(value));
                break;
            case Field::CREATED:
                if (!value.empty()) adder.add(record.creation_date, date_from(value));
                break;
            case Field::EXPIRES:
                if (!value.empty()) adder.add(record.expiration_date, date_from(value));
                break;
            case Field::UPDATED:
                if (!value.empty()) adder.add(record.updated_date, date_from(value));
                break;
            case Field::NAME_SERVER: {
                if (!e.value.empty()) {
                    if (auto ns = name_server_from(e.value); !ns.empty()) {
                        adder.add(record.name_servers, std::move(ns));
                    }
                }
                for (std::string_view b : e.block) {
                    if (auto ns = name_server_from(b); !ns.empty()) {
                        adder.add(record.name_servers, std::move(ns));
                    }
                }
                break;
            }
            case Field::STATUS:
                if (!e.value.empty()) {
                    if (auto s = status_from(e.value); !s.empty()) adder.add(record.status, s);
                } else {
                    for (std::string_view b : e.block) {
                        if (auto s = status_from(b); !s.empty()) adder.add(record.status, s);
                    }
                }
                break;
            case Field::NONE:
                break;
        }
    }
}

// ---- "Not found" ----------------------------------------------------------------------

// A reply line reduced to its message: lower case, without comment marks, bullets and
// error codes ("%ERROR:101: no entries found" → "no entries found").
std::string message_of(std::string_view content) {
    std::string s = strings::ascii_lower(content);
    size_t b = s.find_first_not_of("%#*>;!- \t");
    if (b == std::string::npos) return {};
    s.erase(0, b);
    if (s.starts_with("error")) {
        static const RE2 error_code(R"(^error(?:\s*:\s*|\s+)(?:\d+\s*:?\s*)?)");
        re2::StringPiece piece(s);
        if (RE2::Consume(&piece, error_code)) s = std::string(piece);
    }
    return std::string(strings::strip(s));
}

// Whole-line messages, compared without trailing punctuation.
constexpr std::array<std::string_view, 21> NOT_FOUND_LINES = {
    "available",         "not found",
    "no match",          "no data found",
    "no entries found",  "domain not found",
    "no object found",   "no found",
    "nothing found",     "object does not exist",
    "no such domain",    "key not found",
    "not registered",    "status: free",
    "status: available", "no matching record",
    "object not found",  "domain name not found",
    "no records found",  "the queried object does not exist",
    "not found...",
};

// Messages that start a line.
constexpr std::array<std::string_view, 36> NOT_FOUND_PREFIXES = {
    "no match for",
    "no match!",
    "no match found",
    "not found:",
    "no entries found",
    "no data found",
    "no records matching",
    "no records found",
    "no domain records were found",
    "no data was found",
    "no information available about domain name",
    "no such domain",
    "nothing found",
    "no object found",
    "no objects found",
    "domain not found",
    "domain name not found",
    "object not found",
    "we do not have an entry in our database matching your query",
    "this query returned 0 objects",
    "the domain has not been registered",
    "this domain name has not been registered",
    "data not found",
    "no_se_encontro_el_objeto",
    "the queried object does not exist",
    "object does not exist",
    "no matching record",
    "the requested domain was not found",
    "above domain name is not registered",
    "status: available",
    "status: free",
    "query_status: 220 available",
    "registration status: available",
    "domain is not registered",
    "el dominio no se encuentra registrado",
    "nincs találat",
};

// Messages that name the domain ("example.nl is free", "Domain example.ai not
// registred.", "Object "example.cat" NOT FOUND.").
constexpr std::array<std::string_view, 8> NOT_FOUND_REGEXES = {
    R"(^(?:the )?(?:domain|object)(?: name)?\s+\[?"?[^\s"\]]*\.[^\s"\]]+"?\]?,?\s+(?:was |is )?(?:not found|not registe?red|has not been registered|is free|available|does not exist|still available))",
    R"(^"?[^\s":]*\.[^\s":]+"?\s+(?:is free|is available|no match|is not registered|not found|is still available)\b)",
    R"(^[^\s:]+:\s+no existe$)",
    R"(not found in (?:the )?database)",
    R"(does not exist in (?:the )?database)",
    R"(domain name not known)",
    R"(not available in (?:our|the) whois database)",
    R"(\bis not a registered (?:\.[a-z0-9.-]+ )?domain(?: name)?\b)",
};

const RE2& not_found_regex() {
    static const std::unique_ptr<RE2> compiled = any_of_patterns(NOT_FOUND_REGEXES);
    return *compiled;
}

// Every match of the expressions above holds one of these words: a line without
// any of them cannot match, so an ordinary reply never pays for compiling them.
constexpr std::array<std::string_view, 10> NOT_FOUND_KEYWORDS = {
    "not found", "not regist", "not been registered", "is free",   "available",
    "no match",  "no existe",  "does not exist",      "not known", "not a registered",
};

bool may_say_not_found(std::string_view message) {
    return std::any_of(
        NOT_FOUND_KEYWORDS.begin(), NOT_FOUND_KEYWORDS.end(),
        [&](std::string_view k) { return message.find(k) != std::string_view::npos; });
}

// Status values that mean the name is free to register.
constexpr std::array<std::string_view, 7> FREE_STATUSES = {
    "available", "free",         "not registered", "no object found",
    "not found", "unregistered", "220 available"};

// How a reply says that the name is not registered, if it does: by a status field with
// a free value, else by a message.
enum class NotFound { NO, BY_MESSAGE, BY_STATUS };

NotFound says_not_found(const std::vector<Line>& lines, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        if (e.loose) continue;
        if (field_for_label(e.label) != Field::STATUS && e.label != "query status") continue;
        std::string value = strings::ascii_lower(strings::strip(e.value));
        for (std::string_view free : FREE_STATUSES) {
            if (value == free || (value.starts_with(free) &&
                                  !std::isalnum(static_cast<unsigned char>(value[free.size()])))) {
                return NotFound::BY_STATUS;
            }
        }
    }
    for (const Line& line : lines) {
        if (line.blank) continue;
        std::string msg = message_of(line.content);
        if (msg.empty()) continue;
        std::string_view bare = msg;
        while (!bare.empty() && (bare.back() == '.' || bare.back() == '!' || bare.back() == ' ')) {
            bare.remove_suffix(1);
        }
        if (in_list(bare, NOT_FOUND_LINES)) return NotFound::BY_MESSAGE;
        for (std::string_view p : NOT_FOUND_PREFIXES) {
            if (msg.starts_with(p)) return NotFound::BY_MESSAGE;
        }
        if (may_say_not_found(msg) && RE2::PartialMatch(msg, not_found_regex())) {
            return NotFound::BY_MESSAGE;
        }
    }
    return NotFound::NO;
}

// Zone-style lines, "label ns1.example.net", as the only content of a reply (".to":
// "go ns-1.example.com" for go.to). They are a delegation when their label is the
// queried name (or its first label), or when one label carries two or more servers;
// a lone two-word line with another label ("See www.registry.example") is prose.
void add_listed_name_servers(const std::vector<Line>& lines, const std::string& domain,
                             WhoisRecord& record) {
    std::vector<std::string> names = {strings::ascii_lower(domain)};
    try {
        names.push_back(to_ascii(domain));
    } catch (const WhoisError&) {
    }
    for (size_t k = 0, n = names.size(); k < n; ++k) {
        names.push_back(names[k].substr(0, names[k].find('.')));
    }
    std::erase(names, std::string());

    std::vector<std::pair<std::string, std::string>> listed;  // (label, server)
    std::map<std::string, int> per_label;
    for (const Line& line : lines) {
        if (line.blank || line.comment) continue;
        std::string_view first = first_word(line.content);
        std::string_view second = strings::strip(line.content.substr(first.size()));
        if (first.find('.') != std::string_view::npos || second.empty() ||
            second.find_first_of(" \t") != std::string_view::npos) {
            continue;
        }
        if (std::string ns = clean_host(second); !ns.empty()) {
            std::string label = strings::ascii_lower(first);
            ++per_label[label];
            listed.emplace_back(std::move(label), std::move(ns));
        }
    }
    UniqueAdder adder;
    for (auto& [label, ns] : listed) {
        const bool named = std::find(names.begin(), names.end(), label) != names.end();
        if (named || per_label[label] >= 2) adder.add(record.name_servers, std::move(ns));
    }
}

bool has_fields(const WhoisRecord& r) {
    return !r.domain_name.empty() || !r.registrar.empty() || !r.creation_date.empty() ||
           !r.expiration_date.empty() || !r.updated_date.empty() || !r.name_servers.empty() ||
           !r.status.empty();
}

// The first few lines with words in them, for error messages.
std::string excerpt(const std::vector<Line>& lines, size_t max_lines = 3) {
    std::string out;
    size_t n = 0;
    for (const Line& line : lines) {
        if (line.blank) continue;
        if (!out.empty()) out += ' ';
        out += line.content;
        if (++n == max_lines) break;
    }
    std::string_view head = unicode::prefix(out, 300);
    return head.size() < out.size() ? std::string(head) + "…" : out;
}

constexpr auto logger = &log::named<"domain_quorvel.whois">;

}  // namespace

std::string neutralise_verdict_phrases(std::string text) {
    std::string lower = strings::ascii_lower(text);
    for (std::string_view phrase : VERDICT_PHRASES) {
        for (size_t at = lower.find(phrase); at != std::string::npos;
             at = lower.find(phrase, at + 1)) {
            for (size_t k = at; k < at + phrase.size(); ++k) {
                if (text[k] == ' ') text[k] = lower[k] = '-';
            }
        }
    }
    return text;
}

std::string decode_reply(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::string utf8;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || unicode::is_valid_utf8(bytes)) {
        utf8.assign(bytes);
    } else {
        utf8.reserve(bytes.size() + bytes.size() / 8);
        for (char c : bytes) unicode::append_utf8(utf8, static_cast<unsigned char>(c));
    }
    // CRLF and lone CR become "\n"; NUL bytes are dropped.
    if (std::none_of(utf8.begin(), utf8.end(), [](char c) { return c == '\r' || c == '\0'; })) {
        return utf8;
    }
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else if (c != '\0') {
            out += c;
        }
    }
    return out;
}

WhoisRecord parse_reply(const std::string& domain, std::string_view reply,
                        const std::string& server) {
    // `lines` and `entries` view into `text`, which moves into the record only at the end.
    std::string text = decode_reply(reply);
    const std::string from = server.empty() ? "the WHOIS server" : server;
    if (strings::strip(text).empty()) throw WhoisError("empty reply from " + from);

    const std::vector<Line> lines = split_lines(text);
    if (std::string refusal = refusal_excerpt(lines); !refusal.empty()) {
        logger().debug("{} refused the query for {}: {}", from, domain, refusal);
        throw WhoisError(neutralise_verdict_phrases(fmt::format(
            "WHOIS server {}refused the query: {}", server.empty() ? "" : server + " ", refusal)));
    }

    const std::vector<Entry> entries = read_entries(lines);
    WhoisRecord record;
    fill_record(entries, record);
    // A "not found" wording next to registration dates, a registrar or name servers is
    // not trusted: calling a taken name free costs the user far more than the other
    // mistake. A free status may come with the date the database was updated; a "not
    // found" message with an update date is not trusted either, as some registries
    // print "NO OBJECT FOUND!" for each contact they do not show under a record.
    const NotFound not_found = says_not_found(lines, entries);
    const bool has_registration =
        !record.creation_date.empty() || !record.expiration_date.empty() ||
        !record.registrar.empty() || !record.name_servers.empty() ||
        (not_found == NotFound::BY_MESSAGE && !record.updated_date.empty());
    if (!has_registration && not_found != NotFound::NO) {
        logger().debug("{} has no record of {}", from, domain);
        if (contains_verdict_phrase(strings::ascii_lower(text)))
            throw WhoisError(std::string(strings::strip(text)));
        WhoisRecord free;
        free.text = std::move(text);
        return free;
    }

    if (!has_fields(record)) add_listed_name_servers(lines, domain, record);
    // A reply with no registration facts (no name, registrar, date, name server or
    // status) is not a registration, even when it names the domain.
    if (!has_fields(record)) {
        throw WhoisError(neutralise_verdict_phrases(
            fmt::format("unrecognised reply from {}: {}", from, excerpt(lines))));
    }
    if (record.domain_name.empty()) record.domain_name.push_back(domain);
    record.text = std::move(text);
    return record;
}

}  // namespace domain_quorvel::whois
