// `check` and `batch`: is a name free?

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "core/checker/checker.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/menu.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/platform/platform.hpp"
#include "terminal/console/console.hpp"
#include "core/domain_name.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"
#include "terminal/json_output.hpp"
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
    if (r.status == DomainStatus::ERROR && !r.source.empty()) {
        // No verdict: why stands where the registrar would.
        std::vector<std::string> cells{markup("{}", r.domain), status_cell(r.status),
                                       markup("[error]{}[/error]", r.error_message),
                                       markup("{}", r.source)};
        if (with_time) cells.push_back(time_cell(r.check_time_ms));
        return cells;
    }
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

// The checker options that the flags of `check` and `batch` choose.
checker::CheckerOptions lookup_options(const Invocation& inv) {
    checker::CheckerOptions options;
    options.dns_first = inv.flag("--dns-first");
    return options;
}

// A name typed to `check`: a bare label (no dot, not a domain name) gets ".com".
// True when it did.
bool default_to_com(std::string& domain) {
    if (domain.empty() || domain_text::is_valid_domain(domain) ||
        domain.find('.') != std::string::npos) {
        return false;
    }
    domain += ".com";
    return true;
}

struct Lookups {
    std::vector<DomainCheckResult> results;  // one per input name, in input order
    bool interrupted = false;
};

// The lookups of a batch: the refused names cost none, each answer goes to
// `each` as it arrives, Ctrl-C stops the batch and what was answered is kept.
// A progress line on `progress_on` when it is given.
Lookups look_up(const BatchNames& names, checker::DomainChecker& checker,
                console::Console* progress_on, const checker::DomainChecker::Callback& each = {}) {
    Lookups run;
    interruption::CancelOnInterrupt ctrl_c;
    std::atomic<int> by_dns = 0;  // answers from DNS cost no WHOIS time
    // What the WHOIS servers' rate limits need for the names that DNS does not answer.
    checker::BatchLoad load;
    std::atomic<double> least_seconds = 0.0;
    if (progress_on) {
        load = checker::BatchLoad(checker, names.valid);
        least_seconds = load.minimum_seconds();
    }
    std::optional<console::Progress> progress;
    if (progress_on) {
        progress.emplace(*progress_on, "Checking domains...", static_cast<int>(names.valid.size()),
                         [&by_dns, &least_seconds](int done, int total, double elapsed) {
                             const int dns = std::min(by_dns.load(), done);
                             return checker::batch_seconds_left(static_cast<size_t>(done - dns),
                                                                static_cast<size_t>(total - dns),
                                                                elapsed, least_seconds.load());
                         });
    }
    auto checked = checker.check_batch(
        names.valid,
        [&](const DomainCheckResult& r) {
            if (r.source == "dns") {
                ++by_dns;
                if (progress) {
                    load.answered(r.domain);
                    least_seconds = load.minimum_seconds();
                }
            }
            if (progress) progress->advance();
            if (each) each(r);
        },
        ctrl_c.token());
    if (progress) progress->stop();
    run.interrupted = ctrl_c.interrupted();
    run.results = names.merge(std::move(checked));
    return run;
}

std::vector<DomainCheckResult> answered_only(const std::vector<DomainCheckResult>& results) {
    std::vector<DomainCheckResult> answered;
    for (const auto& r : results) {
        if (r.checked) answered.push_back(r);
    }
    return answered;
}

// True when a lookup gave a verdict: the name is available or taken.
bool decided(const DomainCheckResult& r) {
    return r.checked &&
           (r.status == DomainStatus::AVAILABLE || r.status == DomainStatus::REGISTERED);
}

// The exit status of a finished lookup run: 1 when any name was left without a
// verdict (refused, failed or not looked up), else 0.
int status_of(const std::vector<DomainCheckResult>& results) {
    return std::all_of(results.begin(), results.end(), decided) ? 0 : 1;
}

// "Results: {available} available, {taken} taken[, {failed} could not be checked]"
// over the answered names.
void print_summary(const std::vector<DomainCheckResult>& results, console::Console& out) {
    const auto answered = answered_only(results);
    const auto count = [&](DomainStatus status) {
        return std::count_if(answered.begin(), answered.end(),
                             [status](const auto& r) { return r.status == status; });
    };
    const auto available = count(DomainStatus::AVAILABLE);
    const auto taken = count(DomainStatus::REGISTERED);
    const auto failed = std::ssize(answered) - available - taken;
    std::string line =
        fmt::format("[info]Results:[/info] {} available, {} taken", available, taken);
    if (failed > 0) line += fmt::format(", [error]{} could not be checked[/error]", failed);
    out.print(line);
    out.print();
}

// After Ctrl-C stopped a batch: how many names were not looked up.
void warn_interrupted(const std::vector<DomainCheckResult>& results, console::Console& out) {
    warn_not_checked(std::ssize(results) - std::ssize(answered_only(results)), out);
    out.print();
}

