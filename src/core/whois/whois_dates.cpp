// Writing the date fields of WHOIS records; reading them is the dates module's.

#include <fmt/format.h>

#include <cstdlib>

#include "core/foundation/strings.hpp"
#include "core/whois/whois_client.hpp"

namespace domain_quorvel::whois {

std::optional<DateTime> parse_date(std::string_view text) { return dates::read_date(text); }

DateValue parse_date_value(std::string_view text) {
    if (auto d = parse_date(text)) return *d;
    return std::string(strings::strip(text));
}

std::string format_date(const DateValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    const auto& d = std::get<DateTime>(value);
    std::string out = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.year, d.month, d.day,
                                  d.hour, d.minute, d.second);
    if (d.microsecond != 0) out += fmt::format(".{:06}", d.microsecond);
    if (d.utc_offset_minutes) {
        int off = *d.utc_offset_minutes;
        char sign = off < 0 ? '-' : '+';
        off = std::abs(off);
        out += fmt::format("{}{:02}:{:02}", sign, off / 60, off % 60);
    }
    return out;
}

}  // namespace domain_quorvel::whois
