#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "domain_quorvel/cli/menu.hpp"
#include "domain_quorvel/config.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
using dq_test::contains;
using dq_test::ScopedEnv;
using dq_test::TempDir;

namespace {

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
    Result run(const std::vector<std::string>& args) {
        auto r = dq_test::run_cli(args);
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

    auto odd = run({"check", "exa_mple.com"});
    EXPECT_FALSE(contains(odd.out, "No TLD specified"));
    EXPECT_TRUE(contains(odd.out, "Checking: exa_mple.com\n"));
    EXPECT_EQ(whois_.queries().back(), "exa_mple.com");
}

TEST_F(AvailabilityCommands, CheckReportsBothFailuresAndStillExitsZero) {
    whois_.reply("busy.com", "Your connection limit exceeded. Please slow down and try again later.\r\n");
    rdap_.set("busy.com", {503, "", false});
    auto r = run({"check", "busy.com"});
    EXPECT_EQ(r.status, 0);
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
    EXPECT_TRUE(contains(r.out, "Results: 1 available, 1 taken/other\n"));
    EXPECT_EQ(whois_.query_count(), 2u);
}

TEST_F(AvailabilityCommands, BatchInputErrorsExitWithOne) {
    auto missing = run({"batch", (home_ / "nope.txt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.out, "File not found: " + (home_ / "nope.txt").string()));

    auto comments = run({"batch", home_.write("c.txt", "# one\n   # two\n\n").string()});
    EXPECT_EQ(comments.status, 1);
    EXPECT_TRUE(contains(comments.out, "No domains found in file."));

    auto binary = run({"batch", home_.write("b.bin", std::string("\xff\xfe\x00\x01", 4)).string()});
    EXPECT_EQ(binary.status, 1);
    EXPECT_TRUE(contains(binary.out, "not UTF-8")) << binary.out;

    auto directory = run({"batch", home_.path().string()});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(whois_.query_count(), 0u);
}

TEST_F(AvailabilityCommands, CtrlCDuringABatchShowsTheAnsweredNamesAndExitsWithOne) {
    // 25 names: ten fit the WHOIS rate limit at once, the rest would wait 6 s each.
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
    EXPECT_TRUE(contains(r.out, "This batch will take at least 1m 30s: WHOIS lookups are limited "
                                "to 10 per 60 seconds.\n"))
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
    EXPECT_TRUE(contains(r.out, fmt::format("Results: {} available, {} taken/other\n",
                                            rows - taken_rows, taken_rows)))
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
