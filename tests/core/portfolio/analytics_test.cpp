/*
 * Checks that PortfolioAnalytics, opened on the same file a WatchlistManager writes, derives
 * summary totals, TLD and status groupings, an expiry timeline and a snapshot history from the
 * stored domains. The fixture pins the local zone to UTC and holds a manual clock at 2025-03-10
 * 15:00, so snapshot stamps and day counts are fixed. Each test fills the watchlist through wm_
 * first and only then builds an analytics object with analytics().
 */
#include "core/portfolio/analytics.hpp"

#include <gtest/gtest.h>

#include "core/portfolio/portfolio_fixtures.hpp"
#include "core/portfolio/watchlist.hpp"
#include "support/test_support.hpp"

namespace pf = domain_quorvel::portfolio;
using dq_test::ManualClock;
using dq_test::utc;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    // The manager is built here so that it opens its database file inside this test's fresh
    // temporary directory, the same path analytics() later reads.
    void SetUp() override {
        wm_ =
            std::make_unique<pf::WatchlistManager>(db_path(), pf::StoreContext{clock_.clock()});
    }
    std::filesystem::path db_path() const { return dir_ / "watchlist.db"; }
    pf::PortfolioAnalytics analytics() { return pf::PortfolioAnalytics(db_path(), clock_.clock()); }

    dq_test::TempDir dir_;
    dq_test::ScopedTimeZone tz_{"UTC0"};
    ManualClock clock_{utc(2025, 3, 10, 15, 0, 0)};
    std::unique_ptr<pf::WatchlistManager> wm_;
};

// With no domains every summary number is zero and every grouping is empty, yet record_snapshot
// still stores a row with zero value and count, stamped with the manual clock's instant.
TEST_F(AnalyticsTest, EmptyWatchlistGivesZerosAndAZeroSnapshot) {
    auto a = analytics();
    auto s = a.get_portfolio_summary();
    EXPECT_EQ(s.total_domains, 0);
    EXPECT_EQ(s.total_value, 0.0);
    EXPECT_EQ(s.profit_loss, 0.0);
    EXPECT_EQ(s.avg_value, 0.0);
    EXPECT_TRUE(a.get_tld_distribution().empty());
    EXPECT_TRUE(a.get_status_distribution().empty());
    EXPECT_TRUE(a.get_expiry_timeline().empty());
    EXPECT_TRUE(a.get_value_history().empty());
    a.record_snapshot();
    auto history = a.get_value_history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].total_value, 0.0);
    EXPECT_EQ(history[0].domain_count, 0);
    EXPECT_EQ(history[0].snapshot_at, "2025-03-10T15:00:00+00:00");
}

// Values are 100 + 0 + 200 = 300, invested 50 + 30 = 80 and sold 500. Profit 720 is 300 + 500 −
// 80, and the average 100 divides by all three domains, the zero-valued b.com included.
TEST_F(AnalyticsTest, SummaryTotalsProfitAndAverageIncludingZeros) {
    wm_->add_domain("a.com", {.estimated_value = 100});
    wm_->add_domain("b.com", {.status = "owned", .estimated_value = 0});
    wm_->add_domain("c.io", {.status = "sold", .estimated_value = 200});
    wm_->update_domain("a.com", {{"purchase_price", 50.0}});
    wm_->update_domain("b.com", {{"purchase_price", 30.0}});
    wm_->update_domain("c.io", {{"sale_price", 500.0}});
    auto a = analytics();
    auto s = a.get_portfolio_summary();
    EXPECT_EQ(s.total_domains, 3);
    EXPECT_EQ(s.total_value, 300.0);
    EXPECT_EQ(s.total_invested, 80.0);
    EXPECT_EQ(s.total_sold, 500.0);
    EXPECT_EQ(s.profit_loss, 720.0);
    EXPECT_EQ(s.avg_value, 100.0);

    // The .com group holds a.com and b.com, so its count is 2 and its value 100 + 0; .io is the
    // second group.
    auto tlds = a.get_tld_distribution();
    ASSERT_EQ(tlds.size(), 2u);
    EXPECT_EQ(tlds[0].tld, ".com");
    EXPECT_EQ(tlds[0].count, 2);
    EXPECT_EQ(tlds[0].total_value, 100.0);
    // Status groups come back sorted by status name, with a.com counted under the default status
    // "watching".
    EXPECT_EQ(a.get_status_distribution(), (std::vector<std::pair<std::string, std::int64_t>>{
                                               {"owned", 1}, {"sold", 1}, {"watching", 1}}));

    a.record_snapshot();
    EXPECT_EQ(a.get_value_history().back().total_value, 300.0);
    EXPECT_EQ(a.get_value_history().back().domain_count, 3);
}

