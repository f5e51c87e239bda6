#include "core/name_stream.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <utf8proc.h>
#include <zlib.h>

#include "core/domain_name.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"
#include "core/name_stream_testing.hpp"

namespace domain_quorvel::name_input {

namespace testing {
std::size_t stream_chunk_bytes = std::size_t{1} << 20;
}  // namespace testing

namespace {

namespace fs = std::filesystem;

// An entry longer than this is refused unread: no web address whose host is a
// domain name comes near it, and normalising a 100 MB line would copy it twice.
constexpr std::size_t LONGEST_ENTRY = 65536;

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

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

std::string_view trim(std::string_view s) { return strings::strip(s, strings::Space::unicode); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// ---- Zone master files -------------------------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Bytes that end a field of a zone line, and bytes that matter to parentheses.
enum : unsigned char { ENDS_FIELD = 1, PARENTHESES = 2 };

constexpr std::array<unsigned char, 256> ZONE_BYTES = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned char c : {' ', '\t', ';', '(', ')'}) table[c] |= ENDS_FIELD;
    for (unsigned char c : {'\\', '"', ';', '(', ')'}) table[c] |= PARENTHESES;
    table[static_cast<unsigned char>('\\')] |= ENDS_FIELD;  // stops the fast scan, not the field
    return table;
}();

bool has(char c, unsigned char kind) {
    return (ZONE_BYTES[static_cast<unsigned char>(c)] & kind) != 0;
}

// Where the field that starts at `i` ends.
std::size_t field_end(std::string_view s, std::size_t i) {
    const char* p = s.data();
    const std::size_t n = s.size();
    for (;;) {
        while (i < n && !has(p[i], ENDS_FIELD)) ++i;
        if (i >= n || p[i] != '\\') return i;
        i += i + 1 < n ? 2 : 1;
    }
}

// Eight bytes at a time: whether a word holds '"', ';', '(', ')' or '\\' (a
// zero byte after XOR with that byte repeated), so that the data of a record is
// passed over a word at a time.
constexpr std::uint64_t ONES = 0x0101010101010101ULL;

constexpr std::uint64_t zero_byte(std::uint64_t x) { return (x - ONES) & ~x & (ONES << 7); }

inline bool word_matters_to_parentheses(std::uint64_t w) {
    return (zero_byte(w ^ (ONES * '"')) | zero_byte(w ^ (ONES * ';')) |
            zero_byte((w | ONES) ^ (ONES * ')')) | zero_byte(w ^ (ONES * '\\'))) != 0;
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
    while (i < s.size() && is_blank(s[i])) ++i;
    return i;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A TTL ("3600", "1h30m"): no record type or class begins with a digit.
bool is_ttl(std::string_view field) { return !field.empty() && is_digit(field.front()); }

bool is_class(std::string_view field) {
    if (field.size() == 2) {
        const char a = ascii_lower(field[0]);
        const char b = ascii_lower(field[1]);
        return (a == 'i' && b == 'n') || (a == 'c' && (b == 'h' || b == 's')) ||
               (a == 'h' && b == 's');
    }
    return field.size() > 5 && iequals(field.substr(0, 5), "CLASS") &&
           std::all_of(field.begin() + 5, field.end(), is_digit);
}

bool is_record_type(std::string_view field) {
    static constexpr std::string_view TYPES[] = {
        "A",    "NS",      "MD",         "MF",    "CNAME",      "SOA",   "MB",       "MG",
        "MR",   "NULL",    "WKS",        "PTR",   "HINFO",      "MINFO", "MX",       "TXT",
        "RP",   "AFSDB",   "X25",        "ISDN",  "RT",         "NSAP",  "SIG",      "KEY",
        "PX",   "GPOS",    "AAAA",       "LOC",   "NXT",        "SRV",   "NAPTR",    "KX",
        "CERT", "A6",      "DNAME",      "APL",   "DS",         "SSHFP", "IPSECKEY", "RRSIG",
        "NSEC", "DNSKEY",  "DHCID",      "NSEC3", "NSEC3PARAM", "TLSA",  "SMIMEA",   "HIP",
        "CDS",  "CDNSKEY", "OPENPGPKEY", "CSYNC", "ZONEMD",     "SVCB",  "HTTPS",    "SPF",
        "NID",  "L32",     "L64",        "LP",    "EUI48",      "EUI64", "URI",      "CAA"};
    for (auto type : TYPES)
        if (iequals(field, type)) return true;
    return field.size() > 4 && iequals(field.substr(0, 4), "TYPE") &&
           std::all_of(field.begin() + 4, field.end(), is_digit);
}

// A name that ends with a dot of its own (not an escaped "\.") is absolute.
bool is_absolute(std::string_view name) {
    if (name.empty() || name.back() != '.') return false;
    std::size_t backslashes = 0;
    for (std::size_t i = name.size() - 1; i > 0 && name[i - 1] == '\\'; --i) ++backslashes;
    return backslashes % 2 == 0;
}

// Where the last label of a relative name begins (after its last dot that is
// not escaped).
std::size_t last_label(std::string_view name) {
    if (name.find('\\') == std::string_view::npos) {
        const auto dot = name.rfind('.');
        return dot == std::string_view::npos ? 0 : dot + 1;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\') {
            ++i;
        } else if (name[i] == '.') {
            start = i + 1;
        }
    }
    return start;
}

// The open parentheses after `text` (RFC 1035: a record goes on over line
// breaks inside them); quoted text and comments do not count.
int parentheses(std::string_view text, int depth) {
    const char* p = text.data();
    const std::size_t n = text.size();
    bool quoted = false;
    for (std::size_t i = 0;; ++i) {
        std::uint64_t w;
        while (i + 8 <= n) {
            std::memcpy(&w, p + i, 8);
            if (word_matters_to_parentheses(w)) break;
            i += 8;
        }
        while (i < n && !has(p[i], PARENTHESES)) ++i;
        if (i >= n) break;
        const char c = p[i];
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == ';') {
            break;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
        }
    }
    return depth;
}

