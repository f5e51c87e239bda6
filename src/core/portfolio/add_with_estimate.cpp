#include "core/portfolio/add_with_estimate.hpp"

#include "core/domain_name.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::portfolio {

double add_with_estimate(WatchlistManager& store, const std::string& typed, AddOptions options) {
    // Valued as stored: "xn--bcher-kva.de" is scored as the "bücher.de" it is.
    const std::string domain = domain_name::unicode_form(typed);
    options.estimated_value = valuation::DomainEstimator().score_domain(domain).estimated_value_usd;
    store.add_domain(domain, options);
    return options.estimated_value;
}

}  // namespace domain_quorvel::portfolio
