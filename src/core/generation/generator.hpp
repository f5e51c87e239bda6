#pragma once
// The algorithmic name generator: candidate second-level names made without any
// outside service — random pronounceable names, blends of two words, a keyword
// with a stock prefix or suffix, and pairs of keywords. Names come back bare (no
// TLD); the caller adds TLDs and fills in the score and value.

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace domain_quorvel::generation {

struct GeneratedDomain {
    std::string domain;  // bare as generated; the full name once the caller adds a TLD
    std::string method;  // "phonetic", "portmanteau", "prefix", "suffix" or "compound"
    double score = 0.0;
    double estimated_value = 0.0;

    bool operator==(const GeneratedDomain&) const = default;
};

inline constexpr std::string_view _CONSONANTS = "bcdfghjklmnprstvwz";
inline constexpr std::string_view _VOWELS = "aeiou";

inline constexpr std::array<std::string_view, 18> _PREFIXES = {
    "go",  "my",    "get",   "try",   "use",  "be",   "re",   "un",   "pro",
    "neo", "super", "ultra", "hyper", "meta", "omni", "auto", "ever", "all",
};

inline constexpr std::array<std::string_view, 20> _SUFFIXES = {
    "ly",  "ify", "hub", "lab", "box", "bit", "io",    "ai",   "fy",   "zen",
    "app", "hq",  "now", "up",  "co",  "dev", "stack", "flow", "base", "cloud",
};

class DomainGenerator {
public:
    // A generator whose random names differ on every start of the program.
    DomainGenerator();
    // A generator that repeats the same random names for the same seed.
    explicit DomainGenerator(std::uint64_t seed);

    // Up to `count` distinct random names of exactly `length` letters, alternating
    // consonants and vowels; fewer when count × 20 attempts run out.
    std::vector<GeneratedDomain> generate_phonetic(int length = 6, int count = 10);

    // At most 20 distinct blends of the two words, 4 to 12 characters long.
    std::vector<GeneratedDomain> generate_portmanteau(std::string_view word1,
                                                      std::string_view word2) const;

    // Every stock prefix + keyword, then keyword + every stock suffix, up to 15
    // characters each: at most 38 names.
    std::vector<GeneratedDomain> generate_prefix_suffix(std::string_view keyword) const;

    // Every ordered pair of different keywords joined, 4 to 15 characters: at most 30.
    std::vector<GeneratedDomain> generate_compound(const std::vector<std::string>& keywords) const;

    // One random name of `length` letters.
    std::string _make_cvcv(int length);

private:
    std::mt19937_64 engine_;
};

}  // namespace domain_quorvel::generation
