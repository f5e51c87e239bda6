/*
 * Turns the core's result records into nlohmann::json values and writes them as text. Each builder
 * copies a record's fields under their own names and nests other builders where a record holds
 * one: valuation extends domain_score, while purchase_info and brand_variant embed check_result.
 * The plural builders map a vector to an array in the same order. Absent values become JSON null
 * rather than missing keys, so every object of a kind has the same keys. print_document and
 * print_line share one dump routine and differ only in indentation.
 */
#include "terminal/json_output.hpp"

#include <string>
#include <type_traits>
#include <variant>

#include "core/domain_text.hpp"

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
    // Objects built this way use nlohmann's default std::map, so keys come out in alphabetical
    // order, not the order listed here. The same holds for every builder below.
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

// ---- The watchlist ---------------------------------------------------------------

nlohmann::json watchlist_record(const portfolio::Record& record) {
    nlohmann::json object = nlohmann::json::object();
    // Each column becomes a key, so if a column name occurred twice the later assignment would
    // win.
    for (const auto& [column, value] : record.fields) {
        object[column] = std::visit(
            [](const auto& v) -> nlohmann::json {
                // Every alternative other than std::monostate goes through nlohmann's converting
                // constructor. std::monostate, a stored NULL, becomes null.
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
                    return nullptr;
                } else {
                    return v;
                }
            },
            value);
    }
    return object;
}

nlohmann::json watchlist_records(const std::vector<portfolio::Record>& records) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& record : records) array.push_back(watchlist_record(record));
    return array;
}

nlohmann::json watchlist_stats(const portfolio::WatchlistStats& stats) {
    nlohmann::json by_status = nlohmann::json::object();
    // Both tallies are copied key by key into explicit objects, so an empty tally prints as {}
    // rather than null.
    for (const auto& [status, count] : stats.by_status) by_status[status] = count;
    nlohmann::json by_tld = nlohmann::json::object();
    for (const auto& [tld, count] : stats.by_tld) by_tld[tld] = count;
    return {
        {"total", stats.total},
        {"by_status", std::move(by_status)},
        {"by_tld", std::move(by_tld)},
        {"avg_estimated_value", stats.avg_estimated_value},
    };
}

nlohmann::json expiring_domain(const portfolio::ExpiringDomain& item) {
    return {
        {"domain", item.domain},
        {"expiry_date", item.expiry_date},
        {"days_left", item.days_left},
        {"urgency", item.urgency},
        {"status", item.status},
    };
}

// ---- Records of estimate, compare, history, suggest and buy ---------------------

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

nlohmann::json valuation(const valuation::DomainScore& score) {
    nlohmann::json breakdown = nlohmann::json::object();
    // The breakdown is filled one key at a time and then attached to the domain_score object, so a
    // valuation holds the plain score keys plus breakdown.
    for (const auto& [key, entry] : score.breakdown()) breakdown[key] = entry;
    nlohmann::json object = domain_score(score);
    object["breakdown"] = std::move(breakdown);
    return object;
}

nlohmann::json check_results(const std::vector<checker::DomainCheckResult>& results) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& result : results) list.push_back(check_result(result));
    return list;
}

nlohmann::json valuations(const std::vector<valuation::DomainScore>& scores) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& score : scores) list.push_back(valuation(score));
    return list;
}

nlohmann::json history_report(const intelligence::DomainHistory& history) {
    const auto& blacklist = history.blacklist;
    return {
        {"domain", history.domain},
        {"is_registered", history.is_registered},
        {"age_days", history.age_days < 0 ? nlohmann::json(nullptr) : nlohmann::json(history.age_days)},
        {"age_human", history.age_human},
        {"creation_date", history.creation_date},
        {"updated_date", history.updated_date},
        {"expiry_date", history.expiry_date},
        {"registrar", history.registrar},
        {"registrar_url", history.registrar_url},
        {"name_servers", history.name_servers},
        {"status_codes", history.status_codes},
        {"dnssec", history.dnssec},
        {"is_blacklisted", history.is_blacklisted},
        {"blacklist_sources", history.blacklist_sources},
        {"blacklist",
         {
             {"verdict", std::string(intelligence::to_string(blacklist.verdict))},
             {"listed_on", blacklist.listed_on},
             {"zones_asked", blacklist.zones_asked},
             {"zones_answered", blacklist.zones_answered},
             {"problem", blacklist.problem},
         }},
        {"error_message", history.error_message},
    };
}

nlohmann::json suggestion(const generation::AISuggestion& suggestion) {
    return {
        {"domain", suggestion.domain},
        {"reasoning", suggestion.reasoning},
        {"score", suggestion.score ? valuation(*suggestion.score) : nlohmann::json(nullptr)},
        {"is_available", suggestion.is_available ? nlohmann::json(*suggestion.is_available)
                                                 : nlohmann::json(nullptr)},
    };
}

nlohmann::json suggestions(const std::vector<generation::AISuggestion>& suggestions) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : suggestions) list.push_back(suggestion(s));
    return list;
}

nlohmann::json purchase_info(const purchase::HostingerIntegration& hostinger,
                             const checker::DomainCheckResult& lookup) {
    // The price is estimated from the name alone, whatever status the lookup returned.
    const purchase::PriceEstimate price = hostinger.estimate_price(lookup.domain);
    return {
        {"domain", lookup.domain},
        {"tld", domain_text::extract_tld(lookup.domain)},
        {"is_available", lookup.status == checker::DomainStatus::AVAILABLE},
        {"registrar", "Hostinger"},
        {"purchase_link", hostinger.get_purchase_link(lookup.domain)},
        {"estimated_price", {{"registration", price.registration}, {"renew", price.renew}}},
        {"check", check_result(lookup)},
    };
}

// ---- Valuation: `appraise` and `flip` ---------------------------------------------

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
        // null where the terminal says "no cost" and "never": no number would be true.
        {"roi_percent", valuation::has_cost(flip) ? nlohmann::json(flip.roi_percent) : nullptr},
        {"profit", flip.profit},
        {"suggested_listing", flip.suggested_listing},
        {"breakeven_months",
         valuation::breaks_even(flip) ? nlohmann::json(flip.breakeven_months) : nullptr},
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
        {"family", variant.family},
        {"source", variant.source.empty() ? nlohmann::json() : nlohmann::json(variant.source)},
        {"dns", variant.dns ? nlohmann::json{{"ns", variant.dns->ns},
                                             {"a", variant.dns->a},
                                             {"mx", variant.dns->mx}}
                            : nlohmann::json()},
    };
}

// score comes from the caller, not from the domain record.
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
