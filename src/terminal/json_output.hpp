#pragma once
// Machine-readable output: what a command prints with --json. One JSON document
// on standard output (or one object per line for a stream of results), with the
// field names of the core's records, never colour, banner or progress.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/checker/checker.hpp"
#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/estimator.hpp"
#include "core/valuation/flipper.hpp"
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

// ---- Valuation: `appraise` and `flip` ---------------------------------------------

// A score: domain, total_score, estimated_value_usd, investment_rating, length_score,
// tld_score, keyword_score, pronounceability_score, brandability_score.
nlohmann::json domain_score(const valuation::DomainScore& score);

// An appraised name: rank (1 for the best), domain, score (domain_score, or null
// when the name was not scored) and error (empty when it was).
nlohmann::json appraisal_result(const valuation::AppraisalResult& result, std::size_t rank);

// The flip figures of a name: domain, purchase_price, estimated_value, roi_percent,
// profit, suggested_listing, breakeven_months.
nlohmann::json flip_analysis(std::string_view domain, const valuation::FlipAnalysis& flip);

}  // namespace domain_quorvel::cli::json_output
