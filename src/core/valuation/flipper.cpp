#include "core/valuation/flipper.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/foundation/money.hpp"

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

bool has_cost(const FlipAnalysis& flip) { return flip.purchase_price > 0; }

std::string roi_text(const FlipAnalysis& flip) {
    if (!has_cost(flip)) return "no cost";
    return money::format_number(flip.roi_percent, 1, false) + "%";
}

bool breaks_even(const FlipAnalysis& flip) { return !(flip.profit < 0); }

std::string breakeven_text(const FlipAnalysis& flip) {
    constexpr std::int64_t MONTHS_SHOWN = 24;
    constexpr std::int64_t MOST_YEARS = 1000;
    if (!breaks_even(flip)) return "never";
    const std::int64_t months = flip.breakeven_months;
    if (months <= MONTHS_SHOWN) return fmt::format("{} month{}", months, months == 1 ? "" : "s");
    if (months > MOST_YEARS * 12) return "over 1,000 years";
    return money::format_number(static_cast<double>(months) / 12, 1, true) + " years";
}

}  // namespace domain_quorvel::valuation
