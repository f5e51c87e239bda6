// The client over the network, against fake WHOIS servers on loopback; server choice and
// query forms.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/config.hpp"
#include "core/whois/whois_client.hpp"
#include "fakes/fake_whois_server.hpp"
#include "whois_test_support.hpp"

namespace {

using namespace domain_quorvel;
using namespace domain_quorvel::whois;
using namespace std::chrono_literals;
using dq_fakes::FakeWhoisServer;
using dq_whois_test::contains_checker_phrase;
using dq_whois_test::outcome_of;

const char* const REGISTERED =
    "   Domain Name: EXAMPLE.COM\r\n"
    "   Registrar: Example Registrar, Inc.\r\n"
    "   Creation Date: 1995-08-14T04:00:00Z\r\n"
    "   Registry Expiry Date: 2030-08-13T04:00:00Z\r\n"
    "   Name Server: A.IANA-SERVERS.NET\r\n"
    "   Name Server: B.IANA-SERVERS.NET\r\n";

// Keeps the configured server override out of the way (and restores it).
class WhoisClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = config::settings().WHOIS_SERVER;
        config::settings().WHOIS_SERVER.clear();
        clear_referral_cache();
    }
    void TearDown() override { config::settings().WHOIS_SERVER = saved_; }

    static WhoisOptions via(const FakeWhoisServer& server) {
        WhoisOptions o;
        o.server_override = server.address();
        o.connect_timeout = 2000ms;
        o.reply_timeout = 5000ms;
        return o;
    }

private:
    std::string saved_;
};

// ---- Server choice and query forms ----------------------------------------------------

TEST(WhoisServers, BuiltInTableCoversTheTldsTheProgramOffers) {
    std::vector<std::string> tlds;
    for (const auto& [tld, price] : config::TLD_PRICES) tlds.emplace_back(tld.substr(1));
    for (auto tld : config::DEFAULT_TLDS) tlds.emplace_back(tld.substr(1));
    for (const char* tld :
         {"com", "net",    "org",   "io",   "ai",  "co", "dev", "app", "xyz", "tech", "info",
          "me",  "online", "store", "site", "biz", "us", "uk",  "de",  "ca",  "au",   "fr",
          "nl",  "eu",     "in",    "ch",   "se",  "it", "es",  "jp",  "br",  "ru",   "pl",
          "cn",  "be",     "at",    "dk",   "no",  "fi", "cz",  "kr",  "mx",  "tv",   "cc"}) {
        tlds.emplace_back(tld);
    }
    for (const std::string& tld : tlds) {
        EXPECT_FALSE(builtin_server("example." + tld).empty()) << tld;
    }
}

TEST(WhoisServers, MostSpecificSuffixWins) {
    const std::array<std::pair<const char*, const char*>, 12> cases = {{
        {"example.com", "whois.verisign-grs.com"},
        {"EXAMPLE.COM", "whois.verisign-grs.com"},
        {"example.net", "whois.verisign-grs.com"},
        {"example.org", "whois.publicinterestregistry.org"},
        {"example.co.uk", "whois.nic.uk"},
        {"example.de", "whois.denic.de"},
        {"example.jp", "whois.jprs.jp"},
        {"example.co.za", "coza-whois.registry.net.za"},
        // Names sold by CentralNic under .com must not go to Verisign, which would
        // answer "No match" for them.
        {"shop.uk.com", "whois.centralnic.com"},
        {"a.b.us.com", "whois.centralnic.com"},
        {"example.zz", ""},
        {"com", ""},
    }};
    for (const auto& [name, host] : cases) EXPECT_EQ(builtin_server(name), host) << name;
}

