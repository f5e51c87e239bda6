/*
 * Renders a DomainHistory as a stack of bordered panels plus one table of dates. An unregistered
 * record yields a single panel and the function returns. Otherwise the output comes in this order:
 * registration info, event dates, the name server and status lists when not empty, and a blacklist
 * verdict. Empty text fields fall back to "Unknown" or "N/A" through or_default. Border colours
 * follow the meaning of each panel: green for good, yellow for unknown or unchecked, red for
 * flagged.
 */
#include "terminal/views/intelligence_views.hpp"

#include <fmt/format.h>

namespace domain_quorvel::intelligence {
namespace {

// The text is parsed as markup, so callers pass values from the record through markup() rather
// than pasting them in raw. The panel spans the full width.
console::Panel text_panel(const std::string& markup_text, const char* title, const char* border) {
    console::Panel panel(console::Text::from_markup(markup_text));
    panel.title = fmt::format("[heading]{}[/heading]", title);
    panel.border_style = border;
    panel.expand = true;
    return panel;
}

std::string or_default(const std::string& value, std::string_view fallback) {
    return value.empty() ? std::string(fallback) : value;
}

}  // namespace

void print_history_report(const DomainHistory& h, console::Console& out) {
    using console::markup;
    if (!h.is_registered) {
        out.print();
        // A record that is free, or that has no error message, is shown as not registered. The
        // yellow "unknown" panel appears only when it is not free and a lookup error was recorded.
        if (h.is_free() || h.error_message.empty()) {
            out.print(
                text_panel(markup("[available]{}[/available] is [bold green]not registered[/bold "
                                  "green]. It may be available for purchase!",
                                  h.domain),
                           "Domain History", "green"));
        } else {
            // A failed lookup says nothing about whether the name is free.
            out.print(text_panel(markup("[error]Could not look up[/error] [bold]{}[/bold]: {}\n"
                                        "Its registration status is unknown; try again later.",
                                        h.domain, h.error_message),
                                 "Domain History", "yellow"));
        }
        return;
    }

    out.print();
    out.print(text_panel(markup("[bold]Domain:[/bold]  {}\n"
                                "[bold]Registrar:[/bold]  {}\n"
                                "[bold]Registrar URL:[/bold]  {}\n"
                                "[bold]DNSSEC:[/bold]  {}",
                                h.domain, or_default(h.registrar, "Unknown"),
                                or_default(h.registrar_url, "N/A"), or_default(h.dnssec, "N/A")),
                         "Registration Info", "cyan"));

    console::Table table;
    table.expand = true;
    table.header_style = "bold";
    table.add_column({.header = "Event", .style = "cyan", .width = 20});
    table.add_column({.header = "Date / Value"});
    // The dates are plain strings placed in markup cells, so they are escaped.
    table.add_row({"Created", console::escape(or_default(h.creation_date, "N/A"))});
    table.add_row({"Last Updated", console::escape(or_default(h.updated_date, "N/A"))});
    table.add_row({"Expires", console::escape(or_default(h.expiry_date, "N/A"))});
    // A negative age_days means the age is unknown and shows as N/A. Otherwise it shows, for
    // example, "age_human (400 days)" built through count_noun.
    table.add_row({"Age", h.age_days >= 0 ? markup("{} ({})", h.age_human, console::count_noun(h.age_days, "day"))
                                          : std::string("N/A")});
    out.print(table);

    // Each item goes on its own line with a "  - " prefix. The lines are joined without a trailing
    // newline.
    auto list_panel = [&](const std::vector<std::string>& items, const char* title) {
        std::string text;
        for (const auto& item : items) {
            if (!text.empty()) text += '\n';
            text += markup("  - {}", item);
        }
        out.print(text_panel(text, title, "blue"));
    };
    if (!h.name_servers.empty()) list_panel(h.name_servers, "Name Servers");
    if (!h.status_codes.empty()) list_panel(h.status_codes, "EPP Status Codes");

    const BlacklistCheck& bl = h.blacklist;
    // The is_blacklisted flag is checked before the verdict, so a flagged record shows the red
    // panel whatever bl.verdict holds.
    if (h.is_blacklisted) {
        std::string text;
        for (const auto& zone : h.blacklist_sources) {
            if (!text.empty()) text += '\n';
            text += markup("  [error]FLAGGED[/error] on {}", zone);
        }
        out.print(text_panel(text, "Blacklist Check", "red"));
    } else if (bl.verdict == BlacklistVerdict::TURNED_OFF) {
        out.print(text_panel("  [warning]NOT CHECKED[/warning] - The blacklist check is turned off.\n"
                             "  [muted]DOMAIN_QUORVEL_DNSBL_ZONES is empty.[/muted]",
                             "Blacklist Check", "yellow"));
    } else if (bl.verdict == BlacklistVerdict::NOT_CHECKED) {
        out.print(text_panel("  [warning]NOT CHECKED[/warning] - The blacklists were not asked.",
                             "Blacklist Check", "yellow"));
    } else if (bl.verdict == BlacklistVerdict::UNKNOWN) {
        // An empty problem text is replaced by "no zone answered".
        out.print(text_panel(
            markup("  [warning]UNKNOWN[/warning] - no blacklist could be asked\n"
                   "  [muted]Reason: {}[/muted]",
                   bl.problem.empty() ? std::string("no zone answered") : bl.problem),
            "Blacklist Check", "yellow"));
    } else {
        std::string text = "  [success]CLEAN[/success] - Not found on any checked blacklists.";
        // A clean result from a partial check says so. For example, 3 of 5 answering adds a muted
        // line that names the problem with the other two.
        if (bl.zones_answered < bl.zones_asked) {
            text += markup("\n  [muted]{} of {} blacklists answered; the others: {}[/muted]",
                           bl.zones_answered, bl.zones_asked, bl.problem);
        }
        out.print(text_panel(text, "Blacklist Check", "green"));
    }
}

}  // namespace domain_quorvel::intelligence
