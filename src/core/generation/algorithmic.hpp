#pragma once
// An algorithmic run: the generator's names in one style, each with the TLDs
// asked for, scored by the estimator and ranked best first. The window's
// algorithmic tab and the terminal's `generate` make their lists here.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/generation/generator.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::generation {

// The styles of a run, in the order they are offered.
inline constexpr std::array<std::string_view, 4> ALGORITHMIC_STYLES = {"phonetic", "portmanteau",
                                                                       "prefix_suffix", "compound"};

// How many generated names a run scores (each with every TLD), and how many it keeps.
inline constexpr std::size_t ALGORITHMIC_NAMES_USED = 20;
inline constexpr std::size_t ALGORITHMIC_NAMES_KEPT = 30;
// Phonetic names: their length and how many a run asks for.
inline constexpr int ALGORITHMIC_PHONETIC_LENGTH = 6;
inline constexpr int ALGORITHMIC_PHONETIC_COUNT = 20;

// One name of a run with its full score.
struct ScoredName {
    GeneratedDomain name;  // the full name, its method, score and value
    valuation::DomainScore score;
};

// The run: raw names of `style` from `keywords` (phonetic names where the style
// cannot work with them: portmanteau with fewer than two keywords, an unknown
// style), each of the first ALGORITHMIC_NAMES_USED with each of `tlds` (".com"
// when none), scored, best first (ties keep their order), at most ALGORITHMIC_NAMES_KEPT.
std::vector<ScoredName> make_algorithmic_names(DomainGenerator& generator, const std::string& style,
                                               const std::vector<std::string>& keywords,
                                               const std::vector<std::string>& tlds);

}  // namespace domain_quorvel::generation
