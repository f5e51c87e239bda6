/*
 * Generates and checks the domain names that could imitate a brand. The brand is lower-cased and
 * stripped of blanks. VariantList then collects look-alike, typo, prefix, suffix and TLD-swap
 * candidates, drops repeats and invalid names, and sorts them by edit-distance closeness.
 * check_variants looks up the closest candidates through a Lookup that the monitor's factory
 * builds for each call. paced_lookups supplies such a factory, which spends WHOIS and RDAP
 * rate-limiter units and can be cancelled.
 */
#include "core/generation/brand_monitor.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include <fmt/format.h>

#include "core/checker/rate_limiter.hpp"
#include "core/domain_name.hpp"
#include "core/foundation/config.hpp"
#include "core/generation/code_points.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/unicode.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::generation {
namespace {

constexpr auto logger = &log::named<"domain_quorvel.brand_monitor">;

// Levenshtein distance with two rolling rows.
size_t edit_distance(std::u32string_view a, std::u32string_view b) {
    // Swapping so that b is the shorter string keeps both rows at the shorter length plus one.
    // Distance is symmetric, so the result is unchanged.
    if (a.size() < b.size()) std::swap(a, b);
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t substitution = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, substitution});
        }
        // After each pass prev holds the finished row, so prev[b.size()] is the distance at the
        // end. With both strings empty the loop never runs and the result is 0.
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

double similarity(std::u32string_view brand, std::u32string_view variant) {
    if (brand == variant) return 100.0;
    if (brand.empty() || variant.empty()) return 0.0;
    double longer = static_cast<double>(std::max(brand.size(), variant.size()));
    double distance = static_cast<double>(edit_distance(brand, variant));
    // Example: tesla against tes1a has distance 1 over length 5, giving (1 - 1/5) × 100 = 80.0.
    // etsla needs two edits and scores 60.0.
    return valuation::round_half_even((1.0 - distance / longer) * 100.0, 1);
}

// Decoding after lower-casing lets the blank test and the later edits work on whole code points
// rather than UTF-8 bytes.
std::u32string normalise_brand(std::string_view brand) {
    std::u32string out;
    for (char32_t cp : code_points::decode(code_points::lower(brand))) {
        if (!unicode::is_space(cp)) out.push_back(cp);
    }
    return out;
}

// Only the single-byte entries of _HOMOGLYPHS can match. Any other code point returns an empty
// view, so the homoglyph loop adds nothing for it.
std::string_view substitutes_of(char32_t c) {
    for (const auto& [from, to] : _HOMOGLYPHS) {
        if (static_cast<char32_t>(static_cast<unsigned char>(from)) == c) return to;
    }
    return {};
}

// Builds the variant list: each domain once, under the first kind that made it.
class VariantList {
public:
    explicit VariantList(std::vector<std::string> tlds) : tlds_(std::move(tlds)) {}

    // The name under every requested TLD.
    void add(const std::u32string& name, std::string_view type, std::string_view family,
             double score) {
        // Each TLD is appended directly to the bare encoding, so it must carry its own leading
        // dot.
        std::string bare = code_points::encode(name);
        for (const auto& tld : tlds_) add_domain(bare + tld, type, family, score);
    }
    void add_domain(std::string domain, std::string_view type, std::string_view family,
                    double score) {
        // The domain is recorded before the validity check, so a repeat of a rejected name is
        // dropped here too. Since only the first insertion counts, the earliest kind to produce a
        // domain keeps it.
        if (!seen_.insert(domain).second) return;
        // A variant nobody can register imitates nothing, and it must not reach a lookup.
        if (!domain_name::is_domain_name(domain)) return;
        BrandVariant v{std::move(domain), std::string(type), score, std::nullopt};
        v.family = family;
        out_.push_back(std::move(v));
    }
    // The stable sort keeps generation order among equal scores. The list is moved out, so a later
    // call sees only out_'s moved-from state.
    std::vector<BrandVariant> take() {
        std::stable_sort(out_.begin(), out_.end(), [](const auto& a, const auto& b) {
            return a.similarity_score > b.similarity_score;
        });
        return std::move(out_);
    }

private:
    std::vector<std::string> tlds_;
    std::unordered_set<std::string> seen_;
    std::vector<BrandVariant> out_;
};

}  // namespace

BrandMonitor::BrandMonitor()
    : lookup_factory_([]() -> Lookup {
          // The shared_ptr lets every copy of the returned std::function use one checker, which is
          // created anew each time the factory runs.
          auto checker = std::make_shared<checker::DomainChecker>();
          return [checker](const std::string& domain) { return checker->check_single(domain); };
      }) {}

BrandMonitor::BrandMonitor(LookupFactory lookup_factory)
    : lookup_factory_(std::move(lookup_factory)) {}

