/*
 * Tests ExpiredDomainScanner against a FakeWebServer that stands in for the listing site and a
 * watchlist database in a temporary home. The scanner fetches one search page per keyword and
 * takes domain names from the table cells. It lower-cases, validates, de-duplicates and filters
 * those names, then scores each one with DomainEstimator. When the listing yields no names, it
 * uses watchlist entries that are being watched or have expired and are marked available. scan
 * returns the names together with a listing_error text, while scan_expiring returns only the
 * names.
 */
#include "core/intelligence/expired_scanner.hpp"

#include <gtest/gtest.h>

#include "core/foundation/config.hpp"
#include "core/intelligence/web_page.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/valuation/estimator.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "intelligence/intelligence_fakes.hpp"
#include "support/test_support.hpp"

namespace intel = domain_quorvel::intelligence;
namespace portfolio = domain_quorvel::portfolio;
using dq_fakes::FakeWebServer;
using dq_intel_test::LogCapture;

namespace {

const char* SEARCH_PATH = "/domain-name-search/";

// One table row in the form the scanner parses: the name is in a link inside a td with class
// field_domain. The extra style attribute and the line break inside the cell must not stop the
// parser.
std::string row(const std::string& name) {
    return "<tr><td class=\"field_domain\" style=\"x\">\n  <a href=\"/goto/" + name +
           "\" title=\"" + name + "\">" + name + "</a></td><td>12</td></tr>\n";
}

std::string page(const std::vector<std::string>& names) {
    std::string out = "<html><table>";
    for (const auto& n : names) out += row(n);
    return out + "</table></html>";
}

std::vector<std::string> names_of(const std::vector<intel::ExpiredDomain>& found) {
    std::vector<std::string> out;
    for (const auto& d : found) out.push_back(d.domain);
    return out;
}

class ExpiredScanner : public ::testing::Test {
protected:
    // Points the configuration at a fresh temporary home, so settings and the watchlist database
    // belong to this test alone.
    ExpiredScanner() { domain_quorvel::config::initialize_at(home_.path()); }

    // An empty url means the fake server; tests pass a closed local port to make the listing site
    // unreachable.
    intel::ExpiredDomainScanner scanner(std::string url = {}) {
        intel::ScannerOptions o;
        o.listing_url = url.empty() ? web_.url() : url;
        o.db_path = home_ / "watch.db";
        return intel::ExpiredDomainScanner(o);
    }

    // Each call opens the same watch.db the scanner reads and adds one entry with the given
    // status, availability and stored value.
    void watch(const std::string& name, const std::string& status, const std::string& availability,
               double value) {
        portfolio::WatchlistManager store(home_ / "watch.db");
        portfolio::AddOptions o;
        o.status = status;
        o.availability = availability;
        o.estimated_value = value;
        store.add_domain(name, o);
    }

    dq_test::TempDir home_;
    FakeWebServer web_;
};

// The scanner's value for a name must match the estimator's, so tests work it out the same way
// here.
double value_of(const std::string& name) {
    return domain_quorvel::valuation::DomainEstimator().score_domain(name).estimated_value_usd;
}

}  // namespace

TEST_F(ExpiredScanner, EveryKeywordIsAskedAndTheNamesMerged) {
    web_.set(SEARCH_PATH, "q", "Cloud",
             {200, page({"clouddata.io", "CLOUDY.COM", "xn--cloud-.com", "example.net"})});
    web_.set(SEARCH_PATH, "q", "DATA", {200, page({"datahub.com", "ClOuDdAtA.io", "-data.com"})});
    // "Cloud" and "cloud" count as one keyword, so the repeat is not requested, and the blank
    // keyword sends nothing. Each keyword that is requested is sent with its case as given.
    auto found = scanner().scan_expiring(std::vector<std::string>{"Cloud", "DATA", "cloud", " "});
    // Lower case, invalid names dropped, each name once, in the order first listed.
    EXPECT_EQ(names_of(found),
              (std::vector<std::string>{"clouddata.io", "cloudy.com", "datahub.com"}));
    ASSERT_EQ(web_.request_count(), 2u);  // one request per keyword, repeats asked once
    EXPECT_EQ(web_.requests()[0].param("q"), "Cloud");
    EXPECT_EQ(web_.requests()[1].param("q"), "DATA");
    EXPECT_EQ(web_.requests()[0].headers.at("user-agent"), intel::BROWSER_USER_AGENT);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].tld, ".io");
    // The length counts only the label before the first dot: clouddata has 9 characters.
    EXPECT_EQ(found[0].length, 9);
    EXPECT_EQ(found[0].source, intel::EXPIRED_LISTING_SOURCE);
    EXPECT_EQ(found[1].tld, ".com");
    for (const auto& d : found) {
        EXPECT_DOUBLE_EQ(d.estimated_value, value_of(d.domain)) << d.domain;
        EXPECT_GT(d.estimated_value, 0.0);
    }
}

