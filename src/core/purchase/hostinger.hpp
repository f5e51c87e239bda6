#pragma once
// Buying through Hostinger: purchase links with the affiliate tag from the
// configuration, and the price estimates of its registrar row.

#include <string>
#include <string_view>

#include "core/purchase/providers.hpp"

namespace domain_quorvel::purchase {

class HostingerIntegration {
public:
    // The tag added to links: `affiliate_tag`, or HOSTINGER_AFFILIATE_TAG of the
    // configuration when it is empty.
    explicit HostingerIntegration(std::string affiliate_tag = {});

    const std::string& affiliate_tag() const { return affiliate_tag_; }

    // HOSTINGER_SEARCH_URL?domain=<name>[&ref=<tag>]
    std::string get_purchase_link(std::string_view domain) const;
    PriceEstimate estimate_price(std::string_view domain) const;

private:
    std::string affiliate_tag_;
};

}  // namespace domain_quorvel::purchase