TEST(WhoisServers, QueryFormsPerRegistry) {
    const std::array<std::array<const char*, 3>, 8> cases = {{
        {"whois.verisign-grs.com", "example.com", "domain example.com"},
        {"WHOIS.VERISIGN-GRS.COM", "example.net", "domain example.net"},
        {"ccwhois.verisign-grs.com", "example.cc", "domain example.cc"},
        {"tvwhois.verisign-grs.com", "example.tv", "domain example.tv"},
        {"whois.denic.de", "xn--bcher-kva.de", "-T dn,ace xn--bcher-kva.de"},
        {"whois.jprs.jp", "example.jp", "example.jp/e"},
        {"whois.nic.uk", "example.co.uk", "example.co.uk"},
        {"127.0.0.1", "example.com", "example.com"},
    }};
    for (const auto& [host, name, query] : cases) EXPECT_EQ(build_query(host, name), query);
}

TEST(WhoisServers, IanaReferral) {
    EXPECT_EQ(
        parse_iana_referral("% IANA WHOIS server\n\nrefer:        whois.nic.xyz\n\ndomain: XYZ\n"),
        "whois.nic.xyz");
    EXPECT_EQ(parse_iana_referral("domain: XYZ\nwhois:        whois.nic.xyz\n"), "whois.nic.xyz");
    EXPECT_EQ(parse_iana_referral("whois: a.example\nrefer: b.example\n"), "b.example");
    EXPECT_EQ(parse_iana_referral("refer: 127.0.0.1:4343\n"), "127.0.0.1:4343");
    EXPECT_EQ(parse_iana_referral("domain: ZZ\nwhois:\nstatus: ACTIVE\n"), "");
    EXPECT_EQ(parse_iana_referral(""), "");
}

TEST(WhoisServers, AsciiForms) {
    EXPECT_EQ(to_ascii("EXAMPLE.Com"), "example.com");
    EXPECT_EQ(to_ascii("example.com."), "example.com");
    EXPECT_EQ(to_ascii("bücher.de"), "xn--bcher-kva.de");
    EXPECT_EQ(to_ascii("BÜCHER.de"), "xn--bcher-kva.de");
    EXPECT_EQ(to_ascii("faß.de"), "xn--fa-hia.de");  // IDNA 2008: ß is kept
    EXPECT_EQ(to_ascii("пример.рф"), "xn--e1afmkfd.xn--p1ai");
    EXPECT_THROW(to_ascii(""), WhoisError);
    EXPECT_THROW(to_ascii("bad\xFF.de"), WhoisError);
}

TEST_F(WhoisClientTest, ServerForFollowsOverrideThenTable) {
    EXPECT_EQ(WhoisClient(WhoisOptions{}).server_for("example.com"), "whois.verisign-grs.com:43");
    EXPECT_EQ(WhoisClient(WhoisOptions{}).server_for("bücher.de"), "whois.denic.de:43");

    WhoisOptions o;
    o.server_override = "127.0.0.1:4343";
    EXPECT_EQ(WhoisClient(o).server_for("example.com"), "127.0.0.1:4343");
    o.server_override = "whois.example.net";
    EXPECT_EQ(WhoisClient(o).server_for("example.com"), "whois.example.net:43");
    o.server_override = "[::1]:4343";
    EXPECT_EQ(WhoisClient(o).server_for("example.com"), "[::1]:4343");
    for (const char* bad : {"host:0", "host:99999", "host:4x", "[::1"}) {
        o.server_override = bad;
        EXPECT_THROW(WhoisClient(o).server_for("example.com"), WhoisError) << bad;
    }

    // The configured server (DOMAIN_QUORVEL_WHOIS_SERVER) applies when none is given.
    config::settings().WHOIS_SERVER = "127.0.0.1:4444";
    EXPECT_EQ(WhoisClient().server_for("example.com"), "127.0.0.1:4444");
    EXPECT_EQ(WhoisClient(WhoisOptions{}).server_for("example.com"), "127.0.0.1:4444");
}

// ---- Lookups over the network ---------------------------------------------------------

