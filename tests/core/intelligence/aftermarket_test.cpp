/*
 * Tests the aftermarket price lookup. The three page-reading providers, GoDaddyAuctions,
 * SedoProvider and AfternicProvider, are pointed at a FakeWebServer to check how they pull prices
 * from a page, how their requests are built and how they fail. ScriptedProvider acts as a
 * marketplace held in memory, so get_aftermarket_prices' shared day-long cache, its skipping of
 * throwing providers and its locking can be watched through call counts. The fixture clears the
 * process-wide cache before and after each test, so no test sees listings stored by another.
 * ManualClock gives get_aftermarket_prices a clock that the test advances by hand, so expiry is
 * reached without waiting.
 */
#include "core/intelligence/aftermarket.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "core/intelligence/web_page.hpp"
#include "fakes/fake_web_server.hpp"
#include "intelligence/intelligence_fakes.hpp"

namespace intel = domain_quorvel::intelligence;
using dq_fakes::FakeWebServer;
using dq_intel_test::LogCapture;
using namespace std::chrono_literals;

namespace {

// Request paths for the GoDaddyAuctions and SedoProvider pages. The domain travels in the query
// string, so one answer set on a path serves whichever domain is asked.
const char* GODADDY_PATH = "/domainsearch/find";
const char* SEDO_PATH = "/search/details/";

// Builds provider options aimed at the fake server. The ten-second default keeps ordinary tests
// from timing out; tests that need a slow answer to count as a failure pass a short timeout.
intel::MarketplaceOptions at(const FakeWebServer& web, std::chrono::milliseconds timeout = 10s) {
    return {web.url(), timeout};
}

// A marketplace scripted in memory, counting its calls.
class ScriptedProvider : public intel::AftermarketProvider {
public:
    // With no price the provider reports no listing, while a price of 0.0 still yields a listing.
    explicit ScriptedProvider(std::string name, std::optional<double> price = std::nullopt)
        : AftermarketProvider(std::move(name)), price_(price) {}
    // The call is counted first, so throwing or gated calls are counted too. The throw comes
    // before the gate, and the gate can block the call so that a test can hold a lookup inside the
    // provider.
    std::optional<intel::AftermarketListing> get_listing(const std::string& domain) const override {
        ++calls;
        if (throws) throw std::runtime_error("page layout changed");
        if (gate) gate();
        if (!price_) return std::nullopt;
        intel::AftermarketListing l;
        l.domain = domain;
        l.marketplace = name();
        l.price = *price_;
        l.listing_type = "buy_now";
        return l;
    }
    // Mutable so the const get_listing can count, and atomic because
    // ConcurrentCallersShareOneCache calls it from several threads at once.
    mutable std::atomic<int> calls{0};
    bool throws = false;
    // Optional hook run partway through a lookup; TheLockIsNotHeldWhilePagesAreRead uses it to
    // park a lookup until it is released.
    std::function<void()> gate;

private:
    std::optional<double> price_;
};

// fn captures this, so the returned function reads now on every call and sees later advances; the
// ManualClock must outlive every copy of that function.
struct ManualClock {
    std::chrono::system_clock::time_point now = dq_intel_test::fixed_now();
    std::function<std::chrono::system_clock::time_point()> fn() {
        return [this] { return now; };
    }
};

class Aftermarket : public ::testing::Test {
protected:
    // The cache is process-wide and keyed by domain text, so it is emptied on both sides of each
    // test to keep tests independent.
    void SetUp() override { intel::clear_aftermarket_cache(); }
    void TearDown() override { intel::clear_aftermarket_cache(); }
};

}  // namespace

