// `check` and `batch`: is a name free?

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/checker/checker.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/menu.hpp"
#include "core/foundation/config.hpp"
#include "terminal/console/console.hpp"
#include "core/domain_name.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"
#include "terminal/terminal_output.hpp"

namespace domain_quorvel::cli::commands {
namespace {

using checker::DomainCheckResult;
using checker::DomainStatus;
using console::Column;
using console::Justify;
using console::markup;

std::string time_cell(double ms) { return fmt::format("{:.0f}ms", ms); }

void add_result_columns(console::Table& table, bool with_time = true) {
    table.add_column({.header = "Domain", .style = "bold"});
    table.add_column({.header = "Status", .justify = Justify::Center});
    table.add_column({.header = "Registrar"});
    table.add_column({.header = "Source", .style = "muted"});
    if (with_time) {
        table.add_column({.header = "Time", .style = "muted", .justify = Justify::Right});
    }
}

std::vector<std::string> result_cells(const DomainCheckResult& r, bool with_time = true) {
    if (r.source.empty()) {
        // Never looked up (not a domain name): the reason stands where the registrar would.
        std::vector<std::string> cells{markup("{}", domain_name::printable(r.domain)),
                                       status_cell(r.status),
                                       markup("[error]{}[/error]", r.error_message), "-"};
        if (with_time) cells.push_back("-");
        return cells;
    }
    std::vector<std::string> cells{markup("{}", r.domain), status_cell(r.status),
                                   markup("{}", r.registrar.empty() ? "-" : r.registrar),
                                   markup("{}", r.source)};
    if (with_time) cells.push_back(time_cell(r.check_time_ms));
    return cells;
}

}  // namespace

std::string status_cell(DomainStatus status) {
    auto text = checker::to_string(status);
    std::string style = terminal_output::status_style(text);
    return fmt::format("[{0}]{1}[/{0}]", style, strings::ascii_upper(text));
}

console::Table results_table(const std::vector<DomainCheckResult>& results, bool with_time) {
    console::Table table;
    table.expand = true;
    add_result_columns(table, with_time);
    for (const auto& r : results) table.add_row(result_cells(r, with_time));
    return table;
}

void warn_batch_duration(size_t names, console::Console& out) {
    const double seconds = checker::batch_minimum_seconds(names);
    if (seconds <= 60.0) return;
    out.print(fmt::format(
        "[warning]This batch will take at least {}: WHOIS lookups are limited to {} per {:g} seconds.[/warning]",
        console::format_duration(seconds), config::WHOIS_RATE_LIMIT, config::WHOIS_RATE_WINDOW));
    out.print();
}

void print_invalid_name(console::Console& out, std::string_view name, std::string_view reason) {
    // An empty name is shown as "" so that the message does not end in a gap.
    out.print(markup("[error]Not a valid domain name: {} ({})[/error]",
                     name.empty() ? std::string("\"\"") : domain_name::printable(name), reason));
}

std::optional<std::string> valid_domain_with_tld(std::string_view typed, console::Console& out) {
    std::string domain = name_input::domain_with_tld(typed);
    if (auto reason = domain_name::invalid_reason(domain)) {
        print_invalid_name(out, domain, *reason);
        return std::nullopt;
    }
    return domain;
}

bool valid_variant_base(const std::string& base, console::Console& out) {
    // The base may be a bare label; every name made from it must be a domain name.
    auto reason = domain_name::invalid_reason(base, {.require_dot = false});
    std::string refused = base;
    for (const auto& variant : checker::DomainChecker::generate_variants(base)) {
        if (reason) break;
        reason = domain_name::invalid_reason(variant);
        refused = variant;
    }
    if (reason) print_invalid_name(out, refused, *reason);
    return !reason;
}

bool valid_compare_names(const std::vector<std::string>& names, console::Console& out) {
    for (const auto& name : names) {
        if (auto reason = domain_name::invalid_reason(name, {.require_dot = false})) {
            print_invalid_name(out, name, *reason);
            return false;
        }
    }
    return true;
}

BatchNames sort_batch_names(const std::vector<std::string>& names) {
    BatchNames sorted;
    sorted.refused.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (auto reason = domain_name::invalid_reason(names[i])) {
            DomainCheckResult row;
            row.domain = names[i];
            row.status = DomainStatus::ERROR;
            row.error_message = fmt::format("Not a valid domain name ({})", *reason);
            sorted.refused[i] = std::move(row);
        } else {
            sorted.valid.push_back(names[i]);
        }
    }
    return sorted;
}

std::vector<DomainCheckResult> BatchNames::merge(std::vector<DomainCheckResult> checked) const {
    std::vector<DomainCheckResult> results;
    results.reserve(refused.size());
    size_t next = 0;
    for (const auto& row : refused) {
        if (row) {
            results.push_back(*row);
        } else if (next < checked.size()) {
            results.push_back(std::move(checked[next++]));
        }
    }
    return results;
}

