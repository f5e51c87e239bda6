#include "core/foundation/money.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace domain_quorvel::money {
namespace {

constexpr std::array<double, 16> POWERS_OF_TEN = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The exact decimal text with `decimals` decimals, ties to even (as printf writes it).
std::string format_fixed(double value, int decimals) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

}  // namespace

double round_half_even(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    decimals = std::clamp(decimals, 0, 15);
    const double scale = POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
    const double p = value * scale;
    if (std::fabs(p) < 0x1p52) {
        // The nearest whole number to p, ties to even: adding and removing 2^52
        // leaves no room for a fraction in between.
        double k = std::copysign((std::fabs(p) + 0x1p52) - 0x1p52, p);
        const double d = p - k;  // exact for |p| < 2^52
        if (d == 0.5 || d == -0.5) {
            // p is a tie; value × scale is exactly p + e, and e decides.
            const double e = std::fma(value, scale, -p);
            if (d == 0.5 && e > 0)
                k += 1;
            else if (d == -0.5 && e < 0)
                k -= 1;
        }
        return k / scale;
    }
    // Beyond 2^52 the scaled value has no room for a fraction of its own: let the
    // exact decimal conversion decide.
    const std::string text = format_fixed(value, decimals);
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
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string format_number(double value, int decimals, bool grouped) {
    std::string text = format_fixed(value, std::clamp(decimals, 0, 15));
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);  // "-0", "-0.00": shown as zero
    }
    if (!grouped) return text;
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
    if (!all_digits(cents) || (digits.empty() && cents.empty())) return refused;
    if (!cents.empty()) {
        digits += '.';
        digits += cents;
    }
    double amount = 0;
    const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), amount,
                                            std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range || !std::isfinite(amount)) {
        return std::string(negative ? "below 0" : "too large");
    }
    if (ec != std::errc{} || stop != digits.data() + digits.size()) return refused;
    if (negative && amount != 0) return std::string("below 0");
    return amount + 0.0;  // "-0" is 0
}

}  // namespace domain_quorvel::money
