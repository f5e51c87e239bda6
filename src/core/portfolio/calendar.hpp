#pragma once
// Time for the portfolio: the timestamps written to the database, calendar dates
// read from stored texts, and day counts.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/clock.hpp"

namespace domain_quorvel::portfolio {

// A calendar date (proleptic Gregorian).
struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const Date&) const = default;
};

// Days since 1970-01-01 (negative before it).
std::int64_t days_from_civil(const Date& date);

// UTC time in ISO-8601 extended form with microseconds and offset:
// "2025-03-01T14:22:33.123456+00:00"; the fraction is left out when it is zero.
std::string iso_utc(std::chrono::system_clock::time_point t);

// The local calendar date and the local wall-clock time as seconds since
// 1970-01-01 00:00 of the local calendar.
Date local_date(std::chrono::system_clock::time_point t);
std::int64_t local_wall_seconds(std::chrono::system_clock::time_point t);

// "YYYY-M-D" with a four-digit year and one- or two-digit month and day, the
// whole text, a real calendar date; nullopt otherwise.
std::optional<Date> parse_ymd(std::string_view text);

// An ISO calendar date: "YYYY-MM-DD" or "YYYYMMDD", the whole text.
std::optional<Date> parse_iso_date(std::string_view text);

// Whole days, rounded down, from the local time `now` to midnight at the start of `date`
// (today gives -1, tomorrow 0).
std::int64_t days_until_midnight(const Date& date, std::chrono::system_clock::time_point now);

// Whole days, rounded down, from midnight at the start of `date` to the local time `now`.
std::int64_t days_since_midnight(const Date& date, std::chrono::system_clock::time_point now);

// Calendar days from the local date of `now` to `date` (today 0, yesterday -1).
std::int64_t calendar_days_until(const Date& date, std::chrono::system_clock::time_point now);

// The days left until a stored expiry date: calendar days from the local date of
// `now` (expiring today 0, tomorrow 1, yesterday -1). The date is the stored
// text's first 10 characters, blanks around it ignored, as "YYYY-MM-DD",
// "YYYY-M-D" or "YYYYMMDD"; nullopt when they are no calendar date. Every view of
// expiry dates (alerts, the analytics timeline, the terminal's list) counts with this.
std::optional<std::int64_t> expiry_days_left(std::string_view stored,
                                             std::chrono::system_clock::time_point now);

}  // namespace domain_quorvel::portfolio
