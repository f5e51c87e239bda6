/*
 * Exercises the watchlist store against a real SQLite file. It covers schema creation and
 * migration, adding with validation and duplicate checks (including the Unicode and A-label forms
 * of a name), listing, searching and tags, updates and removal, CSV and JSON export, statistics, a
 * read-only data folder, and two processes writing at once. Each fixture owns a temporary folder
 * and a manual clock. Every manager it opens uses the same file, and every stored timestamp comes
 * from clock_. A raw Connection on the same file seeds rows that the manager's own methods would
 * refuse, and reads tables as they are stored.
 */
#include "core/portfolio/watchlist.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "core/foundation/config.hpp"
#include "core/foundation/export_text.hpp"
#include "core/portfolio/portfolio_fixtures.hpp"
#include "support/test_support.hpp"

namespace pf = domain_quorvel::portfolio;
using dq_test::ManualClock;
using dq_test::TempDir;
using dq_test::utc;
using pf::Value;

namespace {

class WatchlistTest : public ::testing::Test {
protected:
    // Both the stores here and the forked writers below take their time from clock_.
    pf::StoreContext context() { return {clock_.clock()}; }
    std::unique_ptr<pf::WatchlistManager> open() {
        return std::make_unique<pf::WatchlistManager>(db_path(), context());
    }
    std::filesystem::path db_path() const { return dir_ / "db" / "watchlist.db"; }
    // A raw connection with a default context, so nothing goes through the manager's checks.
    pf::Connection raw() { return pf::Connection(db_path(), {}); }
    // Returns the domain column of each row in the order received, so the tests can check both
    // which rows matched and their order.
    std::vector<std::string> names(const std::vector<pf::Record>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.text("domain"));
        return out;
    }
    std::vector<std::string> table_columns(const std::string& table) {
        auto c = raw();
        std::vector<std::string> cols;
        for (const auto& r : c.query("SELECT name FROM pragma_table_info(?)", {table})) {
            cols.push_back(r.text("name"));
        }
        return cols;
    }

    TempDir dir_;
    ManualClock clock_{utc(2025, 3, 1, 14, 22, 33, 123456)};
};

// ---- Opening and schema ------------------------------------------------------------

TEST_F(WatchlistTest, FreshFileGetsEveryTableIndexAndColumnInOrderInWalMode) {
    auto wm = open();
    auto cols = table_columns("domains");
    // The domains columns must match DOMAIN_COLUMNS both in names and in order.
    EXPECT_EQ(cols, std::vector<std::string>(pf::DOMAIN_COLUMNS.begin(), pf::DOMAIN_COLUMNS.end()));
    EXPECT_EQ(
        table_columns("check_history"),
        (std::vector<std::string>{"id", "domain", "status", "source", "check_time", "checked_at"}));
    EXPECT_EQ(table_columns("tag_colors"), (std::vector<std::string>{"tag_name", "color"}));
    EXPECT_EQ(table_columns("portfolio_snapshots"),
              (std::vector<std::string>{"id", "total_value", "domain_count", "snapshot_at"}));
    auto c = raw();
    std::set<std::string> indexes;
    // The idx_ prefix leaves out the automatic indexes SQLite makes for UNIQUE columns.
    for (const auto& r : c.query("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                 "name LIKE 'idx_%'")) {
        indexes.insert(r.text("name"));
    }
    EXPECT_EQ(indexes, (std::set<std::string>{"idx_domains_status", "idx_domains_priority",
                                              "idx_domains_tld", "idx_domains_added",
                                              "idx_checks_domain", "idx_checks_date"}));
    // A fresh file must be switched to WAL journaling.
    EXPECT_EQ(c.query("PRAGMA journal_mode")[0].text("journal_mode"), "wal");
}

TEST_F(WatchlistTest, OlderFileGetsTheSixLaterColumnsAndKeepsItsRows) {
    std::filesystem::create_directories(db_path().parent_path());
    {
        auto c = raw();
        // The older table lacks the later columns, which the open below must add.
        c.exec(dq_test::OLD_DOMAINS_TABLE);
        c.run(
            "INSERT INTO domains (domain, tld, status, priority, added_at, updated_at) "
            "VALUES ('old.com', '.com', 'owned', 2, '2020-01-01', '2020-01-01')");
    }
    // The first open migrates the file in place.
    open()->close();
    EXPECT_EQ(table_columns("domains"),
              std::vector<std::string>(pf::DOMAIN_COLUMNS.begin(), pf::DOMAIN_COLUMNS.end()));
    // Concatenates every schema statement ordered by name, so any change made by a second open
    // would show up.
    auto schema_of = [&] {
        std::string all;
        for (const auto& r : raw().query("SELECT sql FROM sqlite_master ORDER BY name")) {
            all += r.text("sql") + "\n";
        }
        return all;
    };
    std::string before = schema_of();
    auto wm = open();
    // A second open of a migrated file must leave the schema exactly as it was.
    EXPECT_EQ(schema_of(), before);
    auto row = wm->get_domain("old.com");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("status"), "owned");
    // Migrated columns read back as their defaults: empty text, 0 and 0.0.
    EXPECT_EQ(row->text("availability"), "");
    EXPECT_EQ(row->text("seo_updated_at"), "");
    EXPECT_EQ(row->integer("seo_backlinks"), 0);
    EXPECT_EQ(std::get<double>(*row->find("seo_da")), 0.0);
    // A fresh add works against the migrated table.
    wm->add_domain("new.com", {.expiry_date = "2026-01-01"});
    EXPECT_EQ(wm->get_domain("new.com")->text("expiry_date"), "2026-01-01");
}

