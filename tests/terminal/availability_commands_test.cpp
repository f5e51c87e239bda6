#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <tuple>

#include "terminal/menu.hpp"
#include "core/foundation/config.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace fs = std::filesystem;
using dq_test::contains;
using dq_test::ScopedEnv;
using dq_test::TempDir;

namespace {

bool strings_blank(const std::string& s) {
    return s.find_first_not_of(" \t") == std::string::npos;
}

const char* REGISTERED =
    "Domain Name: EXAMPLE.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\r\n";

class AvailabilityCommands : public ::testing::Test {
protected:
    AvailabilityCommands()
        : whois_env_("DOMAIN_QUORVEL_WHOIS_SERVER", whois_.address()),
          rdap_env_("DOMAIN_QUORVEL_RDAP_URL", rdap_.url()) {
        config::initialize_at(home_.path());
        whois_.set_default_reply("No match for domain.\r\n");
    }

    struct Result {
        int status;
        std::string out;
    };
    Result run(const std::vector<std::string>& args, int width = 100) {
        auto r = dq_test::run_cli(args, width);
        return {r.status, r.out + r.err};
    }

    TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    ScopedEnv whois_env_, rdap_env_;
};

}  // namespace

TEST_F(AvailabilityCommands, CheckPrintsTheRegisteredCard) {
    whois_.reply("example.com", REGISTERED);
    auto r = run({"check", "example.com"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out,
                         "\nChecking: example.com\n\n"
                         "  REGISTERED  example.com\n"
                         "  Registrar: Example Registrar, Inc.\n"
                         "  Created:   1995-08-14 04:00:00+00:00\n"
                         "  Expires:   2030-08-13 04:00:00+00:00\n"
                         "  Source: whois | "))
        << r.out;
    EXPECT_TRUE(r.out.size() > 3 && r.out.substr(r.out.size() - 4) == "ms\n\n") << r.out;
}

TEST_F(AvailabilityCommands, CheckNormalisesAndDefaultsToCom) {
    auto bare = run({"check", "example"});
    EXPECT_TRUE(contains(bare.out, "No TLD specified, defaulting to: example.com\n")) << bare.out;
    EXPECT_TRUE(contains(
        bare.out, "  AVAILABLE  example.com\n  This domain is available for registration!\n"));

    auto url = run({"check", "https://www.Example.com/"});
    EXPECT_FALSE(contains(url.out, "No TLD specified"));
    EXPECT_TRUE(contains(url.out, "Checking: example.com\n"));

    auto pasted = run({"check", "https://example.com/pricing"});
    EXPECT_EQ(pasted.status, 0);
    EXPECT_TRUE(contains(pasted.out, "Checking: example.com\n")) << pasted.out;
    EXPECT_EQ(whois_.queries().back(), "example.com");
}

// Whatever the command, a text that is not a domain name is refused before any
// lookup, score or store: one message with the reason, exit status 1.
TEST_F(AvailabilityCommands, NamesThatAreNotDomainNamesAreNeverUsed) {
    struct Case {
        std::string name;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"", "(empty name)"},
        {"   ", "(empty name)"},
        {"a.com..", "(ends with a dot)"},
        {"example.com:8080", "(contains the character ':')"},
        {"user@example.com", "(contains the character '@')"},
        {"not a domain at all", "(contains a blank)"},
        {"exa_mple.com", "(contains the character '_')"},
        {std::string(74, 'a') + ".com", "(label longer than 63 characters)"},
        {"example.com\nfreebar.com", "(contains a control character)"},
        {"bad\abell.com", "(contains a control character)"},
        {"xn--zz.com", "(label 'xn--zz' is not a valid internationalised name"},
    };
    const std::vector<std::vector<std::string>> commands{
        {"check"}, {"check", "-v"}, {"estimate"}, {"buy"}, {"history"}, {"watchlist", "add"}};
    for (const auto& c : cases) {
        for (const auto& command : commands) {
            std::vector<std::string> args = command;
            args.insert(args.begin() + (command[0] == "watchlist" ? 2 : 1), c.name);
            auto r = run(args);
            std::replace(r.out.begin(), r.out.end(), '\n', ' ');  // long names wrap
            const std::string where = command[0] + " '" + c.name + "'\n" + r.out;
            EXPECT_EQ(r.status, 1) << where;
            EXPECT_TRUE(contains(r.out, "Not a valid domain name: ")) << where;
            EXPECT_TRUE(contains(r.out, c.reason)) << where;
            EXPECT_FALSE(contains(r.out, "AVAILABLE")) << where;
        }
        auto compared = run({"compare", "example.com," + c.name + ",example.io"}, 200);
        if (!strings_blank(c.name)) {  // a blank piece is dropped, as before
            EXPECT_EQ(compared.status, 1) << c.name << "\n" << compared.out;
            EXPECT_TRUE(contains(compared.out, "Not a valid domain name: ")) << compared.out;
        }
    }
    EXPECT_EQ(whois_.query_count(), 0u);
    EXPECT_TRUE(contains(run({"check", "not a domain at all"}).out,
                         "Not a valid domain name: not a domain at all.com (contains a blank)\n"));
    // what a refused name holds shows on one line
    EXPECT_TRUE(contains(run({"check", "example.com\nfreebar.com\x1b[2J"}).out,
                         "Not a valid domain name: example.com\\nfreebar.com\\x1b[2j (contains a "
                         "control character)\n"));
    auto listed = run({"watchlist", "list"});
    EXPECT_TRUE(contains(listed.out, "Watchlist is empty.")) << listed.out;

    // compare keeps scoring a bare label, without a TLD
    auto bare = run({"compare", "example,example.io"});
    EXPECT_EQ(bare.status, 0) << bare.out;
}

