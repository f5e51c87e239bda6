#include "core/name_input.hpp"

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
        take(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
}

// ---- Names -------------------------------------------------------------------------

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += is_continuation(static_cast<unsigned char>(c)) ? 0 : 1;
    return n;
}

// A cell that holds a name: contains a dot and is longer than 3 characters.
bool looks_like_name(std::string_view trimmed) {
    return trimmed.find('.') != std::string_view::npos && char_count(trimmed) > 3;
}

bool is_header_word(std::string_view trimmed) {
    if (trimmed.size() > 8) return false;
    const std::string lower = strings::ascii_lower(trimmed);
    return std::find(HEADER_WORDS.begin(), HEADER_WORDS.end(), lower) != HEADER_WORDS.end();
}

// An entry longer than this is refused unread: no web address whose host is a
// domain name comes near it, and normalising a 100 MB line would copy it twice.
constexpr std::size_t LONGEST_ENTRY = 65536;

void refuse(NameList& list, std::size_t line, std::string_view text, std::string reason,
            std::optional<domain_name::Refusal> refusal = std::nullopt) {
    list.refused.push_back(
        {line, domain_name::excerpt(text), std::move(reason), std::move(refusal)});
}

// Adds one entry of a list: its name, or its refusal.
void add_entry(NameList& list, std::string_view trimmed, std::size_t line) {
    if (trimmed.size() > LONGEST_ENTRY) {
        const std::string words = fmt::format("longer than {} characters", 253);
        refuse(list, line, trimmed, fmt::format("Not a valid domain name ({})", words),
               domain_name::Refusal{domain_name::Problem::too_long, "253", {}, words});
        return;
    }
    std::string name = domain_with_tld(trimmed);
    if (auto why = domain_name::refusal(name)) {
        std::string reason = fmt::format("Not a valid domain name ({})", why->words);
        refuse(list, line, trimmed, std::move(reason), std::move(why));
        return;
    }
    list.names.push_back(std::move(name));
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
    std::vector<std::uint64_t> slots(capacity, 0);
    const std::hash<std::string_view> hash;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint64_t h = hash(names[i]);
        const std::uint64_t tag = h & 0xFFFF'FFFF'0000'0000ULL;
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
        slots[slot] = tag | static_cast<std::uint64_t>(++kept);
    }
    list.repeats += names.size() - kept;
    names.resize(kept);
    list.lines.resize(kept);
}

// Line numbers of positions in a text, asked for in increasing order.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}

    // The 1-based line of the character at `pos` (LF, CR LF and CR end a line).
    std::size_t line_at(std::size_t pos) {
        for (; counted_ < pos && counted_ < text_.size(); ++counted_) {
            const char c = text_[counted_];
            if (c == '\n' ||
                (c == '\r' && (counted_ + 1 >= text_.size() || text_[counted_ + 1] != '\n'))) {
                ++line_;
            }
        }
        return line_;
    }

private:
    std::string_view text_;
    std::size_t counted_ = 0;
    std::size_t line_ = 1;
};

// ---- CSV reading -------------------------------------------------------------------

// Reads CSV cells one at a time (comma separator, double-quote quoting, doubled
// quotes inside quotes; records end at CR LF, CR or LF outside quotes) the
// lenient way spreadsheets and Python's reader do: a quote inside an unquoted
// field, or text after a closing quote, is kept as text, and a file may end
// inside quotes. A record never has to be held whole, so a line of a million
// cells costs one cell of memory.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    enum class Next { Cell, LastCell, End };

    // The next cell in `cell`: Cell when more cells of its record follow,
    // LastCell when it ends its record, End (no cell) at the end of the text.
    // A cell over CSV_FIELD_SIZE_LIMIT characters comes back cut short, with
    // `overlong` set.
    Next next(std::string& cell, bool& overlong) {
        cell.clear();
        overlong = false;
        if (pos_ >= text_.size()) {
            if (!after_comma_) return Next::End;
            after_comma_ = false;  // "a," ends in an empty cell
            return Next::LastCell;
        }
        after_comma_ = false;
        std::size_t chars = 0;
        auto add = [&](std::string_view bytes) {
            if (overlong) return;
            chars += char_count(bytes);
            cell.append(bytes);
            if (chars > CSV_FIELD_SIZE_LIMIT) {
                overlong = true;
                std::size_t keep = std::min<std::size_t>(cell.size(), 256);
                while (keep > 0 && keep < cell.size() &&
                       is_continuation(static_cast<unsigned char>(cell[keep])))
                    --keep;
                cell.resize(keep);
                cell.shrink_to_fit();
            }
        };
        std::size_t i = pos_;
        if (text_[i] == '"') {
            ++i;
            for (;;) {
                const auto quote = text_.find('"', i);
                if (quote == std::string_view::npos) {  // the text ends inside quotes
                    add(text_.substr(i));
                    pos_ = text_.size();
                    return Next::LastCell;
                }
                add(text_.substr(i, quote - i));
                i = quote + 1;
                if (i < text_.size() && text_[i] == '"') {
                    add("\"");
                    ++i;
                    continue;
                }
                break;
            }
        }
        // Unquoted text, or text after a closing quote, up to the next separator.
        std::size_t end = i;
        while (end < text_.size() && text_[end] != ',' && text_[end] != '\r' && text_[end] != '\n')
            ++end;
        add(text_.substr(i, end - i));
        if (end == text_.size()) {
            pos_ = end;
            return Next::LastCell;
        }
        if (text_[end] == ',') {
            pos_ = end + 1;
            after_comma_ = true;
            return Next::Cell;
        }
        pos_ = end + 1;
        if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        return Next::LastCell;
    }

    std::size_t position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool after_comma_ = false;
};