TEST_F(WatchlistTest, DamagedFileFailsClearlyAndIsLeftAsItWas) {
    std::filesystem::create_directories(db_path().parent_path());
    std::string garbage;
    // The bytes follow a fixed arithmetic pattern, so every run writes the same file. It is not a
    // valid database.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
    { std::ofstream(db_path(), std::ios::binary) << garbage; }
    try {
        open();
        FAIL() << "expected a database error";
    } catch (const pf::DatabaseError& e) {
        // The error names both SQLite's reason and the file's path.
        EXPECT_NE(std::string(e.what()).find("file is not a database"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(db_path().string()), std::string::npos);
    }
    // The failed open must leave the file byte for byte as it was.
    EXPECT_EQ(dq_test::read_file(db_path()), garbage);
    // The failed open must not create a WAL side file either.
    EXPECT_FALSE(std::filesystem::exists(db_path().string() + "-wal"));
}

// ---- Adding ----------------------------------------------------------------------------

TEST_F(WatchlistTest, AddStoresEveryGivenFieldWithOneTimestampAndTheTld) {
    auto wm = open();
    auto id = wm->add_domain("shop.example.co.uk", {.status = "to_buy",
                                                    .priority = 1,
                                                    .tags = "seo, brand",
                                                    .notes = "n",
                                                    .estimated_value = 1600.0,
                                                    .availability = "registered",
                                                    .domain_age = "1 year",
                                                    .expiry_date = "2026-05-01"});
    // The first row in a fresh table gets id 1.
    EXPECT_EQ(id, 1);
    auto r = wm->get_domain("shop.example.co.uk");
    ASSERT_TRUE(r);
    // get_domain returns every column, whether set by the add or left at its default.
    EXPECT_EQ(r->fields.size(), pf::DOMAIN_COLUMNS.size());
    // The tld is the last dot and what follows it: "shop.example.co.uk" gives ".uk", not ".co.uk".
    EXPECT_EQ(r->text("tld"), ".uk");
    EXPECT_EQ(r->text("status"), "to_buy");
    EXPECT_EQ(r->integer("priority"), 1);
    EXPECT_EQ(r->text("tags"), "seo, brand");
    EXPECT_EQ(std::get<double>(*r->find("estimated_value")), 1600.0);
    EXPECT_EQ(std::get<double>(*r->find("purchase_price")), 0.0);
    EXPECT_EQ(r->text("added_at"), "2025-03-01T14:22:33.123456+00:00");
    // One clock reading is used for both stamps, so they are equal.
    EXPECT_EQ(r->text("updated_at"), r->text("added_at"));
    EXPECT_EQ(r->text("availability"), "registered");
    EXPECT_EQ(r->text("domain_age"), "1 year");
    EXPECT_EQ(r->text("expiry_date"), "2026-05-01");

    wm->add_domain("localhost");
    // A name with no dot gets an empty tld.
    EXPECT_EQ(wm->get_domain("localhost")->text("tld"), "");
    // An unknown name gives an empty result.
    EXPECT_FALSE(wm->get_domain("absent.com"));
}

TEST_F(WatchlistTest, NowIsoLeavesOutAZeroFraction) {
    auto wm = open();
    // Microseconds are written as six digits when they are non-zero and left out when they are
    // zero. For example, 50 µs becomes ".000050".
    EXPECT_EQ(wm->_now_iso(), "2025-03-01T14:22:33.123456+00:00");
    clock_.set(utc(2025, 3, 1, 14, 22, 33));
    EXPECT_EQ(wm->_now_iso(), "2025-03-01T14:22:33+00:00");
    clock_.set(utc(2025, 3, 1, 14, 22, 33, 50));
    EXPECT_EQ(wm->_now_iso(), "2025-03-01T14:22:33.000050+00:00");
}

// Status is compared case-sensitively, so "Watching" is refused, and priority must lie between 1
// and 5. Each case must throw invalid_argument with its exact message.
TEST_F(WatchlistTest, InvalidStatusOrPriorityIsRefusedAndNothingIsWritten) {
    auto wm = open();
    struct Case {
        pf::AddOptions options;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {{.status = "bought"},
              "Invalid status 'bought'. Use: watching, to_buy, owned, expired, sold"},
             {{.status = "Watching"},
              "Invalid status 'Watching'. Use: watching, to_buy, owned, expired, sold"},
             {{.priority = 0}, "Priority must be between 1 and 5."},
             {{.priority = 6}, "Priority must be between 1 and 5."},
         }) {
        try {
            wm->add_domain("x.com", c.options);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // None of the refused adds left a row behind.
    EXPECT_EQ(wm->get_stats().total, 0);
}

TEST_F(WatchlistTest, DuplicateIsItsOwnErrorInTheUsersWordsAndKeepsTheFirstRow) {
    auto wm = open();
    wm->add_domain("example.com", {.priority = 1, .notes = "first"});
    try {
        wm->add_domain("example.com", {.priority = 5, .notes = "second"});
        FAIL() << "expected a duplicate error";
    } catch (const pf::DuplicateDomainError& e) {
        EXPECT_STREQ(e.what(), "example.com is already in the watchlist");
        // The error keeps SQLite's primary code, 19, from the UNIQUE constraint.
        EXPECT_EQ(e.primary_code(), 19);  // SQLITE_CONSTRAINT
    }
    auto r = wm->get_domain("example.com");
    EXPECT_EQ(r->text("notes"), "first");
    EXPECT_EQ(r->integer("priority"), 1);
    // Names are compared as exact text.
    EXPECT_NO_THROW(wm->add_domain("Example.com"));

    // a.com is added, example.com is already stored, b.com is added, and the second a.com repeats
    // one added in this batch. That makes 2 added and 2 skipped.
    auto [added, skipped] = wm->add_bulk({"a.com", "example.com", "b.com", "a.com"});
    EXPECT_EQ(added, 2);
    EXPECT_EQ(skipped, 2);
    // With an invalid status the whole batch is counted as skipped rather than thrown.
    auto [added2, skipped2] = wm->add_bulk({"c.com", "d.com"}, "bogus");
    EXPECT_EQ(added2, 0);
    EXPECT_EQ(skipped2, 2);
    // Count: example.com, Example.com, a.com and b.com.
    EXPECT_EQ(wm->get_stats().total, 4);
}

TEST_F(WatchlistTest, AnInternationalNameIsOneRowInEitherForm) {
    auto wm = open();
    wm->add_domain(
        "b\xc3\xbc"
        "cher.de",
        {.estimated_value = 50});
    try {
        // The A-label of a stored Unicode name is the same name, so the add must fail as a
        // duplicate.
        wm->add_domain("xn--bcher-kva.de", {.estimated_value = 15});
        FAIL() << "expected a duplicate error";
    } catch (const pf::DuplicateDomainError& e) {
        // The message names the form that is already stored.
        EXPECT_STREQ(e.what(),
                     "b\xc3\xbc"
                     "cher.de is already in the watchlist");
        EXPECT_EQ(e.primary_code(), 19);
    }
    // An A-label is stored in its Unicode form.
    wm->add_domain("xn--mnchen-3ya.de");
    // With no options, listing follows the order in which rows were added.
    EXPECT_EQ(names(wm->list_domains()), (std::vector<std::string>{"b\xc3\xbc"
                                                                   "cher.de",
                                                                   "m\xc3\xbc"
                                                                   "nchen.de"}));
    // Looking up the A-label finds the Unicode row with its value of 50.
    EXPECT_EQ(wm->get_domain("xn--bcher-kva.de")->real("estimated_value"), 50.0);

    // A file of an earlier version may hold both forms as two rows: both are
    // read, either form finds them, an update or a removal takes both.
    raw().run("INSERT INTO domains (domain, tld, added_at, updated_at) VALUES (?, '.de', 'x', 'x')",
              {std::string("xn--bcher-kva.de")});
    // Both rows are listed.
    EXPECT_EQ(wm->list_domains().size(), 3u);
    // The lookup by A-label returns the row stored in Unicode form.
    EXPECT_EQ(wm->get_domain("xn--bcher-kva.de")->text("domain"),
              "b\xc3\xbc"
              "cher.de");
    EXPECT_TRUE(
        wm->update_domain("b\xc3\xbc"
                          "cher.de",
                          {{"notes", std::string("both")}}));
    // One update writes to both rows.
    EXPECT_EQ(raw().query("SELECT * FROM domains WHERE notes = 'both'").size(), 2u);
    EXPECT_TRUE(wm->remove_domain("xn--bcher-kva.de"));
    EXPECT_FALSE(
        wm->get_domain("b\xc3\xbc"
                       "cher.de"));
    EXPECT_EQ(names(wm->list_domains()), (std::vector<std::string>{"m\xc3\xbc"
                                                                   "nchen.de"}));
}

// ---- Listing and searching -------------------------------------------------------------

class WatchlistQueryTest : public WatchlistTest {
protected:
    // The rows are added one second apart, so added order runs delta, alpha, charlie, bravo. Ties
    // in the orders below are broken by that age. bravo.net and delta.com share priority 2, and
    // bravo.net has no estimated value, so it reads as 0.
    void SetUp() override {
        wm_ = open();
        struct Row {
            const char* name;
            pf::AddOptions options;
        };
        for (const auto& row : std::vector<Row>{
                 {"delta.com",
                  {.status = "owned",
                  .priority = 2,
                  .tags = "WebDev, seo",
                  .estimated_value = 500}},
                 {"alpha.io",
                  {.priority = 5,
                  .tags = "brand",
                  .notes = "short web name",
                  .estimated_value = 1500}},
                 {"charlie.ai", {.status = "owned", .priority = 1, .estimated_value = 50}},
                 {"bravo.net", {.status = "sold", .priority = 2, .tags = "web_x"}},
             }) {
            wm_->add_domain(row.name, row.options);
            clock_.advance(std::chrono::seconds(1));
        }
    }
    std::unique_ptr<pf::WatchlistManager> wm_;
};

TEST_F(WatchlistQueryTest, ListFiltersSortsAndLimits) {
    using V = std::vector<std::string>;
    struct Case {
        pf::ListOptions options;
        V expected;
    };
    // In list_domains "All" is a literal status that no row has, while an empty status is no
    // filter. Tags match whole, ignoring case and surrounding spaces, with no wildcards. Sorting
    // by value runs ascending: bravo 0, charlie 50, delta 500, alpha 1500. Sorting by priority
    // puts delta before bravo because delta is older. An unknown sort_by, including the injected
    // text, falls back to added order.
    for (const auto& c : std::vector<Case>{
             {{}, {"delta.com", "alpha.io", "charlie.ai", "bravo.net"}},
             {{.status = "owned"}, {"delta.com", "charlie.ai"}},
             {{.status = ""}, {"delta.com", "alpha.io", "charlie.ai", "bravo.net"}},
             {{.status = "All"}, {}},
             {{.tag = "webdev"}, {"delta.com"}},  // a whole tag, in any case
             {{.tag = " SEO "}, {"delta.com"}},
             {{.tag = "web"}, {}},  // not a part of one
             {{.tag = "web_"}, {}},
             {{.tag = "%"}, {}},  // no wildcards
             {{.priority = 2}, {"delta.com", "bravo.net"}},
             {{.priority = 0}, {}},
             {{.status = "owned", .tag = "seo", .priority = 2}, {"delta.com"}},
             {{.sort_by = "domain"}, {"alpha.io", "bravo.net", "charlie.ai", "delta.com"}},
             {{.sort_by = "estimated_value"}, {"bravo.net", "charlie.ai", "delta.com", "alpha.io"}},
             {{.sort_by = "priority"}, {"charlie.ai", "delta.com", "bravo.net", "alpha.io"}},
             {{.sort_by = "id; DROP TABLE domains"},
              {"delta.com", "alpha.io", "charlie.ai", "bravo.net"}},
             {{.limit = 2}, {"delta.com", "alpha.io"}},
         }) {
        EXPECT_EQ(names(wm_->list_domains(c.options)), c.expected)
            << c.options.sort_by << " " << c.options.status.value_or("-") << " "
            << c.options.tag.value_or("-");
    }
    // The injected sort_by text dropped nothing: all four rows are still there.
    EXPECT_EQ(wm_->get_stats().total, 4);
}

TEST_F(WatchlistQueryTest, ListCanNarrowTheColumnsToKnownOnes) {
    // Unknown names, such as "nope; --", are dropped. The known columns come back in
    // DOMAIN_COLUMNS order, not the order asked for.
    auto rows = wm_->list_domains({.limit = 1, .columns = {"status", "domain", "nope; --"}});
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].fields.size(), 2u);
    EXPECT_EQ(rows[0].fields[0].first, "domain");
    EXPECT_EQ(rows[0].fields[1].first, "status");
    // When none of the requested names is known, every column is returned.
    EXPECT_EQ(wm_->list_domains({.limit = 1, .columns = {"nope"}})[0].fields.size(),
              pf::DOMAIN_COLUMNS.size());
}

