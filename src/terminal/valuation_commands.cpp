// The valuation commands: `estimate` (one name) and `compare` (several names).

#include <string>
#include <vector>

#include "terminal/command_bodies.hpp"
#include "core/foundation/strings.hpp"
#include "core/domain_text.hpp"
#include "core/valuation/estimator.hpp"
#include "terminal/json_output.hpp"
#include "terminal/views/valuation_views.hpp"

namespace domain_quorvel::cli::commands {

// With --json the validation messages go to standard error, so standard output carries only the
// JSON document. An invalid name returns 1 before anything is scored.
int estimate(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    const std::optional<std::string> domain =
        valid_domain_with_tld(inv.argument("DOMAIN"), json ? io.err : io.out, &io.err);
    if (!domain) return 1;
    const valuation::DomainEstimator estimator;
    if (json) {
        json_output::print_document(io.out, json_output::valuation(estimator.score_domain(*domain)));
        return 0;
    }
    valuation::print_score_report(estimator.score_domain(*domain), io.out);
    // Prints one empty line after the report.
    io.out.print();
    return 0;
}

int compare(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    auto& messages = json ? io.err : io.out;
    // "a.com b.ai", "a.com,b.ai" and a mix of both name the same list.
    std::vector<std::string> domains;
    // Each argument may hold several names, so the count is taken after splitting. For example,
    // the single argument "a.com,b.ai" yields two names and passes the check below.
    for (const std::string& word : inv.list("DOMAINS")) {
        for (std::string& name : name_input::split_domains(word))
            domains.push_back(std::move(name));
    }
    // Fewer than two names after splitting is an error with status 1. The message follows the same
    // routing as validation: standard error under --json, standard output otherwise.
    if (domains.size() < 2) {
        messages.print("[error]Please provide at least 2 domains to compare.[/error]");
        return 1;
    }
    if (!valid_compare_names(domains, messages)) return 1;
    // The mixed-script warning always goes to standard error, whether or not --json is given.
    warn_mixed_scripts(domains, io.err);
    const valuation::DomainEstimator estimator;
    if (json) {
        json_output::print_document(io.out, json_output::valuations(estimator.compare_domains(domains)));
        return 0;
    }
    valuation::print_comparison_table(estimator.compare_domains(domains), io.out);
    io.out.print();
    return 0;
}

}  // namespace domain_quorvel::cli::commands
