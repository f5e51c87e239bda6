// `check --dns-first` and `batch --dns-first` against the loopback DNS and WHOIS fakes.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/foundation/config.hpp"
#include "fakes/fake_dns_server.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
using dq_test::contains;
using dq_test::ScopedEnv;
using dq_test::TempDir;

namespace {

// The fake servers are declared before the three ScopedEnv members, and members are built in
// declaration order, so each environment variable is set from a server that already has its
// address; moving the env members above the fakes would read unbuilt objects.
class DnsFirstCommands : public ::testing::Test {
protected:
    DnsFirstCommands()
        : whois_env_("DOMAIN_QUORVEL_WHOIS_SERVER", whois_.address()),
          rdap_env_("DOMAIN_QUORVEL_RDAP_URL", rdap_.url()),
          dns_env_("DOMAIN_QUORVEL_DNS_SERVER", dns_.address()) {
        // The configuration is pointed at the temporary home before any command runs, so every run
        // in the test reads and writes there.
        config::initialize_at(home_.path());
        // Any name without its own reply gets a no-match answer, which the commands show as
        // AVAILABLE (free.com below).
        whois_.set_default_reply("No match for domain.\r\n");
        // taken.com is registered only in WHOIS and has no delegation, so with --dns-first it
        // still has to fall through to WHOIS.
        whois_.reply("taken.com",
                     "Domain Name: TAKEN.COM\r\nRegistrar: Example Registrar, Inc.\r\n"
                     "Creation Date: 1995-08-14T04:00:00Z\r\n");
        // dns1.com and dns2.com exist only in DNS; WHOIS would call them free, so a REGISTERED row
        // for them can only come from the DNS answer.
        dns_.delegate("dns1.com", {"ns1.host.net", "ns2.host.net"});
        dns_.delegate("dns2.com", {"ns1.host.net"});
    }

    // Both streams are joined so an expectation holds whichever stream the command prints the line
    // on.
    std::string out_of(const dq_test::CliRun& r) { return r.out + r.err; }

    // Sorted so the comparison does not depend on the order the lookups reached the fake.
    std::vector<std::string> whois_names() const {
        auto q = whois_.queries();
        std::sort(q.begin(), q.end());
        return q;
    }

    TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    dq_fakes::FakeDnsServer dns_;
    ScopedEnv whois_env_, rdap_env_, dns_env_;
};

// The table row that holds `name`.
std::string row_of(const std::string& out, const std::string& name) {
    // The leading "│ " and the trailing space make the match a whole table cell, so a name that
    // merely starts or ends with `name` is not taken for it; no such cell gives "".
    const auto at = out.find("│ " + name + " ");
    if (at == std::string::npos) return {};
    // When the cell is on the first line, rfind gives npos and npos + 1 wraps to 0, the start of
    // the text.
    const auto start = out.rfind('\n', at) + 1;
    // With no newline after the cell, find gives npos and substr keeps everything to the end.
    return out.substr(start, out.find('\n', at) - start);
}

}  // namespace

TEST_F(DnsFirstCommands, BatchAnswersDelegatedNamesFromDnsAndTheRestFromWhois) {
    auto file = home_.write("names.txt", "dns1.com\ntaken.com\nfree.com\ndns2.com\n");
    auto r = dq_test::run_cli({"batch", file.string(), "--dns-first"}, 100);
    const std::string out = out_of(r);
    EXPECT_EQ(r.status, 0) << out;
    for (const std::string name : {"dns1.com", "dns2.com"}) {
        const std::string row = row_of(out, name);
        EXPECT_TRUE(contains(row, "REGISTERED")) << out;
        EXPECT_TRUE(contains(row, "│ -  ")) << row;  // no registrar
        EXPECT_TRUE(contains(row, "│ dns ")) << row;
    }
    EXPECT_TRUE(contains(row_of(out, "taken.com"), "Example Registrar, Inc.")) << out;
    EXPECT_TRUE(contains(row_of(out, "taken.com"), "│ whois ")) << out;
    EXPECT_TRUE(contains(row_of(out, "free.com"), "AVAILABLE")) << out;
    // Row numbers follow the lines of names.txt: dns1.com was first and dns2.com fourth.
    EXPECT_TRUE(contains(row_of(out, "dns1.com"), "│ 1    │")) << out;  // input order kept
    EXPECT_TRUE(contains(row_of(out, "dns2.com"), "│ 4    │")) << out;
    EXPECT_TRUE(contains(out, "4/4")) << out;
    // Three taken: the two DNS answers plus taken.com from WHOIS.
    EXPECT_TRUE(contains(out, "Results: 1 available, 3 taken\n")) << out;
    // WHOIS is asked only for the two names DNS did not find delegated.
    EXPECT_EQ(whois_names(), (std::vector<std::string>{"free.com", "taken.com"}));
    // DNS is asked once for each of the four names.
    EXPECT_EQ(dns_.queries().size(), 4u);

    // Without the option DNS is never asked.
    auto plain = dq_test::run_cli({"batch", file.string()}, 100);
    EXPECT_EQ(plain.status, 0);
    // The count is still 4 after the plain run, so that run asked DNS nothing.
    EXPECT_EQ(dns_.queries().size(), 4u);
    EXPECT_TRUE(contains(row_of(out_of(plain), "dns1.com"), "│ whois ")) << out_of(plain);
}

TEST_F(DnsFirstCommands, CheckShowsNameServersForADnsAnswer) {
    auto r = dq_test::run_cli({"check", "dns1.com", "--dns-first"}, 100);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(out_of(r),
                         "  REGISTERED  dns1.com\n"
                         "  Name servers: ns1.host.net, ns2.host.net\n"
                         "  Source: dns | "))
        << out_of(r);
    // A DNS answer for `check` settles the name without a single WHOIS query.
    EXPECT_EQ(whois_.query_count(), 0u);

    // A name without NS records is looked up as always.
    auto free = dq_test::run_cli({"check", "free.com", "--dns-first"}, 100);
    EXPECT_TRUE(contains(out_of(free), "  AVAILABLE  free.com\n")) << out_of(free);
    EXPECT_TRUE(contains(out_of(free), "  Source: whois | ")) << out_of(free);

    // The variants of dns1 span several TLDs, but only dns1.com is delegated, so only its row is
    // sourced from dns.
    auto variants = dq_test::run_cli({"check", "dns1", "--variants", "--dns-first"}, 120);
    EXPECT_TRUE(contains(row_of(out_of(variants), "dns1.com"), "│ dns ")) << out_of(variants);
    EXPECT_TRUE(contains(row_of(out_of(variants), "dns1.io"), "│ whois ")) << out_of(variants);
}

TEST_F(DnsFirstCommands, HelpListsTheOption) {
    for (const char* command : {"check", "batch"}) {
        auto r = dq_test::run_cli({command, "--help"}, 100);
        EXPECT_TRUE(contains(r.out, "--dns-first")) << r.out;
    }
}
