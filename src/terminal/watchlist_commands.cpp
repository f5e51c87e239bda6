// The `watchlist` group: add, list, remove, export, stats, update, refresh and
// expiring over the store.

#include "terminal/watchlist_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "terminal/appraisal_commands.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/help.hpp"
#include "terminal/json_output.hpp"
#include "terminal/menu.hpp"
#include "core/checker/checker.hpp"
#include "core/portfolio/notifications.hpp"
#include "core/portfolio/refresh.hpp"
#include "core/portfolio/add_with_estimate.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/file_output.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "core/foundation/platform/platform.hpp"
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

// "Domain '{domain}' not found in watchlist." between blank lines, as `remove` says it.
void print_not_found(console::Console& out, const std::string& domain) {
    out.print();
    out.print(markup("[error]Domain '{}' not found in watchlist.[/error]", domain));
    out.print();
}

// The store of a command, reading the time from the commands' calendar clock.
portfolio::StoreContext store_context() { return {watchlist_clocks().calendar}; }

// The store of a command that only reads it: that also works in a read-only data folder.
portfolio::StoreContext reading_context() {
    return {watchlist_clocks().calendar, portfolio::StoreAccess::ReadOnly};
}

// "'a', 'b', 'c'": the allowed values of an option as usage errors name them.
template <typename Words>
std::string quoted_list(const Words& words) {
    std::string text;
    for (std::string_view word : words) {
        if (!text.empty()) text += ", ";
        text += fmt::format("'{}'", word);
    }
    return text;
}

// The value of a text option that must be one of `allowed` (ASCII case ignored),
// lower-cased; nullopt after the usage error, whose status goes to `status`.
template <typename Words>
std::optional<std::string> one_of(const Invocation& inv, Consoles& io, const std::string& option,
                                  std::string_view shown, const Words& allowed, int& status) {
    const std::string typed = *inv.text(option);
    const std::string word = strings::ascii_lower(typed);
    for (std::string_view a : allowed) {
        if (a == word) return word;
    }
    status = usage_error(io.err, inv.path,
                         fmt::format("Invalid value for {}: '{}' is not one of {}.", shown,
                                     domain_name::printable(typed), quoted_list(allowed)));
    return std::nullopt;
}

constexpr std::array<std::string_view, 2> EXPORT_FORMATS = {"csv", "json"};

// ---- update ----------------------------------------------------------------------

// One field that `update` may change: its option and column.
struct EditableField {
    const char* option;
    const char* column;
};
constexpr std::array<EditableField, 6> EDITABLE_FIELDS = {{
    {"--status", "status"},
    {"--priority", "priority"},
    {"--tags", "tags"},
    {"--notes", "notes"},
    {"--purchase-price", "purchase_price"},
    {"--sale-price", "sale_price"},
}};

// A stored value as `update` shows it.
std::string shown_value(const Record& row, std::string_view column) {
    if (column == "purchase_price" || column == "sale_price") {
        return money::format_dollars(row.real(column), 2, true);
    }
    std::string text = row.text(column);
    return text.empty() ? "(none)" : text;
}

std::string valid_statuses_text() {
    std::string text;
    for (auto status : portfolio::VALID_STATUSES) {
        if (!text.empty()) text += ", ";
        text += status;
    }
    return text;
}

// ---- refresh ---------------------------------------------------------------------

// The result table of `refresh`: what each name's row holds after its lookup.
console::Table refreshed_table(const std::vector<checker::DomainCheckResult>& results,
                               const std::map<std::string, Record>& rows) {
    console::Table table;
    table.title = "[heading]Refreshed[/heading]";
    table.header_style = "bold";
    table.expand = true;
    table.add_column({.header = "#", .style = "muted", .width = 4});
    table.add_column({.header = "Domain", .style = "bold"});
    table.add_column({.header = "Availability", .justify = Justify::Center});
    table.add_column({.header = "Age"});
    table.add_column({.header = "Expires"});
    table.add_column({.header = "Source", .style = "muted"});
    auto cell = [&](const std::string& domain, std::string_view column) {
        auto row = rows.find(domain);
        std::string text = row == rows.end() ? std::string() : row->second.text(column);
        return text.empty() ? std::string("-") : markup("{}", text);
    };
    int n = 0;
    for (const auto& r : results) {
        if (!r.checked) continue;
        table.add_row({std::to_string(++n), markup("{}", r.domain), commands::status_cell(r.status),
                       cell(r.domain, "domain_age"), cell(r.domain, "expiry_date"),
                       r.source.empty() ? std::string("-") : markup("{}", r.source)});
    }
    return table;
}

// ---- expiring --------------------------------------------------------------------

