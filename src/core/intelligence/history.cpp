#include "core/intelligence/history.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/utils.hpp"
#include "core/whois/whois_client.hpp"

namespace domain_quorvel::intelligence {
namespace {

using namespace std::chrono;

const log::Logger& logger() {
    static const log::Logger l("domain_quorvel.history");
    return l;
}

using strings::ascii_lower;
using strings::is_space;
using strings::split_lines;
using strings::strip;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- Creation dates ----------------------------------------------------------

// The creation-date forms, tried in order; the first that reads the whole text
// counts. %Y four digits; %m %d %H %M %S one or two; %b an English month
// abbreviation; %z "Z" or an offset (+HH:MM, +HHMM); a blank one or more blanks;
// %f an optional fraction of a second and %o an optional offset.
constexpr std::array<std::string_view, 6> DATE_FORMATS = {
    "%Y-%m-%d %H:%M:%S",
    "%Y-%m-%dT%H:%M:%SZ",
    "%Y-%m-%dT%H:%M:%S%z",
    "%Y-%m-%d",
    "%d-%b-%Y",
    // The form the availability checker writes for a WHOIS date with a time zone
    // ("1995-08-14 04:00:00+00:00"), which would otherwise be read as a year only.
    "%Y-%m-%d %H:%M:%S%f%o",
};

constexpr std::array<std::string_view, 12> MONTHS = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};

struct Fields {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    long micros = 0;
    long offset_seconds = 0;
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool done() const { return pos_ == text_.size(); }
    char peek() const { return done() ? '\0' : text_[pos_]; }