// `check` with several names, or the variants of several: one table (with --json
// one array, in input order). Names that are not domain names are rows with the
// reason and cost no lookup.
int check_several(const std::vector<std::string>& names, const std::string& heading,
                  checker::DomainChecker& checker, bool json, Consoles& io) {
    auto& out = json ? io.err : io.out;
    const BatchNames sorted = sort_batch_names(names);
    if (!json) {
        out.print();
        out.print(heading);
        out.print();
    }
    warn_batch_duration(sorted.valid, checker, out);
    const Lookups run = look_up(sorted, checker, json ? nullptr : &out);
    if (json) {
        json_output::print_document(io.out, json_output::check_results(run.results));
    } else {
        out.print(results_table(answered_only(run.results), true));
        out.print();
        print_summary(run.results, out);
    }
    if (run.interrupted) warn_interrupted(run.results, out);
    return status_of(run.results);
}

// The names of `batch -`, read as a list file is.
name_input::NameList standard_input_names(console::Console& console) {
    std::istream* in = console.input();
    if (!in) return {};
    const std::string text{std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>()};
    return name_input::read_list_text(text, name_input::ListFile::Lines, "-");
}

}  // namespace

void warn_not_checked(std::int64_t skipped, console::Console& out) {
    out.print(fmt::format("[warning]Interrupted: {} not checked.[/warning]",
                          console::count_noun(skipped, "domain")));
}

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

void warn_batch_duration(const std::vector<std::string>& names,
                         const checker::DomainChecker& checker, console::Console& out) {
    // With DNS first most names may need no WHOIS lookup at all.
    if (checker.options().dns_first) return;
    const double seconds = checker::batch_minimum_seconds(checker.whois_load(names));
    if (seconds <= 60.0) return;
    out.print(fmt::format(
        "[warning]This batch will take at least {}: each WHOIS server allows {} lookups per {:g} "
        "seconds.[/warning]",
        console::format_duration(seconds), config::WHOIS_RATE_LIMIT, config::WHOIS_RATE_WINDOW));
    out.print();
}

void print_invalid_name(console::Console& out, std::string_view name, std::string_view reason) {
    // An empty name is shown as "" so that the message does not end in a gap.
    out.print(markup("[error]Not a valid domain name: {} ({})[/error]",
                     name.empty() ? std::string("\"\"") : domain_name::excerpt(name), reason));
}

std::optional<std::string> valid_domain_with_tld(std::string_view typed, console::Console& out,
                                                 console::Console* warnings) {
    std::string domain = name_input::domain_with_tld(typed);
    if (auto reason = domain_name::invalid_reason(domain)) {
        print_invalid_name(out, domain, *reason);
        return std::nullopt;
    }
    if (warnings) warn_mixed_scripts(domain, *warnings);
    return domain;
}

void warn_mixed_scripts(std::string_view name, console::Console& err) {
    if (auto mixed = domain_name::mixed_scripts(name)) {
        err.print(markup("[warning]Warning: {}: {} (a look-alike?)[/warning]", name, *mixed));
    }
}

