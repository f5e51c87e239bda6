#include "core/purchase/hostinger.hpp"

#include "core/foundation/config.hpp"
#include "core/foundation/unicode.hpp"
#include "core/utils.hpp"

namespace domain_quorvel::purchase {
namespace {

using console::markup;

std::string status_line(std::optional<bool> is_available) {
    if (!is_available) return "[muted]Status not checked[/muted]";
    if (*is_available) return "[available]AVAILABLE[/available] - Ready to register!";
    return "[taken]TAKEN[/taken] - Already registered. You may try to acquire it from the current "
           "owner.";
}

}  // namespace

HostingerIntegration::HostingerIntegration(std::string affiliate_tag)
    : affiliate_tag_(affiliate_tag.empty() ? config::settings().HOSTINGER_AFFILIATE_TAG
                                           : std::move(affiliate_tag)) {}

std::string HostingerIntegration::get_purchase_link(std::string_view domain) const {
    std::string link = config::settings().HOSTINGER_SEARCH_URL;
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

console::Panel HostingerIntegration::purchase_card(std::string_view domain,
                                                   std::optional<bool> is_available) const {
    const PriceEstimate price = estimate_price(domain);
    const std::string link = get_purchase_link(domain);
    std::string body;
    body += markup("[bold]Domain:[/bold]  {}\n", domain);
    body += markup("[bold]TLD:[/bold]     {}\n", utils::extract_tld(domain));
    body += "[bold]Status:[/bold]  " + status_line(is_available) + "\n";
    body += "\n";
    body += "[bold]Estimated Pricing:[/bold]\n";
    body +=
        markup("  Registration: [bold]{}[/bold] /yr\n", utils::format_price(price.registration));
    body += markup("  Renewal:      [bold]{}[/bold] /yr\n", utils::format_price(price.renew));
    body += "\n";
    body += "[bold]Purchase Link:[/bold]\n";
    body += "  ";
    console::Text text = console::Text::from_markup(body);
    console::Style link_style;
    link_style.link = link;
    text.append(link, link_style);

    console::Panel panel(std::move(text));
    panel.title = "[heading]Hostinger Purchase Info[/heading]";
    panel.border_style = "cyan";
    panel.padding = {1, 2};
    panel.expand = true;
    return panel;
}

void HostingerIntegration::print_purchase_card(std::string_view domain,
                                               std::optional<bool> is_available,
                                               console::Console& console) const {
    console.print();
    console.print(purchase_card(domain, is_available));
}

void HostingerIntegration::print_purchase_card(std::string_view domain,
                                               std::optional<bool> is_available) const {
    print_purchase_card(domain, is_available, utils::console());
}

void HostingerIntegration::print_price_table(const std::vector<std::string>& domains,
                                             console::Console& console) const {
    console::Table table;
    table.title = "[heading]Price Estimates[/heading]";
    table.header_style = "bold";
    table.expand = true;
    table.add_column({.header = "Domain", .style = "bold"});
    table.add_column({.header = "TLD", .style = "cyan"});
    table.add_column({.header = "Register", .justify = console::Justify::Right});
    table.add_column({.header = "Renew", .justify = console::Justify::Right});
    table.add_column({.header = "Purchase Link", .style = "muted"});
    for (const auto& domain : domains) {
        const PriceEstimate price = estimate_price(domain);
        std::string link = get_purchase_link(domain);
        std::string shown(unicode::prefix(link, 60));
        table.add_row({markup("{}", domain), markup("{}", utils::extract_tld(domain)),
                       utils::format_price(price.registration), utils::format_price(price.renew),
                       markup("{}...", shown)});
    }
    console.print();
    console.print(table);
}

void HostingerIntegration::print_price_table(const std::vector<std::string>& domains) const {
    print_price_table(domains, utils::console());
}

}  // namespace domain_quorvel::purchase
