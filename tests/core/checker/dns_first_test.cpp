// NS lookups (the reply reader, the c-ares lookup against a loopback DNS fake) and
// the checker's DNS-first path against fakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/checker/checker.hpp"
#include "core/checker/ns_lookup.hpp"
#include "fakes/fake_dns_server.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "fakes/no_wait_clock.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::checker;
using dq_fakes::DnsRecord;
using dq_fakes::FakeDnsServer;
using Mode = dq_fakes::FakeDnsServer::Mode;

namespace {

// WHOIS reply for a registered name; its Registrar line is what the checker is expected to report
// as the registrar of taken.com.
const char* WHOIS_REGISTERED =
    "Domain Name: TAKEN.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n";
const char* WHOIS_FREE = "No match for domain.\r\n";

// Hands the string's bytes to read_ns_reply unchanged, so a test can pass a deliberately cut or
// altered message.
NsAnswer read(const std::string& name, const std::string& message) {
    return read_ns_reply(name, reinterpret_cast<const unsigned char*>(message.data()), message.size());
}

// With one try of 150 ms, a query that never gets a reply costs about 150 ms. max_outstanding caps
// how many queries are in flight at once; the silent-server test lowers it to 4.
std::unique_ptr<NsLookup> quick_lookup(const std::string& server, std::size_t max_outstanding = 64) {
    // Short time limits: a silent query ends after 150 ms here.
    return make_ns_lookup({.server = server, .max_outstanding = max_outstanding,
                           .try_timeout = std::chrono::milliseconds(150), .tries = 1});
}

// An NsLookup with scripted verdicts; it records the names it was asked.
class ScriptedNsLookup : public NsLookup {
public:
    std::map<std::string, NsVerdict> verdicts;  // a name without one: NoAnswer
    std::vector<std::string> asked;
    bool wait_for_cancel = false;  // block until the token is cancelled, then throw
    // Atomic because a second thread polls it while the lookup blocks on another thread.
    std::atomic<bool> started{false};

    std::vector<NsAnswer> lookup(const std::vector<std::string>& names, const CancelToken& cancel) override {
        // Names are appended on every call, so a test can see both which names reached DNS and in
        // how many calls.
        asked.insert(asked.end(), names.begin(), names.end());
        if (wait_for_cancel) {
            started = true;
            std::mutex m;
            std::condition_variable cv;
            // The callback takes the mutex before notifying. The waiter checks the predicate and
            // blocks while holding that mutex, so a stop requested between the check and the block
            // cannot slip past and leave the wait asleep.
            std::stop_callback wake(cancel, [&] {
                std::lock_guard lock(m);
                cv.notify_all();
            });
            std::unique_lock lock(m);
            // The predicate guards against spurious wakeups, and it returns at once if the token
            // was already stopped before the wait began.
            cv.wait(lock, [&] { return cancel.stop_requested(); });
            throw Cancelled();
        }
        std::vector<NsAnswer> out;
        for (const auto& n : names) {
            auto it = verdicts.find(n);
            NsAnswer a;
            a.verdict = it == verdicts.end() ? NsVerdict::NoAnswer : it->second;
            // Only Delegated answers get servers, and they are derived from the name: dns1.com
            // gives ns1.dns1.com and ns2.dns1.com. The checker test compares against exactly this
            // pair.
            if (a.verdict == NsVerdict::Delegated) a.name_servers = {"ns1." + n, "ns2." + n};
            out.push_back(a);
        }
        return out;
    }
};

class DnsFirst : public ::testing::Test {
protected:
    DnsFirst() {
        // Every name WHOIS is asked about reads as free except taken.com.
        whois_.set_default_reply(WHOIS_FREE);
        whois_.reply("taken.com", WHOIS_REGISTERED);
    }

    DomainChecker make_checker(std::shared_ptr<NsLookup> lookup = nullptr) {
        CheckerOptions o;
        o.whois_server = whois_.address();
        o.rdap_url = rdap_.url();
        o.rdap_timeout = std::chrono::milliseconds(5000);
        o.clock = clock_;
        o.dns_first = true;
        // Without an explicit lookup the scripted fake is used, so tests can inspect dns_->asked
        // afterwards.
        o.ns_lookup = lookup ? std::move(lookup) : dns_;
        return DomainChecker(o);
    }