TEST_F(AvailabilityCommands, WatchlistStoresThePastedAddressAsItsHost) {
    auto r = run({"watchlist", "add", "http://www.Up2.com/path?x=1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Added up2.com to watchlist")) << r.out;
    auto listed = run({"watchlist", "list"});
    EXPECT_TRUE(contains(listed.out, "│ up2.com ")) << listed.out;
}

TEST_F(AvailabilityCommands, CheckReportsBothFailuresAndExitsWithOne) {
    whois_.reply("busy.com", "Your connection limit exceeded. Please slow down and try again later.\r\n");
    rdap_.set("busy.com", {503, "", false});
    auto r = run({"check", "busy.com"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "  ERROR  busy.com\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "RDAP: RDAP returned HTTP 503")) << r.out;
}

TEST_F(AvailabilityCommands, VariantsTableHasFiveRowsAndNoSourceLine) {
    whois_.reply("example.com", REGISTERED);
    auto r = run({"check", "example.com", "-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Checking variants for: example.com\n"));
    size_t last = 0;
    for (const char* name : {"example.com", "example.ai", "example.net", "example.org", "example.io"}) {
        auto pos = r.out.find(std::string("│ ") + name + " ");
        ASSERT_NE(pos, std::string::npos) << name << "\n" << r.out;
        EXPECT_GT(pos, last);
        last = pos;
    }
    EXPECT_TRUE(contains(r.out, "REGISTERED"));
    EXPECT_TRUE(contains(r.out, "Example Registrar, Inc."));
    EXPECT_FALSE(contains(r.out, "Source:"));
}

TEST_F(AvailabilityCommands, BatchReadsNamesSkipsCommentsAndNumbersRows) {
    whois_.reply("example.com", REGISTERED);
    auto file = home_.write("names.txt", "# list\n\nexample.com\r\n  https://example.io/  \n");
    auto r = run({"batch", file.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Batch checking 2 domains...\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Checking domains..."));
    EXPECT_TRUE(contains(r.out, "2/2"));
    EXPECT_TRUE(contains(r.out, "│ 1    │ example.com")) << r.out;
    EXPECT_TRUE(contains(r.out, "│ 2    │ example.io")) << r.out;
    EXPECT_TRUE(contains(r.out, "Results: 1 available, 1 taken\n"));
    EXPECT_EQ(whois_.query_count(), 2u);
}

TEST_F(AvailabilityCommands, BatchShowsInvalidLinesAsErrorRowsWithoutLookingThemUp) {
    whois_.reply("example.com", REGISTERED);
    // A bare label gets ".com" (the last two lines), which makes "example" a repeat.
    auto file = home_.write(
        "names.txt", "example.com\nexample.com:8080\nnot a domain\nexample.io\nexample\nfresh\n");
    auto r = run({"batch", file.string()}, 160);
    EXPECT_EQ(r.status, 1) << r.out;  // names were left without a verdict
    EXPECT_TRUE(contains(r.out, "Batch checking 5 domains...\n1 repeated name checked once.\n"))
        << r.out;
    auto row = [&r](int n) {
        const auto at = r.out.find("│ " + std::to_string(n) + " ");
        return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
    };
    EXPECT_TRUE(contains(row(1), "│ example.com ") && contains(row(1), "REGISTERED")) << r.out;
    for (const auto& [n, name, reason] : std::vector<std::tuple<int, std::string, std::string>>{
             {2, "example.com:8080", "(contains the character ':')"},
             {3, "not a domain", "(contains a blank)"}}) {
        const std::string line = row(n);
        EXPECT_TRUE(contains(line, "│ " + name + " ")) << line;
        EXPECT_TRUE(contains(line, " ERROR ")) << line;
        EXPECT_TRUE(
            contains(line, "│ Line " + std::to_string(n) + ": Not a valid domain name " + reason))
            << line;
        EXPECT_TRUE(contains(line, "│ -  ")) << line;  // no source, no time: never looked up
    }
    EXPECT_TRUE(contains(row(4), "│ example.io ") && contains(row(4), "AVAILABLE")) << r.out;
    EXPECT_TRUE(contains(row(5), "│ fresh.com ") && contains(row(5), "AVAILABLE")) << r.out;
    EXPECT_TRUE(contains(r.out, "Results: 2 available, 1 taken, 2 could not be checked\n"))
        << r.out;
    auto queries = whois_.queries();
    std::sort(queries.begin(), queries.end());
    EXPECT_EQ(queries, (std::vector<std::string>{"example.com", "example.io", "fresh.com"}));
}

TEST_F(AvailabilityCommands, BatchInputErrorsExitWithOne) {
    auto missing = run({"batch", (home_ / "nope.txt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.out, "File not found: " + (home_ / "nope.txt").string()));

    auto comments = run({"batch", home_.write("c.txt", "# one\n   # two\n\n").string()});
    EXPECT_EQ(comments.status, 1);
    EXPECT_TRUE(contains(comments.out, "No domains found in file."));

    // Text that is not UTF-8 and a folder: one clean line, as appraise says it.
    const auto binary = home_.write("b.bin", std::string("\xff\xfe\x00\x01", 4));
    const auto latin = home_.write("latin.txt", "caf\xe9.com\nm\xfcnchen.de\n");
    for (const auto& [path, why] :
         std::vector<std::pair<fs::path, std::string>>{{binary, "it is not UTF-8 text"},
                                                       {latin, "it is not UTF-8 text"},
                                                       {home_.path(), "it is a directory"}}) {
        auto r = run({"batch", path.string()});
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_EQ(r.out, "Cannot read '" + path.string() + "': " + why + "\n") << r.out;
        EXPECT_FALSE(contains(r.out, "Unhandled")) << r.out;
    }
    EXPECT_EQ(whois_.query_count(), 0u);
}

// A name without a verdict (WHOIS refused, RDAP rate-limited) makes the command exit
// with 1; it is counted apart, and its row says why, RDAP's part included.
TEST_F(AvailabilityCommands, NamesLeftWithoutAVerdictAreCountedApartAndExitWithOne) {
    const char* refusal = "WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\r\n";
    whois_.reply("example.com", REGISTERED);
    whois_.reply("limited.com", refusal);
    rdap_.set("limited.com", {429, "", false});
    // The server named in DOMAIN_QUORVEL_RDAP_URL answers for itself: its own 404
    // says the name is not registered.
    whois_.reply("quiet.io", refusal);
    rdap_.set("quiet.io", {404, "", false});
    const std::string why = "refused the query: WHOIS LIMIT EXCEEDED";
    const std::string rdap_part = " | RDAP: RDAP returned HTTP 429";
    const auto list = home_.write("names.txt", "example.com\nlimited.com\nquiet.io\n").string();
    const std::string counted = "Results: 1 available, 1 taken, 1 could not be checked\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> shown;
    };
    for (const auto& c : std::vector<Case>{
             {{"check", "limited.com"}, 1, {"  ERROR  limited.com\n", why, rdap_part}},
             {{"check", "limited.com", "--json"}, 1, {"\"status\": \"error\"", rdap_part}},
             {{"check", "quiet.io"}, 0, {"  AVAILABLE  quiet.io\n", "Source: rdap"}},
             {{"check", "example.com", "limited.com", "quiet.io"}, 1, {counted, why, rdap_part}},
             {{"check", "example.com", "limited.com", "quiet.io", "--json"}, 1, {rdap_part}},
             {{"batch", list}, 1, {counted, why, rdap_part}},
             {{"batch", list, "--json"}, 1, {rdap_part}},
             {{"check", "example.com", "quiet.io"}, 0, {"Results: 1 available, 1 taken\n"}},
         }) {
        auto r = run(c.args, 250);  // wide enough that no reason wraps
        const std::string where = fmt::format("{}\n{}", fmt::join(c.args, " "), r.out);
        EXPECT_EQ(r.status, c.status) << where;
        for (const auto& text : c.shown)
            EXPECT_TRUE(contains(r.out, text)) << text << "\n" << where;
    }
}

TEST_F(AvailabilityCommands, TheLongBatchWarningCountsTheBusiestServer) {
    // 21 names for each of two servers: each server's 21st waits two minutes, side
    // by side (one limit for all 42 would make it four). Ctrl-C with the first query
    // ends the batch; the warning came before it.
    dq_fakes::FakeWhoisServer io;
    ScopedEnv no_override("DOMAIN_QUORVEL_WHOIS_SERVER", std::nullopt);
    ScopedEnv servers("DOMAIN_QUORVEL_WHOIS_SERVERS",
                      "com=" + whois_.address() + ", .io=" + io.address());
    config::initialize_at(home_.path());
    std::string list;
    for (int i = 1; i <= 21; ++i) list += fmt::format("name{0}.com\nname{0}.io\n", i);
    std::atomic<bool> taken{false};
    const auto interrupt = [&](const std::string&, size_t number) {
        if (number == 1) taken = domain_quorvel::cli::interruption::deliver();
    };
    whois_.on_query(interrupt);
    auto r = run({"batch", home_.write("two.txt", list).string()});
    EXPECT_TRUE(contains(r.out,
                         "This batch will take at least 2m 00s: each WHOIS server allows "
                         "10 lookups per 60 seconds.\n"))
        << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(taken);
    // No server was asked past its first minute's ten.
    EXPECT_LE(io.query_count(), 10u);
    EXPECT_LE(whois_.query_count(), 10u);
}

TEST_F(AvailabilityCommands, CtrlCDuringABatchShowsTheAnsweredNamesAndExitsWithOne) {
    // 25 names: ten fit the WHOIS rate limit at once, the rest would wait for the
    // next two minutes.
    // Ctrl-C comes (as the signal handler delivers it) with the tenth query.
    std::string list;
    for (int i = 1; i <= 25; ++i) list += "name" + std::to_string(i) + ".com\n";
    whois_.reply("name1.com", REGISTERED);
    std::atomic<bool> taken{false};
    whois_.on_query([&](const std::string&, size_t number) {
        if (number == 10) taken = domain_quorvel::cli::interruption::deliver();
    });
    auto r = run({"batch", home_.write("many.txt", list).string()});
    EXPECT_TRUE(taken);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "This batch will take at least 2m 00s: each WHOIS server allows "
                         "10 lookups per 60 seconds.\n"))
        << r.out;

    // No lookup starts after the interruption; the rate-limit waits end at once.
    EXPECT_EQ(whois_.query_count(), 10u);
    // Rows only for names that were answered, in input order and with their places
    // in the list; the rest are counted. (Which ten got through the rate limit, and
    // whether the last answers arrived before the interruption, varies.)
    const auto queried = whois_.queries();
    size_t rows = 0, at = 0;
    bool first_shown = false;
    for (int i = 1; i <= 25; ++i) {
        const std::string name = "name" + std::to_string(i) + ".com";
        const std::string row =
            "│ " + std::to_string(i) + std::string(i < 10 ? 4 : 3, ' ') + "│ " + name + " ";
        size_t found = r.out.find(row);
        if (found == std::string::npos) continue;
        EXPECT_GT(found, at) << row;
        EXPECT_NE(std::find(queried.begin(), queried.end(), name), queried.end()) << name;
        at = found;
        ++rows;
        if (i == 1) first_shown = true;
    }
    EXPECT_GE(rows, 1u) << r.out;
    EXPECT_LE(rows, 10u) << r.out;
    const size_t taken_rows = first_shown ? 1 : 0;
    EXPECT_TRUE(contains(
        r.out, fmt::format("Results: {} available, {} taken\n", rows - taken_rows, taken_rows)))
        << r.out;
    EXPECT_TRUE(contains(r.out, fmt::format("Interrupted: {} domains not checked.\n", 25 - rows)))
        << r.out;

    // Outside a batch Ctrl-C is not taken (it ends the program, as before).
    EXPECT_FALSE(domain_quorvel::cli::interruption::deliver());
}

TEST_F(AvailabilityCommands, ShortBatchNeedsNoDurationWarning) {
    auto r = run({"batch", home_.write("few.txt", "a.com\nb.com\n").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(contains(r.out, "This batch will take")) << r.out;
    EXPECT_FALSE(contains(r.out, "elapsed")) << r.out;  // no times through a pipe
}
