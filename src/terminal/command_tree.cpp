#include "terminal/app.hpp"
#include "terminal/appraisal_commands.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/completion.hpp"
#include "terminal/finding_commands.hpp"
#include "terminal/json_output.hpp"
#include "terminal/window_launch.hpp"

namespace domain_quorvel::cli {
namespace {

using Kind = OptionSpec::Kind;

OptionSpec flag(std::string l, std::string s, std::string help) {
    return {std::move(l), std::move(s), Kind::Flag, std::nullopt, std::move(help), std::nullopt};
}
OptionSpec text(std::string l, std::string s, std::optional<std::string> def, std::string help) {
    return {std::move(l), std::move(s), Kind::Text, std::move(def), std::move(help), std::nullopt};
}
OptionSpec integer(std::string l, std::string s, int def, std::string help,
                   std::optional<std::pair<int, int>> range = std::nullopt) {
    return {std::move(l), std::move(s), Kind::Integer, std::to_string(def), std::move(help), range};
}

// A whole number with no default: absent from the invocation unless given.
OptionSpec optional_integer(std::string l, std::string s, std::string help,
                            std::pair<int, int> range) {
    return {std::move(l), std::move(s), Kind::Integer, std::nullopt, std::move(help), range};
}

// --json: the command prints JSON on standard output instead of its tables.
[[maybe_unused]] OptionSpec json_flag() { return flag("--json", "", std::string(json_output::OPTION_HELP)); }
OptionSpec dns_first_flag() {
    return flag("--dns-first", "", "Ask DNS first: a name with name servers is taken, without a WHOIS lookup");
}

}  // namespace

CommandSpec command_tree() {
    CommandSpec watchlist{
        "watchlist", "Manage your domain watchlist", {}, {},
        {
            {"add", "Add a domain to your watchlist.",
             {{"DOMAIN", "Domain to add to watchlist"}},
             {integer("--priority", "-p", 3, "Priority 1-5", std::pair{1, 5}),
              text("--tags", "-t", "", "Comma-separated tags"),
              text("--notes", "-n", "", "Notes about this domain"),
              text("--status", "-s", "watching", "Status: watching, to_buy, owned, expired, sold")},
             {}, commands::watchlist_add},
            {"list", "List domains in your watchlist.", {},
             {text("--status", "-s", std::nullopt,
                   "Filter by status: watching, to_buy, owned, expired, sold"),
              text("--tag", "-t", std::nullopt, "Filter by tag (a whole tag, any case)"),
              text("--sort", "", "priority",
                   "Sort by field: priority, domain, added_at, updated_at, estimated_value"),
              integer("--limit", "", 100, "Most domains to show (0 = all)",
                      std::pair{0, 1000000}),
              flag("--desc", "", "Reverse the sort order"),
              json_flag()},
             {}, commands::watchlist_list},
            {"remove", "Remove a domain from your watchlist.",
             {{"DOMAIN", "Domain to remove"}}, {}, {}, commands::watchlist_remove},
            {"export", "Export watchlist to CSV or JSON.", {},
             {text("--format", "-f", std::nullopt,
                   "Export format: csv or json [default: the --output file's extension, else csv]"),
              text("--output", "-o", std::nullopt, "Output file path")},
             {}, commands::watchlist_export},
            {"stats", "Show watchlist statistics.", {}, {json_flag()}, {}, commands::watchlist_stats},
            {"update", "Change fields of a domain in your watchlist (only the given ones).",
             {{"DOMAIN", "Domain to update (the full stored name)"}},
             {text("--status", "-s", std::nullopt, "Status: watching, to_buy, owned, expired, sold"),
              optional_integer("--priority", "-p", "Priority 1-5", {1, 5}),
              text("--tags", "-t", std::nullopt, "Comma-separated tags, replacing the old ones (\"\" clears them)"),
              text("--notes", "-n", std::nullopt, "Notes, replacing the old ones (\"\" clears them)"),
              text("--purchase-price", "", std::nullopt, "Price paid, in dollars"),
              text("--sale-price", "", std::nullopt, "Price sold for, in dollars"),
              json_flag()},
             {}, commands::watchlist_update},
            {"refresh", "Check domains in your watchlist again and store what is found.",
             {{.name = "DOMAIN", .help = "Domain to check (the full stored name)", .required = false}},
             {flag("--all", "-a", "Check every domain in the watchlist"), json_flag()},
             {}, commands::watchlist_refresh},
            {"expiring", "List watched domains whose registration runs out soon.", {},
             {optional_integer("--days", "-d",
                               "Days ahead to look [default: DOMAIN_QUORVEL_EXPIRY_WARN_DAYS, 30]",
                               {0, 36500}),
              json_flag()},
             {}, commands::watchlist_expiring},
        },
        {}};

    return CommandSpec{
        "domainquorvel",
        "AI-Powered Domain Quorvel & Intelligence Tool",
        {},
        {flag("--verbose", "-V", "Enable debug logging"),
         flag("--version", "", "Show the version and exit.")},
        {
            {"check", "Check if a domain name is available.",
             {{.name = "DOMAINS",
               .help = "Domain name to check (e.g., example.com); several names give one table",
               .many = true}},
             {flag("--variants", "-v", "Check all common TLD variants"), dns_first_flag(),
              json_flag()},
             {}, commands::check},
            {"batch", "Batch check domains from a text file.",
             {{"FILE", "Path to text file with one domain per line, or - for standard input"}},
             {dns_first_flag(), json_flag()},
             {}, commands::batch},
            {"history", "Show domain history and intelligence report.",
             {{"DOMAIN", "Domain to analyze"}}, {json_flag()}, {}, commands::history},
            {"suggest", "Get AI-powered domain name suggestions.",
             {{"KEYWORDS", "Comma-separated keywords (e.g., 'ai,hosting')"}},
             {text("--industry", "-i", "technology", "Target industry"),
              text("--style", "-s", "modern", "Name style: modern, classic, creative, short, brandable"),
              integer("--count", "-n", 10, "Number of suggestions"),
              flag("--check", "-c", "Also check availability (slower)"),
              json_flag()},
             {}, commands::suggest},
            {"estimate", "Estimate the value of a domain name.",
             {{"DOMAIN", "Domain to estimate value"}}, {json_flag()}, {}, commands::estimate},
            {"compare", "Compare values of multiple domains side by side.",
             {{.name = "DOMAINS",
               .help = "Domains to compare, separate or comma-separated (e.g., 'a.com b.ai' or "
                       "'a.com,b.ai,c.io')",
               .many = true}},
             {json_flag()}, {},
             commands::compare},
            {"buy", "Get Hostinger purchase link and price estimate for a domain.",
             {{"DOMAIN", "Domain to get purchase info for"}}, {json_flag()}, {}, commands::buy},
            {"appraise", "Appraise a list of domains and rank them by score, best first.",
             {{"FILE", "Text, CSV or DNS zone file with the domains, gzipped or not (- reads standard input)"}},
             {integer("--top", "-n", 50, "Rows to show (0 = all); an export holds every row",
                      std::pair{0, 1000000000}),
              integer("--min-score", "", 0, "Lowest score to list (0-100); lower ones are counted",
                      std::pair{0, 100}),
              text("--export", "-e", std::nullopt, "Export format: csv, json or pdf"),
              text("--output", "-o", std::nullopt,
                   "Export file path (default: the export folder)"),
              json_flag()},
             {}, commands::appraise},
            {"report", "Write the PDF intelligence report of a domain.",
             {{"NAME", "Domain to report on"}},
             {text("--output", "-o", std::nullopt, "Report file path (default: the export folder)"),
              json_flag()},
             {}, commands::report},
            {"flip", "Calculate profit and ROI of buying a domain to resell it.",
             {{"NAME", "Domain to buy and resell"}},
             {text("--price", "-p", std::nullopt, "Purchase price in US dollars (required)"),
              text("--value", "-v", std::nullopt,
                   "Resale value in US dollars (default: the estimated value)"),
              json_flag()},
             {}, commands::flip},
            {"brand", "List the look-alike domains of a brand, most threatening first.",
             {{"BRAND", "Brand name (e.g., 'tesla')"}},
             {text("--tlds", "", std::nullopt, "Comma-separated TLDs for the variants (default: .com,.net,.org,.io,.co)"),
              flag("--check", "-c", "Also look up which of the 30 closest are registered (slower)"),
              flag("--wide", "-w", "Every permutation family that look-alike scanners use (thousands of names)"),
              text("--dictionary", "", std::nullopt,
                   "Word file (one a line) to put before and after the brand; implies --wide"),
              flag("--dns", "", "Resolve every variant through DNS: which exist, their addresses and mail (fast)"),
              flag("--registered-only", "", "List only the variants found registered (with --dns or --check)"),
              text("--export", "-e", std::nullopt, "Export format: csv (written to the export folder)"),
              json_flag()},
             {}, commands::brand},
            {"expired", "Scan for recently expired domains to register again.",
             {{"KEYWORDS", "Comma-separated keywords (e.g., 'ai,cloud')"}},
             {text("--tld", "-t", std::nullopt, "Only these TLDs, comma-separated (e.g., '.com,.io')"),
              integer("--min-score", "", 0, "Lowest value score to show (0-100)", std::pair{0, 100}), json_flag()},
             {}, commands::expired},
            {"generate", "Generate domain names from keywords, scored and ranked.",
             {{"KEYWORDS", "Comma-separated keywords (e.g., 'cloud,data')"}},
             {text("--style", "-s", "phonetic", "Style: phonetic, portmanteau, prefix_suffix, compound"),
              text("--tlds", "", std::nullopt, "Comma-separated TLDs (default: .com)"), json_flag()},
             {}, commands::generate},
            {"gui", "Launch the graphical user interface.", {}, {}, {}, [](const Invocation&, Consoles& io) { return open_window(io); }},
            {"menu", "Launch interactive menu mode.", {}, {}, {}, commands::menu},
            std::move(watchlist),
            {"completion", "Print a shell completion script (bash, zsh or fish).",
             {{"SHELL", "bash, zsh or fish"}}, {}, {}, completion::command},
        },
        {}};
}

}  // namespace domain_quorvel::cli
