#include "core/valuation/flipper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using domain_quorvel::valuation::FlipAnalysis;
using domain_quorvel::valuation::FlipCalculator;

TEST(FlipCalculator, ResaleFiguresAreRoundedHalfEven) {
    struct Case {
        double purchase, value, roi, profit, listing;
        std::int64_t months;
    };
    for (const auto& c : std::vector<Case>{
             {100, 1600.0, 1500.0, 1500.0, 2080.0, 1200},
             {49.99, 300.0, 500.1, 250.01, 390.0, 200},
             {3, 10.0, 233.3, 7.0, 13.0, 5},
             {7, 10.01, 43.0, 3.01, 13.01, 2},
             {300, 300.0, 0.0, 0.0, 390.0, 0},
             {200, 100.0, -50.0, -100.0, 130.0, 0},
             {0, 300.0, 0.0, 300.0, 390.0, 240},
             // A price below 0 gives no return, but profit and months still count.
             {-10, 100.0, 0.0, 110.0, 130.0, 88},
             // A value of 0 is used as given.
             {50, 0.0, -100.0, -50.0, 0.0, 0},
         }) {
        SCOPED_TRACE(testing::Message() << c.purchase << " / " << c.value);
        const FlipAnalysis a = FlipCalculator{}.calculate_roi("example.com", c.purchase, c.value);
        EXPECT_EQ(a.purchase_price, c.purchase);
        EXPECT_EQ(a.estimated_value, c.value);
        EXPECT_EQ(a.roi_percent, c.roi);
        EXPECT_EQ(a.profit, c.profit);
        EXPECT_EQ(a.suggested_listing, c.listing);
        EXPECT_EQ(a.breakeven_months, c.months);
    }
}

TEST(FlipCalculator, WithoutAValueUsesTheEstimate) {
    const FlipAnalysis a = FlipCalculator{}.calculate_roi("example.com", 100);
    EXPECT_EQ(a.estimated_value, 1600.0);
    EXPECT_EQ(a.roi_percent, 1500.0);
    EXPECT_EQ(a.profit, 1500.0);
    EXPECT_EQ(a.suggested_listing, 2080.0);
    EXPECT_EQ(a.breakeven_months, 1200);
}

TEST(FlipCalculator, HugeProfitsDoNotOverflowTheMonthCount) {
    constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(FlipCalculator{}.calculate_roi("x.com", 1, 1e300).breakeven_months, MAX);
    EXPECT_EQ(FlipCalculator{}.calculate_roi("x.com", 1, INFINITY).breakeven_months, MAX);
    EXPECT_EQ(FlipCalculator{}.calculate_roi("x.com", 1, NAN).breakeven_months, 0);
}

TEST(FlipCalculator, FiguresReadAsWordsWhereNumbersWouldMislead) {
    struct Case {
        double purchase, value;
        const char* roi;
        const char* breakeven;
    };
    for (const auto& c : std::vector<Case>{
             {100, 1250.0, "1150.0%", "76.7 years"},  // 920 months
             {0, 300.0, "no cost", "20.0 years"},     // nothing paid: no return to speak of
             {0, 0.0, "no cost", "0 months"},
             {10, 11.25, "12.5%", "1 month"},
             {10, 40.0, "300.0%", "24 months"},
             {10, 41.25, "312.5%", "2.1 years"},  // 25 months
             {300, 300.0, "0.0%", "0 months"},    // the value just covers the price
             {300, 299.99, "0.0%", "never"},
             {200, 100.0, "-50.0%", "never"},
             {1, 15001.0, "1500000.0%", "1,000.0 years"},
             {1, 15002.5, "1500150.0%", "over 1,000 years"},
             {1, 1e300, nullptr, "over 1,000 years"},
         }) {
        SCOPED_TRACE(testing::Message() << c.purchase << " / " << c.value);
        const FlipAnalysis a = FlipCalculator{}.calculate_roi("example.com", c.purchase, c.value);
        if (c.roi) EXPECT_EQ(domain_quorvel::valuation::roi_text(a), c.roi);
        EXPECT_EQ(domain_quorvel::valuation::breakeven_text(a), c.breakeven);
    }
}
