#pragma once
// The brand variant monitor: the domain names that could imitate a brand —
// look-alike characters, typing errors, the brand with a stock prefix or suffix,
// and the brand under other TLDs — each rated by its closeness to the brand,
// and optionally looked up to see which of the closest are already registered.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::generation {

// What DNS said of a variant that resolved: it is delegated (has name servers).
struct VariantDns {
    std::vector<std::string> ns;  // its name servers, lower case, no final dot
    std::vector<std::string> a;   // its addresses, IPv4 then IPv6
    std::vector<std::string> mx;  // its mail exchangers: a name that can receive mail
};

struct BrandVariant {
    std::string domain;  // the variant with its TLD (IDNA A-labels for Unicode look-alikes)
    std::string variant_type;           // "homoglyph", "typo", "prefix", "suffix" or "tld"
    double similarity_score = 0.0;      // 0-100, one decimal
    std::optional<bool> is_registered;  // absent: not looked up, or the lookup failed
    // The permutation family that made it, one of VARIANT_FAMILIES.
    std::string family;
    // Only the wide scan finds it (the monitor's own list does not hold it).
    bool wide_only = false;
    // Set when DNS resolved the name (is_registered is then true). Absent: not
    // resolved, or not asked; DNS never says a name is free.
    std::optional<VariantDns> dns;
    // Who said it is registered or free: "dns", "whois", "rdap"; empty when nobody did.
    std::string source;
};

// The permutation families, in the order of threat in which the wide scan lists
// the variants that only it finds (after the monitor's own list).
inline constexpr std::array<std::string_view, 16> VARIANT_FAMILIES = {
    "homoglyph", "bitsquatting", "transposition", "omission",    "repetition", "replacement",
    "insertion", "vowel-swap",   "addition",      "hyphenation", "subdomain",  "tld-in-name",
    "prefix",    "suffix",       "dictionary",    "tld-swap"};

// The place of `family` in VARIANT_FAMILIES (past the end for an unknown one).
size_t family_rank(std::string_view family);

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

    // The wide scan: every variant of generate_variants, in its order and with
    // its family, then every further permutation family over the same TLDs
    // (VARIANT_FAMILIES order, the most similar first within a family). Unicode
    // look-alikes are written as A-labels; every domain is valid and occurs once.
    // `dictionary` words are put before and after the brand.
    std::vector<BrandVariant> wide_variants(
        std::string_view brand, const std::optional<std::vector<std::string>>& tlds = std::nullopt,
        const std::vector<std::string>& dictionary = {}) const;

    // Closeness of two bare names from their edit distance: 100.0 when equal,
    // 0.0 when either is empty, else (1 - distance / longer length) × 100 to one decimal.
    static double _similarity(std::string_view brand, std::string_view variant);

private:
    LookupFactory lookup_factory_;
};

// The threat group of a variant: 0 registered, 1 not looked up, 2 free.
int registration_group(const BrandVariant& variant);

// The threat order in which the look-alikes are shown: registered first, then
// those not looked up, then free ones; within each group the monitor's own
// variants, most similar first, then those only the wide scan finds, by family
// and most similar first; ties keep their order.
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

// The words of a dictionary file for the wide scan: one word a line, blank lines
// and lines starting with "#" skipped, lower-cased, each word once. Throws
// std::runtime_error with the file and line when it cannot be read or a word
// cannot be part of a domain label.
std::vector<std::string> read_dictionary(const std::string& path);

// Resolves every variant through DNS, `max_in_flight` at once: the NS query, then
// A, AAAA and MX for names that are delegated. A delegated variant gets `dns`,
// is_registered = true and source "dns"; any other answer leaves it as it was.
// `server` is host[:port], or empty for the configured DOMAIN_QUORVEL_DNS_SERVER
// or else the system's resolvers. `progress` hears how many names are done.
// Throws Cancelled once `stop` is cancelled, leaving the variants resolved so far.
struct ResolveOptions {
    std::string server;
    std::size_t max_in_flight = 64;
    std::function<void(size_t done, size_t total)> progress;
    // The first try of each query; the second waits twice as long (tests shorten it).
    std::chrono::milliseconds try_timeout{1000};
};
void resolve_variants(std::vector<BrandVariant>& variants, const ResolveOptions& options,
                      const CancelToken& stop);

}  // namespace domain_quorvel::generation