// The fields of a line that may open a record: its owner (empty when the line
// begins with a blank) and its type (empty when it names none).
struct RecordStart {
    std::string_view owner;
    std::string_view type;
    std::size_t type_end = 0;
    std::size_t stop = 0;  // where the fields read end: the rest may hold parentheses
};

RecordStart record_start(std::string_view line) {
    RecordStart start;
    std::size_t i = 0;
    if (!line.empty() && !is_blank(line.front())) {
        i = field_end(line, 0);
        start.owner = line.substr(0, i);
    }
    for (int fields = 0; fields < 3; ++fields) {
        i = skip_blanks(line, i);
        if (i >= line.size() || line[i] == ';' || line[i] == '(' || line[i] == ')') break;
        const std::size_t end = field_end(line, i);
        const auto field = line.substr(i, end - i);
        i = end;
        if (is_ttl(field) || is_class(field)) continue;
        start.type = field;
        start.type_end = end;
        break;
    }
    start.stop = i;
    return start;
}

// A line that a zone master file may begin with: a directive, or a record with
// a known type and data after it. `records` tells whether a record came before
// (a line that begins with a blank belongs to its owner).
bool is_zone_line(std::string_view line, bool records) {
    if (line.front() == '$') {
        const auto directive = line.substr(0, field_end(line, 0));
        return iequals(directive, "$ORIGIN") || iequals(directive, "$TTL") ||
               iequals(directive, "$INCLUDE");
    }
    if (is_blank(line.front()) && !records) return false;
    const auto start = record_start(line);
    if (start.type.empty() || !is_record_type(start.type)) return false;
    const std::size_t data = skip_blanks(line, start.type_end);
    return data < line.size() && line[data] != ';';
}

}  // namespace

// ---- The stream --------------------------------------------------------------------------

struct NameStream::State {
    StreamOptions options;
    std::string origin;

