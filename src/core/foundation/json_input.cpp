#include "core/foundation/json_input.hpp"

#include <cstddef>
#include <string>

#include <fmt/format.h>

namespace domain_quorvel::json_input {
namespace {

// Thrown by the builder; turned into a JsonTooDeepError with the name.
struct TooDeep {};

// nlohmann's own value builder with a count of open containers, refusing the one that
// would go past MAX_DEPTH. (The parse overload that takes a callback also limits depth,
// but re-examines the enclosing container each time one closes: quadratic in a reply of
// many small objects.) Every event costs constant time, so reading is linear.
class DepthLimitedBuilder {
    using Json = nlohmann::json;

public:
    explicit DepthLimitedBuilder(nlohmann::json& result) : dom_(result) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return dom_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool key(Json::string_t& value) { return dom_.key(value); }
    bool start_object(std::size_t elements) {
        open();
        return dom_.start_object(elements);
    }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t elements) {
        open();
        return dom_.start_array(elements);
    }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        return dom_.parse_error(position, token, e);
    }

private:
    void open() {
        if (++depth_ > MAX_DEPTH) throw TooDeep{};
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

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
    nlohmann::json result;
    DepthLimitedBuilder builder(result);
    try {
        nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const TooDeep&) {
        throw JsonTooDeepError(
            fmt::format("{} is nested deeper than {} levels", what, MAX_DEPTH));
    } catch (const nlohmann::json::exception& e) {
        throw JsonInputError(
            fmt::format("{} is not valid JSON ({})", what, without_exception_name(e.what())));
    }
    return result;
}

std::optional<nlohmann::json> try_parse(std::string_view text) {
    try {
        return parse(text, "the text");
    } catch (const JsonInputError&) {
        return std::nullopt;
    }
}

}  // namespace domain_quorvel::json_input
