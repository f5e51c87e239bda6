// The wide scan of the brand monitor: every permutation family that look-alike
// scanners use, beyond the monitor's own list.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>

#include "core/domain_name.hpp"
#include "core/foundation/unicode.hpp"
#include "core/generation/brand_glyphs.hpp"
#include "core/generation/brand_monitor.hpp"
#include "core/generation/code_points.hpp"

namespace domain_quorvel::generation {
namespace {

// A brand whose look-alikes would run past this many labels (a long brand of
// many repeated letters) keeps the first ones found.
constexpr size_t MAX_LOOK_ALIKES = 6'000;

// The most words a dictionary may hold.
constexpr size_t MAX_DICTIONARY_WORDS = 10'000;

// Extends the brand monitor's own variant list with every family in VARIANT_FAMILIES, and loads
// the word list that the dictionary family joins to the brand. wide_variants first marks each
// domain of the narrow list as seen, then runs the families in order: each family calls start,
// feeds labels into a WideList, and calls finish. WideList writes every label under every TLD,
// drops repeats and invalid names, and appends a family's variants, sorted by score, behind the
// earlier ones. The seen set is shared across all families, so a domain that two families produce
// belongs to the one that comes first in VARIANT_FAMILIES.
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// The variants of one family, then their place in the whole list.
class WideList {
public:
    // The brand is encoded to UTF-8 once here, because every measured score compares a label's
    // UTF-8 text against it. Each TLD is later appended to a label verbatim, with no dot added.
    WideList(std::u32string brand, std::vector<std::string> tlds)
        : brand_text_(code_points::encode(brand)), tlds_(std::move(tlds)) {}

    // A domain the list already holds under another form.
    void seen(const std::string& domain) {
        // Both forms are recorded because add converts a non-ASCII label to its ASCII form before
        // add_domain sees it. Without the second insert, a Unicode domain from the narrow list
        // would come back as its ASCII twin.
        seen_.insert(domain);
        seen_.insert(domain_name::ascii_form(domain));
    }
    // This only sets the family and type stamped on later variants and does not flush pending_.
    // Without a finish first, the previous family's variants would be sorted together with the
    // next family's.
    void start(std::string_view family, std::string_view type) {
        family_ = family;
        type_ = type;
    }
    // `label` under every TLD, rated by its closeness to the brand.
    void add(const std::u32string& label) { add(label, std::nullopt); }
    void add(const std::u32string& label, std::optional<double> score) {
        std::string text = code_points::encode(label);
        // The score is measured before the ASCII conversion below, so closeness is judged on the
        // characters as written. A score passed in by the caller, as the prefix, suffix and
        // dictionary families do, skips this step.
        if (!score) score = BrandMonitor::_similarity(brand_text_, text);
        if (!is_ascii(text)) text = domain_name::ascii_form(text);
        // One score serves every TLD of a label.
        for (const auto& tld : tlds_) add_domain(text + tld, *score);
    }
    void add_domain(std::string domain, double score) {
        // The domain is remembered before the validity test, so an invalid one is also rejected at
        // once on any later try. A domain keeps the family and type of whichever call added it
        // first.
        if (!seen_.insert(domain).second) return;
        // Names that fail the check are dropped without notice.
        if (!domain_name::is_domain_name(domain)) return;
        BrandVariant v;
        v.domain = std::move(domain);
        v.variant_type = type_;
        v.similarity_score = score;
        v.family = family_;
        v.wide_only = true;
        pending_.push_back(std::move(v));
    }
    // Ends the family: its variants, most similar first, after those before it.
    void finish(std::vector<BrandVariant>& out) {
        // Sorted by descending score. The stable sort keeps equal scores in generation order, so a
        // fixed-score family such as prefix stays exactly as generated.
        std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
            return a.similarity_score > b.similarity_score;
        });
        std::move(pending_.begin(), pending_.end(), std::back_inserter(out));
        // Emptied so that the moved-from elements are not carried into the next family's batch.
        pending_.clear();
    }
    const std::vector<std::string>& tlds() const { return tlds_; }

private:
    std::string brand_text_;
    std::vector<std::string> tlds_;
    std::unordered_set<std::string> seen_;
    std::string family_, type_;
    std::vector<BrandVariant> pending_;
};

