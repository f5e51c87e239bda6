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

    // First-cell texts that mark a CSV header line.
    static constexpr auto HEADER_WORDS = name_input::HEADER_WORDS;

    // The CSV reader refuses a field longer than this many characters; such a
    // file is then read again as plain lines.
    static constexpr std::size_t CSV_FIELD_SIZE_LIMIT = name_input::CSV_FIELD_SIZE_LIMIT;

    BulkAppraiser() = default;
    explicit BulkAppraiser(DomainEstimator estimator) : estimator_(estimator) {}

    // Names from a CSV file (one per line: the first cell that looks like a
    // name), normalised, first occurrences only, in file order. A first line
    // that does not look like a name is a header. Bytes that are not UTF-8 are
    // dropped. Throws std::filesystem::filesystem_error when the file cannot be
    // read (name_input::read_name_file, ListFile::Csv).
    std::vector<std::string> import_csv(const std::filesystem::path& filepath) const;

    // Names from pasted text, split at line breaks, else at commas, else at
    // blanks; pieces without a dot are ignored. First occurrences only.
    std::vector<std::string> import_text(std::string_view text) const;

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

private:
    DomainEstimator estimator_;
};

}  // namespace domain_quorvel::valuation
