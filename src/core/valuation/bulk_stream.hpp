#pragma once
// Appraising a name list of any size in one pass: the list is read a piece at a
// time (name_input::NameStream), its entries are checked and scored on every
// core, and the results come back together in list order, so that repeats are
// dropped, refused entries counted and the ranking kept exactly as
// BulkAppraiser::appraise_batch ranks: best total first, equal totals in the
// order their names first appear. Memory stays bounded whatever the input: the
// best `top` rows are kept in a bounded heap, and "every row" (for an export)
// goes to a temporary file past a budget of rows and is handed back best first
// without ever being held whole.
//
//   name_input::NameStream stream = name_input::NameStream::open(path, {.zone_files = true});
//   valuation::StreamAppraisal found = valuation::appraise_stream(stream, {.top = 50});
//   for (const auto& row : found.best) show(row);
//
// A window drives it from a background thread: pass a stop token and a progress
// callback; both are looked at on the calling thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/cancellation.hpp"
#include "core/name_stream.hpp"
#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::valuation {

// How far a stream appraisal has come.
struct StreamProgress {
    std::uint64_t bytes_read = 0;       // taken from the file (compressed bytes for .gz)
    std::optional<std::uint64_t> size;  // the file's size, when known
    std::uint64_t lines = 0;            // lines of the list read
    std::uint64_t names = 0;            // different names scored
};

struct StreamAppraisalOptions {
    // Scored rows kept in `best`, best first; 0 keeps every row (in `all`, and
    // `best` stays empty).
    std::size_t top = 50;
    // Rows whose total is below this are counted (`below_min_score`), not kept.
    double min_score = 0.0;
    // Every row also kept, ranked, in `all` (for an export): scored rows best
    // first, then every refused entry in line order.
    bool keep_all = false;
    // Refused entries kept as rows in `refused`, the first ones in line order;
    // the rest are only counted.
    std::size_t refused_kept = 100;
    // Scoring threads; 0: one per hardware thread.
    unsigned threads = 0;
    // Stops reading; what was read is ranked and returned with `stopped` set.
    CancelToken stop{};
    // Called on the calling thread as the list is read, at most once per
    // `progress_interval` of `clock`, and once at the end.
    std::function<void(const StreamProgress&)> progress{};
    std::chrono::milliseconds progress_interval{250};
    std::function<std::chrono::steady_clock::time_point()> clock{};  // default: steady_clock
    // Rows of `all` held in memory; past it they go to a temporary file in
    // `spill_folder` (the system's temporary folder when empty or when no file can
    // be made there).
    std::size_t memory_rows = 1'000'000;
    std::filesystem::path spill_folder{};
    // Called on the list's names, each the first time it appears, in list order
    // (from a scoring thread, one call at a time).
    std::function<void(std::string_view name)> on_name{};
    // Entries read at a time.
    std::size_t batch_entries = 4096;
};

// Every kept row of an appraisal, ranked: scored rows best first (equal totals in
// list order), then refused entries in line order. Rows past the memory budget
// live in a temporary file, removed with the object; a row is scored again as it
// is handed out (scoring is deterministic), so that the file holds little more
// than the names.
class RankedRows {
public:
    ~RankedRows();
    RankedRows(const RankedRows&) = delete;
    RankedRows& operator=(const RankedRows&) = delete;

    std::size_t size() const;
    // True when no row went to the temporary file.
    bool in_memory() const;
    // Calls `row` on each row in rank order; may be called again. Throws
    // std::runtime_error when the temporary file cannot be read back.
    void for_each(const std::function<void(const AppraisalResult& row)>& row) const;

    struct Store;

private:
    friend class RankedRowsBuilder;
    explicit RankedRows(std::unique_ptr<Store> store);
    std::unique_ptr<Store> store_;
};

struct StreamAppraisal {
    std::vector<AppraisalResult> best;     // at most `top` scored rows, best first
    std::vector<AppraisalResult> refused;  // the first `refused_kept` refused entries
    std::shared_ptr<RankedRows> all;       // every row, with keep_all or top 0
    std::size_t scored = 0;                // different names scored
    std::size_t repeats = 0;               // entries dropped as a repeat of an earlier name
    std::size_t refused_count = 0;         // entries that are no domain name
    std::size_t below_min_score = 0;       // scored names under min_score
    std::uint64_t lines = 0;               // lines of the list
    std::uint64_t records_skipped = 0;     // zone records that name no registrable name
    name_input::StreamFormat format = name_input::StreamFormat::List;
    bool stopped = false;  // the stop token ended the reading early

    // Rows that `all` holds or would hold: the scored names kept, then every refused entry.
    std::size_t rows() const { return scored - below_min_score + refused_count; }
};

// The rows of `found.all` (which must be set) for BulkAppraiser::export_rows.
BulkAppraiser::ExportRows export_rows_of(const StreamAppraisal& found);

// Appraises every entry of `stream`. Throws what the stream throws
// (name_input::ListError), and std::runtime_error when the temporary file of
// `all` cannot be written; the temporary file is removed then.
StreamAppraisal appraise_stream(name_input::NameStream& stream,
                                const StreamAppraisalOptions& options = {},
                                DomainEstimator estimator = {});

}  // namespace domain_quorvel::valuation
