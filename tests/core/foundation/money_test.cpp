#include "core/foundation/money.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace domain_quorvel;

TEST(Money, WritesAmountsWithOneRuleForRoundingAndSigns) {
    struct Case {
        double amount;
        int decimals;
        bool grouped;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{
             {12500.0, 0, true, "$12,500"},
             {999.0, 0, true, "$999"},
             {1234567.5, 0, true, "$1,234,568"},
             {999.5, 0, true, "$1,000"},  // an exact tie goes to the even digit
             {2.5, 0, true, "$2"},
             {3.5, 0, true, "$4"},
             {0.0, 0, true, "$0"},
             {-1250.0, 0, true, "$-1,250"},  // the sign after the dollar sign
             {-0.4, 0, true, "$0"},          // rounds to zero: no sign
             {-0.0, 0, false, "$0"},
             {-0.001, 2, false, "$0.00"},
             {1234567.891, 2, true, "$1,234,567.89"},
             {4000.0, 2, false, "$4000.00"},
             {9.99, 2, false, "$9.99"},
             {0.125, 2, false, "$0.12"},  // exactly 0.125: a tie
             {2.675, 2, false, "$2.67"},  // stored a little below 2.675
             {2499.6, 0, false, "$2500"},
             {-5.0, 2, false, "$-5.00"},
         }) {
        EXPECT_EQ(money::format_dollars(c.amount, c.decimals, c.grouped), c.expected)
            << c.amount << " with " << c.decimals << " decimals";
    }
    EXPECT_EQ(money::format_whole_dollars(12500.0), "$12,500");
    EXPECT_EQ(money::format_whole_dollars(1e15), "$1,000,000,000,000,000");
    EXPECT_EQ(money::group_digits("-1234567"), "-1,234,567");
    EXPECT_EQ(money::group_digits("123"), "123");
}
