#include "core/checker/checker.hpp"

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/foundation/log.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"

using namespace domain_quorvel::checker;
using dq_fakes::FakeRdapServer;
using dq_fakes::FakeWhoisServer;
using json = nlohmann::json;

namespace {

// Virtual time: waiting advances the clock instead of sleeping.
class FakeClock : public domain_quorvel::WaitClock {
public:
    time_point now() const override { return start_ + std::chrono::nanoseconds(offset_ns_.load()); }
    void wait_for(std::condition_variable&, std::unique_lock<std::mutex>& lock,
                  duration timeout) const override {
        offset_ns_ += std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
    double elapsed_seconds() const { return offset_ns_.load() / 1e9; }

private:
    time_point start_ = std::chrono::steady_clock::now();
    mutable std::atomic<long long> offset_ns_{0};
};

// Time that stands still: a wait lasts until it is notified. A rate-limiter wait
// then ends only when something wakes it, such as a cancellation.
class StillClock : public domain_quorvel::WaitClock {
public:
    time_point now() const override { return start_; }
    void wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                  duration) const override {
        {
            std::lock_guard guard(waits_mutex_);
            ++waits_;
        }
        waits_changed_.notify_all();
        cv.wait(lock);
    }
    // Blocks until `n` waits have begun.
    void await_waits(int n) const {
        std::unique_lock guard(waits_mutex_);
        waits_changed_.wait(guard, [&] { return waits_ >= n; });
    }

private:
    time_point start_ = std::chrono::steady_clock::now();
    mutable std::mutex waits_mutex_;
    mutable std::condition_variable waits_changed_;
    mutable int waits_ = 0;
};

const char* REGISTERED_REPLY =
    "   Domain Name: EXAMPLE.COM\r\n"
    "   Registrar: RESERVED-Internet Assigned Numbers Authority\r\n"
    "   Creation Date: 1995-08-14T04:00:00Z\r\n"
    "   Registry Expiry Date: 2025-08-13T04:00:00Z\r\n"
    "   Name Server: A.IANA-SERVERS.NET\r\n"
    "   Name Server: b.iana-servers.net\r\n";

const char* RDAP_REGISTERED = R"({
  "objectClassName": "domain", "ldhName": "EXAMPLE.ORG",
  "entities": [
    {"roles": ["registrant"], "handle": "R1"},
    {"roles": ["registrar"], "handle": "292",
     "vcardArray": ["vcard", [["version", {}, "text", "4.0"], ["fn", {}, "text", "MarkMonitor Inc."]]]}
  ],
  "events": [
    {"eventAction": "registration", "eventDate": "1997-09-15T04:00:00Z"},
    {"eventAction": "expiration", "eventDate": "2028-09-14T04:00:00Z"}
  ],
  "nameservers": [{"ldhName": "NS1.EXAMPLE.ORG"}, {"ldhName": ""}, {"ldhName": "ns2.example.org"}]
})";

class CheckerTest : public ::testing::Test {
protected:
    DomainChecker make_checker(std::shared_ptr<const domain_quorvel::WaitClock> clock = nullptr) {
        CheckerOptions o;
        o.whois_server = whois_.address();
        o.rdap_url = rdap_.url();
        o.rdap_timeout = std::chrono::milliseconds(5000);
        o.clock = std::move(clock);
        return DomainChecker(o);
    }

    FakeWhoisServer whois_;
    FakeRdapServer rdap_;
};

}  // namespace

