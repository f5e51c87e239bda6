/*
 * Tests the watchlist refresher: turning one lookup into availability, age and expiry; a refresh
 * that writes the domains row, logs a check_history entry and keeps a WHOIS snapshot; the path
 * with no injected lookup, which reaches a fake WHOIS server; and drop-alert scans. The fixture
 * points a WatchlistManager, a WatchlistRefresher and a raw Connection at one database file in a
 * temporary folder. All three are driven by one manual clock, which starts at 2025-03-01
 * 14:22:33.123456 UTC. The refresher reaches the fixture's lookup_ member through a captured this,
 * so a test can swap lookup_ after building the refresher and the next call uses the new one.
 */
#include "core/portfolio/refresh.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/foundation/config.hpp"
#include "core/portfolio/portfolio_fixtures.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/portfolio/whois_tracker.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/test_support.hpp"

namespace pf = domain_quorvel::portfolio;
using domain_quorvel::checker::DomainStatus;
using dq_test::ManualClock;
using dq_test::TempDir;
using dq_test::utc;

namespace {

class RefreshTest : public ::testing::Test {
protected:
    // Every helper in this fixture opens this same path, so rows written through one helper are
    // seen by the others.
    std::filesystem::path db_path() const { return dir_ / "db" / "watchlist.db"; }
    std::unique_ptr<pf::WatchlistManager> open() {
        // The store takes its clock from clock_, so added_at and updated_at stamps follow whatever
        // the test sets or advances.
        return std::make_unique<pf::WatchlistManager>(db_path(), pf::StoreContext{clock_.clock()});
    }
    pf::WatchlistRefresher refresher() {
        // The lambda captures this and calls lookup_ when it runs, not a copy made here, so a
        // later assignment to lookup_ changes what this refresher does.
        return pf::WatchlistRefresher(db_path(), clock_.clock(),
                                      [this](const std::string& d) { return lookup_(d); });
    }
    // A bare connection with a default context; tests use it to read check_history and other
    // tables directly, past the manager.
    pf::Connection raw() { return pf::Connection(db_path(), {}); }

