// `brand`, `expired` and `generate`: names to watch, to catch and to register.

#include "terminal/finding_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "core/domain_name.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/export_text.hpp"
#include "core/foundation/file_output.hpp"
#include "core/foundation/money.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"
#include "core/generation/algorithmic.hpp"
#include "core/generation/brand_monitor.hpp"
#include "core/intelligence/expired_scanner.hpp"
#include "core/name_input.hpp"
#include "core/valuation/estimator.hpp"
#include "terminal/app.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/help.hpp"
#include "terminal/json_output.hpp"
#include "terminal/menu.hpp"
#include "terminal/views/finding_views.hpp"

namespace domain_quorvel::cli::commands {
namespace {

using console::markup;
using strings::join;

// Guards g_lookup_clock: set_lookup_clock writes it and lookup_clock reads it only while holding
// this mutex, so a clock swapped from another thread is never read half-assigned.
std::mutex g_clock_mutex;
// Empty until set_lookup_clock is called; lookup_clock hands out a copy of this shared pointer, so
// a check already running keeps its clock alive even if the clock is replaced meanwhile.
std::shared_ptr<const WaitClock> g_lookup_clock;

// Copies the pointer under the lock; check_variants puts the copy into CheckerOptions::clock for
// the paced lookups.
std::shared_ptr<const WaitClock> lookup_clock() {
    std::lock_guard lock(g_clock_mutex);
    return g_lookup_clock;
}

// A usage error of the running command (help.hpp): usage line, hint and message, status 2.
int usage_error(const Invocation& inv, Consoles& io, const std::string& message) {
    // Passes the command path, so the usage line printed on standard error names the command
    // actually running.
    return cli::usage_error(io.err, inv.path, message);
}

// The TLDs of an option, when it was given: nullopt when not; a usage error sets
// `status`. `shown` names the option in the message, as the parser does: "'--tld' / '-t'".
std::optional<std::vector<std::string>> tld_option(const Invocation& inv, Consoles& io, const std::string& option,
                                                   std::string_view shown, int& status) {
    // Reset first, so the caller can test `status` whether or not the option was typed.
    status = 0;
    const auto typed = inv.text(option);
    // Option absent: nullopt with status 0, and callers fall back to their default TLDs.
    if (!typed) return std::nullopt;
    std::string problem;
    auto tlds = parse_tld_list(*typed, problem);
    // On a bad list both the result is nullopt and `status` is non-zero; callers test `status`
    // before the value, because nullopt alone would look like an absent option.
    if (!tlds) status = usage_error(inv, io, fmt::format("Invalid value for {}: {}", shown, problem));
    return tlds;
}

// Where a command's words go: its tables on standard output, or, with --json,
// only the document there and every message on standard error.
console::Console& messages(const Invocation& inv, Consoles& io) {
    // With --json, standard output must carry the JSON document alone, so every message goes to
    // standard error.
    return inv.flag("--json") ? io.err : io.out;
}

// Splits the KEYWORDS argument; an empty list prints the error on the message console and is
// returned empty, and callers then return 1.
std::vector<std::string> keywords_or_error(const Invocation& inv, Consoles& io) {
    std::vector<std::string> keywords = name_input::split_keywords(inv.argument("KEYWORDS"));
    if (keywords.empty()) messages(inv, io).print("[error]Please provide at least one keyword.[/error]");
    return keywords;
}

// A line, or a table and its summary line, each followed by a blank line.
void print_block(console::Console& out, const std::string& line) {
    out.print(line);
    out.print();
}
// Table, blank line, then the summary through the one-line form, so the summary is followed by its
// own blank line.
void print_block(console::Console& out, const console::Table& table, const std::string& summary) {
    out.print(table);
    out.print();
    print_block(out, summary);
}

// Returns the parsed list when the option was given, otherwise the defaults moved in.
std::vector<std::string> or_defaults(const std::optional<std::vector<std::string>>& tlds,
                                     std::vector<std::string> defaults) {
    return tlds ? *tlds : std::move(defaults);
}

// ---- brand ----------------------------------------------------------------------

// On a terminal, while look-alikes are looked up: "⠋ Checking look-alikes... 12/30",
// or, while the rate limit holds the next lookup back, why and for how long.
class LookupLine : public console::LiveLine {
public:
    // Drawing starts as soon as the line exists; the destructor finishes it, so destroying the
    // optional holding it clears the line.
    LookupLine(console::Console& console, int total) : LiveLine(console), total_(total) { start(); }
    ~LookupLine() override { finish(false); }

