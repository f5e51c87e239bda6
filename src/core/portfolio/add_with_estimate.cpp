#include "core/portfolio/add_with_estimate.hpp"

#include "core/valuation/estimator.hpp"

namespace domain_quorvel::portfolio {

double add_with_estimate(WatchlistManager& store, const std::string& domain, AddOptions options) {
    options.estimated_value = valuation::DomainEstimator().score_domain(domain).estimated_value_usd;
    store.add_domain(domain, options);
    return options.estimated_value;
}

}  // namespace domain_quorvel::portfolio
