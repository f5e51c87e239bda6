#include "core/name_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "core/foundation/log.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"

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

// ---- Text ------------------------------------------------------------------------

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at `i`, or 0 when the byte there
// does not start one.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    auto at = [&](std::size_t k) -> unsigned {
        return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
    };
    auto cont = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(at(1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned b1 = at(1);
        const bool ok1 = b0 == 0xE0   ? (b1 >= 0xA0 && b1 <= 0xBF)
                         : b0 == 0xED ? (b1 >= 0x80 && b1 <= 0x9F)
                                      : cont(b1);
        return ok1 && cont(at(2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned b1 = at(1);
        const bool ok1 = b0 == 0xF0   ? (b1 >= 0x90 && b1 <= 0xBF)
                         : b0 == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F)
                                      : cont(b1);
        return ok1 && cont(at(2)) && cont(at(3)) ? 4 : 0;
    }
    return 0;
}

// Removes every byte that is not part of a well-formed UTF-8 sequence.
void drop_invalid_utf8(std::string& s) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < s.size();) {
        if (out == i) {  // nothing dropped yet: skip plain ASCII eight bytes at a time
            std::uint64_t word = 0;
            while (i + 8 <= s.size() &&
                   (std::memcpy(&word, s.data() + i, 8), (word & 0x8080808080808080ULL) == 0)) {
                i += 8;
            }
            out = i;
            if (i == s.size()) break;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : utf8_sequence_length(s, i);
        if (n == 0) {
            ++i;
            continue;
        }
        if (out != i) std::memmove(s.data() + out, s.data() + i, n);
        out += n;
        i += n;
    }
    s.resize(out);
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += is_continuation(static_cast<unsigned char>(c)) ? 0 : 1;
    return n;
}

bool has_dot(std::string_view s) { return s.find('.') != std::string_view::npos; }

// A cell that holds a name: contains a dot and is longer than 3 characters.
bool looks_like_name(std::string_view trimmed) {
    return has_dot(trimmed) && char_count(trimmed) > 3;
}

// Adds the piece, trimmed and normalised, when it holds a dot.
void add_dotted(std::vector<std::string>& names, std::string_view piece) {
    const auto t = strings::strip(piece, strings::Space::unicode);
    if (has_dot(t)) names.push_back(domain_text::parse_domain(t));
}

bool is_header_word(std::string_view trimmed) {
    if (trimmed.size() > 8) return false;
    const std::string lower = strings::ascii_lower(trimmed);
    return std::find(HEADER_WORDS.begin(), HEADER_WORDS.end(), lower) != HEADER_WORDS.end();
}

// Keeps the first occurrence of every name, in order, compacting in place.
std::vector<std::string> first_occurrences(std::vector<std::string> names) {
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
        if (kept != i) names[kept] = std::move(names[i]);
        slots[slot] = tag | static_cast<std::uint64_t>(++kept);
    }
    names.resize(kept);
    return names;
}

// ---- CSV reading -------------------------------------------------------------------

// Raised by the reader for a field over the size limit.
struct MalformedCsv {};

// Reads CSV records (comma separator, double-quote quoting, doubled quotes
// inside quotes; records end at CR LF, CR or LF outside quotes) the lenient way
// spreadsheets and Python's reader do: a quote inside an unquoted field, or text
// after a closing quote, is kept as text, and a file may end inside quotes.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next record's cells (valid until the next call); false at the end.
    bool next(std::vector<std::string>& cells, std::size_t& count) {
        count = 0;
        if (pos_ >= text_.size()) return false;
        enum class State { StartRecord, StartField, InField, InQuoted, QuoteInQuoted };
        State state = State::StartRecord;
        auto cell = [&]() -> std::string& {
            if (count == cells.size()) cells.emplace_back();
            return cells[count];
        };
        std::size_t field_chars = 0;
        auto begin_field = [&] {
            cell().clear();
            field_chars = 0;
        };
        auto add = [&](std::string_view bytes) {
            for (char c : bytes)
                field_chars += is_continuation(static_cast<unsigned char>(c)) ? 0 : 1;
            if (field_chars > CSV_FIELD_SIZE_LIMIT) throw MalformedCsv{};
            cell().append(bytes);
        };
        auto field_end = [&](std::size_t from) {
            while (from < text_.size()) {
                const char c = text_[from];
                if (c == ',' || c == '\r' || c == '\n') break;
                ++from;
            }
            return from;
        };
        auto save = [&] { ++count; };
        auto end_of_line = [&](std::size_t at) {
            pos_ = at + 1;
            if (text_[at] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        };

        std::size_t i = pos_;
        while (i < text_.size()) {
            const char c = text_[i];
            switch (state) {
                case State::StartRecord:
                    if (c == '\r' || c == '\n') {  // an empty line: a record without cells
                        end_of_line(i);
                        return true;
                    }
                    state = State::StartField;
                    continue;  // the same character starts the first field
                case State::StartField:
                    begin_field();
                    if (c == '\r' || c == '\n') {
                        save();
                        end_of_line(i);
                        return true;
                    }
                    if (c == '"') {
                        state = State::InQuoted;
                    } else if (c == ',') {
                        save();
                    } else {
                        state = State::InField;
                        continue;
                    }
                    ++i;
                    break;
                case State::InField: {
                    // Take the run up to the next separator or line end at once.
                    const auto end = field_end(i);
                    add(text_.substr(i, end - i));
                    i = end;
                    if (i == text_.size()) break;
                    save();
                    if (text_[i] == ',') {
                        state = State::StartField;
                        ++i;
                    } else {
                        end_of_line(i);
                        return true;
                    }
                    break;
                }
                case State::InQuoted: {
                    const auto quote = text_.find('"', i);
                    const auto end = quote == std::string_view::npos ? text_.size() : quote;
                    add(text_.substr(i, end - i));
                    i = end;
                    if (i < text_.size()) {
                        state = State::QuoteInQuoted;
                        ++i;
                    }
                    break;
                }
                case State::QuoteInQuoted:
                    if (c == '"') {
                        add("\"");
                        state = State::InQuoted;
                        ++i;
                    } else if (c == ',') {
                        save();
                        state = State::StartField;
                        ++i;
                    } else if (c == '\r' || c == '\n') {
                        save();
                        end_of_line(i);
                        return true;
                    } else {
                        state = State::InField;  // text after a closing quote stays
                    }
                    break;
            }
        }
        // The end of the text ends the last record.
        pos_ = text_.size();
        if (state == State::StartField) begin_field();
        if (state != State::StartRecord) save();
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// ---- Reading files -------------------------------------------------------------------

enum class ReadFailure { Directory, Open, Read };

// What each kind of list file says when it cannot be read: the batch list a
// sentence for the user, the appraiser's import the file-system error.
[[noreturn]] void fail(const fs::path& path, ListFile kind, ReadFailure failure, int error) {
    if (kind == ListFile::Lines) {
        const std::string file = platform::path_text(path);
        if (failure == ReadFailure::Directory) {
            throw std::runtime_error(fmt::format("Cannot read '{}': it is a directory", file));
        }
        throw std::runtime_error(fmt::format("Cannot read '{}'", file));
    }
    switch (failure) {
        case ReadFailure::Directory:
            throw fs::filesystem_error("cannot read file", path,
                                       std::make_error_code(std::errc::is_a_directory));
        case ReadFailure::Open:
            throw fs::filesystem_error(
                "cannot open file", path,
                std::error_code(
                    error != 0 ? error : static_cast<int>(std::errc::no_such_file_or_directory),
                    std::generic_category()));
        case ReadFailure::Read:
            break;
    }
    throw fs::filesystem_error("cannot read file", path, std::make_error_code(std::errc::io_error));
}

// The whole file. A regular file is read in one piece; the rest follows in
// chunks, so that pipes (`<(...)`) and files that grow are read to their end.
std::string read_whole_file(const fs::path& path, ListFile kind) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) fail(path, kind, ReadFailure::Directory, 0);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, kind, ReadFailure::Open, errno);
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
    if (in.bad()) fail(path, kind, ReadFailure::Read, 0);
    return data;
}

