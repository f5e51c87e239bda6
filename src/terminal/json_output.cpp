#include "terminal/json_output.hpp"

#include <string>

namespace domain_quorvel::cli::json_output {

namespace {

std::string dumped(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void print_document(console::Console& out, const nlohmann::json& document) {
    out.write(dumped(document, 2) + "\n");
}

void print_line(console::Console& out, const nlohmann::json& object) {
    out.write(dumped(object, -1) + "\n");
}

nlohmann::json check_result(const checker::DomainCheckResult& result) {
    return {
        {"domain", result.domain},
        {"status", std::string(checker::to_string(result.status))},
        {"registrar", result.registrar},
        {"creation_date", result.creation_date},
        {"expiry_date", result.expiry_date},
        {"name_servers", result.name_servers},
        {"source", result.source},
        {"error_message", result.error_message},
        {"check_time_ms", result.check_time_ms},
        {"checked", result.checked},
    };
}

// ---- Valuation: `appraise` and `flip` ---------------------------------------------

nlohmann::json domain_score(const valuation::DomainScore& score) {
    return {
        {"domain", score.domain},
        {"total_score", score.total_score},
        {"estimated_value_usd", score.estimated_value_usd},
        {"investment_rating", score.investment_rating},
        {"length_score", score.length_score},
        {"tld_score", score.tld_score},
        {"keyword_score", score.keyword_score},
        {"pronounceability_score", score.pronounceability_score},
        {"brandability_score", score.brandability_score},
    };
}

nlohmann::json appraisal_result(const valuation::AppraisalResult& result, std::size_t rank) {
    return {
        {"rank", rank},
        {"domain", result.domain},
        {"score", result.score ? domain_score(*result.score) : nlohmann::json(nullptr)},
        {"error", result.error},
    };
}

nlohmann::json flip_analysis(std::string_view domain, const valuation::FlipAnalysis& flip) {
    return {
        {"domain", domain},
        {"purchase_price", flip.purchase_price},
        {"estimated_value", flip.estimated_value},
        {"roi_percent", flip.roi_percent},
        {"profit", flip.profit},
        {"suggested_listing", flip.suggested_listing},
        {"breakeven_months", flip.breakeven_months},
    };
}

}  // namespace domain_quorvel::cli::json_output