    // The names WHOIS was asked, without any query form around them.
    std::vector<std::string> whois_names() const {
        std::vector<std::string> out;
        // Keeps the text after the last space. A query with no space gives rfind npos, and npos +
        // 1 wraps to 0, so the whole string is kept.
        for (const auto& q : whois_.queries()) out.push_back(q.substr(q.rfind(' ') + 1));
        return out;
    }

    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    // Shared with the checker, so verdicts and the asked list stay visible to the test after
    // make_checker.
    std::shared_ptr<ScriptedNsLookup> dns_ = std::make_shared<ScriptedNsLookup>();
    std::shared_ptr<dq_fakes::NoWaitClock> clock_ = std::make_shared<dq_fakes::NoWaitClock>();
};

}  // namespace

// ---- The reply reader ---------------------------------------------------------------

TEST(NsReply, OnlyNsRecordsOfTheNameInTheAnswerSectionCount) {
    const std::string q = "example.com";
    // The first server is upper case; the expected list shows the reader lower-cases it.
    const std::vector<DnsRecord> ns = {{q, 2, "A.IANA-SERVERS.NET"}, {q, 2, "b.iana-servers.net"}};
    struct Case {
        const char* what;
        std::string message;
        NsVerdict verdict;
        std::vector<std::string> servers;
    };
    // Only NS records owned by the queried name, compared without case, in the answer section give
    // Delegated. Referrals, the parent zone's NS records, NS of a CNAME target, NXDOMAIN and
    // NODATA all give NoNameServers. Server errors, truncated messages and a header-only message
    // give NoAnswer.
    const std::vector<Case> cases = {
        {"answer (owner compressed)", dq_fakes::dns_message(1, 0x0180, q, ns), NsVerdict::Delegated,
         {"a.iana-servers.net", "b.iana-servers.net"}},
        {"answer, owner in another case", dq_fakes::dns_message(1, 0x0180, q, {{"Example.COM", 2, "ns.x.net"}}),
         NsVerdict::Delegated, {"ns.x.net"}},
        {"referral: authority only", dq_fakes::dns_message(1, 0x0100, q, {}, ns), NsVerdict::NoNameServers, {}},
        {"NS of the parent zone", dq_fakes::dns_message(1, 0x0180, q, {{"com", 2, "a.gtld-servers.net"}}),
         NsVerdict::NoNameServers, {}},
        {"NS of a CNAME target",
         dq_fakes::dns_message(1, 0x0180, q, {{q, 5, "other.net"}, {"other.net", 2, "ns.other.net"}}),
         NsVerdict::NoNameServers, {}},
        {"NXDOMAIN", dq_fakes::dns_message(1, 0x0183, q, {}), NsVerdict::NoNameServers, {}},
        {"NODATA", dq_fakes::dns_message(1, 0x0180, q, {}), NsVerdict::NoNameServers, {}},
        {"SERVFAIL", dq_fakes::dns_message(1, 0x0182, q, {}), NsVerdict::NoAnswer, {}},
        {"REFUSED", dq_fakes::dns_message(1, 0x0185, q, ns), NsVerdict::NoAnswer, {}},
        {"cut short", dq_fakes::dns_message(1, 0x0180, q, ns).substr(0, 40), NsVerdict::NoAnswer, {}},
        {"header only", std::string(11, '\0'), NsVerdict::NoAnswer, {}},
    };
    for (const auto& c : cases) {
        NsAnswer a = read(q, c.message);
        // detail is printed on failure to show why the reader chose its verdict.
        EXPECT_EQ(a.verdict, c.verdict) << c.what << ": " << a.detail;
        EXPECT_EQ(a.name_servers, c.servers) << c.what;
    }
    // A query (QR clear) is no reply.
    std::string query = dq_fakes::dns_message(1, 0x0180, q, ns);
    // Clears the top bit of the first flag byte, which marks the message as a query rather than a
    // response.
    query[2] = static_cast<char>(query[2] & 0x7f);
    EXPECT_EQ(read(q, query).verdict, NsVerdict::NoAnswer);
}

