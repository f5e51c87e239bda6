// The valuation commands: `estimate` (one name) and `compare` (several names).

#include <string>
#include <vector>

#include "terminal/command_bodies.hpp"
#include "core/foundation/strings.hpp"
#include "core/domain_text.hpp"
#include "core/valuation/estimator.hpp"
#include "terminal/views/valuation_views.hpp"

namespace domain_quorvel::cli::commands {

int estimate(const Invocation& inv, Consoles& io) {
    const std::optional<std::string> domain = valid_domain_with_tld(inv.argument("DOMAIN"), io.out);
    if (!domain) return 1;
    const valuation::DomainEstimator estimator;
    valuation::print_score_report(estimator.score_domain(*domain), io.out);
    io.out.print();
    return 0;
}

int compare(const Invocation& inv, Consoles& io) {
    const std::vector<std::string> domains = name_input::split_domains(inv.argument("DOMAINS"));
    if (domains.size() < 2) {
        io.out.print("[error]Please provide at least 2 domains to compare.[/error]");
        return 1;
    }
    if (!valid_compare_names(domains, io.out)) return 1;
    const valuation::DomainEstimator estimator;
    valuation::print_comparison_table(estimator.compare_domains(domains), io.out);
    io.out.print();
    return 0;
}

}  // namespace domain_quorvel::cli::commands