int check(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    std::string domain = domain_text::parse_domain(inv.argument("DOMAIN"));
    checker::DomainChecker checker({.dns_first = inv.flag("--dns-first")});

    if (inv.flag("--variants")) {
        if (!valid_variant_base(domain, out)) return 1;
        out.print();
        out.print(markup("[info]Checking variants for:[/info] [bold]{}[/bold]", domain));
        out.print();
        std::vector<DomainCheckResult> results;
        {
            console::Status spinner(out, "[muted]Looking up domains...[/muted]");
            results = checker.check_with_variants(domain);
        }
        out.print(results_table(results, true));
        return 0;
    }

    bool defaulted = false;
    if (!domain.empty() && !domain_text::is_valid_domain(domain) &&
        domain.find('.') == std::string::npos) {
        domain += ".com";
        defaulted = true;
    }
    if (auto reason = domain_name::invalid_reason(domain)) {
        print_invalid_name(out, domain, *reason);
        return 1;
    }
    if (defaulted) out.print(markup("[muted]No TLD specified, defaulting to: {}[/muted]", domain));
    out.print();
    out.print(markup("[info]Checking:[/info] [bold]{}[/bold]", domain));
    DomainCheckResult r;
    {
        console::Status spinner(out, "[muted]Looking up domain...[/muted]");
        r = checker.check_single(domain);
    }
    out.print();
    out.print(fmt::format("  {}  {}", status_cell(r.status), console::escape(r.domain)));
    switch (r.status) {
        case DomainStatus::REGISTERED:
            if (r.source == "dns") {  // no registrar or dates: WHOIS was not asked
                out.print(markup("  [muted]Name servers:[/muted] {}", strings::join(r.name_servers, ", ")));
                break;
            }
            out.print(markup("  [muted]Registrar:[/muted] {}", r.registrar.empty() ? "Unknown" : r.registrar));
            out.print(markup("  [muted]Created:[/muted]   {}", r.creation_date.empty() ? "N/A" : r.creation_date));
            out.print(markup("  [muted]Expires:[/muted]   {}", r.expiry_date.empty() ? "N/A" : r.expiry_date));
            break;
        case DomainStatus::AVAILABLE:
            out.print("  [success]This domain is available for registration![/success]");
            break;
        case DomainStatus::ERROR:
            if (!r.error_message.empty()) out.print(markup("  [error]{}[/error]", r.error_message));
            break;
        case DomainStatus::UNKNOWN:
            break;
    }
    out.print(markup("  [muted]Source: {} | {}[/muted]", r.source, time_cell(r.check_time_ms)));
    out.print();
    return 0;
}

int batch(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    const std::string& file = inv.argument("FILE");
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::u8path(file), ec)) {
        out.print(markup("[error]File not found: {}[/error]", file));
        return 1;
    }
    std::vector<std::string> domains =
        name_input::read_name_file(std::filesystem::u8path(file), name_input::ListFile::Lines);
    if (domains.empty()) {
        out.print("[error]No domains found in file.[/error]");
        return 1;
    }

    out.print();
    out.print(fmt::format("[info]Batch checking {}...[/info]",
                          console::count_noun(std::ssize(domains), "domain")));
    out.print();

    const BatchNames names = sort_batch_names(domains);
    const bool dns_first = inv.flag("--dns-first");
    if (!dns_first) warn_batch_duration(names.valid.size(), out);  // with DNS first most names may need no WHOIS

    checker::DomainChecker checker({.dns_first = dns_first});
    std::atomic<int> by_dns = 0;  // answers from DNS cost no WHOIS time
    std::vector<DomainCheckResult> results;
    bool interrupted = false;
    {
        // Ctrl-C stops the batch; what was answered is still shown.
        interruption::CancelOnInterrupt ctrl_c;
        console::Progress progress(
            out, "Checking domains...", static_cast<int>(names.valid.size()),
            [&by_dns](int done, int total, double elapsed) {
                const int dns = std::min(by_dns.load(), done);
                return checker::batch_seconds_left(static_cast<size_t>(done - dns),
                                                   static_cast<size_t>(total - dns), elapsed);
            });
        results = checker.check_batch(
            names.valid,
            [&](const DomainCheckResult& r) {
                if (r.source == "dns") ++by_dns;
                progress.advance();
            },
            ctrl_c.token());
        progress.stop();
        interrupted = ctrl_c.interrupted();
    }
    results = names.merge(std::move(results));

    console::Table table;
    table.expand = true;
    table.add_column({.header = "#", .style = "muted", .width = 4});
    add_result_columns(table);
    int available = 0;
    int answered = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        if (!results[i].checked) continue;
        ++answered;
        auto cells = result_cells(results[i]);
        cells.insert(cells.begin(), std::to_string(i + 1));
        table.add_row(cells);
        if (results[i].status == DomainStatus::AVAILABLE) ++available;
    }
    out.print(table);
    out.print();
    out.print(fmt::format("[info]Results:[/info] {} available, {} taken/other", available,
                          answered - available));
    out.print();
    if (interrupted) {
        const size_t skipped = results.size() - static_cast<size_t>(answered);
        out.print(fmt::format("[warning]Interrupted: {} not checked.[/warning]",
                              console::count_noun(static_cast<std::int64_t>(skipped), "domain")));
        out.print();
        return 1;
    }
    return 0;
}

}  // namespace domain_quorvel::cli::commands