TEST(RdapExtraction, RegistrarEventsAndNameServers) {
    json data = json::parse(RDAP_REGISTERED);
    EXPECT_EQ(_extract_rdap_registrar(data), "MarkMonitor Inc.");
    EXPECT_EQ(_extract_rdap_event(data, "registration"), "1997-09-15T04:00:00Z");
    EXPECT_EQ(_extract_rdap_event(data, "expiration"), "2028-09-14T04:00:00Z");
    EXPECT_EQ(_extract_rdap_event(data, "last changed"), "");
    EXPECT_EQ(_extract_rdap_nameservers(data),
              (std::vector<std::string>{"NS1.EXAMPLE.ORG", "ns2.example.org"}));

    // A jCard without "fn" gives the handle; a short vcardArray too; none at all gives "".
    json no_fn = json::parse(R"({"entities":[{"roles":["registrar"],"handle":"H-1",
        "vcardArray":["vcard",[["version",{},"text","4.0"]]]}]})");
    EXPECT_EQ(_extract_rdap_registrar(no_fn), "H-1");
    json short_card = json::parse(R"({"entities":[{"roles":["registrar"],"handle":"H-2","vcardArray":["vcard"]}]})");
    EXPECT_EQ(_extract_rdap_registrar(short_card), "H-2");
    EXPECT_EQ(_extract_rdap_registrar(json::parse(R"({"entities":[{"roles":["registrant"],"handle":"X"}]})")), "");
    // Entities nested in entities are not searched.
    json nested = json::parse(R"({"entities":[{"roles":["registrant"],"entities":[{"roles":["registrar"],"handle":"N"}]}]})");
    EXPECT_EQ(_extract_rdap_registrar(nested), "");
    EXPECT_EQ(_extract_rdap_registrar(json::object()), "");
}

TEST_F(CheckerTest, RdapAnswers) {
    rdap_.set("example.org", {200, RDAP_REGISTERED, false});
    rdap_.set("free.org", {404, "", true});
    rdap_.set("nobody.zz", {404, "", false});
    rdap_.set("busy.org", {429, "", false});
    rdap_.set("html.org", {200, "<html>not json</html>", false});
    rdap_.set("shape.org", {200, R"({"entities": "oops"})", false});
    rdap_.set("array.org", {200, "[1,2]", false});
    // A registrar name of 100000 nested lists: refused while parsing, before anything
    // walks it.
    std::string deep = RDAP_REGISTERED;
    deep.replace(deep.find("\"MarkMonitor Inc.\""), 18,
                 std::string(100000, '[') + std::string(100000, ']'));
    rdap_.set("deep.org", {200, deep, false});
    // Past the size cap: refused as it arrives, and said so with the source.
    std::string huge = "[0";
    while (huge.size() <= MAX_RDAP_REPLY_BYTES) huge += ",0";
    rdap_.set("huge.org", {200, huge + "]", false});
    auto checker = make_checker();

    auto r = checker._check_rdap("example.org");
    EXPECT_EQ(r.status, DomainStatus::REGISTERED);
    EXPECT_EQ(r.source, "rdap");
    EXPECT_EQ(r.registrar, "MarkMonitor Inc.");
    EXPECT_EQ(r.creation_date, "1997-09-15T04:00:00Z");
    EXPECT_EQ(r.expiry_date, "2028-09-14T04:00:00Z");
    EXPECT_EQ(r.name_servers.size(), 2u);
    EXPECT_EQ(r.raw_whois, "");

    // Not found at the registry's server reached through the bootstrap redirect.
    EXPECT_EQ(checker._check_rdap("free.org").status, DomainStatus::AVAILABLE);

    // A server of the user's own answering 404 says the name is not registered...
    EXPECT_EQ(checker._check_rdap("nobody.zz").status, DomainStatus::AVAILABLE);
    // ...while a bootstrap service answering 404 itself knows no server: no verdict.
    CheckerOptions bootstrap;
    bootstrap.whois_server = whois_.address();
    bootstrap.rdap_url = rdap_.url();
    bootstrap.rdap_is_bootstrap = true;
    auto unknown = DomainChecker(bootstrap)._check_rdap("nobody.zz");
    EXPECT_EQ(unknown.status, DomainStatus::ERROR);
    EXPECT_EQ(unknown.error_message, "no RDAP service known for .zz");
    EXPECT_EQ(DomainChecker(bootstrap)._check_rdap("free.org").status, DomainStatus::AVAILABLE);

    auto busy = checker._check_rdap("busy.org");
    EXPECT_EQ(busy.status, DomainStatus::ERROR);
    EXPECT_EQ(busy.error_message, "RDAP returned HTTP 429");

    for (const char* bad : {"html.org", "shape.org", "array.org", "deep.org", "huge.org"}) {
        auto b = checker._check_rdap(bad);
        EXPECT_EQ(b.status, DomainStatus::ERROR) << bad;
        EXPECT_EQ(b.source, "rdap");
        EXPECT_FALSE(b.error_message.empty()) << bad;
    }
    EXPECT_EQ(checker._check_rdap("deep.org").error_message,
              "the RDAP reply is nested deeper than 64 levels");
    const std::string huge_url = rdap_.url().replace(rdap_.url().find("{domain}"), 8, "huge.org");
    EXPECT_EQ(checker._check_rdap("huge.org").error_message,
              "the RDAP reply from " + huge_url + " is larger than 4 MiB");
    EXPECT_EQ(checker._check_rdap("html.org").error_message.rfind(
                  "the RDAP reply is not valid JSON (parse error at line 1, column 1: ", 0),
              0u);
}

