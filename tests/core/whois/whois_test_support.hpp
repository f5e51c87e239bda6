#pragma once
// How the availability checker reads the WHOIS client's answers: a returned record is
// "registered" when it names the domain and "available" when it does not; a failure is
// "available" when its text holds one of the checker's phrases, else an error.

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/strings.hpp"
#include "core/whois/whois_client.hpp"

namespace dq_whois_test {

inline constexpr std::array<std::string_view, 10> CHECKER_PHRASES = {
    "no match for",      "not found",       "no entries found", "no data found",
    "domain not found",  "no object found", "nothing found",    "status: free",
    "status: available", "is available for"};

inline bool contains_checker_phrase(const std::string& text) {
    const std::string lower = domain_quorvel::strings::ascii_lower(text);
    return std::any_of(CHECKER_PHRASES.begin(), CHECKER_PHRASES.end(),
                       [&](std::string_view p) { return lower.find(p) != std::string::npos; });
}

struct Outcome {
    std::string verdict;  // "available", "registered" or "error"
    std::optional<domain_quorvel::whois::WhoisRecord> record;
    std::string error;  // the failure text when the call threw
};

inline Outcome outcome_of(const std::function<domain_quorvel::whois::WhoisRecord()>& call) {
    Outcome out;
    try {
        out.record = call();
        out.verdict = out.record->domain_name.empty() ? "available" : "registered";
    } catch (const domain_quorvel::whois::WhoisError& e) {
        out.error = e.what();
        out.verdict = contains_checker_phrase(out.error) ? "available" : "error";
    }
    return out;
}

}  // namespace dq_whois_test
