/*
 * Formats and reads dollar amounts. format_fixed is the one conversion from double to decimal
 * text; round_half_even_wide and format_number both use it, and so do the dollar formats through
 * format_number. parse_amount checks typed text by hand and returns either the amount or a short
 * reason for refusing it.
 */
#include "core/foundation/money.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace domain_quorvel::money {
namespace {

// The exact decimal text with `decimals` decimals, ties to even (as printf writes it).
std::string format_fixed(double value, int decimals) {
    // The largest double has 309 integer digits, so it fits here together with a sign, a point and
    // the up to 15 decimals that format_number allows.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

}  // namespace

double detail::round_half_even_wide(double value, int decimals) {
    // Beyond 2^52 the scaled value has no room for a fraction of its own: let the
    // exact decimal conversion decide.
    const std::string text = format_fixed(value, decimals);
    // to_chars with a precision gives the correctly rounded decimal of the exact binary value, and
    // reading that back gives the nearest double: 2.5 at 0 decimals gives 2, and 3.5 gives 4. If
    // parsing fails, out keeps value.
    double out = value;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

std::string group_digits(std::string_view digits) {
    std::string_view sign;
    if (!digits.empty() && digits.front() == '-') {
        sign = "-";
        digits.remove_prefix(1);
    }
    std::string out(sign);
    // A comma goes before each digit that has a multiple of three digits after it. For -1234567,
    // index 1 has 6 digits after it and index 4 has 3, giving -1,234,567.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string format_number(double value, int decimals, bool grouped) {
    std::string text = format_fixed(value, std::clamp(decimals, 0, 15));
    // If only '-', '0' and '.' remain, the value rounded to zero; for example, -0.004 at 2
    // decimals gives -0.00.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);  // "-0", "-0.00": shown as zero
    }
    if (!grouped) return text;
    // With no point, find returns npos and min turns it into the length, so the whole text is
    // grouped and nothing follows it.
    const size_t point = std::min(text.find('.'), text.size());
    return group_digits(std::string_view(text).substr(0, point)) + text.substr(point);
}

std::string format_dollars(double amount, int decimals, bool grouped) {
    return "$" + format_number(amount, decimals, grouped);
}

std::string format_whole_dollars(double amount) { return format_dollars(amount, 0, true); }

std::variant<double, std::string> parse_amount(std::string_view typed) {
    const std::string_view blanks = " \t\r\n\v\f";
    const auto trim = [&](std::string_view& s) {
        const std::size_t from = s.find_first_not_of(blanks);
        if (from == std::string_view::npos) {
            s = {};
            return;
        }
        s = s.substr(from, s.find_last_not_of(blanks) - from + 1);
    };
    std::string_view text = typed;
    trim(text);
    bool signed_ = false;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        signed_ = true;
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Blanks may follow the dollar sign, so -$ 5 and $ 1,200 are both read.
    if (!text.empty() && text.front() == '$') {
        text.remove_prefix(1);
        trim(text);
        // "$-5" is as negative as "-$5".
        if (!signed_ && !text.empty() && text.front() == '-') {
            negative = true;
            text.remove_prefix(1);
        }
    }

    const std::string refused = "not a price in dollars (such as 1200, $1,200 or 1,000.50)";
    // Whole dollars, with commas only between groups of three digits.
    const std::size_t point = std::min(text.find('.'), text.size());
    const std::string_view whole = text.substr(0, point);
    const std::string_view cents =
        point < text.size() ? text.substr(point + 1) : std::string_view{};
    const auto all_digits = [](std::string_view s) {
        return s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::string digits;
    std::size_t group = 0;  // digits since the last comma
    bool grouped = false;
    // 1,200 passes with a group of 1 and then a group of 3. 12,00 is refused because it ends with
    // a group of 2, and 1234,567 is refused because it reaches a comma after 4 digits.
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const char c = whole[i];
        if (c == ',') {
            // The first group has 1 to 3 digits, every later one exactly 3.
            if (group == 0 || group > 3 || (grouped && group != 3)) return refused;
            grouped = true;
            group = 0;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            ++group;
        } else {
            return refused;
        }
    }
    if (grouped && group != 3) return refused;
    // Cents may have any number of digits. A second point ends up in cents and fails the digit
    // check, as in 1.2.3.
    if (!all_digits(cents) || (digits.empty() && cents.empty())) return refused;
    if (!cents.empty()) {
        digits += '.';
        digits += cents;
    }
    double amount = 0;
    const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), amount,
                                            std::chars_format::fixed);
    // A digit string too long for a double is reported by its sign rather than as unreadable.
    if (ec == std::errc::result_out_of_range || !std::isfinite(amount)) {
        return std::string(negative ? "below 0" : "too large");
    }
    if (ec != std::errc{} || stop != digits.data() + digits.size()) return refused;
    // A negative zero such as -0.00 is accepted.
    if (negative && amount != 0) return std::string("below 0");
    return amount + 0.0;  // "-0" is 0
}

}  // namespace domain_quorvel::money
