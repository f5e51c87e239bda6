#pragma once
// The registrars the program sends users to: their search pages, affiliate
// tags and estimated prices. Nothing is bought here; a purchase link opens the
// registrar's own search page for the name.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/config.hpp"

namespace domain_quorvel::purchase {

// Estimated first-year and renewal price in US dollars; a fresh copy per call.
using PriceEstimate = config::TldPrice;

// The estimate for a TLD missing from TLD_PRICES.
inline constexpr PriceEstimate DEFAULT_PRICE_ESTIMATE{12.99, 19.99};

struct Provider {
    std::string_view key;                  // stored as DOMAIN_QUORVEL_PROVIDER
    std::string_view name;                 // shown to the user
    std::string_view search_url_template;  // with {domain} where the name goes (may be missing)
    std::string_view affiliate_env_key;    // environment variable with the tag; empty: no tag
    std::string_view affiliate_param;      // query parameter for the tag; empty: no tag

    // The search page for the name, with the tag when this registrar takes one.
    std::string get_purchase_link(std::string_view domain,
                                  std::string_view affiliate_tag = {}) const;
    PriceEstimate estimate_price(std::string_view domain) const;
};

inline constexpr std::array<Provider, 7> PROVIDERS = {{
    {"hostinger", "Hostinger", "https://www.hostinger.com/domain-name-search?domain={domain}",
     "HOSTINGER_AFFILIATE_TAG", "ref"},
    {"namecheap", "Namecheap",
     "https://www.namecheap.com/domains/registration/results/?domain={domain}",
     "NAMECHEAP_AFFILIATE_TAG", "aff"},
    {"godaddy", "GoDaddy", "https://www.godaddy.com/domainsearch/find?domainToCheck={domain}",
     "GODADDY_AFFILIATE_TAG", "isc"},
    {"cloudflare", "Cloudflare", "https://www.cloudflare.com/products/registrar/", "", ""},
    {"porkbun", "Porkbun", "https://porkbun.com/checkout/search?q={domain}", "", ""},
    {"google_domains", "Google Domains (Squarespace)",
     "https://domains.squarespace.com/?channel=bd&subchannel=google-domain&domain={domain}", "",
     ""},
    {"dynadot", "Dynadot", "https://www.dynadot.com/domain/search?domain={domain}",
     "DYNADOT_AFFILIATE_TAG", "drefid"},
}};

// The display names in table order.
inline constexpr std::array<std::string_view, PROVIDERS.size()> PROVIDER_NAMES = [] {
    std::array<std::string_view, PROVIDERS.size()> names{};
    for (size_t i = 0; i < PROVIDERS.size(); ++i) names[i] = PROVIDERS[i].name;
    return names;
}();

extern const std::map<std::string_view, std::string_view> PROVIDER_KEY_BY_NAME;
extern const std::map<std::string_view, std::string_view> PROVIDER_NAME_BY_KEY;

// Text made safe for a query string: letters, digits and "_.-~" stay, a blank
// becomes "+", every other byte is "%XX" (upper-case hex).
std::string quote_plus(std::string_view text);

// The registrar with the given key; else the configured DOMAIN_PROVIDER (read
// now); else Hostinger.
const Provider& get_provider(std::optional<std::string_view> key = std::nullopt);

// The chosen registrar's link with its affiliate tag read from the environment now.
std::string get_purchase_link(std::string_view domain,
                              std::optional<std::string_view> provider_key = std::nullopt);

PriceEstimate estimate_price(std::string_view domain,
                             std::optional<std::string_view> provider_key = std::nullopt);

}  // namespace domain_quorvel::purchase