    TempDir dir_;
    // The microseconds show up in stored timestamps, for example
    // "2025-03-01T14:22:33.123456+00:00".
    ManualClock clock_{utc(2025, 3, 1, 14, 22, 33, 123456)};
    // Unless a test replaces it, every name is reported AVAILABLE.
    pf::Lookup lookup_ = [](const std::string& d) {
        return dq_test::check_result(d, DomainStatus::AVAILABLE);
    };
};

// ---- One name -------------------------------------------------------------------------------

TEST_F(RefreshTest, CheckDomainInfoTurnsTheLookupIntoAvailabilityAgeAndExpiry) {
    // With UTC0 the local time equals the clock's UTC time, so the ages in the table below can be
    // worked from 2025-03-01 14:22.
    dq_test::ScopedTimeZone tz("UTC0");
    auto refresher = this->refresher();
    // Each case gives the creation and expiry text the lookup returns, then the age and expiry the
    // refresher must derive from them.
    struct Case {
        std::string creation, expiry, age, expiry_out;
    };
    // The clock stands at 2025-03-01 14:22 local time.
    for (const auto& c : std::vector<Case>{
             {"2024-01-15 10:00:00", "2026-01-15 10:00:00", "1 year, 1 month", "2026-01-15"},
             {"1997-09-15T04:00:00Z", "2028-09-14T04:00:00Z", "27 years, 5 months", "2028-09-14"},
             {"2025-03-01", "", "less than a day", ""},
             {"2025-02-28 23:59:59", "", "1 day", ""},
             {"None", "None", "", ""},
             {"15/01/2024", "soon", "", "soon"},
             {"", "", "", ""},
         }) {
        // The lambda captures c by reference and is reassigned on every pass, so each call of
        // check_domain_info sees the current case. For example, creation 2024-01-15 gives "1 year,
        // 1 month" and expiry 2026-01-15 10:00:00 gives "2026-01-15". "None" yields empty fields,
        // while the unparsed expiry "soon" is passed through as it was given.
        lookup_ = [&](const std::string& d) {
            return dq_test::check_result(d, DomainStatus::REGISTERED, c.creation, c.expiry);
        };
        auto info = refresher.check_domain_info("example.com");
        // Streaming the creation text tags any failure with the case it came from.
        EXPECT_EQ(info.availability, "registered") << c.creation;
        EXPECT_EQ(info.domain_age, c.age) << c.creation;
        EXPECT_EQ(info.expiry_date, c.expiry_out) << c.expiry;
    }
}

TEST_F(RefreshTest, RefreshWritesTheOutcomeLogsItAndRecordsASnapshot) {
    dq_test::ScopedTimeZone tz("UTC0");
    auto wm = open();
    auto refresher = this->refresher();
    wm->add_domain("example.com");
    // Five minutes pass between the add and the refresh, so the refresh stamp (14:27:33.123456) is
    // told apart from added_at.
    clock_.advance(std::chrono::minutes(5));
    lookup_ = [](const std::string& d) {
        return dq_test::check_result(d, DomainStatus::REGISTERED, "2024-01-15", "2026-01-15");
    };
    EXPECT_TRUE(refresher.refresh_domain("example.com"));
    auto r = wm->get_domain("example.com");
    EXPECT_EQ(r->text("availability"), "registered");
    EXPECT_EQ(r->text("domain_age"), "1 year, 1 month");
    EXPECT_EQ(r->text("expiry_date"), "2026-01-15");
    EXPECT_EQ(r->text("updated_at"), "2025-03-01T14:27:33.123456+00:00");
    // The refresh must also leave a check_history row, tagged with the watchlist_refresh source.
    auto checks = raw().query("SELECT domain, status, source, check_time FROM check_history");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].text("source"), "watchlist_refresh");
    // A refresh records a check_time of 0.0.
    EXPECT_EQ(checks[0].real("check_time"), 0.0);
    // The tracker reads the snapshots kept in the same file.
    pf::WhoisTracker tracker(db_path(), clock_.clock());
    auto history = tracker.get_history("example.com");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].expiry_date, "2026-01-15");
    // The lookup gave no registrar, so the snapshot's registrar is empty.
    EXPECT_EQ(history[0].registrar, "");

    // A name that is not stored (removed while it was looked up): not refreshed,
    // the check is still logged, and no snapshot is kept for it.
    wm->add_domain("other.com");
    // The row is removed while the lookup runs, so that by the time the result is written there is
    // no row left to update.
    lookup_ = [&wm](const std::string& d) {
        wm->remove_domain(d);
        return dq_test::check_result(d, DomainStatus::REGISTERED, "2024-01-15", "2026-01-15");
    };
    // refresh() returns an Outcome rather than a bool, which lets the test tell not_stored apart
    // from not_checked.
    EXPECT_EQ(refresher.refresh("other.com"), pf::WatchlistRefresher::Outcome::not_stored);
    EXPECT_FALSE(wm->get_domain("other.com"));
    // Two logged checks: the one for example.com above and this one for the name that was removed.
    EXPECT_EQ(raw().query("SELECT * FROM check_history").size(), 2u);
    EXPECT_TRUE(tracker.get_history("other.com").empty());

    // A lookup that could not tell: the failed check is noted, the known age and
    // expiry stay, and no snapshot records an expiry date that was not seen.
    for (auto status : {DomainStatus::ERROR, DomainStatus::UNKNOWN}) {
        // Both ERROR and UNKNOWN take the same path: the status string is stored and the earlier
        // age and expiry are kept.
        lookup_ = [status](const std::string& d) { return dq_test::check_result(d, status); };
        EXPECT_TRUE(refresher.refresh_domain("example.com"));
        r = wm->get_domain("example.com");
        EXPECT_EQ(r->text("availability"), domain_quorvel::checker::to_string(status));
        EXPECT_EQ(r->text("domain_age"), "1 year, 1 month");
        EXPECT_EQ(r->text("expiry_date"), "2026-01-15");
        // Still a single snapshot, the one from the first refresh.
        EXPECT_EQ(tracker.get_history("example.com").size(), 1u);
    }
    // Count: 1 (first refresh) + 1 (other.com) + 2 (ERROR and UNKNOWN) = 4.
    EXPECT_EQ(raw().query("SELECT * FROM check_history").size(), 4u);

    // A lookup stopped before it could tell: the row and the log stay untouched.
    const auto before_stop = wm->get_domain("example.com");
    lookup_ = [](const std::string& d) { return domain_quorvel::checker::not_checked(d); };
    EXPECT_EQ(refresher.refresh("example.com"), pf::WatchlistRefresher::Outcome::not_checked);
    // The whole row must compare equal, which covers updated_at and every other column.
    EXPECT_EQ(*wm->get_domain("example.com"), *before_stop);
    EXPECT_EQ(raw().query("SELECT * FROM check_history").size(), 4u);

    // A failing lookup: false, nothing written.
    lookup_ = [](const std::string&) -> domain_quorvel::checker::DomainCheckResult {
        // A lookup that throws must be caught inside refresh_domain, which then returns false.
        throw std::runtime_error("resolver down");
    };
    EXPECT_FALSE(refresher.refresh_domain("example.com"));
    // The stamp is still the one from the first successful refresh, five minutes after the start.
    EXPECT_EQ(wm->get_domain("example.com")->text("updated_at"),
              "2025-03-01T14:27:33.123456+00:00");
    EXPECT_EQ(raw().query("SELECT * FROM check_history").size(), 4u);
}

