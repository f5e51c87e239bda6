/*
 * Builds Hostinger purchase links and delegates price estimates to the first provider. The
 * affiliate tag comes from the constructor argument, or from the configured
 * HOSTINGER_AFFILIATE_TAG when that argument is empty.
 */
#include "core/purchase/hostinger.hpp"

#include "core/foundation/config.hpp"

namespace domain_quorvel::purchase {

HostingerIntegration::HostingerIntegration(std::string affiliate_tag)
    : affiliate_tag_(affiliate_tag.empty() ? config::settings().HOSTINGER_AFFILIATE_TAG
                                           : std::move(affiliate_tag)) {}

std::string HostingerIntegration::get_purchase_link(std::string_view domain) const {
    std::string link = config::settings().HOSTINGER_SEARCH_URL;
    // Uses & when the configured URL already has a query string. For example, "...?x=1" becomes
    // "...?x=1&domain=example.com".
    link += link.find('?') != std::string::npos ? "&domain=" : "?domain=";
    link += quote_plus(domain);
    if (!affiliate_tag_.empty()) {
        link += "&ref=";
        link += quote_plus(affiliate_tag_);
    }
    return link;
}

PriceEstimate HostingerIntegration::estimate_price(std::string_view domain) const {
    return PROVIDERS.front().estimate_price(domain);
}

}  // namespace domain_quorvel::purchase