// True only for lower-case ASCII letters and digits; upper case, the hyphen and every non-ASCII
// code point fail.
bool is_key(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'); }

// One round of look-alikes of `label`: one source written as one of its
// look-alikes, for a single character source at every run of its places in turn
// (the first "a" of "amazon", the second, or both), for a longer one at each
// place alone. Ends early once `emit` answers false.
template <typename Emit>
void look_alike_round(const std::u32string& label, std::span<const glyphs::LookAlike> table,
                      Emit&& emit) {
    std::vector<size_t> places;
    for (const auto& [from, to] : table) {
        places.clear();
        // Searching again from the end of the match means overlapping matches are not counted:
        // "aaa" holds one "aa", at place 0.
        for (size_t at = label.find(from); at != std::u32string::npos;
             at = label.find(from, at + from.size())) {
            places.push_back(at);
        }
        if (places.empty()) continue;
        // A source of several characters is replaced at one place per label, never at several at
        // once.
        if (from.size() > 1) {
            for (size_t at : places) {
                std::u32string out = label;
                out.replace(at, from.size(), to);
                if (!emit(std::move(out))) return;
            }
            continue;
        }
        // For a one-character source, every unbroken run of places is replaced together, so k
        // places give k(k+1)/2 labels. "banana" with "a" at 1, 3 and 5 gives the runs {1}, {1,3},
        // {1,3,5}, {3}, {3,5} and {5}: six labels. The first and third place without the second is
        // never made.
        for (size_t first = 0; first < places.size(); ++first) {
            for (size_t last = first; last < places.size(); ++last) {
                std::u32string out;
                out.reserve(label.size() + (last - first + 1) * to.size());
                size_t copied = 0;
                for (size_t k = first; k <= last; ++k) {
                    out.append(label, copied, places[k] - copied);
                    out.append(to);
                    // Skipping exactly one character holds because this branch only sees
                    // single-character sources.
                    copied = places[k] + 1;
                }
                out.append(label, copied);
                // A false answer stops the whole round, not only the current source.
                if (!emit(std::move(out))) return;
            }
        }
    }
}

void add_look_alikes(WideList& list, const std::u32string& brand) {
    // Seeding with the brand keeps it out of its own look-alikes and counts it against the cap, so
    // at most MAX_LOOK_ALIKES - 1 labels are added.
    std::unordered_set<std::u32string> made{brand};
    std::vector<std::u32string> first_round;
    // False once the list is full.
    auto keep = [&](std::u32string label, std::vector<std::u32string>* round) {
        // Once the cap is reached, every later call answers false, so each remaining round ends at
        // its first label. The whole-name twins below ignore the answer and are simply not added.
        if (made.size() >= MAX_LOOK_ALIKES) return false;
        // A repeat is skipped but answers true, so the round goes on.
        if (!made.insert(label).second) return true;
        list.add(label);
        // Only first-round labels are collected. The other callers pass null, which also leaves
        // first_round unchanged while the last loop walks it.
        if (round) round->push_back(std::move(label));
        return true;
    };
    look_alike_round(brand, glyphs::look_alikes(),
                     [&](std::u32string label) { return keep(std::move(label), &first_round); });
    // One further letter with a mark, or a Cyrillic or Greek one, in one or more places.
    look_alike_round(brand, glyphs::lone_look_alikes(),
                     [&](std::u32string label) { return keep(std::move(label), nullptr); });
    // The whole name in Cyrillic or Greek letters, where each letter has a twin.
    for (std::string_view script : {"cyrillic", "greek"}) {
        std::u32string twin = brand;
        // whole starts true only if the brand has at least one letter a to z, so a brand made only
        // of digits and hyphens yields no twin.
        bool whole = std::any_of(brand.begin(), brand.end(),
                                 [](char32_t c) { return c >= U'a' && c <= U'z'; });
        for (char32_t& c : twin) {
            if (c < U'a' || c > U'z') continue;
            const char32_t letter = glyphs::script_twin(script, c);
            // A single letter with no twin in this script rules out the whole name, and the zero
            // written into twin is never used. Digits and hyphens stay as written.
            if (letter == 0) whole = false;
            c = letter;
        }
        if (whole) keep(twin, nullptr);
    }
    // Two look-alikes at once: "rn" for "m" and "ạ" for "a" in the same name.
    for (const auto& label : first_round) {
        // The same table runs again over each first-round label. This can place a second
        // look-alike beside the first, or extend the same swap to more places; labels already made
        // are dropped by keep.
        look_alike_round(label, glyphs::look_alikes(),
                         [&](std::u32string second) { return keep(std::move(second), nullptr); });
    }
}

void add_bit_flips(WideList& list, const std::u32string& brand) {
    for (size_t i = 0; i < brand.size(); ++i) {
        // Non-ASCII characters are skipped. For ASCII ones, flipping bit 7 gives a value above
        // 0x7F, which the filter below always rejects.
        if (brand[i] > 0x7F) continue;
        for (unsigned bit = 0; bit < 8; ++bit) {
            const char32_t flipped = brand[i] ^ (char32_t{1} << bit);
            // Only a lower-case letter, a digit or a hyphen survives. For example, "a" (0x61)
            // flips to "c", "e", "i" and "q" through bits 1 to 4, while bits 0, 5, 6 and 7 give
            // "`", "A", "!" and 0xE1.
            if (!is_key(flipped) && flipped != U'-') continue;
            std::u32string label = brand;
            label[i] = flipped;
            list.add(label);
        }
    }
}

void add_typing_slips(WideList& list, const std::u32string& brand, std::string_view family) {
    const size_t n = brand.size();
    if (family == "transposition") {
        for (size_t i = 0; i + 1 < n; ++i) {
            // Swapping two equal neighbours would give back the brand.
            if (brand[i] == brand[i + 1]) continue;
            std::u32string label = brand;
            std::swap(label[i], label[i + 1]);
            list.add(label);
        }
    } else if (family == "omission") {
        // The n > 1 test keeps a one-character brand from yielding an empty label.
        for (size_t i = 0; i < n && n > 1; ++i) list.add(brand.substr(0, i) + brand.substr(i + 1));
    } else if (family == "repetition") {
        // Character i is doubled: for "abc", i = 0 gives "a" + "abc" = "aabc".
        for (size_t i = 0; i < n; ++i) list.add(brand.substr(0, i + 1) + brand.substr(i));
    } else if (family == "replacement" || family == "insertion") {
        for (size_t i = 0; i < n; ++i) {
            // Only letters and digits are looked up for neighbour keys, and this test also keeps
            // the cast to char below within ASCII.
            if (!is_key(brand[i])) continue;
            for (char key : glyphs::neighbour_keys(static_cast<char>(brand[i]))) {
                const std::u32string k(1, static_cast<char32_t>(key));
                if (family == "replacement") {
                    list.add(brand.substr(0, i) + k + brand.substr(i + 1));
                } else {
                    // Insertion puts each neighbour key both before and after character i. Labels
                    // that come out equal are dropped by the list's repeat check.
                    list.add(brand.substr(0, i) + k + brand.substr(i));
                    list.add(brand.substr(0, i + 1) + k + brand.substr(i + 1));
                }
            }
        }
    } else if (family == "vowel-swap") {
        // "y" counts as a vowel here, so a brand's "y" can be swapped and any vowel can become
        // "y".
        constexpr std::u32string_view vowels = U"aeiouy";
        for (size_t i = 0; i < n; ++i) {
            if (vowels.find(brand[i]) == std::u32string_view::npos) continue;
            for (char32_t v : vowels) {
                if (v == brand[i]) continue;
                std::u32string label = brand;
                label[i] = v;
                list.add(label);
            }
        }
    } else if (family == "addition") {
        // Each letter and digit is appended once: 36 labels before TLDs.
        for (char32_t c = U'a'; c <= U'z'; ++c) list.add(brand + c);
        for (char32_t c = U'0'; c <= U'9'; ++c) list.add(brand + c);
    } else if (family == "hyphenation") {
        // A hyphen goes between every pair of neighbours, never at either end: n - 1 labels.
        for (size_t i = 1; i < n; ++i) list.add(brand.substr(0, i) + U'-' + brand.substr(i));
    } else if (family == "subdomain") {
        // The dot makes a subdomain once a TLD is added: "tesla" with i = 1 gives "t.esla", which
        // becomes "t.esla.com" under ".com".
        for (size_t i = 1; i < n; ++i) list.add(brand.substr(0, i) + U'.' + brand.substr(i));
    }
}

// The TLD's labels run together: "com" for ".com", "couk" for ".co.uk".
std::u32string tld_letters(std::string_view tld) {
    std::u32string out;
    for (char32_t c : code_points::decode(tld)) {
        // Every dot is dropped wherever it falls, not only a leading one.
        if (c != U'.') out.push_back(c);
    }
    return out;
}

// The brand with `word` before or after it, joined and with a hyphen; for a
// brand of hyphenated parts also each part replaced by the word.
void add_words(WideList& list, const std::u32string& brand, const std::u32string& word, bool before,
               double score) {
    // An empty word would give back the brand itself, or the brand behind a bare hyphen.
    if (word.empty()) return;
    if (before) {
        list.add(word + brand, score);
        list.add(word + U'-' + brand, score);
    } else {
        list.add(brand + word, score);
        list.add(brand + U'-' + word, score);
    }
    // Walks the hyphen-separated parts. After the last part, start reaches brand.size() + 1, which
    // ends the loop.
    for (size_t start = 0; start <= brand.size();) {
        size_t hyphen = brand.find(U'-', start);
        if (hyphen == std::u32string::npos) hyphen = brand.size();
        // A part is replaced only when the brand has a hyphen; otherwise the part is the whole
        // brand and only the word would remain. For "my-shop" and "get" this adds "get-shop" and
        // "my-get".
        if (start > 0 || hyphen < brand.size()) {
            std::u32string label = brand;
            label.replace(start, hyphen - start, word);
            list.add(label, score);
        }
        start = hyphen + 1;
    }
}

}  // namespace