    // The input.
    int fd = -1;
    bool own_fd = false;
    std::string_view text;
    std::size_t text_pos = 0;
    bool from_text = false;
    std::optional<std::uint64_t> file_size;
    std::uint64_t taken = 0;
    bool input_end = false;

    // The input's first bytes, and later its compressed bytes.
    std::vector<unsigned char> raw;
    std::size_t raw_pos = 0;
    std::size_t raw_end = 0;
    bool gzip = false;
    bool inflating = false;
    bool member_end = false;
    z_stream z{};

    // The text: buf[pos, end) not yet read; bytes before `checked` are UTF-8.
    std::vector<char> buf;
    std::size_t pos = 0;
    std::size_t end = 0;
    std::size_t checked = 0;
    bool eof = false;
    std::size_t lf = NONE;  // the next LF at or after pos, or `end` when none in the buffer

    bool started = false;
    bool done = false;
    StreamFormat format = StreamFormat::List;
    std::uint64_t line = 1;
    std::uint64_t skipped = 0;

    // CSV
    std::uint64_t record = 0;
    char last_char = '\n';  // the last byte read
    bool after_cr = false;  // the last byte read is a CR
    bool after_comma = false;
    std::size_t cell_chars = 0;
    std::string cell;
    std::string first;
    std::string found_text;
    std::vector<std::pair<std::size_t, std::size_t>> found;

    // Zone
    std::string zone_origin;  // absolute, as written; empty until one is known
    std::string apex;         // absolute, as written
    bool apex_from_soa = false;
    int depth = 0;
    std::string owner;  // the last owner as written, and what it gave
    std::uint64_t owner_origin = 0;
    std::uint64_t origins = 0;
    enum class Owner { None, Entry, Skip } owner_gives = Owner::None;
    std::string absolute;
    std::string registrable;
    std::string handed;  // the last registrable name handed out

    ~State() {
        if (inflating) inflateEnd(&z);
#ifdef _WIN32
        if (own_fd && fd >= 0) _close(fd);
#else
        if (own_fd && fd >= 0) ::close(fd);
#endif
    }

    [[noreturn]] void fail(std::string_view why) const {
        throw ListError(fmt::format("Cannot read '{}': {}", origin, why));
    }

    // ---- Bytes in ----

