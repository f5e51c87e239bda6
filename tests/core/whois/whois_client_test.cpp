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
#include "support/test_support.hpp"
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

    // Options that ask `iana` about unknown TLDs and remember its answers in this
    // test's own folder, on a calendar clock that the test moves.
    WhoisOptions asking(const FakeWhoisServer& iana) {
        WhoisOptions o;
        o.iana_server = iana.address();
        o.referral_file = referral_file();
        o.clock = [this] { return now_; };
        return o;
    }
    std::filesystem::path referral_file() const { return home_ / "whois-servers.json"; }
    void pass(std::chrono::system_clock::duration d) { now_ += d; }

private:
    dq_test::TempDir home_;
    std::chrono::system_clock::time_point now_ =
        std::chrono::sys_days{std::chrono::year{2026} / 3 / 1};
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
    const std::array<std::pair<const char*, const char*>, 18> cases = {{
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
        // The per-TLD table covers the TLDs the hand-kept one lacks.
        {"example.ar", "whois.nic.ar"},
        {"Example.EC", "whois.nic.ec"},
        {"example.xn--p1ai", "whois.tcinet.ru"},
        // A second-level registry of the hand-kept table still comes first, the TLD's
        // own registry answers for the rest.
        {"example.web.za", "web-whois.registry.net.za"},
        {"example.za", "whois.nic.za"},
        {"ar", ""},
        {"example.zz", ""},
        {"com", ""},
    }};
    for (const auto& [name, host] : cases) EXPECT_EQ(builtin_server(name), host) << name;
}

TEST(WhoisServers, QueryFormsPerRegistry) {
    const std::array<std::array<const char*, 3>, 12> cases = {{
        {"whois.verisign-grs.com", "example.com", "domain example.com"},
        {"WHOIS.VERISIGN-GRS.COM", "example.net", "domain example.net"},
        {"ccwhois.verisign-grs.com", "example.cc", "domain example.cc"},
        {"tvwhois.verisign-grs.com", "example.tv", "domain example.tv"},
        {"whois.denic.de", "xn--bcher-kva.de", "-T dn,ace xn--bcher-kva.de"},
        {"whois.jprs.jp", "example.jp", "example.jp/e"},
        {"whois.nic.uk", "example.co.uk", "example.co.uk"},
        {"127.0.0.1", "example.com", "example.com"},
        // The per-TLD table's form, for the server it names only.
        {"whois.dk-hostmaster.dk", "example.dk", "--charset=utf-8 --show-handles example.dk"},
        {"WHOIS.DK-HOSTMASTER.DK", "Example.DK", "--charset=utf-8 --show-handles Example.DK"},
        {"whois.punktum.dk", "example.dk", "example.dk"},
        {"whois.nic.ar", "example.ar", "example.ar"},
    }};
    for (const auto& [host, name, query] : cases) EXPECT_EQ(build_query(host, name), query);
}

TEST(WhoisServers, PerTldTable) {
    EXPECT_GT(tld_whois_server_count(), 1000u);
    const auto ar = tld_whois_server("AR");
    ASSERT_TRUE(ar);
    EXPECT_EQ(ar->host, "whois.nic.ar");
    EXPECT_EQ(ar->query, "{name}");
    const auto de = tld_whois_server("de");
    ASSERT_TRUE(de);
    EXPECT_EQ(de->query, "-T dn,ace {name}");
    for (const char* none : {"zz", "", "co.za", "example.ar", "local"}) {
        EXPECT_FALSE(tld_whois_server(none)) << none;
    }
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
    WhoisClient client(asking(iana));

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
    const WhoisOptions o = asking(iana);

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
    WhoisOptions o = asking(iana);
    auto none = outcome_of([&] { return WhoisClient(o).lookup("example.zz"); });
    EXPECT_EQ(none.verdict, "error");
    EXPECT_EQ(none.error, "no WHOIS server is known for .zz");

    o.iana_server = "127.0.0.1:" + std::to_string(FakeWhoisServer::closed_port());
    auto unreachable = outcome_of([&] { return WhoisClient(o).lookup("example.yy"); });
    EXPECT_EQ(unreachable.verdict, "error");
    EXPECT_NE(unreachable.error.find("cannot find the WHOIS server of .yy"), std::string::npos);
    EXPECT_FALSE(contains_checker_phrase(unreachable.error));
}

// ---- IANA's answers in the data folder ------------------------------------------------

