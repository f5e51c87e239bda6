/*
 * Finds out whether a domain is offered for sale on three marketplaces and caches the answers for
 * the whole process. Each MarketplacePageProvider fetches one page per name. Its subclass supplies
 * the page address and pulls out the first price text with its RE2 expression, and get_listing
 * turns that text into an AftermarketListing. cached_prices asks the providers in order without
 * holding the cache lock. It stores the combined list under the domain text along with the time,
 * so repeat calls within AFTERMARKET_CACHE_TTL return that list without fetching.
 */
#include "core/intelligence/aftermarket.hpp"

#include <re2/re2.h>

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>

#include "core/foundation/config.hpp"
#include "core/intelligence/web_page.hpp"
#include "core/foundation/log.hpp"

namespace domain_quorvel::intelligence {
namespace {

constexpr auto logger = &log::named<"domain_quorvel.aftermarket">;

// The price expressions; group 1 is the price. RE2 matches in linear time, so no
// page, however crafted, can make the search run away.
const RE2& godaddy_pattern() {
    // Group 1 takes digits with an optional fractional part but no thousands separators, so
    // "listPrice": 2499.99 gives "2499.99".
    static const RE2 re(R"re("listPrice":\s*(\d+\.?\d*))re");
    return re;
}

// Shared by the Sedo and Afternic expressions: "Price" and "PRICE" match as well, and RE2 does not
// log pattern errors.
RE2::Options caseless() {
    RE2::Options o;
    o.set_case_sensitive(false);
    o.set_log_errors(false);
    return o;
}

const RE2& sedo_pattern() {
    // An optional dollar or euro sign may come first, and commas may follow the first digit, so
    // price: €1,250.00 gives "1,250.00".
    static const RE2 re(R"re(price["\s:]+[\$€]?\s*(\d[\d,]*\.?\d*))re", caseless());
    return re;
}

const RE2& afternic_pattern() {
    // The same as Sedo's expression, except that only a dollar sign may stand before the number.
    static const RE2 re(R"re(price["\s:]+[\$]?\s*(\d[\d,]*\.?\d*))re", caseless());
    return re;
}

// PartialMatch searches anywhere in the page and fills `price` from group 1 of the first match
// only; later prices on the page are ignored.
std::optional<std::string> first_match(const RE2& re, const std::string& page) {
    std::string price;
    if (RE2::PartialMatch(page, re, &price)) return price;
    return std::nullopt;
}

// from_chars would stop at a thousands separator, so "1,250.00" becomes "1250.00" first.
std::string without_commas(std::string text) {
    std::erase(text, ',');
    return text;
}

// The whole text must parse as a finite double: "1250.00" gives 1250.0, while "12.5.0" stops early
// and throws. get_listing catches that throw, so an unreadable price means no listing.
double read_price(const std::string& text) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        throw std::runtime_error(fmt::format("unreadable price '{}'", text));
    }
    return value;
}

// A path segment: a name made only of dots would otherwise climb the path.
std::string path_segment(const std::string& text) {
    // If the encoded text is only dots (or empty), it is rebuilt as one %2E per input character,
    // so ".." becomes "%2E%2E" and cannot step up a level in the URL path.
    std::string out = url_encode(text);
    if (out.find_first_not_of('.') == std::string::npos) {
        out.clear();
        for (size_t i = 0; i < text.size(); ++i) out += "%2E";
    }
    return out;
}

// An empty base_url in the options takes the configured address; any other value is kept as given.
std::string base_or(const std::string& base, const std::string& configured) {
    return base.empty() ? configured : base;
}

// One cached answer: the listings (possibly none) and the clock time they were stored, later
// compared with AFTERMARKET_CACHE_TTL.
struct CacheEntry {
    std::vector<AftermarketListing> listings;
    std::chrono::system_clock::time_point stored;
};

// Function-local statics are built on first use; every read or write of cache() below happens
// under this mutex.
std::mutex& cache_lock() {
    static std::mutex m;
    return m;
}

// The key is the domain text exactly as passed, so names that differ only in letter case are
// separate entries.
std::map<std::string, CacheEntry>& cache() {
    static std::map<std::string, CacheEntry> c;
    return c;
}

}  // namespace

// ---- Marketplace pages ----------------------------------------------------------

MarketplacePageProvider::MarketplacePageProvider(std::string name, MarketplaceOptions options)
    : AftermarketProvider(std::move(name)), options_(std::move(options)) {}

// Sends a browser User-Agent with the options' timeout and cancel token. A status other than 200,
// no price match, or any exception from fetch or read_price yields nothing, so this never throws.
std::optional<AftermarketListing> MarketplacePageProvider::get_listing(
    const std::string& domain) const {
    try {
        const std::string url = page_url(domain);
        auto response = fetch(url, options_.timeout,
                              {{"User-Agent", std::string(BROWSER_USER_AGENT)}}, options_.cancel);
        if (response.status != 200) return std::nullopt;
        auto price = find_price(response.body);
        if (!price) return std::nullopt;
        AftermarketListing listing;
        listing.domain = domain;
        listing.marketplace = name();
        listing.price = read_price(*price);
        listing.listing_type = listing_type();
        listing.listing_url = url;
        return listing;
    } catch (const std::exception& e) {
        logger().debug("{} lookup failed for {}: {}", name(), domain, e.what());
        return std::nullopt;
    }
}