TEST(RecordsReply, AddressAndMailRecordsOfTheNameOrItsAliasesAreRead) {
    const std::string q = "shop.com";
    // Builds a reply with id 7 and an empty authority section, asking for the given record type.
    const auto msg = [&](std::uint16_t flags, std::uint16_t type, std::vector<DnsRecord> answers) {
        return dq_fakes::dns_message(7, flags, q, answers, {}, type);
    };
    using R = DnsRecord;
    struct Case {
        const char* what;
        RecordType type;
        std::string message;
        bool answered;
        std::vector<std::string> records;
    };
    // AAAA text is lower case, and only the longest run of zero groups is compressed, the first
    // such run on a tie. So 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1, and 1:0:0:2:0:0:0:3
    // becomes 1:0:0:2::3. MX names are ordered by preference (10 before 20), repeats are dropped
    // and the empty exchange is skipped. answered stays true for NXDOMAIN, NODATA, loops or
    // unrelated records, which yield no records. Malformed record data makes it false.
    const std::vector<Case> cases = {
        {"A records",
         RecordType::A,
         msg(0x0180, 1, {{q, 1, "192.0.2.1"}, {q, 1, "198.51.100.20"}}),
         true,
         {"192.0.2.1", "198.51.100.20"}},
        {"AAAA, zeros compressed once",
         RecordType::AAAA,
         msg(0x0180, 28,
             {{q, 28, "2001:db8:0:0:1:0:0:1"},
              {q, 28, "::1"},
              {q, 28, "2001:DB8:0:1:1:1:1:1"},
              {q, 28, "1:0:0:2:0:0:0:3"}}),
         true,
         {"2001:db8::1:0:0:1", "::1", "2001:db8:0:1:1:1:1:1", "1:0:0:2::3"}},
        {"MX by preference, names lower case, each once, null MX left out",
         RecordType::MX,
         msg(0x0180, 15,
             {{q, 15, "MX2.Shop.com", 20},
              {q, 15, "mx1.shop.com", 10},
              {q, 15, "", 0},
              {q, 15, "mx2.shop.com", 30}}),
         true,
         {"mx1.shop.com", "mx2.shop.com"}},
        {"through a CNAME chain",
         RecordType::A,
         msg(0x0180, 1,
             {{q, 5, "edge.cdn.net"},
              {"edge.cdn.net", 5, "e1.cdn.net"},
              {"e1.cdn.net", 1, "203.0.113.9"}}),
         true,
         {"203.0.113.9"}},
        {"records of other names and types",
         RecordType::A,
         msg(0x0180, 1, {{"other.com", 1, "192.0.2.1"}, {q, 28, "::1"}, {q, 15, "mx.shop.com", 5}}),
         true,
         {}},
        {"a CNAME loop",
         RecordType::A,
         msg(0x0180, 1, {{q, 5, "loop.net"}, {"loop.net", 5, q}}),
         true,
         {}},
        {"NXDOMAIN", RecordType::A, msg(0x0183, 1, {}), true, {}},
        {"NODATA", RecordType::MX, msg(0x0180, 15, {}), true, {}},
        {"SERVFAIL", RecordType::A, msg(0x0182, 1, {{q, 1, "192.0.2.1"}}), false, {}},
        {"A of five bytes",
         RecordType::A,
         msg(0x0180, 1, {R::with_data(q, 1, std::string("\x01\x02\x03\x04\x05", 5))}),
         false,
         {}},
        {"AAAA of four bytes",
         RecordType::AAAA,
         msg(0x0180, 28, {R::with_data(q, 28, std::string(4, '\x01'))}),
         false,
         {}},
        {"MX without an exchange",
         RecordType::MX,
         msg(0x0180, 15, {R::with_data(q, 15, std::string("\x00\x0a", 2))}),
         false,
         {}},
        {"MX exchange running past its record",
         RecordType::MX,
         msg(0x0180, 15, {R::with_data(q, 15, std::string("\x00\x0a\x05mx", 5))}),
         false,
         {}},
        {"MX exchange shorter than its record",
         RecordType::MX,
         msg(0x0180, 15, {R::with_data(q, 15, std::string("\x00\x0a\x02mx\x00\x00", 7))}),
         false,
         {}},
        {"compression pointer out of the message",
         RecordType::MX,
         msg(0x0180, 15, {R::with_data(q, 15, std::string("\x00\x0a\xc0\xff", 4))}),
         false,
         {}},
        {"CNAME target unreadable",
         RecordType::A,
         msg(0x0180, 1, {R::with_data(q, 5, std::string("\x09x", 2))}),
         false,
         {}},
        {"cut short",
         RecordType::A,
         msg(0x0180, 1, {{q, 1, "192.0.2.1"}}).substr(0, 35),
         false,
         {}},
        {"header only", RecordType::A, std::string(12, '\0'), false, {}},
    };
    for (const auto& c : cases) {
        const auto a = read_records_reply(
            q, c.type, reinterpret_cast<const unsigned char*>(c.message.data()), c.message.size());
        EXPECT_EQ(a.answered, c.answered) << c.what << ": " << a.detail;
        EXPECT_EQ(a.records, c.records) << c.what;
    }
    // A null buffer with zero length counts as unanswered instead of being read.
    EXPECT_FALSE(read_records_reply(q, RecordType::A, nullptr, 0).answered);
}

