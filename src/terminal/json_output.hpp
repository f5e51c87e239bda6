#pragma once
// Machine-readable output: what a command prints with --json. One JSON document
// on standard output (or one object per line for a stream of results), with the
// field names of the core's records, never colour, banner or progress.

#include <cstddef>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>


#include "core/checker/checker.hpp"
#include "core/portfolio/database.hpp"
#include "core/portfolio/notifications.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/generation/ai_suggest.hpp"
#include "core/intelligence/history.hpp"
#include "core/purchase/hostinger.hpp"
#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/estimator.hpp"
#include "core/valuation/flipper.hpp"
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

// ---- The watchlist ---------------------------------------------------------------

// A watched name: every column of its row by column name (id, domain, tld, status,
// priority, tags, notes, estimated_value, purchase_price, sale_price, added_at,
// updated_at, whois_data, availability, domain_age, expiry_date, seo_da,
// seo_backlinks, seo_updated_at), a stored NULL as null.
nlohmann::json watchlist_record(const portfolio::Record& record);
nlohmann::json watchlist_records(const std::vector<portfolio::Record>& records);

// total, by_status ({"owned": 2, ...}), by_tld ({".com": 5, ...}; the ten largest),
// avg_estimated_value.
nlohmann::json watchlist_stats(const portfolio::WatchlistStats& stats);

// domain, expiry_date, days_left, urgency, status.
nlohmann::json expiring_domain(const portfolio::ExpiringDomain& item);

// ---- Records of estimate, compare, history, suggest and buy ---------------------

// A valuation: domain, total_score, estimated_value_usd, investment_rating, the five
// sub-scores (length_score, tld_score, keyword_score, pronounceability_score,
// brandability_score) and breakdown, an object from "Length", "TLD Quality",
// "Keywords", "Pronounceability", "Brandability" to "{score}/100 - {reason}".
nlohmann::json valuation(const valuation::DomainScore& score);

// Lookup results in the given order.
nlohmann::json check_results(const std::vector<checker::DomainCheckResult>& results);

// Valuations in the given order (compare: best first).
nlohmann::json valuations(const std::vector<valuation::DomainScore>& scores);

// A history report: domain, is_registered, age_days (null when unknown), age_human,
// creation_date, updated_date, expiry_date, registrar, registrar_url, name_servers,
// status_codes, dnssec, is_blacklisted, blacklist_sources, blacklist (verdict,
// listed_on, zones_asked, zones_answered, problem) and error_message. The raw
// WHOIS text is left out.
nlohmann::json history_report(const intelligence::DomainHistory& history);

// A suggestion: domain, reasoning, score (a valuation, or null) and is_available
// (true, false, or null when not looked up or not answered).
nlohmann::json suggestion(const generation::AISuggestion& suggestion);

// Suggestions in the given order (best first, as the suggester ranks them).
nlohmann::json suggestions(const std::vector<generation::AISuggestion>& suggestions);

// The purchase card of `buy`: domain, tld, is_available (only AVAILABLE counts),
// registrar ("Hostinger"), purchase_link, estimated_price (registration, renew,
// in US dollars) and check, the lookup result behind is_available.
nlohmann::json purchase_info(const purchase::HostingerIntegration& hostinger,
                             const checker::DomainCheckResult& lookup);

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

// ---- The name finders: `brand`, `expired`, `generate` -------------------------

// A look-alike: domain, variant_type, similarity_score, is_registered (true,
// false, or null when not looked up), lookup: check_result of its lookup, or
// null when it was not looked up; family (the permutation that made it), source
// ("dns", "whois", "rdap", or null when nobody said) and dns: {"ns", "a", "mx"}
// when DNS resolved it, else null.
nlohmann::json brand_variant(const generation::BrandVariant& variant,
                             const checker::DomainCheckResult* lookup);

// An expired name: domain, tld, drop_date, estimated_value, domain_age,
// backlinks, length, source, and score (the estimator's total score).
nlohmann::json expired_domain(const intelligence::ExpiredDomain& domain, double score);

// A generated name: domain, method, score, estimated_value and investment_rating.
nlohmann::json generated_domain(const generation::ScoredName& name);

}  // namespace domain_quorvel::cli::json_output
