/*
 * Converts between system-clock instants, local calendar dates and day counts, using days since
 * 1970-01-01 as the common scale. Local time comes from platform::local_time, becomes a day number
 * plus seconds of the day, and is compared with a date's day number at microsecond resolution.
 * floor_div rounds toward negative infinity throughout, so instants before 1970 and dates before
 * now count correctly. Stored texts are read with dates::read_format and checked as real dates;
 * expiry_days_left adds trimming and several accepted forms on top and counts plain calendar days.
 */
#include "core/portfolio/calendar.hpp"

#include <cctype>
#include <ctime>

#include <fmt/format.h>

#include "core/foundation/dates.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::portfolio {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// C++ division truncates toward zero; this rounds down instead, e.g. floor_div(-1, 86400) is -1
// where -1 / 86400 is 0, so one second before 1970 lands on day -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::tm local_tm(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    // to_time_t may round; keep the second that contains t.
    if (std::chrono::system_clock::from_time_t(secs) > t) --secs;
    return platform::local_time(secs);
}

}  // namespace

std::int64_t days_from_civil(const Date& date) {
    // Howard Hinnant's days_from_civil.
    std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    std::int64_t era = floor_div(y, 400);
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (date.month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string iso_utc(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // Splitting with floor_div keeps the fraction and time of day non-negative before 1970: -1 µs
    // gives secs -1, micros 999999, day -1, rest 86399, so "1969-12-31T23:59:59.999999+00:00".
    auto us = duration_cast<microseconds>(t.time_since_epoch()).count();
    std::int64_t secs = floor_div(us, 1'000'000);
    std::int64_t micros = us - secs * 1'000'000;
    std::int64_t days = floor_div(secs, SECONDS_PER_DAY);
    std::int64_t rest = secs - days * SECONDS_PER_DAY;
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", int(ymd.year()),
                                  unsigned(ymd.month()), unsigned(ymd.day()), rest / 3600,
                                  rest / 60 % 60, rest % 60);
    if (micros != 0) out += fmt::format(".{:06d}", micros);
    out += "+00:00";
    return out;
}

Date local_date(std::chrono::system_clock::time_point t) {
    std::tm tm = local_tm(t);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::int64_t local_wall_seconds(std::chrono::system_clock::time_point t) {
    std::tm tm = local_tm(t);
    Date d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    // The local clock reading is counted as if it were UTC, so subtracting days_from_civil(date) *
    // 86400 measures local days, not UTC days.
    return days_from_civil(d) * SECONDS_PER_DAY + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

namespace {

constexpr std::int64_t MICROS_PER_DAY = SECONDS_PER_DAY * 1'000'000;

// Local wall-clock time in microseconds since 1970-01-01 00:00 of the local calendar.
std::int64_t local_wall_micros(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(t.time_since_epoch()).count();
    // local_tm only knows whole seconds, so the sub-second part is added back; floor_div keeps it
    // within 0..999999 before 1970 too.
    std::int64_t fraction = us - floor_div(us, 1'000'000) * 1'000'000;
    return local_wall_seconds(t) * 1'000'000 + fraction;
}

}  // namespace

namespace {

// The whole text in `format` (dates::read_format), a real calendar date.
std::optional<Date> read_date(std::string_view format, std::string_view text) {
    auto f = dates::read_format(format, text);
    // Matching the format is not enough: "2025-02-30" reads but fails is_calendar_date, and years
    // below 1 are refused before that check.
    if (!f || f->year < 1 || !dates::is_calendar_date(f->year, f->month, f->day)) {
        return std::nullopt;
    }
    return Date{f->year, f->month, f->day};
}

}  // namespace

std::optional<Date> parse_ymd(std::string_view text) { return read_date("%Y-%m-%d", text); }

std::optional<Date> parse_iso_date(std::string_view text) {
    // The dashed form is tried first, then the eight-digit form; the first that reads as a real
    // date wins.
    if (auto date = read_date("%Y-%2m-%2d", text)) return date;
    return read_date("%Y%2m%2d", text);
}

std::int64_t days_until_midnight(const Date& date, std::chrono::system_clock::time_point now) {
    // At 10:00 on `date` itself diff is -10 h, which floors to -1; at 10:00 the day before, diff
    // is +14 h, which floors to 0.
    std::int64_t diff = days_from_civil(date) * MICROS_PER_DAY - local_wall_micros(now);
    return floor_div(diff, MICROS_PER_DAY);
}

std::int64_t days_since_midnight(const Date& date, std::chrono::system_clock::time_point now) {
    // The mirror case: at 10:00 on `date` it gives 0, at 10:00 the day after it gives 1.
    std::int64_t diff = local_wall_micros(now) - days_from_civil(date) * MICROS_PER_DAY;
    return floor_div(diff, MICROS_PER_DAY);
}

std::int64_t calendar_days_until(const Date& date, std::chrono::system_clock::time_point now) {
    // The time of day plays no part: any instant of today gives 0.
    return days_from_civil(date) - days_from_civil(local_date(now));
}

std::optional<std::int64_t> expiry_days_left(std::string_view stored,
                                             std::chrono::system_clock::time_point now) {
    // Leading blanks are skipped before the 10-character cut, so "  2025-03-01T09:00" still yields
    // its date; empty or all-blank text gives nullopt.
    const auto first = stored.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    stored.remove_prefix(first);
    // The cut drops any time part; trimming trailing blanks afterwards lets a short date such as
    // "2025-3-1 " match a whole-text format.
    std::string_view head = unicode::prefix(stored, 10);
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back())))
        head.remove_suffix(1);
    // parse_ymd covers the dashed forms with one- or two-digit parts; the fallback adds the
    // eight-digit form such as "20250301".
    auto date = parse_ymd(head);
    if (!date) date = parse_iso_date(head);
    if (!date) return std::nullopt;
    return calendar_days_until(*date, now);
}

}  // namespace domain_quorvel::portfolio