std::string urgency_cell(const std::string& urgency) {
    if (urgency == "expired" || urgency == "critical") return markup("[bold red]{}[/bold red]", urgency);
    if (urgency == "high") return markup("[bold yellow]{}[/bold yellow]", urgency);
    return markup("[yellow]{}[/yellow]", urgency);
}

std::string days_left_cell(std::int64_t days) {
    if (days == 0) return "today";
    if (days < 0) return console::count_noun(-days, "day") + " ago";
    return console::count_noun(days, "day");
}

}  // namespace

WatchlistClocks& watchlist_clocks() {
    static WatchlistClocks clocks;
    return clocks;
}

std::string priority_stars(std::int64_t priority) {
    std::int64_t n = 6 - priority;
    return n > 0 ? std::string(static_cast<size_t>(std::min<std::int64_t>(n, 1000)), '*')
                 : std::string();
}

std::string whole_dollars(double value) { return money::format_whole_dollars(value); }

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
    if (dynamic_cast<const file_output::FileWriteError*>(&e)) return e.what();
    std::string text = fmt::format("Cannot write the export file {}: {}", target.string(),
                                   e.code().message());
    if (!e.path1().empty() && e.path1() != target) text += fmt::format(" ({})", e.path1().string());
    return text;
}

namespace commands {

int watchlist_add(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    const std::optional<std::string> valid =
        valid_domain_with_tld(inv.argument("DOMAIN"), out, &io.err);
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
    portfolio::ListOptions options;
    int refused = 0;
    if (inv.text("--status")) {
        options.status =
            one_of(inv, io, "--status", "'--status' / '-s'", portfolio::VALID_STATUSES, refused);
        if (!options.status) return refused;
    }
    if (auto sort = one_of(inv, io, "--sort", "'--sort'", portfolio::VALID_SORT_FIELDS, refused)) {
        options.sort_by = *sort;
    } else {
        return refused;
    }
    options.tag = inv.text("--tag");
    WatchlistManager store(std::nullopt, reading_context());
    options.descending = inv.flag("--desc");
    options.limit = inv.integer("--limit");  // 0: every row
    auto domains = store.list_domains(options);
    const auto shown = static_cast<std::int64_t>(domains.size());
    std::int64_t total = shown;
    if (options.limit > 0 && shown >= options.limit) {
        total = std::max(store.count_domains(options), shown);
    }
    store.close();

    if (inv.flag("--json")) {
        json_output::print_document(out, json_output::watchlist_records(domains));
        if (total > shown) {
            io.err.print(markup("[muted]Showing {} of {} domains. Use --limit 0 to show all.[/muted]",
                                shown, total));
        }
        return 0;
    }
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

int watchlist_export(const Invocation& inv, Consoles& given) {
    Consoles io = beside_file_output(given, inv.text("--output"));
    auto& out = io.out;
    auto output = inv.text("--output");
    if (output && output->empty()) {
        return usage_error(io.err, inv.path,
                           "Invalid value for '--output' / '-o': the path is empty.");
    }
    // The format: --format, else the extension of --output, else CSV.
    std::string format = "csv";
    int refused = 0;
    if (inv.text("--format")) {
        auto named = one_of(inv, io, "--format", "'--format' / '-f'", EXPORT_FORMATS, refused);
        if (!named) return refused;
        format = *named;
    } else if (output) {
        const std::string ext =
            strings::ascii_lower(platform::utf8_path(*output).extension().string());
        if (ext != ".csv" && ext != ".json") {
            return usage_error(io.err, inv.path,
                               fmt::format("Cannot tell the export format of '{}': add --format "
                                           "csv or json.",
                                           domain_name::printable(*output)));
        }
        format = ext.substr(1);
    }
    const bool json = format == "json";
    std::filesystem::path target =
        output ? platform::utf8_path(*output) : portfolio::default_export_path(json);
    WatchlistManager store(std::nullopt, reading_context());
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

int watchlist_stats(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    WatchlistManager store(std::nullopt, reading_context());
    auto stats = store.get_stats();
    store.close();

    if (inv.flag("--json")) {
        json_output::print_document(out, json_output::watchlist_stats(stats));
        return 0;
    }

    out.print();
    if (stats.total == 0) {
        out.print("[muted]Watchlist is empty.[/muted]");
        out.print();
        return 0;
    }
    out.print("[heading]Watchlist Statistics[/heading]");
    out.print();
    out.print(markup("  [bold]Total domains:[/bold] {}", std::int64_t{stats.total}));
    out.print(markup("  [bold]Avg. estimated value:[/bold] {}",
                     domain_text::format_price(stats.avg_estimated_value)));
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

int watchlist_update(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    auto& say = json ? io.err : io.out;
    std::vector<const EditableField*> given;
    for (const auto& field : EDITABLE_FIELDS) {
        if (inv.text(field.option)) given.push_back(&field);
    }
    if (given.empty()) {
        return usage_error(io.err, inv.path,
                           "Nothing to change: give --status, --priority, --tags, --notes, "
                           "--purchase-price or --sale-price.");
    }
    portfolio::FieldUpdates fields;
    for (const EditableField* field : given) {
        const std::string typed = *inv.text(field->option);
        std::string_view column = field->column;
        if (column == "priority") {
            fields.emplace_back(field->column, std::int64_t{inv.integer(field->option)});
        } else if (column == "purchase_price" || column == "sale_price") {
            const auto price = commands::read_price(typed);
            if (const auto* problem = std::get_if<std::string>(&price)) {
                return usage_error(
                    io.err, inv.path,
                    fmt::format("Invalid value for '{}': {}", field->option, *problem));
            }
            fields.emplace_back(field->column, std::get<double>(price));
        } else {
            fields.emplace_back(field->column, typed);
        }
    }
    if (auto status = inv.text("--status"); status && !portfolio::is_valid_status(*status)) {
        say.print(markup("[error]Failed to update domain: Invalid status '{}'. Use: {}[/error]",
                         *status, valid_statuses_text()));
        return 1;
    }

    const std::string domain = domain_text::parse_domain(inv.argument("DOMAIN"));
    WatchlistManager store(std::nullopt, store_context());
    std::optional<Record> before = store.get_domain(domain);
    if (!before) {
        store.close();
        print_not_found(say, domain);
        return 1;
    }
    store.update_domain(domain, fields);
    std::optional<Record> after = store.get_domain(domain);
    store.close();
    if (!after) {  // removed meanwhile by another program
        print_not_found(say, domain);
        return 1;
    }

    if (json) {
        json_output::print_document(io.out, json_output::watchlist_record(*after));
        return 0;
    }
    auto& out = io.out;
    out.print();
    out.print(markup("[success]Updated[/success] [bold]{}[/bold]", domain));
    for (const EditableField* field : given) {
        const std::string old_value = shown_value(*before, field->column);
        const std::string new_value = shown_value(*after, field->column);
        if (old_value == new_value) {
            out.print(markup("  [bold]{}:[/bold] {} [muted](unchanged)[/muted]", field->column,
                             new_value));
        } else {
            out.print(markup("  [bold]{}:[/bold] {} → {}", field->column, old_value, new_value));
        }
    }
    out.print();
    return 0;
}

int watchlist_refresh(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    auto& out = io.out;
    auto& say = json ? io.err : io.out;
    const bool one = inv.has_argument("DOMAIN");
    if (one == inv.flag("--all")) {
        return usage_error(io.err, inv.path,
                           one ? "Give a domain or --all, not both."
                               : "Give a domain to check, or --all for every domain.");
    }

    std::vector<std::string> names;
    {
        WatchlistManager store(std::nullopt, store_context());
        if (one) {
            const std::string domain = domain_text::parse_domain(inv.argument("DOMAIN"));
            if (!store.get_domain(domain)) {
                store.close();
                print_not_found(say, domain);
                return 1;
            }
            names.push_back(domain);
        } else {
            portfolio::ListOptions options;
            options.limit = 10000;
            options.columns = {"domain"};
            for (const auto& row : store.list_domains(options)) names.push_back(row.text("domain"));
        }
        store.close();
    }
    if (names.empty()) {
        if (json) {
            json_output::print_document(out, nlohmann::json::array());
        } else {
            out.print();
            out.print("[muted]Watchlist is empty.[/muted]");
            out.print();
        }
        return 0;
    }

    if (!json) {
        out.print();
        out.print(markup("[info]Refreshing {}...[/info]",
                         console::count_noun(std::ssize(names), "domain")));
        out.print();
    }
    // The batch keeps to the WHOIS rate limits; each answer goes into the store as
    // it arrives, through the same refresh the window's Check uses.
    checker::CheckerOptions options;
    options.clock = watchlist_clocks().waits;
    checker::DomainChecker checker(options);
    commands::warn_batch_duration(names, checker, say);
    const double least_seconds = checker::batch_minimum_seconds(checker.whois_load(names));
    const checker::DomainCheckResult* answer = nullptr;
    portfolio::WatchlistRefresher refresher(std::nullopt, watchlist_clocks().calendar,
                                            [&answer](const std::string&) { return *answer; });
    using Outcome = portfolio::WatchlistRefresher::Outcome;
    std::map<std::string, Outcome> stored;
    std::vector<checker::DomainCheckResult> results;
    bool interrupted = false;
    {
        interruption::CancelOnInterrupt ctrl_c;
        std::optional<console::Progress> progress;
        if (!json && out.is_terminal()) {
            progress.emplace(out, "Checking domains...", static_cast<int>(names.size()),
                             [least_seconds](int done, int total, double elapsed) {
                                 return checker::batch_seconds_left(static_cast<size_t>(done),
                                                                    static_cast<size_t>(total),
                                                                    elapsed, least_seconds);
                             });
        }
        results = checker.check_batch(
            names,
            [&](const checker::DomainCheckResult& r) {
                answer = &r;
                stored[r.domain] = refresher.refresh(r.domain);
                if (progress) progress->advance();
            },
            ctrl_c.token());
        if (progress) progress->stop();
        interrupted = ctrl_c.interrupted();
    }

    std::vector<std::string> failed;
    std::vector<std::string> gone;  // removed from the watchlist during the refresh
    for (const auto& r : results) {
        if (!r.checked) continue;
        if (stored[r.domain] == Outcome::failed) failed.push_back(r.domain);
        if (stored[r.domain] == Outcome::not_stored) gone.push_back(r.domain);
    }
    const auto skipped = std::count_if(results.begin(), results.end(),
                                       [](const auto& r) { return !r.checked; });
    if (json) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& r : results) {
            nlohmann::json object = json_output::check_result(r);
            object["refreshed"] = r.checked && stored[r.domain] == Outcome::refreshed;
            array.push_back(std::move(object));
        }
        json_output::print_document(out, array);
    } else {
        std::map<std::string, Record> rows;
        {
            WatchlistManager store(std::nullopt, store_context());
            portfolio::ListOptions list;
            list.limit = 10000;
            list.columns = {"domain", "domain_age", "expiry_date"};
            for (auto& row : store.list_domains(list)) rows[row.text("domain")] = std::move(row);
            store.close();
        }
        out.print(refreshed_table(results, rows));
        out.print();
        const auto available =
            std::count_if(results.begin(), results.end(), [](const auto& r) {
                return r.checked && r.status == checker::DomainStatus::AVAILABLE;
            });
        const auto answered = std::ssize(results) - skipped;
        out.print(fmt::format("[info]Results:[/info] {} available, {} taken/other", available,
                              answered - available));
        out.print();
    }
    for (const auto& domain : gone) {
        say.print(
            markup("[warning]{} was removed from the watchlist during the refresh; its "
                   "result was not stored.[/warning]",
                   domain));
    }
    for (const auto& domain : failed) {
        say.print(markup("[error]Could not store the result for {} in the watchlist.[/error]",
                         domain));
    }
    if (interrupted) {
        say.print(fmt::format("[warning]Interrupted: {} not checked.[/warning]",
                              console::count_noun(static_cast<std::int64_t>(skipped), "domain")));
    }
    if (!json && (!gone.empty() || !failed.empty() || interrupted)) say.print();
    return failed.empty() && !interrupted ? 0 : 1;
}

int watchlist_expiring(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    const int days = inv.text("--days") ? inv.integer("--days") : config::settings().EXPIRY_WARN_DAYS;
    portfolio::ExpiryOptions options;
    options.clock = watchlist_clocks().calendar;
    const std::vector<portfolio::ExpiringDomain> items = portfolio::get_expiring_domains(days, options);

    if (inv.flag("--json")) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& item : items) array.push_back(json_output::expiring_domain(item));
        json_output::print_document(out, array);
        return 0;
    }
    out.print();
    if (items.empty()) {
        out.print(markup("[muted]No domains expire within {}.[/muted]",
                         console::count_noun(days, "day")));
        out.print();
        return 0;
    }
    console::Table table;
    table.title = markup("[heading]Expiring within {}[/heading]", console::count_noun(days, "day"));
    table.header_style = "bold";
    table.expand = true;
    table.add_column({.header = "#", .style = "muted", .width = 4});
    table.add_column({.header = "Domain", .style = "bold"});
    table.add_column({.header = "Expires"});
    table.add_column({.header = "Days Left", .justify = Justify::Right});
    table.add_column({.header = "Urgency", .justify = Justify::Center});
    table.add_column({.header = "Status", .justify = Justify::Center});
    int n = 0;
    for (const auto& item : items) {
        table.add_row({std::to_string(++n), markup("{}", item.domain), markup("{}", item.expiry_date),
                       days_left_cell(item.days_left), urgency_cell(item.urgency),
                       markup("{}", item.status)});
    }
    out.print(table);
    out.print();
    out.print(markup("[muted]Total: {}[/muted]", console::count_noun(std::ssize(items), "domain")));
    out.print();
    return 0;
}

}  // namespace commands
}  // namespace domain_quorvel::cli