TEST_F(CheckerTest, RdapConnectionFailureIsAnError) {
    CheckerOptions o;
    o.rdap_url = "http://127.0.0.1:1/domain/{domain}";
    DomainChecker checker(o);
    auto r = checker._check_rdap("example.com");
    EXPECT_EQ(r.status, DomainStatus::ERROR);
    EXPECT_FALSE(r.error_message.empty());
}

TEST_F(CheckerTest, WhoisRecordBecomesARegisteredResult) {
    whois_.reply("example.com", REGISTERED_REPLY);
    auto r = make_checker().check_single("example.com");
    EXPECT_EQ(r.status, DomainStatus::REGISTERED);
    EXPECT_EQ(r.source, "whois");
    EXPECT_EQ(r.domain, "example.com");
    EXPECT_EQ(r.registrar, "RESERVED-Internet Assigned Numbers Authority");
    EXPECT_EQ(r.creation_date, "1995-08-14 04:00:00+00:00");
    EXPECT_EQ(r.expiry_date, "2025-08-13 04:00:00+00:00");
    EXPECT_EQ(r.name_servers, (std::vector<std::string>{"a.iana-servers.net", "b.iana-servers.net"}));
    EXPECT_NE(r.raw_whois.find("Registry Expiry Date"), std::string::npos);
    EXPECT_GT(r.check_time_ms, 0.0);
    EXPECT_EQ(rdap_.requests(), 0);
}

TEST_F(CheckerTest, CountryTldsAreAskedOfTheirRegistryFromTheTable) {
    // The checker chooses the registry's server from the per-TLD table, names it,
    // and reaches it here on loopback in its place.
    whois_.reply("example.ar", REGISTERED_REPLY);
    whois_.reply("example.pk", "No match for \"EXAMPLE.PK\".\r\n");
    CheckerOptions o;
    o.rdap_url = rdap_.url();
    o.whois_connect_to = {{"whois.nic.ar", whois_.address()},
                          {"whois.pknic.net.pk", whois_.address()}};
    DomainChecker checker(o);
    auto ar = checker.check_single("example.ar");
    EXPECT_EQ(ar.status, DomainStatus::REGISTERED) << ar.error_message;
    EXPECT_EQ(ar.source, "whois");
    EXPECT_EQ(ar.registrar, "RESERVED-Internet Assigned Numbers Authority");
    auto pk = checker.check_single("example.pk");
    EXPECT_EQ(pk.status, DomainStatus::AVAILABLE) << pk.error_message;
    EXPECT_EQ(whois_.queries(), (std::vector<std::string>{"example.ar", "example.pk"}));
    EXPECT_EQ(rdap_.requests(), 0);
}

TEST_F(CheckerTest, NotFoundWhoisIsAvailableWithoutAskingRdap) {
    whois_.reply("free-name.com", "No match for \"FREE-NAME.COM\".\r\n>>> Last update of whois database\r\n");
    auto r = make_checker().check_single("free-name.com");
    EXPECT_EQ(r.status, DomainStatus::AVAILABLE);
    EXPECT_EQ(r.source, "whois");
    EXPECT_EQ(r.raw_whois, "");
    EXPECT_EQ(rdap_.requests(), 0);
}