TEST_F(RefreshTest, WithoutALookupTheCheckerAsksWhoisAndADropIsSeenLater) {
    dq_test::ScopedTimeZone tz("UTC0");
    // The fake stands in for the WHOIS server. The queries it receives are recorded and checked at
    // the end.
    dq_fakes::FakeWhoisServer whois;
    whois.reply("example.com",
                "   Domain Name: EXAMPLE.COM\r\n"
                "   Creation Date: 2024-01-15T04:00:00Z\r\n"
                "   Registry Expiry Date: 2026-01-15T04:00:00Z\r\n");
    // Any other name gets the default reply.
    whois.set_default_reply("No match for domain.\r\n");
    namespace config = domain_quorvel::config;
    // Settings are initialized inside the temporary folder so that the edits below stay in this
    // test's folder.
    config::initialize_at(dir_.path());
    config::settings().WHOIS_SERVER = whois.address();
    // The RDAP bootstrap URL points to the fake's closed_port on loopback. The queries the WHOIS
    // fake records at the end show that both lookups in this test were answered by it.
    config::settings().RDAP_BOOTSTRAP_URL =
        "http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port()) +
        "/domain/{domain}";
    open()->add_domain("example.com");

    // With no lookup given, the refresher builds its own checker from the settings above.
    pf::WatchlistRefresher refresher(db_path(), clock_.clock());
    EXPECT_TRUE(refresher.refresh_domain("example.com"));
    auto row = open()->get_domain("example.com");
    EXPECT_EQ(row->text("availability"), "registered");
    EXPECT_EQ(row->text("domain_age"), "1 year, 1 month");
    EXPECT_EQ(row->text("expiry_date"), "2026-01-15");
    EXPECT_EQ(
        pf::WhoisTracker(db_path(), clock_.clock()).get_history("example.com").at(0).expiry_date,
        "2026-01-15");

    // The registration lapses: the next scan finds the name free.
    whois.reply("example.com", "No match for \"EXAMPLE.COM\".\r\n");
    // The name was stored as registered, so the scan probes it, finds it free and reports it.
    EXPECT_EQ(refresher.check_drop_alerts(), (std::vector<std::string>{"example.com"}));
    // Exactly two WHOIS queries were made: one for the refresh and one for the scan.
    EXPECT_EQ(whois.queries(), (std::vector<std::string>{"example.com", "example.com"}));
    // The settings are initialized again in the same folder after the fake's addresses were
    // written into them.
    config::initialize_at(dir_.path());
}

// ---- Drop alerts ----------------------------------------------------------------------------

