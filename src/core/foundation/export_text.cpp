/*
 * Turns values into export-file text. The two text writers first pass their input through
 * repaired, then escape it for JSON or CSV and append it to the caller's string. append_real
 * writes a double in one of three ways, chosen by its size and its decimals. file_timestamp builds
 * a UTC stamp from calendar fields.
 */
#include "core/foundation/export_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/foundation/unicode.hpp"

namespace domain_quorvel::export_text {
namespace {

// Returns the input itself when it is valid UTF-8, and otherwise a view into scratch, which holds
// the sanitized copy; the caller's scratch must therefore outlive the returned view.
std::string_view repaired(std::string_view text, std::string& scratch) {
    if (unicode::is_valid_utf8(text)) return text;
    scratch = unicode::sanitize(text);
    return scratch;
}

}  // namespace

void append_json_string(std::string& out, std::string_view raw) {
    std::string scratch;
    std::string_view text = repaired(raw, scratch);
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += fmt::format("\\u{:04x}", c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void append_csv_cell(std::string& out, std::string_view raw) {
    std::string scratch;
    std::string_view text = repaired(raw, scratch);
    // A spreadsheet runs a cell that begins like this as a formula; the apostrophe
    // makes it text.
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) !=
                                              std::string_view::npos;
    // A cell with no comma, quote or line break is written bare, so -5 becomes '-5. A cell such as
    // =A1,B1 is quoted, and the apostrophe goes inside the quotes: "'=A1,B1".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        if (formula) out += '\'';
        out += text;
        return;
    }
    out += '"';
    if (formula) out += '\'';
    for (char c : text) {
        // Inside a quoted cell each quote is doubled, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_real(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "nan";
        return;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    const double magnitude = std::fabs(x);
    // Below 1e14, x*10 stays far inside the range of long long. For 63.8, tenths is 638, printed
    // as 63, '.', 8; for 1600, whole*10 is 16000, printed as 1600.0.
    if (magnitude < 1e14) {
        // Whole numbers and numbers with one decimal, the usual figures, directly.
        const double whole = std::trunc(x);
        const double tenths = std::round(x * 10);
        const bool one_decimal = tenths / 10 == x;
        if (whole == x || one_decimal) {
            if (std::signbit(x)) out += '-';
            const auto t = static_cast<long long>(std::fabs(one_decimal ? tenths : whole * 10));
            const auto res = std::to_chars(buf, buf + sizeof buf, t / 10);
            out.append(buf, res.ptr);
            out += '.';
            out += static_cast<char>('0' + t % 10);
            return;
        }
    }
    // This branch takes values from 1e14 up to 1e16 and values with more than one decimal. For
    // example 0.125 stays 0.125, and 1e15 is written 1000000000000000.0.
    if (magnitude < 1e16 && (magnitude >= 1e-4 || x == 0)) {
        // Plain notation: the shortest round-trip digits, then ".0" for a whole number.
        const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
        out += text;
        if (text.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = sci.find('e');
    out += sci.substr(0, e);
    int exponent = 0;
    // from_chars accepts no leading '+', so it is skipped; the exponent is then rewritten with its
    // sign and at least two digits, as 1e+16 or 1.5e-07.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    out += fmt::format("e{}{:02d}", exponent < 0 ? '-' : '+', std::abs(exponent));
}

std::string file_timestamp(std::chrono::system_clock::time_point t) {
    // Worked out from the calendar, not through a time_point formatter, which may
    // use the local time zone.
    using namespace std::chrono;
    // floor drops the fraction rather than truncating it, so 33.7 seconds gives 33 and times
    // before the epoch still land on the right day; year_month_day of the day count gives the UTC
    // date.
    const auto second = floor<seconds>(t);
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss time{second - day};
    return fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace domain_quorvel::export_text
