// The `estimate` and `compare` commands, run in process.

#include <gtest/gtest.h>

#include "terminal/app.hpp"
#include "core/foundation/config.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace cli = domain_quorvel::cli;
namespace config = domain_quorvel::config;
using dq_test::CaptureConsole;
using dq_test::TempDir;

namespace {

using RunResult = dq_test::CliRun;

// Each test gets a fresh temporary home, and config is pointed at it before every run, so the
// commands find their data under it.
class ValuationCommands : public ::testing::Test {
protected:
    void SetUp() override { config::initialize_at(home_.path()); }

    // Runs the program in process with the given arguments and console width, and returns its exit
    // status and captured stdout and stderr.
    RunResult run(std::vector<std::string> args, int width = 120) {
        return dq_test::run_cli(args, width);
    }

    TempDir home_;
};

using dq_test::contains;

// The cells of the table row that mentions `name`, trimmed.
std::vector<std::string> row_of(const std::string& text, const std::string& name) {
    // The match needs a space after the name, so "example" does not match the "example.io" row.
    // When the row is the first line, rfind returns npos and adding one gives 0. An absent name
    // yields an empty vector.
    const auto at = text.find("│ " + name + " ");
    if (at == std::string::npos) return {};
    const auto begin = text.rfind('\n', at) + 1;
    const std::string line = text.substr(begin, text.find('\n', at) - begin);
    std::vector<std::string> cells;
    const std::string bar = "│";
    // Cells are the text between each pair of neighbouring bars, trimmed of spaces, so the outer
    // borders are not cells of their own. An all-space cell becomes an empty string, because both
    // erase calls then clear it.
    for (auto pos = line.find(bar); pos != std::string::npos;) {
        const auto next = line.find(bar, pos + bar.size());
        if (next == std::string::npos) break;
        std::string cell = line.substr(pos + bar.size(), next - pos - bar.size());
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
        pos = next;
    }
    return cells;
}

}  // namespace

// The scheme, trailing slash, case, surrounding spaces and www prefix are dropped, a bare name
// gets .com, and a non-ASCII name is kept. Some expected headlines stop after the value; since
// they are matched as substrings, the investment part is not checked there.
TEST_F(ValuationCommands, EstimateNormalisesTheNameAndDefaultsToCom) {
    struct Case {
        std::string argument;
        std::string headline;
    };
    for (const auto& c : std::vector<Case>{
             {"example",
              "example.com  |  Score: 63.8/100  |  Est. Value: $1,600.00  |  "
              "Investment: ****** (6/10)"},
             {"https://Example.IO/", "example.io  |  Score: 60.0/100  |  Est. Value: $1,200.00"},
             {"  WWW.Cloud.AI ",
              "cloud.ai  |  Score: 90.2/100  |  Est. Value: $27,000.00  |  "
              "Investment: ********* (9/10)"},
             {"café", "café.com  |  Score: 70.5/100  |  Est. Value: $4,000.00"},
             {"my-domain123.net", "my-domain123.net  |  Score: 53.0/100  |  Est. Value: $300.00"},
         }) {
        const auto r = run({"estimate", c.argument});
        EXPECT_EQ(r.status, 0) << c.argument;
        EXPECT_TRUE(contains(r.out, c.headline)) << c.argument << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "Domain Valuation"));
        // The output ends with the table's bottom corner and then one empty line.
        EXPECT_TRUE(r.out.ends_with("┘\n\n")) << "ends with a blank line";
        EXPECT_FALSE(contains(r.out, "No TLD specified")) << "the .com default is silent";
    }
}

// Empty pieces between commas are dropped. In the example.com row, 64 is the 63.8 score rounded,
// and the five cells after the stars are the Length, TLD, Keywords, Pronounceability and
// Brandability sub-scores.
TEST_F(ValuationCommands, CompareRanksTheNamesAsTyped) {
    auto r = run({"compare", "example.com, ,example.io"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Domain Comparison"));
    EXPECT_EQ(row_of(r.out, "example.com"),
              (std::vector<std::string>{"1", "example.com", "64", "$1,600", "******", "75", "100",
                                        "20", "65", "60"}));
    EXPECT_EQ(row_of(r.out, "example.io")[0], "2");
    EXPECT_TRUE(r.out.ends_with("┘\n\n"));

    // Separate names, as `check` takes them, or both forms at once: the same table.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compare", "example.com", "example.io"},
          std::vector<std::string>{"compare", "example.com,", "example.io"}}) {
        // Both argument forms must give the same output, byte for byte.
        const auto same = run(args);
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out, r.out);
    }

    // Without a TLD a name stays without one (TLD score 15); repeats are listed twice.
    r = run({"compare", "example,HTTPS://Example.io/,example.io"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(row_of(r.out, "example")[6], "15");
    EXPECT_EQ(row_of(r.out, "example")[0], "3");
    size_t rows = 0;
    for (size_t at = r.out.find("│ example.io "); at != std::string::npos;
         at = r.out.find("│ example.io ", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 2u);
}

// Fewer than two non-empty names after splitting on commas, whether across one argument or
// several, ends with status 1 and the message, and no table is printed.
TEST_F(ValuationCommands, CompareNeedsTwoNames) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"example.com"}, {","}, {" , ,"}, {"example.com,"}, {"example.com", ","}}) {
        std::vector<std::string> line{"compare"};
        line.insert(line.end(), args.begin(), args.end());
        const auto r = run(line);
        const std::string arg = args.front();
        EXPECT_EQ(r.status, 1) << arg;
        EXPECT_TRUE(contains(r.out, "Please provide at least 2 domains to compare.")) << arg;
        EXPECT_FALSE(contains(r.out, "Domain Comparison"));
    }
}

// With no name at all, the argument parser refuses the command with status 2, which is distinct
// from the status 1 given for too few names.
TEST_F(ValuationCommands, MissingArgumentIsAUsageError) {
    EXPECT_EQ(run({"estimate"}).status, 2);
    EXPECT_EQ(run({"compare"}).status, 2);
}
