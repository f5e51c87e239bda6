#pragma once
// The bulk appraiser: reads names from a CSV or text file or from pasted text,
// scores every name with the value estimator, ranks the results and exports
// them as a CSV or JSON file.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/name_input.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::valuation {

// One appraised name.
struct AppraisalResult {
    std::string domain;
    std::optional<DomainScore> score;  // absent when scoring failed
    std::string error;                 // the failure text when scoring failed
};

class BulkAppraiser {
public:
    // Called after each name with the number done and the total.
    using ProgressCallback = std::function<void(std::size_t done, std::size_t total)>;

    // Cell texts that mark a CSV header line.
    static constexpr auto HEADER_WORDS = name_input::HEADER_WORDS;

    // A CSV cell longer than this many characters is refused with its line.
    static constexpr std::size_t CSV_FIELD_SIZE_LIMIT = name_input::CSV_FIELD_SIZE_LIMIT;

    BulkAppraiser() = default;
    explicit BulkAppraiser(DomainEstimator estimator) : estimator_(estimator) {}

    // The names of a CSV file (name_input::read_list, ListFile::Csv): one per
    // record, ".com" added to a bare label, first occurrences only, in file
    // order, and the records that hold no domain name with their line numbers.
    // Throws name_input::ListError when the file cannot be read or is not UTF-8.
    name_input::NameList import_csv(const std::filesystem::path& filepath) const;

    // The names of pasted text (name_input::names_from_text): pieces between
    // line breaks, tabs, semicolons, commas and blanks, read as import_csv
    // reads its names.
    name_input::NameList import_text(std::string_view text) const;

    // The row that lists a refused entry of an import: its text, and its line
    // and reason as the error.
    static AppraisalResult refused_result(const name_input::RefusedLine& refused);

    // Every name scored, best total first (a failed name counts as 0); equal
    // totals keep their input order.
    std::vector<AppraisalResult> appraise_batch(
        const std::vector<std::string>& domains,
        const ProgressCallback& progress_callback = {}) const;

    // Writes the results as JSON (`fmt` "json") or CSV (anything else) and
    // returns the number of rows, through file_output (the folder must exist).
    // An empty list gives "[]" as JSON and no file at all as CSV. Throws
    // file_output::FileWriteError (a std::filesystem::filesystem_error) when the
    // target cannot be written.
    std::size_t export_report(const std::vector<AppraisalResult>& results,
                              const std::filesystem::path& filepath,
                              std::string_view fmt = "csv") const;

    // Rows handed to an export one at a time, so that they need not all be held:
    // `for_each` calls its argument on each of the `count` rows, in order. The
    // CSV header is chosen before the first row, from what the rows hold.
    struct ExportRows {
        std::size_t count = 0;
        bool first_scored = true;  // the first row has a score
        bool any_scored = false;   // some row has a score
        bool any_failed = false;   // some row has an error
        std::function<void(const std::function<void(const AppraisalResult&)>&)> for_each;
    };
    // export_report of rows handed out one at a time.
    std::size_t export_rows(const ExportRows& rows, const std::filesystem::path& filepath,
                            std::string_view fmt = "csv") const;

private:
    DomainEstimator estimator_;
};

}  // namespace domain_quorvel::valuation
