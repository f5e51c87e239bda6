#pragma once
// The flip calculator: profit, return, asking price and break-even months for
// buying a name at one price and reselling it at its estimated value.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/valuation/estimator.hpp"

namespace domain_quorvel::valuation {

struct FlipAnalysis {
    double purchase_price;          // as passed in (US dollars)
    double estimated_value;         // the caller's value, or the estimator's
    double roi_percent;             // return on the purchase price, one decimal
    double profit;                  // estimated value minus purchase price, to cents
    double suggested_listing;       // asking price for a resale listing, to cents
    std::int64_t breakeven_months;  // months of holding cost the profit covers
};

class FlipCalculator {
public:
    // Yearly cost of holding a name (renewal), in US dollars.
    static constexpr double ANNUAL_HOLD_COST = 15.0;

    FlipCalculator() = default;
    explicit FlipCalculator(DomainEstimator estimator) : estimator_(estimator) {}

    // Without `estimated_value` the estimator's dollar estimate of the name is
    // used; a value that is given (0 included) is used as passed.
    FlipAnalysis calculate_roi(std::string_view domain, double purchase_price,
                               std::optional<double> estimated_value = std::nullopt) const;

private:
    DomainEstimator estimator_;
};

}  // namespace domain_quorvel::valuation
