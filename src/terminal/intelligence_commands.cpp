// `history`: registration history and reputation of one name.

#include <string>

#include "terminal/command_bodies.hpp"
#include "terminal/console/console.hpp"
#include "core/intelligence/history.hpp"
#include "terminal/views/intelligence_views.hpp"

namespace domain_quorvel::cli::commands {

int history(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    const std::optional<std::string> valid = valid_domain_with_tld(inv.argument("DOMAIN"), out);
    if (!valid) return 1;
    const std::string domain = *valid;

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