TEST_F(WatchlistQueryTest, SearchMatchesNameTagsOrNotesByPriorityThenAge) {
    using V = std::vector<std::string>;
    // The text is matched case-insensitively against the name, the tags or the notes. delta
    // matches through its WebDev tag, bravo through web_x and alpha through its notes. The results
    // are ordered by priority ascending, then oldest first, so delta (2) comes before bravo (2)
    // and both before alpha (5).
    EXPECT_EQ(names(wm_->search_domains("web")), (V{"delta.com", "bravo.net", "alpha.io"}));
    EXPECT_EQ(names(wm_->search_domains("")),
              (V{"charlie.ai", "delta.com", "bravo.net", "alpha.io"}));
    // Case is ignored: "CHARLIE" finds charlie.ai.
    EXPECT_EQ(names(wm_->search_domains("CHARLIE")), (V{"charlie.ai"}));
    // The quote and semicolon are matched as plain text: nothing matches and the table is
    // untouched.
    EXPECT_EQ(names(wm_->search_domains("'; DROP TABLE domains; --")), V{});
    EXPECT_EQ(wm_->get_stats().total, 4);
    for (int i = 0; i < 60; ++i) wm_->add_domain(fmt::format("bulk{}.com", i));
    // The 64 rows now stored all match the empty text, and the results stop at 50.
    EXPECT_EQ(wm_->search_domains("").size(), 50u);
}