// ---- The two layouts -----------------------------------------------------------------

// The text after a leading byte-order mark.
std::string_view without_bom(std::string_view text) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());
    return text;
}

std::vector<std::string> names_from_lines(std::string_view body) {
    std::vector<std::string> domains;
    for (std::string_view line : strings::split_lines(body)) {
        std::string_view t = strings::strip(line);
        if (t.empty() || t.front() == '#') continue;
        domains.push_back(domain_text::parse_domain(t));
    }
    return domains;
}

std::vector<std::string> names_from_csv(std::string_view body, const fs::path& file) {
    std::vector<std::string> names;
    try {
        CsvReader reader(body);
        std::vector<std::string> cells;
        std::size_t count = 0;
        for (std::size_t position = 0; reader.next(cells, count); ++position) {
            if (count == 0) continue;
            if (position == 0) {
                const auto first = strings::strip(cells[0], strings::Space::unicode);
                const bool data = !is_header_word(first) && looks_like_name(first);
                if (!data) continue;
            }
            for (std::size_t c = 0; c < count; ++c) {
                const auto cell = strings::strip(cells[c], strings::Space::unicode);
                if (looks_like_name(cell)) {
                    names.push_back(domain_text::parse_domain(cell));
                    break;
                }
            }
        }
    } catch (const MalformedCsv&) {
        // Said under the appraiser's name: this reading is its import.
        log::Logger("domain_quorvel.bulk_appraisal")
            .debug("{}: not readable as CSV, reading it as plain lines", file.string());
        for (const std::string_view line : strings::split_lines(body)) add_dotted(names, line);
    }
    return first_occurrences(std::move(names));
}

}  // namespace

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

std::vector<std::string> read_name_file(const std::filesystem::path& file, ListFile kind) {
    std::string text = read_whole_file(file, kind);
    if (kind == ListFile::Lines) return read_name_lines(text, platform::path_text(file));
    drop_invalid_utf8(text);
    return names_from_csv(without_bom(text), file);
}

std::vector<std::string> read_name_lines(std::string_view text, std::string_view origin) {
    if (!unicode::is_valid_utf8(text)) {
        throw std::runtime_error(fmt::format("Cannot read '{}': it is not UTF-8 text", origin));
    }
    return names_from_lines(without_bom(text));
}

std::vector<std::string> names_from_csv_text(std::string text) {
    drop_invalid_utf8(text);
    return names_from_csv(without_bom(text), "<stdin>");
}

std::vector<std::string> names_from_text(std::string_view text) {
    std::string clean(text);
    drop_invalid_utf8(clean);
    const std::string_view body(clean);

    std::vector<std::string> names;
    auto take = [&](std::string_view piece) { add_dotted(names, piece); };
    if (body.find_first_of("\r\n") != std::string_view::npos) {
        for (const std::string_view line : strings::split_lines(body)) take(line);
    } else if (body.find(',') != std::string_view::npos) {
        for_each_piece(body, ',', take);
    } else if (body.find(' ') != std::string_view::npos) {
        for_each_piece(body, ' ', take);
    } else {
        take(body);
    }
    return first_occurrences(std::move(names));
}

}  // namespace domain_quorvel::name_input
