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

// ---- The name finders: `brand`, `expired`, `generate` -------------------------

nlohmann::json brand_variant(const generation::BrandVariant& variant,
                             const checker::DomainCheckResult* lookup) {
    return {
        {"domain", variant.domain},
        {"variant_type", variant.variant_type},
        {"similarity_score", variant.similarity_score},
        {"is_registered", variant.is_registered ? nlohmann::json(*variant.is_registered) : nlohmann::json()},
        {"lookup", lookup ? check_result(*lookup) : nlohmann::json()},
    };
}

nlohmann::json expired_domain(const intelligence::ExpiredDomain& domain, double score) {
    return {
        {"domain", domain.domain},
        {"tld", domain.tld},
        {"drop_date", domain.drop_date},
        {"estimated_value", domain.estimated_value},
        {"domain_age", domain.domain_age},
        {"backlinks", domain.backlinks},
        {"length", domain.length},
        {"source", domain.source},
        {"score", score},
    };
}

nlohmann::json generated_domain(const generation::ScoredName& name) {
    return {
        {"domain", name.name.domain},
        {"method", name.name.method},
        {"score", name.name.score},
        {"estimated_value", name.name.estimated_value},
        {"investment_rating", name.score.investment_rating},
    };
}

}  // namespace domain_quorvel::cli::json_output