    std::size_t read_input(unsigned char* into, std::size_t n) {
        if (input_end || n == 0) return 0;
        if (from_text) {
            const std::size_t k = std::min(n, text.size() - text_pos);
            if (k > 0) std::memcpy(into, text.data() + text_pos, k);
            text_pos += k;
            taken += k;
            input_end = k == 0;
            return k;
        }
        for (;;) {
#ifdef _WIN32
            const int got =
                _read(fd, into, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX)));
#else
            const ssize_t got = ::read(fd, into, n);
#endif
            if (got < 0) {
                if (errno == EINTR) continue;
                fail(std::generic_category().message(errno));
            }
            taken += static_cast<std::uint64_t>(got);
            input_end = got == 0;
            return static_cast<std::size_t>(got);
        }
    }

    void start() {
        const std::size_t chunk = std::max<std::size_t>(testing::stream_chunk_bytes, 1);
        // A short list of known size gets buffers of its size, not of a piece.
        std::size_t piece = chunk;
        if (file_size && *file_size < chunk) piece = static_cast<std::size_t>(*file_size) + 16;
        raw.resize(std::max<std::size_t>(piece, 2));
        while (raw_end < 2 && !input_end)
            raw_end += read_input(raw.data() + raw_end, raw.size() - raw_end);
        gzip = raw_end >= 2 && raw[0] == 0x1F && raw[1] == 0x8B;
        if (gzip) {
            if (inflateInit2(&z, 15 + 32) != Z_OK) fail("out of memory");
            inflating = true;
            z.next_in = raw.data();
            z.avail_in = static_cast<uInt>(raw_end);
        }
        buf.resize(std::max<std::size_t>(gzip ? chunk : piece, 16));
        started = true;
    }

    [[noreturn]] void damaged() const { fail("its compressed data is damaged"); }

    // Up to `n` bytes of text into `into`; 0 at the end.
    std::size_t produce(char* into, std::size_t n) {
        if (!gzip) {
            if (raw_pos < raw_end) {
                const std::size_t k = std::min(n, raw_end - raw_pos);
                std::memcpy(into, raw.data() + raw_pos, k);
                raw_pos += k;
                return k;
            }
            return read_input(reinterpret_cast<unsigned char*>(into), n);
        }
        z.next_out = reinterpret_cast<Bytef*>(into);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(n, UINT_MAX));
        const uInt room = z.avail_out;
        while (z.avail_out == room) {
            if (z.avail_in == 0 && !input_end) {
                const std::size_t k =
                    read_input(raw.data(), std::min(raw.size(), testing::stream_chunk_bytes));
                z.next_in = raw.data();
                z.avail_in = static_cast<uInt>(k);
            }
            if (z.avail_in == 0) {
                if (member_end) return 0;
                damaged();  // cut short
            }
            if (member_end) {  // `gzip` writes appended files as further members
                inflateReset(&z);
                member_end = false;
            }
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                member_end = true;
            } else if (rc == Z_BUF_ERROR) {
                if (z.avail_in != 0) damaged();
            } else if (rc != Z_OK) {
                damaged();
            }
        }
        return room - z.avail_out;
    }

    // Checks the new text as UTF-8; a sequence cut by the buffer's end waits
    // for the rest.
    void check_text() {
        const auto* p = reinterpret_cast<const unsigned char*>(buf.data());
        std::size_t i = checked;
        while (i < end) {
            if (p[i] < 0x80) {
                while (i + 8 <= end) {
                    std::uint64_t word;
                    std::memcpy(&word, p + i, 8);
                    if (word & 0x8080808080808080ULL) break;
                    i += 8;
                }
                while (i < end && p[i] < 0x80) ++i;
                continue;
            }
            utf8proc_int32_t cp = 0;
            const auto n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(end - i), &cp);
            if (n > 0) {
                i += static_cast<std::size_t>(n);
                continue;
            }
            const std::size_t need = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
            if (!eof && end - i < need) break;
            fail("it is not UTF-8 text");
        }
        checked = i;
    }

    // More text into the buffer; false at the end of the input.
    bool refill() {
        if (eof) return false;
        // Keeps the text not yet read, and a sequence cut short by the last piece
        // even when read: it is checked once whole.
        if (const std::size_t from = std::min(pos, checked); from > 0) {
            std::memmove(buf.data(), buf.data() + from, end - from);
            end -= from;
            checked -= from;
            pos -= from;
        }
        lf = NONE;
        if (end == buf.size()) buf.resize(buf.size() * 2);
        const std::size_t want =
            std::min(std::max<std::size_t>(testing::stream_chunk_bytes, 1), buf.size() - end);
        const std::size_t got = produce(buf.data() + end, want);
        if (got == 0) eof = true;
        end += got;
        check_text();
        return got != 0;
    }

    // ---- Lines ----

    // The next line without its line break in `out`; false at the end.
    bool next_line(std::string_view& out) {
        for (;;) {
            const char* base = buf.data();
            if (lf == NONE || lf < pos) {
                const void* at = std::memchr(base + pos, '\n', end - pos);
                lf = at ? static_cast<std::size_t>(static_cast<const char*>(at) - base) : end;
            }
            std::size_t stop = lf;
            if (const void* cr = std::memchr(base + pos, '\r', stop - pos))
                stop = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
            // A line whose end is not in the buffer, or a CR that may be half of a CR LF.
            if (!eof && (stop == end || (base[stop] == '\r' && stop + 1 == end))) {
                refill();
                continue;
            }
            if (pos == end) return false;
            out = std::string_view(base + pos, stop - pos);
            pos = stop;
            if (pos < end) {
                ++pos;
                if (base[stop] == '\r' && pos < end && base[pos] == '\n') ++pos;
            }
            return true;
        }
    }

    void skip_bom() {
        while (end - pos < 3 && refill()) {
        }
        if (end - pos >= 3 && std::memcmp(buf.data() + pos, "\xEF\xBB\xBF", 3) == 0) pos += 3;
    }

    void read_lines(EntryBatch& batch, std::size_t max_entries) {
        std::string_view text;
        while (batch.size() < max_entries && next_line(text)) {
            const auto t = trim(text);
            if (!t.empty() && t.front() != '#') batch.add(t, line);
            ++line;
        }
    }

    // ---- CSV ----

    // Cells are read one at a time (comma separator, double-quote quoting,
    // doubled quotes inside quotes; records end at CR LF, CR or LF outside
    // quotes) the lenient way spreadsheets and Python's reader do: a quote inside
    // an unquoted field, or text after a closing quote, is kept as text, and a
    // file may end inside quotes. A record is never held whole, so a line of a
    // million cells, or a quote never closed, costs one cell of memory.
    enum class Cell { More, Last, End };

    // Takes the next `n` bytes of the buffer, counting the lines they end (a CR,
    // or a LF that does not follow one).
    void take(std::size_t n) {
        const char* p = buf.data() + pos;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '\n') {
                if (!after_cr) ++line;
                after_cr = false;
            } else {
                if (c == '\r') ++line;
                after_cr = c == '\r';
            }
        }
        if (n > 0) last_char = p[n - 1];
        pos += n;
    }

    // Adds bytes to the cell; past CSV_FIELD_SIZE_LIMIT characters, the cell is
    // cut short and marked `overlong`.
    void add_to_cell(std::size_t from, std::size_t n, bool& overlong) {
        if (overlong || n == 0) return;
        const std::string_view bytes(buf.data() + from, n);
        cell_chars += char_count(bytes);
        cell.append(bytes);
        if (cell_chars > CSV_FIELD_SIZE_LIMIT) {
            overlong = true;
            std::size_t keep = std::min<std::size_t>(cell.size(), 256);
            while (keep > 0 && keep < cell.size() &&
                   is_continuation(static_cast<unsigned char>(cell[keep])))
                --keep;
            cell.resize(keep);
            cell.shrink_to_fit();
        }
    }

    // The next cell in `cell`: More when more cells of its record follow, Last
    // when it ends its record, End (no cell) at the end of the text.
    Cell next_cell(bool& overlong) {
        cell.clear();
        cell_chars = 0;
        overlong = false;
        if (pos == end && !refill()) {
            if (!after_comma) return Cell::End;
            after_comma = false;  // "a," ends in an empty cell
            return Cell::Last;
        }
        after_comma = false;
        if (buf[pos] == '"') {
            take(1);
            for (;;) {
                const char* base = buf.data();
                const void* quote = std::memchr(base + pos, '"', end - pos);
                if (quote == nullptr) {
                    add_to_cell(pos, end - pos, overlong);
                    take(end - pos);
                    if (refill()) continue;
                    return Cell::Last;  // the text ends inside quotes
                }
                const auto at = static_cast<std::size_t>(static_cast<const char*>(quote) - base);
                add_to_cell(pos, at - pos, overlong);
                take(at - pos + 1);
                if (pos == end && !refill()) return Cell::Last;
                if (buf[pos] != '"') break;
                add_to_cell(pos, 1, overlong);  // a doubled quote
                take(1);
            }
        }
        // Unquoted text, or text after a closing quote, up to the next separator.
        for (;;) {
            const char* base = buf.data();
            std::size_t i = pos;
            while (i < end && base[i] != ',' && base[i] != '\r' && base[i] != '\n') ++i;
            add_to_cell(pos, i - pos, overlong);
            take(i - pos);
            if (i < end) break;
            if (!refill()) return Cell::Last;
        }
        const char separator = buf[pos];
        take(1);
        if (separator == ',') {
            after_comma = true;
            return Cell::More;
        }
        if (separator == '\r' && (pos < end || refill()) && buf[pos] == '\n') take(1);
        return Cell::Last;
    }

    void read_csv(EntryBatch& batch, std::size_t max_entries) {
        while (batch.size() < max_entries) {
            const std::uint64_t record_line = line;
            found.clear();
            found_text.clear();
            first.clear();
            bool only_names = true;   // no other cell that is not blank
            bool have_first = false;  // `first` is set
            bool first_overlong = false;
            bool header_word = false;
            bool comment = false;
            bool overlong = false;
            std::size_t cells = 0;
            Cell next;
            do {
                next = next_cell(overlong);
                if (next == Cell::End) break;
                ++cells;
                if (comment) continue;
                const auto t = trim(cell);
                if (t.empty()) continue;
                if (cells == 1 && !overlong && t.front() == '#') {
                    comment = true;
                } else if (!overlong && looks_like_name(t)) {
                    if (only_names || found.empty()) {
                        found.emplace_back(found_text.size(), t.size());
                        found_text.append(t);
                    }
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
            } while (next == Cell::More);
            if (next == Cell::End && cells == 0) {
                done = true;
                return;
            }
            const bool header_record = record++ == 0;
            if (comment || (found.empty() && !have_first)) continue;
            // A first record without a name is a header when it has several cells
            // ("domain,price", "keyword,value") or names a column ("Domain").
            if (header_record && found.empty() && (cells > 1 || header_word)) continue;
            if (!found.empty()) {
                // A record of names alone is a comma-separated list: each counts.
                for (const auto& [offset, size] : found)
                    batch.add(std::string_view(found_text).substr(offset, size), record_line);
            } else {
                batch.add(first, record_line, first_overlong);
            }
        }
    }

    // ---- Zone files ----

    // Whether the first lines of the text are those of a zone master file.
    bool looks_like_zone() {
        constexpr std::size_t LOOK = 64 * 1024;
        while (end - pos < LOOK && refill()) {
        }
        std::string_view text(buf.data() + pos, end - pos);
        int lines = 0;
        bool records = false;
        while (lines < 3 && !text.empty()) {
            const std::size_t stop = text.find_first_of("\r\n");
            if (stop == std::string_view::npos && !eof) break;  // a line cut short
            const auto line_text = text.substr(0, stop);
            text.remove_prefix(stop == std::string_view::npos ? text.size() : stop + 1);
            const auto t = strings::strip(line_text);
            if (t.empty() || t.front() == ';') continue;
            if (!is_zone_line(line_text, records)) return false;
            records = records || line_text.front() != '$';
            ++lines;
        }
        return lines > 0;
    }

    void read_zone(EntryBatch& batch, std::size_t max_entries) {
        std::string_view text;
        while (batch.size() < max_entries && next_line(text)) {
            zone_line(text, batch);
            ++line;
        }
    }

    void zone_line(std::string_view text, EntryBatch& batch) {
        if (depth > 0) {
            depth = parentheses(text, depth);
            return;
        }
        if (text.empty() || text.front() == ';') return;
        if (text.front() == '$') {
            directive(text);
            return;
        }
        const auto start = record_start(text);
        depth = parentheses(text.substr(start.stop), 0);
        if (start.type.empty()) return;  // a blank line, a comment, or no record
        if (hashed_owner(text, start)) {
            // NSEC3 records and their signatures are owned by hashes of names,
            // not by names.
            if (!start.owner.empty()) {
                owner.assign(start.owner);
                owner_origin = origins;
                make_absolute(start.owner);
                owner_gives = Owner::Skip;
            }
            ++skipped;
            return;
        }
        const bool soa = iequals(start.type, "SOA");
        // Whether the owner's registrable name was worked out anew: the same
        // owner again was handed out (or collapsed) with its first record.
        bool fresh = false;
        if (start.owner.empty()) {
            if (owner_gives == Owner::None) {
                ++skipped;
                return;
            }
            if (soa && !apex_from_soa) {
                set_apex(absolute);
                owner_gives = registrable_of(absolute);
                fresh = true;
            }
        } else if (soa || owner_gives == Owner::None || owner_origin != origins ||
                   start.owner != owner) {
            owner.assign(start.owner);
            owner_origin = origins;
            make_absolute(start.owner);
            if (soa && !apex_from_soa && !absolute.empty()) set_apex(absolute);
            owner_gives = registrable_of(absolute);
            fresh = true;
        }
        if (owner_gives == Owner::Skip) {
            ++skipped;
        } else if (fresh && !iequals(registrable, handed)) {
            batch.add(registrable, line);
            handed = registrable;
        }
    }

    static bool hashed_owner(std::string_view text, const RecordStart& start) {
        if (start.type.size() == 5) return iequals(start.type, "NSEC3");
        if (start.type.size() != 5 && !iequals(start.type, "RRSIG")) return false;
        const std::size_t at = skip_blanks(text, start.type_end);
        return iequals(text.substr(at, field_end(text, at) - at), "NSEC3");
    }

    void set_apex(std::string_view name) {
        apex.assign(name);
        apex_from_soa = true;
    }

    void make_absolute(std::string_view name) {
        if (name == "@") {
            absolute = zone_origin;
        } else if (is_absolute(name)) {
            absolute.assign(name);
        } else if (zone_origin.empty()) {
            absolute.clear();  // relative to nothing yet
        } else {
            absolute.assign(name);
            if (zone_origin != ".") absolute += '.';
            absolute += zone_origin;
        }
    }

    // The registrable name of an absolute owner: the label just below the apex
    // and the apex, without the final dot.
    Owner registrable_of(std::string_view name) {
        if (name.empty() || apex.empty()) return Owner::Skip;
        std::string_view below;  // the owner above the apex, without the dot between
        if (apex == ".") {
            below = name.substr(0, name.size() - 1);
        } else {
            if (name.size() <= apex.size() + 1) return Owner::Skip;
            const std::size_t cut = name.size() - apex.size();
            if (!iequals(name.substr(cut), apex) || !is_absolute(name.substr(0, cut)))
                return Owner::Skip;
            below = name.substr(0, cut - 1);
        }
        const auto label = below.substr(last_label(below));
        if (label.empty()) return Owner::Skip;
        registrable.assign(label);
        if (apex != ".") {
            registrable += '.';
            registrable.append(apex, 0, apex.size() - 1);
        }
        return Owner::Entry;
    }

    void directive(std::string_view text) {
        const std::size_t name_end = field_end(text, 0);
        if (!iequals(text.substr(0, name_end), "$ORIGIN"))
            return;  // $TTL, $INCLUDE (never followed)
        const std::size_t at = skip_blanks(text, name_end);
        const auto name = text.substr(at, field_end(text, at) - at);
        if (name.empty()) return;
        if (is_absolute(name) || zone_origin.empty()) {
            std::string next(name);
            if (!is_absolute(name)) next += '.';
            zone_origin = std::move(next);
        } else {
            std::string next(name);
            if (zone_origin != ".") next += '.';
            next += zone_origin;
            zone_origin = std::move(next);
        }
        ++origins;
        if (apex.empty()) apex = zone_origin;
    }

    // ---- Entries ----

    void begin() {
        start();
        skip_bom();
        if (options.zone_files && looks_like_zone()) format = StreamFormat::Zone;
    }

    bool next(EntryBatch& batch, std::size_t max_entries) {
        batch.clear();
        if (!started) begin();
        if (done) return false;
        max_entries = std::max<std::size_t>(max_entries, 1);
        if (format == StreamFormat::Zone) {
            read_zone(batch, max_entries);
        } else if (options.kind == ListFile::Lines) {
            read_lines(batch, max_entries);
        } else {
            read_csv(batch, max_entries);
        }
        if (batch.empty()) done = true;
        return !batch.empty();
    }
};

