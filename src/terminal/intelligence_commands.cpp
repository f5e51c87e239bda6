// `history`: registration history and reputation of one name.

#include <string>

#include "terminal/command_bodies.hpp"
#include "terminal/console/console.hpp"
#include "core/intelligence/history.hpp"
#include "terminal/json_output.hpp"
#include "terminal/views/intelligence_views.hpp"

namespace domain_quorvel::cli::commands {

int history(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    const bool json = inv.flag("--json");
    // In JSON mode, validation messages go to the error console so standard output carries only
    // JSON. An invalid name returns 1 before any lookup.
    const std::optional<std::string> valid =
        valid_domain_with_tld(inv.argument("DOMAIN"), json ? io.err : out, &io.err);
    if (!valid) return 1;
    const std::string domain = *valid;
    // The JSON path skips the banner and spinner and prints the analysis alone.
    if (json) {
        const intelligence::DomainHistoryAnalyzer analyzer;
        json_output::print_document(out, json_output::history_report(analyzer.analyze(domain)));
        return 0;
    }

    out.print();
    out.print(console::markup("[info]Analyzing history for:[/info] [bold]{}[/bold]", domain));
    out.print();

    const intelligence::DomainHistoryAnalyzer analyzer;
    intelligence::DomainHistory record;
    {
        console::Status spinner(out, "[muted]Fetching domain intelligence...[/muted]");
        record = analyzer.analyze(domain);
    }
    intelligence::print_history_report(record, out);
    out.print();
    return 0;
}

}  // namespace domain_quorvel::cli::commands