// What each registry server (or the back-end behind many whois.nic.<tld> hosts) says
// for a name it has no record of, and how servers refuse: a not-found text is a free
// name, a refusal or a wording the rules cannot read is a failure that never reads as
// free. The texts are the registries' own, from real replies.
TEST_F(CheckerTest, EachRegistryNotFoundTextIsFreeAndEachRefusalAFailure) {
    struct Row {
        const char* server;
        const char* domain;
        const char* text;
    };
    // The footer of ICANN-style replies: the database's date is no registration date.
    const std::string last_update =
        ">>> Last update of WHOIS database: 2022-07-03T03:51:37Z <<<\r\n";
    const Row not_found[] = {
        {"whois.verisign-grs.com", "free.com", "No match for \"FREE.COM\".\r\n"},
        {"Identity Digital (whois.nic.live, .pro)", "free.live", "Domain not found.\r\n"},
        {"Identity Digital, ex-Afilias (whois.nic.aero)", "free.aero", "NOT FOUND\r\n"},
        {"CentralNic (whois.nic.london)", "free.london",
         "The queried object does not exist: DOMAIN NOT FOUND\r\n"},
        {"CentralNic (whois.nic.icu)", "free.icu",
         "The queried object does not exist: previous registration D79017889-CNIC was purged on "
         "2019-12-30T23:18:42.0Z (DOMAIN NOT FOUND)\r\n"},
        {"whois.centralnic.com", "free.uk.com", "DOMAIN NOT FOUND\r\n"},
        {"GoDaddy Registry (whois.nic.biz)", "free.biz",
         "No Data Found\r\nURL of the ICANN Whois Inaccuracy Complaint Form: "
         "https://www.icann.org/wicf/\r\n"},
        {"GoDaddy Registry, ex-Neustar (whois.nic.co)", "free.co", "Not found: free.co\r\n"},
        {"GoDaddy Registry, ex-Uniregistry (whois.nic.love)", "free.love",
         ">>> Domain free.love is available for registration\r\n"},
        {"Google Registry (whois.nic.google)", "free.google", "Domain not found.\r\n"},
        {"CORE (whois.nic.berlin)", "free.berlin", "The queried object does not exist\r\n"},
        {"CORE (whois.nic.scot)", "free.scot",
         "The queried object does not exist: no matching objects found\r\n"},
        {"ZDNS / .top registry (whois.nic.top)", "free.top",
         "The queried object does not exist: free.top\r\n"},
        {"Nominet (whois.nic.cymru)", "free.cymru",
         "This domain name has not been registered.\r\n"},
        {"whois.nic.museum", "free.museum", "%% NOT FOUND\r\n"},
        {"CoCCA (whois.nic.do, .kw, .mz)", "free.do",
         "Domain Name: free.do\r\nDomain Status: No Object Found\r\n"},
        {"whois.nic.ar", "free.com.ar", "El dominio no se encuentra registrado en NIC Argentina\n"},
        {"whois.nic.ec", "free.ec", "Domain Information\nQuery: free.ec\nStatus: Not Registered\n"},
        {"whois.nic.lk", "free.lk", "This Domain is not available in our whois database\n"},
        {"whois.co.ug", "free.ug",
         "*   The UG ccTLD Registry Database   *\n% No entries found for the selected "
         "source(s).\n"},
        {"whois.ati.tn", "free.tn", "Domain free.tn not found\n"},
        {"whois.nic.sm", "free.sm", "No entries found.\n"},
        {"whois.nic.vg", "free.vg", "not found...\n"},
        {"whois.nic.hu", "free.hu", "Nincs tal\xC3\xA1lat / No match\n"},
        {"whois.rnids.rs", "free.rs", "%ERROR:103: Domain is not registered\n"},
        {"whois.weare.ie", "free.ie",
         "% Not Registered - The domain you have requested (free.ie) is not a registered .ie "
         "domain name.\n"},
        {"whois.dns.be", "free.be", "Domain:\tfree.be\nStatus:\tAVAILABLE\n"},
        {"whois.nic.it", "free.it", "Domain:             free.it\nStatus:             AVAILABLE\n"},
        {"whois.cnnic.cn", "free.cn", "no matching record.\n"},
        {"whois.kr", "free.kr", "Above domain name is not registered to KRNIC.\n"},
        {"whois.jprs.jp", "free.jp", "No match!!\n"},
        {"whois.iis.se", "free.se", "\"free.se\" not found.\n"},
    };
    const Row refused[] = {
        {"whois.pir.org", "busy.org",
         "WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\r\n"},
        {"whois.nic.uk", "busy.co.uk",
         "    The WHOIS query quota for 127.0.0.1 has been exceeded\n    and will be replenished "
         "in 50 seconds.\n"},
        {"whois.denic.de", "busy.de",
         "% Error: 55000000002 Connection refused; access control limit reached.\n"},
        {"whois.nic.fr", "busy.fr", "%% Too many requests...\n%% No entries found.\n"},
        {"whois.nic.cz", "busy.cz",
         "Your connection limit exceeded. Please slow down and try again later.\n"},
        {"whois.eu", "busy.eu", "-1: Still in grace period, wait 7777777 seconds\n"},
        {"whois.dns.be", "busy.be", "-3: IP address blocked\n"},
        {"whois.dns.be", "hourly.be", "% Maximum queries per hour reached (100)\n"},
        {"whois.dns.be", "grace.be", "% Excessive querying, grace period of 2 seconds\n"},
        {"whois.irs.net.nz", "busy.nz", "domain_name: busy.nz\nquery_status: 440 Request Denied\n"},
        {"whois.dot.ml", "busy.ml",
         "WHOIS lookup for BUSY.ML can temporarily not be answered. Please try again.\n"},
        {"whois.nic.it", "busy.it", "Service temporarily unavailable.\n"},
        {"coza-whois.registry.net.za", "busy.co.za", "Please go away for 13 Seconds\n"},
        // Replies that do not tell.
        {"whois.trabis.gov.tr", "odd.tr", "Invalid input\n"},
        {"whois.cnnic.cn", "odd.cn", "The domain you requested is prohibited.\n"},
        {"whois.dnrs.vu", "odd.vu", "The domain odd.vu\n is not valid! \n"},
        {"a registry", "odd.test", "Reserved\n"},
        {"a registry", "web.test",
         "Please complete the CAPTCHA at https://whois.example/ to continue\n"},
    };
    for (const Row& row : not_found) {
        whois_.reply(row.domain, row.text + last_update);
    }
    for (const Row& row : refused) whois_.reply(row.domain, row.text);
    auto checker = make_checker();
    for (const Row& row : not_found) {
        SCOPED_TRACE(std::string(row.server) + ": " + row.text);
        auto r = checker._check_whois(row.domain);
        EXPECT_EQ(r.status, DomainStatus::AVAILABLE) << r.error_message;
    }
    for (const Row& row : refused) {
        SCOPED_TRACE(std::string(row.server) + ": " + row.text);
        auto r = checker._check_whois(row.domain);
        EXPECT_EQ(r.status, DomainStatus::ERROR);
        EXPECT_FALSE(r.error_message.empty());
    }
}

