#pragma once
// Reading dates from text: one month table, one calendar check and one reader,
// for the dates that registries write and the dates the program stores.
//
// read_date takes what registries write, in any of their forms; read_format takes
// one given form and the whole text, for callers that accept only the forms they
// write or store themselves.

#include <optional>
#include <string_view>

namespace domain_quorvel::dates {

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
    std::optional<int> utc_offset_minutes;  // only when the text gave a zone

    bool operator==(const DateTime&) const = default;
};

bool is_leap_year(int year);
// Days in `month` (1-12) of `year`, proleptic Gregorian.
int days_in_month(int year, int month);
// A real calendar day: month 1-12 and a day that month has (any year).
bool is_calendar_date(int year, int month, int day);

// 1-12 for an English month name or its abbreviation of three or more letters
// ("Sept", "DECEMBER"); 0 otherwise.
int month_from_name(std::string_view word);

// Reads the date forms registries write: ISO 8601 (with "Z", offsets and fractions),
// "2023-01-01", "2023.01.01", "2023/01/01", "20230101", "01-Jan-2023", "01.01.2023",
// "01/01/2023" (day first unless that cannot be), "Mon Jan 01 2023",
// "Tue Feb 10 09:42:42 GMT 2004", "02nd August 2000", each optionally followed by a
// time and a zone. Text after the date (a remark, an e-mail address) is ignored.
// Years 1000-9999. nullopt when the text does not start with a valid date.
std::optional<DateTime> read_date(std::string_view text);

// What read_format found; fields the form does not name keep these values.
struct Fields {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    long micros = 0;
    long offset_seconds = 0;
};

// Reads the whole text in one form. In the form, %Y is four digits; %m %d %H %M %S
// one or two digits (%2m and %2d exactly two); %b an English month abbreviation
// of three letters; %z "Z" or an offset (+HH:MM, +HHMM, optionally :SS); %f an
// optional fraction of a second and %o an optional offset; a blank one or more
// blanks; any other character itself, without regard to case. The fields are not
// checked against the calendar (that is for the caller). nullopt when the text is
// not in that form.
std::optional<Fields> read_format(std::string_view format, std::string_view text);

}  // namespace domain_quorvel::dates