TEST_F(WatchlistQueryTest, AdvancedSearchCombinesConditions) {
    using V = std::vector<std::string>;
    struct Case {
        pf::AdvancedSearch search;
        V expected;
    };
    // The default order is that of search_domains. A list of tags keeps rows that have any of
    // those whole tags, and an empty list is no filter. Here "All" is no filter, unlike in
    // list_domains. Both ranges include their ends: value 50 to 500 keeps charlie (50) and delta
    // (500).
    for (const auto& c : std::vector<Case>{
             {{}, {"charlie.ai", "delta.com", "bravo.net", "alpha.io"}},
             {{.query = "web"}, {"delta.com", "bravo.net", "alpha.io"}},
             {{.tags = std::vector<std::string>{"brand", "seo"}}, {"delta.com", "alpha.io"}},
             {{.tags = std::vector<std::string>{"web"}}, {}},
             {{.tags = std::vector<std::string>{}},
              {"charlie.ai", "delta.com", "bravo.net", "alpha.io"}},
             {{.status = "All"}, {"charlie.ai", "delta.com", "bravo.net", "alpha.io"}},
             {{.status = "owned"}, {"charlie.ai", "delta.com"}},
             {{.priority_range = std::pair<std::int64_t, std::int64_t>{2, 5}},
              {"delta.com", "bravo.net", "alpha.io"}},
             {{.value_range = std::pair{50.0, 500.0}}, {"charlie.ai", "delta.com"}},
             {{.sort_by = "nope"}, {"charlie.ai", "delta.com", "bravo.net", "alpha.io"}},
             {{.sort_by = "domain"}, {"alpha.io", "bravo.net", "charlie.ai", "delta.com"}},
         }) {
        EXPECT_EQ(names(wm_->advanced_search(c.search)), c.expected) << c.search.query;
    }
}