TEST_F(RefreshTest, DropAlertsProbeOnlyRegisteredNamesAndReportEachDropOnce) {
    {
        // The manager lives in its own scope, so it is gone before the refresher scans.
        pf::WatchlistManager wm(db_path(), {clock_.clock()});
        struct Row {
            const char* name;
            const char* availability;
        };
        // Only rows whose availability is "registered" are probed. The empty, "available" and
        // "error" rows are skipped.
        for (const auto& row : std::vector<Row>{{"never.com", ""},
                                                {"dropped.com", "registered"},
                                                {"taken.com", "registered"},
                                                {"free.com", "available"},
                                                {"broken.com", "registered"},
                                                {"failed.com", "error"},
                                                {"dropped2.com", "registered"}}) {
            wm.add_domain(row.name, {.status = "owned", .availability = row.availability});
            // One second between adds gives each row its own added_at. The probe order below
            // follows that order.
            clock_.advance(std::chrono::seconds(1));
        }
    }
    std::vector<std::string> probed;
    lookup_ = [&](const std::string& d) {
        probed.push_back(d);
        // The throw for broken.com must not stop the scan; the names after it are still probed.
        if (d == "broken.com") throw std::runtime_error("socket closed");
        bool free = d.starts_with("dropped");
        return dq_test::check_result(d, free ? DomainStatus::AVAILABLE : DomainStatus::REGISTERED);
    };
    auto t = refresher();
    EXPECT_EQ(t.check_drop_alerts(), (std::vector<std::string>{"dropped.com", "dropped2.com"}));
    // never.com, free.com and failed.com are absent from the list of probed names.
    EXPECT_EQ(probed,
              (std::vector<std::string>{"dropped.com", "taken.com", "broken.com", "dropped2.com"}));

    pf::WatchlistManager wm(db_path(), {clock_.clock()});
    auto dropped = wm.get_domain("dropped.com");
    // A reported drop updates the row to "available" and keeps its own status of "owned".
    EXPECT_EQ(dropped->text("availability"), "available");
    EXPECT_EQ(dropped->text("status"), "owned");
    // The clock was advanced after the last add, so the scan's stamp is later than added_at.
    EXPECT_NE(dropped->text("updated_at"), dropped->text("added_at"));

    probed.clear();
    // The dropped names are now "available" and are no longer probed, so a drop is reported once.
    EXPECT_TRUE(t.check_drop_alerts().empty());
    // Only the two names still marked registered are probed. broken.com is tried again because its
    // failure changed nothing.
    EXPECT_EQ(probed, (std::vector<std::string>{"taken.com", "broken.com"}));
}

// The scan is capped at 200 names. The 205 rows seeded here (i from 0 to 204) make the cap
// visible.
TEST_F(RefreshTest, DropAlertsScanOnlyTheFirstTwoHundredNames) {
    // Opening and closing a manager creates the schema, so the raw insert below has a domains
    // table to fill.
    pf::WatchlistManager(db_path()).close();
    // Row i gets added_at minute i/60 and second i%60, so added order runs n000 through n204. For
    // example, i = 125 gives '2025-01-01T00:02:05'.
    pf::Connection(db_path(), {})
        .exec(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 204) "
            "INSERT INTO domains (domain, tld, availability, added_at, updated_at) "
            "SELECT printf('n%03d.com', i), '.com', 'registered', "
            "printf('2025-01-01T00:%02d:%02d', "
            "i / 60, i % 60), '' FROM n");
    int probes = 0;
    lookup_ = [&](const std::string& d) {
        ++probes;
        return dq_test::check_result(d, DomainStatus::AVAILABLE);
    };
    auto t = refresher();
    auto dropped = t.check_drop_alerts();
    // One probe per scanned name; n200 through n204 are never probed.
    EXPECT_EQ(probes, 200);
    ASSERT_EQ(dropped.size(), 200u);
    // The last name reported is the 200th row in added order.
    EXPECT_EQ(dropped.back(), "n199.com");
}

TEST_F(RefreshTest, DropAlertsNeverThrowOnAnUnusableFile) {
    auto t = refresher();
    // A file that is no database: the scan cannot open its connection.
    std::filesystem::create_directories(db_path().parent_path());
    { std::ofstream(db_path(), std::ios::binary | std::ios::trunc) << std::string(2048, 'x'); }
    std::vector<std::string> dropped;
    // The failure must be absorbed inside the scan, which then reports no drops.
    EXPECT_NO_THROW(dropped = t.check_drop_alerts());
    EXPECT_TRUE(dropped.empty());
}

}  // namespace
