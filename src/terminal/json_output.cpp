#include "terminal/json_output.hpp"

#include <string>
#include <type_traits>
#include <variant>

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

// ---- The watchlist ---------------------------------------------------------------

nlohmann::json watchlist_record(const portfolio::Record& record) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [column, value] : record.fields) {
        object[column] = std::visit(
            [](const auto& v) -> nlohmann::json {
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

}  // namespace domain_quorvel::cli::json_output