// ---- The c-ares lookup against the loopback fake ----------------------------------------

TEST(NsLookupOverUdp, EachNameGetsItsVerdictInOrder) {
    FakeDnsServer dns;
    dns.delegate("taken.com", {"ns1.host.net", "NS2.host.net"});
    dns.delegate("xn--bcher-kva.de", {"ns.bücher.example"});
    dns.answer("referral.com", Mode::Referral);
    dns.answer("nodata.com", Mode::NoData);
    dns.answer("broken.com", Mode::ServFail);
    dns.answer("silent.com", Mode::Silent);
    const std::vector<std::string> names = {"taken.com", "free.com",  "referral.com", "nodata.com",
                                            "broken.com", "silent.com", "bücher.de", "Taken.COM"};
    // The empty token is never cancelled, so every name runs to a reply or a timeout.
    auto answers = quick_lookup(dns.address())->lookup(names, {});
    ASSERT_EQ(answers.size(), names.size());
    // free.com has no rule at the fake and gets NXDOMAIN, so it has no name servers. bücher.de
    // matches the xn-- delegation, and Taken.COM matches taken.com without regard to case.
    const std::vector<NsVerdict> expected = {NsVerdict::Delegated, NsVerdict::NoNameServers, NsVerdict::NoNameServers,
                                             NsVerdict::NoNameServers, NsVerdict::NoAnswer, NsVerdict::NoAnswer,
                                             NsVerdict::Delegated, NsVerdict::Delegated};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(answers[i].verdict, expected[i]) << names[i] << ": " << answers[i].detail;
    }
    EXPECT_EQ(answers[0].name_servers, (std::vector<std::string>{"ns1.host.net", "ns2.host.net"}));
    EXPECT_EQ(answers[1].detail, "NXDOMAIN");
    EXPECT_EQ(answers[5].detail, "timeout");
    // A single query under the xn-- name shows the lookup converted the Unicode name before
    // sending it.
    EXPECT_EQ(dns.query_count("xn--bcher-kva.de"), 1u);  // asked in its ASCII form
}

TEST(NsLookupOverUdp, ASilentServerIsGivenUpAfterOneWindowOfTimeOuts) {
    FakeDnsServer dns;
    dns.set_default(Mode::Silent);
    std::vector<std::string> names;
    // 40 names with at most 4 in flight: without giving up, ten rounds of 150 ms timeouts would
    // follow.
    for (int i = 0; i < 40; ++i) names.push_back("name" + std::to_string(i) + ".com");
    auto answers = quick_lookup(dns.address(), 4)->lookup(names, {});
    for (const auto& a : answers) EXPECT_EQ(a.verdict, NsVerdict::NoAnswer);
    // The first window of four timed out and nothing more was sent.
    EXPECT_EQ(dns.queries().size(), 4u);
}

TEST(NsLookupOverUdp, UnusableServersGiveNoAnswerForEveryName) {
    const std::string closed = "127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    // A non-numeric port, a port above 65535, an empty port, an unclosed bracket and the port from
    // closed_port(). Each must give one NoAnswer per name, not an exception.
    for (const std::string& server : std::vector<std::string>{"127.0.0.1:abc", "127.0.0.1:70000", "127.0.0.1:", "[::1", closed}) {
        auto answers = quick_lookup(server)->lookup({"a.com", "b.com"}, {});
        ASSERT_EQ(answers.size(), 2u);
        for (const auto& a : answers) EXPECT_EQ(a.verdict, NsVerdict::NoAnswer) << server << ": " << a.detail;
    }
}

TEST(NsLookupOverUdp, ACancelledLookupThrowsWithoutWaitingForTimeOuts) {
    FakeDnsServer dns;
    dns.set_default(Mode::Silent);
    CancelSource source;
    // The token is already stopped before lookup starts. A 30 s try timeout would make the test
    // hang visibly if the lookup waited for it.
    source.request_stop();
    auto slow = make_ns_lookup({.server = dns.address(), .try_timeout = std::chrono::seconds(30)});
    EXPECT_THROW(slow->lookup({"a.com", "b.com"}, source.get_token()), Cancelled);
}

