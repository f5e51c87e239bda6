#include "core/domain_text.hpp"

#include <utf8proc.h>

#include <fmt/format.h>

#include <algorithm>

#include "core/foundation/config.hpp"
#include "core/domain_name.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/money.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::domain_text {

std::string lower_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            out += strings::ascii_lower(text[pos++]);
            continue;
        }
        char32_t cp = unicode::next_code_point(text, pos);
        unicode::append_utf8(
            out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
    return out;
}

std::string parse_domain(std::string_view raw) {
    // A pasted web address counts by its host alone.
    std::string d = lower_text(strings::strip(domain_name::url_host(raw)));
    for (std::string_view prefix : {"https://", "http://", "www."}) {
        if (d.rfind(prefix, 0) != 0) continue;
        // "www.com" is a name of its own, not "com": "www." goes only before a dotted name.
        if (prefix == "www." && d.find('.', prefix.size()) == std::string::npos) continue;
        d.erase(0, prefix.size());
    }
    while (!d.empty() && d.back() == '/') d.pop_back();
    // "example.com." is the absolute form of "example.com" (one dot only: "a.com.."
    // stays refused).
    if (d.size() > 1 && d.back() == '.') d.pop_back();
    return d;
}

bool is_valid_domain(std::string_view domain) {
    // A hand-written match of DOMAIN_PATTERN: labels of 1-63 ASCII letters, digits
    // or hyphens that neither begin nor end with a hyphen, each followed by a dot,
    // then a last label of two or more ASCII letters.
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto alnum = [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); };
    auto last_dot = domain.rfind('.');
    if (last_dot == std::string_view::npos) return false;
    std::string_view tld = domain.substr(last_dot + 1);
    if (tld.size() < 2 || !std::all_of(tld.begin(), tld.end(), alpha)) return false;
    std::string_view labels = domain.substr(0, last_dot + 1);
    size_t start = 0;
    while (start < labels.size()) {
        size_t dot = labels.find('.', start);
        std::string_view label = labels.substr(start, dot - start);
        if (label.empty() || label.size() > 63) return false;
        if (!alnum(label.front()) || !alnum(label.back())) return false;
        for (char c : label) {
            if (!alnum(c) && c != '-') return false;
        }
        start = dot + 1;
    }
    return true;
}

std::string extract_tld(std::string_view domain) {
    auto dot = domain.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(domain.substr(dot));
}

std::string extract_sld(std::string_view domain) {
    auto dot = domain.rfind('.');
    return std::string(dot == std::string_view::npos ? domain : domain.substr(0, dot));
}

std::string format_price(double price) { return money::format_dollars(price, 2, true); }

std::string truncate(std::string_view text, int max_len) {
    if (max_len < 0) max_len = 0;
    if (unicode::length(text) <= static_cast<size_t>(max_len)) return std::string(text);
    auto keep = static_cast<size_t>(std::max(max_len - 3, 0));
    return std::string(unicode::prefix(text, keep)) + "...";
}

std::string format_days_human(int days) {
    if (days < 0) return "N/A";
    int years = days / 365;
    int rest = days % 365;
    int months = rest / 30;
    int extra = rest % 30;
    std::string out;
    auto add = [&out](int n, std::string_view unit) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {}{}", n, unit, n == 1 ? "" : "s");
    };
    if (years != 0) add(years, "year");
    if (months != 0) add(months, "month");
    if (extra != 0 && years == 0) add(extra, "day");
    return out.empty() ? "less than a day" : out;
}

}  // namespace domain_quorvel::domain_text
