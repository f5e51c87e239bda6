/*
 * Checks get_expiring_domains, which reads the watchlist file through the clock it is given and
 * lists domains whose expiry lies at most a threshold of local calendar days ahead, each with days
 * left and an urgency band, and format_expiry_message, which condenses such a list into one line.
 * The fixture clock starts at 23:30, so a count based on hours rather than dates would be off by
 * one. One test also checks that these alerts and PortfolioAnalytics::get_expiry_timeline agree on
 * day counts at several hours.
 */
#include "core/portfolio/notifications.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/portfolio/analytics.hpp"

#include "core/portfolio/portfolio_fixtures.hpp"
#include "core/portfolio/watchlist.hpp"
#include "support/test_support.hpp"

namespace pf = domain_quorvel::portfolio;
using dq_test::ManualClock;
using dq_test::utc;

namespace {

class ExpiryTest : public ::testing::Test {
protected:
    std::filesystem::path db_path() const { return dir_ / "watchlist.db"; }
    // Each call opens its own WatchlistManager on the file and moves the clock one second on, so
    // rows get distinct, increasing add times; tests rely on this insertion order when day counts
    // tie.
    void add(const std::string& name, const std::string& expiry,
             const std::string& status = "watching") {
        pf::WatchlistManager wm(db_path(), {clock_.clock()});
        wm.add_domain(name, {.status = status, .expiry_date = expiry});
        clock_.advance(std::chrono::seconds(1));
    }
    // The query gets the same file and clock, so days are counted against whatever instant the
    // test has set.
    std::vector<pf::ExpiringDomain> expiring(int threshold) {
        return pf::get_expiring_domains(threshold, {db_path(), clock_.clock()});
    }

    dq_test::TempDir dir_;
    dq_test::ScopedTimeZone tz_{"UTC0"};
    // 23:30 local: "today" is the calendar date, whatever the hour.
    ManualClock clock_{utc(2025, 3, 10, 23, 30, 0)};
};

// Bands from the table: below zero is expired however old, 0 to 7 days critical, 8 to 14 high, 15
// up to the threshold warning. 30 days is still listed and 31 is not, and empty, None or
// unparseable expiry texts are dropped.
TEST_F(ExpiryTest, CalendarDaysDecideInclusionAndUrgency) {
    struct Row {
        const char* name;
        const char* expiry;
        std::int64_t days_left;  // -1000: not listed
        const char* urgency;
    };
    std::vector<Row> rows = {
        {"long-ago.com", "2019-06-01", -2109, "expired"},
        {"yesterday.com", "2025-03-09", -1, "expired"},
        {"today.com", "2025-03-10", 0, "critical"},
        {"week.com", "2025-03-17", 7, "critical"},
        {"eight.com", "2025-03-18", 8, "high"},
        {"fortnight.com", "2025-03-24", 14, "high"},
        {"fifteen.com", "2025-03-25", 15, "warning"},
        {"threshold.com", "2025-04-09T00:00:00", 30, "warning"},
        {"beyond.com", "2025-04-10", -1000, ""},
        {"empty.com", "", -1000, ""},
        {"none.com", "None", -1000, ""},
        {"soon.com", "soon", -1000, ""},
        {"short-form.com", "2025-3-11", 1, "critical"},
    };
    for (const auto& r : rows) add(r.name, r.expiry, "owned");
    auto items = expiring(30);
    std::vector<std::string> listed;
    for (const auto& item : items) {
        listed.push_back(item.domain);
        EXPECT_EQ(item.status, "owned");
    }
    for (const auto& r : rows) {
        auto it =
            std::find_if(items.begin(), items.end(), [&](auto& i) { return i.domain == r.name; });
        if (r.days_left == -1000) {
            EXPECT_EQ(it, items.end()) << r.name;
            continue;
        }
        ASSERT_NE(it, items.end()) << r.name;
        EXPECT_EQ(it->days_left, r.days_left) << r.name;
        EXPECT_EQ(it->urgency, r.urgency) << r.name;
    }
    // Items come out by ascending days left, so short-form.com at one day sits between today.com
    // and week.com.
    EXPECT_EQ(listed, (std::vector<std::string>{"long-ago.com", "yesterday.com", "today.com",
                                                "short-form.com", "week.com", "eight.com",
                                                "fortnight.com", "fifteen.com", "threshold.com"}));
    auto threshold_item = std::find_if(items.begin(), items.end(),
                                       [](auto& i) { return i.domain == "threshold.com"; });
    // The time part of the stored expiry text is cut off in the reported date.
    EXPECT_EQ(threshold_item->expiry_date, "2025-04-09");
}

// With threshold 10, b.com at 11 days is left out, c.com at exactly 10 days is listed as high, and
// z.com and a.com, both two days ahead, keep the order they were added in rather than name order.
TEST_F(ExpiryTest, ASmallThresholdListsNoWarningsAndEqualDaysKeepWatchlistOrder) {
    add("b.com", "2025-03-21");  // 11 days
    add("z.com", "2025-03-12");
    add("a.com", "2025-03-12");
    add("c.com", "2025-03-20");  // 10 days
    auto items = expiring(10);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].domain, "z.com");
    EXPECT_EQ(items[1].domain, "a.com");
    EXPECT_EQ(items[2].domain, "c.com");
    EXPECT_EQ(items[2].urgency, "high");
}

