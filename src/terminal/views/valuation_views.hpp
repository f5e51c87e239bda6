#pragma once
// The terminal's views of the estimator's scores.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/estimator.hpp"
#include "core/valuation/flipper.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::valuation {

// The valuation panel and the sub-score table.
void print_score_report(const DomainScore& score, console::Console& console);

// The ranked table, one row per score in the given order.
void print_comparison_table(const std::vector<DomainScore>& scores, console::Console& console);

// The ranked appraisal table: rank, domain, score, value, rating, length and TLD
// sub-scores of the first `shown` results (every result when `shown` is 0); a
// failed result shows its error. When rows are left out, a line says how many.
void print_appraisal_table(const std::vector<AppraisalResult>& results, std::size_t shown,
                           console::Console& console);

// Rows handed out one at a time, in rank order: the argument is called on each.
using AppraisalRows = std::function<void(const std::function<void(const AppraisalResult&)>&)>;

// The same table of the first `shown` rows that `rows` hands out, of `total`
// rows in all, laid out a block at a time: the rows are never all held.
void print_appraisal_table(const AppraisalRows& rows, std::size_t shown, std::size_t total,
                           console::Console& console);

// The flip calculator's figures for `domain` in a panel; `estimated` says the
// value is the estimator's rather than the user's.
void print_flip_analysis(std::string_view domain, const FlipAnalysis& flip, bool estimated,
                         console::Console& console);

}  // namespace domain_quorvel::valuation
