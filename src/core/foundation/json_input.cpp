#include "core/foundation/json_input.hpp"

#include <fmt/format.h>

namespace domain_quorvel::json_input {
namespace {

// Thrown from the parser's callback; turned into a JsonTooDeepError with the name.
struct TooDeep {};

// nlohmann's texts begin with their exception's name ("[json.exception.parse_error.101]
// parse error at line 1, ..."); users get the words after it.
std::string_view without_exception_name(std::string_view text) {
    if (text.starts_with("[json.exception.")) {
        if (size_t close = text.find("] "); close != std::string_view::npos) {
            text.remove_prefix(close + 2);
        }
    }
    return text;
}

}  // namespace

nlohmann::json parse(std::string_view text, std::string_view what) {
    // The callback sees every array and object as it opens, with the number of
    // containers around it; refusing there stops the parser before it goes deeper.
    auto limit = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= MAX_DEPTH) {
            throw TooDeep{};
        }
        return true;
    };
    try {
        return nlohmann::json::parse(text.begin(), text.end(), limit);
    } catch (const TooDeep&) {
        throw JsonTooDeepError(
            fmt::format("{} is nested deeper than {} levels", what, MAX_DEPTH));
    } catch (const nlohmann::json::exception& e) {
        throw JsonInputError(
            fmt::format("{} is not valid JSON ({})", what, without_exception_name(e.what())));
    }
}

std::optional<nlohmann::json> try_parse(std::string_view text) {
    try {
        return parse(text, "the text");
    } catch (const JsonInputError&) {
        return std::nullopt;
    }
}

}  // namespace domain_quorvel::json_input
