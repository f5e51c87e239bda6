/*
 * Turns typed names, comma lists, list files and pasted text into checked domain names. File and
 * standard-input lists are read in batches from a NameStream. read_stream checks each entry with
 * entry_name and sorts it into names (with its line) or refused. names_from_text splits pasted
 * text itself and reads each piece the same way. Both then pass the list through
 * keep_first_occurrences, which compacts names and lines together, so the two vectors stay the
 * same length and order.
 */
#include "core/name_input.hpp"
#include "core/name_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::name_input {
namespace {

namespace fs = std::filesystem;

// Calls `take` with each piece of `text` between separators, untrimmed.
template <class Take>
void for_each_piece(std::string_view text, char separator, Take take) {
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        // When no separator is left, npos is passed as the length, so the last piece runs to the
        // end of the text; "a,,b," gives "a", "", "b" and a final "".
        take(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
}

// ---- Names -------------------------------------------------------------------------

// Adds one entry of a list: its name, or its refusal.
void add_entry(NameList& list, std::string_view trimmed, std::size_t line) {
    // entry_name fills either name or refused, so each entry lands in exactly one of the two
    // vectors.
    EntryName entry = entry_name(trimmed, line);
    if (entry.refused) {
        list.refused.push_back(std::move(*entry.refused));
        return;
    }
    list.names.push_back(std::move(entry.name));
    list.lines.push_back(line);
}

// Keeps the first occurrence of every name, in order, compacting names and
// lines in place; counts the rest as repeats.
void keep_first_occurrences(NameList& list) {
    auto& names = list.names;
    // Open addressing. A slot holds the upper half of the name's hash and the
    // kept position + 1 (0: free), so that most probes never touch the names.
    std::size_t capacity = 16;
    while (capacity < names.size() * 2) capacity <<= 1;
    // The capacity is a power of two, at least 16 and at least twice the count, so the table stays
    // at most half full and every probe reaches a free slot.
    std::vector<std::uint64_t> slots(capacity, 0);
    const std::hash<std::string_view> hash;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint64_t h = hash(names[i]);
        const std::uint64_t tag = h & 0xFFFF'FFFF'0000'0000ULL;
        // The low bits of the hash pick the first slot, while the upper half is kept as the tag,
        // so a tag match still needs the string compare below to confirm it.
        std::size_t slot = static_cast<std::size_t>(h) & (capacity - 1);
        bool seen = false;
        for (; slots[slot] != 0; slot = (slot + 1) & (capacity - 1)) {
            if ((slots[slot] & 0xFFFF'FFFF'0000'0000ULL) == tag &&
                names[(slots[slot] & 0xFFFF'FFFFULL) - 1] == names[i]) {
                seen = true;
                break;
            }
        }
        if (seen) continue;
        if (kept != i) {
            names[kept] = std::move(names[i]);
            list.lines[kept] = list.lines[i];
        }
        // The probe stopped at a free slot, so the new name claims it. For "a", "b", "a", kept
        // ends at 2 and repeats grows by 1.
        slots[slot] = tag | static_cast<std::uint64_t>(++kept);
    }
    list.repeats += names.size() - kept;
    names.resize(kept);
    list.lines.resize(kept);
}

// ---- The two layouts -----------------------------------------------------------------

// The text after a leading byte-order mark.
std::string_view without_bom(std::string_view text) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());
    return text;
}

// Each line one entry; with `pieces`, each piece of a line between tabs,
// semicolons, commas and blanks.
void names_from_lines(std::string_view body, NameList& list, bool pieces = false) {
    std::size_t line = 1;
    for (std::size_t start = 0; start < body.size();) {
        // A bare CR, a bare LF or CR LF each ends a line.
        std::size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = body.size();
        const auto t = strings::strip(body.substr(start, end - start), strings::Space::unicode);
        if (t.empty() || t.front() == '#') {
            // blank, or a comment
        } else if (!pieces) {
            add_entry(list, t, line);
        } else {
            // The bound uses <= so that the piece after the last separator is read too. Empty
            // pieces between runs of separators, as in "a,,b", are skipped below.
            for (std::size_t from = 0; from <= t.size();) {
                std::size_t to = t.find_first_of("\t;, ", from);
                if (to == std::string_view::npos) to = t.size();
                const auto piece =
                    strings::strip(t.substr(from, to - from), strings::Space::unicode);
                if (!piece.empty()) add_entry(list, piece, line);
                from = to + 1;
            }
        }
        if (end < body.size() && body[end] == '\r' && end + 1 < body.size() &&
            body[end + 1] == '\n')
            ++end;
        start = end + 1;
        ++line;
    }
}

// The whole list: its entries checked as names, each name once.
NameList read_stream(NameStream stream) {
    NameList list;
    EntryBatch batch;
    while (stream.next(batch)) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const auto& entry = batch.entry(i);
            // too_long marks a CSV cell that the stream cut short, so entry_name refuses it
            // without checking it as a name.
            EntryName name = entry_name(batch.text(i), entry.line, entry.too_long);
            if (name.refused) {
                list.refused.push_back(std::move(*name.refused));
            } else {
                list.names.push_back(std::move(name.name));
                list.lines.push_back(static_cast<std::size_t>(entry.line));
            }
        }
    }
    // Repeats are removed only after every batch has been read, so a name repeated across batches
    // is still dropped and counted.
    keep_first_occurrences(list);
    return list;
}

}  // namespace

std::string NameList::line_reason(const RefusedLine& refused) {
    return fmt::format("Line {}: {}", refused.line, refused.reason);
}

std::string domain_with_tld(std::string_view typed) {
    std::string domain = domain_text::parse_domain(typed);
    // An empty result stays empty, so it is refused later rather than becoming ".com"; "example"
    // becomes "example.com", while "a.b" is left as it is.
    if (!domain.empty() && domain.find('.') == std::string::npos) domain += ".com";
    return domain;
}

std::vector<std::string> split_keywords(std::string_view raw) {
    std::vector<std::string> out;
    for_each_piece(raw, ',', [&](std::string_view piece) {
        std::string word = unicode::sanitize(strings::strip(piece, strings::Space::unicode));
        if (!word.empty()) out.push_back(std::move(word));
    });
    return out;
}

std::vector<std::string> split_domains(std::string_view raw) {
    std::vector<std::string> domains;
    for_each_piece(raw, ',', [&](std::string_view piece) {
        // Only blank pieces are dropped. Every other piece is kept, even when parse_domain returns
        // an empty string for it.
        if (!strings::strip(piece).empty()) domains.push_back(domain_text::parse_domain(piece));
    });
    return domains;
}

NameList read_list(const std::filesystem::path& file, ListFile kind) {
    return read_stream(NameStream::open(file, {.kind = kind}));
}

NameList read_list_text(std::string_view text, ListFile kind, std::string_view origin) {
    return read_stream(NameStream::from_text(text, std::string(origin), {.kind = kind}));
}

std::vector<std::string> read_name_file(const std::filesystem::path& file, ListFile kind) {
    return read_list(file, kind).names;
}

NameList names_from_text(std::string_view text) {
    // The whole text is checked before any splitting, so text that is not UTF-8 yields no names at
    // all.
    if (!unicode::is_valid_utf8(text))
        throw ListError("Cannot read the pasted text: it is not UTF-8 text");
    NameList list;
    names_from_lines(without_bom(text), list, true);
    keep_first_occurrences(list);
    return list;
}

}  // namespace domain_quorvel::name_input