// The tag list is split on commas and each part is trimmed. The tag given must equal one whole
// part, with ASCII case ignored.
TEST(HasTag, MatchesWholeTagsOfTheCommaListInAnyCase) {
    struct Case {
        std::string tags, tag;
        bool expected;
    };
    for (const auto& c : std::vector<Case>{
             {"mytag", "y", false},
             {"mytag", "tag", false},
             {"+tag", "a", false},
             {"+tag", "+tag", true},
             {"seo, Brand", "brand", true},
             {" seo ,,brand ", "seo", true},
             {"real estate, seo", "real estate", true},
             {"real estate", "estate", false},
             {"a,b", "a,b", false},  // a tag holds no comma
             {"", "", false},
             {"seo", "  ", false},
             {"web_x", "web%", false},
             {"café", "CAFÉ", false},  // only ASCII letters have their case ignored
         }) {
        // Streaming both strings tags any failing case.
        EXPECT_EQ(pf::has_tag(c.tags, c.tag), c.expected)
            << "'" << c.tags << "' / '" << c.tag << "'";
    }
}

TEST_F(WatchlistQueryTest, TagsAreSplitStrippedDistinctAndSortedByCharacterCode) {
    // Empty parts are dropped, each tag is trimmed, and case is kept.
    wm_->add_domain("echo.com", {.tags = " seo ,,Brand, zeta"});
    // Tags are sorted by byte value, so capitalised tags ("Brand", "WebDev") come before
    // lower-case ones. "Brand" and "brand" stay distinct.
    EXPECT_EQ(wm_->get_all_tags(),
              (std::vector<std::string>{"Brand", "WebDev", "brand", "seo", "web_x", "zeta"}));

    wm_->set_tag_color("seo", "#ff0000");
    wm_->set_tag_color("brand", "#00ff00");
    // Setting a color again for the same tag replaces it, so seo ends up "#0000ff".
    wm_->set_tag_color("seo", "#0000ff");
    EXPECT_EQ(wm_->get_tag_colors(),
              (std::map<std::string, std::string>{{"brand", "#00ff00"}, {"seo", "#0000ff"}}));
}

// ---- Updating and removing ---------------------------------------------------------------

TEST_F(WatchlistTest, UpdateKeepsOnlyKnownFieldsAndStampsUpdatedAt) {
    auto wm = open();
    wm->add_domain("example.com");
    std::string added = wm->get_domain("example.com")->text("updated_at");
    clock_.advance(std::chrono::hours(1));

    // domain and added_at cannot be changed through update. With no allowed field left, the call
    // returns false and writes nothing.
    EXPECT_FALSE(wm->update_domain(
        "example.com", {{"domain", std::string("evil.com")}, {"added_at", std::string("x")}}));
    EXPECT_FALSE(wm->update_domain("example.com", {}));
    // The refused updates did not stamp updated_at.
    EXPECT_EQ(wm->get_domain("example.com")->text("updated_at"), added);
    EXPECT_FALSE(wm->update_domain("absent.com", {{"notes", std::string("x")}}));

    EXPECT_THROW(wm->update_domain("example.com", {{"status", std::string("bought")}}),
                 std::invalid_argument);
    // A status that is not text is refused too, not converted.
    EXPECT_THROW(wm->update_domain("example.com", {{"status", std::int64_t{1}}}),
                 std::invalid_argument);
    try {
        wm->update_domain("example.com", {{"status", std::string("bought")}});
    } catch (const std::invalid_argument& e) {
        // Unlike the message from add_domain, this one does not quote the value that was refused.
        EXPECT_STREQ(e.what(), "Invalid status. Use: watching, to_buy, owned, expired, sold");
    }

    // Priority 9 is stored, since update has no range check of its own. The unknown "bogus" key is
    // ignored.
    EXPECT_TRUE(
        wm->update_domain("example.com", {{"priority", std::int64_t{9}},
                                          {"status", std::string("sold")},
                                          {"sale_price", 2500.5},
                                          {"notes", std::string("a'); DELETE FROM domains; --")},
                                          {"bogus", std::string("ignored")}}));
    auto r = wm->get_domain("example.com");
    EXPECT_EQ(r->integer("priority"), 9);
    EXPECT_EQ(r->text("status"), "sold");
    EXPECT_EQ(r->real("sale_price"), 2500.5);
    // The notes are stored exactly as given: the SQL-looking text is kept as data.
    EXPECT_EQ(r->text("notes"), "a'); DELETE FROM domains; --");
    // updated_at moves to the clock's new time, one hour later, while added_at and domain stay the
    // same.
    EXPECT_EQ(r->text("updated_at"), "2025-03-01T15:22:33.123456+00:00");
    EXPECT_EQ(r->text("added_at"), added);
    EXPECT_EQ(r->text("domain"), "example.com");
}

TEST_F(WatchlistTest, RemoveDeletesTheRowButKeepsItsCheckHistory) {
    auto wm = open();
    wm->add_domain("example.com");
    wm->log_check("example.com", "registered", "whois", 12.5);
    // Removal matches the exact name only, so "example" removes nothing.
    EXPECT_FALSE(wm->remove_domain("example"));
    EXPECT_TRUE(wm->remove_domain("example.com"));
    // A second removal of the same name finds nothing and returns false.
    EXPECT_FALSE(wm->remove_domain("example.com"));
    // The row's check history outlives the row.
    auto history = raw().query("SELECT * FROM check_history");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].text("status"), "registered");
    EXPECT_EQ(history[0].text("source"), "whois");
    EXPECT_EQ(history[0].real("check_time"), 12.5);
    // checked_at is stamped from the store's clock.
    EXPECT_EQ(history[0].text("checked_at"), "2025-03-01T14:22:33.123456+00:00");
}

