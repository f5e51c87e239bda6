// The manual page is made from the command tree and the settings table: every
// command, option and setting is in it, man(7) reads it without a complaint, and
// the README's settings table names the same settings.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "core/foundation/config.hpp"
#include "support/test_support.hpp"
#include "terminal/app.hpp"
#include "terminal/manual.hpp"

namespace {

using namespace domain_quorvel;
using dq_test::TempDir;

std::string manual_page() { return cli::manual::page(cli::command_tree(), VERSION, "2026-12-16"); }

TEST(ManualPage, ListsEveryCommandOptionAndSetting) {
    const std::string page = manual_page();
    std::function<void(const cli::CommandSpec&, std::string)> visit = [&](const cli::CommandSpec& cmd,
                                                                          std::string words) {
        if (cmd.subcommands.empty()) {
            EXPECT_NE(page.find(".SS " + words), std::string::npos) << words;
        }
        for (const auto& o : cmd.options) {
            EXPECT_NE(page.find(cli::manual::escaped(o.long_name)), std::string::npos) << words << " " << o.long_name;
        }
        for (const auto& sub : cmd.subcommands) visit(sub, words + " \\fB" + sub.name + "\\fR");
    };
    visit(cli::command_tree(), "\\fBdomainquorvel\\fR");
    for (const auto& s : config::setting_docs()) {
        EXPECT_NE(page.find(cli::manual::escaped(s.name)), std::string::npos) << s.name;
    }
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH COMMANDS", ".SH ENVIRONMENT", ".SH FILES",
                                ".SH EXIT STATUS"}) {
        EXPECT_NE(page.find(section), std::string::npos) << section;
    }
}

TEST(ManualPage, EscapesWhatManWouldReadAsMarkup) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"--tlds", "\\-\\-tlds"},
        {"C:\\path", "C:\\epath"},
        {".env beside it", "\\&.env beside it"},
        {"'quoted", "\\&'quoted"},
        {"plain text", "plain text"},
        {"a — b", "a \\[u2014] b"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(cli::manual::escaped(text), expected) << text;
}

// groff reads the page with every warning on and has nothing to say.
TEST(ManualPage, GroffReadsItWithoutAWarning) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    TempDir dir;
    const auto page = dir.write("domainquorvel.1", manual_page());
    const auto warnings = dir.path() / "warnings.txt";
    const std::string command = "groff -man -Tutf8 -ww -Wbreak -z '" + page.string() + "' 2>'" + warnings.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dq_test::read_file(warnings), "");
}

// The README's table and the program's own list of settings name the same ones.
TEST(ManualPage, ReadmeListsTheSameSettings) {
    const std::string readme = dq_test::read_file(std::filesystem::path(DQ_TEST_SOURCE_DIR) / "README.md");
    const auto start = readme.find("| Variable | Default | Meaning |");
    ASSERT_NE(start, std::string::npos);
    std::set<std::string> in_readme;
    std::istringstream rows(readme.substr(start));
    std::string row;
    std::getline(rows, row);
    std::getline(rows, row);
    while (std::getline(rows, row) && row.starts_with("|")) {
        const std::string first = row.substr(1, row.find('|', 1) - 1);
        for (size_t at = first.find('`'); at != std::string::npos; at = first.find('`', at)) {
            const size_t end = first.find('`', at + 1);
            in_readme.insert(first.substr(at + 1, end - at - 1));
            at = end + 1;
        }
    }
    std::set<std::string> documented;
    for (const auto& s : config::setting_docs()) {
        std::string names(s.name);
        for (size_t at = 0; at != std::string::npos;) {
            const size_t comma = names.find(", ", at);
            documented.insert(names.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            at = comma == std::string::npos ? comma : comma + 2;
        }
    }
    EXPECT_EQ(in_readme, documented);
}

}  // namespace