// A family not in VARIANT_FAMILIES gets VARIANT_FAMILIES.size(), one past the last rank, so it
// sorts after every known family.
size_t family_rank(std::string_view family) {
    return static_cast<size_t>(std::find(VARIANT_FAMILIES.begin(), VARIANT_FAMILIES.end(), family) -
                               VARIANT_FAMILIES.begin());
}

std::vector<BrandVariant> BrandMonitor::wide_variants(
    std::string_view brand, const std::optional<std::vector<std::string>>& tlds,
    const std::vector<std::string>& dictionary) const {
    // The monitor's own list comes first in the result, and the wide families are appended after
    // it, one family at a time.
    std::vector<BrandVariant> out = generate_variants(brand, tlds);
    const std::u32string name = code_points::decode(brand_label(brand));
    // With no brand label there is nothing to vary, so the narrow list is returned as is.
    if (name.empty()) return out;

    std::vector<std::string> tld_list;
    // A missing list and an empty one both fall back to the default TLDs.
    if (tlds && !tlds->empty()) {
        tld_list = *tlds;
    } else {
        tld_list.assign(BRAND_DEFAULT_TLDS.begin(), BRAND_DEFAULT_TLDS.end());
    }
    WideList list(name, tld_list);
    // Every domain of the narrow list is marked seen, so the wide families add only new ones.
    for (const auto& v : out) list.seen(v.domain);
    list.seen(code_points::encode(name));  // a subdomain split never gives the brand back

    // Families run in VARIANT_FAMILIES order, and that order decides which family keeps a domain
    // that two of them produce.
    for (std::string_view family : VARIANT_FAMILIES) {
        if (family == "homoglyph") {
            list.start(family, "homoglyph");
            add_look_alikes(list, name);
        } else if (family == "bitsquatting") {
            list.start(family, "typo");
            add_bit_flips(list, name);
        } else if (family == "tld-in-name") {
            list.start(family, "typo");
            // Each TLD's letters are joined to the brand, plain and hyphenated, and each result
            // then goes under every TLD: with ".com" in the list this gives "amazoncom.com" and
            // "amazon-com.com".
            for (const auto& tld : tld_list) {
                const std::u32string letters = tld_letters(tld);
                list.add(name + letters);
                list.add(name + U'-' + letters);
            }
        } else if (family == "prefix") {
            list.start(family, "prefix");
            // Stock and extra words share one fixed score. A word that appears in both lists makes
            // the same domains twice, and the repeats are dropped.
            for (auto word : _BRAND_PREFIXES)
                add_words(list, name, code_points::decode(word), true, PREFIX_SIMILARITY);
            for (auto word : glyphs::extra_prefixes())
                add_words(list, name, code_points::decode(word), true, PREFIX_SIMILARITY);
        } else if (family == "suffix") {
            list.start(family, "suffix");
            for (auto word : _BRAND_SUFFIXES)
                add_words(list, name, code_points::decode(word), false, SUFFIX_SIMILARITY);
            for (auto word : glyphs::extra_suffixes())
                add_words(list, name, code_points::decode(word), false, SUFFIX_SIMILARITY);
        } else if (family == "dictionary") {
            // Dictionary words are lower-cased here because add_words joins them exactly as given.
            list.start(family, "prefix");
            for (const auto& word : dictionary)
                add_words(list, name, code_points::decode(code_points::lower(word)), true,
                          PREFIX_SIMILARITY);
            // The prefix forms are finished as their own batch, so all of them come before every
            // suffix form, whatever their scores.
            list.finish(out);
            list.start(family, "suffix");
            for (const auto& word : dictionary)
                add_words(list, name, code_points::decode(code_points::lower(word)), false,
                          SUFFIX_SIMILARITY);
        } else if (family == "tld-swap") {
            list.start(family, "tld");
            const std::string bare = code_points::encode(name);
            // add_domain is called directly, so the bare label goes under each TLD with the fixed
            // TLD score instead of a measured one. That is why the ASCII conversion add would do
            // is repeated here.
            const std::string label = is_ascii(bare) ? bare : domain_name::ascii_form(bare);
            for (const auto& tld : tld_list) list.add_domain(label + tld, TLD_SIMILARITY);
        } else {
            // Every other family name goes to add_typing_slips. A name it does not know adds
            // nothing and finishes as an empty batch.
            list.start(family, "typo");
            add_typing_slips(list, name, family);
        }
        list.finish(out);
    }
    return out;
}

