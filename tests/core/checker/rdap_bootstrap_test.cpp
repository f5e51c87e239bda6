#include "core/checker/rdap_bootstrap.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/foundation/config.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_web_server.hpp"
#include "support/test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::checker;
using dq_fakes::FakeRdapServer;
using dq_fakes::FakeWebServer;
using dq_test::TempDir;
using json = nlohmann::json;

namespace {

// A registry naming one base address for the TLDs "test" and "example".
std::string registry(const std::string& base,
                     const std::string& publication = "2099-01-01T00:00:00Z") {
    return json{{"version", "1.0"},
                {"publication", publication},
                {"services", {{{"test", "example"}, {base}}}}}
        .dump();
}

// Calendar time that a test moves by hand.
struct ManualCalendar {
    std::shared_ptr<std::atomic<std::chrono::system_clock::time_point>> now =
        std::make_shared<std::atomic<std::chrono::system_clock::time_point>>(
            std::chrono::system_clock::time_point{std::chrono::hours(24 * 20000)});
    Clock clock() const {
        return [now = now] { return now->load(); };
    }
    void advance(std::chrono::system_clock::duration d) { *now = now->load() + d; }
};

}  // namespace

// ---- the shipped registry ---------------------------------------------------------

TEST(RdapBootstrap, ShippedRegistryNamesTheRegistryOfEveryGtld) {
    const RdapBootstrap& shipped = shipped_rdap_bootstrap();
    EXPECT_GT(shipped.size(), 1000u);
    EXPECT_FALSE(shipped.publication().empty());

    // Legacy, sponsored and new gTLDs, and two brand TLDs.
    const std::vector<std::pair<std::string, std::string>> gtlds = {
        {"com", "https://rdap.verisign.com/com/v1/"},
        {"net", "https://rdap.verisign.com/net/v1/"},
        {"org", "https://rdap.publicinterestregistry.org/rdap/"},
        {"dev", "https://pubapi.registry.google/rdap/"},
        {"app", "https://pubapi.registry.google/rdap/"},
        {"xyz", "https://rdap.centralnic.com/xyz/"},
        {"info", ""},
        {"biz", ""},
        {"mobi", ""},
        {"aero", ""},
        {"asia", ""},
        {"online", ""},
        {"site", ""},
        {"store", ""},
        {"tech", ""},
        {"shop", ""},
        {"club", ""},
        {"blog", ""},
        {"cloud", ""},
        {"google", ""},
        {"aaa", ""},
    };
    for (const auto& [tld, expected] : gtlds) {
        auto base = shipped.base_for("example." + tld);
        ASSERT_TRUE(base) << tld;
        if (!expected.empty()) {
            EXPECT_EQ(*base, expected) << tld;
        }
    }
    // Every TLD of the file has a usable base address.
    for (const auto& tld : shipped.entries()) {
        auto base = shipped.base_for(tld);
        ASSERT_TRUE(base) << tld;
        EXPECT_TRUE(base->starts_with("https://") || base->starts_with("http://")) << tld;
        EXPECT_EQ(base->back(), '/') << tld;
    }
}

TEST(RdapBootstrap, MatchesWholeLabelsWithoutRegardToCase) {
    const RdapBootstrap& shipped = shipped_rdap_bootstrap();
    const std::string verisign = "https://rdap.verisign.com/com/v1/";
    struct Case {
        const char* name;
        std::optional<std::string> base;
    };
    for (const auto& c : std::vector<Case>{{"Example.COM", verisign},
                                           {"sub.example.com", verisign},
                                           {"example.com.", verisign},
                                           {"com", verisign},
                                           {"example.notatld", std::nullopt},
                                           {"examplecom", std::nullopt},
                                           {"", std::nullopt}}) {
        EXPECT_EQ(shipped.base_for(c.name), c.base) << c.name;
    }
}

TEST(RdapBootstrap, ParsesServicesAndRejectsWhatIsNoRegistry) {
    auto parsed = RdapBootstrap::parse(
        R"({"publication": "2030-01-01T00:00:00Z", "services": [
             [["AA", "bb"], ["http://plain.example/rdap/", "https://secure.example/rdap"]],
             [["cc"], ["http://only-plain.example/"]],
             [["dd"], []]]})",
        "the test registry");
    EXPECT_EQ(parsed.publication(), "2030-01-01T00:00:00Z");
    EXPECT_EQ(parsed.entries(), (std::vector<std::string>{"aa", "bb", "cc"}));
    // An https address wins; a missing final '/' is added.
    EXPECT_EQ(parsed.base_for("x.aa"), "https://secure.example/rdap/");
    EXPECT_EQ(parsed.base_for("x.cc"), "http://only-plain.example/");
    EXPECT_EQ(parsed.base_for("x.dd"), std::nullopt);

    for (const char* bad : {"", "not json", "[]", R"({"services": {}})", R"({"services": []})",
                            R"({"services": [["com"]]})", R"({"services": [[["com"], [7]]]})",
                            R"({"services": [[[], ["https://a.example/"]]]})"}) {
        EXPECT_THROW(RdapBootstrap::parse(bad, "the test registry"), std::runtime_error) << bad;
    }
}

