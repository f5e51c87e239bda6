/*
 * Builds one ranked list of candidate names. The generator makes bare names in the chosen style,
 * and the first ALGORITHMIC_NAMES_USED are paired with each TLD. Every full name is scored by a
 * fresh DomainEstimator, then the list is sorted by total score and cut to ALGORITHMIC_NAMES_KEPT.
 */
#include "core/generation/algorithmic.hpp"

#include <algorithm>

namespace domain_quorvel::generation {

std::vector<ScoredName> make_algorithmic_names(DomainGenerator& generator, const std::string& style,
                                               const std::vector<std::string>& keywords,
                                               const std::vector<std::string>& tlds) {
    std::vector<GeneratedDomain> raw;
    // Portmanteau needs two keywords and prefix_suffix one. Compound takes the whole list, even an
    // empty one, so only the first two styles fall back to phonetic names.
    if (style == "portmanteau" && keywords.size() >= 2) {
        raw = generator.generate_portmanteau(keywords[0], keywords[1]);
    } else if (style == "prefix_suffix" && !keywords.empty()) {
        raw = generator.generate_prefix_suffix(keywords[0]);
    } else if (style == "compound") {
        raw = generator.generate_compound(keywords);
    } else {
        // "phonetic", and the styles that cannot work with the keywords given.
        raw = generator.generate_phonetic(ALGORITHMIC_PHONETIC_LENGTH, ALGORITHMIC_PHONETIC_COUNT);
    }
    const std::vector<std::string> endings = tlds.empty() ? std::vector<std::string>{".com"} : tlds;
    // Truncating before pairing bounds the scoring work: 20 names with three TLDs make 60 scored
    // names, and the final cut keeps 30 of them.
    if (raw.size() > ALGORITHMIC_NAMES_USED) raw.resize(ALGORITHMIC_NAMES_USED);

    valuation::DomainEstimator estimator;
    std::vector<ScoredName> names;
    names.reserve(raw.size() * endings.size());
    for (const GeneratedDomain& bare : raw) {
        for (const std::string& tld : endings) {
            ScoredName scored;
            scored.name.domain = bare.domain + tld;
            scored.name.method = bare.method;
            scored.score = estimator.score_domain(scored.name.domain);
            scored.name.score = scored.score.total_score;
            scored.name.estimated_value = scored.score.estimated_value_usd;
            names.push_back(std::move(scored));
        }
    }
    // Stable, so equal scores stay in generation order, with each name's TLDs in the order given.
    std::stable_sort(names.begin(), names.end(), [](const ScoredName& a, const ScoredName& b) {
        return a.score.total_score > b.score.total_score;
    });
    if (names.size() > ALGORITHMIC_NAMES_KEPT) names.resize(ALGORITHMIC_NAMES_KEPT);
    return names;
}

}  // namespace domain_quorvel::generation