    // Called from the lookup progress callback while line() is drawn separately; both sides take
    // mutex_, so `checked_` and `waiting_` are always read as a matching pair.
    void update(int checked, bool waiting) {
        {
            std::lock_guard lock(mutex_);
            checked_ = checked;
            waiting_ = waiting;
        }
        refresh();
    }

protected:
    // Copies the two fields under the lock and builds the text outside it, keeping the lock short.
    console::Text line(int frame) const override {
        int checked = 0;
        bool waiting = false;
        {
            std::lock_guard lock(mutex_);
            checked = checked_;
            waiting = waiting_;
        }
        console::Text t(console::spinner_frame(frame), *console::parse_style("green"));
        t.append(" ");
        // While waiting, shows the wait text for the lookups still to do, e.g. total 30 and 12
        // checked gives the text for 18.
        t.append(waiting ? generation::lookup_wait_text(total_ - checked) : std::string("Checking look-alikes..."));
        t.append(" ");
        t.append(fmt::format("{}/{}", checked, total_), *console::parse_style("green"));
        return t;
    }

private:
    int total_;
    mutable std::mutex mutex_;
    int checked_ = 0;
    bool waiting_ = false;
};

// `variants` are the ones BrandMonitor looked up; `lookups` holds every raw lookup answer by
// domain, filled by the wrapper in check_variants and later read for the registrar column and the
// JSON rows.
struct CheckedVariants {
    std::vector<generation::BrandVariant> variants;
    std::map<std::string, checker::DomainCheckResult> lookups;  // by domain
    bool interrupted = false;
};

// check_variants, paced by the rate limits, with the live line on a terminal and,
// elsewhere, one line when the first wait begins.
CheckedVariants check_variants(const std::string& brand, const std::optional<std::vector<std::string>>& tlds,
                               size_t variant_count, bool json, console::Console& out, console::Console& notes) {
    CheckedVariants checked;
    // The progress total is capped at VARIANT_CHECK_LIMIT: with 120 variants and a limit of 30,
    // the line counts to 30.
    const int total = static_cast<int>(std::min(generation::VARIANT_CHECK_LIMIT, variant_count));
    // Ctrl-C handling lasts for this scope; its token lets paced_lookups stop waiting and looking
    // up.
    interruption::CancelOnInterrupt ctrl_c;
    std::optional<LookupLine> live;
    // The live line is drawn only on a terminal and never with --json.
    if (!json && out.is_terminal()) live.emplace(out, total);
    bool explained = false;
    // Without a live line, only the first wait prints a muted note (`explained` stops any repeat),
    // so piped output gets one explanation instead of one per wait.
    const auto report = [&](int done, bool waiting) {
        if (live) {
            live->update(done, waiting);
        } else if (waiting && !explained) {
            explained = true;
            notes.print(markup("[muted]{}...[/muted]", generation::lookup_wait_text(total - done)));
        }
    };
    checker::CheckerOptions options;
    options.clock = lookup_clock();
    // `paced` yields a lookup each time it is called, all sharing the rate limits, the clock and
    // the cancel token.
    auto paced = generation::paced_lookups(options, ctrl_c.token(), report);
    // Each lookup BrandMonitor asks for is wrapped so that every answer is also stored in
    // `checked.lookups` under its domain before being returned.
    auto factory = [&]() -> generation::BrandMonitor::Lookup {
        auto lookup = paced();
        return [&checked, lookup](const std::string& domain) {
            checker::DomainCheckResult result = lookup(domain);
            checked.lookups[domain] = result;
            return result;
        };
    };
    // BrandMonitor generates and checks its own list from the brand and TLDs; its result is kept
    // apart from the caller's variants and merged later by take_lookups.
    checked.variants = generation::BrandMonitor(factory).check_variants(brand, tlds);
    // Finishes the live line before anything else is printed.
    live.reset();
    // Read after the run, so a Ctrl-C during any lookup or wait is reported.
    checked.interrupted = ctrl_c.interrupted();
    return checked;
}

// The WHOIS answers of check_variants given to the same names of `variants`.
// A name DNS found delegated stays registered: the registry's "available" then
// means no more than that its lookup went wrong.
void take_lookups(std::vector<generation::BrandVariant>& variants,
                  const std::vector<generation::BrandVariant>& looked_up) {
    // Keys are views into `looked_up`'s domains, which stay alive for the whole function.
    std::map<std::string_view, const generation::BrandVariant*> by_domain;
    for (const auto& v : looked_up) {
        // Only answers with a known registration state are indexed, so a lookup that gave no
        // answer never overwrites anything.
        if (v.is_registered) by_domain.emplace(v.domain, &v);
    }
    for (auto& v : variants) {
        auto it = by_domain.find(v.domain);
        // Skips names with no answer and names DNS already marked registered; a name marked
        // unregistered or unknown takes the lookup's state and source.
        if (it == by_domain.end() || (v.is_registered && *v.is_registered)) continue;
        v.is_registered = it->second->is_registered;
        v.source = it->second->source;
    }
}

// On a terminal, while the look-alikes are resolved: "⠋ Resolving look-alikes... 412/1,024".
class ResolveLine : public console::LiveLine {
public:
    ResolveLine(console::Console& console, size_t total) : LiveLine(console), total_(total) {
        start();
    }
    ~ResolveLine() override { finish(false); }

