#include "core/portfolio/whois_tracker.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/portfolio/portfolio_fixtures.hpp"
#include "support/test_support.hpp"

namespace pf = domain_quorvel::portfolio;
using domain_quorvel::checker::DomainStatus;
using dq_test::ManualClock;
using dq_test::utc;

namespace {

class WhoisTrackerTest : public ::testing::Test {
protected:
    std::filesystem::path db_path() const { return dir_ / "watchlist.db"; }
    pf::WhoisTracker tracker(pf::Lookup lookup = {}) {
        return pf::WhoisTracker(db_path(), clock_.clock(), std::move(lookup));
    }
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
    for (int i = 0; i < 50; ++i) snapshot(t, "example.com", {{"expiry_date", std::to_string(i)}});

    auto history = t.get_history("example.com");
    ASSERT_EQ(history.size(), 50u);
    EXPECT_EQ(history.front().expiry_date, "49");
    EXPECT_EQ(history.back().expiry_date, "0");  // the oldest of the 51 is left out
    EXPECT_EQ(history.front().domain, "example.com");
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
    EXPECT_EQ(
        t.detect_changes("one.com"),
        (std::vector<pf::WhoisChange>{{"registrar", "Acme", "", "2025-03-01T10:00:00+00:00"}}));

    // A → B differ, B → C equal: nothing to report.
    snapshot(t, "abc.com", {{"registrar", "A"}});
    snapshot(t, "abc.com", {{"registrar", "B"}});
    snapshot(t, "abc.com", {{"registrar", "B"}, {"raw_whois", "raw text differs"}});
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
    EXPECT_EQ(changes[0], (pf::WhoisChange{"name_servers", "ns1", "ns2", changes[0].changed_at}));
    EXPECT_EQ(changes[1].field, "status_codes");
    EXPECT_EQ(changes[2], (pf::WhoisChange{"expiry_date", "2026-01-01", "2027-01-01",
                                           "2025-03-01T15:00:00+00:00"}));
}

TEST_F(WhoisTrackerTest, DropAlertsProbeOnlyRegisteredNamesAndReportEachDropOnce) {
    {
        pf::WatchlistManager wm(db_path(), {clock_.clock(), {}});
        struct Row {
            const char* name;
            const char* availability;
        };
        for (const auto& row : std::vector<Row>{{"never.com", ""},
                                                {"dropped.com", "registered"},
                                                {"taken.com", "registered"},
                                                {"free.com", "available"},
                                                {"broken.com", "registered"},
                                                {"failed.com", "error"},
                                                {"dropped2.com", "registered"}}) {
            wm.add_domain(row.name, {.status = "owned", .availability = row.availability});
            clock_.advance(std::chrono::seconds(1));
        }
    }
    std::vector<std::string> probed;
    auto lookup = [&](const std::string& d) {
        probed.push_back(d);
        if (d == "broken.com") throw std::runtime_error("socket closed");
        bool free = d.starts_with("dropped");
        return dq_test::check_result(d, free ? DomainStatus::AVAILABLE : DomainStatus::REGISTERED);
    };
    auto t = tracker(lookup);
    EXPECT_EQ(t.check_drop_alerts(), (std::vector<std::string>{"dropped.com", "dropped2.com"}));
    EXPECT_EQ(probed,
              (std::vector<std::string>{"dropped.com", "taken.com", "broken.com", "dropped2.com"}));

    pf::WatchlistManager wm(db_path(), {clock_.clock(), {}});
    auto dropped = wm.get_domain("dropped.com");
    EXPECT_EQ(dropped->text("availability"), "available");
    EXPECT_EQ(dropped->text("status"), "owned");
    EXPECT_NE(dropped->text("updated_at"), dropped->text("added_at"));

    probed.clear();
    EXPECT_TRUE(t.check_drop_alerts().empty());
    EXPECT_EQ(probed, (std::vector<std::string>{"taken.com", "broken.com"}));
}

TEST_F(WhoisTrackerTest, DropAlertsScanOnlyTheFirstTwoHundredNames) {
    pf::WatchlistManager(db_path()).close();
    pf::Connection(db_path(), {})
        .exec(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 204) "
            "INSERT INTO domains (domain, tld, availability, added_at, updated_at) "
            "SELECT printf('n%03d.com', i), '.com', 'registered', "
            "printf('2025-01-01T00:%02d:%02d', "
            "i / 60, i % 60), '' FROM n");
    int probes = 0;
    auto t = tracker([&](const std::string& d) {
        ++probes;
        return dq_test::check_result(d, DomainStatus::AVAILABLE);
    });
    auto dropped = t.check_drop_alerts();
    EXPECT_EQ(probes, 200);
    ASSERT_EQ(dropped.size(), 200u);
    EXPECT_EQ(dropped.back(), "n199.com");
}

TEST_F(WhoisTrackerTest, DropAlertsNeverThrowOnAnUnusableFile) {
    std::filesystem::create_directories(dir_ / "bad");
    auto path = dir_ / "bad" / "watchlist.db";
    pf::WhoisTracker t(path, clock_.clock(), [](const std::string& d) {
        return dq_test::check_result(d, DomainStatus::AVAILABLE);
    });
    // Make the file unusable for the scan's own connection.
    t.close();
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(2048, 'x'); }
    std::vector<std::string> dropped;
    EXPECT_NO_THROW(dropped = t.check_drop_alerts());
    EXPECT_TRUE(dropped.empty());
}

}  // namespace
