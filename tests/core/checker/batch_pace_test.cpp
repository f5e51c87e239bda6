// A batch asks each WHOIS server at that server's own pace: one rate limit and a
// few slots per server, and an overall cap on the lookups under way.

#include "core/checker/checker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "fakes/no_wait_clock.hpp"

using namespace domain_quorvel::checker;
using dq_fakes::FakeWhoisServer;

namespace {

const char* REGISTERED_REPLY =
    "   Domain Name: EXAMPLE.COM\r\n"
    "   Registrar: RESERVED-Internet Assigned Numbers Authority\r\n"
    "   Creation Date: 1995-08-14T04:00:00Z\r\n";

// Several loopback WHOIS servers, one per TLD ("one", "two", ...), and a batch
// that records when each of its lookups started, by server, on a clock whose
// waits pass at once.
class PaceTest : public ::testing::Test {
protected:
    void servers(int n) {
        for (int i = 0; i < n; ++i) {
            auto server = std::make_unique<FakeWhoisServer>();
            server->set_default_reply(REGISTERED_REPLY);
            whois_.push_back(std::move(server));
        }
    }
    std::string tld(size_t i) const { return TLDS[i]; }
    FakeWhoisServer& server(size_t i) { return *whois_[i]; }

    DomainChecker make_checker() {
        CheckerOptions o;
        for (size_t i = 0; i < whois_.size(); ++i)
            o.whois_suffix_servers[tld(i)] = whois_[i]->address();
        o.rdap_url = rdap_.url();
        o.rdap_is_bootstrap = false;
        o.clock = clock_;
        o.on_lookup_start = [this](const std::string& key,
                                   domain_quorvel::WaitClock::time_point at) {
            starts_[key].push_back(std::chrono::duration<double>(at - origin_).count());
        };
        return DomainChecker(o);
    }

    // Seconds after the batch began at which the server's lookups started.
    std::vector<double> starts_of(size_t i) { return starts_[whois_[i]->address()]; }

    // The most starts that any 60-second window holds.
    static size_t busiest_minute(std::vector<double> starts) {
        std::sort(starts.begin(), starts.end());
        size_t most = 0;
        for (size_t first = 0, last = 0; last < starts.size(); ++last) {
            while (starts[last] - starts[first] >= 60.0 - 1e-9) ++first;
            most = std::max(most, last - first + 1);
        }
        return most;
    }

    static constexpr const char* TLDS[] = {"one", "two", "three", "four", "five"};
    std::shared_ptr<dq_fakes::NoWaitClock> clock_ = std::make_shared<dq_fakes::NoWaitClock>();
    domain_quorvel::WaitClock::time_point origin_ = clock_->now();
    std::vector<std::unique_ptr<FakeWhoisServer>> whois_;
    dq_fakes::FakeRdapServer rdap_;
    std::map<std::string, std::vector<double>> starts_;
};

}  // namespace