TEST_F(CheckerTest, WhoisFailureFallsBackToRdap) {
    // A refusal is not a verdict: RDAP decides. The debug log names whom each
    // lookup asks before it connects.
    std::vector<std::string> lines;
    const domain_quorvel::log::Level was = domain_quorvel::log::threshold();
    domain_quorvel::log::set_threshold(domain_quorvel::log::Level::DEBUG);
    domain_quorvel::log::set_sink([&](std::string_view line) { lines.emplace_back(line); });
    whois_.reply("limited.com", "WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\r\n");
    rdap_.set("limited.com", {404, "", true});
    auto r = make_checker().check_single("limited.com");
    domain_quorvel::log::set_sink({});
    domain_quorvel::log::set_threshold(was);
    EXPECT_EQ(r.status, DomainStatus::AVAILABLE);
    EXPECT_EQ(r.source, "rdap");
    EXPECT_EQ(rdap_.requests(), 1);
    const auto logged = [&](std::string_view part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(logged("about limited.com: '"));
    EXPECT_TRUE(logged("RDAP: asking http://127.0.0.1:"));
    EXPECT_TRUE(logged("/limited.com"));
}

TEST_F(CheckerTest, BothSourcesFailingKeepsBothReasons) {
    whois_.reply("limited.com", "WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\r\n");
    rdap_.set("limited.com", {429, "", false});
    auto checker = make_checker();
    auto r = checker.check_single("limited.com");
    EXPECT_EQ(r.status, DomainStatus::ERROR);
    EXPECT_EQ(r.source, "whois");
    EXPECT_EQ(r.error_message.rfind("WHOIS: ", 0), 0u) << r.error_message;
    EXPECT_NE(r.error_message.find(" | RDAP: RDAP returned HTTP 429"), std::string::npos);

    // A batch says the same.
    auto batch = checker.check_batch({"limited.com"});
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].status, DomainStatus::ERROR);
    EXPECT_EQ(batch[0].error_message, r.error_message);
}