TEST_F(WhoisClientTest, VerdictsOverTheNetwork) {
    FakeWhoisServer server;
    server.reply("example.com", REGISTERED);
    server.reply("free.com", "No match for \"FREE.COM\".\r\n");
    server.reply("free.nl", "free.nl is free\r\n");
    server.reply("busy.org", "WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\r\n");
    WhoisClient client(via(server));

    auto registered = outcome_of([&] { return client.lookup("example.com"); });
    ASSERT_EQ(registered.verdict, "registered") << registered.error;
    const WhoisRecord& r = *registered.record;
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"EXAMPLE.COM"});
    EXPECT_EQ(r.registrar, std::vector<std::string>{"Example Registrar, Inc."});
    EXPECT_EQ(format_date(r.creation_date.at(0)), "1995-08-14 04:00:00+00:00");
    EXPECT_EQ(format_date(r.expiration_date.at(0)), "2030-08-13 04:00:00+00:00");
    EXPECT_EQ(r.name_servers.size(), 2u);
    EXPECT_EQ(r.text.find('\r'), std::string::npos);

    EXPECT_EQ(outcome_of([&] { return client.lookup("free.com"); }).verdict, "available");
    EXPECT_EQ(outcome_of([&] { return client.lookup("free.nl"); }).verdict, "available");
    auto refused = outcome_of([&] { return client.lookup("busy.org"); });
    EXPECT_EQ(refused.verdict, "error");
    EXPECT_NE(refused.error.find("WHOIS LIMIT EXCEEDED"), std::string::npos);

    // An override gets the plain name, whatever registry the TLD belongs to.
    EXPECT_EQ(server.queries(),
              (std::vector<std::string>{"example.com", "free.com", "free.nl", "busy.org"}));
}

TEST_F(WhoisClientTest, ConfiguredServerIsUsed) {
    FakeWhoisServer server;
    server.set_default_reply(REGISTERED);
    config::settings().WHOIS_SERVER = server.address();
    WhoisClient client;
    EXPECT_EQ(client.lookup("example.de").domain_name, std::vector<std::string>{"EXAMPLE.COM"});
    EXPECT_EQ(server.queries(), std::vector<std::string>{"example.de"});
}

TEST_F(WhoisClientTest, InternationalNamesAreSentInAsciiForm) {
    FakeWhoisServer server;
    server.set_default_reply("Registrar: Example\r\nCreated: 2020-01-01\r\n");
    WhoisClient client(via(server));
    WhoisRecord r = client.lookup("Bücher.example");
    EXPECT_EQ(server.queries(), std::vector<std::string>{"xn--bcher-kva.example"});
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"Bücher.example"});  // as the caller wrote it
}

TEST_F(WhoisClientTest, SilentAndSlowServersTimeOut) {
    FakeWhoisServer server;
    server.set_silent(true);
    WhoisOptions o = via(server);
    o.reply_timeout = 200ms;
    auto silent = outcome_of([&] { return WhoisClient(o).lookup("example.com"); });
    EXPECT_EQ(silent.verdict, "error");
    EXPECT_NE(silent.error.find("did not answer within 200 ms"), std::string::npos) << silent.error;

    FakeWhoisServer slow;
    slow.set_default_reply(REGISTERED);
    slow.set_delay(5000ms);
    o = via(slow);
    o.reply_timeout = 200ms;
    EXPECT_EQ(outcome_of([&] { return WhoisClient(o).lookup("example.com"); }).verdict, "error");

    // A delay within the limit is fine.
    slow.set_delay(20ms);
    o.reply_timeout = 5000ms;
    EXPECT_EQ(outcome_of([&] { return WhoisClient(o).lookup("example.com"); }).verdict,
              "registered");
}

TEST_F(WhoisClientTest, ConnectionFailuresAreErrorsNotReplies) {
    WhoisOptions o;
    o.server_override = "127.0.0.1:" + std::to_string(FakeWhoisServer::closed_port());
    auto refused = outcome_of([&] { return WhoisClient(o).lookup("example.com"); });
    EXPECT_EQ(refused.verdict, "error");
    EXPECT_NE(refused.error.find("cannot connect to WHOIS server 127.0.0.1:"), std::string::npos)
        << refused.error;

    FakeWhoisServer mute;
    mute.set_close_immediately(true);
    auto closed = outcome_of([&] { return WhoisClient(via(mute)).lookup("example.com"); });
    EXPECT_EQ(closed.verdict, "error");
    EXPECT_EQ(closed.error, "empty reply from " + mute.address());
}