// Two values of 0.004 sum to 0.008; profit is taken from that unrounded total and only then
// rounded to 0.01, while the 0.004 average rounds down to 0.0.
TEST_F(AnalyticsTest, RealsAreRoundedAfterTheProfitIsComputed) {
    wm_->add_domain("a.com", {.estimated_value = 0.004});
    wm_->add_domain("b.com", {.estimated_value = 0.004});
    auto s = analytics().get_portfolio_summary();
    EXPECT_EQ(s.total_value, 0.01);  // 0.008
    EXPECT_EQ(s.profit_loss, 0.01);
    EXPECT_EQ(s.avg_value, 0.0);  // 0.004
}

// TLD .t<t> gets t + 1 domains, so .t0 to .t15 hold 1 to 16. Sorted by count descending and cut to
// fifteen, .t0 with its single domain drops out and .t1 with two is last.
TEST_F(AnalyticsTest, TldDistributionKeepsTheFifteenLargestGroups) {
    for (int t = 0; t < 16; ++t) {
        for (int i = 0; i <= t; ++i) wm_->add_domain(fmt::format("n{}.t{}", i, t));
    }
    auto tlds = analytics().get_tld_distribution();
    ASSERT_EQ(tlds.size(), 15u);
    EXPECT_EQ(tlds.front().tld, ".t15");
    EXPECT_EQ(tlds.front().count, 16);
    EXPECT_EQ(tlds.back().tld, ".t1");
}

// 95 snapshots taken 7 hours apart; the default history keeps the newest 90, so the first five
// fall away and the oldest kept is the sixth, 5 × 7 = 35 hours after 2025-03-10 15:00, which is
// 2025-03-12 02:00.
TEST_F(AnalyticsTest, ValueHistoryReturnsTheNewestSnapshotsOldestFirst) {
    auto a = analytics();
    for (int i = 0; i < 95; ++i) {
        a.record_snapshot();
        clock_.advance(std::chrono::hours(7));  // several per day
    }
    auto history = a.get_value_history();
    ASSERT_EQ(history.size(), 90u);
    EXPECT_EQ(history.front().snapshot_at, "2025-03-12T02:00:00+00:00");  // the 6th
    EXPECT_LT(history.front().snapshot_at, history.back().snapshot_at);
    EXPECT_EQ(a.get_value_history(3).size(), 3u);
}

// 999 marks expiry text that does not parse to a date (year only, day first, or 30 February); such
// rows are still listed, while blank.com with no expiry is left out, so the timeline holds eight
// items, not nine. Parsed dates show only their date part, and the compact 20250312 counts as two
// days ahead.
TEST_F(AnalyticsTest, ExpiryTimelineCountsCalendarDays) {
    struct Row {
        const char* name;
        const char* expiry;
        std::int64_t days_left;
        const char* shown;
    };
    // Now: 2025-03-10 15:00 local.
    std::vector<Row> rows = {
        {"old.com", "2020-01-01", -1895, "2020-01-01"},
        {"short.com", "2025", 999, "2025"},
        {"today.com", "2025-03-10", 0, "2025-03-10"},
        {"tomorrow.com", "2025-03-11T00:00:00Z", 1, "2025-03-11"},
        {"later.com", "2025-04-10 12:00:00", 31, "2025-04-10"},
        {"slash.com", "31/12/2025", 999, "31/12/2025"},
        {"basic.com", "20250312", 2, "20250312"},
        {"badday.com", "2025-02-30", 999, "2025-02-30"},
    };
    for (const auto& r : rows) wm_->add_domain(r.name, {.expiry_date = r.expiry});
    wm_->add_domain("blank.com");
    auto timeline = analytics().get_expiry_timeline();
    ASSERT_EQ(timeline.size(), rows.size());
    std::map<std::string, pf::ExpiryItem> by_name;
    for (const auto& item : timeline) by_name[item.domain] = item;
    for (const auto& r : rows) {
        EXPECT_EQ(by_name[r.name].days_left, r.days_left) << r.name;
        EXPECT_EQ(by_name[r.name].expiry_date, r.shown) << r.name;
    }
    // Ordered by the stored text.
    EXPECT_EQ(timeline.front().domain, "old.com");
    EXPECT_EQ(timeline.back().domain, "slash.com");
    EXPECT_EQ(analytics().get_expiry_timeline(2).size(), 2u);
}

// other.db is never written by a WatchlistManager, so it has no domains table and the
// DatabaseError from the query propagates out of get_portfolio_summary.
TEST_F(AnalyticsTest, MissingWatchlistTableReachesTheCaller) {
    auto path = dir_ / "other.db";
    pf::PortfolioAnalytics a(path, clock_.clock());
    EXPECT_THROW(a.get_portfolio_summary(), pf::DatabaseError);
}

}  // namespace