TEST_F(CheckerTest, UnreachableWhoisServerThenRdap) {
    CheckerOptions o;
    o.whois_server = "127.0.0.1:1";  // nothing listens there
    o.rdap_url = rdap_.url();
    rdap_.set("gone.com", {404, "", true});
    auto r = DomainChecker(o).check_single("gone.com");
    EXPECT_EQ(r.status, DomainStatus::AVAILABLE);
    EXPECT_EQ(r.source, "rdap");
}

TEST_F(CheckerTest, BatchKeepsInputOrderBoundsConcurrencyAndRateLimits) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("name" + std::to_string(i) + ".com");
        if (i % 2 == 0) whois_.reply(names.back(), REGISTERED_REPLY);
    }
    whois_.set_default_reply("No match for domain.\r\n");
    whois_.set_delay(std::chrono::milliseconds(20));
    auto clock = std::make_shared<FakeClock>();
    auto checker = make_checker(clock);

    std::vector<std::string> called;
    const auto caller = std::this_thread::get_id();
    auto results = checker.check_batch(names, [&](const DomainCheckResult& r) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        called.push_back(r.domain);
    });

    ASSERT_EQ(results.size(), 12u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(results[i].domain, names[i]);
        EXPECT_EQ(results[i].status, i % 2 == 0 ? DomainStatus::REGISTERED : DomainStatus::AVAILABLE);
    }
    EXPECT_EQ(called.size(), 12u);
    EXPECT_LE(whois_.max_concurrent(), 5);
    // Ten starts fit the server's minute; the 11th and 12th wait for the next one.
    EXPECT_GE(clock->elapsed_seconds(), 60.0 - 1e-6);
    EXPECT_LT(clock->elapsed_seconds(), 120.0);
    ASSERT_EQ(checker.whois_limiters().size(), 1u);
    EXPECT_EQ(checker.whois_limiters().begin()->first, whois_.address());
    EXPECT_LE(checker.whois_limiters().begin()->second->level(), 10.0);
}

TEST_F(CheckerTest, EmptyBatchAndFailingCallback) {
    auto checker = make_checker();
    int calls = 0;
    EXPECT_TRUE(checker.check_batch({}, [&](const DomainCheckResult&) { ++calls; }).empty());
    EXPECT_EQ(calls, 0);

    whois_.set_default_reply("No match for domain.\r\n");
    EXPECT_THROW(checker.check_batch({"a.com", "b.com", "c.com", "d.com", "e.com", "f.com", "g.com"},
                                     [&](const DomainCheckResult&) { throw std::logic_error("stop"); }),
                 std::logic_error);
}

TEST(Variants, BaseNameTimesTlds) {
    EXPECT_EQ(DomainChecker::generate_variants("example"),
              (std::vector<std::string>{"example.com", "example.ai", "example.net", "example.org", "example.io"}));
    EXPECT_EQ(DomainChecker::generate_variants("example.com", std::vector<std::string>{".dev"}),
              (std::vector<std::string>{"example.dev"}));
    EXPECT_EQ(DomainChecker::generate_variants("sub.example.com", std::vector<std::string>{".io"}),
              (std::vector<std::string>{"sub.example.io"}));
    EXPECT_TRUE(DomainChecker::generate_variants("example", std::vector<std::string>{}).empty());
}

TEST(Statuses, TextValues) {
    EXPECT_EQ(to_string(DomainStatus::AVAILABLE), "available");
    EXPECT_EQ(to_string(DomainStatus::REGISTERED), "registered");
    EXPECT_EQ(to_string(DomainStatus::ERROR), "error");
    EXPECT_EQ(to_string(DomainStatus::UNKNOWN), "unknown");
    EXPECT_EQ(status_from_string("registered"), DomainStatus::REGISTERED);
    EXPECT_FALSE(status_from_string("REGISTERED").has_value());
}

