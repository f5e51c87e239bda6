/*
 * Builds the Hostinger purchase card as one Panel. Its body is assembled as markup text: domain,
 * TLD, status and the integration's estimated registration and renewal prices. The purchase link
 * is then appended as plain text that carries a link style, so it is shown as a terminal
 * hyperlink. print_purchase_card prints a blank line and then that card.
 */
#include "terminal/views/purchase_views.hpp"

#include "core/domain_text.hpp"

namespace domain_quorvel::purchase {
namespace {

using console::markup;

std::string status_line(std::optional<bool> is_available) {
    // An absent value means the availability was never checked, which is distinct from taken
    // (false).
    if (!is_available) return "[muted]Status not checked[/muted]";
    if (*is_available) return "[available]AVAILABLE[/available] - Ready to register!";
    return "[taken]TAKEN[/taken] - Already registered. You may try to acquire it from the current "
           "owner.";
}

}  // namespace

console::Panel purchase_card(const HostingerIntegration& hostinger, std::string_view domain,
                             std::optional<bool> is_available) {
    const PriceEstimate price = hostinger.estimate_price(domain);
    const std::string link = hostinger.get_purchase_link(domain);
    std::string body;
    body += markup("[bold]Domain:[/bold]  {}\n", domain);
    body += markup("[bold]TLD:[/bold]     {}\n", domain_text::extract_tld(domain));
    body += "[bold]Status:[/bold]  " + status_line(is_available) + "\n";
    body += "\n";
    body += "[bold]Estimated Pricing:[/bold]\n";
    body +=
        markup("  Registration: [bold]{}[/bold] /yr\n", domain_text::format_price(price.registration));
    body += markup("  Renewal:      [bold]{}[/bold] /yr\n", domain_text::format_price(price.renew));
    body += "\n";
    body += "[bold]Purchase Link:[/bold]\n";
    body += "  ";
    console::Text text = console::Text::from_markup(body);
    console::Style link_style;
    // The link is appended after the markup is parsed, so its text is never read as markup. Its
    // style carries the URL so the console can make it clickable.
    link_style.link = link;
    text.append(link, link_style);

    console::Panel panel(std::move(text));
    panel.title = "[heading]Hostinger Purchase Info[/heading]";
    panel.border_style = "cyan";
    panel.padding = {1, 2};
    panel.expand = true;
    return panel;
}

void print_purchase_card(const HostingerIntegration& hostinger, std::string_view domain,
                         std::optional<bool> is_available, console::Console& console) {
    console.print();
    console.print(purchase_card(hostinger, domain, is_available));
}

}  // namespace domain_quorvel::purchase
