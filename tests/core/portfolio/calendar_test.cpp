/*
 * Checks the free helpers behind the portfolio reports: repr_real text for reals, round_places to
 * decimal places, iso_utc timestamp text, the two date parsers and day counts measured against
 * local wall-clock time. Each test walks a table of inputs and expected outputs, pinning the time
 * zone with ScopedTimeZone where local time matters.
 */
#include "core/portfolio/calendar.hpp"

#include <gtest/gtest.h>

#include "core/portfolio/database.hpp"
#include "core/portfolio/portfolio_fixtures.hpp"

namespace pf = domain_quorvel::portfolio;
using dq_test::utc;

namespace {

TEST(PortfolioNumbers, ReprRealGivesTheShortestRoundTripText) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain notation keeps at least one decimal digit; exponent form with a signed two-digit
    // exponent takes over below 1e-4 and from 1e16 up, and 0.1 + 0.2 shows every digit needed to
    // round-trip.
    for (const auto& c : std::vector<Case>{
             {0.0, "0.0"},
             {-0.0, "-0.0"},
             {1250.0, "1250.0"},
             {1600.0, "1600.0"},
             {0.1, "0.1"},
             {2499.6, "2499.6"},
             {-5.0, "-5.0"},
             {0.0001, "0.0001"},
             {0.00001, "1e-05"},
             {1.5e-7, "1.5e-07"},
             {123456789012345.6, "123456789012345.6"},
             {1e15, "1000000000000000.0"},
             {1e16, "1e+16"},
             {1.2345e20, "1.2345e+20"},
             {0.1 + 0.2, "0.30000000000000004"},
         }) {
        EXPECT_EQ(pf::repr_real(c.value), c.text) << c.text;
    }
}

TEST(PortfolioNumbers, RoundPlacesDecidesOnTheExactDoubleAndTiesToEven) {
    struct Case {
        double value;
        double rounded;
    };
    // Rounding looks at the double actually stored, not the decimal literal: 1.005 sits just under
    // 1.005 and goes to 1.0, while 0.125 is exact and, being a tie, goes to the even 0.12.
    for (const auto& c : std::vector<Case>{
             {2.675, 2.67},  // stored a little below 2.675
             {0.125, 0.12},  // an exact tie goes to the even digit
             {0.375, 0.38},
             {1.005, 1.0},
             {50.0625, 50.06},
             {-1.555, -1.55},  // stored a little above -1.555
             {123.456, 123.46},
         }) {
        EXPECT_EQ(pf::round_places(c.value, 2), c.rounded) << c.value;
    }
}

TEST(PortfolioCalendar, IsoUtcTimestamps) {
    // Microseconds are written as six digits only when nonzero, and the UTC offset is written as
    // +00:00.
    EXPECT_EQ(pf::iso_utc(utc(2025, 3, 1, 14, 22, 33, 123456)), "2025-03-01T14:22:33.123456+00:00");
    EXPECT_EQ(pf::iso_utc(utc(2025, 3, 1, 14, 22, 33)), "2025-03-01T14:22:33+00:00");
    EXPECT_EQ(pf::iso_utc(utc(1999, 12, 31, 23, 59, 59, 1)), "1999-12-31T23:59:59.000001+00:00");
}

TEST(PortfolioCalendar, DateTexts) {
    using D = std::optional<pf::Date>;
    struct Case {
        const char* text;
        D ymd;
        D iso;
    };
    // parse_ymd takes hyphenated dates with unpadded fields but not the compact form;
    // parse_iso_date takes the compact 20250301 but needs two-digit fields; both reject impossible
    // dates, trailing text and other layouts.
    for (const auto& c : std::vector<Case>{
             {"2025-03-01", pf::Date{2025, 3, 1}, pf::Date{2025, 3, 1}},
             {"2024-02-29", pf::Date{2024, 2, 29}, pf::Date{2024, 2, 29}},
             {"2025-02-29", D{}, D{}},
             {"2025-3-1", pf::Date{2025, 3, 1}, D{}},
             {"20250301", D{}, pf::Date{2025, 3, 1}},
             {"2025-03-01T", D{}, D{}},
             {"31/12/2025", D{}, D{}},
             {"2025", D{}, D{}},
             {"", D{}, D{}},
             {"soon", D{}, D{}},
             {"2025-13-01", D{}, D{}},
         }) {
        EXPECT_EQ(pf::parse_ymd(c.text), c.ymd) << c.text;
        EXPECT_EQ(pf::parse_iso_date(c.text), c.iso) << c.text;
    }
}

// days_until_midnight counts whole days to the start of the given date, so at 15:00 today's
// midnight is already one day behind; calendar_days_until and days_since_midnight compare only
// dates and ignore the hour.
TEST(PortfolioCalendar, DayCountsUseLocalWallClockTime) {
    dq_test::ScopedTimeZone tz("UTC0");
    auto now = utc(2025, 3, 10, 15, 0, 0);
    pf::Date today{2025, 3, 10}, tomorrow{2025, 3, 11}, yesterday{2025, 3, 9};
    EXPECT_EQ(pf::days_until_midnight(today, now), -1);
    EXPECT_EQ(pf::days_until_midnight(tomorrow, now), 0);
    EXPECT_EQ(pf::calendar_days_until(today, now), 0);
    EXPECT_EQ(pf::calendar_days_until(yesterday, now), -1);
    EXPECT_EQ(pf::days_since_midnight(today, now), 0);
    EXPECT_EQ(pf::days_since_midnight(yesterday, now), 1);
    // Exactly midnight plus a microsecond is already past the start of the day.
    EXPECT_EQ(pf::days_until_midnight(today, utc(2025, 3, 10, 0, 0, 0, 1)), -1);
    EXPECT_EQ(pf::days_until_midnight(today, utc(2025, 3, 10)), 0);

    // In the POSIX rule XXX-10 local time runs ten hours ahead of UTC, so 20:00 UTC on 03-10 is
    // 06:00 on 03-11 locally, making "tomorrow" zero days away.
    dq_test::ScopedTimeZone east("XXX-10");
    EXPECT_EQ(pf::local_date(utc(2025, 3, 10, 20, 0, 0)), (pf::Date{2025, 3, 11}));
    EXPECT_EQ(pf::calendar_days_until(tomorrow, utc(2025, 3, 10, 20, 0, 0)), 0);
}

}  // namespace