TEST_F(WatchlistTest, RestorePutsARemovedRowBackExactly) {
    auto wm = open();
    wm->add_domain("first.com");
    wm->add_domain("example.com", {.status = "owned", .priority = 1, .tags = "ai, brand",
                                   .notes = "kept", .estimated_value = 1250.0});
    // Setting these columns through update makes the saved row differ from what the add alone
    // produced.
    wm->update_domain("example.com", {{"purchase_price", 99.5}, {"whois_data", std::string("{}")}});
    const auto before = *wm->get_domain("example.com");
    ASSERT_TRUE(wm->remove_domain("example.com"));
    wm->restore_domain(before);
    // The restored row must compare equal to the saved one in every field.
    EXPECT_EQ(*wm->get_domain("example.com"), before);
    // Restoring a row whose name is stored again is refused as a duplicate.
    EXPECT_THROW(wm->restore_domain(before), pf::DuplicateDomainError);
}

TEST_F(WatchlistTest, CloseThenUseOpensANewConnection) {
    auto wm = open();
    wm->add_domain("a.com");
    wm->close();
    // Closing twice is allowed, and a later call opens a new connection.
    wm->close();
    EXPECT_EQ(names(wm->list_domains()), std::vector<std::string>{"a.com"});
}

// ---- Export ------------------------------------------------------------------------------------

TEST_F(WatchlistTest, DefaultExportFileIsNamedAfterTheUtcSecond) {
    // In the POSIX TZ rule "XXX-10", local time is 10 hours ahead of UTC. 23:59:59 UTC is then
    // already the next day locally, and the file name must still carry the UTC date.
    dq_test::ScopedTimeZone tz("XXX-10");  // local time is a day ahead at this hour
    domain_quorvel::config::initialize_at(dir_.path());
    const auto exports = domain_quorvel::config::paths().EXPORT_DIR;
    const auto at = utc(2025, 3, 1, 23, 59, 59, 999999);
    // The name uses the UTC date and whole second. The .999999 fraction is dropped rather than
    // rounded.
    EXPECT_EQ(pf::default_export_path(false, at), exports / "watchlist_20250301_235959.csv");
    EXPECT_EQ(pf::default_export_path(true, at), exports / "watchlist_20250301_235959.json");
}

TEST_F(WatchlistTest, CsvExportQuotesOnlyWhenNeededWithCrlfAndShortestReals) {
    auto wm = open();
    wm->add_domain("a.com",
                   {.tags = "seo, brand", .notes = "say \"hi\"\nnext", .estimated_value = 1250});
    clock_.advance(std::chrono::seconds(1));
    wm->add_domain("b.io", {.status = "owned", .estimated_value = 0.1});
    auto path = dir_ / "out.csv";
    EXPECT_EQ(wm->export_csv(path), 2);
    // Header and fields follow DOMAIN_COLUMNS. A field is quoted only when it holds a comma, a
    // quote or a newline, and inner quotes are doubled. Rows end with CRLF while an embedded \n
    // stays as it is. Reals are written in shortest form with at least one decimal, so 1250
    // becomes "1250.0" and 0.1 becomes "0.1".
    std::string expected =
        "id,domain,tld,status,priority,tags,notes,estimated_value,purchase_price,sale_price,"
        "added_at,updated_at,whois_data,availability,domain_age,expiry_date,seo_da,"
        "seo_backlinks,seo_updated_at\r\n"
        "1,a.com,.com,watching,3,\"seo, brand\",\"say \"\"hi\"\"\nnext\",1250.0,0.0,0.0,"
        "2025-03-01T14:22:33.123456+00:00,2025-03-01T14:22:33.123456+00:00,,,,,0.0,0,\r\n"
        "2,b.io,.io,owned,3,,,0.1,0.0,0.0,"
        "2025-03-01T14:22:34.123456+00:00,2025-03-01T14:22:34.123456+00:00,,,,,0.0,0,\r\n";
    EXPECT_EQ(dq_test::read_file(path), expected);

    // Only owned rows are exported: one.
    EXPECT_EQ(wm->export_csv(dir_ / "owned.csv", "owned"), 1);
    // No sold rows: the count is 0, no file is written and the missing folder is not created.
    EXPECT_EQ(wm->export_csv(dir_ / "none" / "sold.csv", "sold"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none"));
}

TEST(CsvCells, FormulaStartsGetAnApostropheSoSpreadsheetsShowThem) {
    struct Case {
        std::string text;
        std::string cell;
    };
    // A leading =, +, -, @, tab or carriage return gets an apostrophe in front. The cell is then
    // quoted when needed: a comma or \r forces quotes and inner quotes are doubled. Only the first
    // character counts, so " =x" and "a=b" are left alone.
    for (const auto& c : std::vector<Case>{
             {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
             {"=1+2", "'=1+2"},
             {"+1", "'+1"},
             {"-1", "'-1"},
             {"@SUM(A1)", "'@SUM(A1)"},
             {"\tcmd", "'\tcmd"},
             {"\rcmd", "\"'\rcmd\""},
             {"=a,b", "\"'=a,b\""},
             {"plain", "plain"},
             {"a=b", "a=b"},
             {" =x", " =x"},
             {"", ""},
         }) {
        std::string out;
        domain_quorvel::export_text::append_csv_cell(out, c.text);
        EXPECT_EQ(out, c.cell) << c.text;
    }
}

TEST_F(WatchlistTest, CsvExportDefusesFormulaNotesButNotNumbers) {
    auto wm = open();
    wm->add_domain("a.com", {.tags = "@brand", .notes = "=cmd|' /C calc'!A0"});
    // A negative price is a number, and numbers are written without an apostrophe.
    wm->update_domain("a.com", {{"purchase_price", -5.0}});
    EXPECT_EQ(wm->export_csv(dir_ / "w.csv"), 1);
    std::string text = dq_test::read_file(dir_ / "w.csv");
    // The tags and notes are defused, while -5.0 appears plain.
    EXPECT_TRUE(dq_test::contains(text, ",'@brand,'=cmd|' /C calc'!A0,0.0,-5.0,0.0,")) << text;
}

TEST_F(WatchlistTest, JsonExportIsAnIndentedArrayInColumnOrder) {
    auto wm = open();
    // Non-ASCII text is written as raw UTF-8. Tab, backslash and quote are escaped.
    wm->add_domain("café.com", {.notes = "tab\there \\ \"q\"", .estimated_value = 27000});
    auto path = dir_ / "w.json";
    EXPECT_EQ(wm->export_json(path), 1);
    // Keys are indented by two spaces per level and come in column order. Reals always carry a
    // decimal and integers have none. The file ends at "]" with no trailing newline.
    std::string expected = R"([
  {
    "id": 1,
    "domain": "café.com",
    "tld": ".com",
    "status": "watching",
    "priority": 3,
    "tags": "",
    "notes": "tab\there \\ \"q\"",
    "estimated_value": 27000.0,
    "purchase_price": 0.0,
    "sale_price": 0.0,
    "added_at": "2025-03-01T14:22:33.123456+00:00",
    "updated_at": "2025-03-01T14:22:33.123456+00:00",
    "whois_data": "",
    "availability": "",
    "domain_age": "",
    "expiry_date": "",
    "seo_da": 0.0,
    "seo_backlinks": 0,
    "seo_updated_at": ""
  }
])";
    EXPECT_EQ(dq_test::read_file(path), expected);
    EXPECT_EQ(wm->export_json(dir_ / "e.json", "sold"), 0);
    // A filter that matches nothing writes no file at all.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "e.json"));
}

TEST_F(WatchlistTest, ExportCapsAtTenThousandRows) {
    auto wm = open();
    // 10005 rows (i from 0 to 10004) are inserted directly; the export must stop at 10000.
    raw().exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 10004) "
        "INSERT INTO domains (domain, tld, added_at, updated_at) "
        "SELECT 'n' || i || '.com', '.com', '2025-01-01', '2025-01-01' FROM n");
    EXPECT_EQ(wm->export_csv(dir_ / "all.csv"), 10000);
}