// ---- which copy is used, and its refresh ------------------------------------------

TEST(RdapBootstrapSource, DamagedOrOlderCopyFallsBackToTheShippedOne) {
    const std::string shipped_com = *shipped_rdap_bootstrap().base_for("example.com");
    for (const std::string& copy :
         {std::string("{"), std::string(R"({"services": []})"), std::string("\xff\xfe garbage"),
          registry("https://copy.example/").substr(0, 40),
          registry("https://copy.example/", "2001-01-01T00:00:00Z")}) {
        TempDir dir;
        dir.write(std::string(RDAP_BOOTSTRAP_FILE), copy);
        RdapBootstrapSource source({.data_dir = dir.path(), .refresh_url = "", .clock = {}});
        EXPECT_EQ(source.current().get(), &shipped_rdap_bootstrap()) << copy;
        EXPECT_EQ(source.base_for("example.com"), shipped_com);
        EXPECT_EQ(source.base_for("name.test"), std::nullopt);
    }
}

TEST(RdapBootstrapSource, RefreshesAtMostOnceADay) {
    FakeWebServer iana;
    iana.set("/rdap/dns.json", {200, registry("https://first.example/"), "application/json"});
    TempDir dir;
    ManualCalendar calendar;
    auto source = [&] {
        return RdapBootstrapSource({.data_dir = dir.path(),
                                    .refresh_url = iana.url() + "/rdap/dns.json",
                                    .clock = calendar.clock()});
    };

    EXPECT_EQ(source().base_for("name.test"), "https://first.example/");
    EXPECT_EQ(iana.count("/rdap/dns.json"), 1u);
    EXPECT_EQ(dq_test::read_file(dir / std::string(RDAP_BOOTSTRAP_FILE)),
              registry("https://first.example/"));

    // Within a day the copy is used as it is, by any process.
    iana.set("/rdap/dns.json", {200, registry("https://second.example/"), "application/json"});
    calendar.advance(std::chrono::hours(23));
    EXPECT_EQ(source().base_for("name.test"), "https://first.example/");
    EXPECT_EQ(iana.count("/rdap/dns.json"), 1u);

    // A day after the last attempt it is fetched again; one process fetches once.
    calendar.advance(std::chrono::hours(2));
    auto later = source();
    EXPECT_EQ(later.base_for("name.test"), "https://second.example/");
    EXPECT_EQ(later.base_for("other.example"), "https://second.example/");
    EXPECT_EQ(iana.count("/rdap/dns.json"), 2u);

    // A clock set back before the last attempt does not keep the copy forever.
    calendar.advance(-std::chrono::hours(72));
    source().current();
    EXPECT_EQ(iana.count("/rdap/dns.json"), 3u);
}

