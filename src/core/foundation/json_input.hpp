#pragma once
// Reading JSON that comes from outside (service replies, model answers, manifests).
// Nesting is limited while parsing: code that walks or writes a parsed value recurses
// once per level, and a reply of a few hundred kilobytes of "[" would exhaust its stack.
// Parsing takes time linear in the text; how much text is read at all is up to each
// caller (a cap on the body it receives).

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace domain_quorvel::json_input {

// Far deeper than any real reply goes (an RDAP record's vCards nest about ten levels).
inline constexpr int MAX_DEPTH = 64;

// what() is a sentence for users that names what was read: "the RDAP reply is not
// valid JSON (...)", "the RDAP reply is nested deeper than 64 levels".
class JsonInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class JsonTooDeepError : public JsonInputError {
public:
    using JsonInputError::JsonInputError;
};

// The parsed value of `text`. `what` names the text in error messages ("the update
// manifest"). Throws JsonTooDeepError for arrays and objects nested deeper than
// MAX_DEPTH, JsonInputError for text that is not JSON.
nlohmann::json parse(std::string_view text, std::string_view what);

// The parsed value, or nullopt where parse would throw.
std::optional<nlohmann::json> try_parse(std::string_view text);

}  // namespace domain_quorvel::json_input
