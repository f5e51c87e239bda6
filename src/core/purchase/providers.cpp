/*
 * Builds registrar purchase links and price estimates from the PROVIDERS table. A registrar is
 * chosen by key, falling back to the configured DOMAIN_PROVIDER and then the table's first row.
 * The free functions resolve the registrar with get_provider and hand the work to its Provider
 * methods. Affiliate tags are read from the settings on every call, while the two name maps are
 * filled once from the table during static initialisation.
 */
#include "core/purchase/providers.hpp"

#include <cstdlib>

#include "core/domain_text.hpp"
#include "core/foundation/settings_store.hpp"
#include "core/net/url.hpp"

namespace domain_quorvel::purchase {
namespace {

// When two rows share a name, emplace keeps the first row's key; name_by_key below behaves the
// same way for duplicate keys.
std::map<std::string_view, std::string_view> key_by_name() {
    std::map<std::string_view, std::string_view> m;
    for (const auto& p : PROVIDERS) m.emplace(p.name, p.key);
    return m;
}

std::map<std::string_view, std::string_view> name_by_key() {
    std::map<std::string_view, std::string_view> m;
    for (const auto& p : PROVIDERS) m.emplace(p.key, p.name);
    return m;
}

// A linear scan is enough for the seven rows. The pointer refers into the constexpr table, so it
// stays valid for the whole run.
const Provider* find_provider(std::string_view key) {
    for (const auto& p : PROVIDERS) {
        if (p.key == key) return &p;
    }
    return nullptr;
}

}  // namespace

const std::map<std::string_view, std::string_view> PROVIDER_KEY_BY_NAME = key_by_name();
const std::map<std::string_view, std::string_view> PROVIDER_NAME_BY_KEY = name_by_key();

std::string quote_plus(std::string_view text) { return net::url_encode(text, true); }

// Only the first "{domain}" is replaced. Example: "my site.com" on Namecheap with tag "x1" gives
// ".../results/?domain=my+site.com&aff=x1". Cloudflare's template has no placeholder and no
// parameter, so its page comes back unchanged.
std::string Provider::get_purchase_link(std::string_view domain,
                                        std::string_view affiliate_tag) const {
    std::string link(search_url_template);
    constexpr std::string_view placeholder = "{domain}";
    if (auto pos = link.find(placeholder); pos != std::string::npos) {
        link.replace(pos, placeholder.size(), quote_plus(domain));
    }
    if (!affiliate_tag.empty() && !affiliate_param.empty()) {
        // The tag joins an existing query with "&" and starts a new one with "?".
        link += link.find('?') != std::string::npos ? '&' : '?';
        link += affiliate_param;
        link += '=';
        link += quote_plus(affiliate_tag);
    }
    return link;
}

PriceEstimate Provider::estimate_price(std::string_view domain) const {
    // The figure depends only on the TLD and on no member of the row, so every registrar gives the
    // same estimate.
    if (const auto* price = config::tld_price(domain_text::extract_tld(domain))) return *price;
    return DEFAULT_PRICE_ESTIMATE;
}

// An empty or unknown key counts as no key. For example, "bogus" falls through to DOMAIN_PROVIDER,
// and if that names no row either, the first row (hostinger) is returned.
const Provider& get_provider(std::optional<std::string_view> key) {
    if (key && !key->empty()) {
        if (const auto* p = find_provider(*key)) return *p;
    }
    if (const auto* p = find_provider(config::settings().DOMAIN_PROVIDER)) return *p;
    return PROVIDERS.front();
}

std::string get_purchase_link(std::string_view domain,
                              std::optional<std::string_view> provider_key) {
    const Provider& provider = get_provider(provider_key);
    std::string tag;
    // A registrar with no tag variable gets an empty tag, and an empty tag adds no parameter.
    if (!provider.affiliate_env_key.empty()) {
        tag = config::setting_text(provider.affiliate_env_key);
    }
    return provider.get_purchase_link(domain, tag);
}

PriceEstimate estimate_price(std::string_view domain,
                             std::optional<std::string_view> provider_key) {
    return get_provider(provider_key).estimate_price(domain);
}

}  // namespace domain_quorvel::purchase
