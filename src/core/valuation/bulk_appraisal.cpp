#include "core/valuation/bulk_appraisal.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>

#include "core/foundation/export_text.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/utils.hpp"

namespace domain_quorvel::valuation {
namespace {

namespace fs = std::filesystem;

log::Logger& logger() {
    static log::Logger instance("domain_quorvel.bulk_appraisal");
    return instance;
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
    if (has_dot(t)) names.push_back(utils::parse_domain(t));
}

bool is_header_word(std::string_view trimmed) {
    if (trimmed.size() > 8) return false;
    const std::string lower = strings::ascii_lower(trimmed);
    return std::find(BulkAppraiser::HEADER_WORDS.begin(), BulkAppraiser::HEADER_WORDS.end(),
                     lower) != BulkAppraiser::HEADER_WORDS.end();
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

std::string read_whole_file(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        throw fs::filesystem_error("cannot read file", path,
                                   std::make_error_code(std::errc::is_a_directory));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int err = errno != 0 ? errno : static_cast<int>(std::errc::no_such_file_or_directory);
        throw fs::filesystem_error("cannot open file", path,
                                   std::error_code(err, std::generic_category()));
    }
    std::string data;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        data.resize(static_cast<std::size_t>(size));
        in.read(data.data(), static_cast<std::streamsize>(data.size()));
        data.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        throw fs::filesystem_error("cannot read file", path,
                                   std::make_error_code(std::errc::io_error));
    }
    return data;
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
            if (field_chars > BulkAppraiser::CSV_FIELD_SIZE_LIMIT) throw MalformedCsv{};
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

// ---- Export ------------------------------------------------------------------------

enum class Field {
    Domain,
    TotalScore,
    EstimatedValue,
    InvestmentRating,
    LengthScore,
    TldScore,
    KeywordScore,
    Pronounceability,
    Brandability,
    Error,
};

constexpr std::array<std::string_view, 10> FIELD_NAMES = {
    "domain",    "total_score",   "estimated_value",  "investment_rating", "length_score",
    "tld_score", "keyword_score", "pronounceability", "brandability",      "error"};

constexpr std::array<Field, 9> SCORED_FIELDS = {
    Field::Domain,           Field::TotalScore,       Field::EstimatedValue,
    Field::InvestmentRating, Field::LengthScore,      Field::TldScore,
    Field::KeywordScore,     Field::Pronounceability, Field::Brandability};
constexpr std::array<Field, 2> FAILED_FIELDS = {Field::Domain, Field::Error};

bool has_field(const AppraisalResult& r, Field f) {
    if (f == Field::Domain) return true;
    return r.score ? f != Field::Error : f == Field::Error;
}

// Appends the field's value as a CSV cell or a JSON value.
void append_value(std::string& out, const AppraisalResult& r, Field f, bool json) {
    auto text = [&](std::string_view v) {
        if (json)
            export_text::append_json_string(out, v);
        else
            export_text::append_csv_cell(out, v);
    };
    auto whole = [&](int v) { fmt::format_to(std::back_inserter(out), "{}", v); };
    const DomainScore* s = r.score ? &*r.score : nullptr;
    switch (f) {
        case Field::Domain:
            text(r.domain);
            return;
        case Field::Error:
            text(r.error);
            return;
        case Field::TotalScore:
            export_text::append_real(out, s->total_score);
            return;
        case Field::EstimatedValue:
            export_text::append_real(out, s->estimated_value_usd);
            return;
        case Field::InvestmentRating:
            whole(s->investment_rating);
            return;
        case Field::LengthScore:
            export_text::append_real(out, s->length_score);
            return;
        case Field::TldScore: {
            // A listed TLD's score is the table's whole number; the fallback is 15.0.
            const std::string_view name(s->domain);
            const auto dot = name.rfind('.');
            const auto listed =
                dot == std::string_view::npos ? std::nullopt : tld_table_score(name.substr(dot));
            if (listed)
                whole(*listed);
            else
                export_text::append_real(out, s->tld_score);
            return;
        }
        case Field::KeywordScore:
            export_text::append_real(out, s->keyword_score);
            return;
        case Field::Pronounceability:
            export_text::append_real(out, s->pronounceability_score);
            return;
        case Field::Brandability:
            export_text::append_real(out, s->brandability_score);
            return;
    }
}

// Buffered writer that reports failures as file-system errors.
class FileWriter {
public:
    explicit FileWriter(const fs::path& path) : path_(path) {
        errno = 0;
        out_.open(path, std::ios::binary);
        if (!out_) fail("cannot open file for writing");
    }
    void write(std::string& buffer, bool force = false) {
        if (!force && buffer.size() < (1u << 20)) return;
        out_.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (!out_) fail("cannot write file");
        buffer.clear();
    }
    void close(std::string& buffer) {
        write(buffer, true);
        out_.close();
        if (!out_) fail("cannot write file");
    }

private:
    [[noreturn]] void fail(const char* what) {
        const int err = errno != 0 ? errno : static_cast<int>(std::errc::io_error);
        throw fs::filesystem_error(what, path_, std::error_code(err, std::generic_category()));
    }
    fs::path path_;
    std::ofstream out_;
};

// Positions ordered by total, best first, input order kept among equals.
// Totals with one decimal between 0 and 100 (the estimator's) go through a
// counting sort; anything else through a stable sort.
std::vector<std::size_t> rank_best_first(const std::vector<double>& totals) {
    constexpr std::size_t BUCKETS = 1001;  // 0.0, 0.1, ... 100.0
    std::vector<std::uint16_t> bucket(totals.size());
    bool tenths = true;
    for (std::size_t i = 0; i < totals.size() && tenths; ++i) {
        const double total = totals[i];
        const double scaled = std::round(total * 10);
        tenths = total >= 0 && total <= 100 && scaled / 10 == total;
        if (tenths) bucket[i] = static_cast<std::uint16_t>(BUCKETS - 1 - scaled);  // best first
    }
    std::vector<std::size_t> order(totals.size());
    if (tenths) {
        std::vector<std::size_t> start(BUCKETS + 1, 0);
        for (auto b : bucket) ++start[b + 1];
        for (std::size_t b = 0; b < BUCKETS; ++b) start[b + 1] += start[b];
        for (std::size_t i = 0; i < totals.size(); ++i) order[start[bucket[i]]++] = i;
        return order;
    }
    for (std::size_t i = 0; i < totals.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
    return order;
}

// Rearranges `items` so that position i holds the item that was at order[i],
// in place, one cycle of the permutation at a time. Each cycle is traced first
// so that the moves, which jump around a large array, can fetch ahead.
template <class T>
void move_into_order(std::vector<T>& items, std::vector<std::size_t>& order) {
    constexpr std::size_t AHEAD = 8;
    std::vector<std::size_t> cycle;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (order[i] == i) continue;
        cycle.clear();
        std::size_t j = i;
        do {
            cycle.push_back(j);
            const std::size_t next = order[j];
            order[j] = j;
            j = next;
        } while (j != i);
        T held = std::move(items[cycle[0]]);
        for (std::size_t t = 0; t + 1 < cycle.size(); ++t) {
#if defined(__GNUC__)
            if (t + AHEAD < cycle.size()) {
                const char* ahead = reinterpret_cast<const char*>(&items[cycle[t + AHEAD]]);
                for (std::size_t line = 0; line < sizeof(T); line += 64) {
                    __builtin_prefetch(ahead + line, 1);
                }
            }
#endif
            items[cycle[t]] = std::move(items[cycle[t + 1]]);
        }
        items[cycle.back()] = std::move(held);
    }
}

}  // namespace

// ---- Import --------------------------------------------------------------------------

std::vector<std::string> BulkAppraiser::import_csv(const std::filesystem::path& filepath) const {
    std::string text = read_whole_file(filepath);
    drop_invalid_utf8(text);
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    std::string_view body(text);
    if (body.substr(0, BOM.size()) == BOM) body.remove_prefix(BOM.size());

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
                    names.push_back(utils::parse_domain(cell));
                    break;
                }
            }
        }
    } catch (const MalformedCsv&) {
        logger().debug("{}: not readable as CSV, reading it as plain lines", filepath.string());
        for (const std::string_view line : strings::split_lines(body)) add_dotted(names, line);
    }
    return first_occurrences(std::move(names));
}