    // `done_` is atomic, so the progress callback can store it while line() reads it without a
    // lock.
    void update(size_t done) {
        done_ = done;
        refresh();
    }

protected:
    console::Text line(int frame) const override {
        console::Text t(console::spinner_frame(frame), *console::parse_style("green"));
        t.append(" Resolving look-alikes... ");
        // format_number groups the digits, e.g. 1024 becomes "1,024" as in the sample line.
        t.append(fmt::format("{}/{}", money::format_number(static_cast<double>(done_.load())),
                             money::format_number(static_cast<double>(total_))),
                 *console::parse_style("green"));
        return t;
    }

private:
    size_t total_;
    std::atomic<size_t> done_{0};
};

// `total - done` is the count reported as not resolved when `interrupted` is set.
struct ResolvedVariants {
    size_t done = 0;
    size_t total = 0;
    bool interrupted = false;
};

// resolve_variants over every variant, with the live line on a terminal; Ctrl-C
// stops it, leaving the names not yet answered unresolved. Throws when DNS
// cannot be asked at all.
ResolvedVariants resolve_all(std::vector<generation::BrandVariant>& variants, bool json,
                             console::Console& out) {
    ResolvedVariants resolved;
    resolved.total = variants.size();
    interruption::CancelOnInterrupt ctrl_c;
    std::optional<ResolveLine> live;
    if (!json && out.is_terminal()) live.emplace(out, variants.size());
    // Set by the progress callback and read after the run; it holds the last count reported.
    std::atomic<size_t> answered{0};
    generation::ResolveOptions options;
    // The callback's second argument, the total, is ignored because `resolved.total` already holds
    // it.
    options.progress = [&](size_t done, size_t) {
        answered = done;
        if (live) live->update(done);
    };
    try {
        generation::resolve_variants(variants, options, ctrl_c.token());
        // A completed run counts every name as answered, even if the last progress report was
        // lower.
        answered = resolved.total;
    } catch (const Cancelled&) {
        resolved.interrupted = true;
    }
    live.reset();
    resolved.done = answered;
    // Also interrupted when Ctrl-C was pressed but resolve_variants still returned normally.
    resolved.interrupted = resolved.interrupted || ctrl_c.interrupted();
    return resolved;
}

// The look-alikes as a CSV file, in the order listed: the columns of the --json
// rows, the DNS answers' lists space-separated in one cell each.
std::string brand_csv(const std::vector<generation::BrandVariant>& variants,
                      const std::map<std::string, checker::DomainCheckResult>& lookups) {
    // Header and every row end in CRLF.
    std::string text =
        "domain,family,variant_type,similarity_score,is_registered,source,registrar,ns,a,mx\r\n";
    // Appends one escaped value, then a comma, or CRLF for the row's last cell.
    const auto cell = [&text](std::string_view value, bool last = false) {
        export_text::append_csv_cell(text, value);
        text += last ? "\r\n" : ",";
    };
    for (const auto& v : variants) {
        cell(v.domain);
        cell(v.family);
        cell(v.variant_type);
        // The score is written as a number rather than through cell(), so its comma is added by
        // hand.
        export_text::append_real(text, v.similarity_score);
        text += ",";
        // Three states: "true", "false", or empty when registration is unknown.
        cell(v.is_registered ? (*v.is_registered ? "true" : "false") : "");
        cell(v.source);
        auto lookup = lookups.find(v.domain);
        // Only names looked up by check_variants have a registrar; the rest get an empty cell.
        cell(lookup == lookups.end() ? "" : lookup->second.registrar);
        // Each DNS list is joined with spaces into one cell; an unresolved name gets empty cells.
        cell(v.dns ? join(v.dns->ns, " ") : "");
        cell(v.dns ? join(v.dns->a, " ") : "");
        cell(v.dns ? join(v.dns->mx, " ") : "", true);
    }
    return text;
}

}  // namespace

void set_lookup_clock(std::shared_ptr<const WaitClock> clock) {
    std::lock_guard lock(g_clock_mutex);
    // Stored under the same lock lookup_clock reads under; an empty pointer means the steady clock
    // is used.
    g_lookup_clock = std::move(clock);
}

std::optional<std::vector<std::string>> parse_tld_list(std::string_view typed, std::string& problem) {
    std::vector<std::string> tlds;
    for (const std::string& item : name_input::split_keywords(typed)) {
        std::string tld = strings::ascii_lower(item);
        // Adds the missing dot after lower-casing, e.g. "IO" becomes ".io".
        if (tld.front() != '.') tld.insert(tld.begin(), '.');
        // A lone "." is rejected by the size test; anything else is checked as the TLD of
        // "example" + tld, so ".c*m" fails as "example.c*m".
        if (tld.size() < 2 || domain_name::invalid_reason("example" + tld)) {
            problem = fmt::format("'{}' is not a TLD.", domain_name::printable(item));
            return std::nullopt;
        }
        // Repeats are dropped keeping first-seen order: "com,.COM,io" gives ".com", ".io".
        if (std::find(tlds.begin(), tlds.end(), tld) == tlds.end()) tlds.push_back(std::move(tld));
    }
    // A list that was all blanks, such as ",,", ends here with no TLD.
    if (tlds.empty()) {
        problem = "no TLD given.";
        return std::nullopt;
    }
    return tlds;
}

int brand(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    auto& notes = messages(inv, io);
    int status = 0;
    // A non-zero status means the usage error was already printed.
    const auto tlds = tld_option(inv, io, "--tlds", "'--tlds'", status);
    if (status != 0) return status;
    const bool look_up = inv.flag("--check");
    const bool resolve = inv.flag("--dns");
    const bool registered_only = inv.flag("--registered-only");
    // Without DNS or WHOIS no name is ever known to be registered, so the filter would always show
    // nothing.
    if (registered_only && !look_up && !resolve) {
        return usage_error(
            inv, io,
            "'--registered-only' needs --dns or --check: nothing else finds registered names.");
    }
    // Only "csv" is accepted, in any case; other values are a usage error with status 2.
    if (auto word = inv.text("--export"); word && strings::ascii_lower(*word) != "csv") {
        return usage_error(inv, io,
                           fmt::format("Invalid value for '--export' / '-e': '{}' is not 'csv'.",
                                       domain_name::printable(*word)));
    }
    // Any value left here is "csv", so giving the option at all turns the export on.
    const bool export_csv = inv.text("--export").has_value();

    // An argument that brand_label reduces to nothing is an error with status 1, not a usage
    // error.
    const std::string brand_name = generation::brand_label(inv.argument("BRAND"));
    if (brand_name.empty()) {
        notes.print("[error]Enter a brand name.[/error]");
        return 1;
    }
    if (auto reason = generation::brand_problem(brand_name)) {
        notes.print(markup("[error]Not a brand name: {} ({})[/error]", domain_name::printable(brand_name), *reason));
        return 1;
    }
    // A word list only means something to the wide scan, so it asks for one.
    std::vector<std::string> dictionary;
    const auto dictionary_file = inv.text("--dictionary");
    if (dictionary_file) {
        try {
            dictionary = generation::read_dictionary(*dictionary_file);
        } catch (const std::exception& e) {
            notes.print(markup("[error]Cannot use the dictionary: {}[/error]", e.what()));
            return 1;
        }
    }
    // Giving --dictionary turns on the wide scan even without --wide.
    const bool wide = inv.flag("--wide") || dictionary_file.has_value();
    const generation::BrandMonitor monitor;
    std::vector<generation::BrandVariant> variants =
        wide ? monitor.wide_variants(brand_name, tlds, dictionary)
             : monitor.generate_variants(brand_name, tlds);

    if (!json) {
        io.out.print();
        io.out.print(markup("[info]Monitoring brand:[/info] [bold]{}[/bold]", brand_name));
        io.out.print();
    }
    // DNS first: it answers for every name in seconds, where the rate-limited
    // WHOIS lookups of the closest 30 take minutes.
    ResolvedVariants resolved;
    // resolve_all fills each variant's `dns` in place; its failure to reach DNS at all ends the
    // command with status 1.
    if (resolve) {
        try {
            resolved = resolve_all(variants, json, io.out);
        } catch (const std::exception& e) {
            notes.print(markup("[error]Cannot resolve the look-alikes: {}[/error]", e.what()));
            return 1;
        }
    }
    CheckedVariants checked;
    // WHOIS is skipped when DNS was interrupted, since Ctrl-C asked to stop.
    if (look_up && !resolved.interrupted) {
        // Only variants not marked wide_only are counted for the progress total, since
        // check_variants regenerates the list without the wide scan.
        const auto own = static_cast<size_t>(std::count_if(
            variants.begin(), variants.end(), [](const auto& v) { return !v.wide_only; }));
        checked = check_variants(brand_name, tlds, own, json, io.out, notes);
        // Merges the WHOIS answers into the list that will be shown, by domain.
        take_lookups(variants, checked.variants);
    }
    // `found` is counted after sorting but before the --registered-only filter, so the summary
    // reports every variant.
    variants = generation::threat_order(std::move(variants));
    const size_t found = variants.size();
    // Indexed by registration_group: the summary reads 0 as registered, 1 as unchecked and 2 as
    // available.
    int counts[3] = {0, 0, 0};
    size_t answered = 0, mail = 0;
    for (const auto& v : variants) {
        ++counts[generation::registration_group(v)];
        if (v.dns) ++answered;
        // Counts names with at least one MX record as receiving mail.
        if (v.dns && !v.dns->mx.empty()) ++mail;
    }
    // Keeps only group 0, the registered names.
    if (registered_only) {
        std::erase_if(variants,
                      [](const auto& v) { return generation::registration_group(v) != 0; });
    }

    std::optional<std::filesystem::path> written;
    // No file is written for an empty list; the text output then warns instead.
    if (export_csv && !variants.empty()) {
        // File name from the brand's ASCII form and the current time, in the configured export
        // directory.
        const std::filesystem::path path =
            config::paths().EXPORT_DIR /
            fmt::format("brand_{}_{}.csv", domain_name::ascii_form(brand_name),
                        export_text::file_timestamp(std::chrono::system_clock::now()));
        try {
            // The registrar column comes from `checked.lookups`, which is empty when --check was
            // not given.
            file_output::write_file(path, brand_csv(variants, checked.lookups));
            written = path;
        } catch (const std::exception& e) {
            notes.print(markup("[error]{}[/error]", e.what()));
            return 1;
        }
    }

    if (json) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& v : variants) {
            auto it = checked.lookups.find(v.domain);
            rows.push_back(json_output::brand_variant(v, it == checked.lookups.end() ? nullptr : &it->second));
        }
        // The JSON names the TLDs actually used: the given list, or the brand defaults.
        std::vector<std::string> used = or_defaults(
            tlds, {generation::BRAND_DEFAULT_TLDS.begin(), generation::BRAND_DEFAULT_TLDS.end()});
        json_output::print_document(
            io.out, {{"brand", brand_name},
                     {"tlds", used},
                     {"checked", look_up},
                     {"wide", wide},
                     {"resolved", resolve},
                     {"export_path",
                      written ? nlohmann::json(platform::path_text(*written)) : nlohmann::json()},
                     {"variants", std::move(rows)}});
    } else {
        std::string summary = fmt::format("[info]Found {} variants",
                                          money::format_number(static_cast<double>(found)));
        if (look_up) {
            summary += fmt::format(": {} registered, {} available, {} unchecked", counts[0], counts[2], counts[1]);
        }
        if (resolve) {
            // ";" follows the WHOIS counts, ":" starts the text otherwise, e.g. "Found 40
            // variants: 3 registered, 20 available, 17 unchecked; 12 resolved in DNS, 1 receives
            // mail (MX)".
            summary += fmt::format("{} {} resolved in DNS, {} {} mail (MX)", look_up ? ";" : ":",
                                   money::format_number(static_cast<double>(answered)),
                                   money::format_number(static_cast<double>(mail)),
                                   mail == 1 ? "receives" : "receive");
        }
        summary += "[/info]";
        if (registered_only) {
            summary += fmt::format("\n[muted]Showing the {} registered.[/muted]",
                                   money::format_number(static_cast<double>(variants.size())));
        }
        print_block(io.out, views::brand_table(variants, resolve), summary);
        if (written) {
            print_block(io.out, markup("[success]Exported {} to[/success] {}",
                                       console::count_noun(std::ssize(variants), "row"),
                                       platform::path_text(*written)));
        } else if (export_csv) {
            print_block(io.out, "[warning]No variants to export.[/warning]");
        }
    }
    // Reported after the partial results are printed, with status 1; e.g. 1,024 names with 412
    // answered reports 612 names not resolved.
    if (resolved.interrupted) {
        notes.print(
            fmt::format("[warning]Interrupted: {} not resolved.[/warning]",
                        console::count_noun(
                            static_cast<std::int64_t>(resolved.total - resolved.done), "name")));
        return 1;
    }
    // The unchecked count is the capped total minus the answers recorded; the inner min keeps the
    // unsigned subtraction from wrapping, e.g. limit 30 and 12 answers gives 18.
    if (checked.interrupted) {
        const auto limit = std::min(generation::VARIANT_CHECK_LIMIT, checked.variants.size());
        warn_not_checked(static_cast<std::int64_t>(limit - std::min(limit, checked.lookups.size())),
                         notes);
        return 1;
    }
    return 0;
}

