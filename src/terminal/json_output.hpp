#pragma once
// Machine-readable output: what a command prints with --json. One JSON document
// on standard output (or one object per line for a stream of results), with the
// field names of the core's records, never colour, banner or progress.

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/checker/checker.hpp"
#include "core/generation/algorithmic.hpp"
#include "core/generation/brand_monitor.hpp"
#include "core/intelligence/expired_scanner.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::cli::json_output {

// The help text of every command's --json flag.
inline constexpr std::string_view OPTION_HELP = "Print JSON on standard output (no colour, no progress)";

// The document indented by two spaces, then a line break, written as it stands.
// Text that is not UTF-8 is replaced rather than failing the command.
void print_document(console::Console& out, const nlohmann::json& document);

// The object on one line, then a line break (a stream of results, one per line).
void print_line(console::Console& out, const nlohmann::json& object);

// A lookup result: domain, status ("available", "registered", "error", "unknown"),
// registrar, creation_date, expiry_date, name_servers, source, error_message,
// check_time_ms, checked. The raw WHOIS text is left out.
nlohmann::json check_result(const checker::DomainCheckResult& result);

// ---- The name finders: `brand`, `expired`, `generate` -------------------------

// A look-alike: domain, variant_type, similarity_score, is_registered (true,
// false, or null when not looked up) and lookup: check_result of its lookup, or
// null when it was not looked up.
nlohmann::json brand_variant(const generation::BrandVariant& variant,
                             const checker::DomainCheckResult* lookup);

// An expired name: domain, tld, drop_date, estimated_value, domain_age,
// backlinks, length, source, and score (the estimator's total score).
nlohmann::json expired_domain(const intelligence::ExpiredDomain& domain, double score);

// A generated name: domain, method, score, estimated_value and investment_rating.
nlohmann::json generated_domain(const generation::ScoredName& name);

}  // namespace domain_quorvel::cli::json_output