TEST_F(ExpiredScanner, AKeywordWhosePageFailsIsNamedBesideTheOthersNames) {
    web_.set(SEARCH_PATH, "q", "cloud", {200, page({"cloudhub.com"})});
    web_.set(SEARCH_PATH, "q", "data", {503, ""});
    // The "data" page fails with 503 while "cloud" succeeds. The cloud names are kept, and
    // listing_error adds the failing keyword in parentheses.
    auto scan = scanner().scan(std::vector<std::string>{"cloud", "data"});
    EXPECT_EQ(names_of(scan.domains), std::vector<std::string>{"cloudhub.com"});
    EXPECT_EQ(scan.listing_error, "HTTP 503 (keyword 'data')");
}

TEST_F(ExpiredScanner, ListedNamesAreLowerCasedBeforeTheTldFilter) {
    web_.set(SEARCH_PATH, {200, page({"Shop.COM", "other.net"})});
    // Shop.COM passes the .com filter only because it is lower-cased first. With no keywords, a
    // single request is sent with an empty q.
    auto found = scanner().scan_expiring(std::nullopt, std::vector<std::string>{".com"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].domain, "shop.com");
    EXPECT_EQ(found[0].tld, ".com");
    EXPECT_EQ(web_.requests()[0].param("q"), "");
}

TEST_F(ExpiredScanner, AtMostFiftyNamesFromAPage) {
    std::vector<std::string> names;
    for (int i = 0; i < 80; ++i) names.push_back("name" + std::to_string(i) + ".com");
    web_.set(SEARCH_PATH, {200, page(names)});
    // Of 80 rows, the first 50 in page order are kept, name0 to name49.
    auto found = scanner().scan_expiring();
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front().domain, "name0.com");
    EXPECT_EQ(found.back().domain, "name49.com");
}

TEST_F(ExpiredScanner, LengthAndTldFilters) {
    web_.set(SEARCH_PATH, {200, page({"ab.com", "sevenxx.io", "toolongname.com", "mid.dev"})});
    // {3, 7} is an inclusive length range. ab (2) and toolongname (11) are dropped, while sevenxx
    // (7) and mid (3) are kept.
    auto found = scanner().scan_expiring(std::nullopt, std::nullopt, {3, 7});
    EXPECT_EQ(names_of(found), (std::vector<std::string>{"sevenxx.io", "mid.dev"}));

    auto io_only = scanner().scan_expiring(std::nullopt, std::vector<std::string>{".io", ".dev"});
    EXPECT_EQ(names_of(io_only), (std::vector<std::string>{"sevenxx.io", "mid.dev"}));
    // An empty TLD list applies no TLD filter, so all four names come back.
    auto any_tld = scanner().scan_expiring(std::nullopt, std::vector<std::string>{});
    EXPECT_EQ(any_tld.size(), 4u);

    // The length counts the characters before the first dot; the TLD is after the last.
    web_.set(SEARCH_PATH, {503, ""});
    // With the site returning 503 the only candidate comes from the watchlist; shop has 4
    // characters, which is inside {3, 6}.
    watch("shop.example.co.uk", "watching", "available", 0.0);
    auto watched = scanner().scan_expiring(std::nullopt, std::nullopt, {3, 6});
    ASSERT_EQ(names_of(watched), std::vector<std::string>{"shop.example.co.uk"});
    EXPECT_EQ(watched[0].length, 4);
    EXPECT_EQ(watched[0].tld, ".uk");
}

