// The completion scripts, loaded by the real shells.
#include "terminal/completion.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "support/cli_runner.hpp"
#include "support/test_support.hpp"
#include "terminal/app.hpp"

namespace cli = domain_quorvel::cli;
using dq_test::TempDir;

namespace {

struct Shell {
    int status;
    std::string out;
};

// Runs a shell command line (words already quoted) and collects its output.
Shell run_shell(const std::string& command_line) {
    Shell r{-1, {}};
    FILE* p = popen((command_line + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    r.status = pclose(p);
    return r;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // fish prints "value<TAB>description"
        out.push_back(line.substr(0, line.find('\t')));
    }
    return out;
}

bool has(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

class Completion : public ::testing::Test {
protected:
    std::filesystem::path script_file(const std::string& shell) {
        auto text = cli::completion::script(cli::command_tree(), shell);
        EXPECT_TRUE(text.has_value());
        return dir_.write("completion." + shell, text.value_or(""));
    }
    TempDir dir_;
};

// A command line being typed (the last word is the one to complete) and words
// that must and must not be offered.
struct Case {
    std::vector<std::string> words;
    std::vector<std::string> offered;
    std::vector<std::string> not_offered;
};

const std::vector<Case> CASES = {
    {{""}, {"check", "batch", "watchlist", "completion"}, {"add", "--help"}},
    {{"-"}, {"--verbose", "--version", "--help"}, {"check"}},
    {{"watchlist", ""}, {"add", "list", "remove", "export", "stats"}, {"check"}},
    {{"watchlist", "add", "x.com", "--status", ""}, {"watching", "to_buy", "owned", "expired", "sold"}, {}},
    {{"watchlist", "add", "x.com", "-s", "o"}, {"owned"}, {"watching"}},
    {{"watchlist", "list", "--sort", ""}, {"priority", "estimated_value"}, {}},
    {{"watchlist", "export", "-"}, {"--format", "--output", "--help"}, {"--status"}},
    {{"suggest", "ai", "--style", ""}, {"modern", "brandable"}, {}},
    {{"check", "--"}, {"--variants", "--help"}, {"--status"}},
    {{"brand", "acme", "--"}, {"--wide", "--dictionary", "--dns", "--export"}, {"--output"}},
    {{"brand", "acme", "--export", ""}, {"csv"}, {"pdf", "json"}},
    {{"completion", ""}, {"bash", "zsh", "fish"}, {}},
};

std::string shell_quoted(const std::string& word) {
    std::string s = "'";
    for (char c : word) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

// The words a shell offered (one per line of `r.out`) against what the case wants.
void expect_offers(const Case& c, const Shell& r, const std::string& line) {
    ASSERT_EQ(r.status, 0) << line << "\n" << r.out;
    auto offered = lines(r.out);
    for (const auto& w : c.offered) EXPECT_TRUE(has(offered, w)) << line << " -> " << w << "\n" << r.out;
    for (const auto& w : c.not_offered) EXPECT_FALSE(has(offered, w)) << line << " -> " << w;
}

// The command line in double quotes, word by word, for a single-quoted shell script.
std::string double_quoted_words(const Case& c) {
    std::string line = "domainquorvel";
    for (const auto& w : c.words) line += " \"" + w + "\"";
    return line;
}

}  // namespace

TEST(CompletionScript, MadeForTheThreeShellsOnly) {
    auto tree = cli::command_tree();
    for (auto shell : cli::completion::SHELLS) {
        auto text = cli::completion::script(tree, shell);
        ASSERT_TRUE(text.has_value()) << shell;
        EXPECT_NE(text->find("domainquorvel"), std::string::npos);
    }
    EXPECT_FALSE(cli::completion::script(tree, "tcsh").has_value());

    auto r = dq_test::run_cli({"completion", "fish"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, *cli::completion::script(tree, "fish"));
    r = dq_test::run_cli({"completion", "tcsh"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'tcsh' is not one of 'bash', 'zsh', 'fish'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(Completion, BashOffersCommandsOptionsAndValues) {
    auto file = script_file("bash");
    for (const auto& c : CASES) {
        const std::string line = double_quoted_words(c);
        auto r = run_shell(fmt::format(
            "bash --norc --noprofile -c 'source \"$0\"; COMP_WORDS=({}); COMP_CWORD={}; "
            "_domainquorvel_complete; printf \"%s\\n\" \"${{COMPREPLY[@]}}\"' {}",
            line, c.words.size(), shell_quoted(file.string())));
        expect_offers(c, r, line);
    }
}

TEST_F(Completion, FishOffersCommandsOptionsAndValues) {
    auto file = script_file("fish");
    for (const auto& c : CASES) {
        std::string line = "domainquorvel";
        for (const auto& w : c.words) line += " " + w;
        auto r = run_shell(fmt::format("fish --no-config -c 'source $argv[1]; complete -C $argv[2]' {} {}",
                                       shell_quoted(file.string()), shell_quoted(line)));
        expect_offers(c, r, line);
    }
}

TEST_F(Completion, ZshOffersCommandsOptionsAndValues) {
    auto file = script_file("zsh");
    auto r = run_shell("zsh -n " + shell_quoted(file.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    // The completion system's own functions stand in as printers: what the script
    // hands them, kept to the words that start with the typed text as zsh keeps
    // them, is what zsh would offer.
    const std::string stubs =
        "compdef() { :; }; "
        "offer() { local w; for w; do [[ $w == ${cur}* ]] && print -r -- $w; done; return 0; }; "
        "compadd() { [[ $1 == -- ]] && shift; offer \"$@\"; }; "
        "_describe() { offer ${${(P)2}%%:*}; }; _files() { print FILES; }; _message() { :; }; ";
    for (const auto& c : CASES) {
        const std::string line = double_quoted_words(c);
        r = run_shell(fmt::format("zsh -f -c '{} source $1; words=({}); CURRENT={}; _domainquorvel' zsh {}",
                                  stubs, line, c.words.size() + 1, shell_quoted(file.string())));
        expect_offers(c, r, line);
    }
}

// A file name with a blank is offered whole, however the typed part is quoted.
TEST_F(Completion, FileNamesWithBlanksStayWhole) {
    auto file = script_file("bash");
    TempDir files;
    files.write("my names.txt", "example.com\n");
    files.write("my other.csv", "example.com\n");
    files.write("plain.txt", "example.com\n");
    struct Typed {
        std::string word;  // as COMP_WORDS holds it: quoting included
        std::vector<std::string> offered;
    };
    for (const Typed& t : std::vector<Typed>{
             {"my", {"my names.txt", "my other.csv"}},
             {"my\\ n", {"my names.txt"}},
             {"'my n", {"my names.txt"}},
             {"\"my n", {"my names.txt"}},
             {"pl", {"plain.txt"}},
         }) {
        // The word goes in through the environment, so that no shell reads it.
        auto r = run_shell(
            fmt::format("cd {} && WORD={} bash --norc --noprofile -c 'source \"$0\"; "
                        "COMP_WORDS=(domainquorvel batch \"$WORD\"); COMP_CWORD=2; "
                        "_domainquorvel_complete; printf \"%s\\n\" \"${{COMPREPLY[@]}}\"' {}",
                        shell_quoted(files.path().string()), shell_quoted(t.word),
                        shell_quoted(file.string())));
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> offered = lines(r.out);
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, t.offered) << t.word << "\n" << r.out;
    }

    // fish hands file names to its own completer, which keeps them whole.
    auto fish = run_shell(fmt::format(
        "cd {} && fish --no-config -c 'source $argv[1]; complete -C \"domainquorvel appraise my\\ "
        "n\"' {}",
        shell_quoted(files.path().string()), shell_quoted(script_file("fish").string())));
    EXPECT_EQ(lines(fish.out), std::vector<std::string>{"my names.txt"}) << fish.out;
}
