// The `watchlist` group: add, list, remove, export and stats over the store.

#include "terminal/watchlist_commands.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "terminal/command_bodies.hpp"
#include "core/portfolio/add_with_estimate.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::cli {
namespace {

using console::Column;
using console::Justify;
using console::markup;
using portfolio::Record;
using portfolio::WatchlistManager;

std::string date_part(const std::string& timestamp) {
    return std::string(unicode::prefix(timestamp, 10));
}

// A full-width table of watched names: #, Domain, Status, Priority, Tags and the
// value column; callers may add columns after these.
console::Table watchlist_table(std::string title, Justify status_justify,
                               std::string value_header) {
    console::Table table;
    table.title = std::move(title);
    table.header_style = "bold";
    table.expand = true;
    table.add_column({.header = "#", .style = "muted", .width = 4});
    table.add_column({.header = "Domain", .style = "bold"});
    table.add_column({.header = "Status", .justify = status_justify});
    table.add_column({.header = "Priority", .justify = Justify::Center});
    table.add_column({.header = "Tags", .style = "cyan"});
    table.add_column({.header = std::move(value_header), .justify = Justify::Right});
    return table;
}

// The cells of watchlist_table for the `n`th name.
std::vector<std::string> watchlist_cells(int n, const Record& d) {
    return {std::to_string(n),
            markup("{}", d.text("domain")),
            markup("{}", d.text("status")),
            priority_stars(d.integer("priority")),
            markup("{}", d.text("tags")),
            whole_dollars(d.real("estimated_value"))};
}

}  // namespace

std::string priority_stars(std::int64_t priority) {
    std::int64_t n = 6 - priority;
    return n > 0 ? std::string(static_cast<size_t>(std::min<std::int64_t>(n, 1000)), '*')
                 : std::string();
}

std::string whole_dollars(double value) { return money::format_dollars(value, 0, false); }

void _display_watchlist_table(const std::vector<Record>& domains, console::Console& out) {
    out.print();
    console::Table table = watchlist_table("[heading]Watchlist[/heading]", Justify::Left, "Value");
    int n = 0;
    for (const auto& d : domains) table.add_row(watchlist_cells(++n, d));
    out.print(table);
    out.print(markup("[muted]Total: {}[/muted]", domains.size()));
}

std::string export_failure_text(const std::filesystem::path& target,
                                 const std::filesystem::filesystem_error& e) {
    std::string text = fmt::format("Cannot write the export file {}: {}", target.string(),
                                   e.code().message());
    if (!e.path1().empty() && e.path1() != target) text += fmt::format(" ({})", e.path1().string());
    return text;
}

namespace commands {

int watchlist_add(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    const std::optional<std::string> valid = valid_domain_with_tld(inv.argument("DOMAIN"), out);
    if (!valid) return 1;
    const std::string domain = *valid;

    WatchlistManager store;
    portfolio::AddOptions options;
    options.status = inv.text("--status").value_or("watching");
    options.priority = inv.integer("--priority");
    options.tags = inv.text("--tags").value_or("");
    options.notes = inv.text("--notes").value_or("");
    try {
        const double estimate = portfolio::add_with_estimate(store, domain, options);
        out.print();
        out.print(markup(
            "[success]Added[/success] [bold]{}[/bold] to watchlist (priority={}, est. value={})",
            domain, std::int64_t{options.priority}, portfolio::repr_real(estimate)));
        out.print();
    } catch (const std::exception& e) {
        out.print(markup("[error]Failed to add domain: {}[/error]", e.what()));
        return 1;
    }
    store.close();
    return 0;
}

int watchlist_list(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    WatchlistManager store;
    portfolio::ListOptions options;
    options.status = inv.text("--status");
    options.tag = inv.text("--tag");
    options.sort_by = inv.text("--sort").value_or("priority");
    options.descending = inv.flag("--desc");
    options.limit = inv.integer("--limit");  // 0: every row
    auto domains = store.list_domains(options);
    const auto shown = static_cast<std::int64_t>(domains.size());
    std::int64_t total = shown;
    if (options.limit > 0 && shown >= options.limit) {
        total = std::max(store.count_domains(options), shown);
    }
    store.close();

    if (domains.empty()) {
        out.print();
        out.print("[muted]Watchlist is empty.[/muted]");
        out.print();
        return 0;
    }
    out.print();
    console::Table table =
        watchlist_table("[heading]Domain Watchlist[/heading]", Justify::Center, "Est. Value");
    table.add_column({.header = "Added", .style = "muted"});
    int n = 0;
    for (const auto& d : domains) {
        std::vector<std::string> cells = watchlist_cells(++n, d);
        cells.push_back(markup("{}", date_part(d.text("added_at"))));
        table.add_row(std::move(cells));
    }
    out.print(table);
    out.print();
    if (total > shown) {
        out.print(markup("[muted]Showing {} of {} domains. Use --limit 0 to show all.[/muted]",
                         shown, total));
    } else {
        out.print(markup("[muted]Total: {}[/muted]", console::count_noun(shown, "domain")));
    }
    out.print();
    return 0;
}

int watchlist_remove(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    std::string domain = domain_text::parse_domain(inv.argument("DOMAIN"));
    WatchlistManager store;
    bool removed = store.remove_domain(domain);
    store.close();
    out.print();
    if (removed) {
        out.print(markup("[success]Removed[/success] [bold]{}[/bold] from watchlist.", domain));
    } else {
        out.print(markup("[error]Domain '{}' not found in watchlist.[/error]", domain));
    }
    out.print();
    return removed ? 0 : 1;
}

int watchlist_export(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    WatchlistManager store;
    auto output = inv.text("--output");
    bool json = strings::ascii_lower(inv.text("--format").value_or("csv")) == "json";
    std::filesystem::path target =
        output ? std::filesystem::path(*output) : portfolio::default_export_path(json);
    int count = 0;
    try {
        count = json ? store.export_json(target) : store.export_csv(target);
    } catch (const std::filesystem::filesystem_error& e) {
        out.print();
        out.print(markup("[error]{}[/error]", export_failure_text(target, e)));
        out.print();
        return 1;
    }
    store.close();

    out.print();
    if (count > 0) {
        out.print(markup("[success]Exported {} to:[/success] {}",
                         console::count_noun(count, "domain"), target.string()));
    } else {
        out.print("[warning]No domains to export.[/warning]");
    }
    out.print();
    return 0;
}

int watchlist_stats(const Invocation&, Consoles& io) {
    auto& out = io.out;
    WatchlistManager store;
    auto stats = store.get_stats();
    store.close();

    out.print();
    if (stats.total == 0) {
        out.print("[muted]Watchlist is empty.[/muted]");
        out.print();
        return 0;
    }
    out.print("[heading]Watchlist Statistics[/heading]");
    out.print();
    out.print(markup("  [bold]Total domains:[/bold] {}", std::int64_t{stats.total}));
    out.print(
        markup("  [bold]Avg. estimated value:[/bold] {}",
                      money::format_dollars(stats.avg_estimated_value, 2, false)));
    out.print();
    if (!stats.by_status.empty()) {
        out.print("  [bold]By Status:[/bold]");
        for (const auto& [status, count] : stats.by_status) {
            out.print(markup("    {}: {}", status, std::int64_t{count}));
        }
        out.print();
    }
    if (!stats.by_tld.empty()) {
        out.print("  [bold]Top TLDs:[/bold]");
        for (const auto& [tld, count] : stats.by_tld)
            out.print(markup("    {}: {}", tld, std::int64_t{count}));
        out.print();
    }
    return 0;
}

}  // namespace commands
}  // namespace domain_quorvel::cli
