/*
 * Builds candidate names either at random or from keywords, measuring every length in code points
 * after decode. The keyword methods push their candidates through a Collector. The Collector keeps
 * the first occurrence of each UTF-8 name and stops accepting once its limit is reached, so
 * earlier loops win when the limit cuts the list. Only the phonetic method draws from engine_,
 * which is why it alone is not const.
 */
#include "core/generation/generator.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_set>

#include "core/generation/code_points.hpp"

namespace domain_quorvel::generation {
namespace {

constexpr size_t PORTMANTEAU_LIMIT = 20;
constexpr size_t COMPOUND_LIMIT = 30;
constexpr size_t PREFIX_SUFFIX_MAX_LEN = 15;

// A seed that differs between starts and between generators of one run.
std::uint64_t fresh_seed() {
    // This counter is shared by all generators in the process, so two generators built within one
    // clock tick still get different seeds.
    static std::atomic<std::uint64_t> counter{0};
    std::random_device device;
    // Two draws from the device fill the 64 bits; the clock and the counter are mixed in below.
    std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    seed ^= static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // The constant is odd, so distinct counter values give distinct products modulo 2^64.
    seed ^= (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
    return seed;
}

// Collects names in order, skipping repeats.
class Collector {
public:
    explicit Collector(size_t limit) : limit_(limit) {}

    bool full() const { return out_.size() >= limit_; }
    void add(std::u32string_view name, std::string_view method) {
        if (full()) return;
        std::string text = code_points::encode(name);
        // Repeats are judged on the UTF-8 text, and the first method to offer a name keeps it.
        if (!seen_.insert(text).second) return;
        out_.push_back({std::move(text), std::string(method)});
    }
    std::vector<GeneratedDomain> take() { return std::move(out_); }

private:
    size_t limit_;
    std::unordered_set<std::string> seen_;
    std::vector<GeneratedDomain> out_;
};

}  // namespace

DomainGenerator::DomainGenerator() : engine_(fresh_seed()) {}

DomainGenerator::DomainGenerator(std::uint64_t seed) : engine_(seed) {}

std::string DomainGenerator::_make_cvcv(int length) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<size_t> consonant(0, _CONSONANTS.size() - 1);
    std::uniform_int_distribution<size_t> vowel(0, _VOWELS.size() - 1);
    // About 70% of names start with a consonant. Consonants then fill the even places and vowels
    // the odd ones, or the reverse.
    const bool starts_with_consonant = unit(engine_) > 0.3;
    std::string name;
    // max keeps the reserve valid for a negative length, which also yields an empty name.
    name.reserve(static_cast<size_t>(std::max(length, 0)));
    for (int i = 0; i < length; ++i) {
        bool even = i % 2 == 0;
        if (even == starts_with_consonant) {
            name += _CONSONANTS[consonant(engine_)];
        } else {
            name += _VOWELS[vowel(engine_)];
        }
    }
    return name;
}

std::vector<GeneratedDomain> DomainGenerator::generate_phonetic(int length, int count) {
    std::vector<GeneratedDomain> out;
    if (length < 1 || count < 1) return out;
    std::unordered_set<std::string> seen;
    // This is computed in long long so that count × 20 cannot overflow int. A short length also
    // caps the result: length 1 has only 23 possible names (18 consonants, 5 vowels), so asking
    // for 30 returns at most 23 after 600 attempts.
    const long long max_attempts = static_cast<long long>(count) * 20;
    for (long long attempts = 0; out.size() < static_cast<size_t>(count) && attempts < max_attempts;
         ++attempts) {
        std::string name = _make_cvcv(length);
        if (seen.insert(name).second) out.push_back({std::move(name), "phonetic"});
    }
    return out;
}

std::vector<GeneratedDomain> DomainGenerator::generate_portmanteau(std::string_view word1,
                                                                   std::string_view word2) const {
    const std::u32string w1 = code_points::decode(code_points::normalise(word1));
    const std::u32string w2 = code_points::decode(code_points::normalise(word2));
    if (w1.empty() || w2.empty()) return {};

    Collector names(PORTMANTEAU_LIMIT);
    auto offer = [&](const std::u32string& candidate) {
        // Lengths count code points, not bytes.
        if (candidate.size() >= 4 && candidate.size() <= 12) names.add(candidate, "portmanteau");
    };
    // Cut and join: word 1 keeps at least two letters and loses at least its last;
    // word 2 keeps at least its last two.
    const size_t b_end = std::max<size_t>(1, w2.size() - 1);
    // a stops one short of w1's length, so at least w1's last character is cut. A w1 of two
    // characters or fewer gives no cut-and-join names.
    for (size_t a = 2; a < w1.size() && !names.full(); ++a) {
        for (size_t b = 0; b < b_end && !names.full(); ++b) {
            offer(w1.substr(0, a) + w2.substr(b));
        }
    }
    // Meet on a shared letter.
    for (size_t i = 1; i < w1.size() && !names.full(); ++i) {
        for (size_t j = 0; j < w2.size() && !names.full(); ++j) {
            // The shared letter appears once, taken from w2: "motor" and "hotel" meet at "o" as
            // "motel".
            if (w1[i] == w2[j]) offer(w1.substr(0, i) + w2.substr(j));
        }
    }
    return names.take();
}

std::vector<GeneratedDomain> DomainGenerator::generate_prefix_suffix(
    std::string_view keyword) const {
    const std::u32string word = code_points::decode(code_points::normalise(keyword));
    if (word.empty()) return {};
    // The limit equals the number of stock words, so the collector never cuts this list; only the
    // length test and repeats shorten it.
    Collector names(_PREFIXES.size() + _SUFFIXES.size());
    auto offer = [&](const std::u32string& candidate, std::string_view method) {
        if (candidate.size() <= PREFIX_SUFFIX_MAX_LEN) names.add(candidate, method);
    };
    for (auto prefix : _PREFIXES) offer(code_points::decode(prefix) + word, "prefix");
    for (auto suffix : _SUFFIXES) offer(word + code_points::decode(suffix), "suffix");
    return names.take();
}

std::vector<GeneratedDomain> DomainGenerator::generate_compound(
    const std::vector<std::string>& keywords) const {
    std::vector<std::u32string> words;
    for (const auto& k : keywords) {
        std::string w = code_points::normalise(k);
        if (!w.empty()) words.push_back(code_points::decode(w));
    }
    if (words.size() < 2) return {};
    Collector names(COMPOUND_LIMIT);
    for (size_t i = 0; i < words.size() && !names.full(); ++i) {
        for (size_t j = 0; j < words.size() && !names.full(); ++j) {
            // Only the same position is skipped, so a keyword given twice is joined with itself.
            if (i == j) continue;
            std::u32string candidate = words[i] + words[j];
            if (candidate.size() >= 4 && candidate.size() <= 15) names.add(candidate, "compound");
        }
    }
    return names.take();
}

}  // namespace domain_quorvel::generation
