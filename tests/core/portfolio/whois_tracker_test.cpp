/*
 * Tests the WHOIS snapshot store on a database file in a temporary directory, with time taken from
 * a manual clock. Every snapshot goes through the fixture's snapshot helper, which records it and
 * then moves the clock on one hour. Each snapshot's timestamp therefore follows from how many were
 * recorded before it. Results are read back through get_history and detect_changes.
 */
#include "core/portfolio/whois_tracker.hpp"

#include <gtest/gtest.h>


#include "core/portfolio/portfolio_fixtures.hpp"
#include "support/test_support.hpp"

namespace pf = domain_quorvel::portfolio;
using dq_test::ManualClock;
using dq_test::utc;

namespace {

class WhoisTrackerTest : public ::testing::Test {
protected:
    std::filesystem::path db_path() const { return dir_ / "watchlist.db"; }
    pf::WhoisTracker tracker() { return pf::WhoisTracker(db_path(), clock_.clock()); }
    // Records the snapshot at the clock's current time and then advances the clock, so the next
    // call is stamped one hour later. The first call is at 09:00 on 2025-03-01.
    void snapshot(pf::WhoisTracker& t, const std::string& domain,
                  std::map<std::string, std::string> data) {
        t.record_snapshot(domain, data);
        clock_.advance(std::chrono::hours(1));
    }

    dq_test::TempDir dir_;
    ManualClock clock_{utc(2025, 3, 1, 9, 0, 0)};
};

TEST_F(WhoisTrackerTest, HistoryIsNewestFirstCappedAtFiftyWithMissingKeysEmpty) {
    auto t = tracker();
    snapshot(t, "example.com", {{"registrar", "Acme"}, {"raw_whois", "Domain: example.com"}});
    snapshot(t, "other.com", {{"registrar", "Other"}});
    // example.com ends with 51 snapshots and other.com with one. The 52nd and last call is stamped
    // 09:00 plus 51 hours, which is 2025-03-03 12:00, the time expected on the newest history
    // entry.
    for (int i = 0; i < 50; ++i) snapshot(t, "example.com", {{"expiry_date", std::to_string(i)}});

    auto history = t.get_history("example.com");
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().expiry_date, "49");
    EXPECT_EQ(history.back().expiry_date, "0");  // the oldest of the 51 is left out
    EXPECT_EQ(history.front().domain, "example.com");
    // The newest entry only set expiry_date, so its registrar reads back as an empty string.
    EXPECT_EQ(history.front().registrar, "");
    EXPECT_EQ(history.front().snapshot_at, "2025-03-03T12:00:00+00:00");
    EXPECT_TRUE(t.get_history("absent.com").empty());
}

TEST_F(WhoisTrackerTest, ChangesCompareOnlyTheTwoNewestSnapshots) {
    auto t = tracker();
    snapshot(t, "one.com", {{"registrar", "Acme"}});
    EXPECT_TRUE(t.detect_changes("one.com").empty());
    EXPECT_TRUE(t.detect_changes("none.com").empty());

    // A lost registrar is a change to "".
    snapshot(t, "one.com", {{"name_servers", ""}});
    // A missing name_servers and an explicit "" compare equal, so only the registrar is reported.
    // changed_at is the newer snapshot's time, 10:00.
    EXPECT_EQ(
        t.detect_changes("one.com"),
        (std::vector<pf::WhoisChange>{{"registrar", "Acme", "", "2025-03-01T10:00:00+00:00"}}));

    // A → B differ, B → C equal: nothing to report.
    snapshot(t, "abc.com", {{"registrar", "A"}});
    snapshot(t, "abc.com", {{"registrar", "B"}});
    snapshot(t, "abc.com", {{"registrar", "B"}, {"raw_whois", "raw text differs"}});
    // The A to B change is not reported because only the newest pair is compared, and raw_whois is
    // not among the compared fields.
    EXPECT_TRUE(t.detect_changes("abc.com").empty());

    // Several fields, reported in field order.
    snapshot(t, "many.com",
             {{"registrar", "R"},
              {"name_servers", "ns1"},
              {"status_codes", "ok"},
              {"expiry_date", "2026-01-01"}});
    snapshot(t, "many.com",
             {{"registrar", "R"},
              {"name_servers", "ns2"},
              {"status_codes", "hold"},
              {"expiry_date", "2027-01-01"}});
    auto changes = t.detect_changes("many.com");
    ASSERT_EQ(changes.size(), 3u);
    // The unchanged registrar is left out. The second many.com snapshot is the seventh call, so it
    // is stamped 15:00.
    EXPECT_EQ(changes[0], (pf::WhoisChange{"name_servers", "ns1", "ns2", changes[0].changed_at}));
    EXPECT_EQ(changes[1].field, "status_codes");
    EXPECT_EQ(changes[2], (pf::WhoisChange{"expiry_date", "2026-01-01", "2027-01-01",
                                           "2025-03-01T15:00:00+00:00"}));
}

}  // namespace
