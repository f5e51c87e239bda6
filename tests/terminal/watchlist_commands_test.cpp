/*
 * Runs the watchlist subcommands in process against a watchlist database under a fresh temporary
 * home, then checks their exact output and the stored rows. The subcommands are add, list, remove,
 * export and stats, plus read-only use of update, refresh and expiring. Data is seeded directly
 * through WatchlistManager or a raw Connection. store() opens a new manager on the same file for
 * each check, so every read sees what the command left behind. Exported files are found by listing
 * the exports folder. Separate tests cover the shared table helpers and damaged, older and
 * read-only databases.
 */
#include "terminal/watchlist_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "terminal/app.hpp"
#include "core/foundation/config.hpp"
#include "core/portfolio/portfolio_fixtures.hpp"
#include "core/portfolio/watchlist.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace cli = domain_quorvel::cli;
namespace config = domain_quorvel::config;
namespace pf = domain_quorvel::portfolio;
using dq_test::CaptureConsole;
using dq_test::TempDir;

namespace {

using RunResult = dq_test::CliRun;

using dq_test::contains;

// "watchlist_" + YYYYMMDD_HHMMSS + "." + ext
bool is_export_name(const std::string& name, const std::string& ext) {
    // In the stamp pattern, # stands for one digit and _ for a literal underscore. The name is a
    // 10-character prefix, a 15-character stamp, a dot and the extension, so a JSON export name
    // has 30 characters.
    std::string stamp = "########_######";
    if (name.size() != 10 + stamp.size() + 1 + ext.size()) return false;
    if (!name.starts_with("watchlist_") || !name.ends_with("." + ext)) return false;
    for (size_t i = 0; i < stamp.size(); ++i) {
        char c = name[10 + i];
        // Casting to unsigned char keeps isdigit defined for bytes above 127.
        if (stamp[i] == '#' ? !std::isdigit(static_cast<unsigned char>(c)) : c != '_') return false;
    }
    return true;
}

class WatchlistCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { config::initialize_at(home_.path()); }

    RunResult run(std::vector<std::string> args, int width = 100) {
        return dq_test::run_cli(args, width);
    }
    std::filesystem::path db_path() const { return home_ / "database" / "watchlist.db"; }
    // Each call builds a new manager on the database file; the list test relies on the first such
    // call creating the schema.
    pf::WatchlistManager store() { return pf::WatchlistManager(db_path()); }
    // Returns no files when the exports folder was never made, so the empty checks also work
    // before any export.
    std::vector<std::filesystem::path> exports() const {
        std::vector<std::filesystem::path> files;
        if (!std::filesystem::exists(home_ / "exports")) return files;
        for (const auto& e : std::filesystem::directory_iterator(home_ / "exports")) {
            files.push_back(e.path());
        }
        return files;
    }

    TempDir home_;
};