// ---- Reading files -------------------------------------------------------------------

// The whole file. A regular file is read in one piece; the rest follows in
// chunks, so that pipes (`<(...)`) and files that grow are read to their end.
std::string read_whole_file(const fs::path& path) {
    const std::string file = platform::path_text(path);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        throw ListError(fmt::format("Cannot read '{}': it is a directory", file));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno != 0 ? errno : ENOENT;
        throw ListError(
            fmt::format("Cannot read '{}': {}", file, std::generic_category().message(error)));
    }
    std::string data;
    const auto size = fs::file_size(path, ec);
    if (!ec && size > 0) {
        data.resize(static_cast<std::size_t>(size));
        in.read(data.data(), static_cast<std::streamsize>(data.size()));
        data.resize(static_cast<std::size_t>(in.gcount()));
    }
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        data.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw ListError(fmt::format("Cannot read '{}'", file));
    return data;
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
        std::size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = body.size();
        const auto t = strings::strip(body.substr(start, end - start), strings::Space::unicode);
        if (t.empty() || t.front() == '#') {
            // blank, or a comment
        } else if (!pieces) {
            add_entry(list, t, line);
        } else {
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

void names_from_csv(std::string_view body, NameList& list) {
    CsvReader reader(body);
    LineCounter lines(body);
    std::string cell;
    bool overlong = false;
    for (std::size_t position = 0;; ++position) {
        const std::size_t line = lines.line_at(reader.position());
        std::vector<std::string> found;  // the cells that look like names
        bool only_names = true;          // no other cell that is not blank
        std::string first;               // the first other cell that is not blank
        bool have_first = false;         // `first` is set
        bool first_overlong = false;
        bool header_word = false;
        bool comment = false;
        std::size_t cells = 0;
        CsvReader::Next next;
        do {
            next = reader.next(cell, overlong);
            if (next == CsvReader::Next::End) break;
            ++cells;
            if (comment) continue;
            const auto t = strings::strip(cell, strings::Space::unicode);
            if (t.empty()) continue;
            if (cells == 1 && !overlong && t.front() == '#') {
                comment = true;
            } else if (!overlong && looks_like_name(t)) {
                if (only_names || found.empty()) found.emplace_back(t);
            } else {
                if (only_names && found.size() > 1) found.resize(1);
                only_names = false;
                header_word = header_word || (!overlong && is_header_word(t));
                if (!have_first) {
                    have_first = true;
                    first_overlong = overlong;
                    first = t;
                }
            }
        } while (next == CsvReader::Next::Cell);
        if (next == CsvReader::Next::End && cells == 0) break;
        if (comment || (found.empty() && !have_first)) continue;
        // A first record without a name is a header when it has several cells
        // ("domain,price", "keyword,value") or names a column ("Domain").
        if (position == 0 && found.empty() && (cells > 1 || header_word)) continue;
        if (!found.empty()) {
            // A record of names alone is a comma-separated list: each counts.
            for (const auto& name : found) add_entry(list, name, line);
        } else if (first_overlong) {
            refuse(list, line, first,
                   fmt::format("Cell longer than {} characters", CSV_FIELD_SIZE_LIMIT));
        } else {
            add_entry(list, first, line);
        }
    }
}

NameList read_text(std::string_view text, ListFile kind, std::string_view origin) {
    if (!unicode::is_valid_utf8(text)) {
        throw ListError(fmt::format("Cannot read '{}': it is not UTF-8 text", origin));
    }
    NameList list;
    if (kind == ListFile::Lines) {
        names_from_lines(without_bom(text), list);
    } else {
        names_from_csv(without_bom(text), list);
    }
    keep_first_occurrences(list);
    return list;
}

}  // namespace

std::string NameList::line_reason(const RefusedLine& refused) {
    return fmt::format("Line {}: {}", refused.line, refused.reason);
}

std::string domain_with_tld(std::string_view typed) {
    std::string domain = domain_text::parse_domain(typed);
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
        if (!strings::strip(piece).empty()) domains.push_back(domain_text::parse_domain(piece));
    });
    return domains;
}

NameList read_list(const std::filesystem::path& file, ListFile kind) {
    return read_text(read_whole_file(file), kind, platform::path_text(file));
}

NameList read_list_text(std::string_view text, ListFile kind, std::string_view origin) {
    return read_text(text, kind, origin);
}

std::vector<std::string> read_name_file(const std::filesystem::path& file, ListFile kind) {
    return read_list(file, kind).names;
}

NameList names_from_text(std::string_view text) {
    if (!unicode::is_valid_utf8(text))
        throw ListError("Cannot read the pasted text: it is not UTF-8 text");
    NameList list;
    names_from_lines(without_bom(text), list, true);
    keep_first_occurrences(list);
    return list;
}

}  // namespace domain_quorvel::name_input
