#include "domain_quorvel/cli/app.hpp"

#include <gtest/gtest.h>

#include "domain_quorvel/config.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
using dq_test::contains;
using dq_test::TempDir;

namespace {

using RunResult = dq_test::CliRun;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { config::initialize_at(home_.path()); }

    RunResult run(std::vector<std::string> args, int width = 100) {
        return dq_test::run_cli(args, width);
    }

    TempDir home_;
};

}  // namespace

TEST_F(CliTest, RootHelpListsEveryCommandInOrderAndCreatesNoDirectory) {
    auto r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "AI-Powered Domain Quorvel & Intelligence Tool"));
    EXPECT_TRUE(contains(r.out, "Usage: domainquorvel [OPTIONS] COMMAND [ARGS]..."));
    EXPECT_TRUE(contains(r.out, "-V"));
    EXPECT_TRUE(contains(r.out, "Enable debug logging"));
    size_t last = 0;
    for (const char* name : {"check", "batch", "history", "suggest", "estimate", "compare", "buy",
                             "gui", "menu", "watchlist"}) {
        auto pos = r.out.find(std::string("│ ") + name + " ");
        ASSERT_NE(pos, std::string::npos) << name;
        EXPECT_GT(pos, last) << name;
        last = pos;
    }
    EXPECT_FALSE(std::filesystem::exists(home_ / "database"));
    EXPECT_FALSE(std::filesystem::exists(home_ / "exports"));
}

TEST_F(CliTest, CommandHelpShowsArgumentsOptionsAndDefaults) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> texts;
    };
    for (const auto& c : std::vector<Case>{
             {{"check", "--help"},
              {"Check if a domain name is available.", "Domain name to check (e.g., example.com)",
               "--variants", "-v", "Check all common TLD variants", "[OPTIONS] DOMAIN"}},
             {{"batch", "--help"}, {"Batch check domains from a text file.",
                                    "Path to text file with one domain per line"}},
             {{"suggest", "--help"},
              {"Get AI-powered domain name suggestions.", "[default: technology]",
               "[default: modern]", "[default: 10]", "Also check availability (slower)", "-c"}},
             {{"buy", "--help"}, {"Get Hostinger purchase link and price estimate for a domain."}},
             {{"watchlist", "--help"}, {"Manage your domain watchlist", "add", "list", "remove",
                                        "export", "stats"}},
             {{"watchlist", "add", "--help"},
              {"Add a domain to your watchlist.", "[default: 3]", "[1<=x<=5]", "Priority 1-5",
               "[default: watching]", "Notes about this domain"}},
             {{"watchlist", "list", "--help"}, {"--sort", "[default: priority]", "Filter by tag"}},
             {{"watchlist", "export", "--help"}, {"Export format: csv or json", "[default: csv]",
                                                  "Output file path"}},
         }) {
        auto r = run(c.args, 140);
        EXPECT_EQ(r.status, 0) << c.args[0];
        for (const auto& text : c.texts) EXPECT_TRUE(contains(r.out, text)) << text << "\n" << r.out;
    }
    // A command's help runs the root step, so the data directories exist afterwards.
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "database"));
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {{"nosuch"}, "No such command 'nosuch'."},
             {{"--nosuch"}, "No such option: --nosuch"},
             {{"check"}, "Missing argument 'DOMAIN'."},
             {{"check", "a.com", "--bogus"}, "No such option: --bogus"},
             {{"check", "a.com", "b.com"}, "Got unexpected extra argument (b.com)"},
             {{"watchlist"}, "Missing command."},
             {{"watchlist", "bogus"}, "No such command 'bogus'."},
             {{"check", "-b"}, "No such option: -b"},
             {{"watchlist", "add", "-x"}, "No such option: -x"},
             {{"watchlist", "add", "example.com", "--priority", "6"},
              "Invalid value for '--priority' / '-p': 6 is not in the range 1<=x<=5."},
             {{"watchlist", "add", "example.com", "-p", "0"}, "0 is not in the range 1<=x<=5."},
             {{"suggest", "ai", "--count", "ten"},
              "Invalid value for '--count' / '-n': 'ten' is not a valid integer."},
             {{"suggest", "ai", "-n"}, "Option '-n' requires an argument."},
             {{"check", "--verbose", "a.com"}, "No such option: --verbose"},
         }) {
        auto r = run(c.args, 140);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_TRUE(contains(r.err, c.message)) << c.message << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, "Usage: domainquorvel")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTest, ShortFormsAndRootVerboseParse) {
    // -V belongs to the root, -v to check; a domain that looks like a command is an argument.
    EXPECT_NE(run({"-V", "estimate", "example.com"}).status, 2);
    EXPECT_NE(run({"estimate", "menu"}).status, 2);
    EXPECT_NE(run({"watchlist", "add", "x.com", "-p", "5", "-t", "a,b", "-n", "note", "-s", "owned"}).status, 2);
    EXPECT_NE(run({"watchlist", "list", "-s", "owned", "-t", "x", "--sort", "name"}).status, 2);
    EXPECT_NE(run({"watchlist", "export", "-f", "json", "-o", (home_ / "x.json").string()}).status, 2);
}

TEST_F(CliTest, BareRunShowsHelpUntilTheWindowExists) {
    auto r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Usage: domainquorvel"));
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "exports"));
}

TEST_F(CliTest, CommandsOfLaterReleasesSaySoAndExitWithOne) {
    auto r = run({"gui"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "not available")) << r.out;
}