// ---- expired --------------------------------------------------------------------

int expired(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    auto& notes = messages(inv, io);
    int status = 0;
    // This command's option is --tld (-t), not brand's and generate's --tlds.
    const auto tlds = tld_option(inv, io, "--tld", "'--tld' / '-t'", status);
    if (status != 0) return status;
    const std::vector<std::string> keywords = keywords_or_error(inv, io);
    if (keywords.empty()) return 1;
    // Names scoring below this are dropped after the scan.
    const int min_score = inv.integer("--min-score");

    if (!json) {
        io.out.print();
        io.out.print(markup("[info]Scanning expired domains for:[/info] [bold]{}[/bold]", join(keywords, ", ")));
        io.out.print();
    }
    intelligence::ExpiredScan scan;
    {
        // The spinner lives only inside this block, so it stops before any error or result is
        // printed.
        std::optional<console::Status> spinner;
        if (!json) spinner.emplace(io.out, "[muted]Reading the expired-name listing...[/muted]");
        scan = intelligence::ExpiredDomainScanner().scan(keywords, tlds);
    }
    // A non-empty listing_error means the listing could not be read; nothing is shown and the
    // status is 1.
    if (!scan.listing_error.empty()) {
        notes.print(markup("[error]Could not read the expired-name listing: {}[/error]", scan.listing_error));
        return 1;
    }

    const valuation::DomainEstimator estimator;
    std::vector<views::ScoredExpired> found;
    // Each domain is moved out of `scan`, which is not read again.
    for (auto& d : scan.domains) {
        const double score = estimator.score_domain(d.domain).total_score;
        // The score must reach the minimum, e.g. with --min-score 50 a score of 49.9 is dropped.
        if (score >= min_score) found.push_back({std::move(d), score});
    }

    if (json) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& [d, score] : found) rows.push_back(json_output::expired_domain(d, score));
        json_output::print_document(io.out, {{"keywords", keywords},
                                             {"tlds", tlds ? *tlds : std::vector<std::string>{}},
                                             {"min_score", min_score},
                                             {"domains", std::move(rows)}});
        return 0;
    }
    if (found.empty()) {
        print_block(io.out, "[warning]No expired domains found[/warning]");
    } else {
        print_block(io.out, views::expired_table(found),
                    fmt::format("[info]{} found[/info]", console::count_noun(std::ssize(found), "domain")));
    }
    return 0;
}

