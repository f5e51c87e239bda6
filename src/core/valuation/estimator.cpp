#include "core/valuation/estimator.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/foundation/config.hpp"
#include "core/foundation/plain_text.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"

namespace domain_quorvel::valuation {
namespace {

// ---- Characters --------------------------------------------------------------

// Classes of the ASCII characters. VOWEL marks a letter whose lower case is a vowel.
constexpr std::uint8_t LETTER = 1;
constexpr std::uint8_t DIGIT = 2;
constexpr std::uint8_t VOWEL = 4;

constexpr std::array<std::uint8_t, 128> ASCII_CLASS = [] {
    std::array<std::uint8_t, 128> t{};
    for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = LETTER;
    for (int c = '0'; c <= '9'; ++c) t[c] = DIGIT;
    for (char v : std::string_view("aeiou")) {
        t[static_cast<unsigned char>(v)] |= VOWEL;
        t[static_cast<unsigned char>(v - 'a' + 'A')] |= VOWEL;
    }
    return t;
}();

bool is_letter(char32_t cp) {
    if (cp < 128) return (ASCII_CLASS[cp] & LETTER) != 0;
    auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
}

bool is_digit(char32_t cp) {
    if (cp < 128) return (ASCII_CLASS[cp] & DIGIT) != 0;
    return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ND;
}

// The one character whose full lower case is two characters: U+0130 (capital I
// with dot above) becomes "i" followed by U+0307 (combining dot above).
constexpr char32_t CAPITAL_I_WITH_DOT = 0x130;
constexpr char32_t COMBINING_DOT_ABOVE = 0x307;

char32_t lower_simple(char32_t cp) {
    if (cp < 128) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

bool is_vowel(char32_t lower) {
    return lower < 128 && (ASCII_CLASS[lower] & (VOWEL | LETTER)) == (VOWEL | LETTER);
}

// ---- Keywords ----------------------------------------------------------------

static_assert(HIGH_VALUE_KEYWORDS.size() <= 64, "keyword matches are kept in a 64-bit mask");

// All keywords are found in one pass over the lower-cased label with an
// Aho-Corasick automaton over the letters a to z; any other character returns
// it to the start, since no keyword holds one.
struct KeywordAutomaton {
    static constexpr std::size_t MAX_STATES = 256;
    std::array<std::array<std::uint8_t, 26>, MAX_STATES> next{};
    std::array<std::uint64_t, MAX_STATES> matches{};  // keywords that end at this state
    std::array<std::int8_t, MAX_STATES> keyword{};    // the keyword spelled by the path, or -1
    std::array<std::uint8_t, MAX_STATES> depth{};
    std::size_t states = 1;
};

constexpr KeywordAutomaton build_keyword_automaton() {
    KeywordAutomaton a{};
    std::array<std::array<int, 26>, KeywordAutomaton::MAX_STATES> go{};
    for (auto& row : go) row.fill(-1);
    for (auto& k : a.keyword) k = -1;
    for (std::size_t i = 0; i < HIGH_VALUE_KEYWORDS.size(); ++i) {
        std::size_t state = 0;
        for (char ch : HIGH_VALUE_KEYWORDS[i]) {
            const auto c = static_cast<std::size_t>(ch - 'a');
            if (go[state][c] < 0) {
                go[state][c] = static_cast<int>(a.states);
                a.depth[a.states] = static_cast<std::uint8_t>(a.depth[state] + 1);
                ++a.states;
            }
            state = static_cast<std::size_t>(go[state][c]);
        }
        a.keyword[state] = static_cast<std::int8_t>(i);
        a.matches[state] |= std::uint64_t{1} << i;
    }
    // Breadth first: a state's fallback is shallower, so it is complete before the state.
    std::array<std::size_t, KeywordAutomaton::MAX_STATES> fail{}, queue{};
    std::size_t head = 0, tail = 0;
    for (std::size_t c = 0; c < 26; ++c) {
        if (go[0][c] < 0) {
            go[0][c] = 0;
        } else {
            fail[static_cast<std::size_t>(go[0][c])] = 0;
            queue[tail++] = static_cast<std::size_t>(go[0][c]);
        }
    }
    while (head < tail) {
        const std::size_t s = queue[head++];
        a.matches[s] |= a.matches[fail[s]];
        for (std::size_t c = 0; c < 26; ++c) {
            const int u = go[s][c];
            if (u < 0) {
                go[s][c] = go[fail[s]][c];
            } else {
                fail[static_cast<std::size_t>(u)] = static_cast<std::size_t>(go[fail[s]][c]);
                queue[tail++] = static_cast<std::size_t>(u);
            }
        }
    }
    for (std::size_t s = 0; s < a.states; ++s) {
        for (std::size_t c = 0; c < 26; ++c) a.next[s][c] = static_cast<std::uint8_t>(go[s][c]);
    }
    return a;
}

constexpr KeywordAutomaton KEYWORDS = build_keyword_automaton();

// ---- Sub-score tables --------------------------------------------------------

struct LengthBand {
    std::uint32_t max_chars;
    int score;
    std::string_view label;  // "{label} ({n} chars) - {verdict}", "1 char" for one
    std::string_view verdict;
};

constexpr std::array<LengthBand, 7> LENGTH_BANDS = {{
    {3, 100, "ultra-short", "premium"},
    {5, 90, "very short", "highly desirable"},
    {7, 75, "short", "good"},
    {10, 55, "medium", "average"},
    {15, 35, "long", "below average"},
    {20, 15, "very long", "hard to remember"},
    {UINT32_MAX, 5, "extremely long", "poor"},
}};

const LengthBand& length_band(std::uint32_t chars) {
    for (const auto& band : LENGTH_BANDS) {
        if (chars <= band.max_chars) return band;
    }
    return LENGTH_BANDS.back();
}

std::string_view tld_label(double score) {
    if (score >= 90) return "premium TLD";
    if (score >= 60) return "strong TLD";
    if (score >= 40) return "decent TLD";
    return "budget TLD";
}

double clamp_score(int score) { return static_cast<double>(std::clamp(score, 0, 100)); }

// A TLD of up to eight bytes packed into one number, for quick table lookups;
// 0 for a longer or empty one (no listed TLD is).
constexpr std::uint64_t pack_tld(std::string_view tld) {
    if (tld.empty() || tld.size() > 8) return 0;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < tld.size(); ++i) {
        key |= std::uint64_t{static_cast<unsigned char>(tld[i])} << (8 * i);
    }
    return key;
}

constexpr std::array<std::uint64_t, TLD_SCORES.size()> TLD_KEYS = [] {
    std::array<std::uint64_t, TLD_SCORES.size()> keys{};
    for (std::size_t i = 0; i < TLD_SCORES.size(); ++i) keys[i] = pack_tld(TLD_SCORES[i].first);
    return keys;
}();

}  // namespace

// ---- Number text -------------------------------------------------------------

std::string format_fixed(double value, int decimals) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

namespace {

// ---- Scoring -----------------------------------------------------------------

// What one pass over the label part gathers for four of the sub-scores.
struct LabelFacts {
    std::uint32_t chars = 0;
    bool hyphen = false;
    bool digit = false;
    bool all_letters = true;
    bool special = false;
    bool consonant_start = false;
    std::uint32_t letters = 0;  // letters of the lower-cased text
    std::uint32_t vowels = 0;
    std::uint32_t alternations = 0;
    std::uint32_t run = 0;
    std::uint32_t max_run = 0;
    int previous = -1;  // 1 vowel, 0 consonant, -1 none yet
    std::uint64_t keywords = 0;
    int exact_keyword = -1;