// ---- The checker ------------------------------------------------------------------

TEST_F(DnsFirst, DelegatedNamesSkipWhoisAndTheRestGoThroughWhoisInInputOrder) {
    dns_->verdicts = {{"dns1.com", NsVerdict::Delegated},
                      {"free.com", NsVerdict::NoNameServers},
                      {"dns2.com", NsVerdict::Delegated},
                      {"taken.com", NsVerdict::NoNameServers}};
    // silent.com: no answer from DNS.
    const std::vector<std::string> names = {"dns1.com", "free.com", "silent.com", "dns2.com", "taken.com"};
    auto checker = make_checker();
    std::vector<std::string> seen;
    auto results = checker.check_batch(names, [&](const DomainCheckResult& r) { seen.push_back(r.domain); });

    ASSERT_EQ(results.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(results[i].domain, names[i]);
    // Indices 0 and 3 are dns1.com and dns2.com, the two names scripted as Delegated.
    for (size_t i : {0u, 3u}) {
        EXPECT_EQ(results[i].status, DomainStatus::REGISTERED);
        EXPECT_EQ(results[i].source, "dns");
        EXPECT_EQ(results[i].name_servers, (std::vector<std::string>{"ns1." + names[i], "ns2." + names[i]}));
        EXPECT_TRUE(results[i].registrar.empty());
    }
    EXPECT_EQ(results[1].status, DomainStatus::AVAILABLE);
    EXPECT_EQ(results[1].source, "whois");
    // silent.com has no scripted verdict, so DNS gives NoAnswer. It falls through to WHOIS, whose
    // default reply reads as free.
    EXPECT_EQ(results[2].status, DomainStatus::AVAILABLE);
    EXPECT_EQ(results[4].status, DomainStatus::REGISTERED);
    EXPECT_EQ(results[4].source, "whois");
    EXPECT_EQ(results[4].registrar, "Example Registrar, Inc.");

    EXPECT_EQ(dns_->asked, names);  // every name, in one pass
    auto asked = whois_names();
    std::sort(asked.begin(), asked.end());
    // Sorted, so the check does not depend on the order the WHOIS lookups were made in.
    EXPECT_EQ(asked, (std::vector<std::string>{"free.com", "silent.com", "taken.com"}));
    // The callback saw every name, the DNS answers first.
    ASSERT_EQ(seen.size(), names.size());
    // Delegated names are reported as soon as the DNS pass ends, before any WHOIS result arrives.
    EXPECT_EQ(seen[0], "dns1.com");
    EXPECT_EQ(seen[1], "dns2.com");
}

TEST_F(DnsFirst, DnsNeverMakesANameAvailable) {
    // WHOIS cannot be reached and RDAP fails: whatever DNS said, the names end in ERROR.
    // Nothing listens for WHOIS, and RDAP fails: no verdict anywhere.
    rdap_.set_default({500, "", false});
    CheckerOptions o;
    o.whois_server = "127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    o.rdap_url = rdap_.url();
    o.clock = clock_;
    o.dns_first = true;
    o.ns_lookup = dns_;
    // nx.com says NoNameServers and silent.com gets NoAnswer. Neither verdict alone may yield
    // AVAILABLE.
    dns_->verdicts = {{"nx.com", NsVerdict::NoNameServers}};
    DomainChecker checker(o);
    for (const auto& r : checker.check_batch({"nx.com", "silent.com"})) {
        EXPECT_EQ(r.status, DomainStatus::ERROR) << r.domain << " " << r.source << " " << r.error_message;
    }
    // A single check follows the same rule as a batch.
    EXPECT_EQ(checker.check_single("nx.com").status, DomainStatus::ERROR);
}

TEST_F(DnsFirst, SingleChecksAndVariantsAskDnsFirst) {
    dns_->verdicts = {{"dns1.com", NsVerdict::Delegated}, {"dns1.io", NsVerdict::Delegated}};
    auto checker = make_checker();
    auto single = checker.check_single("dns1.com");
    EXPECT_EQ(single.source, "dns");
    EXPECT_EQ(single.status, DomainStatus::REGISTERED);
    EXPECT_EQ(checker.check_single("taken.com").source, "whois");

    auto variants = checker.check_with_variants("dns1", std::vector<std::string>{".com", ".net", ".io"});
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_EQ(variants[0].source, "dns");
    EXPECT_EQ(variants[1].source, "whois");
    EXPECT_EQ(variants[2].source, "dns");
    // The single check of taken.com comes first. Among the variants, dns1.com and dns1.io are
    // delegated, so only dns1.net reaches WHOIS.
    EXPECT_EQ(whois_names(), (std::vector<std::string>{"taken.com", "dns1.net"}));
}

TEST_F(DnsFirst, OnlyWhoisLookupsCountAgainstTheRateLimit) {
    // 25 names, 15 of them delegated: the 10 WHOIS lookups fit in the first burst,
    // so the limiter never waits; without the delegations the 11th to 20th wait for
    // the second minute and the last five for the third.
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i) {
        names.push_back("name" + std::to_string(i) + ".com");
        // i % 5 < 3 marks indices 0, 1 and 2 of every five as delegated: 15 of 25 names, leaving
        // 10 for WHOIS.
        if (i % 5 < 3) dns_->verdicts[names.back()] = NsVerdict::Delegated;
    }
    auto results = make_checker().check_batch(names);
    EXPECT_EQ(whois_.query_count(), 10u);
    EXPECT_EQ(clock_->waited_seconds(), 0.0);
    for (const auto& r : results) EXPECT_TRUE(r.checked) << r.domain;

    // A fresh clock is needed because make_checker reads clock_ when called; the first run's
    // waited total would otherwise be counted again. Clearing the verdicts sends all 25 names to
    // WHOIS.
    clock_ = std::make_shared<dq_fakes::NoWaitClock>();
    dns_->verdicts.clear();
    make_checker().check_batch(names);
    EXPECT_NEAR(clock_->waited_seconds(), 120.0, 6.0);
}