void EntryBatch::add(std::string_view text, std::uint64_t line, bool too_long) {
    entries_.push_back({line, static_cast<std::uint32_t>(text_.size()),
                        static_cast<std::uint32_t>(text.size()), too_long});
    text_.append(text);
}

NameStream::NameStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
NameStream::NameStream(NameStream&&) noexcept = default;
NameStream& NameStream::operator=(NameStream&&) noexcept = default;
NameStream::~NameStream() = default;

NameStream NameStream::open(const std::filesystem::path& file, StreamOptions options) {
    auto state = std::make_unique<State>();
    state->options = options;
    state->origin = platform::path_text(file);
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
        throw ListError(fmt::format("Cannot read '{}': it is a directory", state->origin));
    }
#ifdef _WIN32
    state->fd = _wopen(file.c_str(), _O_RDONLY | _O_BINARY);
#else
    state->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (state->fd < 0) {
        const int error = errno != 0 ? errno : ENOENT;
        throw ListError(fmt::format("Cannot read '{}': {}", state->origin,
                                    std::generic_category().message(error)));
    }
    state->own_fd = true;
    struct stat info {};
    if (::fstat(state->fd, &info) == 0 && S_ISREG(info.st_mode))
        state->file_size = static_cast<std::uint64_t>(info.st_size);
    return NameStream(std::move(state));
}