TEST_F(WhoisClientTest, IanaAnswersOutliveTheProcessForThirtyDays) {
    FakeWhoisServer registry;
    registry.set_default_reply(REGISTERED);
    FakeWhoisServer iana;
    iana.reply("zz", "refer: " + registry.address() + "\n");
    iana.reply("yy", "domain: YY\nwhois:\n");  // IANA names no server

    EXPECT_EQ(WhoisClient(asking(iana)).server_for("example.zz"), registry.address());
    EXPECT_THROW(WhoisClient(asking(iana)).server_for("example.yy"), WhoisError);
    EXPECT_EQ(iana.queries(), (std::vector<std::string>{"zz", "yy"}));
    const std::string stored = dq_test::read_file(referral_file());
    EXPECT_TRUE(dq_test::contains(stored, "\"zz\"")) << stored;
    EXPECT_TRUE(dq_test::contains(stored, "2026-03-01T00:00:00Z")) << stored;

    // A later process knows both answers from the file, the "none" as well.
    clear_referral_cache();
    pass(std::chrono::days(29));
    EXPECT_EQ(WhoisClient(asking(iana)).server_for("other.zz"), registry.address());
    auto none = outcome_of([&] { return WhoisClient(asking(iana)).lookup("example.yy"); });
    EXPECT_EQ(none.error, "no WHOIS server is known for .yy");
    EXPECT_EQ(iana.query_count(), 2u);

    // After thirty days IANA is asked again, in this process and in a new one.
    pass(std::chrono::days(2));
    iana.reply("zz", "whois: moved.example\n");
    EXPECT_EQ(WhoisClient(asking(iana)).server_for("example.zz"), "moved.example:43");
    clear_referral_cache();
    EXPECT_EQ(WhoisClient(asking(iana)).server_for("example.zz"), "moved.example:43");
    EXPECT_EQ(iana.queries(), (std::vector<std::string>{"zz", "yy", "zz"}));

    // An answer dated later than the clock (set back since) is asked again too.
    pass(-std::chrono::days(200));
    clear_referral_cache();
    EXPECT_EQ(WhoisClient(asking(iana)).server_for("example.zz"), "moved.example:43");
    EXPECT_EQ(iana.query_count(), 4u);
}

TEST_F(WhoisClientTest, OldAnswerServesWhileIanaIsUnreachable) {
    FakeWhoisServer iana;
    iana.reply("zz", "refer: whois.nic.zz\n");
    EXPECT_EQ(WhoisClient(asking(iana)).server_for("example.zz"), "whois.nic.zz:43");
    iana.stop();
    clear_referral_cache();
    pass(std::chrono::days(90));
    EXPECT_EQ(WhoisClient(asking(iana)).server_for("example.zz"), "whois.nic.zz:43");
}

TEST_F(WhoisClientTest, DamagedReferralFileIsIgnoredAndReplaced) {
    FakeWhoisServer iana;
    iana.reply("zz", "refer: whois.nic.zz\n");
    for (const char* damaged :
         {"{not json", "[1, 2]",
          R"({"IANA": {"zz": {"server": 5, "asked": "2026-03-01T00:00:00Z"}}})",
          R"({"IANA": {"zz": {"server": "stale.example", "asked": "yesterday"}}})", ""}) {
        std::string text = damaged;
        const std::string key = iana.address();
        if (size_t at = text.find("IANA"); at != std::string::npos) text.replace(at, 4, key);
        dq_test::TempDir folder;
        const std::filesystem::path file = folder.write("whois-servers.json", text);
        clear_referral_cache();
        WhoisOptions o = asking(iana);
        o.referral_file = file;
        EXPECT_EQ(WhoisClient(o).server_for("example.zz"), "whois.nic.zz:43") << damaged;
        // The answer replaced the damage and serves the next process.
        clear_referral_cache();
        const size_t asked = iana.query_count();
        EXPECT_EQ(WhoisClient(o).server_for("example.zz"), "whois.nic.zz:43") << damaged;
        EXPECT_EQ(iana.query_count(), asked) << damaged;
    }
}

TEST_F(WhoisClientTest, ConnectToMovesTheConnectionOnly) {
    // The server is still chosen, named and asked in its own form.
    FakeWhoisServer registry;
    registry.set_default_reply(REGISTERED);
    WhoisOptions o;
    o.referral_file = std::filesystem::path();
    o.connect_to = {{"whois.denic.de", registry.address()}};
    WhoisClient client(o);
    EXPECT_EQ(client.server_for("example.de"), "whois.denic.de:43");
    EXPECT_EQ(client.lookup("example.de").domain_name, std::vector<std::string>{"EXAMPLE.COM"});
    EXPECT_EQ(registry.queries(), std::vector<std::string>{"-T dn,ace example.de"});
}

}  // namespace