// ---- generate -------------------------------------------------------------------

int generate(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    auto& notes = messages(inv, io);
    // Lower-cased before the check, so "Phonetic" is accepted; no --style means "phonetic".
    const std::string style = strings::ascii_lower(inv.text("--style").value_or("phonetic"));
    const auto& styles = generation::ALGORITHMIC_STYLES;
    // An unknown style is a usage error listing every accepted style in quotes.
    if (std::find(styles.begin(), styles.end(), style) == styles.end()) {
        std::vector<std::string> quoted;
        for (auto s : styles) quoted.push_back(fmt::format("'{}'", s));
        return usage_error(inv, io,
                           fmt::format("Invalid value for '--style' / '-s': '{}' is not one of {}.",
                                       domain_name::printable(*inv.text("--style")), join(quoted, ", ")));
    }
    int status = 0;
    const auto tlds = tld_option(inv, io, "--tlds", "'--tlds'", status);
    if (status != 0) return status;
    std::vector<std::string> keywords = keywords_or_error(inv, io);
    if (keywords.empty()) return 1;
    // Keywords are lower-cased in place, so validation, the heading, the generator and the JSON
    // all see the same form.
    for (auto& keyword : keywords) {
        keyword = strings::ascii_lower(keyword);
        // require_dot is off because a keyword is a bare label, not a whole domain.
        if (auto reason = domain_name::invalid_reason(keyword, {.require_dot = false})) {
            notes.print(markup("[error]Not a valid keyword: {} ({})[/error]", domain_name::printable(keyword),
                               *reason));
            return 1;
        }
    }
    if (!json) {
        io.out.print();
        io.out.print(markup("[info]Generating {} names for:[/info] [bold]{}[/bold]", style, join(keywords, ", ")));
        io.out.print();
    }
    // Only a note; make_algorithmic_names is still called with the portmanteau style.
    if (style == "portmanteau" && keywords.size() < 2) {
        notes.print("[muted]A portmanteau needs two keywords: showing phonetic names instead.[/muted]");
    }

    generation::DomainGenerator generator;
    // With no --tlds, names are made for ".com" only.
    const std::vector<std::string> used = or_defaults(tlds, {".com"});
    const std::vector<generation::ScoredName> names =
        generation::make_algorithmic_names(generator, style, keywords, used);

    if (json) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& n : names) rows.push_back(json_output::generated_domain(n));
        json_output::print_document(
            io.out, {{"keywords", keywords}, {"style", style}, {"tlds", used}, {"domains", std::move(rows)}});
        return 0;
    }
    if (names.empty()) {
        // An empty compound result gets the message that compound names need two keywords; any
        // other empty result gets the general message.
        print_block(io.out, style == "compound" ? "[warning]No names: compound names need at least two keywords.[/warning]"
                                                : "[warning]No names generated.[/warning]");
    } else {
        print_block(io.out, views::generated_table(names),
                    fmt::format("[info]Generated {}[/info]", console::count_noun(std::ssize(names), "domain")));
    }
    return 0;
}

}  // namespace domain_quorvel::cli::commands
