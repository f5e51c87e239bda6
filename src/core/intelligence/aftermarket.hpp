#pragma once
// Is a registered name offered for sale, and at what price? Three marketplace
// pages are read (GoDaddy, Sedo, Afternic) and the first price on each is taken.
// Answers are kept per name for 24 hours in a process-wide cache.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/cancellation.hpp"
#include "core/foundation/clock.hpp"

namespace domain_quorvel::intelligence {

struct AftermarketListing {
    std::string domain;
    std::string marketplace;  // "GoDaddy", "Sedo" or "Afternic"
    double price = 0.0;
    std::string currency = "USD";
    std::string listing_type;  // "buy_now" or "offer"
    std::string listing_url;   // the page that was read

    bool operator==(const AftermarketListing&) const = default;
};

// One marketplace.
class AftermarketProvider {
public:
    virtual ~AftermarketProvider() = default;
    // The display name ("GoDaddy", ...).
    const std::string& name() const { return name_; }
    // The listing on this marketplace, or nothing.
    virtual std::optional<AftermarketListing> get_listing(const std::string& domain) const = 0;

protected:
    explicit AftermarketProvider(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

// What a marketplace page reader needs: the site's address (empty: the
// configured one) and the time limit of one page.
struct MarketplaceOptions {
    std::string base_url;
    std::chrono::milliseconds timeout{10000};
    CancelToken cancel;  // once it fires, the page under way ends and gives no listing
};

// A marketplace read from one public page per name; never throws.
class MarketplacePageProvider : public AftermarketProvider {
public:
    std::optional<AftermarketListing> get_listing(const std::string& domain) const override;
    // The page read for a name.
    virtual std::string page_url(const std::string& domain) const = 0;

protected:
    MarketplacePageProvider(std::string name, MarketplaceOptions options);
    // The price text of the page (group 1 of the provider's expression), or nothing.
    virtual std::optional<std::string> find_price(const std::string& page) const = 0;
    virtual std::string listing_type() const = 0;

    MarketplaceOptions options_;
};

// "listPrice" in the page's embedded data; a "buy_now" listing.
class GoDaddyAuctions : public MarketplacePageProvider {
public:
    explicit GoDaddyAuctions(MarketplaceOptions options = {});
    std::string page_url(const std::string& domain) const override;

protected:
    std::optional<std::string> find_price(const std::string& page) const override;
    std::string listing_type() const override { return "buy_now"; }
};

// A "price" text in dollars or euros; an "offer" listing.
class SedoProvider : public MarketplacePageProvider {
public:
    explicit SedoProvider(MarketplaceOptions options = {});
    std::string page_url(const std::string& domain) const override;

protected:
    std::optional<std::string> find_price(const std::string& page) const override;
    std::string listing_type() const override { return "offer"; }
};

// A "price" text in dollars; a "buy_now" listing.
class AfternicProvider : public MarketplacePageProvider {
public:
    explicit AfternicProvider(MarketplaceOptions options = {});
    std::string page_url(const std::string& domain) const override;

protected:
    std::optional<std::string> find_price(const std::string& page) const override;
    std::string listing_type() const override { return "buy_now"; }
};

using Providers = std::vector<std::shared_ptr<const AftermarketProvider>>;

// GoDaddy, Sedo and Afternic at their configured addresses; their pages end
// once `cancel` fires.
Providers default_aftermarket_providers(const CancelToken& cancel = {});

// How long a cached answer counts.
inline constexpr std::chrono::seconds AFTERMARKET_CACHE_TTL{86400};

// The listings of a name in provider order, leaving out providers that found
// nothing. Never throws. An answer (also an empty one) is cached for the process
// for AFTERMARKET_CACHE_TTL; the cache lock is never held while pages are read.
std::vector<AftermarketListing> get_aftermarket_prices(const std::string& domain);
// The same, ending soon once `cancel` fires (what was found by then is given
// and not cached).
std::vector<AftermarketListing> get_aftermarket_prices(const std::string& domain,
                                                       const CancelToken& cancel);
// The same with given providers and clock (empty: the defaults).
std::vector<AftermarketListing> get_aftermarket_prices(
    const std::string& domain, const Providers& providers,
    const Clock& clock);

// Forgets every cached answer.
void clear_aftermarket_cache();

}  // namespace domain_quorvel::intelligence
