#include "core/foundation/dates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace domain_quorvel;

TEST(Dates, MonthNamesAndCalendar) {
    const std::vector<std::pair<std::string, int>> names = {
        {"Jan", 1},  {"SEPT", 9}, {"september", 9}, {"May", 5}, {"ma", 0},
        {"Mayo", 0}, {"Dez", 0},  {"decembers", 0}, {"", 0},
    };
    for (const auto& [word, month] : names) EXPECT_EQ(dates::month_from_name(word), month) << word;

    EXPECT_TRUE(dates::is_calendar_date(2024, 2, 29));
    EXPECT_TRUE(dates::is_calendar_date(2000, 2, 29));
    EXPECT_FALSE(dates::is_calendar_date(1900, 2, 29));
    EXPECT_FALSE(dates::is_calendar_date(2023, 4, 31));
    EXPECT_FALSE(dates::is_calendar_date(2023, 13, 1));
    EXPECT_FALSE(dates::is_calendar_date(2023, 1, 0));
}

TEST(Dates, ReadFormatTakesTheWholeTextInThatForm) {
    struct Case {
        std::string format, text;
        bool read;
        dates::Fields expected{};
    };
    auto date = [](int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, long us = 0,
                   long off = 0) { return dates::Fields{y, m, d, hh, mm, ss, us, off}; };
    for (const auto& c : std::vector<Case>{
             {"%Y-%m-%d", "2023-1-5", true, date(2023, 1, 5)},
             {"%Y-%m-%d", "2023-01-05x", false},
             {"%Y-%m-%d", "2023-001-05", false},
             {"%Y-%m-%d", "23-01-05", false},
             {"%Y%2m%2d", "20230105", true, date(2023, 1, 5)},
             {"%Y%2m%2d", "2023015", false},
             {"%Y-%2m-%2d", "2023-1-05", false},
             {"%d-%b-%Y", "05-jan-2023", true, date(2023, 1, 5)},
             {"%d-%b-%Y", "05-January-2023", false},
             {"%Y-%m-%d %H:%M:%S", "2023-01-05 \t 7:08:09", true, date(2023, 1, 5, 7, 8, 9)},
             {"%Y-%m-%d %H:%M:%S", "2023-01-05 24:00:00", false},
             {"%Y-%m-%dT%H:%M:%SZ", "2023-01-05t07:08:09z", true, date(2023, 1, 5, 7, 8, 9)},
             {"%Y-%m-%dT%H:%M:%S%z", "2023-01-05T07:08:09-0530", true,
              date(2023, 1, 5, 7, 8, 9, 0, -19800)},
             {"%Y-%m-%dT%H:%M:%S%z", "2023-01-05T07:08:09+05:30:15", true,
              date(2023, 1, 5, 7, 8, 9, 0, 19815)},
             {"%Y-%m-%dT%H:%M:%S%z", "2023-01-05T07:08:09+24:00", false},
             {"%Y-%m-%d %H:%M:%S%f%o", "1995-08-14 04:00:00.5+00:00", true,
              date(1995, 8, 14, 4, 0, 0, 500000)},
             {"%Y-%m-%d %H:%M:%S%f%o", "1995-08-14 04:00:00", true, date(1995, 8, 14, 4)},
             {"%Y-%m-%d %H:%M:%S%f%o", "1995-08-14 04:00:00.", false},
         }) {
        auto f = dates::read_format(c.format, c.text);
        ASSERT_EQ(f.has_value(), c.read) << c.format << " on " << c.text;
        if (!f) continue;
        const auto& e = c.expected;
        EXPECT_EQ(std::vector<long>({f->year, f->month, f->day, f->hour, f->minute, f->second,
                                     f->micros, f->offset_seconds}),
                  std::vector<long>({e.year, e.month, e.day, e.hour, e.minute, e.second, e.micros,
                                     e.offset_seconds}))
            << c.format << " on " << c.text;
    }
}