TEST(RateLimiter, LeakyBucketWaitsForOneUnitToDrain) {
    auto clock = std::make_shared<FakeClock>();
    RateLimiter limiter(10, 60.0, clock);
    for (int i = 0; i < 10; ++i) limiter.acquire();
    EXPECT_EQ(clock->elapsed_seconds(), 0.0);
    EXPECT_FALSE(limiter.try_acquire());
    limiter.acquire();  // the 11th waits until one unit has drained
    EXPECT_NEAR(clock->elapsed_seconds(), 6.0, 1e-6);
    RateLimiter rdap(20, 60.0, clock);
    for (int i = 0; i < 20; ++i) rdap.acquire();
    double before = clock->elapsed_seconds();
    rdap.acquire();
    EXPECT_NEAR(clock->elapsed_seconds() - before, 3.0, 1e-6);
}

TEST(RateLimiter, PerWindowQuotaNeverLetsMoreThanTheLimitIntoOneWindow) {
    // The bucket alone would let the 11th start after 6 s; a server's "10 a minute"
    // lets it start when the first minute is over, and the next nine with it.
    auto clock = std::make_shared<FakeClock>();
    RateLimiter limiter(10, 60.0, clock, Quota::per_window);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(limiter.try_acquire());
    EXPECT_FALSE(limiter.try_acquire());
    EXPECT_EQ(limiter.wait_time(), std::chrono::seconds(60));
    limiter.acquire();
    EXPECT_NEAR(clock->elapsed_seconds(), 60.0, 1e-6);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(limiter.try_acquire()) << i;
    EXPECT_FALSE(limiter.try_acquire());
    limiter.acquire();
    EXPECT_NEAR(clock->elapsed_seconds(), 120.0, 1e-6);
}

TEST(RateLimiter, CancellingEndsAWaitAtOnceWithoutTakingAUnit) {
    auto clock = std::make_shared<StillClock>();
    RateLimiter limiter(1, 60.0, clock);
    ASSERT_TRUE(limiter.try_acquire());

    domain_quorvel::CancelSource source;
    bool taken = true;
    std::thread waiter([&] { taken = limiter.acquire(source.get_token()); });
    clock->await_waits(1);  // the bucket is full and time stands still: it waits
    source.request_stop();
    waiter.join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(limiter.level(), 1.0);

    // Already cancelled: no wait, no unit, even with room in the bucket.
    RateLimiter empty(10, 60.0, clock);
    EXPECT_FALSE(empty.acquire(source.get_token()));
    EXPECT_EQ(empty.level(), 0.0);
    EXPECT_TRUE(empty.acquire(domain_quorvel::CancelToken{}));
}

TEST_F(CheckerTest, CancelledBatchStartsNoLookupAndKeepsTheAnswersInOrder) {
    // Ten lookups fit the WHOIS bucket; the other two wait for it to drain, on a clock
    // that stands still. Cancelling at the tenth answer must wake those waits, start
    // nothing more and return the ten answers in input order.
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("name" + std::to_string(i) + ".com");
        if (i % 3 == 0) whois_.reply(names.back(), REGISTERED_REPLY);
    }
    whois_.set_default_reply("No match for domain.\r\n");
    auto checker = make_checker(std::make_shared<StillClock>());

    domain_quorvel::CancelSource source;
    std::vector<std::string> called;
    auto results = checker.check_batch(
        names,
        [&](const DomainCheckResult& r) {
            called.push_back(r.domain);
            if (called.size() == 10) source.request_stop();
        },
        source.get_token());

    ASSERT_EQ(results.size(), 12u);
    EXPECT_EQ(called.size(), 10u);
    EXPECT_EQ(whois_.query_count(), 10u);
    EXPECT_EQ(rdap_.requests(), 0);
    // Which ten got through the bucket depends on the threads; each answered name was
    // asked, each other name was not, and every result keeps its place.
    const auto queried = whois_.queries();
    size_t answered = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(results[i].domain, names[i]);
        const bool asked = std::find(queried.begin(), queried.end(), names[i]) != queried.end();
        EXPECT_EQ(results[i].checked, asked) << names[i];
        if (results[i].checked) {
            ++answered;
            EXPECT_EQ(results[i].status,
                      i % 3 == 0 ? DomainStatus::REGISTERED : DomainStatus::AVAILABLE);
        } else {
            EXPECT_EQ(results[i].status, DomainStatus::UNKNOWN);
            EXPECT_EQ(results[i].error_message, "not checked");
        }
    }
    EXPECT_EQ(answered, 10u);

    // A batch cancelled before it starts looks nothing up.
    auto none = checker.check_batch(names, {}, source.get_token());
    EXPECT_EQ(whois_.query_count(), 10u);
    ASSERT_EQ(none.size(), 12u);
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](const auto& r) { return r.checked; }));
    EXPECT_EQ(none[4].domain, names[4]);
}

