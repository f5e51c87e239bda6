#pragma once
// The brand variant monitor: the domain names that could imitate a brand —
// look-alike characters, typing errors, the brand with a stock prefix or suffix,
// and the brand under other TLDs — each rated by its closeness to the brand,
// and optionally looked up to see which of the closest are already registered.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::generation {

struct BrandVariant {
    std::string domain;                 // the variant with its TLD
    std::string variant_type;           // "homoglyph", "typo", "prefix", "suffix" or "tld"
    double similarity_score = 0.0;      // 0-100, one decimal
    std::optional<bool> is_registered;  // absent: not looked up, or the lookup failed
};

// Look-alike characters: each character with its substitutes, in order. Only
// characters a domain label can hold ("@" for "a" would make no name).
inline constexpr std::array<std::pair<char, std::string_view>, 11> _HOMOGLYPHS = {{
    {'o', "0"},
    {'l', "1i"},
    {'i', "1l"},
    {'e', "3"},
    {'a', "4"},
    {'s', "5"},
    {'t', "7"},
    {'b', "8"},
    {'g', "9q"},
    {'0', "o"},
    {'1', "li"},
}};

inline constexpr std::array<std::string_view, 10> _BRAND_PREFIXES = {
    "my", "get", "the", "go", "try", "use", "hey", "real", "true", "best"};

inline constexpr std::array<std::string_view, 10> _BRAND_SUFFIXES = {
    "app", "online", "site", "web", "hq", "now", "pro", "plus", "official", "login"};

// TLDs the variants are built with when the caller names none.
inline constexpr std::array<std::string_view, 5> BRAND_DEFAULT_TLDS = {".com", ".net", ".org",
                                                                       ".io", ".co"};

// The brand itself is always listed under each of these, whatever TLDs were asked for.
inline constexpr std::array<std::string_view, 10> BRAND_SWAP_TLDS = {
    ".com", ".net", ".org", ".io", ".co", ".ai", ".app", ".dev", ".xyz", ".info"};

inline constexpr double PREFIX_SIMILARITY = 60.0;
inline constexpr double SUFFIX_SIMILARITY = 55.0;
inline constexpr double TLD_SIMILARITY = 90.0;

// The brand as the monitor takes it: lower case, blanks removed.
std::string brand_label(std::string_view brand);

// Why the typed `brand` cannot be monitored, or nullopt when it can. The monitor
// takes it in lower case without blanks, and every look-alike is made from that,
// so it must do as the first label of a domain name: a pasted address, a name
// with its TLD or text longer than a label would give nonsense, and a very long
// text would keep the closeness ratings busy for hours.
std::optional<std::string> brand_problem(std::string_view brand);

// How many of the closest variants check_variants looks up.
inline constexpr size_t VARIANT_CHECK_LIMIT = 30;

class BrandMonitor {
public:
    // One availability lookup; may throw.
    using Lookup = std::function<checker::DomainCheckResult(const std::string& domain)>;
    // Makes the lookup for one check_variants call; may throw when no checker can be made.
    using LookupFactory = std::function<Lookup()>;

    // Looks names up with a new availability checker per check_variants call.
    BrandMonitor();
    explicit BrandMonitor(LookupFactory lookup_factory);

    // Every variant, most similar first (equal similarity keeps generation order);
    // each domain once, and only valid domain names (a doubled letter that makes a
    // label too long, a hyphen moved to a label's end, a TLD that is no TLD are
    // left out). An empty or absent TLD list means BRAND_DEFAULT_TLDS.
    std::vector<BrandVariant> generate_variants(
        std::string_view brand,
        const std::optional<std::vector<std::string>>& tlds = std::nullopt) const;

    // The same list with is_registered set for the first VARIANT_CHECK_LIMIT
    // variants, looked up one after another. Never throws.
    std::vector<BrandVariant> check_variants(
        std::string_view brand,
        const std::optional<std::vector<std::string>>& tlds = std::nullopt) const;

    // Closeness of two bare names from their edit distance: 100.0 when equal,
    // 0.0 when either is empty, else (1 - distance / longer length) × 100 to one decimal.
    static double _similarity(std::string_view brand, std::string_view variant);

private:
    LookupFactory lookup_factory_;
};

// The threat group of a variant: 0 registered, 1 not looked up, 2 free.
int registration_group(const BrandVariant& variant);

// The threat order in which the look-alikes are shown: registered first, then
// those not looked up, then free ones; the most similar first within each
// group; ties keep their order.
std::vector<BrandVariant> threat_order(std::vector<BrandVariant> variants);

// Lookups for check_variants, one after another and paced as a batch is: one
// unit of the WHOIS rate limit per name, one of the RDAP limit when WHOIS fails
// (the limiters wait on `options.clock`). `report` hears the number of names
// answered after each answer, and before each wait of a limiter (waiting =
// true). Once `stop` is cancelled, waits and lookups end at once and the lookup
// throws Cancelled, so that the names not yet looked up stay unchecked.
BrandMonitor::LookupFactory paced_lookups(checker::CheckerOptions options, CancelToken stop,
                                          std::function<void(int checked, bool waiting)> report);

// Why a run of lookups waits, and how long it still takes at the WHOIS rate
// limit for `lookups_left` names: "About 2 min left: registries allow 10 WHOIS
// lookups a minute".
std::string lookup_wait_text(int lookups_left);
// The seconds that `lookups_left` lookups take at the WHOIS rate limit.
int lookup_wait_seconds(int lookups_left);

}  // namespace domain_quorvel::generation
