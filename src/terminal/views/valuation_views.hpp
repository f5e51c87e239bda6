#pragma once
// The terminal's views of the estimator's scores.

#include <vector>

#include "core/valuation/estimator.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::valuation {

// The valuation panel and the sub-score table.
void print_score_report(const DomainScore& score, console::Console& console);

// The ranked table, one row per score in the given order.
void print_comparison_table(const std::vector<DomainScore>& scores, console::Console& console);

}  // namespace domain_quorvel::valuation