TEST_F(Aftermarket, PricesReadFromThePages) {
    FakeWebServer web;
    struct Case {
        const char* provider;  // "g", "s", "a"
        std::string page;
        std::optional<double> price;
    };
    // Each case gives one provider's page and the expected price, or nullopt when no listing may
    // result. For example, SedoProvider takes the first "price: 0" over a later 500, so the first
    // match wins even at zero. "price: EUR 500" gives nothing because a currency word, unlike a
    // symbol, is not skipped. Unlike GoDaddyAuctions, SedoProvider accepts a quoted "780".
    for (const auto& c : std::vector<Case>{
             {"g", R"(<script>{"domain":"x","listPrice": 2499.00,"c":"USD"}</script>)", 2499.0},
             {"g", R"({"listPrice":15})", 15.0},
             {"g", R"({"listPrice":"2499"})", std::nullopt},  // a quoted number does not count
             {"g", R"({"listprice": 2499})", std::nullopt},   // letter case matters here
             {"g", R"({"listPrice": 12.5, "listPrice": 99})", 12.5},  // the first match
             {"g", "no price at all", std::nullopt},
             {"s", "<span>Price: €1,250</span>", 1250.0},
             {"s", "<b>PRICE: $ 3,400.50</b>", 3400.5},
             {"s", R"({"price": "780"})", 780.0},
             {"s", "price: 0 and later price: 500", 0.0},
             {"s", "price: EUR 500", std::nullopt},
             {"a", R"(<div data-x="1">Price: $12,500</div>)", 12500.0},
             {"a", "buy now price: 2,000.", 2000.0},
             {"a", "Price: €300", std::nullopt},  // Afternic quotes dollars only
         }) {
        // A fresh provider for each case. web.set replaces the answer on the path, so no case sees
        // the page from the case before. AfternicProvider's path holds the domain itself, hence
        // its literal path.
        std::unique_ptr<intel::MarketplacePageProvider> p;
        if (std::string(c.provider) == "g") {
            p = std::make_unique<intel::GoDaddyAuctions>(at(web));
            web.set(GODADDY_PATH, {200, c.page});
        } else if (std::string(c.provider) == "s") {
            p = std::make_unique<intel::SedoProvider>(at(web));
            web.set(SEDO_PATH, {200, c.page});
        } else {
            p = std::make_unique<intel::AfternicProvider>(at(web));
            web.set("/domain/example.com", {200, c.page});
        }
        auto listing = p->get_listing("example.com");
        // ASSERT ends the test on a presence mismatch, so the dereference of c.price below only
        // runs when both sides agree.
        ASSERT_EQ(listing.has_value(), c.price.has_value()) << c.page;
        if (!listing) continue;
        EXPECT_DOUBLE_EQ(listing->price, *c.price) << c.page;
        // Every listing found is reported in USD, even from a page quoting euros such as Sedo's
        // €1,250 case.
        EXPECT_EQ(listing->currency, "USD");
        EXPECT_EQ(listing->domain, "example.com");
        EXPECT_EQ(listing->listing_url, p->page_url("example.com"));
    }
}

TEST_F(Aftermarket, RequestsLookLikeABrowserAndNameTheDomain) {
    FakeWebServer web;
    web.set(GODADDY_PATH, {200, R"("listPrice": 10)"});
    web.set(SEDO_PATH, {200, "Price: 20"});
    web.set("/domain/my-name.io", {200, "price: 30"});
    auto listings =
        intel::get_aftermarket_prices("my-name.io",
                                      {std::make_shared<intel::GoDaddyAuctions>(at(web)),
                                       std::make_shared<intel::SedoProvider>(at(web)),
                                       std::make_shared<intel::AfternicProvider>(at(web))},
                                      {});
    // Listings come back in the order of the provider list, each tagged with its marketplace name.
    // Sedo listings are offers; the other two are buy-now.
    ASSERT_EQ(listings.size(), 3u);
    EXPECT_EQ(listings[0].marketplace, "GoDaddy");
    EXPECT_EQ(listings[0].listing_type, "buy_now");
    EXPECT_EQ(listings[0].listing_url, web.url() + "/domainsearch/find?domainToCheck=my-name.io");
    EXPECT_EQ(listings[1].marketplace, "Sedo");
    EXPECT_EQ(listings[1].listing_type, "offer");
    EXPECT_EQ(listings[1].listing_url, web.url() + "/search/details/?domain=my-name.io");
    EXPECT_EQ(listings[2].marketplace, "Afternic");
    EXPECT_EQ(listings[2].listing_type, "buy_now");
    EXPECT_EQ(listings[2].listing_url, web.url() + "/domain/my-name.io");

    auto requests = web.requests();
    // One request per provider; GoDaddyAuctions and SedoProvider pass the domain under different
    // query parameter names.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].param("domainToCheck"), "my-name.io");
    EXPECT_EQ(requests[1].param("domain"), "my-name.io");
    for (const auto& r : requests) {
        EXPECT_EQ(r.headers.at("user-agent"), intel::BROWSER_USER_AGENT);
    }

    // Text from outside cannot leave its place in the address.
    intel::AfternicProvider afternic(at(web));
    // Slash, dot-dot and question mark are percent-encoded, so a/../b?c becomes a%2F..%2Fb%3Fc. A
    // name made only of ".." has its dots encoded as %2E%2E, so it cannot climb out of /domain/.
    // In the Sedo query an ampersand and equals sign are encoded so they cannot add a parameter.
    EXPECT_EQ(afternic.page_url("a/../b?c"), web.url() + "/domain/a%2F..%2Fb%3Fc");
    EXPECT_EQ(afternic.page_url(".."), web.url() + "/domain/%2E%2E");
    EXPECT_EQ(intel::SedoProvider(at(web)).page_url("a&b=c"),
              web.url() + "/search/details/?domain=a%26b%3Dc");
}