std::vector<std::string> BulkAppraiser::import_text(std::string_view text) const {
    std::string clean(text);
    drop_invalid_utf8(clean);
    const std::string_view body(clean);

    std::vector<std::string> names;
    auto take = [&](std::string_view piece) { add_dotted(names, piece); };
    auto split_at = [&](char sep) {
        std::size_t start = 0;
        for (auto at = body.find(sep); at != std::string_view::npos; at = body.find(sep, start)) {
            take(body.substr(start, at - start));
            start = at + 1;
        }
        take(body.substr(start));
    };
    if (body.find_first_of("\r\n") != std::string_view::npos) {
        for (const std::string_view line : strings::split_lines(body)) take(line);
    } else if (body.find(',') != std::string_view::npos) {
        split_at(',');
    } else if (body.find(' ') != std::string_view::npos) {
        split_at(' ');
    } else {
        take(body);
    }
    return first_occurrences(std::move(names));
}

// ---- Appraisal -----------------------------------------------------------------------

std::vector<AppraisalResult> BulkAppraiser::appraise_batch(
    const std::vector<std::string>& domains, const ProgressCallback& progress_callback) const {
    const std::size_t total = domains.size();
    std::vector<AppraisalResult> results;
    results.reserve(total);
    std::vector<double> totals(total, 0.0);  // a failed name counts as 0
    for (std::size_t i = 0; i < total; ++i) {
        AppraisalResult& r = results.emplace_back();
        r.domain = domains[i];
        try {
            r.score = estimator_.score_domain(domains[i]);
        } catch (const std::exception& e) {
            r.error = e.what();
            logger().debug("scoring {} failed: {}", domains[i], r.error);
        }
        if (r.score) totals[i] = r.score->total_score;
        if (progress_callback) progress_callback(i + 1, total);
    }
    std::vector<std::size_t> order = rank_best_first(totals);
    totals = {};
    move_into_order(results, order);
    return results;
}

