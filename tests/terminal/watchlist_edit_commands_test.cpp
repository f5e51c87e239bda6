// `watchlist update`, `refresh` and `expiring`, and the JSON of the watchlist commands.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/foundation/config.hpp"
#include "core/portfolio/watchlist.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "fakes/no_wait_clock.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"
#include "terminal/watchlist_commands.hpp"

namespace cli = domain_quorvel::cli;
namespace config = domain_quorvel::config;
namespace pf = domain_quorvel::portfolio;
using dq_test::contains;
using dq_test::ScopedEnv;
using dq_test::TempDir;
using nlohmann::json;

namespace {

// 2026-03-10 12:00:00 UTC: midday, so that the local date is the same day.
const auto NOW = std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours{12};

// WHOIS reply used for taken.com, in CRLF lines. Its creation date is one year before NOW, so the
// refresh test expects an age of "1 year" and an expiry of 2027-03-10.
const char* REGISTERED =
    "Domain Name: TAKEN.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 2025-03-10T04:00:00Z\r\n"
    "Registry Expiry Date: 2027-03-10T04:00:00Z\r\n";

// The trimmed cells of the table rows in `out`, top to bottom.
std::vector<std::vector<std::string>> table_rows(const std::string& out) {
    // Only lines that start with the bar are kept; header rows that start with it are kept too.
    // Cells are the pieces between consecutive bars, so text after the last bar is dropped: "│ 1 │
    // a.com │" gives {"1", "a.com"}. The bar is a multi-byte UTF-8 character, which is why the
    // code steps by bar.size() and not by 1.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    const std::string bar = "│";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(bar)) continue;
        std::vector<std::string> cells;
        for (size_t at = bar.size(), next; (next = line.find(bar, at)) != std::string::npos;
             at = next + bar.size()) {
            std::string cell = line.substr(at, next - at);
            // For an all-space cell, find_first_not_of returns npos and erase clears everything.
            // On the next line npos + 1 wraps to 0, so the cell ends as an empty string rather
            // than throwing.
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}
using Rows = std::vector<std::vector<std::string>>;

// Each test gets a fresh temporary home, fake WHOIS and RDAP servers, environment variables that
// point the CLI at those servers, and a 30-day expiry warning window. whois_ and rdap_ are
// declared before the ScopedEnv members, so they are already constructed when the initializer list
// calls address() and url(). Reordering these fields would break that.
class WatchlistEditCommands : public ::testing::Test {
protected:
    WatchlistEditCommands()
        : whois_env_("DOMAIN_QUORVEL_WHOIS_SERVER", whois_.address()),
          rdap_env_("DOMAIN_QUORVEL_RDAP_URL", rdap_.url()),
          warn_env_("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", "30") {
        // Runs after the three environment variables are set. The expiring test calls it again
        // after changing the warn-days variable, so configuration is read at this point.
        config::initialize_at(home_.path());
        // Any name without its own reply gets this answer, so such names come back as available,
        // as free.com does below.
        whois_.set_default_reply("No match for domain.\r\n");
        // Pins the command's calendar to NOW, so updated_at, domain_age and days_left are fixed
        // values the tests can compare exactly.
        cli::watchlist_clocks().calendar = [] { return NOW; };
        // Rate-limit pauses go through this clock, so waits advance fake time instead of sleeping.
        cli::watchlist_clocks().waits = std::make_shared<dq_fakes::NoWaitClock>();
    }
    // The clocks are process-wide; resetting them keeps the fakes from leaking into later tests.
    ~WatchlistEditCommands() override { cli::watchlist_clocks() = {}; }

    // Prepends the "watchlist" subcommand. width is the terminal width the CLI renders for; tests
    // that look for long error or usage messages pass 200.
    dq_test::CliRun run(std::vector<std::string> args, int width = 100) {
        args.insert(args.begin(), "watchlist");
        return dq_test::run_cli(args, width);
    }
    // Opens a new manager on the database file for each call, so every read sees what the CLI
    // process wrote.
    pf::WatchlistManager store() { return pf::WatchlistManager(home_ / "database" / "watchlist.db"); }
    // A missing record fails the expectation and yields a default Record, so later comparisons
    // fail cleanly instead of crashing.
    pf::Record row(const std::string& domain) {
        auto record = store().get_domain(domain);
        EXPECT_TRUE(record) << domain;
        return record.value_or(pf::Record{});
    }

    TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    ScopedEnv whois_env_, rdap_env_, warn_env_;
};

// ---- update ------------------------------------------------------------------------

TEST_F(WatchlistEditCommands, UpdateChangesOnlyTheGivenFieldsAndSaysWhat) {
    // options are appended after the domain. changed lists column/value pairs that must differ
    // from the stored row. lines are the change lines the command must print.
    struct Case {
        std::vector<std::string> options;
        std::vector<std::pair<std::string, pf::Value>> changed;
        std::vector<std::string> lines;
    };
    // The cases show that an empty value prints "(none)", and that tags and notes are stored
    // exactly as typed, markup and double space included. A price equal to the stored one prints
    // "(unchanged)" and is left out of changed. "1,000.50" and "$1,200" parse to 1000.5 and
    // 1200.0. In the last case, lines follow the order status, priority, notes, sale_price
    // whatever order the options came in.
    const std::vector<Case> cases = {
        {{"--status", "owned"}, {{"status", "owned"}}, {"  status: watching → owned"}},
        {{"-p", "1"}, {{"priority", std::int64_t{1}}}, {"  priority: 3 → 1"}},
        {{"--tags", ""}, {{"tags", ""}}, {"  tags: seo, brand → (none)"}},
        {{"-t", "ai,  premium"}, {{"tags", "ai,  premium"}}, {"  tags: seo, brand → ai,  premium"}},
        {{"--notes", "[bold]as typed[/bold]"},
         {{"notes", "[bold]as typed[/bold]"}},
         {"  notes: old note → [bold]as typed[/bold]"}},
        {{"--purchase-price", "1250.5", "--sale-price", "0"},
         {{"purchase_price", 1250.5}},
         {"  purchase_price: $0.00 → $1,250.50", "  sale_price: $0.00 (unchanged)"}},
        {{"--purchase-price", "1,000.50", "--sale-price", "$1,200"},
         {{"purchase_price", 1000.5}, {"sale_price", 1200.0}},
         {"  purchase_price: $0.00 → $1,000.50", "  sale_price: $0.00 → $1,200.00"}},
        {{"-s", "sold", "-p", "5", "--sale-price", "99.99", "-n", ""},
         {{"status", "sold"}, {"priority", std::int64_t{5}}, {"sale_price", 99.99}, {"notes", ""}},
         {"  status: watching → sold", "  priority: 3 → 5", "  notes: old note → (none)",
          "  sale_price: $0.00 → $99.99"}},
    };
    // The row is removed and re-added before every case, so each case starts from priority 3, the
    // same tags and the same notes.
    for (const auto& c : cases) {
        std::string label = c.options.front();
        store().remove_domain("example.com");
        store().add_domain("example.com",
                           {.priority = 3, .tags = "seo, brand", .notes = "old note", .estimated_value = 1600});
        // The expected record is the freshly stored row patched with the changed columns.
        // updated_at becomes NOW in ISO form with +00:00.
        pf::Record expected = row("example.com");
        for (const auto& [column, value] : c.changed) {
            for (auto& field : expected.fields) {
                if (field.first == column) field.second = value;
            }
        }
        for (auto& field : expected.fields) {
            if (field.first == "updated_at") field.second = std::string("2026-03-10T12:00:00+00:00");
        }

        std::vector<std::string> args = {"update", "WWW.Example.com"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = run(args);
        EXPECT_EQ(r.status, 0) << label << r.err;
        EXPECT_EQ(row("example.com"), expected) << label;
        std::string text = "\nUpdated example.com\n";
        for (const auto& line : c.lines) text += line + "\n";
        // Output is a blank line, the heading, one line per option given, then a trailing blank
        // line.
        EXPECT_EQ(r.out, text + "\n") << label;
    }
}

// Status 2 marks rejections by the option parser; status 1 marks failures the command itself
// reports.
TEST_F(WatchlistEditCommands, UpdateRefusesBadInputAndLeavesTheRowAlone) {
    store().add_domain("example.com", {.tags = "seo"});
    const pf::Record before = row("example.com");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;  // in the output or the usage error
    };
    const std::string price_problem =
        "is not a price in dollars (such as 1200, $1,200 or 1,000.50).";
    // "1,00" fails because comma groups must be three digits. '12abc' rejects the whole call even
    // alongside a valid -p. An unknown status passes parsing and is refused by the store with
    // status 1. "example" without a TLD is simply not found.
    const std::vector<Case> cases = {
        {{"example.com"}, 2, "Nothing to change: give --status, --priority, --tags, --notes,"},
        {{"example.com", "--sale-price", "abc"},
         2,
         "Invalid value for '--sale-price': 'abc' " + price_problem},
        {{"example.com", "--purchase-price", "inf"}, 2, "'inf' " + price_problem},
        {{"example.com", "--purchase-price", "nan"}, 2, "'nan' " + price_problem},
        {{"example.com", "--purchase-price", "-5"}, 2, "'-5' is below 0."},
        {{"example.com", "--purchase-price", ""}, 2, "'' " + price_problem},
        {{"example.com", "--purchase-price", "1,00"}, 2, "'1,00' " + price_problem},
        {{"example.com", "--sale-price", "12abc", "-p", "1"}, 2, "'12abc' " + price_problem},
        {{"example.com", "-p", "0"}, 2, "0 is not in the range 1<=x<=5."},
        {{"example.com", "-p", "high"}, 2, "'high' is not a valid integer."},
        {{"example.com", "--status", "bought", "-p", "1"},
         1,
         "Failed to update domain: Invalid status 'bought'. Use: watching, to_buy, owned, expired, "
         "sold\n"},
        {{"nope.com", "-p", "1"}, 1, "\nDomain 'nope.com' not found in watchlist.\n\n"},
        {{"example", "-p", "1"}, 1, "\nDomain 'example' not found in watchlist.\n\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"update"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(args, 200);
        EXPECT_EQ(r.status, c.status) << c.message;
        // Usage errors go to standard error together with the usage line, and nothing is written
        // to standard output.
        if (c.status == 2) {
            EXPECT_TRUE(contains(r.err, c.message)) << r.err;
            EXPECT_TRUE(contains(r.err, "Usage: domainquorvel watchlist update [OPTIONS] DOMAIN")) << r.err;
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.out, c.message);
        }
    }
    // Checked once after all cases: no failing call wrote anything, including the ones that also
    // carried a valid -p 1.
    EXPECT_EQ(row("example.com"), before);

    // With --json the message goes to standard error and nothing to standard output.
    auto r = run({"update", "nope.com", "-p", "1", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "Domain 'nope.com' not found in watchlist.")) << r.err;
}

// With --json the output is one object holding exactly the DOMAIN_COLUMNS keys. Priority was not
// given at add time and comes back as 3.
TEST_F(WatchlistEditCommands, UpdateJsonIsTheWholeUpdatedRecord) {
    store().add_domain("example.com", {.estimated_value = 1600});
    auto r = run({"update", "example.com", "--status", "owned", "--purchase-price", "10", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    json doc = json::parse(r.out);
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc.size(), pf::DOMAIN_COLUMNS.size());
    for (auto column : pf::DOMAIN_COLUMNS) EXPECT_TRUE(doc.contains(std::string(column))) << column;
    EXPECT_EQ(doc["domain"], "example.com");
    EXPECT_EQ(doc["status"], "owned");
    EXPECT_EQ(doc["priority"], 3);
    EXPECT_EQ(doc["purchase_price"], 10.0);
    EXPECT_EQ(doc["estimated_value"], 1600.0);
    EXPECT_EQ(doc["updated_at"], "2026-03-10T12:00:00+00:00");
}

// ---- refresh -----------------------------------------------------------------------

TEST_F(WatchlistEditCommands, RefreshStoresWhatTheLookupFindsForOneNameOrAll) {
    // Only taken.com gets the registered reply; free.com falls back to the default "No match"
    // reply.
    whois_.reply("taken.com", REGISTERED);
    store().add_domain("taken.com");
    store().add_domain("free.com");

    // Only the named domain is looked up, which gives one query. The mixed-case name still matches
    // the stored taken.com.
    auto r = run({"refresh", "TAKEN.com"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(whois_.query_count(), 1u);
    pf::Record taken = row("taken.com");
    EXPECT_EQ(taken.text("availability"), "registered");
    EXPECT_EQ(taken.text("domain_age"), "1 year");  // from the fixed calendar clock
    EXPECT_EQ(taken.text("expiry_date"), "2027-03-10");
    // free.com was not refreshed, so its availability is still empty.
    EXPECT_EQ(row("free.com").text("availability"), "");
    EXPECT_TRUE(r.out.starts_with("\nRefreshing 1 domain...\n\n")) << r.out;
    EXPECT_EQ(table_rows(r.out), (Rows{{"1", "taken.com", "REGISTERED", "1 year", "2027-03-10", "whois"}}))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\nResults: 0 available, 1 taken/other\n\n")) << r.out;
    // Output goes to a pipe here, not a terminal, so no progress line is printed.
    EXPECT_FALSE(contains(r.out, "Checking domains")) << "no progress line off a terminal";

    // Both names are looked up again, taking the query count from 1 to 3.
    r = run({"refresh", "--all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(whois_.query_count(), 3u);
    EXPECT_EQ(row("free.com").text("availability"), "available");
    // A name with no age or expiry shows "-" in those columns.
    EXPECT_EQ(table_rows(r.out), (Rows{{"1", "taken.com", "REGISTERED", "1 year", "2027-03-10", "whois"},
                                       {"2", "free.com", "AVAILABLE", "-", "-", "whois"}}))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("\nResults: 1 available, 1 taken/other\n\n")) << r.out;

    // The JSON holds lookup results rather than stored records: it carries a refreshed flag and
    // the registrar, and leaves out raw_whois.
    r = run({"refresh", "--all", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    json doc = json::parse(r.out);
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["domain"], "taken.com");
    EXPECT_EQ(doc[0]["status"], "registered");
    EXPECT_EQ(doc[0]["registrar"], "Example Registrar, Inc.");
    EXPECT_EQ(doc[0]["source"], "whois");
    EXPECT_EQ(doc[0]["refreshed"], true);
    EXPECT_EQ(doc[1]["domain"], "free.com");
    EXPECT_EQ(doc[1]["status"], "available");
    EXPECT_FALSE(doc[0].contains("raw_whois"));
}

// The callback runs while the fake server handles the gone.com query, which simulates a concurrent
// removal between the lookup and the save.
TEST_F(WatchlistEditCommands, ANameRemovedDuringTheRefreshIsNotCountedAsRefreshed) {
    store().add_domain("kept.com");
    store().add_domain("gone.com");
    // Another program removes gone.com while its lookup is under way.
    whois_.on_query([this](const std::string& line, size_t) {
        if (line.ends_with("gone.com")) store().remove_domain("gone.com");
    });
    auto r = run({"refresh", "--all", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["domain"], "kept.com");
    EXPECT_EQ(doc[0]["refreshed"], true);
    EXPECT_EQ(doc[1]["domain"], "gone.com");
    EXPECT_EQ(doc[1]["refreshed"], false);
    EXPECT_TRUE(contains(r.err,
                         "gone.com was removed from the watchlist during the refresh; its "
                         "result was not stored."))
        << r.err;
    // The refresh must not re-create the removed row; kept.com is still saved normally.
    EXPECT_FALSE(store().get_domain("gone.com"));
    EXPECT_EQ(row("kept.com").text("availability"), "available");

    // The callback is still installed, so the single-name refresh removes gone.com again. Without
    // --json the notice appears on standard output.
    store().add_domain("gone.com");
    r = run({"refresh", "gone.com"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "gone.com was removed from the watchlist during the refresh"))
        << r.out;
}

TEST_F(WatchlistEditCommands, RefreshAllKeepsToTheWhoisRateLimit) {
    for (int i = 1; i <= 12; ++i) store().add_domain(fmt::format("name{}.com", i));
    // A fresh clock is installed so the elapsed time measured from started covers only this run.
    auto clock = std::make_shared<dq_fakes::NoWaitClock>();
    cli::watchlist_clocks().waits = clock;
    const auto started = clock->now();
    auto r = run({"refresh", "--all", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out).size(), 12u);
    // At least six seconds of fake time must pass for twelve lookups; the last name must still be
    // stored.
    EXPECT_EQ(whois_.query_count(), 12u);
    // Ten lookups start at once; the eleventh and twelfth wait their turn.
    EXPECT_GE(clock->now() - started, std::chrono::seconds(6));
    EXPECT_EQ(row("name12.com").text("availability"), "available");
}

// None of these invalid calls may reach the WHOIS server, which is checked after the loop.
TEST_F(WatchlistEditCommands, RefreshNeedsOneNameOrAllAndAStoredName) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"refresh"}, 2, "Give a domain to check, or --all for every domain."},
        {{"refresh", "a.com", "--all"}, 2, "Give a domain or --all, not both."},
        {{"refresh", "--all", "a.com", "b.com"}, 2, "Got unexpected extra argument (b.com)"},
        {{"refresh", "nope.com"}, 1, "Domain 'nope.com' not found in watchlist."},
        {{"refresh", "nope.com", "--json"}, 1, "Domain 'nope.com' not found in watchlist."},
    };
    for (const auto& c : cases) {
        auto r = run(c.args, 200);
        EXPECT_EQ(r.status, c.status) << c.message;
        if (c.status == 2) {
            EXPECT_TRUE(contains(r.err, "Usage: domainquorvel watchlist refresh [OPTIONS] [DOMAIN]")) << r.err;
            EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        } else {
            // For a missing name, the message goes to standard error with --json and to standard
            // output without it.
            EXPECT_TRUE(contains(c.args.back() == "--json" ? r.err : r.out, c.message)) << r.out << r.err;
        }
        // Usage errors and --json failures both leave standard output empty, so JSON consumers
        // never get stray text.
        if (c.status == 2 || c.args.back() == "--json") EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(whois_.query_count(), 0u);

    // An empty watchlist is not an error: text mode prints a notice and JSON mode prints an empty
    // array.
    auto r = run({"refresh", "--all"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nWatchlist is empty.\n\n");
    r = run({"refresh", "-a", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(json::parse(r.out), json::array());
}

// ---- expiring ----------------------------------------------------------------------

class WatchlistExpiring : public WatchlistEditCommands {
protected:
    // Each name carries its days left from NOW, 2026-03-10. d7.com has a time part that is shown
    // as a date only. never.com, none.com and soon.com have empty, "None" and unparseable expiries
    // and must never be listed. d0.com is owned so the status column can be checked.
    void SetUp() override {
        auto s = store();
        // Added in this order; the command shows them soonest first.
        for (const auto& [domain, expiry] : std::vector<std::pair<std::string, std::string>>{
                 {"d15.com", "2026-03-25"},
                 {"d7.com", "2026-03-17T00:00:00"},
                 {"dminus1.com", "2026-03-09"},
                 {"d31.com", "2026-04-10"},
                 {"d0.com", "2026-03-10"},
                 {"d14.com", "2026-03-24"},
                 {"d30.com", "2026-04-09"},
                 {"never.com", ""},
                 {"none.com", "None"},
                 {"soon.com", "soon"}}) {
            s.add_domain(domain, {.status = domain == "d0.com" ? "owned" : "watching", .expiry_date = expiry});
        }
    }
};

// Rows are sorted by days left. The urgency bands seen here are: -1 is expired, 0 and 7 are
// critical, 14 is high, and 15 and 30 are warning. The 30-day window includes day 30 but leaves
// out d31.com.
TEST_F(WatchlistExpiring, ListsSoonestFirstWithDaysLeftWithinTheConfiguredDays) {
    auto r = run({"expiring"}, 100);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(table_rows(r.out), (Rows{{"1", "dminus1.com", "2026-03-09", "1 day ago", "expired", "watching"},
                                       {"2", "d0.com", "2026-03-10", "today", "critical", "owned"},
                                       {"3", "d7.com", "2026-03-17", "7 days", "critical", "watching"},
                                       {"4", "d14.com", "2026-03-24", "14 days", "high", "watching"},
                                       {"5", "d15.com", "2026-03-25", "15 days", "warning", "watching"},
                                       {"6", "d30.com", "2026-04-09", "30 days", "warning", "watching"}}))
        << r.out;
    EXPECT_TRUE(contains(r.out, "Expiring within 30 days")) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nTotal: 6 domains\n\n")) << r.out;

    // --days 10 overrides the configured 30, keeping only -1, 0 and 7.
    r = run({"expiring", "--days", "10", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(json::parse(r.out),
              json::parse(R"([
                {"domain": "dminus1.com", "expiry_date": "2026-03-09", "days_left": -1,
                 "urgency": "expired", "status": "watching"},
                {"domain": "d0.com", "expiry_date": "2026-03-10", "days_left": 0,
                 "urgency": "critical", "status": "owned"},
                {"domain": "d7.com", "expiry_date": "2026-03-17", "days_left": 7,
                 "urgency": "critical", "status": "watching"}])"));
}

// The warn-days variable is changed and config re-initialized, so the default window becomes 0.
// Expired names and names due today still qualify, while d7.com does not.
TEST_F(WatchlistExpiring, TheConfiguredDaysAreTheDefaultAndNoMatchSaysSo) {
    ScopedEnv warn("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", "0");
    config::initialize_at(home_.path());
    auto r = run({"expiring", "--json"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> names;
    for (const auto& item : json::parse(r.out)) names.push_back(item["domain"]);
    EXPECT_EQ(names, (std::vector<std::string>{"dminus1.com", "d0.com"}));

    store().remove_domain("dminus1.com");
    store().remove_domain("d0.com");
    r = run({"expiring"});
    EXPECT_EQ(r.out, "\nNo domains expire within 0 days.\n\n");
    // With both those names removed, a one-day window matches nothing, since the nearest left is
    // d7.com at 7 days.
    r = run({"expiring", "-d", "1", "--json"});
    EXPECT_EQ(json::parse(r.out), json::array());

    // A negative number of days is refused by the parser with status 2.
    r = run({"expiring", "--days", "-1"});
    EXPECT_EQ(r.status, 2);
}

// ---- list and stats as JSON --------------------------------------------------------

TEST_F(WatchlistEditCommands, ListAndStatsJson) {
    // An empty watchlist gives an empty list, and stats with zero counts and an average of 0.0.
    auto r = run({"list", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(json::parse(r.out), json::array());
    r = run({"stats", "--json"});
    EXPECT_EQ(json::parse(r.out),
              json::parse(R"({"total": 0, "by_status": {}, "by_tld": {}, "avg_estimated_value": 0.0})"));

    store().add_domain("a.com", {.priority = 2, .tags = "x", .estimated_value = 100});
    store().add_domain("b.io", {.status = "owned", .priority = 1, .estimated_value = 50.5});
    // b.io comes first because it has priority 1. The truncation notice goes to standard error so
    // standard output stays valid JSON.
    r = run({"list", "--json", "--limit", "1"});
    EXPECT_EQ(r.status, 0);
    json doc = json::parse(r.out);
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0]["domain"], "b.io");  // by priority
    EXPECT_EQ(doc[0].size(), pf::DOMAIN_COLUMNS.size());
    EXPECT_TRUE(contains(r.err, "Showing 1 of 2 domains. Use --limit 0 to show all.")) << r.err;

    // The tag filter matches a.com only. Nothing is cut off, so no notice is written to standard
    // error.
    r = run({"list", "--json", "--tag", "x"});
    EXPECT_EQ(r.err, "");
    doc = json::parse(r.out);
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0]["tags"], "x");
    EXPECT_EQ(doc[0]["estimated_value"], 100.0);

    // by_tld keys keep the leading dot, and avg_estimated_value is (100 + 50.5) / 2 = 75.25.
    r = run({"stats", "--json"});
    EXPECT_EQ(json::parse(r.out), json::parse(R"({"total": 2, "by_status": {"owned": 1, "watching": 1},
        "by_tld": {".com": 1, ".io": 1}, "avg_estimated_value": 75.25})"));
}

}  // namespace