GoDaddyAuctions::GoDaddyAuctions(MarketplaceOptions options)
    : MarketplacePageProvider("GoDaddy", std::move(options)) {
    // The subclass constructor fills the base address after the base class has stored the options,
    // so page_url always sees the final address.
    options_.base_url = base_or(options_.base_url, config::settings().GODADDY_URL);
}

std::string GoDaddyAuctions::page_url(const std::string& domain) const {
    return join_url(options_.base_url, "/domainsearch/find") +
           "?domainToCheck=" + url_encode(domain);
}

std::optional<std::string> GoDaddyAuctions::find_price(const std::string& page) const {
    return first_match(godaddy_pattern(), page);
}

SedoProvider::SedoProvider(MarketplaceOptions options)
    : MarketplacePageProvider("Sedo", std::move(options)) {
    options_.base_url = base_or(options_.base_url, config::settings().SEDO_URL);
}

std::string SedoProvider::page_url(const std::string& domain) const {
    return join_url(options_.base_url, "/search/details/") + "?domain=" + url_encode(domain);
}

std::optional<std::string> SedoProvider::find_price(const std::string& page) const {
    auto price = first_match(sedo_pattern(), page);
    if (price) *price = without_commas(std::move(*price));
    return price;
}

AfternicProvider::AfternicProvider(MarketplaceOptions options)
    : MarketplacePageProvider("Afternic", std::move(options)) {
    options_.base_url = base_or(options_.base_url, config::settings().AFTERNIC_URL);
}

std::string AfternicProvider::page_url(const std::string& domain) const {
    // The name goes into the URL path rather than the query, hence path_segment instead of plain
    // url_encode.
    return join_url(options_.base_url, "/domain/" + path_segment(domain));
}

std::optional<std::string> AfternicProvider::find_price(const std::string& page) const {
    auto price = first_match(afternic_pattern(), page);
    if (price) *price = without_commas(std::move(*price));
    return price;
}

// All three providers get copies of the same options: the configured addresses, the 10 s default
// timeout and the caller's cancel token.
Providers default_aftermarket_providers(const CancelToken& cancel) {
    MarketplaceOptions options;
    options.cancel = cancel;
    return {std::make_shared<GoDaddyAuctions>(options), std::make_shared<SedoProvider>(options),
            std::make_shared<AfternicProvider>(options)};
}

// ---- The cached lookup -------------------------------------------------------------

namespace {

// An empty `providers` means the defaults are built for this lookup, and an empty `clock` means
// the system clock; the public overloads pass these empties.
std::vector<AftermarketListing> cached_prices(const std::string& domain, const Providers& providers,
                                              const Clock& clock, const CancelToken& cancel) {
    auto now = [&clock] { return clock ? clock() : std::chrono::system_clock::now(); };
    {
        std::lock_guard lock(cache_lock());
        auto it = cache().find(domain);
        // An entry is fresh while its age is below the TTL: stored at T, it is returned at T+86399
        // s and refetched at T+86400 s.
        if (it != cache().end() && now() - it->second.stored < AFTERMARKET_CACHE_TTL) {
            return it->second.listings;
        }
    }

    // The pages are read without the lock: other names (and cached ones) are not held up.
    const Providers asked = providers.empty() ? default_aftermarket_providers(cancel) : providers;
    std::vector<AftermarketListing> listings;
    for (const auto& provider : asked) {
        // Null entries in a caller's provider list are skipped rather than dereferenced.
        if (!provider) continue;
        // The token is checked only between providers; a page already under way ends through the
        // token passed in its options.
        if (cancel.stop_requested()) break;
        try {
            // Provider exceptions are caught here as well, because a custom provider may throw
            // even though the page providers do not.
            if (auto listing = provider->get_listing(domain))
                listings.push_back(std::move(*listing));
        } catch (const std::exception& e) {
            logger().debug("Aftermarket provider {} failed for {}: {}", provider->name(), domain,
                           e.what());
        }
    }

    // A stopped lookup may have missed listings: it is not remembered.
    if (cancel.stop_requested()) return listings;
    // An empty result is stored too. Two lookups of the same name that both missed will each
    // store, and the later one replaces the earlier.
    std::lock_guard lock(cache_lock());
    cache()[domain] = CacheEntry{listings, now()};
    return listings;
}

}  // namespace

std::vector<AftermarketListing> get_aftermarket_prices(const std::string& domain) {
    // No cancel token, default providers and the system clock.
    return cached_prices(domain, {}, {}, {});
}

std::vector<AftermarketListing> get_aftermarket_prices(const std::string& domain,
                                                       const CancelToken& cancel) {
    return cached_prices(domain, {}, {}, cancel);
}

std::vector<AftermarketListing> get_aftermarket_prices(const std::string& domain,
                                                       const Providers& providers,
                                                       const Clock& clock) {
    // A cancel token is not available here, so default providers built through this overload run
    // without one.
    return cached_prices(domain, providers, clock, {});
}

void clear_aftermarket_cache() {
    std::lock_guard lock(cache_lock());
    // Takes the same lock as cached_prices, so a lookup already fetching pages will still store
    // its answer after the clear.
    cache().clear();
}

}  // namespace domain_quorvel::intelligence
