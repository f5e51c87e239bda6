#pragma once
// Bodies of the terminal commands. Each takes the parsed command line and the
// consoles and returns the exit status.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/name_input.hpp"
#include "terminal/command_spec.hpp"
#include "terminal/console/console.hpp"
#include "core/domain_text.hpp"

namespace domain_quorvel::cli {

// The consoles of a command that writes a file the user named with --output:
// when that file is standard output itself (`-o /dev/stdout`), everything else
// the command prints goes to standard error, so that the file comes out whole.
Consoles beside_file_output(Consoles& io, const std::optional<std::string>& output);

}  // namespace domain_quorvel::cli

namespace domain_quorvel::cli::commands {

int check(const Invocation& inv, Consoles& io);
int batch(const Invocation& inv, Consoles& io);

// Domain intelligence: `history` prints the registration history and reputation of a name.
int history(const Invocation& inv, Consoles& io);

// Valuation: `estimate` one name, `compare` several side by side.
int estimate(const Invocation& inv, Consoles& io);
int compare(const Invocation& inv, Consoles& io);

// The `watchlist` group.
int watchlist_add(const Invocation& inv, Consoles& io);
int watchlist_list(const Invocation& inv, Consoles& io);
int watchlist_remove(const Invocation& inv, Consoles& io);
int watchlist_export(const Invocation& inv, Consoles& io);
int watchlist_stats(const Invocation& inv, Consoles& io);
// `update` edits the given fields of a watched name, `refresh` looks names up again
// and stores what it finds, `expiring` lists the names whose registration runs out.
int watchlist_update(const Invocation& inv, Consoles& io);
int watchlist_refresh(const Invocation& inv, Consoles& io);
int watchlist_expiring(const Invocation& inv, Consoles& io);

// Name generation and purchase: `suggest` asks a language-model service for
// names, `buy` shows the Hostinger purchase card.
int suggest(const Invocation& inv, Consoles& io);
int buy(const Invocation& inv, Consoles& io);

// `menu`: the numbered interactive menu over the same services (menu.cpp).
int menu(const Invocation& inv, Consoles& io);

// ---- Pieces the commands and the interactive menu share ----------------------

// "[available]AVAILABLE[/available]": the status upper-cased in its status style.
std::string status_cell(checker::DomainStatus status);

// The lookup results as a full-width table: Domain, Status, Registrar ("-" when
// empty), Source and, `with_time`, Time; one row per result in the given order.
console::Table results_table(const std::vector<checker::DomainCheckResult>& results,
                             bool with_time);

// "Not a valid domain name: {name} ({reason})" in the error style.
void print_invalid_name(console::Console& out, std::string_view name, std::string_view reason);

// The name a command looks up, scores, buys or stores: name_input::domain_with_tld of the
// typed text when that is a domain name (domain_name::invalid_reason); else
// nullopt, after print_invalid_name. A valid name that mixes scripts gets its
// warning on `warnings` when given (warn_mixed_scripts).
std::optional<std::string> valid_domain_with_tld(std::string_view typed, console::Console& out,
                                                 console::Console* warnings = nullptr);

// "Warning: {name}: label '…' mixes Cyrillic and Latin letters (a look-alike?)"
// for each name whose letters mix scripts (domain_name::mixed_scripts). The
// terminal says it on standard error, so that --json output stays as it is.
void warn_mixed_scripts(std::string_view name, console::Console& err);
void warn_mixed_scripts(const std::vector<std::string>& names, console::Console& err);

// True when every name that `check --variants` makes of `base` is a domain
// name; else false, after print_invalid_name.
bool valid_variant_base(const std::string& base, console::Console& out);

// True when every name to compare may be scored: a bare label (scored without a
// TLD) or a domain name; else false, after print_invalid_name for the first other.
bool valid_compare_names(const std::vector<std::string>& names, console::Console& out);

// The names of a batch, sorted before any lookup: the domain names go to the
// checker, and each other name becomes an ERROR row with the reason, so that
// it costs no lookup.
struct BatchNames {
    std::vector<std::string> valid;  // for the checker, in input order
    // One result per input name, in input order: the checker's results for
    // `valid` (given in that order) with the ERROR rows in their places.
    std::vector<checker::DomainCheckResult> merge(
        std::vector<checker::DomainCheckResult> checked) const;

    std::vector<std::optional<checker::DomainCheckResult>> refused;  // per input name
};
BatchNames sort_batch_names(const std::vector<std::string>& names);
// The same for a list file: its names, and its refused lines as ERROR rows
// ("Line 4: Not a valid domain name (...)"), in line order.
BatchNames sort_batch_names(const name_input::NameList& list);

// Before a batch of lookups that the WHOIS servers' rate limits make take more
// than a minute: a line saying how long it will take at least (the pace of the
// server with the most names). Nothing when `checker` asks DNS first (then most
// names may need no WHOIS lookup).
void warn_batch_duration(const std::vector<std::string>& names,
                         const checker::DomainChecker& checker, console::Console& out);

// After Ctrl-C stopped a run of lookups: "Interrupted: {n} domains not checked."
void warn_not_checked(std::int64_t skipped, console::Console& out);

// A warning line when the lookup could not tell whether the name is free (the
// purchase card then shows it as taken).
void warn_unconfirmed_availability(const checker::DomainCheckResult& result, console::Console& out);

}  // namespace domain_quorvel::cli::commands
