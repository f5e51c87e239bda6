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

}  // namespace domain_quorvel::cli::json_output