TEST_F(CheckerTest, CancellingEndsALookupInFlightWithoutAskingRdap) {
    // The WHOIS server takes the query and never answers: only the cancellation ends
    // the lookup (well before the 15-second reply limit), and RDAP is not asked.
    whois_.set_silent(true);
    rdap_.set("hang.com", {404, "", true});
    auto checker = make_checker();
    domain_quorvel::CancelSource source;
    std::thread canceller([&] {
        while (whois_.query_count() == 0) std::this_thread::yield();
        source.request_stop();
    });
    auto r = checker.check_single("hang.com", source.get_token());
    canceller.join();
    EXPECT_FALSE(r.checked);
    EXPECT_EQ(r.status, DomainStatus::UNKNOWN);
    EXPECT_EQ(rdap_.requests(), 0);
}

TEST(BatchTime, RateLimitFloorAndTimeLeft) {
    // Ten start at once, and ten more once a minute.
    EXPECT_EQ(batch_minimum_seconds(0), 0.0);
    EXPECT_EQ(batch_minimum_seconds(10), 0.0);
    EXPECT_DOUBLE_EQ(batch_minimum_seconds(11), 60.0);
    EXPECT_DOUBLE_EQ(batch_minimum_seconds(20), 60.0);
    EXPECT_DOUBLE_EQ(batch_minimum_seconds(5000), 499 * 60.0);

    struct Case {
        size_t done, total;
        double elapsed;
        std::optional<double> left;
    };
    for (const auto& c : std::vector<Case>{
             {0, 5, 0.0, std::nullopt},   // nothing to go by yet
             {2, 4, 1.0, 1.0},            // the pace so far
             {4, 4, 3.0, 0.0},            // done
             {0, 30, 0.0, 120.0},         // the rate limit alone
             {10, 30, 1.0, 119.0},        // a quick start does not beat the limit
             {25, 30, 150.0, 30.0},       // late in the batch the slower pace wins
         }) {
        auto left = batch_seconds_left(c.done, c.total, c.elapsed);
        ASSERT_EQ(left.has_value(), c.left.has_value()) << c.done << "/" << c.total;
        if (left) {
            EXPECT_DOUBLE_EQ(*left, *c.left) << c.done << "/" << c.total;
        }
    }
}

TEST(RdapCancel, CancellingAbortsARequestInFlight) {
    // The RDAP service takes the request and holds it until the test ends: only the
    // cancellation (through libcurl's progress callback) ends the lookup.
    httplib::Server hang;
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, release = false;
    hang.Get(R"(/domain/(.+))", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        asked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        res.status = 404;
    });
    const int port = hang.bind_to_any_port("127.0.0.1");
    std::thread server([&] { hang.listen_after_bind(); });

    CheckerOptions o;
    o.rdap_url = "http://127.0.0.1:" + std::to_string(port) + "/domain/{domain}";
    o.rdap_timeout = std::chrono::milliseconds(15000);
    DomainChecker checker(o);
    domain_quorvel::CancelSource source;
    std::thread canceller([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return asked; });
        lock.unlock();
        source.request_stop();
    });
    auto r = checker._check_rdap("hang.com", source.get_token());
    canceller.join();
    EXPECT_FALSE(r.checked);
    EXPECT_EQ(r.error_message, "not checked");

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    while (!hang.is_running()) std::this_thread::yield();
    hang.stop();
    server.join();
}