// ---- Statistics -------------------------------------------------------------------------------

TEST_F(WatchlistTest, StatsCountStatusesTopTldsAndAveragePositiveValues) {
    auto wm = open();
    // An empty table gives zero counts, empty lists and an average of 0.0.
    auto empty = wm->get_stats();
    EXPECT_EQ(empty.total, 0);
    EXPECT_TRUE(empty.by_status.empty());
    EXPECT_TRUE(empty.by_tld.empty());
    EXPECT_EQ(empty.avg_estimated_value, 0.0);

    // 12 TLDs: .t0 has 12 names, .t1 11, ... .t11 one.
    int n = 0;
    for (int t = 0; t < 12; ++t) {
        for (int i = 0; i < 12 - t; ++i) {
            // Odd t gets "owned": 11+9+7+5+3+1 = 36 names. Even t gets "watching": 12+10+8+6+4+2 =
            // 42. Together that is 78.
            wm->add_domain(fmt::format("n{}.t{}", n++, t),
                           {.status = t % 2 ? "owned" : "watching"});
        }
    }
    wm->update_domain("n0.t0", {{"estimated_value", 100.0}});
    wm->update_domain("n1.t0", {{"estimated_value", 0.125}});
    // The negative value is left out of the average, and so are the rows still at 0.0.
    wm->update_domain("n2.t0", {{"estimated_value", -50.0}});
    auto s = wm->get_stats();
    EXPECT_EQ(s.total, 78);
    EXPECT_EQ(s.by_status,
              (std::vector<std::pair<std::string, std::int64_t>>{{"owned", 36}, {"watching", 42}}));
    // Only the ten TLDs with the most names are kept, from .t0 (12) down to .t9 (3).
    ASSERT_EQ(s.by_tld.size(), 10u);
    EXPECT_EQ(s.by_tld.front(), (std::pair<std::string, std::int64_t>{".t0", 12}));
    EXPECT_EQ(s.by_tld.back(), (std::pair<std::string, std::int64_t>{".t9", 3}));
    // The average is rounded to two decimals.
    EXPECT_EQ(s.avg_estimated_value, 50.06);  // (100 + 0.125) / 2 = 50.0625
}

// ---- A read-only data folder --------------------------------------------------------------------

