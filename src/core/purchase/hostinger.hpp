#pragma once
// The terminal's purchase view: always Hostinger, with the affiliate tag from the
// configuration, a purchase card for one name and a price table for several.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console/console.hpp"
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

    // The card: status, TLD, estimated prices and the purchase link as a terminal
    // hyperlink. `is_available` absent means the status was not checked.
    void print_purchase_card(std::string_view domain, std::optional<bool> is_available,
                             console::Console& console) const;
    void print_purchase_card(std::string_view domain,
                             std::optional<bool> is_available = std::nullopt) const;

    // One row per name: TLD, prices and the start of the link.
    void print_price_table(const std::vector<std::string>& domains,
                           console::Console& console) const;
    void print_price_table(const std::vector<std::string>& domains) const;

    // The card as a renderable, for front-ends that lay it out themselves.
    console::Panel purchase_card(std::string_view domain, std::optional<bool> is_available) const;

private:
    std::string affiliate_tag_;
};

}  // namespace domain_quorvel::purchase