double BrandMonitor::_similarity(std::string_view brand, std::string_view variant) {
    return similarity(code_points::decode(brand), code_points::decode(variant));
}

std::vector<BrandVariant> BrandMonitor::generate_variants(
    std::string_view brand, const std::optional<std::vector<std::string>>& tlds) const {
    const std::u32string name = normalise_brand(brand);
    // A brand made only of blanks normalises to empty and yields no variants.
    if (name.empty()) return {};

    std::vector<std::string> tld_list;
    if (tlds && !tlds->empty()) {
        tld_list = *tlds;
    } else {
        tld_list.assign(BRAND_DEFAULT_TLDS.begin(), BRAND_DEFAULT_TLDS.end());
    }
    VariantList variants(std::move(tld_list));
    auto edited = [&](const std::u32string& candidate, std::string_view type,
                      std::string_view family) {
        variants.add(candidate, type, family, similarity(name, candidate));
    };

    // Look-alike characters, one position at a time.
    for (size_t i = 0; i < name.size(); ++i) {
        for (char sub : substitutes_of(name[i])) {
            std::u32string candidate = name;
            candidate[i] = static_cast<unsigned char>(sub);
            edited(candidate, "homoglyph", "homoglyph");
        }
    }
    // Typing errors: a character left out, typed twice, or swapped with the next.
    for (size_t i = 0; i < name.size(); ++i) {
        std::u32string omitted = name.substr(0, i) + name.substr(i + 1);
        // Omissions shorter than two characters are skipped: for ab, neither a nor b is kept.
        if (omitted.size() >= 2) edited(omitted, "typo", "omission");
        // Repeats name[i]: for tesla at i = 0 this is t + tesla = ttesla.
        std::u32string doubled = name.substr(0, i + 1) + name.substr(i);
        edited(doubled, "typo", "repetition");
        // Equal neighbours are skipped because swapping them would reproduce the brand itself.
        if (i + 1 < name.size() && name[i] != name[i + 1]) {
            std::u32string swapped = name;
            std::swap(swapped[i], swapped[i + 1]);
            edited(swapped, "typo", "transposition");
        }
    }
    for (auto prefix : _BRAND_PREFIXES) {
        variants.add(code_points::decode(prefix) + name, "prefix", "prefix", PREFIX_SIMILARITY);
    }
    for (auto suffix : _BRAND_SUFFIXES) {
        variants.add(name + code_points::decode(suffix), "suffix", "suffix", SUFFIX_SIMILARITY);
    }
    const std::string bare = code_points::encode(name);
    // add_domain bypasses the requested TLDs, so these swaps use BRAND_SWAP_TLDS whatever was
    // asked. Because they come last, they lose any domain that an earlier kind already produced.
    for (auto tld : BRAND_SWAP_TLDS)
        variants.add_domain(bare + std::string(tld), "tld", "tld-swap", TLD_SIMILARITY);
    return variants.take();
}

std::vector<BrandVariant> BrandMonitor::check_variants(
    std::string_view brand, const std::optional<std::vector<std::string>>& tlds) const {
    std::vector<BrandVariant> variants = generate_variants(brand, tlds);
    if (variants.empty()) return variants;
    Lookup lookup;
    try {
        // A factory that throws, or that returns an empty Lookup, leaves the whole list unchecked
        // instead of failing the call.
        if (lookup_factory_) lookup = lookup_factory_();
        if (!lookup) throw std::runtime_error("no availability checker");
    } catch (const std::exception& e) {
        logger().debug("Variant checking failed: {}", e.what());
        return variants;
    }
    // The variants are sorted by similarity, so the limit spends its lookups on the closest ones.
    const size_t n = std::min(VARIANT_CHECK_LIMIT, variants.size());
    for (size_t i = 0; i < n; ++i) {
        auto& v = variants[i];
        try {
            auto result = lookup(v.domain);
            v.is_registered = result.status == checker::DomainStatus::REGISTERED;
            // Only a definite registered or available answer records its source; any other status
            // leaves source as it was.
            if (result.status == checker::DomainStatus::REGISTERED ||
                result.status == checker::DomainStatus::AVAILABLE)
                v.source = result.source;
        } catch (const std::exception& e) {
            // A failed lookup leaves that variant's fields as they were and does not stop the
            // remaining lookups.
            logger().debug("Variant check failed for {}: {}", v.domain, e.what());
        }
    }
    return variants;
}

int registration_group(const BrandVariant& variant) {
    if (!variant.is_registered) return 1;
    return *variant.is_registered ? 0 : 2;
}