NameStream NameStream::from_descriptor(int fd, std::string origin, StreamOptions options) {
    auto state = std::make_unique<State>();
    state->options = options;
    state->origin = std::move(origin);
    state->fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        state->file_size = static_cast<std::uint64_t>(info.st_size);
    return NameStream(std::move(state));
}

NameStream NameStream::from_text(std::string_view text, std::string origin, StreamOptions options) {
    auto state = std::make_unique<State>();
    state->options = options;
    state->origin = std::move(origin);
    state->text = text;
    state->from_text = true;
    state->file_size = text.size();
    return NameStream(std::move(state));
}

bool NameStream::next(EntryBatch& batch, std::size_t max_entries) {
    return state_->next(batch, max_entries);
}

StreamFormat NameStream::format() const { return state_->format; }
bool NameStream::compressed() const { return state_->gzip; }
std::uint64_t NameStream::bytes_read() const { return state_->taken; }
std::optional<std::uint64_t> NameStream::size() const { return state_->file_size; }
std::uint64_t NameStream::lines_read() const {
    const auto& s = *state_;
    // A CSV list's last line counts once read, with or without its line break.
    const bool open_line = s.last_char != '\n' && s.last_char != '\r';
    return s.line - 1 + (open_line ? 1 : 0);
}
std::uint64_t NameStream::records_skipped() const { return state_->skipped; }

EntryName entry_name(std::string_view text, std::uint64_t line, bool too_long) {
    EntryName out;
    auto refuse = [&](std::string reason, std::optional<domain_name::Refusal> refusal) {
        out.refused = RefusedLine{static_cast<std::size_t>(line), domain_name::excerpt(text),
                                  std::move(reason), std::move(refusal)};
    };
    if (too_long) {
        refuse(fmt::format("Cell longer than {} characters", CSV_FIELD_SIZE_LIMIT), std::nullopt);
        return out;
    }
    if (text.size() > LONGEST_ENTRY) {
        const std::string words = fmt::format("longer than {} characters", 253);
        refuse(fmt::format("Not a valid domain name ({})", words),
               domain_name::Refusal{domain_name::Problem::too_long, "253", {}, words});
        return out;
    }
    std::string name = domain_with_tld(text);
    if (auto why = domain_name::refusal(name)) {
        std::string reason = fmt::format("Not a valid domain name ({})", why->words);
        refuse(std::move(reason), std::move(why));
        return out;
    }
    out.name = std::move(name);
    return out;
}

}  // namespace domain_quorvel::name_input