TEST_F(DnsFirst, CancellingDuringTheDnsPassStartsNoWhoisLookup) {
    dns_->wait_for_cancel = true;
    auto checker = make_checker();
    CancelSource source;
    std::thread canceller([&] {
        while (!dns_->started) std::this_thread::yield();
        source.request_stop();
    });
    int calls = 0;
    auto results = checker.check_batch({"a.com", "b.com"}, [&](const DomainCheckResult&) { ++calls; },
                                       source.get_token());
    canceller.join();
    ASSERT_EQ(results.size(), 2u);
    // The batch still returns one result per name, each marked unchecked.
    for (const auto& r : results) EXPECT_FALSE(r.checked);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(whois_.query_count(), 0u);
}

TEST_F(DnsFirst, ACallbackThatThrowsOnADnsAnswerEndsTheBatch) {
    dns_->verdicts = {{"dns1.com", NsVerdict::Delegated}};
    auto checker = make_checker();
    EXPECT_THROW(checker.check_batch({"dns1.com", "free.com"},
                                     [](const DomainCheckResult&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // The exception from the first DNS result ends the batch before free.com is sent to WHOIS.
    EXPECT_EQ(whois_.query_count(), 0u);
}

TEST_F(DnsFirst, RealLookupAgainstTheLoopbackDnsFake) {
    FakeDnsServer dns;
    dns.delegate("dns1.com", {"ns1.host.net"});
    // SERVFAIL gives NoAnswer, so taken.com goes to WHOIS, which reports it registered.
    dns.answer("taken.com", Mode::ServFail);
    CheckerOptions o;
    o.whois_server = whois_.address();
    o.rdap_url = rdap_.url();
    o.clock = clock_;
    o.dns_first = true;
    // No ns_lookup is set, only a server address, so the checker builds its own lookup against the
    // fake.
    o.dns_server = dns.address();
    DomainChecker checker(o);
    auto results = checker.check_batch({"dns1.com", "free.com", "taken.com"});
    EXPECT_EQ(results[0].source, "dns");
    EXPECT_EQ(results[0].name_servers, std::vector<std::string>{"ns1.host.net"});
    EXPECT_EQ(results[1].status, DomainStatus::AVAILABLE);
    EXPECT_EQ(results[1].source, "whois");
    EXPECT_EQ(results[2].status, DomainStatus::REGISTERED);
    EXPECT_EQ(results[2].source, "whois");
    // free.com has no rule at the fake and was asked exactly once over UDP before WHOIS decided
    // it.
    EXPECT_EQ(dns.query_count("free.com"), 1u);
    auto asked = whois_names();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"free.com", "taken.com"}));
}
