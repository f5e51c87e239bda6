#include <gtest/gtest.h>

#include "core/foundation/config.hpp"
#include "core/intelligence/dns_resolver.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace intel = domain_quorvel::intelligence;
using dq_test::ScopedEnv;
using dq_test::TempDir;

namespace {

const char* REGISTERED =
    "Domain Name: EXAMPLE.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Registrar URL: http://www.example-registrar.com\r\n"
    "Updated Date: 2024-07-01T10:00:00Z\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\r\n"
    "Domain Status: clientDeleteProhibited https://icann.org/epp#clientDeleteProhibited\r\n"
    "Domain Status: clientTransferProhibited https://icann.org/epp#clientTransferProhibited\r\n"
    "Name Server: A.IANA-SERVERS.NET\r\n"
    "Name Server: B.IANA-SERVERS.NET\r\n"
    "DNSSEC: signedDelegation\r\n";

// Answers the blacklist questions so that no query leaves the machine.
class ListedIn : public intel::Resolver {
public:
    explicit ListedIn(std::string host) : host_(std::move(host)) {}
    std::vector<intel::Ipv4Address> resolve_ipv4(const std::string& host) const override {
        asked.push_back(host);
        if (host == host_) return {intel::parse_ipv4("127.0.1.2")};
        throw intel::DnsError("Name or service not known");
    }
    mutable std::vector<std::string> asked;

private:
    std::string host_;
};

class HistoryCommand : public ::testing::Test {
protected:
    HistoryCommand()
        : whois_env_("DOMAIN_QUORVEL_WHOIS_SERVER", whois_.address()),
          rdap_env_("DOMAIN_QUORVEL_RDAP_URL", rdap_.url()),
          zones_env_("DOMAIN_QUORVEL_DNSBL_ZONES", "dbl.test,spam.test") {
        config::initialize_at(home_.path());
        whois_.set_default_reply("No match for domain.\r\n");
        intel::set_default_resolver(resolver_);
    }
    ~HistoryCommand() override { intel::set_default_resolver(nullptr); }

    struct Result {
        int status;
        std::string out;
    };
    Result run(std::vector<std::string> args) {
        auto r = dq_test::run_cli(args, 100);
        return {r.status, r.out + r.err};
    }

    TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    ScopedEnv whois_env_, rdap_env_, zones_env_;
    std::shared_ptr<ListedIn> resolver_ = std::make_shared<ListedIn>("example.com.spam.test");
};

using dq_test::contains;

}  // namespace

TEST_F(HistoryCommand, RegisteredNameGetsTheFullReport) {
    whois_.reply("example.com", REGISTERED);
    auto r = run({"history", "https://www.Example.com/"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("\nAnalyzing history for: example.com\n\n", 0), 0u) << r.out;
    for (const char* part : {
             " Registration Info ",
             "│ Domain:  example.com ",
             "│ Registrar:  Example Registrar, Inc. ",
             "│ Registrar URL:  http://www.example-registrar.com ",
             "│ DNSSEC:  signedDelegation ",
             "│ Created              │ 1995-08-14 04:00:00+00:00 ",
             "│ Last Updated         │ 2024-07-01T10:00:00Z ",
             "│ Expires              │ 2030-08-13 04:00:00+00:00 ",
             "│   - a.iana-servers.net ",
             "│   - clientDeleteProhibited ",
             "│   - clientTransferProhibited ",
             "│   FLAGGED on spam.test ",
         }) {
        EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
    }
    EXPECT_TRUE(contains(r.out, "│ Age                  │ ")) << r.out;
    EXPECT_TRUE(contains(r.out, " days) ")) << r.out;
    EXPECT_FALSE(contains(r.out, "FLAGGED on dbl.test"));
    EXPECT_TRUE(r.out.ends_with("╯\n\n")) << r.out;  // a blank line after the report
    EXPECT_EQ(resolver_->asked,
              (std::vector<std::string>{"example.com.dbl.test", "example.com.spam.test"}));
    EXPECT_EQ(rdap_.requests(), 0);
}

TEST_F(HistoryCommand, FreeNameWithoutTldGetsDotCom) {
    auto r = run({"history", "freename"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Analyzing history for: freename.com\n")) << r.out;
    EXPECT_TRUE(contains(r.out, " Domain History ")) << r.out;
    EXPECT_TRUE(
        contains(r.out, "freename.com is not registered. It may be available for purchase!"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Registration Info"));
    EXPECT_TRUE(resolver_->asked.empty());
    EXPECT_EQ(whois_.queries().back(), "freename.com");
}

TEST_F(HistoryCommand, FailedLookupIsNotPresentedAsFree) {
    whois_.reply("busy.com",
                 "Your connection limit exceeded. Please slow down and try again later.\r\n");
    rdap_.set("busy.com", {503, "", false});
    auto r = run({"history", "busy.com"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, " Domain History ")) << r.out;
    EXPECT_TRUE(contains(r.out, "Could not look up busy.com: WHOIS: ")) << r.out;
    EXPECT_TRUE(contains(r.out, "RDAP returned HTTP 503")) << r.out;
    EXPECT_TRUE(contains(r.out, "Its registration status is unknown; try again later.")) << r.out;
    EXPECT_FALSE(contains(r.out, "available for purchase")) << r.out;
    EXPECT_TRUE(resolver_->asked.empty());
}

TEST_F(HistoryCommand, HelpAndMissingArgument) {
    auto help = run({"history", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Show domain history and intelligence report.")) << help.out;
    EXPECT_TRUE(contains(help.out, "Domain to analyze")) << help.out;
    auto missing = run({"history"});
    EXPECT_NE(missing.status, 0);
}
