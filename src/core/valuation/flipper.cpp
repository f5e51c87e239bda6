#include "core/valuation/flipper.hpp"

#include <cmath>
#include <limits>

namespace domain_quorvel::valuation {

FlipAnalysis FlipCalculator::calculate_roi(std::string_view domain, double purchase_price,
                                           std::optional<double> estimated_value) const {
    const double value =
        estimated_value ? *estimated_value : estimator_.score_domain(domain).estimated_value_usd;
    const double profit = value - purchase_price;
    const double roi = purchase_price > 0 ? profit / purchase_price * 100 : 0.0;
    const double listing = round_half_even(value * 1.3, 2);

    const double monthly_cost = ANNUAL_HOLD_COST / 12;
    std::int64_t months = 0;
    if (profit > 0) {
        const double whole = std::trunc(profit / monthly_cost);
        // Absurdly large profits (or an infinite one) stop at the largest count.
        constexpr auto MAX_MONTHS = std::numeric_limits<std::int64_t>::max();
        months = whole >= 0x1p63 ? MAX_MONTHS : static_cast<std::int64_t>(whole);
    }
    return FlipAnalysis{purchase_price, value, round_half_even(roi, 1), round_half_even(profit, 2),
                        listing,        months};
}

}  // namespace domain_quorvel::valuation