std::vector<std::string> read_dictionary(const std::string& path) {
    // Binary mode reads the bytes unchanged; a carriage return left at the end of a line is
    // removed later as white space.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(fmt::format("{}: cannot be read: {}", path, std::strerror(errno)));
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        const std::string where = fmt::format("{}:{}", path, number);
        // A single line that is not valid UTF-8 fails the whole file rather than being skipped.
        if (!unicode::is_valid_utf8(line))
            throw std::runtime_error(where + ": the line is not UTF-8 text");
        std::string word = code_points::normalise(line);
        // Blank lines are skipped, and so are lines that start with "#" after trimming, indented
        // ones included.
        if (word.empty() || word.front() == '#') continue;
        std::optional<std::string> problem;
        // The word must fit inside one label, so a dot is refused before the general check, which
        // runs without requiring a dot.
        if (word.find('.') != std::string::npos) {
            problem = "a dot cannot be part of a label";
        } else {
            problem = domain_name::invalid_reason(word, {.require_dot = false});
        }
        if (problem) {
            throw std::runtime_error(fmt::format("{}: '{}' cannot be part of a domain name: {}",
                                                 where, domain_name::excerpt(word), *problem));
        }
        // Repeats are judged after trimming and lower-casing, and are skipped before the count
        // check, so they never count against the limit.
        if (!seen.insert(word).second) continue;
        // The 10,001st distinct word fails the whole file; the list is never silently cut short.
        if (words.size() == MAX_DICTIONARY_WORDS) {
            throw std::runtime_error(
                fmt::format("{}: more than {} words; a dictionary holds at most {}", where,
                            MAX_DICTIONARY_WORDS, MAX_DICTIONARY_WORDS));
        }
        words.push_back(std::move(word));
    }
    // bad() is tested rather than fail(), because getline also sets failbit at the normal end of
    // the file.
    if (in.bad())
        throw std::runtime_error(fmt::format("{}: cannot be read: {}", path, std::strerror(errno)));
    return words;
}

}  // namespace domain_quorvel::generation