TEST_F(ExpiredScanner, WatchlistFallbackWhenTheSiteFails) {
    watch("dropped.com", "watching", "available", 10.0);
    watch("lapsed.io", "expired", "available", 20.0);
    watch("mine.com", "owned", "available", 30.0);
    watch("taken.net", "watching", "registered", 40.0);
    watch("nocheck.org", "watching", "", 50.0);

    struct Case {
        FakeWebServer::Answer answer;
        const char* why;
    };
    // Three ways the listing can yield nothing: an error status, a page without the table, and a
    // body larger than MAX_PAGE_BYTES. Each one falls back to the watchlist.
    for (const auto& c : std::vector<Case>{
             {{503, page({"site.com"})}, "site unavailable"},
             {{200, "<html>no table</html>"}, "page changed"},
             {{200, "", "text/html", std::chrono::milliseconds{0}, intel::MAX_PAGE_BYTES + 1},
              "huge page"},
         }) {
        web_.set(SEARCH_PATH, c.answer);
        auto found = scanner().scan_expiring();
        // Only entries being watched or expired and marked available qualify. mine.com is owned,
        // taken.net is registered and nocheck.org has no availability, so all three are left out.
        EXPECT_EQ(names_of(found), (std::vector<std::string>{"dropped.com", "lapsed.io"})) << c.why;
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0].source, "watchlist");
        // the estimator's value replaces the stored one
        EXPECT_DOUBLE_EQ(found[0].estimated_value, value_of("dropped.com")) << c.why;
    }

    // A name without a TLD passes any TLD filter.
    watch("intranet", "watching", "available", 5.0);
    auto filtered = scanner().scan_expiring(std::nullopt, std::vector<std::string>{".com"});
    EXPECT_EQ(names_of(filtered), (std::vector<std::string>{"dropped.com", "intranet"}));
}

TEST_F(ExpiredScanner, UnreachableSiteIsLoggedAndEmptyWatchlistGivesNothing) {
    LogCapture log;
    // A closed local port makes the request fail outright, and with an empty watchlist nothing is
    // found; the failure is logged, not thrown.
    auto found =
        scanner("http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port()))
            .scan_expiring();
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(log.contains("External expired domain scan failed: ")) << log.all();

    // A watchlist file that is no database: logged, no candidates.
    dq_test::TempDir other;
    // A file of 4096 'x' bytes cannot be opened as a database, so the watchlist read fails, is
    // logged, and gives no candidates.
    other.write("bad.db", std::string(4096, 'x'));
    intel::ScannerOptions o;
    o.listing_url = "http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    o.db_path = other / "bad.db";
    EXPECT_TRUE(intel::ExpiredDomainScanner(o).scan_expiring().empty());
    EXPECT_TRUE(log.contains("Watchlist scan failed: ")) << log.all();
}

TEST_F(ExpiredScanner, ScanSaysWhyTheListingGaveNothing) {
    watch("dropped.com", "watching", "available", 10.0);
    web_.set(SEARCH_PATH, {503, page({"site.com"})});
    auto refused = scanner().scan();
    // With no keywords, the error for a refused page is the status alone, with no keyword added.
    EXPECT_EQ(refused.listing_error, "HTTP 503");
    EXPECT_EQ(names_of(refused.domains),
              std::vector<std::string>{"dropped.com"});  // the fallback still runs

    auto unreachable =
        scanner("http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port()))
            .scan();
    // An unreachable site also sets listing_error. Its text comes from the network layer, so only
    // that it is not empty is checked.
    EXPECT_FALSE(unreachable.listing_error.empty());

    // A page that was read is no failure, with or without names on it.
    for (const std::string& body : {page({"site.com"}), std::string("<html>no table</html>")}) {
        web_.set(SEARCH_PATH, {200, body});
        EXPECT_EQ(scanner().scan().listing_error, "") << body;
    }
}