TEST(RdapBootstrapSource, BrokenDownloadKeepsTheOldCopyAndWaitsADay) {
    const std::string good = registry("https://kept.example/");
    for (const auto& answer : std::vector<FakeWebServer::Answer>{
             {500, "", "text/plain"},
             {200, "<html>maintenance</html>", "text/html"},
             {200, R"({"services": []})", "application/json"},
             {200, R"({"services": [["test"], ["https://half.example/"]]})", "application/json"},
         }) {
        FakeWebServer iana;
        iana.set("/rdap/dns.json", answer);
        TempDir dir;
        dir.write(std::string(RDAP_BOOTSTRAP_FILE), good);
        ManualCalendar calendar;
        RdapBootstrapOptions options{.data_dir = dir.path(),
                                     .refresh_url = iana.url() + "/rdap/dns.json",
                                     .clock = calendar.clock()};

        EXPECT_EQ(RdapBootstrapSource(options).base_for("name.test"), "https://kept.example/")
            << answer.body;
        EXPECT_EQ(iana.count("/rdap/dns.json"), 1u);
        EXPECT_EQ(dq_test::read_file(dir / std::string(RDAP_BOOTSTRAP_FILE)), good);

        // The failed attempt is remembered: no second try within the day.
        calendar.advance(std::chrono::hours(12));
        RdapBootstrapSource(options).current();
        EXPECT_EQ(iana.count("/rdap/dns.json"), 1u);
    }

    // No server at all: the shipped registry answers.
    TempDir dir;
    RdapBootstrapSource closed(
        {.data_dir = dir.path(), .refresh_url = "http://127.0.0.1:1/dns.json", .clock = {}});
    EXPECT_EQ(closed.current().get(), &shipped_rdap_bootstrap());
    EXPECT_TRUE(std::filesystem::exists(dir / std::string(RDAP_BOOTSTRAP_ATTEMPT_FILE)));
}

TEST(RdapBootstrapSource, WithoutADataFolderNothingIsFetchedOrWritten) {
    FakeWebServer iana;
    iana.set("/rdap/dns.json", {200, registry("https://first.example/"), "application/json"});
    TempDir dir;
    RdapBootstrapSource source(
        {.data_dir = dir / "missing", .refresh_url = iana.url() + "/rdap/dns.json", .clock = {}});
    EXPECT_EQ(source.current().get(), &shipped_rdap_bootstrap());
    EXPECT_EQ(iana.request_count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// ---- the checker asks the registry's own server -------------------------------------

class RegistryRdapTest : public ::testing::Test {
protected:
    RegistryRdapTest() {
        // The registry's server answers for itself: a 404 comes straight from it.
        registry_.set_default({404, "", false});
        dir_.write(std::string(RDAP_BOOTSTRAP_FILE), registry(base()));
        bootstrap_ = std::make_shared<RdapBootstrapSource>(
            RdapBootstrapOptions{.data_dir = dir_.path(), .refresh_url = "", .clock = {}});
    }

    std::string base() const {
        return "http://127.0.0.1:" + std::to_string(registry_.port()) + "/";
    }

    DomainChecker checker(std::string rdap_url = {}) {
        CheckerOptions o;
        o.rdap_url = std::move(rdap_url);
        o.rdap_bootstrap = bootstrap_;
        o.whois_server = "127.0.0.1:1";  // WHOIS fails at once: RDAP gives the verdict
        return DomainChecker(o);
    }

    FakeRdapServer registry_;
    TempDir dir_;
    std::shared_ptr<RdapBootstrapSource> bootstrap_;
};

TEST_F(RegistryRdapTest, NameIsAskedAtItsRegistrysServer) {
    registry_.set("taken.test", {200, R"({"objectClassName": "domain", "ldhName": "TAKEN.TEST",
        "events": [{"eventAction": "registration", "eventDate": "2001-02-03T04:05:06Z"}]})",
                                 false});
    auto c = checker(std::string(config::DEFAULT_RDAP_BOOTSTRAP_URL));
    EXPECT_EQ(c.rdap_url_for("free.test"), base() + "domain/free.test");

    auto free = c.check_single("free.test");
    EXPECT_EQ(free.status, DomainStatus::AVAILABLE);
    EXPECT_EQ(free.source, "rdap");
    auto taken = c.check_single("taken.test");
    EXPECT_EQ(taken.status, DomainStatus::REGISTERED);
    EXPECT_EQ(taken.creation_date, "2001-02-03T04:05:06Z");
    EXPECT_EQ(registry_.requests(), 2);

    // A TLD the registry does not list goes to the bootstrap service of last resort.
    EXPECT_EQ(c.rdap_url_for("name.zz"), "https://rdap.org/domain/name.zz");
}

TEST(RdapBootstrap, AnInternationalisedTldFindsItsRegistryInItsAsciiForm) {
    // .セール is xn--1ck2e1b in the registry.
    CheckerOptions o;
    o.rdap_url = std::string(config::DEFAULT_RDAP_BOOTSTRAP_URL);
    const DomainChecker c(o);
    const std::string base = *shipped_rdap_bootstrap().base_for("name.xn--1ck2e1b");
    EXPECT_EQ(c.rdap_url_for("name.セール"), base + "domain/name.セール");
    EXPECT_EQ(c.rdap_url_for("NAME.XN--1CK2E1B"), base + "domain/NAME.XN--1CK2E1B");
}

TEST_F(RegistryRdapTest, ConfiguredAddressBeatsTheRegistry) {
    FakeRdapServer own;
    own.set_default({200, R"({"objectClassName": "domain"})", false});
    auto c = checker(own.url());
    for (const char* name : {"free.test", "name.com", "name.zz"}) {
        EXPECT_EQ(c.rdap_url_for(name), own.url().substr(0, own.url().find("{domain}")) + name);
    }
    EXPECT_EQ(c.check_single("free.test").status, DomainStatus::REGISTERED);
    EXPECT_EQ(own.requests(), 1);
    EXPECT_EQ(registry_.requests(), 0);
}