TEST_F(PaceTest, EachServerKeepsItsOwnLimitSideBySide) {
    // Two servers: ten names each all start at once, with neither waiting for the
    // other; with more names each server's next ten wait for its next minute, and
    // no minute of any server ever holds more than ten. Side by side, 25 names each
    // take two minutes or a little more, where one limit for both would take four.
    //
    // (The clock's waits pass at once, also while lookups are under way, so a
    // server's starts may come later by the clock than they would in real time:
    // never earlier, and never more of them in one minute.)
    struct Case {
        int per_server;
        double least, most;  // the batch's time by the clock
    };
    for (const auto& c : std::vector<Case>{{10, 0.0, 0.0}, {25, 120.0, 239.0}}) {
        starts_.clear();
        whois_.clear();
        servers(2);
        std::vector<std::string> names;
        for (int i = 0; i < c.per_server; ++i) {
            for (size_t s = 0; s < 2; ++s)
                names.push_back("name" + std::to_string(i) + "." + tld(s));
        }
        auto checker = make_checker();
        const double before = clock_->waited_seconds();
        auto results = checker.check_batch(names);

        ASSERT_EQ(results.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(results[i].domain, names[i]);
            EXPECT_EQ(results[i].status, DomainStatus::REGISTERED) << names[i];
        }
        const double elapsed = clock_->waited_seconds() - before;
        EXPECT_GE(elapsed, c.least - 1e-6) << c.per_server;
        EXPECT_LE(elapsed, c.most + 1e-6) << c.per_server;
        EXPECT_EQ(checker.whois_limiters().size(), 2u);
        for (size_t s = 0; s < 2; ++s) {
            const auto starts = starts_of(s);
            ASSERT_EQ(starts.size(), static_cast<size_t>(c.per_server));
            EXPECT_EQ(server(s).query_count(), static_cast<size_t>(c.per_server));
            EXPECT_LE(server(s).max_concurrent(), 5);
            if (c.per_server == 10) {  // nothing waits
                EXPECT_TRUE(std::all_of(starts.begin(), starts.end(),
                                        [&](double t) { return t == before; }));
            }
            EXPECT_LE(busiest_minute(starts), 10u) << c.per_server << " names, server " << s;
        }
    }
}

TEST_F(PaceTest, NamesOfOtherServersMoveWhileOneServerWaits) {
    // Thirty names of the first server come before five of the third: the first
    // server's bucket is full after ten, and the third's names start all the same,
    // before the first server's minute is over.
    servers(3);
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("busy" + std::to_string(i) + "." + tld(0));
    for (int i = 0; i < 5; ++i) names.push_back("quiet" + std::to_string(i) + "." + tld(2));
    auto checker = make_checker();
    auto results = checker.check_batch(names);

    ASSERT_EQ(results.size(), names.size());
    EXPECT_EQ(results.back().domain, names.back());
    const auto quiet = starts_of(2);
    ASSERT_EQ(quiet.size(), 5u);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](double t) { return t < 1e-6; }));
    const auto busy = starts_of(0);
    ASSERT_EQ(busy.size(), 30u);
    EXPECT_NEAR(*std::max_element(busy.begin(), busy.end()), 120.0, 1e-6);
    EXPECT_EQ(server(1).query_count(), 0u);
}

TEST_F(PaceTest, LookupsUnderWayStayWithinTheOverallCap) {
    // Four servers could run five lookups each; the batch runs sixteen at most.
    servers(4);
    std::vector<std::string> names;
    for (size_t s = 0; s < 4; ++s) {
        server(s).set_delay(std::chrono::milliseconds(100));
        for (int i = 0; i < 6; ++i) names.push_back("n" + std::to_string(i) + "." + tld(s));
    }
    auto checker = make_checker();
    int running = 0, most = 0;
    CheckerOptions o = checker.options();
    o.on_lookup_start = [&](const std::string&, domain_quorvel::WaitClock::time_point) {
        most = std::max(most, ++running);
    };
    DomainChecker counted(o);
    auto results = counted.check_batch(names, [&](const DomainCheckResult&) { --running; });

    ASSERT_EQ(results.size(), 24u);
    EXPECT_EQ(most, BATCH_TOTAL_CONCURRENCY);
    for (size_t s = 0; s < 4; ++s) {
        EXPECT_LE(server(s).max_concurrent(), 5);
        EXPECT_EQ(server(s).query_count(), 6u);
    }
}

TEST_F(PaceTest, WhoisFailuresQueueForTheirRdapService) {
    // A refusal is no verdict: the name goes to the RDAP service, which has its own
    // limit and key; its answer is the name's result.
    servers(1);
    server(0).set_default_reply("WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\r\n");
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back("refused" + std::to_string(i) + "." + tld(0));
        rdap_.set(names.back(), {404, "", false});
    }
    auto checker = make_checker();
    auto results = checker.check_batch(names);

    for (const auto& r : results) {
        EXPECT_EQ(r.status, DomainStatus::AVAILABLE) << r.domain;
        EXPECT_EQ(r.source, "rdap");
    }
    const std::string rdap_key = checker.rdap_service_key(names[0]);
    EXPECT_EQ(rdap_key.rfind("http://127.0.0.1:", 0), 0u) << rdap_key;
    EXPECT_EQ(rdap_key.find('/', 7), std::string::npos) << rdap_key;
    ASSERT_EQ(checker.rdap_limiters().count(rdap_key), 1u);
    EXPECT_EQ(starts_[rdap_key].size(), 3u);
}

