#pragma once
// Adding a name to the watchlist as every front-end does: scored with the value
// estimator first, so that the row carries the dollar estimate.

#include <string>

#include "core/portfolio/watchlist.hpp"

namespace domain_quorvel::portfolio {

// Scores `domain` with the value estimator, then adds it to `store` with `options` and
// that estimate as `estimated_value`; returns the estimate. Throws what
// add_domain throws (nothing is written then).
double add_with_estimate(WatchlistManager& store, const std::string& domain, AddOptions options);

}  // namespace domain_quorvel::portfolio