// ---- Export --------------------------------------------------------------------------

std::size_t BulkAppraiser::export_report(const std::vector<AppraisalResult>& results,
                                         const std::filesystem::path& filepath,
                                         std::string_view fmt) const {
    if (filepath.has_parent_path()) fs::create_directories(filepath.parent_path());

    std::string buffer;
    if (fmt == "json") {
        FileWriter file(filepath);
        if (results.empty()) {
            buffer = "[]";
        } else {
            buffer = "[\n";
            for (std::size_t i = 0; i < results.size(); ++i) {
                const auto& r = results[i];
                buffer += "  {\n";
                const std::span<const Field> fields = r.score
                                                          ? std::span<const Field>(SCORED_FIELDS)
                                                          : std::span<const Field>(FAILED_FIELDS);
                for (std::size_t k = 0; k < fields.size(); ++k) {
                    buffer += "    ";
                    export_text::append_json_string(
                        buffer, FIELD_NAMES[static_cast<std::size_t>(fields[k])]);
                    buffer += ": ";
                    append_value(buffer, r, fields[k], /*json=*/true);
                    buffer += k + 1 < fields.size() ? ",\n" : "\n";
                }
                buffer += i + 1 < results.size() ? "  },\n" : "  }\n";
                file.write(buffer);
            }
            buffer += "]";
        }
        file.close(buffer);
        return results.size();
    }

    if (results.empty()) return 0;
    // The header holds the fields of the first row; should failed and scored
    // rows be mixed, the other kind's fields follow and its missing cells stay empty.
    std::vector<Field> header;
    auto add_fields = [&](auto const& fields) {
        for (Field f : fields) {
            if (std::find(header.begin(), header.end(), f) == header.end()) header.push_back(f);
        }
    };
    const bool any_scored =
        std::any_of(results.begin(), results.end(),
                    [](const AppraisalResult& r) { return r.score.has_value(); });
    const bool any_failed = std::any_of(results.begin(), results.end(),
                                        [](const AppraisalResult& r) { return !r.score; });
    if (results.front().score) {
        add_fields(SCORED_FIELDS);
        if (any_failed) add_fields(FAILED_FIELDS);
    } else {
        add_fields(FAILED_FIELDS);
        if (any_scored) add_fields(SCORED_FIELDS);
    }

    FileWriter file(filepath);
    for (std::size_t k = 0; k < header.size(); ++k) {
        if (k > 0) buffer += ',';
        export_text::append_csv_cell(buffer, FIELD_NAMES[static_cast<std::size_t>(header[k])]);
    }
    buffer += "\r\n";
    for (const auto& r : results) {
        for (std::size_t k = 0; k < header.size(); ++k) {
            if (k > 0) buffer += ',';
            if (has_field(r, header[k])) append_value(buffer, r, header[k], /*json=*/false);
        }
        buffer += "\r\n";
        file.write(buffer);
    }
    file.close(buffer);
    return results.size();
}

}  // namespace domain_quorvel::valuation