TEST_F(WhoisClientTest, LongRepliesAreCutAtTheCap) {
    FakeWhoisServer server;
    std::string reply = REGISTERED;
    while (reply.size() < 200000) reply += "% filler line of a very long terms-of-use notice\r\n";
    server.set_default_reply(reply);
    WhoisOptions o = via(server);
    o.max_reply_bytes = 4096;
    WhoisRecord r = WhoisClient(o).lookup("example.com");
    EXPECT_LE(r.text.size(), 4096u);
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"EXAMPLE.COM"});
}

// ---- IANA referral --------------------------------------------------------------------

TEST_F(WhoisClientTest, UnknownTldsAskIanaOnceAndFollowItsReferral) {
    FakeWhoisServer registry;
    registry.set_default_reply(REGISTERED);
    FakeWhoisServer iana;
    iana.reply("zz", "% IANA WHOIS server\r\n\r\ndomain:       ZZ\r\nrefer:        " +
                         registry.address() + "\r\n");
    WhoisOptions o;
    o.iana_server = iana.address();
    WhoisClient client(o);

    EXPECT_EQ(client.server_for("example.zz"), registry.address());
    EXPECT_EQ(client.lookup("example.zz").domain_name, std::vector<std::string>{"EXAMPLE.COM"});
    EXPECT_EQ(client.lookup("other.zz").domain_name, std::vector<std::string>{"EXAMPLE.COM"});
    EXPECT_EQ(iana.queries(), std::vector<std::string>{"zz"});  // asked once, then cached
    EXPECT_EQ(registry.queries(), (std::vector<std::string>{"example.zz", "other.zz"}));

    // A TLD in the table never reaches IANA.
    EXPECT_EQ(client.server_for("example.com"), "whois.verisign-grs.com:43");
    EXPECT_EQ(iana.query_count(), 1u);
}

TEST_F(WhoisClientTest, ConcurrentLookupsShareTheReferral) {
    FakeWhoisServer registry;
    registry.set_default_reply(REGISTERED);
    FakeWhoisServer iana;
    iana.set_default_reply("refer: " + registry.address() + "\n");
    WhoisOptions o;
    o.iana_server = iana.address();

    std::vector<std::thread> threads;
    std::array<std::string, 5> verdicts;
    for (size_t i = 0; i < verdicts.size(); ++i) {
        threads.emplace_back([&, i] {
            WhoisClient client(o);
            verdicts[i] = outcome_of([&] {
                              return client.lookup("name" + std::to_string(i) + ".zz");
                          }).verdict;
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& v : verdicts) EXPECT_EQ(v, "registered");
    EXPECT_GE(iana.query_count(), 1u);
    EXPECT_LE(iana.query_count(), verdicts.size());
    EXPECT_EQ(registry.query_count(), verdicts.size());
    WhoisClient(o).server_for("again.zz");
    EXPECT_LE(iana.query_count(), verdicts.size());
}

TEST_F(WhoisClientTest, IanaFailuresAreErrors) {
    FakeWhoisServer iana;
    iana.reply("zz", "domain: ZZ\nwhois:\nstatus: ACTIVE\n");
    WhoisOptions o;
    o.iana_server = iana.address();
    auto none = outcome_of([&] { return WhoisClient(o).lookup("example.zz"); });
    EXPECT_EQ(none.verdict, "error");
    EXPECT_EQ(none.error, "no WHOIS server is known for .zz");

    o.iana_server = "127.0.0.1:" + std::to_string(FakeWhoisServer::closed_port());
    auto unreachable = outcome_of([&] { return WhoisClient(o).lookup("example.yy"); });
    EXPECT_EQ(unreachable.verdict, "error");
    EXPECT_NE(unreachable.error.find("cannot find the WHOIS server of .yy"), std::string::npos);
    EXPECT_FALSE(contains_checker_phrase(unreachable.error));
}

}  // namespace