TEST_F(WatchlistTest, ReadOnlyFolderIsReadByReadersAndRefusedToWriters) {
    open()->add_domain("kept.com", {.tags = "seo"});  // closed again: no journal side files
    {
        // A file made before the later columns existed.
        pf::Connection old(dir_ / "db" / "old.db", {});
        old.exec(
            "CREATE TABLE domains (id INTEGER PRIMARY KEY AUTOINCREMENT, domain TEXT NOT NULL "
            "UNIQUE, tld TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'watching', priority "
            "INTEGER NOT NULL DEFAULT 3, tags TEXT DEFAULT '', notes TEXT DEFAULT '', "
            "estimated_value REAL DEFAULT 0.0, purchase_price REAL DEFAULT 0.0, sale_price REAL "
            "DEFAULT 0.0, added_at TEXT NOT NULL, updated_at TEXT NOT NULL, whois_data TEXT "
            "DEFAULT '');"
            "INSERT INTO domains (domain, tld, added_at, updated_at) VALUES ('old.io', '.io', "
            "'2020-01-01', '2020-01-01');");
    }
    const auto folder = db_path().parent_path();
    // The lambda runs in a child process for which the folder is not writable. The child reports
    // back through the text it returns, and an empty result means that setup could not be done.
    auto child = dq_test::run_without_write_access(folder, [&] {
        // Every store opened with this context must read without writing.
        const pf::StoreContext reading{clock_.clock(), pf::StoreAccess::ReadOnly};
        std::string said;
        try {
            pf::WatchlistManager reader(db_path(), reading);
            // The tag filter ignores case, so "SEO" finds kept.com.
            said += fmt::format("{};", fmt::join(names(reader.list_domains({.tag = "SEO"})), ","));
            said += fmt::format("{};", reader.get_stats().total);
            try {
                // An add on a read-only store throws ReadOnlyStoreError instead of writing.
                reader.add_domain("new.com");
            } catch (const pf::ReadOnlyStoreError&) {
                said += "add refused;";
            }
            // An old file is read without being migrated. The later columns read as their
            // defaults: '' and 0.
            pf::WatchlistManager old(folder / "old.db", reading);
            const auto rows = old.list_domains();
            said += fmt::format("{} {} '{}' {};", rows.size(), rows.at(0).text("domain"),
                                rows.at(0).text("availability"), rows.at(0).real("seo_da"));
            // A missing file reads as an empty watchlist and is not made.
            pf::WatchlistManager missing(folder / "none.db", reading);
            said += fmt::format("{};", missing.list_domains().size());
            // A writer on the read-only folder throws ReadOnlyStoreError. Its message closes the
            // string, so "writer opened" must never appear.
            pf::WatchlistManager writer(db_path(), context());
            said += "writer opened";
        } catch (const pf::ReadOnlyStoreError& e) {
            said += e.what();
        } catch (const std::exception& e) {
            said += fmt::format("unexpected: {}", e.what());
        }
        return dq_test::ChildResult{0, said};
    });
    if (!child) GTEST_SKIP() << "the folder could not be made read-only for a child process";
    EXPECT_EQ(child->text, fmt::format("kept.com;1;add refused;1 old.io '' 0;0;The data folder {} "
                                       "is read-only: the watchlist cannot be changed.",
                                       folder.string()));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.db"));
    // Nothing the child did changed the file.
    EXPECT_EQ(names(open()->list_domains()), std::vector<std::string>{"kept.com"});
}

// ---- Several processes at once ----------------------------------------------------------------

TEST_F(WatchlistTest, TwoProcessesWritingAtOnceLoseAndDoubleNothing) {
    constexpr int PER_WRITER = 60;
    std::filesystem::create_directories(db_path().parent_path());
    // Each writer adds and updates its own 60 names and logs a check for each. It also races the
    // other writer for 60 shared names: whichever adds one second gets DuplicateDomainError, and
    // both then update its tags.
    auto writer = [&](int w) -> int {
        try {
            pf::WatchlistManager wm(db_path(), {clock_.clock()});
            for (int i = 0; i < PER_WRITER; ++i) {
                std::string own = fmt::format("w{}-{}.com", w, i);
                wm.add_domain(own);
                wm.update_domain(own, {{"notes", fmt::format("note {}", i)}});
                // Both writers also touch the same shared names.
                std::string shared = fmt::format("shared{}.com", i);
                try {
                    wm.add_domain(shared);
                } catch (const pf::DuplicateDomainError&) {
                }
                wm.update_domain(shared, {{"tags", fmt::format("w{}", w)}});
                wm.log_check(own, "available", "test");
            }
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "writer %d: %s\n", w, e.what());
            return 1;
        }
    };
    std::vector<pid_t> children;
    for (int w = 0; w < 2; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves with _exit, which skips atexit handlers and so avoids running the
        // parent's test teardown, and reports the writer's result as its exit code.
        if (pid == 0) _exit(writer(w));
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // Each child must have exited normally with code 0. A failure message was printed to
        // stderr by the writer.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer failed (see its message above)";
    }
    auto wm = open();
    // The limit is set well above the 180 rows expected.
    auto rows = wm->list_domains({.limit = 10000});
    // Expected rows: 2 × 60 own names + 60 shared ones = 180, each shared name stored once.
    EXPECT_EQ(rows.size(), static_cast<size_t>(3 * PER_WRITER));
    std::set<std::string> seen;
    for (const auto& r : rows) {
        EXPECT_TRUE(seen.insert(r.text("domain")).second) << "doubled: " << r.text("domain");
        // Each writer's own names kept the notes it wrote.
        if (r.text("domain").starts_with("w")) EXPECT_EQ(r.text("notes").substr(0, 5), "note ");
    }
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < PER_WRITER; ++i) {
            EXPECT_TRUE(seen.count(fmt::format("w{}-{}.com", w, i)));
            EXPECT_TRUE(seen.count(fmt::format("shared{}.com", i)));
        }
    }
    // One logged check per own name: 2 × 60 = 120.
    EXPECT_EQ(raw().query("SELECT id FROM check_history").size(),
              static_cast<size_t>(2 * PER_WRITER));
}

}  // namespace
