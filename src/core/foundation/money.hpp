#pragma once
// How amounts of money are written, and the rounding they go through. Every
// money text the program shows comes from here: "$12,500" (whole dollars with
// thousands separators), "$4000.00" (two decimals, no separators), "$4000"
// (whole dollars, no separators).
//
// Rounding: the exact value of the double decides, and exact ties go to the even
// digit (2.5 gives "2", 3.5 gives "4"; 0.125 to two decimals gives "0.12").
// Sign: a negative amount is written with "-" after the "$" ("$-1,250"); an
// amount that rounds to zero is written without a sign ("$0", never "$-0").

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace domain_quorvel::money {

namespace detail {
inline constexpr std::array<double, 16> POWERS_OF_TEN = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// round_half_even for a scaled value of 2^52 or more, through the exact decimal text.
double round_half_even_wide(double value, int decimals);

// The rounding error of p = value × scale, exactly: value × scale - p. For a
// scale of 10 the product is 8·value + 2·value, two exact terms, and the error
// of their sum takes two subtractions; any other scale is split into halves
// (Dekker) so that each partial product is exact. Plain arithmetic, no fused
// multiply-add: the baseline processor has none and std::fma is a library call.
// Exact as long as nothing overflows and the error is not below the smallest
// normal double, which holds wherever round_scaled reads it (|p| of 0.5 or more).
inline double product_error(double value, double scale, double p) {
    if (scale == 10.0) {
        const double big = value * 8.0;  // |big| >= |small|: the error of big + small is exact
        const double small = value * 2.0;
        return small - (p - big);
    }
    constexpr double SPLITTER = 0x1p27 + 1;
    auto split = [](double x, double& hi, double& lo) {
        const double c = SPLITTER * x;
        hi = c - (c - x);
        lo = x - hi;
    };
    double vh, vl, sh, sl;
    split(value, vh, vl);
    split(scale, sh, sl);
    return ((vh * sh - p) + vh * sl + vl * sh) + vl * sl;
}

// value × scale brought to a whole number, for a finite value with |value ×
// scale| below 2^52: the nearest one, and at an exact tie the even one. The
// tie is decided by the exact product, not by its rounded double.
inline double round_scaled(double value, double scale) {
    const double p = value * scale;
    // The nearest whole number to p, ties to even: adding and removing 2^52
    // leaves no room for a fraction in between.
    const double k = std::copysign((std::fabs(p) + 0x1p52) - 0x1p52, p);
    const double d = p - k;  // exact for |p| < 2^52
    // When p is a tie, value × scale is exactly p + e, and e decides. Worked out
    // without branches, as ties are common and come in no predictable order;
    // a result of zero keeps p's sign.
    const double e = product_error(value, scale, p);
    const int away = ((d == 0.5) & (e > 0)) - ((d == -0.5) & (e < 0));
    return std::copysign(k + away, p);
}
}  // namespace detail

// `value` brought to `decimals` decimals (0 to 15), decided by the exact value of
// the double and sending exact ties to the even digit: the number that
// formatting with that many decimals would show, read back as a double.
// 63.75 gives 63.8, 67.25 gives 67.2, 0.15 (stored a little below) gives 0.1.
// Inline, since scoring rounds the total of every name it scores.
inline double round_half_even(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    decimals = std::clamp(decimals, 0, 15);
    const double scale = detail::POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
    if (!(std::fabs(value * scale) < 0x1p52)) return detail::round_half_even_wide(value, decimals);
    return detail::round_scaled(value, scale) / scale;
}

// A whole-number text ("-1234567") with a comma between each group of three
// digits ("-1,234,567").
std::string group_digits(std::string_view digits);

// The number with `decimals` decimals (0 to 15), rounded as above, with thousands
// separators when `grouped`: format_number(1234567.5) gives "1,234,568".
std::string format_number(double value, int decimals = 0, bool grouped = true);

// "$" and format_number: format_dollars(4000, 2, false) gives "$4000.00".
std::string format_dollars(double amount, int decimals, bool grouped);

// Whole dollars with thousands separators: 12500.0 gives "$12,500".
std::string format_whole_dollars(double amount);

// An amount of US dollars as a user types it, the one reader of every price
// entry: blanks around it, one "$" in front (blanks may follow it) and a leading
// "+" are allowed, and commas group the whole dollars by threes ("$1,200",
// "1,000.50", "+5", ".5"). Either the amount (finite, 0 or more, never -0) or
// why the text is refused, worded to follow "is": "not a price in dollars (…)",
// "below 0", "too large". "1,00" (a decimal comma?) and "1e3" are refused.
std::variant<double, std::string> parse_amount(std::string_view typed);

}  // namespace domain_quorvel::money