TEST_F(ExpiryTest, TodayIsTheLocalCalendarDate) {
    add("x.com", "2025-03-11");
    // 2025-03-10 23:30 UTC is already 2025-03-11 09:30 ten hours east.
    dq_test::ScopedTimeZone east("XXX-10");
    // The zone changed after the row was stored and before this query, so only the query's idea of
    // today moves forward.
    auto items = expiring(30);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].days_left, 0);
}

// Both paths must give the same counts at each of the three hours, and the expiry text with
// surrounding spaces still parses, as 30 days.
TEST_F(ExpiryTest, AlertsAndTheTimelineCountTheSameDaysAtAnyHour) {
    const std::vector<std::pair<const char*, std::int64_t>> rows = {
        {"2025-03-09", -1}, {"2025-03-10", 0}, {"2025-03-11T00:00:00Z", 1},
        {"2025-03-15", 5},  {"2025-3-16", 6},  {" 2025-04-09 ", 30},
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        add("n" + std::to_string(i) + ".com", rows[i].first);
    // Just after midnight, mid-afternoon and just before midnight of 2025-03-10.
    for (const auto hour_minute : {std::pair{0, 5}, std::pair{15, 0}, std::pair{23, 55}}) {
        // set replaces the instant outright, so each pass counts from a different hour of the same
        // calendar day.
        clock_.set(utc(2025, 3, 10, hour_minute.first, hour_minute.second, 0));
        std::map<std::string, std::int64_t> alerts, timeline;
        for (const auto& item : expiring(30)) alerts[item.domain] = item.days_left;
        for (const auto& item :
             pf::PortfolioAnalytics(db_path(), clock_.clock()).get_expiry_timeline())
            timeline[item.domain] = item.days_left;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string name = "n" + std::to_string(i) + ".com";
            EXPECT_EQ(alerts[name], rows[i].second) << rows[i].first << " at " << hour_minute.first;
            EXPECT_EQ(timeline[name], rows[i].second)
                << rows[i].first << " at " << hour_minute.first;
        }
    }
}

TEST_F(ExpiryTest, EmptyWatchlistListsNothing) { EXPECT_TRUE(expiring(30).empty()); }

// Expired and critical groups list up to three names, then +N for the rest, so five critical items
// show three names and +2; high and warning give only counts. Parts appear in the order expired,
// critical, high, warning, joined by " | ", and an empty list gives an empty string.
TEST(ExpiryMessage, SummarisesEachUrgencyInOrder) {
    auto item = [](std::string name, const char* urgency) {
        return pf::ExpiringDomain{std::move(name), "2025-01-01", 0, urgency, ""};
    };
    struct Case {
        std::vector<pf::ExpiringDomain> items;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{
             {{}, ""},
             {{item("a.com", "expired"), item("b.com", "expired"), item("c.com", "critical"),
               item("d.com", "critical"), item("e.com", "critical"), item("f.com", "critical"),
               item("g.com", "critical"), item("h.com", "high")},
              "EXPIRED: a.com, b.com | <7 days: c.com, d.com, e.com +2 | 1 domain(s) expiring in "
              "<14 days"},
             {{item("a.com", "expired"), item("b.com", "expired"), item("c.com", "expired"),
               item("d.com", "expired")},
              "EXPIRED: a.com, b.com, c.com +1"},
             {{item("a.com", "warning"), item("b.com", "warning"), item("c.com", "high")},
              "1 domain(s) expiring in <14 days | 2 domain(s) expiring in <30 days"},
         }) {
        EXPECT_EQ(pf::format_expiry_message(c.items), c.expected);
    }
}

}  // namespace