    void add_lower_letter(char32_t lower) {
        // Written without branches: vowels and consonants come in no predictable order.
        const std::uint32_t vowel = is_vowel(lower) ? 1 : 0;
        ++letters;
        vowels += vowel;
        run = (run + 1) * (1 - vowel);
        max_run = std::max(max_run, run);
        alternations += (previous >= 0 && previous != static_cast<int>(vowel)) ? 1 : 0;
        previous = static_cast<int>(vowel);
    }
};

// One pass over the label. The instance for ASCII-only labels (the usual kind)
// makes no calls, so that its counters stay in registers.
template <bool ASCII_ONLY>
LabelFacts scan_label_as(std::string_view sld) {
    LabelFacts f;
    // Keyword matching runs on the lower-cased label as it is produced.
    std::size_t state = 0;
    std::uint64_t matches = 0;
    std::size_t lower_units = 0;  // characters of the lower-cased label
    auto feed = [&](char32_t lc) {
        ++lower_units;
        if (lc >= 'a' && lc <= 'z') {
            state = KEYWORDS.next[state][lc - 'a'];
            matches |= KEYWORDS.matches[state];
        } else {
            state = 0;
        }
    };

    const auto* bytes = reinterpret_cast<const unsigned char*>(sld.data());
    for (std::size_t pos = 0; pos < sld.size();) {
        const bool first = f.chars == 0;
        ++f.chars;
        const unsigned char byte = bytes[pos];
        if (byte < 128) {
            ++pos;
            const auto cls = ASCII_CLASS[byte];
            if (cls & LETTER) {
                const char32_t lc = byte | 0x20;
                if (first && !(cls & VOWEL)) f.consonant_start = true;
                feed(lc);
                f.add_lower_letter(lc);
                continue;
            }
            f.all_letters = false;
            feed(byte);
            if (cls & DIGIT) {
                f.digit = true;
            } else if (byte == '-') {
                f.hyphen = true;
            } else {
                f.special = true;  // "_", ".", blanks, symbols
            }
            continue;
        }
        if constexpr (ASCII_ONLY) {  // not reached: the caller checked the label
            ++pos;
            continue;
        }

        const char32_t cp = unicode::next_code_point(sld, pos);  // bad bytes read as U+FFFD
        if (cp == CAPITAL_I_WITH_DOT) {
            // Its lower case, "i" and a combining dot, is not a single vowel.
            if (first) f.consonant_start = true;
            feed('i');
            f.add_lower_letter('i');
            feed(COMBINING_DOT_ABOVE);  // a mark, not a letter
            continue;
        }
        const char32_t lc = lower_simple(cp);
        feed(lc);
        if (is_letter(cp)) {
            if (first && !is_vowel(lc)) f.consonant_start = true;
        } else {
            f.all_letters = false;
            if (is_digit(cp)) {
                f.digit = true;
            } else {
                f.special = true;
            }
        }
        if (is_letter(lc)) f.add_lower_letter(lc);
    }
    if (f.chars == 0) f.all_letters = false;
    f.keywords = matches;
    // The whole label is a keyword when the automaton never fell back.
    if (KEYWORDS.depth[state] == lower_units) f.exact_keyword = KEYWORDS.keyword[state];
    return f;
}

bool is_ascii(std::string_view s) {
    unsigned char any = 0;
    for (char c : s) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

LabelFacts scan_label(std::string_view sld) {
    return is_ascii(sld) ? scan_label_as<true>(sld) : scan_label_as<false>(sld);
}

// ---- Reasons -------------------------------------------------------------------

std::string length_reason(std::uint32_t chars) {
    const auto& band = length_band(chars);
    return fmt::format("{} ({}) - {}", band.label, plain_text::count_noun(chars, "char"),
                       band.verdict);
}

std::string keyword_reason(const ScoreReasons& r) {
    if (r.keyword_matches == 0) return "no trending keywords detected";
    if (r.exact_keyword >= 0) {
        return fmt::format("exact keyword match: '{}'",
                           HIGH_VALUE_KEYWORDS[static_cast<std::size_t>(r.exact_keyword)]);
    }
    std::string out = "contains: ";
    int named = 0;
    for (std::uint64_t m = r.keyword_matches; m != 0 && named < 5; m &= m - 1, ++named) {
        if (named > 0) out += ", ";
        out += HIGH_VALUE_KEYWORDS[static_cast<std::size_t>(std::countr_zero(m))];
    }
    return out;
}

std::string join_reasons(const std::vector<std::string>& reasons, std::string_view fallback) {
    return reasons.empty() ? std::string(fallback) : strings::join(reasons, "; ");
}

std::string pronounceability_reason(const ScoreReasons& r) {
    using R = ScoreReasons;
    if (r.pronounceability & R::PRON_EMPTY) return "empty";
    if (r.pronounceability & R::PRON_NO_LETTERS) return "no alphabetic characters";
    std::vector<std::string> reasons;
    if (r.pronounceability & R::PRON_BALANCED) reasons.emplace_back("balanced vowel ratio");
    if (r.pronounceability & R::PRON_POOR_BALANCE) reasons.emplace_back("poor vowel balance");
    if (r.pronounceability & R::PRON_CONSONANT_RUN) {
        reasons.push_back(fmt::format("{} consonants in a row", r.max_consonant_run));
    }
    if (r.pronounceability & R::PRON_SMOOTH) reasons.emplace_back("smooth syllable pattern");
    return join_reasons(reasons, "average pronounceability");
}

std::string brandability_reason(const ScoreReasons& r) {
    using R = ScoreReasons;
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 6> TEXTS = {{
        {R::BRAND_HYPHENS, "contains hyphens"},
        {R::BRAND_NUMBERS, "contains numbers"},
        {R::BRAND_CONSONANT_START, "strong consonant start"},
        {R::BRAND_SHORT_CLEAN, "short and clean"},
        {R::BRAND_ALPHABETIC, "clean alphabetic name"},
        {R::BRAND_SPECIAL, "contains special characters"},
    }};
    std::vector<std::string> reasons;
    for (const auto& [flag, text] : TEXTS) {
        if (r.brandability & flag) reasons.emplace_back(text);
    }
    return join_reasons(reasons, "average brandability");
}

}  // namespace

std::string_view score_color(double score) {
    if (score >= 70) return "green";
    if (score >= 50) return "yellow";
    return "red";
}

std::optional<int> tld_table_score(std::string_view tld) {
    const std::uint64_t key = pack_tld(tld);
    for (std::size_t i = 0; i < TLD_SCORES.size(); ++i) {
        if (TLD_KEYS[i] == key) return TLD_SCORES[i].second;
    }
    return std::nullopt;
}

// ---- DomainScore -----------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> DomainScore::breakdown() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!reasons.scored) return out;
    auto entry = [](double score, const std::string& reason) {
        return format_fixed(score, 0) + "/100 - " + reason;
    };
    const std::string tld = domain_text::extract_tld(domain);
    out.reserve(5);
    out.emplace_back("Length", entry(length_score, length_reason(reasons.length_chars)));
    out.emplace_back("TLD Quality",
                     entry(tld_score, fmt::format("{} - {}", tld, tld_label(tld_score))));
    out.emplace_back("Keywords", entry(keyword_score, keyword_reason(reasons)));
    out.emplace_back("Pronounceability",
                     entry(pronounceability_score, pronounceability_reason(reasons)));
    out.emplace_back("Brandability", entry(brandability_score, brandability_reason(reasons)));
    return out;
}

std::string DomainScore::breakdown_entry(std::string_view key) const {
    for (auto& [k, v] : breakdown()) {
        if (k == key) return v;
    }
    return {};
}

// ---- DomainEstimator -------------------------------------------------------------

DomainScore DomainEstimator::score_domain(std::string_view domain) const {
    using R = ScoreReasons;
    DomainScore s;
    s.domain = std::string(domain);
    ScoreReasons& r = s.reasons;
    r.scored = true;

    const auto dot = domain.rfind('.');
    const std::string_view sld = dot == std::string_view::npos ? domain : domain.substr(0, dot);
    const std::string_view tld =
        dot == std::string_view::npos ? std::string_view{} : domain.substr(dot);

    const LabelFacts f = scan_label(sld);

    // Length.
    r.length_chars = f.chars;
    s.length_score = length_band(f.chars).score;

    // TLD quality.
    s.tld_score = tld_table_score(tld).value_or(UNLISTED_TLD_SCORE);

    // Keywords.
    r.keyword_matches = f.keywords;
    r.exact_keyword = static_cast<std::int8_t>(f.exact_keyword);
    if (f.keywords == 0) {
        s.keyword_score = 20;
    } else if (f.exact_keyword >= 0) {
        s.keyword_score = 100;
    } else {
        s.keyword_score = std::min(100, 40 + 20 * std::popcount(f.keywords));
    }

    // Pronounceability.
    if (f.chars == 0) {
        r.pronounceability = R::PRON_EMPTY;
        s.pronounceability_score = 0;
    } else if (f.letters == 0) {
        r.pronounceability = R::PRON_NO_LETTERS;
        s.pronounceability_score = 10;
    } else {
        int score = 50;
        const double ratio = static_cast<double>(f.vowels) / static_cast<double>(f.letters);
        if (ratio >= 0.3 && ratio <= 0.5) {
            score += 25;
            r.pronounceability |= R::PRON_BALANCED;
        } else if ((ratio >= 0.2 && ratio < 0.3) || (ratio > 0.5 && ratio <= 0.6)) {
            score += 10;
        } else {
            score -= 15;
            r.pronounceability |= R::PRON_POOR_BALANCE;
        }
        r.max_consonant_run = f.max_run;
        if (f.max_run >= 4) {
            score -= 30;
            r.pronounceability |= R::PRON_CONSONANT_RUN;
        } else if (f.max_run == 3) {
            score -= 10;
        }
        const double alternation =
            f.letters > 1 ? static_cast<double>(f.alternations) / static_cast<double>(f.letters - 1)
                          : 0.0;
        if (alternation > 0.7) {
            score += 20;
            r.pronounceability |= R::PRON_SMOOTH;
        }
        s.pronounceability_score = clamp_score(score);
    }

    // Brandability.
    {
        int score = 50;
        if (f.hyphen) {
            score -= 20;
            r.brandability |= R::BRAND_HYPHENS;
        }
        if (f.digit) {
            score -= 15;
            r.brandability |= R::BRAND_NUMBERS;
        }
        if (f.consonant_start) {
            score += 10;
            r.brandability |= R::BRAND_CONSONANT_START;
        }
        if (f.all_letters && f.chars <= 6) {
            score += 20;
            r.brandability |= R::BRAND_SHORT_CLEAN;
        }
        if (f.all_letters) {
            score += 10;
            r.brandability |= R::BRAND_ALPHABETIC;
        }
        if (f.special) {
            score -= 25;
            r.brandability |= R::BRAND_SPECIAL;
        }
        s.brandability_score = clamp_score(score);
    }

    const auto& w = config::ESTIMATOR_WEIGHTS;
    const double total = s.length_score * w.length + s.tld_score * w.tld_quality +
                         s.keyword_score * w.keyword_value +
                         s.pronounceability_score * w.pronounceability +
                         s.brandability_score * w.brandability;
    s.total_score = round_half_even(total, 1);
    s.estimated_value_usd = estimate_value_(s.total_score, tld);
    s.investment_rating = investment_rating_(s.total_score);
    return s;
}

double DomainEstimator::estimate_value_(double total, std::string_view tld) {
    double base = 15;
    if (total >= 90)
        base = 15000;
    else if (total >= 80)
        base = 5000;
    else if (total >= 70)
        base = 2000;
    else if (total >= 60)
        base = 800;
    else if (total >= 50)
        base = 300;
    else if (total >= 40)
        base = 100;
    else if (total >= 30)
        base = 50;

    double factor = 1.0;
    switch (pack_tld(tld)) {
        case pack_tld(".com"):
            factor = 2.0;
            break;
        case pack_tld(".ai"):
            factor = 1.8;
            break;
        case pack_tld(".io"):
            factor = 1.5;
            break;
        case pack_tld(".co"):
            factor = 1.2;
            break;
        default:
            break;
    }
    return round_half_even(base * factor, 2);
}

int DomainEstimator::investment_rating_(double total) {
    const double rating = round_half_even(total / 10.0, 0);
    if (!(rating >= 1)) return 1;  // NaN included
    if (rating > 10) return 10;
    return static_cast<int>(rating);
}

std::vector<DomainScore> DomainEstimator::compare_domains(
    const std::vector<std::string>& domains) const {
    std::vector<DomainScore> scores;
    scores.reserve(domains.size());
    for (const auto& d : domains) scores.push_back(score_domain(d));
    std::stable_sort(scores.begin(), scores.end(), [](const DomainScore& a, const DomainScore& b) {
        return a.total_score > b.total_score;
    });
    return scores;
}

}  // namespace domain_quorvel::valuation