TEST_F(Aftermarket, RefusedSlowAndHugePagesGiveNothing) {
    FakeWebServer web;
    LogCapture log;
    struct Case {
        FakeWebServer::Answer answer;
        const char* why;
    };
    // Each answer must make get_listing return nothing instead of throwing: a blocked status, a
    // not-found status, a reply slower than the 300 ms timeout, a page padded to MAX_PAGE_BYTES,
    // and a price of 400 nines that cannot be read as a number.
    for (const auto& c : std::vector<Case>{
             {{403, R"("listPrice": 10)"}, "blocked"},
             {{404, R"("listPrice": 10)"}, "not found"},
             {{200, R"("listPrice": 10)", "text/html", 5s}, "slow"},
             {{200, R"("listPrice": 10)", "text/html", 0ms, intel::MAX_PAGE_BYTES}, "huge"},
             {{200, std::string(R"("listPrice": )") + std::string(400, '9')}, "unreadable number"},
         }) {
        web.set(GODADDY_PATH, c.answer);
        EXPECT_FALSE(intel::GoDaddyAuctions(at(web, 300ms)).get_listing("example.com")) << c.why;
    }
    // Failures are logged with the provider name and the domain instead of being raised to the
    // caller.
    EXPECT_TRUE(log.contains("GoDaddy lookup failed for example.com: ")) << log.all();
}

TEST_F(Aftermarket, PageWithManyPricesAndOddBytesIsSearchedOnce) {
    FakeWebServer web;
    // Invalid UTF-8 bytes lead the page, and reading must carry on past them to the price rows.
    std::string page = "\xff\xfe garbage \xc3 ";
    for (int i = 0; i < 80; ++i) page += "<li>price: " + std::to_string(100 + i) + "</li>";
    web.set(SEDO_PATH, {200, page});
    auto listing = intel::SedoProvider(at(web)).get_listing("example.com");
    ASSERT_TRUE(listing);
    // Of the 80 rows, the first price, 100, is taken.
    EXPECT_DOUBLE_EQ(listing->price, 100.0);
}

TEST_F(Aftermarket, CacheKeepsAnswersForADay) {
    ManualClock clock;
    auto godaddy = std::make_shared<ScriptedProvider>("GoDaddy", 100.0);
    auto sedo = std::make_shared<ScriptedProvider>("Sedo");
    auto afternic = std::make_shared<ScriptedProvider>("Afternic", 0.0);
    // GoDaddy has price 100, Sedo has no price and Afternic has price 0, so the first call stores
    // two listings under example.com.
    const intel::Providers providers{godaddy, sedo, afternic};

    auto first = intel::get_aftermarket_prices("example.com", providers, clock.fn());
    ASSERT_EQ(first.size(), 2u);  // Sedo found nothing; a price of 0 counts
    EXPECT_EQ(first[0].marketplace, "GoDaddy");
    EXPECT_EQ(first[1].marketplace, "Afternic");
    EXPECT_DOUBLE_EQ(first[1].price, 0.0);

    // One second short of 24 hours, the stored answer is returned unchanged and no provider is
    // asked again.
    clock.now += 23h + 59min + 59s;
    EXPECT_EQ(intel::get_aftermarket_prices("example.com", providers, clock.fn()), first);
    EXPECT_EQ(godaddy->calls, 1);

    // 23:59:59 plus this second makes exactly 24:00:00, and at that point the entry counts as
    // expired and GoDaddy is asked a second time.
    clock.now += 1s;  // a full day after storing
    intel::get_aftermarket_prices("example.com", providers, clock.fn());
    EXPECT_EQ(godaddy->calls, 2);

    // Names are cached by their exact text.
    intel::get_aftermarket_prices("Example.com", providers, clock.fn());
    EXPECT_EQ(godaddy->calls, 3);
}

