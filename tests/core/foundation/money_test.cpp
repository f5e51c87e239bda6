#include "core/foundation/money.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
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

TEST(Money, ReadsTypedPricesWithOneVerdict) {
    const std::string refused = "not a price in dollars (such as 1200, $1,200 or 1,000.50)";
    struct Case {
        std::string typed;
        std::variant<double, std::string> read;
    };
    const Case cases[] = {
        // What users type.
        {"1200", 1200.0},
        {" $1,200 ", 1200.0},
        {"1,000.50", 1000.5},
        {"$ 99.5", 99.5},
        {"+5", 5.0},
        {".5", 0.5},
        {"7.", 7.0},
        {"1,234,567", 1234567.0},
        {"0", 0.0},
        {"-0", 0.0},
        // Commas group by threes or not at all: "1,00" may mean 1.00.
        {"1,00", refused},
        {"1,0000", refused},
        {"1234,567", refused},
        {",100", refused},
        {"1,", refused},
        {"1.000,50", refused},
        // No other number forms.
        {"", refused},
        {"$", refused},
        {".", refused},
        {"abc", refused},
        {"12abc", refused},
        {"1 000", refused},
        {"1e3", refused},
        {"inf", refused},
        {"nan", refused},
        {"0x10", refused},
        {"+-5", refused},
        {"$$5", refused},
        // Below zero and beyond a double.
        {"-20", std::string("below 0")},
        {"-$1,200", std::string("below 0")},
        {"$-5", std::string("below 0")},
        {"1" + std::string(400, '0'), std::string("too large")},
    };
    for (const Case& c : cases) {
        const auto read = money::parse_amount(c.typed);
        EXPECT_EQ(read, c.read) << "'" << c.typed << "'";
        if (const double* amount = std::get_if<double>(&read)) {
            EXPECT_FALSE(std::signbit(*amount)) << c.typed;
        }
    }
}
