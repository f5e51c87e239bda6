#pragma once
// The value estimator: a score from 0 to 100, a dollar estimate and an
// investment rating for a domain name, from the text of the name alone. No
// network, no database, no randomness: the same name always gets the same result.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/money.hpp"

namespace domain_quorvel::valuation {

// Quality score per TLD (with its dot); a TLD not in the table scores UNLISTED_TLD_SCORE.
inline constexpr std::array<std::pair<std::string_view, int>, 15> TLD_SCORES = {{
    {".com", 100},
    {".ai", 90},
    {".io", 85},
    {".co", 75},
    {".net", 70},
    {".org", 65},
    {".dev", 60},
    {".app", 55},
    {".me", 50},
    {".xyz", 30},
    {".tech", 35},
    {".info", 25},
    {".online", 20},
    {".store", 20},
    {".site", 20},
}};
inline constexpr double UNLISTED_TLD_SCORE = 15.0;

// The table score of a TLD, or nothing when the TLD is not listed (case matters).
std::optional<int> tld_table_score(std::string_view tld);

// Keywords that raise a name's value. Their order decides which matches a
// reason names.
inline constexpr std::array<std::string_view, 44> HIGH_VALUE_KEYWORDS = {
    "ai",   "cloud", "tech",  "data",  "crypto", "finance", "health", "pay",   "shop",
    "auto", "smart", "green", "learn", "code",   "meta",    "cyber",  "block", "web",
    "app",  "hub",   "lab",   "pro",   "dev",    "bit",     "net",    "api",   "bot",
    "zen",  "max",   "one",   "link",  "gen",    "fast",    "core",   "base",  "flow",
    "mind", "nexus", "pulse", "stack", "node",   "grid",    "edge",   "nova",
};

// The scores' rounding (exact ties to the even digit).
using money::round_half_even;

// The double with exactly `decimals` decimals, ties to even on the exact value.
std::string format_fixed(double value, int decimals);

// The colour a score is shown in: "green" from 70, "yellow" from 50, else "red".
std::string_view score_color(double score);

// The facts behind the five sub-scores, kept compact so that scoring stays
// cheap; DomainScore::breakdown() turns them into words.
struct ScoreReasons {
    std::uint64_t keyword_matches = 0;    // bit i: HIGH_VALUE_KEYWORDS[i] occurs
    std::uint32_t length_chars = 0;       // characters of the label part
    std::uint32_t max_consonant_run = 0;  // longest run of consonants
    std::int8_t exact_keyword = -1;       // the keyword the whole label equals, or -1
    std::uint8_t pronounceability = 0;    // PRON_* flags
    std::uint8_t brandability = 0;        // BRAND_* flags
    bool scored = false;                  // false for a record the estimator did not fill

    static constexpr std::uint8_t PRON_EMPTY = 1;
    static constexpr std::uint8_t PRON_NO_LETTERS = 2;
    static constexpr std::uint8_t PRON_BALANCED = 4;
    static constexpr std::uint8_t PRON_POOR_BALANCE = 8;
    static constexpr std::uint8_t PRON_CONSONANT_RUN = 16;  // a run of 4 or more
    static constexpr std::uint8_t PRON_SMOOTH = 32;

    static constexpr std::uint8_t BRAND_HYPHENS = 1;
    static constexpr std::uint8_t BRAND_NUMBERS = 2;
    static constexpr std::uint8_t BRAND_CONSONANT_START = 4;
    static constexpr std::uint8_t BRAND_SHORT_CLEAN = 8;
    static constexpr std::uint8_t BRAND_ALPHABETIC = 16;
    static constexpr std::uint8_t BRAND_SPECIAL = 32;
};

// The result of scoring one name.
struct DomainScore {
    std::string domain;                // the name as passed in
    double total_score = 0.0;          // weighted total, 0 to 100, one decimal
    double estimated_value_usd = 0.0;  // dollar estimate
    int investment_rating = 0;         // 1 to 10
    double length_score = 0.0;         // sub-scores, 0 to 100 (whole numbers)
    double tld_score = 0.0;
    double keyword_score = 0.0;
    double pronounceability_score = 0.0;
    double brandability_score = 0.0;
    ScoreReasons reasons;

    // One entry per sub-score, in the order "Length", "TLD Quality", "Keywords",
    // "Pronounceability", "Brandability"; each value "{score}/100 - {reason}",
    // e.g. "75/100 - short (7 chars) - good". Empty for a record not filled by
    // the estimator.
    std::vector<std::pair<std::string, std::string>> breakdown() const;
    // The breakdown entry of one key ("Length", ...); empty when there is none.
    std::string breakdown_entry(std::string_view key) const;
};

// Scores names. Keeps no state: create one wherever it is needed.
class DomainEstimator {
public:
    // Never fails, whatever the text; callers pass names normalised by parse_domain.
    DomainScore score_domain(std::string_view domain) const;

    // Every name scored, best total first; equal totals keep their input order.
    std::vector<DomainScore> compare_domains(const std::vector<std::string>& domains) const;

private:
    // The dollar estimate from the total and the TLD's factor (2 for .com, ...).
    static double estimate_value_(double total, double tld_factor);
    static int investment_rating_(double total);
};

}  // namespace domain_quorvel::valuation