void warn_mixed_scripts(const std::vector<std::string>& names, console::Console& err) {
    for (const auto& name : names) warn_mixed_scripts(name, err);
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

BatchNames sort_batch_names(const name_input::NameList& list) {
    BatchNames sorted;
    sorted.valid = list.names;
    sorted.refused.reserve(list.names.size() + list.refused.size());
    std::size_t next_name = 0;
    for (const auto& refused : list.refused) {
        for (; next_name < list.names.size() && list.lines[next_name] < refused.line; ++next_name) {
            sorted.refused.emplace_back();
        }
        DomainCheckResult row;
        row.domain = refused.text;
        row.status = DomainStatus::ERROR;
        row.error_message = name_input::NameList::line_reason(refused);
        sorted.refused.emplace_back(std::move(row));
    }
    for (; next_name < list.names.size(); ++next_name) sorted.refused.emplace_back();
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
    const bool json = inv.flag("--json");
    auto& out = json ? io.err : io.out;
    const std::vector<std::string>& typed = inv.list("DOMAINS");
    checker::DomainChecker checker(lookup_options(inv));

    if (typed.size() > 1) {
        std::vector<std::string> names;
        if (inv.flag("--variants")) {
            std::vector<std::string> bases;
            for (const auto& t : typed) {
                bases.push_back(domain_text::parse_domain(t));
                if (!valid_variant_base(bases.back(), out)) return 1;
                warn_mixed_scripts(bases.back(), io.err);
                for (auto& v : checker::DomainChecker::generate_variants(bases.back())) {
                    names.push_back(std::move(v));
                }
            }
            return check_several(
                names,
                markup("[info]Checking variants for:[/info] [bold]{}[/bold]", strings::join(bases, ", ")),
                checker, json, io);
        }
        for (const auto& t : typed) {
            names.push_back(domain_text::parse_domain(t));
            default_to_com(names.back());
            if (domain_name::is_domain_name(names.back())) warn_mixed_scripts(names.back(), io.err);
        }
        return check_several(names,
                             fmt::format("[info]Checking {}...[/info]",
                                         console::count_noun(std::ssize(names), "domain")),
                             checker, json, io);
    }

    std::string domain = domain_text::parse_domain(typed.front());
    if (inv.flag("--variants")) {
        if (!valid_variant_base(domain, out)) return 1;
        warn_mixed_scripts(domain, io.err);
        if (json) {
            const auto results = checker.check_with_variants(domain);
            json_output::print_document(io.out, json_output::check_results(results));
            return status_of(results);
        }
        out.print();
        out.print(markup("[info]Checking variants for:[/info] [bold]{}[/bold]", domain));
        out.print();
        std::vector<DomainCheckResult> results;
        {
            console::Status spinner(out, "[muted]Looking up domains...[/muted]");
            results = checker.check_with_variants(domain);
        }
        out.print(results_table(results, true));
        return status_of(results);
    }

    const bool defaulted = default_to_com(domain);
    if (auto reason = domain_name::invalid_reason(domain)) {
        print_invalid_name(out, domain, *reason);
        return 1;
    }
    warn_mixed_scripts(domain, io.err);
    if (json) {
        const DomainCheckResult r = checker.check_single(domain);
        json_output::print_document(io.out, json_output::check_result(r));
        return status_of({r});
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
    return status_of({r});
}

int batch(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    auto& out = json ? io.err : io.out;
    const std::string& file = inv.argument("FILE");
    const bool from_stdin = file == "-";
    name_input::NameList list;
    try {
        if (from_stdin) {
            // Typed at a terminal, the list ends with the end-of-input key.
            if (platform::is_terminal(0)) {
                io.err.print(
                    "[muted]Reading names from standard input (end: Ctrl-D, or Ctrl-Z "
                    "Enter on Windows)[/muted]");
            }
            list = standard_input_names(io.out);
        } else {
            std::error_code ec;
            if (!std::filesystem::exists(std::filesystem::u8path(file), ec)) {
                out.print(markup("[error]File not found: {}[/error]", file));
                return 1;
            }
            list =
                name_input::read_list(std::filesystem::u8path(file), name_input::ListFile::Lines);
        }
    } catch (const name_input::ListError& e) {
        out.print(markup("[error]{}[/error]", e.what()));
        return 1;
    }
    const std::size_t entries = list.names.size() + list.refused.size();
    if (entries == 0) {
        out.print(from_stdin ? "[error]No domains found on standard input.[/error]"
                             : "[error]No domains found in file.[/error]");
        return 1;
    }

    if (!json) {
        out.print();
        out.print(fmt::format("[info]Batch checking {}...[/info]",
                              console::count_noun(static_cast<std::int64_t>(entries), "domain")));
        if (list.repeats > 0) {
            out.print(fmt::format(
                "[muted]{} checked once.[/muted]",
                console::count_noun(static_cast<std::int64_t>(list.repeats), "repeated name")));
        }
        out.print();
    }

    const BatchNames names = sort_batch_names(list);
    list = {};
    warn_mixed_scripts(names.valid, io.err);
    checker::DomainChecker checker(lookup_options(inv));
    warn_batch_duration(names.valid, checker, out);

    if (json) {
        // One line per name as its answer arrives: the refused names at once, then
        // the lookups in the order they finish; after Ctrl-C the names not looked up.
        for (const auto& row : names.refused) {
            if (row) json_output::print_line(io.out, json_output::check_result(*row));
        }
        const Lookups run = look_up(names, checker, nullptr, [&](const DomainCheckResult& r) {
            json_output::print_line(io.out, json_output::check_result(r));
        });
        if (run.interrupted) {
            for (const auto& r : run.results) {
                if (!r.checked) json_output::print_line(io.out, json_output::check_result(r));
            }
            warn_interrupted(run.results, out);
        }
        return status_of(run.results);
    }

    const Lookups run = look_up(names, checker, &out);
    console::Table table;
    table.expand = true;
    table.add_column({.header = "#", .style = "muted", .width = 4});
    add_result_columns(table);
    for (size_t i = 0; i < run.results.size(); ++i) {
        if (!run.results[i].checked) continue;
        auto cells = result_cells(run.results[i]);
        cells.insert(cells.begin(), std::to_string(i + 1));
        table.add_row(cells);
    }
    out.print(table);
    out.print();
    print_summary(run.results, out);
    if (run.interrupted) warn_interrupted(run.results, out);
    return status_of(run.results);
}

}  // namespace domain_quorvel::cli::commands
