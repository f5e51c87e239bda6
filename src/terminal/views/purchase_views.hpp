#pragma once
// The terminal's views of a purchase through Hostinger.

#include <optional>
#include <string_view>

#include "core/purchase/hostinger.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::purchase {

// The card: status, TLD, estimated prices and the purchase link as a terminal
// hyperlink. `is_available` absent means the status was not checked.
void print_purchase_card(const HostingerIntegration& hostinger, std::string_view domain,
                         std::optional<bool> is_available, console::Console& console);

// The card as a renderable, for views that lay it out themselves.
console::Panel purchase_card(const HostingerIntegration& hostinger, std::string_view domain,
                             std::optional<bool> is_available);

}  // namespace domain_quorvel::purchase