std::vector<BrandVariant> threat_order(std::vector<BrandVariant> variants) {
    std::stable_sort(variants.begin(), variants.end(), [](const BrandVariant& a, const BrandVariant& b) {
        const int ga = registration_group(a), gb = registration_group(b);
        if (ga != gb) return ga < gb;
        // When exactly one of the two is wide-only, returning b.wide_only puts the monitor's own
        // variant first. Family rank applies only between two wide-only variants.
        if (a.wide_only != b.wide_only) return b.wide_only;
        if (a.wide_only) {
            const size_t fa = family_rank(a.family), fb = family_rank(b.family);
            if (fa != fb) return fa < fb;
        }
        return a.similarity_score > b.similarity_score;
    });
    return variants;
}

BrandMonitor::LookupFactory paced_lookups(checker::CheckerOptions options, CancelToken stop,
                                          std::function<void(int checked, bool waiting)> report) {
    return [options = std::move(options), stop, report = std::move(report)]() -> BrandMonitor::Lookup {
        // Each factory call builds its own checker and limiters, so pacing and the checked count
        // start fresh for every check_variants run.
        auto checker = std::make_shared<checker::DomainChecker>(options);
        auto whois = std::make_shared<checker::RateLimiter>(config::WHOIS_RATE_LIMIT, config::WHOIS_RATE_WINDOW,
                                                            options.clock);
        auto rdap = std::make_shared<checker::RateLimiter>(config::RDAP_RATE_LIMIT, config::RDAP_RATE_WINDOW,
                                                           options.clock);
        // The count is held through a pointer because the lookup is copied into std::function, and
        // all copies must count together.
        auto checked = std::make_shared<int>(0);
        return [=](const std::string& domain) {
            // try_acquire comes first so that report hears of a wait only when one is needed. A
            // false result from acquire means stop was cancelled during the wait.
            const auto take = [&](checker::RateLimiter& limiter) {
                if (limiter.try_acquire()) return;
                if (report) report(*checked, true);
                if (!limiter.acquire(stop)) throw Cancelled();
            };
            take(*whois);
            checker::DomainCheckResult result = checker->_check_whois(domain, stop);
            // RDAP, with its own rate unit, is tried only when WHOIS gave an error and no stop was
            // requested. after_rdap combines the WHOIS result with the RDAP one.
            if (result.status == checker::DomainStatus::ERROR && !stop.stop_requested()) {
                take(*rdap);
                result = checker::after_rdap(std::move(result), checker->_check_rdap(domain, stop));
            }
            // Checking stop after the lookup discards an answer that arrived after cancellation,
            // so that answer is neither counted nor reported.
            if (stop.stop_requested()) throw Cancelled();
            if (report) report(++*checked, false);
            return result;
        };
    };
}

namespace {

// "2 min", "1 min 54 s", "42 s".
std::string duration_text(int seconds) {
    // Under a minute shows seconds alone, and whole minutes drop the seconds: 120 gives 2 min and
    // 114 gives 1 min 54 s.
    if (seconds < 60) return fmt::format("{} s", seconds);
    if (seconds % 60 == 0) return fmt::format("{} min", seconds / 60);
    return fmt::format("{} min {} s", seconds / 60, seconds % 60);
}

}  // namespace

int lookup_wait_seconds(int lookups_left) {
    // Each name still to look up needs one more unit of the WHOIS limit.
    const double per_lookup = config::WHOIS_RATE_WINDOW / config::WHOIS_RATE_LIMIT;
    // Negative counts clamp to zero, and adding 0.5 before truncation rounds to the nearest
    // second.
    return static_cast<int>(std::max(lookups_left, 0) * per_lookup + 0.5);
}

std::string lookup_wait_text(int lookups_left) {
    const int left = lookup_wait_seconds(lookups_left);
    return fmt::format("About {} left: registries allow {} WHOIS lookups a minute", duration_text(left),
                       config::WHOIS_RATE_LIMIT);
}

std::string brand_label(std::string_view brand) { return code_points::encode(normalise_brand(brand)); }

std::optional<std::string> brand_problem(std::string_view brand) {
    const std::string label = brand_label(brand);
    if (label.empty()) return "it is empty";
    // This check runs before label validation so that a name with a TLD gets this clearer message.
    if (label.find('.') != std::string::npos) return "give the name without a TLD, such as tesla";
    if (auto problem = domain_name::invalid_reason(label, {.require_dot = false})) return problem;
    // A brand half in one script and half in another is itself a look-alike:
    // its variants would imitate nothing anybody types.
    if (auto mixed = domain_name::mixed_scripts(label)) {
        // Keeps the text from the last " mixes " onward and puts "it" before it. A message without
        // that phrase is returned unchanged.
        const size_t mixes = mixed->rfind(" mixes ");
        if (mixes != std::string::npos) return "it" + mixed->substr(mixes) + "; type it in one script";
        return *mixed;
    }
    return std::nullopt;
}

}  // namespace domain_quorvel::generation