// The bare name gains .com, and the tags and notes are stored exactly as typed. The status
// defaults to watching, and the stored value of 1600 is the figure the estimate command prints for
// example.com.
TEST_F(WatchlistCommandsTest, AddNormalisesStoresTheEstimateAndReportsIt) {
    auto r = run({"watchlist", "add", "Example", "--tags", "seo, brand", "--priority", "1",
                  "--notes", "[bold]not markup[/bold]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nAdded example.com to watchlist (priority=1, est. value=1600.0)\n\n");
    auto row = store().get_domain("example.com");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("tags"), "seo, brand");
    EXPECT_EQ(row->text("notes"), "[bold]not markup[/bold]");
    EXPECT_EQ(row->text("status"), "watching");
    EXPECT_EQ(row->real("estimated_value"), 1600.0);

    // The URL form normalises to the stored name, so this is a duplicate: status 1, and the first
    // priority stays.
    r = run({"watchlist", "add", "https://www.Example.com/", "-p", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Failed to add domain: example.com is already in the watchlist\n");
    EXPECT_EQ(store().get_domain("example.com")->integer("priority"), 1);

    // A bad status given to add ends with status 1 and a message from add itself. In list, by
    // contrast, the parser refuses a bad --status with status 2.
    r = run({"watchlist", "add", "example.io", "--status", "bought"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Failed to add domain: Invalid status 'bought'. Use: watching, to_buy, owned, "
              "expired, sold\n");
    EXPECT_FALSE(store().get_domain("example.io"));
}

TEST_F(WatchlistCommandsTest, ListShowsTheTableInStoreOrderWithStarsAndWholeDollars) {
    {
        auto s = store();
        // Rows are seeded directly rather than through the command, and the scope destroys this
        // manager before the command runs.
        s.add_domain("low.com", {.priority = 5, .tags = "[red]x[/red]", .estimated_value = 2499.6});
        s.add_domain("top.io", {.status = "owned", .priority = 1, .estimated_value = 27000});
    }
    auto r = run({"watchlist", "list"}, 120);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Domain Watchlist")) << r.out;
    for (const char* header :
         {"#", "Domain", "Status", "Priority", "Tags", "Est. Value", "Added"}) {
        EXPECT_TRUE(contains(r.out, header)) << header;
    }
    auto top = r.out.find("top.io");
    auto low = r.out.find("low.com");
    ASSERT_NE(top, std::string::npos);
    ASSERT_NE(low, std::string::npos);
    EXPECT_LT(top, low);  // sorted by priority
    // Priority 1 shows five stars, 2499.6 rounds to $2,500, the tags keep their brackets, and the
    // Added cell is the first ten characters of added_at.
    EXPECT_TRUE(contains(r.out, "*****"));
    EXPECT_TRUE(contains(r.out, "$27,000"));
    EXPECT_TRUE(contains(r.out, "$2,500"));
    EXPECT_TRUE(contains(r.out, "[red]x[/red]"));
    std::string added = store().get_domain("top.io")->text("added_at").substr(0, 10);
    EXPECT_TRUE(contains(r.out, "│ " + added + " ")) << r.out;
    // The footer uses a plural noun for the count; one row gives "1 domain".
    EXPECT_TRUE(r.out.ends_with("\nTotal: 2 domains\n\n")) << r.out;

    r = run({"watchlist", "list", "--status", "owned"});
    EXPECT_TRUE(contains(r.out, "top.io"));
    EXPECT_FALSE(contains(r.out, "low.com"));
    EXPECT_TRUE(r.out.ends_with("\nTotal: 1 domain\n\n")) << r.out;

    r = run({"watchlist", "list", "--sort", "domain"}, 120);
    EXPECT_LT(r.out.find("low.com"), r.out.find("top.io"));

    // A filter that matches nothing prints the same empty message as an empty watchlist, with
    // status 0.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"watchlist", "list", "--status", "sold"}, {"watchlist", "list", "--tag", "nope"}}) {
        r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "\nWatchlist is empty.\n\n");
    }
}

TEST_F(WatchlistCommandsTest, ListTagMatchesWholeTagsAndUnknownValuesAreRefused) {
    {
        auto s = store();
        s.add_domain("mytag.com", {.tags = "mytag"});
        s.add_domain("plus.com", {.tags = "+tag"});
        s.add_domain("y.com", {.tags = "seo, Y"});
        s.add_domain("a.com", {.tags = "a"});
    }
    struct Case {
        std::string tag;
        std::vector<std::string> shown;
    };
    // Tag filters match a whole comma-separated tag, ignoring case. "y" finds "seo, Y", while
    // "tag" finds neither "mytag" nor "+tag". % and _ find nothing, so they do not act as pattern
    // wildcards.
    for (const auto& c : std::vector<Case>{{"y", {"y.com"}},
                                           {"a", {"a.com"}},
                                           {"+tag", {"plus.com"}},
                                           {"SEO", {"y.com"}},
                                           {"tag", {}},
                                           {"%", {}},
                                           {"_", {}}}) {
        auto r = run({"watchlist", "list", "--tag", c.tag, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> shown;
        for (const auto& row : nlohmann::json::parse(r.out)) shown.push_back(row["domain"]);
        EXPECT_EQ(shown, c.shown) << c.tag;
    }

    struct Refused {
        std::vector<std::string> args;
        std::string message;
    };
    // Unknown --sort or --status values, including an empty one, are refused by the parser: status
    // 2, nothing on stdout, and the allowed values listed on stderr.
    for (const auto& c : std::vector<Refused>{
             {{"--sort", "bogus"},
              "Invalid value for '--sort': 'bogus' is not one of 'domain', 'added_at', "
              "'priority', 'updated_at', 'estimated_value'."},
             {{"--status", "bogus"},
              "Invalid value for '--status' / '-s': 'bogus' is not one of 'watching', 'to_buy', "
              "'owned', 'expired', 'sold'."},
             {{"-s", ""}, "'' is not one of"},
         }) {
        std::vector<std::string> args{"watchlist", "list"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(args, 200);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    // The allowed values in any case.
    auto r = run({"watchlist", "list", "--status", "WATCHING", "--sort", "Domain", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out).size(), 4u);
}

TEST_F(WatchlistCommandsTest, ListSaysWhenRowsAreCutAndTakesLimitAndDesc) {
    store();  // creates the schema
    {
        // Seeds 183 rows with SQL instead of running commands. For i = 61 the printf gives day 01,
        // hour 01, minute 01, so added_at rises by one minute per row and name order is also
        // adding order. All rows share priority 3.
        pf::Connection c(db_path(), {});
        // name001.com ... name183.com, each added a minute after the one before.
        c.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 183) "
            "INSERT INTO domains (domain, tld, priority, added_at, updated_at) "
            "SELECT printf('name%03d.com', i), '.com', 3, "
            "printf('2025-01-%02dT%02d:%02d:00+00:00', 1 + i / 60 / 24, i / 60 % 24, i % 60), "
            "'2025-01-01T00:00:00+00:00' FROM n");
    }
    // Collects each 11-character name, such as name001.com, in the order it is printed.
    auto rows_of = [](const std::string& out) {
        std::vector<std::string> names;
        for (size_t at = out.find("name"); at != std::string::npos; at = out.find("name", at + 1)) {
            names.push_back(out.substr(at, 11));
        }
        return names;
    };

    // Without --limit, 100 rows are shown (the first 100 in adding order), and a footer says how
    // many were left out.
    auto r = run({"watchlist", "list"}, 120);
    EXPECT_EQ(r.status, 0);
    auto names = rows_of(r.out);
    ASSERT_EQ(names.size(), 100u) << r.out;
    EXPECT_EQ(names.front(), "name001.com");
    EXPECT_EQ(names.back(), "name100.com");
    EXPECT_TRUE(r.out.ends_with("\nShowing 100 of 183 domains. Use --limit 0 to show all.\n\n"))
        << r.out;

    r = run({"watchlist", "list", "--limit", "0"}, 120);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(rows_of(r.out).size(), 183u);
    EXPECT_TRUE(r.out.ends_with("\nTotal: 183 domains\n\n")) << r.out;

    // A limit equal to the row count cuts nothing, so the plain total appears.
    r = run({"watchlist", "list", "--limit", "183"}, 120);
    EXPECT_TRUE(r.out.ends_with("\nTotal: 183 domains\n\n")) << r.out;

    // --desc reverses the order list uses (priority, then order of adding).
    r = run({"watchlist", "list", "--limit", "3", "--desc"}, 120);
    EXPECT_EQ(rows_of(r.out),
              (std::vector<std::string>{"name183.com", "name182.com", "name181.com"}));
    EXPECT_TRUE(r.out.ends_with("\nShowing 3 of 183 domains. Use --limit 0 to show all.\n\n"))
        << r.out;
    r = run({"watchlist", "list", "--sort", "added_at", "--desc", "--limit", "1"}, 120);
    EXPECT_EQ(rows_of(r.out), std::vector<std::string>{"name183.com"});

    // Filters count too.
    store().update_domain("name007.com", {{"status", std::string("owned")}});
    // The filter is applied before the limit, so the one owned row is found and nothing counts as
    // cut.
    r = run({"watchlist", "list", "-s", "owned", "--limit", "1"}, 120);
    EXPECT_EQ(rows_of(r.out), std::vector<std::string>{"name007.com"});
    EXPECT_TRUE(r.out.ends_with("\nTotal: 1 domain\n\n")) << r.out;

    // A negative limit is a usage error.
    r = run({"watchlist", "list", "--limit", "-1"});
    EXPECT_EQ(r.status, 2);
}

// remove does not add .com the way add does, but it does drop the www prefix, case and trailing
// slash before looking the name up.
TEST_F(WatchlistCommandsTest, RemoveNeedsTheFullStoredName) {
    store().add_domain("example.com");
    auto r = run({"watchlist", "remove", "example"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nDomain 'example' not found in watchlist.\n\n");
    EXPECT_TRUE(store().get_domain("example.com"));

    r = run({"watchlist", "remove", "WWW.Example.com/"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nRemoved example.com from watchlist.\n\n");
    EXPECT_FALSE(store().get_domain("example.com"));
}

TEST_F(WatchlistCommandsTest, ExportPicksTheFormatAndNamesTheFileByTime) {
    // With nothing stored, export writes no file.
    auto r = run({"watchlist", "export"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nNo domains to export.\n\n");
    EXPECT_TRUE(exports().empty());

    store().add_domain("example.com");
    // The format name is accepted in any case. The file gets a timestamped name in the exports
    // folder, and the message gives its full path.
    r = run({"watchlist", "export", "--format", "JSON"}, 300);
    EXPECT_EQ(r.status, 0);
    auto files = exports();
    ASSERT_EQ(files.size(), 1u);
    std::string name = files[0].filename().string();
    EXPECT_TRUE(is_export_name(name, "json")) << name;
    EXPECT_EQ(r.out, "\nExported 1 domain to: " + files[0].string() + "\n\n");
    EXPECT_TRUE(dq_test::read_file(files[0]).starts_with("[\n  {\n    \"id\": 1,"));
    std::filesystem::remove(files[0]);

    // CSV is the default format.
    r = run({"watchlist", "export"}, 300);
    files = exports();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(is_export_name(files[0].filename().string(), "csv")) << files[0];
    EXPECT_TRUE(dq_test::read_file(files[0]).starts_with("id,domain,tld,"));
    std::filesystem::remove(files[0]);

    auto target = home_ / "out.json";
    r = run({"watchlist", "export", "-f", "json", "-o", target.string()}, 300);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, target.string()));
    EXPECT_TRUE(std::filesystem::exists(target));

    // Without --format the file's extension tells the format; --format wins over it.
    const std::string json_start = "[\n  {\n    \"id\": 1,", csv_start = "id,domain,tld,";
    struct Case {
        std::vector<std::string> options;
        std::string file;
        std::string starts_with;
    };
    // Extensions are compared ignoring case. Since .txt names no format, only --format makes e.txt
    // a JSON file.
    for (const auto& c : std::vector<Case>{{{}, "a.json", json_start},
                                           {{}, "b.CSV", csv_start},
                                           {{}, "c.Json", json_start},
                                           {{"-f", "csv"}, "d.json", csv_start},
                                           {{"--format", "Json"}, "e.txt", json_start}}) {
        std::vector<std::string> args{"watchlist", "export", "-o", (home_ / c.file).string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        r = run(args, 300);
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_TRUE(dq_test::read_file(home_ / c.file).starts_with(c.starts_with)) << c.file;
    }

    // An unknown format, or a file whose extension tells none, is refused before any file is made.
    struct Refused {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string plain = (home_ / "plain").string(), xml = (home_ / "x.xml").string();
    // Every refusal ends with status 2 and output on stderr only. The checks after the loop show
    // that neither the exports folder nor the named files were created.
    for (const auto& c : std::vector<Refused>{
             {{"-f", "xml"},
              "Invalid value for '--format' / '-f': 'xml' is not one of 'csv', 'json'."},
             {{"-f", "xml", "-o", xml}, "'xml' is not one of 'csv', 'json'."},
             {{"-o", xml},
              "Cannot tell the export format of '" + xml + "': add --format csv or json."},
             {{"-o", plain}, "Cannot tell the export format of '" + plain + "'"},
             {{"-o", ""}, "Invalid value for '--output' / '-o': the path is empty."},
         }) {
        std::vector<std::string> args{"watchlist", "export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = run(args, 300);
        EXPECT_EQ(r.status, 2) << c.args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    EXPECT_TRUE(exports().empty());
    EXPECT_FALSE(std::filesystem::exists(xml));
    EXPECT_FALSE(std::filesystem::exists(plain));
}

// Reading works in a data folder that this user cannot write; changing says why not.
TEST_F(WatchlistCommandsTest, ReadOnlyDataFolderIsReadAndNotChanged) {
    // The row is seeded while the folder is still writable; each command then runs in a child
    // process without write access to the database folder.
    store().add_domain("kept.com", {.tags = "seo", .estimated_value = 1600});
    const auto folder = home_ / "database";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string shown;
    };
    const std::string refused =
        "The data folder " + folder.string() + " is read-only: the watchlist cannot be changed.";
    const std::vector<Case> cases{
        {{"watchlist", "list", "--tag", "seo", "--json"}, 0, "\"domain\": \"kept.com\""},
        {{"watchlist", "list"}, 0, "kept.com"},
        {{"watchlist", "stats", "--json"}, 0, "\"total\": 1"},
        {{"watchlist", "expiring", "--json"}, 0, "[]"},
        {{"watchlist", "add", "new.com"}, 1, refused},
        {{"watchlist", "remove", "kept.com"}, 1, refused},
        {{"watchlist", "update", "kept.com", "--notes", "x"}, 1, refused},
        {{"watchlist", "refresh", "kept.com"}, 1, refused},
    };
    for (const auto& c : cases) {
        // The child's status and combined output come back. An empty result means the folder could
        // not be made read-only there, and the rest of the test is skipped.
        auto child = dq_test::run_without_write_access(folder, [&] {
            auto r = dq_test::run_cli(c.args, 300);
            return dq_test::ChildResult{r.status, r.out + r.err};
        });
        if (!child) GTEST_SKIP() << "the folder could not be made read-only for a child process";
        const std::string where = c.args[1] + "\n" + child->text;
        EXPECT_EQ(child->status, c.status) << where;
        EXPECT_TRUE(contains(child->text, c.shown)) << where;
        // Neither an unhandled error nor SQLite's raw read-only message may reach the user.
        EXPECT_FALSE(contains(child->text, "Unhandled")) << where;
        EXPECT_FALSE(contains(child->text, "readonly database")) << where;
    }
    // Back with write access, the row is unchanged and nothing was added, so the refused commands
    // wrote nothing.
    auto row = store().get_domain("kept.com");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text("notes"), "");
    EXPECT_FALSE(store().get_domain("new.com"));
}

TEST_F(WatchlistCommandsTest, ExportToAPathThatCannotBeWrittenSaysWhyAndNamesIt) {
    store().add_domain("example.com");
    // A regular file sitting where a folder is expected makes the write fail, and the message
    // names that file.
    auto blocker = home_.write("blocker", "a file, not a directory");
    auto inside = (blocker / "out.csv").string();
    auto r = run({"watchlist", "export", "-o", inside}, 300);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nCannot write " + inside + ": " + blocker.string() + " is not a folder\n\n");

    // No folder is made on the way: the missing one is named.
    auto missing = home_ / "no" / "such";
    r = run({"watchlist", "export", "-o", (missing / "out.csv").string()}, 300);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nCannot write " + (missing / "out.csv").string() + ": the folder " +
                         missing.string() + " does not exist\n\n");
    EXPECT_FALSE(std::filesystem::exists(home_ / "no"));

    // The expected message is the platform's error text for a directory, printed on stdout with
    // nothing on stderr.
    auto folder = home_ / "exports";  // a directory where a file was expected
    r = run({"watchlist", "export", "-f", "json", "-o", folder.string()}, 300);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nCannot write " + folder.string() + ": Is a directory\n\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(WatchlistCommandsTest, StatsPrintTotalsAverageStatusesAndTopTlds) {
    // With no rows, stats prints the empty message.
    auto r = run({"watchlist", "stats"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nWatchlist is empty.\n\n");
    {
        auto s = store();
        s.add_domain("a.com", {.estimated_value = 100});
        s.add_domain("b.com", {.status = "owned", .estimated_value = 0});
        s.add_domain("c.io", {.status = "owned", .estimated_value = 50.5});
    }
    r = run({"watchlist", "stats"});
    EXPECT_EQ(r.status, 0);
    // The zero value of b.com is left out of the average: (100 + 50.5) / 2 = 75.25, not 150.5 / 3.
    EXPECT_EQ(r.out,
              "\nWatchlist Statistics\n\n"
              "  Total domains: 3\n"
              "  Avg. estimated value: $75.25\n\n"
              "  By Status:\n    owned: 2\n    watching: 1\n\n"
              "  Top TLDs:\n    .com: 2\n    .io: 1\n\n");
}

TEST_F(WatchlistCommandsTest, DamagedDatabaseEndsWithStatusOneAndIsLeftUntouched) {
    std::filesystem::create_directories(db_path().parent_path());
    // Fills a 3000-byte file that is not a database, to check that every command fails without
    // touching it.
    std::string garbage(3000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7 % 251);
    { std::ofstream(db_path(), std::ios::binary) << garbage; }
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"watchlist", "list"},
                                               {"watchlist", "add", "example.com"},
                                               {"watchlist", "remove", "example.com"},
                                               {"watchlist", "export"},
                                               {"watchlist", "stats"}}) {
        auto r = run(args, 200);
        // Each command exits with status 1 and explains on stderr, naming the database file.
        EXPECT_EQ(r.status, 1) << args[1];
        EXPECT_TRUE(contains(r.err, "file is not a database")) << r.err;
        EXPECT_TRUE(contains(r.err, "watchlist.db")) << r.err;
        // The user's words only: no C++ type names.
        EXPECT_FALSE(contains(r.err, "::")) << r.err;
        EXPECT_FALSE(contains(r.err, "DatabaseError")) << r.err;
    }
    // The bytes are unchanged afterwards, so no command replaced the file, and export made no
    // file.
    EXPECT_EQ(dq_test::read_file(db_path()), garbage);
    EXPECT_TRUE(exports().empty());
}

TEST_F(WatchlistCommandsTest, OlderDatabaseIsMigratedOnFirstUse) {
    std::filesystem::create_directories(db_path().parent_path());
    {
        // Creates the older table layout and one row directly, before any manager opens the file.
        pf::Connection c(db_path(), {});
        c.exec(dq_test::OLD_DOMAINS_TABLE);
        c.run(
            "INSERT INTO domains (domain, tld, priority, estimated_value, added_at, updated_at) "
            "VALUES ('old.com', '.com', 2, 900.0, '2020-01-01T00:00:00+00:00', "
            "'2020-01-01T00:00:00+00:00')");
    }
    // list reads the old row and shows its date part and whole-dollar value.
    auto r = run({"watchlist", "list"}, 120);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "old.com"));
    EXPECT_TRUE(contains(r.out, "2020-01-01"));
    EXPECT_TRUE(contains(r.out, "$900"));
    r = run({"watchlist", "add", "new.com"});
    EXPECT_TRUE(contains(r.out, "Added new.com")) << r.out;
    auto row = store().get_domain("old.com");
    // After the commands run, the stored row has every column the current layout lists, so the
    // older table was brought up to date on first use.
    EXPECT_EQ(row->fields.size(), pf::DOMAIN_COLUMNS.size());
}

// The shared table, called directly, shows a Value column but no added date, and ends with a bare
// total.
TEST(WatchlistTable, SharedTableShowsValueColumnAndTotalWithoutDate) {
    CaptureConsole out(100);
    pf::Record a, b;
    a.fields = {{"domain", std::string("a.com")}, {"status", std::string("owned")},
                {"priority", std::int64_t{5}},    {"tags", std::string("x")},
                {"estimated_value", 2499.6},      {"added_at", std::string("2025-01-01T00:00:00")}};
    b.fields = {{"domain", std::string("b.io")}, {"status", std::string("watching")},
                {"priority", std::int64_t{1}},   {"tags", std::string("")},
                {"estimated_value", 0.0},        {"added_at", std::string("2025-01-02T00:00:00")}};
    cli::_display_watchlist_table({a, b}, out);
    const std::string& text = out.text();
    EXPECT_TRUE(text.starts_with("\n"));
    EXPECT_TRUE(contains(text, "Watchlist"));
    EXPECT_TRUE(contains(text, "Value"));
    EXPECT_FALSE(contains(text, "Added"));
    EXPECT_FALSE(contains(text, "2025-01-01"));
    EXPECT_TRUE(contains(text, "$2,500"));
    EXPECT_TRUE(contains(text, "$0"));
    EXPECT_TRUE(text.ends_with("Total: 2\n")) << text;

    struct Case {
        std::int64_t priority;
        const char* stars;
    };
    // The cases follow six minus the priority in stars, with none from 6 upward.
    for (const auto& c : std::vector<Case>{{1, "*****"}, {3, "***"}, {5, "*"}, {6, ""}, {9, ""}}) {
        EXPECT_EQ(cli::priority_stars(c.priority), c.stars) << c.priority;
    }
    // 2499.6 rounds up to a whole dollar and gets a thousands comma.
    EXPECT_EQ(cli::whole_dollars(2499.6), "$2,500");
    EXPECT_EQ(cli::whole_dollars(2.5), "$2");  // exact ties go to the even digit
    EXPECT_EQ(cli::whole_dollars(0.0), "$0");
}

}  // namespace
