#pragma once
// The flip calculator: profit, return, asking price and break-even months for
// buying a name at one price and reselling it at its estimated value.

#include <cstdint>
#include <optional>
#include <string>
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

// How the figures read to a user, in the terminal and the window alike.
//
// The return: "no cost" for a name bought for nothing (a return on 0 dollars has
// no meaning), else `roi_percent` with one decimal and "%" ("1150.0%").
bool has_cost(const FlipAnalysis& flip);
std::string roi_text(const FlipAnalysis& flip);
// The break-even time: "never" when the value does not cover the price; whole
// months up to 24 ("1 month", "18 months"); beyond that years with one decimal
// ("76.7 years"), and "over 1,000 years" past a thousand.
bool breaks_even(const FlipAnalysis& flip);
std::string breakeven_text(const FlipAnalysis& flip);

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