TEST_F(Aftermarket, EmptyAnswersAreCachedAndFailingProvidersSkipped) {
    FakeWebServer web;  // 404 for every page
    ManualClock clock;
    const intel::Providers pages{std::make_shared<intel::GoDaddyAuctions>(at(web)),
                                 std::make_shared<intel::SedoProvider>(at(web)),
                                 std::make_shared<intel::AfternicProvider>(at(web))};
    // With no answers set, all three pages return 404, each provider yields nothing, and the empty
    // result is still stored. The repeat call therefore sends no request and the count stays at
    // three.
    EXPECT_TRUE(intel::get_aftermarket_prices("gone.com", pages, clock.fn()).empty());
    EXPECT_EQ(web.request_count(), 3u);
    EXPECT_TRUE(intel::get_aftermarket_prices("gone.com", pages, clock.fn()).empty());
    EXPECT_EQ(web.request_count(), 3u);

    LogCapture log;
    auto broken = std::make_shared<ScriptedProvider>("Broken", 5.0);
    broken->throws = true;
    auto good = std::make_shared<ScriptedProvider>("Good", 7.0);
    // Broken throws inside get_listing; the error is logged with the provider, domain and message,
    // and Good's listing is still returned.
    auto listings = intel::get_aftermarket_prices("x.com", {broken, good}, clock.fn());
    ASSERT_EQ(listings.size(), 1u);
    EXPECT_EQ(listings[0].marketplace, "Good");
    EXPECT_TRUE(log.contains("Aftermarket provider Broken failed for x.com: page layout changed"))
        << log.all();
}

TEST_F(Aftermarket, TheLockIsNotHeldWhilePagesAreRead) {
    ManualClock clock;
    auto quick = std::make_shared<ScriptedProvider>("Quick", 1.0);
    // Fills the cache for cached.com before the slow lookup starts, so the call made during the
    // wait is a cache hit.
    intel::get_aftermarket_prices("cached.com", {quick}, clock.fn());

    // A lookup that stays inside its provider until released.
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    auto slow = std::make_shared<ScriptedProvider>("Slow", 2.0);
    // The gate holds the shared future by value so the async thread can wait on it. It sets
    // entered first so the main thread knows the lookup is now inside the provider.
    slow->gate = [&entered, released] {
        entered.set_value();
        released.wait();
    };
    auto pending = std::async(std::launch::async, [&] {
        return intel::get_aftermarket_prices("slow.com", {slow}, clock.fn());
    });
    // From here the slow.com lookup is parked inside get_listing. The two calls below can finish
    // only if no cache lock is held while a provider runs.
    entered.get_future().wait();

    // Meanwhile cached and other names are answered.
    EXPECT_EQ(intel::get_aftermarket_prices("cached.com", {quick}, clock.fn()).size(), 1u);
    EXPECT_EQ(intel::get_aftermarket_prices("other.com", {quick}, clock.fn()).size(), 1u);
    // Releasing the gate lets the slow lookup finish, and its listing still reaches its caller.
    release.set_value();
    EXPECT_EQ(pending.get().size(), 1u);
}

TEST_F(Aftermarket, ConcurrentCallersShareOneCache) {
    ManualClock clock;
    auto provider = std::make_shared<ScriptedProvider>("GoDaddy", 9.0);
    const intel::Providers providers{provider};
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // (t + i) % 10 spreads 400 calls over ten names, so threads keep asking the same
                // names at once. For example, thread 3 at i = 9 asks for name2.com.
                const std::string name = "name" + std::to_string((t + i) % 10) + ".com";
                auto listings = intel::get_aftermarket_prices(name, providers, clock.fn());
                // Each answer must hold exactly one listing for the name asked, which catches
                // listings crossed between threads.
                if (listings.size() != 1 || listings[0].domain != name) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    // Every name was asked at least once and, once stored, not again.
    EXPECT_GE(provider->calls, 10);
    // Racing first lookups of the same name may each call the provider, so only a lower bound is
    // checked above. After the threads finish every name is cached, so a second pass adds no
    // calls.
    const int after = provider->calls;
    for (int i = 0; i < 10; ++i) {
        intel::get_aftermarket_prices("name" + std::to_string(i) + ".com", providers, clock.fn());
    }
    EXPECT_EQ(provider->calls, after);
}