TEST_F(PaceTest, EstimatesCountPerServer) {
    servers(2);
    auto checker = make_checker();
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i) names.push_back("a" + std::to_string(i) + "." + tld(0));
    for (int i = 0; i < 5; ++i) names.push_back("b" + std::to_string(i) + "." + tld(1));
    const auto load = checker.whois_load(names);
    EXPECT_EQ(load,
              (std::map<std::string, size_t>{{server(0).address(), 25}, {server(1).address(), 5}}));
    // The slowest server decides: 25 names need two more minutes after the first ten.
    EXPECT_DOUBLE_EQ(batch_minimum_seconds(load), 120.0);
    EXPECT_DOUBLE_EQ(batch_minimum_seconds(names.size()), 120.0);
    EXPECT_DOUBLE_EQ(batch_minimum_seconds({{"a:43", 10}, {"b:43", 10}, {"c:43", 10}}), 0.0);
    EXPECT_DOUBLE_EQ(batch_minimum_seconds({{"a:43", 100}, {"b:43", 100}}), 540.0);
    // Names without a WHOIS server cost it nothing.
    EXPECT_DOUBLE_EQ(batch_minimum_seconds({{"", 100}}), 0.0);

    // The time left: the larger of the pace so far and what the slowest server needs.
    EXPECT_DOUBLE_EQ(*batch_seconds_left(0, 200, 0.0, 540.0), 540.0);
    EXPECT_DOUBLE_EQ(*batch_seconds_left(100, 200, 60.0, 540.0), 480.0);
    EXPECT_DOUBLE_EQ(*batch_seconds_left(190, 200, 570.0, 540.0), 30.0);
    EXPECT_FALSE(batch_seconds_left(0, 20, 0.0, 0.0).has_value());

    // The names left as answers come in: the busiest server sets the pace.
    BatchLoad left(checker, names);
    EXPECT_EQ(left.busiest(), 25u);
    EXPECT_DOUBLE_EQ(left.minimum_seconds(), 120.0);
    for (int i = 0; i < 20; ++i) left.answered("a" + std::to_string(i) + "." + tld(0));
    left.answered("not-in-the-batch.com");
    EXPECT_EQ(left.busiest(), 5u);
    EXPECT_DOUBLE_EQ(left.minimum_seconds(), 0.0);

    // With the one WHOIS server every name goes to, all count under it.
    CheckerOptions o;
    o.whois_server = "127.0.0.1:4343";
    EXPECT_EQ(DomainChecker(o).whois_load(names),
              (std::map<std::string, size_t>{{"127.0.0.1:4343", 30}}));
}

TEST(RdapServiceKey, SchemeAndAuthorityOfTheAddress) {
    struct Case {
        const char* url;
        const char* key;
    };
    for (const auto& c : std::vector<Case>{
             // The built-in address leaves each name to its registry's own server.
             {"https://rdap.org/domain/{domain}", "https://rdap.verisign.com"},
             {"https://RDAP.Verisign.com/com/v1/domain/{domain}", "https://rdap.verisign.com"},
             {"http://127.0.0.1:8080/domain/{domain}", "http://127.0.0.1:8080"},
             {"https://rdap.example?q={domain}", "https://rdap.example"},
         }) {
        CheckerOptions o;
        o.rdap_url = c.url;
        EXPECT_EQ(DomainChecker(o).rdap_service_key("example.com"), c.key) << c.url;
    }
}