    std::optional<int> digits(size_t min, size_t max) {
        size_t n = 0;
        int value = 0;
        while (n < max && pos_ + n < text_.size() && is_digit(text_[pos_ + n])) {
            value = value * 10 + (text_[pos_ + n] - '0');
            ++n;
        }
        if (n < min) return std::nullopt;
        pos_ += n;
        return value;
    }
    bool literal(char c) {
        if (done() || ascii_lower(text_[pos_]) != ascii_lower(c)) return false;
        ++pos_;
        return true;
    }
    bool blanks() {
        size_t start = pos_;
        while (!done() && is_space(text_[pos_])) ++pos_;
        return pos_ > start;
    }
    std::optional<int> month_name() {
        if (pos_ + 3 > text_.size()) return std::nullopt;
        auto word = ascii_lower(text_.substr(pos_, 3));
        for (size_t i = 0; i < MONTHS.size(); ++i) {
            if (word == MONTHS[i]) {
                pos_ += 3;
                return static_cast<int>(i) + 1;
            }
        }
        return std::nullopt;
    }
    // "Z", or +HH[:]MM with an optional [:]SS.
    std::optional<long> offset() {
        if (peek() == 'Z') {
            ++pos_;
            return 0L;
        }
        if (peek() != '+' && peek() != '-') return std::nullopt;
        const long sign = peek() == '-' ? -1 : 1;
        ++pos_;
        auto hh = digits(2, 2);
        if (!hh) return std::nullopt;
        literal(':');
        auto mm = digits(2, 2);
        if (!mm || *mm > 59) return std::nullopt;
        long seconds = 0;
        size_t mark = pos_;
        literal(':');
        if (auto ss = digits(2, 2); ss && *ss <= 59) {
            seconds = *ss;
        } else {
            pos_ = mark;
        }
        if (*hh > 23) return std::nullopt;
        return sign * (*hh * 3600L + *mm * 60L + seconds);
    }
    std::optional<long> fraction() {
        if (peek() != '.') return 0L;
        ++pos_;
        size_t start = pos_;
        auto f = digits(1, 6);
        if (!f) return std::nullopt;
        long micros = *f;
        for (size_t n = pos_ - start; n < 6; ++n) micros *= 10;
        return micros;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

std::optional<Fields> read_format(std::string_view format, std::string_view text) {
    Reader r(text);
    Fields f;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == ' ') {
            if (!r.blanks()) return std::nullopt;
            continue;
        }
        if (c != '%') {
            if (!r.literal(c)) return std::nullopt;
            continue;
        }
        char code = format[++i];
        std::optional<int> v;
        switch (code) {
            case 'Y':
                if (!(v = r.digits(4, 4))) return std::nullopt;
                f.year = *v;
                break;
            case 'm':
                if (!(v = r.digits(1, 2))) return std::nullopt;
                f.month = *v;
                break;
            case 'd':
                if (!(v = r.digits(1, 2))) return std::nullopt;
                f.day = *v;
                break;
            case 'H':
                if (!(v = r.digits(1, 2)) || *v > 23) return std::nullopt;
                f.hour = *v;
                break;
            case 'M':
                if (!(v = r.digits(1, 2)) || *v > 59) return std::nullopt;
                f.minute = *v;
                break;
            case 'S':
                if (!(v = r.digits(1, 2)) || *v > 59) return std::nullopt;
                f.second = *v;
                break;
            case 'b':
                if (!(v = r.month_name())) return std::nullopt;
                f.month = *v;
                break;
            case 'z': {
                auto o = r.offset();
                if (!o) return std::nullopt;
                f.offset_seconds = *o;
                break;
            }
            case 'o':
                if (!r.done()) {
                    auto o = r.offset();
                    if (!o) return std::nullopt;
                    f.offset_seconds = *o;
                }
                break;
            case 'f': {
                auto micros = r.fraction();
                if (!micros) return std::nullopt;
                f.micros = *micros;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    if (!r.done()) return std::nullopt;
    return f;
}

// The moment a creation date names (UTC unless it carries an offset).
std::optional<sys_time<microseconds>> parse_creation_date(std::string_view text) {
    for (auto format : DATE_FORMATS) {
        auto f = read_format(format, text);
        if (!f || f->year < 1) continue;
        const year_month_day date{year{f->year}, month{static_cast<unsigned>(f->month)},
                                  day{static_cast<unsigned>(f->day)}};
        if (!date.ok()) continue;
        return sys_days{date} + hours{f->hour} + minutes{f->minute} + seconds{f->second} +
               microseconds{f->micros} - seconds{f->offset_seconds};
    }
    return std::nullopt;
}

std::string age_words(std::int64_t days) {
    if (days < 0) return "N/A";
    return utils::format_days_human(
        static_cast<int>(std::min<std::int64_t>(days, std::numeric_limits<int>::max())));
}

// ---- WHOIS text ----------------------------------------------------------------

std::string_view first_word(std::string_view value) {
    value = strip(value);
    size_t end = 0;
    while (end < value.size() && !is_space(value[end])) ++end;
    return value.substr(0, end);
}

console::Panel text_panel(const std::string& markup_text, const char* title, const char* border) {
    console::Panel panel(console::Text::from_markup(markup_text));
    panel.title = fmt::format("[heading]{}[/heading]", title);
    panel.border_style = border;
    panel.expand = true;
    return panel;
}

std::string or_default(const std::string& value, std::string_view fallback) {
    return value.empty() ? std::string(fallback) : value;
}

HistoryOptions options_with(std::shared_ptr<checker::DomainChecker> checker) {
    HistoryOptions options;
    if (checker)
        options.lookup = [checker](const std::string& d, const CancelToken& cancel) {
            return checker->check_single(d, cancel);
        };
    return options;
}

}  // namespace

DomainHistoryAnalyzer::DomainHistoryAnalyzer() : DomainHistoryAnalyzer(HistoryOptions{}) {}

DomainHistoryAnalyzer::DomainHistoryAnalyzer(std::shared_ptr<checker::DomainChecker> checker)
    : DomainHistoryAnalyzer(options_with(std::move(checker))) {}

DomainHistoryAnalyzer::DomainHistoryAnalyzer(HistoryOptions options)
    : lookup_(std::move(options.lookup)),
      resolver_(std::move(options.resolver)),
      clock_(std::move(options.clock)) {
    if (!lookup_) {
        auto checker = std::make_shared<checker::DomainChecker>();
        lookup_ = [checker](const std::string& d, const CancelToken& cancel) {
            return checker->check_single(d, cancel);
        };
    }
    if (!resolver_) resolver_ = default_resolver();
    blacklists_ =
        options.blacklists ? std::move(*options.blacklists) : config::settings().DNSBL_ZONES;
    if (!clock_) clock_ = [] { return system_clock::now(); };
}

DomainHistory DomainHistoryAnalyzer::analyze(const std::string& domain,
                                             const CancelToken& cancel) const {
    DomainHistory history;
    history.domain = domain;
    if (cancel.stop_requested()) throw Cancelled();
    checker::DomainCheckResult result;
    try {
        result = lookup_(domain, cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& e) {
        logger().debug("History lookup failed for {}: {}", domain, e.what());
        history.error_message = e.what();
        return history;
    }
    // A cancelled lookup gave no answer to go on with.
    if (cancel.stop_requested()) throw Cancelled();

    if (result.status == checker::DomainStatus::AVAILABLE) {
        history.error_message = std::string(NOT_REGISTERED_MESSAGE);
        return history;
    }
    if (result.status != checker::DomainStatus::REGISTERED) {
        history.error_message = result.error_message.empty()
                                    ? "The registration status could not be determined."
                                    : result.error_message;
        return history;
    }

    history.is_registered = true;
    history.registrar = result.registrar;
    history.creation_date = result.creation_date;
    history.expiry_date = result.expiry_date;
    history.name_servers = result.name_servers;
    history.raw_whois = result.raw_whois;

    std::tie(history.age_days, history.age_human) = _calculate_age(history.creation_date);
    _parse_whois_extras(history, history.raw_whois);
    history.blacklist = check_blacklists(domain, cancel);
    history.is_blacklisted = history.blacklist.verdict == BlacklistVerdict::LISTED;
    history.blacklist_sources = history.blacklist.listed_on;
    return history;
}

std::pair<std::int64_t, std::string> DomainHistoryAnalyzer::_calculate_age(
    const std::string& creation_date) const {
    if (creation_date.empty() || creation_date == "None") return {-1, "N/A"};
    try {
        const auto now = time_point_cast<microseconds>(clock_());
        if (auto moment = parse_creation_date(strip(creation_date))) {
            const std::int64_t days = floor<std::chrono::days>(now - *moment).count();
            return {days, age_words(days)};
        }
        // Not a known form: a leading year still gives a rough age.
        const std::string_view text = creation_date;
        const std::string_view first = text.substr(0, text.find('-'));
        const bool all_digits = !first.empty() && std::all_of(first.begin(), first.end(), is_digit);
        if (all_digits) {
            std::int64_t year_number = 0;
            auto [end, ec] =
                std::from_chars(first.data(), first.data() + first.size(), year_number);
            if (ec != std::errc{} || end != first.data() + first.size() ||
                year_number > 1'000'000'000) {
                throw std::out_of_range(fmt::format("year {} is out of range", first));
            }
            const int current_year = static_cast<int>(year_month_day{floor<days>(now)}.year());
            const std::int64_t days = (current_year - year_number) * 365;
            return {days, age_words(days)};
        }
    } catch (const std::exception& e) {
        logger().debug("Age calc failed for '{}': {}", creation_date, e.what());
    }
    return {-1, "N/A"};
}

void DomainHistoryAnalyzer::_parse_whois_extras(DomainHistory& history, std::string_view raw) {
    if (raw.empty()) return;
    for (std::string_view line : split_lines(raw)) {
        const std::string key = ascii_lower(strip(line));
        const auto colon = line.find(':');
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view{} : strip(line.substr(colon + 1));

        if (key.find("status:") != std::string::npos) {
            const std::string code(first_word(value));
            if (!code.empty() && std::find(history.status_codes.begin(), history.status_codes.end(),
                                           code) == history.status_codes.end()) {
                history.status_codes.push_back(code);
            }
        }
        if (key.find("dnssec:") != std::string::npos) history.dnssec = std::string(value);
        if (key.find("updated date:") != std::string::npos ||
            key.find("last updated:") != std::string::npos ||
            key.find("last modified:") != std::string::npos) {
            if (history.updated_date.empty()) history.updated_date = std::string(value);
        }
        if (key.find("registrar url:") != std::string::npos)
            history.registrar_url = std::string(value);
    }
}

std::string_view to_string(BlacklistVerdict verdict) {
    switch (verdict) {
        case BlacklistVerdict::NOT_CHECKED: return "not checked";
        case BlacklistVerdict::TURNED_OFF: return "turned off";
        case BlacklistVerdict::UNKNOWN: return "unknown";
        case BlacklistVerdict::CLEAN: return "clean";
        case BlacklistVerdict::LISTED: return "listed";
    }
    return "unknown";
}

BlacklistCheck DomainHistoryAnalyzer::check_blacklists(const std::string& domain,
                                                      const CancelToken& cancel) const {
    BlacklistCheck check;
    if (blacklists_.empty()) {
        logger().debug("Blacklist check of {} skipped: no zones are configured", domain);
        check.verdict = BlacklistVerdict::TURNED_OFF;
        return check;
    }
    // Blacklists list names in their ASCII (xn--) form.
    std::string name = domain;
    try {
        name = whois::to_ascii(domain);
    } catch (const std::exception& e) {
        logger().debug("Blacklist check uses {} as typed: {}", domain, e.what());
    }
    std::vector<std::string> problems;  // distinct reasons, first-seen order
    auto note_problem = [&problems](std::string problem) {
        if (std::find(problems.begin(), problems.end(), problem) == problems.end())
            problems.push_back(std::move(problem));
    };
    for (const auto& zone : blacklists_) {
        if (cancel.stop_requested()) throw Cancelled();
        const std::string host = name + "." + zone;
        ++check.zones_asked;
        logger().debug("Blacklist query: {} (IPv4)", host);
        std::vector<Ipv4Address> addresses;
        try {
            addresses = resolver_->resolve_ipv4(host);
        } catch (const DnsError& e) {
            if (e.kind() == DnsError::Kind::NotFound) {
                logger().debug("Blacklist {} answered for {}: not listed ({})", zone, domain,
                               e.what());
                ++check.zones_answered;
            } else {
                logger().debug("Blacklist {} gave no answer for {}: {}", zone, domain, e.what());
                note_problem(e.what());
            }
            continue;
        } catch (const std::exception& e) {
            logger().debug("Blacklist check network error for {} on {}: {}", domain, zone,
                           e.what());
            note_problem(e.what());
            continue;
        }
        bool listing = false;
        bool answered = false;
        for (const auto& address : addresses) {
            switch (classify_dnsbl_answer(address)) {
                case DnsblAnswer::Listed:
                    listing = true;
                    answered = true;
                    break;
                case DnsblAnswer::Refused:
                    logger().debug("Blacklist {} refused the query for {} (answer {})", zone,
                                   domain, address.to_string());
                    note_problem(fmt::format("{} refused the query (answer {})", zone,
                                             address.to_string()));
                    break;
                case DnsblAnswer::Foreign:
                    logger().debug("Blacklist {} gave {} a non-blacklist answer {}", zone, domain,
                                   address.to_string());
                    note_problem(fmt::format("{} gave a non-blacklist answer ({})", zone,
                                             address.to_string()));
                    break;
            }
        }
        if (answered) {
            ++check.zones_answered;
            logger().debug("Blacklist {} answered for {}: listed", zone, domain);
        }
        if (listing) check.listed_on.push_back(zone);
    }
    check.problem = strings::join(problems, "; ");
    if (!check.listed_on.empty()) {
        check.verdict = BlacklistVerdict::LISTED;
    } else if (check.zones_answered > 0) {
        check.verdict = BlacklistVerdict::CLEAN;
    } else {
        check.verdict = BlacklistVerdict::UNKNOWN;
    }
    logger().debug("Blacklist verdict for {}: {} ({} of {} zones answered)", domain,
                   to_string(check.verdict), check.zones_answered, check.zones_asked);
    return check;
}

std::pair<bool, std::vector<std::string>> DomainHistoryAnalyzer::_check_blacklists(
    const std::string& domain) const {
    BlacklistCheck check = check_blacklists(domain);
    return {!check.listed_on.empty(), std::move(check.listed_on)};
}

void DomainHistoryAnalyzer::print_history_report(const DomainHistory& h,
                                                 console::Console& out) const {
    using console::markup;
    if (!h.is_registered) {
        out.print();
        if (h.is_free() || h.error_message.empty()) {
            out.print(
                text_panel(markup("[available]{}[/available] is [bold green]not registered[/bold "
                                  "green]. It may be available for purchase!",
                                  h.domain),
                           "Domain History", "green"));
        } else {
            // A failed lookup says nothing about whether the name is free.
            out.print(text_panel(markup("[error]Could not look up[/error] [bold]{}[/bold]: {}\n"
                                        "Its registration status is unknown; try again later.",
                                        h.domain, h.error_message),
                                 "Domain History", "yellow"));
        }
        return;
    }

    out.print();
    out.print(text_panel(markup("[bold]Domain:[/bold]  {}\n"
                                "[bold]Registrar:[/bold]  {}\n"
                                "[bold]Registrar URL:[/bold]  {}\n"
                                "[bold]DNSSEC:[/bold]  {}",
                                h.domain, or_default(h.registrar, "Unknown"),
                                or_default(h.registrar_url, "N/A"), or_default(h.dnssec, "N/A")),
                         "Registration Info", "cyan"));

    console::Table table;
    table.expand = true;
    table.header_style = "bold";
    table.add_column({.header = "Event", .style = "cyan", .width = 20});
    table.add_column({.header = "Date / Value"});
    table.add_row({"Created", console::escape(or_default(h.creation_date, "N/A"))});
    table.add_row({"Last Updated", console::escape(or_default(h.updated_date, "N/A"))});
    table.add_row({"Expires", console::escape(or_default(h.expiry_date, "N/A"))});
    table.add_row({"Age", h.age_days >= 0 ? markup("{} ({})", h.age_human, console::count_noun(h.age_days, "day"))
                                          : std::string("N/A")});
    out.print(table);

    auto list_panel = [&](const std::vector<std::string>& items, const char* title) {
        std::string text;
        for (const auto& item : items) {
            if (!text.empty()) text += '\n';
            text += markup("  - {}", item);
        }
        out.print(text_panel(text, title, "blue"));
    };
    if (!h.name_servers.empty()) list_panel(h.name_servers, "Name Servers");
    if (!h.status_codes.empty()) list_panel(h.status_codes, "EPP Status Codes");

    const BlacklistCheck& bl = h.blacklist;
    if (h.is_blacklisted) {
        std::string text;
        for (const auto& zone : h.blacklist_sources) {
            if (!text.empty()) text += '\n';
            text += markup("  [error]FLAGGED[/error] on {}", zone);
        }
        out.print(text_panel(text, "Blacklist Check", "red"));
    } else if (bl.verdict == BlacklistVerdict::TURNED_OFF) {
        out.print(text_panel("  [warning]NOT CHECKED[/warning] - The blacklist check is turned off.\n"
                             "  [muted]DOMAIN_QUORVEL_DNSBL_ZONES is empty.[/muted]",
                             "Blacklist Check", "yellow"));
    } else if (bl.verdict == BlacklistVerdict::NOT_CHECKED) {
        out.print(text_panel("  [warning]NOT CHECKED[/warning] - The blacklists were not asked.",
                             "Blacklist Check", "yellow"));
    } else if (bl.verdict == BlacklistVerdict::UNKNOWN) {
        out.print(text_panel(
            markup("  [warning]UNKNOWN[/warning] - no blacklist could be asked\n"
                   "  [muted]Reason: {}[/muted]",
                   bl.problem.empty() ? std::string("no zone answered") : bl.problem),
            "Blacklist Check", "yellow"));
    } else {
        std::string text = "  [success]CLEAN[/success] - Not found on any checked blacklists.";
        if (bl.zones_answered < bl.zones_asked) {
            text += markup("\n  [muted]{} of {} blacklists answered; the others: {}[/muted]",
                           bl.zones_answered, bl.zones_asked, bl.problem);
        }
        out.print(text_panel(text, "Blacklist Check", "green"));
    }
}

void DomainHistoryAnalyzer::print_history_report(const DomainHistory& history) const {
    print_history_report(history, utils::console());
}

}  // namespace domain_quorvel::intelligence
