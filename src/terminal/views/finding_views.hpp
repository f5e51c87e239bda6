#pragma once
// The terminal's views of the name finders: the brand monitor's look-alikes,
// the expired-name scanner's finds and the algorithmic generator's ranked names.

#include <vector>

#include "core/generation/algorithmic.hpp"
#include "core/generation/brand_monitor.hpp"
#include "core/intelligence/expired_scanner.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::cli::views {

// The look-alikes in the order given: #, Domain, Type, Family, Similarity (whole
// percent, red from 85, yellow from 70), Status (REGISTERED, AVAILABLE or
// Unchecked) and, when they were `resolved` through DNS, DNS ("2 A, MX": the
// addresses and MX when the name can receive mail; "NS": delegated only;
// "not resolved").
console::Table brand_table(const std::vector<generation::BrandVariant>& variants,
                           bool resolved = false);

// An expired name with the estimator's total score.
struct ScoredExpired {
    intelligence::ExpiredDomain domain;
    double score = 0.0;
};

// Domain, TLD, Length, Score, Est. Value ("-" when 0) and Source.
console::Table expired_table(const std::vector<ScoredExpired>& found);

// #, Domain, Method, Score, Est. Value and Inv. (the investment rating out of 10).
console::Table generated_table(const std::vector<generation::ScoredName>& names);

}  // namespace domain_quorvel::cli::views
