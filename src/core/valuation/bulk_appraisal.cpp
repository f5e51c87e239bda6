/*
 * Scores lists of domain names, ranks them best first and writes them as JSON or CSV.
 * appraise_batch asks the estimator for each name and turns a thrown exception into that result's
 * error. It then computes a ranking with rank_best_first and applies it in place with
 * move_into_order. export_report sums up the results in ExportRows: a row count, whether the
 * first, any or none of the rows were scored, and a callback that walks them. export_rows streams
 * those rows through FileWriter, choosing the columns from Field and rendering each value with
 * append_value. Importing is left to name_input.
 */
#include "core/valuation/bulk_appraisal.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>

#include "core/foundation/export_text.hpp"
#include "core/foundation/file_output.hpp"
#include "core/name_input.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"

namespace domain_quorvel::valuation {
namespace {

namespace fs = std::filesystem;

constexpr auto logger = &log::named<"domain_quorvel.bulk_appraisal">;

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

// Indexed by a Field's underlying value, so its order must match the enumerators' order.
constexpr std::array<std::string_view, 10> FIELD_NAMES = {
    "domain",    "total_score",   "estimated_value",  "investment_rating", "length_score",
    "tld_score", "keyword_score", "pronounceability", "brandability",      "error"};

// The keys of a scored result, in output order; a failed result has only the domain and the error.
constexpr std::array<Field, 9> SCORED_FIELDS = {
    Field::Domain,           Field::TotalScore,       Field::EstimatedValue,
    Field::InvestmentRating, Field::LengthScore,      Field::TldScore,
    Field::KeywordScore,     Field::Pronounceability, Field::Brandability};
constexpr std::array<Field, 2> FAILED_FIELDS = {Field::Domain, Field::Error};

bool has_field(const AppraisalResult& r, Field f) {
    // Used by the CSV writer to leave a cell empty when the row's kind lacks that column.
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
    // Integers are written without a decimal part, unlike append_real.
    auto whole = [&](int v) { fmt::format_to(std::back_inserter(out), "{}", v); };
    // s is null for a failed result. The numeric cases dereference it, so they must only be
    // reached for scored results, which SCORED_FIELDS and has_field ensure.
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
            // The table is looked up by the text from the last dot, such as ".com". A name without
            // a dot, or a TLD the table does not list, writes the stored real score instead.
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

// Buffered writer through file_output: the file appears whole at close, or not at all.
class FileWriter {
public:
    explicit FileWriter(const fs::path& path) : file_(path) {}
    void write(std::string& buffer, bool force = false) {
        // Rows pile up in the caller's buffer until it reaches 1 MiB (1 << 20 bytes), so most
        // calls write nothing. The buffer is cleared once it has been handed to the file.
        if (!force && buffer.size() < (1u << 20)) return;
        file_.write(buffer);
        buffer.clear();
    }
    void close(std::string& buffer) {
        // The remaining bytes are forced out before commit, so close must be called, exactly once,
        // after the last row.
        write(buffer, true);
        file_.commit();
    }

private:
    file_output::OutputFile file_;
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
        // scaled / 10 == total is true only for at most one decimal: 87.3 gives 873 and matches,
        // while 87.35 does not. The first total that fails, including NaN or anything outside 0 to
        // 100, ends the loop and selects the stable sort.
        const double scaled = std::round(total * 10);
        tenths = total >= 0 && total <= 100 && scaled / 10 == total;
        // The bucket is 1000 minus the tenths, so 100.0 falls in bucket 0 and 0.0 in bucket 1000;
        // ascending buckets therefore run best first.
        if (tenths) bucket[i] = static_cast<std::uint16_t>(BUCKETS - 1 - scaled);  // best first
    }
    std::vector<std::size_t> order(totals.size());
    if (tenths) {
        std::vector<std::size_t> start(BUCKETS + 1, 0);
        // Counts are stored one slot ahead, so the prefix sums turn start[b] into the first output
        // position of bucket b. Placing positions in input order keeps ties stable. For totals
        // {50.0, 90.0, 50.0}, the buckets are {500, 100, 500} and the order is {1, 0, 2}.
        for (auto b : bucket) ++start[b + 1];
        for (std::size_t b = 0; b < BUCKETS; ++b) start[b + 1] += start[b];
        for (std::size_t i = 0; i < totals.size(); ++i) order[start[bucket[i]]++] = i;
        return order;
    }
    for (std::size_t i = 0; i < totals.size(); ++i) order[i] = i;
    // The comparison uses >, for a descending order; stable_sort keeps equal totals in input
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
    return order;
}

// Rearranges `items` so that position i holds the item that was at order[i],
// in place, one cycle of the permutation at a time. Each cycle is traced first
// so that the moves, which jump around a large array, can fetch ahead.
template <class T>
void move_into_order(std::vector<T>& items, std::vector<std::size_t>& order) {
    // The item eight steps further along the cycle is prefetched for writing, with one hint per
    // 64-byte span of the object.
    constexpr std::size_t AHEAD = 8;
    std::vector<std::size_t> cycle;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // order must be a permutation of 0 to size - 1. Each visited entry is set to its own
        // index, so cycles already done are skipped, and order is left as the identity.
        if (order[i] == i) continue;
        cycle.clear();
        std::size_t j = i;
        do {
            cycle.push_back(j);
            const std::size_t next = order[j];
            order[j] = j;
            j = next;
        } while (j != i);
        // Each cycle is rotated: the first item is held, each position takes the item of the next
        // one, and the last position gets the held item. For order {2, 0, 1}, the cycle is 0, 2,
        // 1, so items[0] takes old items[2], items[2] takes old items[1], and items[1] takes old
        // items[0].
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

name_input::NameList BulkAppraiser::import_csv(const std::filesystem::path& filepath) const {
    return name_input::read_list(filepath, name_input::ListFile::Csv);
}

name_input::NameList BulkAppraiser::import_text(std::string_view text) const {
    return name_input::names_from_text(text);
}

AppraisalResult BulkAppraiser::refused_result(const name_input::RefusedLine& refused) {
    // A refused input line becomes a failed result: its text stands as the domain and the refusal
    // reason as the error.
    return {refused.text, std::nullopt, name_input::NameList::line_reason(refused)};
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
        // Only std::exception is caught, so one failing name does not stop the batch. The progress
        // callback still runs for that name.
        try {
            r.score = estimator_.score_domain(domains[i]);
        } catch (const std::exception& e) {
            r.error = e.what();
            logger().debug("scoring {} failed: {}", domains[i], r.error);
        }
        if (r.score) totals[i] = r.score->total_score;
        if (progress_callback) progress_callback(i + 1, total);
    }
    // A failed name has a total of 0, so it ranks with scored totals of 0.0, in input order among
    // them.
    std::vector<std::size_t> order = rank_best_first(totals);
    // The totals are released before the results are rearranged.
    totals = {};
    move_into_order(results, order);
    return results;
}

// ---- Export --------------------------------------------------------------------------

std::size_t BulkAppraiser::export_report(const std::vector<AppraisalResult>& results,
                                         const std::filesystem::path& filepath,
                                         std::string_view fmt) const {
    ExportRows rows;
    rows.count = results.size();
    // first_scored decides which kind's columns lead the CSV header.
    rows.first_scored = !results.empty() && results.front().score.has_value();
    rows.any_scored = std::any_of(results.begin(), results.end(),
                                  [](const AppraisalResult& r) { return r.score.has_value(); });
    rows.any_failed = std::any_of(results.begin(), results.end(),
                                  [](const AppraisalResult& r) { return !r.score; });
    rows.for_each = [&results](const std::function<void(const AppraisalResult&)>& row) {
        for (const auto& r : results) row(r);
    };
    return export_rows(rows, filepath, fmt);
}

std::size_t BulkAppraiser::export_rows(const ExportRows& rows,
                                       const std::filesystem::path& filepath,
                                       std::string_view fmt) const {
    std::string buffer;
    // The commas between objects come from comparing a running index with rows.count, so count
    // must equal the number of rows for_each yields. No rows gives "[]".
    if (fmt == "json") {
        FileWriter file(filepath);
        if (rows.count == 0) {
            buffer = "[]";
        } else {
            buffer = "[\n";
            std::size_t i = 0;
            rows.for_each([&](const AppraisalResult& r) {
                buffer += "  {\n";
                // Each object carries only the keys of its kind: a scored row lacks "error", and a
                // failed row has just "domain" and "error".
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
                buffer += ++i < rows.count ? "  },\n" : "  }\n";
                file.write(buffer);
            });
            buffer += "]";
        }
        file.close(buffer);
        return rows.count;
    }

    // A CSV export of no rows creates no file and returns 0, unlike JSON, which writes "[]".
    if (rows.count == 0) return 0;
    // The header holds the fields of the first row; should failed and scored
    // rows be mixed, the other kind's fields follow and its missing cells stay empty.
    std::vector<Field> header;
    auto add_fields = [&](auto const& fields) {
        for (Field f : fields) {
            if (std::find(header.begin(), header.end(), f) == header.end()) header.push_back(f);
        }
    };
    // A scored first row gives the columns domain through brandability and then error. A failed
    // first row gives domain and error first, then the score columns.
    if (rows.first_scored) {
        add_fields(SCORED_FIELDS);
        if (rows.any_failed) add_fields(FAILED_FIELDS);
    } else {
        add_fields(FAILED_FIELDS);
        if (rows.any_scored) add_fields(SCORED_FIELDS);
    }

    FileWriter file(filepath);
    for (std::size_t k = 0; k < header.size(); ++k) {
        if (k > 0) buffer += ',';
        export_text::append_csv_cell(buffer, FIELD_NAMES[static_cast<std::size_t>(header[k])]);
    }
    // Lines end in CR LF, the header included.
    buffer += "\r\n";
    rows.for_each([&](const AppraisalResult& r) {
        for (std::size_t k = 0; k < header.size(); ++k) {
            if (k > 0) buffer += ',';
            // A column the row's kind lacks leaves an empty cell, so only the separating comma is
            // written.
            if (has_field(r, header[k])) append_value(buffer, r, header[k], /*json=*/false);
        }
        buffer += "\r\n";
        file.write(buffer);
    });
    file.close(buffer);
    return rows.count;
}

}  // namespace domain_quorvel::valuation
