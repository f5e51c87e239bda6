#include "core/valuation/estimator.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <fmt/format.h>

#include "core/domain_text.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/plain_text.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"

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
// Aho-Corasick automaton over the letters a to z (columns 1 to 26); any other
// character (column 0) returns it to the start, since no keyword holds one.
// Rows have 32 columns so that a row is found with a shift.
struct KeywordAutomaton {
    static constexpr std::size_t MAX_STATES = 256;
    static constexpr std::size_t OTHER = 0;
    std::array<std::array<std::uint8_t, 32>, MAX_STATES> next{};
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
        a.next[s][KeywordAutomaton::OTHER] = 0;
        for (std::size_t c = 0; c < 26; ++c) {
            a.next[s][c + 1] = static_cast<std::uint8_t>(go[s][c]);
        }
    }
    return a;
}

constexpr KeywordAutomaton KEYWORDS = build_keyword_automaton();
static_assert(KEYWORDS.states <= KeywordAutomaton::MAX_STATES);

// What the scan of an ASCII label needs of each byte, in one table: the
// automaton column (the letter's place in the alphabet, 0 for a non-letter) in
// the low five bits, then the kind of character.
constexpr std::uint16_t BYTE_COLUMN = 31;
constexpr int BYTE_VOWEL_SHIFT = 5;
constexpr int BYTE_LETTER_SHIFT = 6;
constexpr std::uint16_t BYTE_VOWEL = 1 << BYTE_VOWEL_SHIFT;
constexpr std::uint16_t BYTE_LETTER = 1 << BYTE_LETTER_SHIFT;
constexpr std::uint16_t BYTE_DIGIT = 128;
constexpr std::uint16_t BYTE_HYPHEN = 256;
constexpr std::uint16_t BYTE_SPECIAL = 512;  // "_", ".", blanks, symbols, controls
constexpr std::uint16_t BYTE_NON_ASCII = 1024;

constexpr std::array<std::uint16_t, 256> BYTE_CLASS = [] {
    std::array<std::uint16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        auto& c = t[static_cast<std::size_t>(b)];
        if (b >= 128) {
            c = BYTE_NON_ASCII;
        } else if (ASCII_CLASS[static_cast<std::size_t>(b)] & LETTER) {
            c = static_cast<std::uint16_t>(((b | 0x20) - 'a' + 1) | BYTE_LETTER);
            if (ASCII_CLASS[static_cast<std::size_t>(b)] & VOWEL) c |= BYTE_VOWEL;
        } else if (ASCII_CLASS[static_cast<std::size_t>(b)] & DIGIT) {
            c = BYTE_DIGIT;
        } else if (b == '-') {
            c = BYTE_HYPHEN;
        } else {
            c = BYTE_SPECIAL;
        }
    }
    return t;
}();

// The same, one field a fact, for the loop that reads every byte.
// column_offset is the byte offset of the automaton column's entry in a
// KeywordRow; kind is BYTE_DIGIT, _HYPHEN, _SPECIAL or _NON_ASCII.
struct ByteFacts {
    std::uint32_t column_offset, letter, vowel, kind;
};

constexpr std::array<ByteFacts, 256> BYTE_FACTS = [] {
    std::array<ByteFacts, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) {
        const std::uint32_t c = BYTE_CLASS[b];
        t[b] = {(c & BYTE_COLUMN) * 4, (c & BYTE_LETTER) ? 1u : 0u, (c & BYTE_VOWEL) ? 1u : 0u,
                c & (BYTE_DIGIT | BYTE_HYPHEN | BYTE_SPECIAL | BYTE_NON_ASCII)};
    }
    return t;
}();

// The automaton again, laid out for the byte loop, where the step from one
// state to the next is the chain every byte waits on: a state is the byte
// offset of its 128-byte row, the row holds the offsets of the next states by
// column and, after them, the keywords that end there. A step is one load
// from the row plus the column's offset, with no scaling or widening on the
// way (the offsets are whole 32-bit words).
struct alignas(128) KeywordRow {
    std::array<std::uint32_t, 28> next;  // columns 0 to 26; 27 unused
    std::uint64_t matches;
};
static_assert(sizeof(KeywordRow) == 128);
constexpr std::uint32_t KEYWORD_ROW_SHIFT = 7;

constexpr std::array<KeywordRow, KeywordAutomaton::MAX_STATES> KEYWORD_ROWS = [] {
    std::array<KeywordRow, KeywordAutomaton::MAX_STATES> rows{};
    for (std::size_t s = 0; s < KEYWORDS.states; ++s) {
        for (std::size_t c = 0; c < 27; ++c) {
            rows[s].next[c] =
                static_cast<std::uint32_t>(std::size_t{KEYWORDS.next[s][c]} << KEYWORD_ROW_SHIFT);
        }
        rows[s].matches = KEYWORDS.matches[s];
    }
    return rows;
}();

// The row at a state's offset: the next state's offset for a column (given as
// the byte offset of its entry), and the keywords that end there.
inline std::uint32_t keyword_step(const unsigned char* rows, std::uint32_t at,
                                  std::uint32_t column_offset) {
    std::uint32_t next;
    std::memcpy(&next, rows + at + column_offset, sizeof next);
    return next;
}

inline std::uint64_t keyword_matches_at(const unsigned char* rows, std::uint32_t at) {
    std::uint64_t m;
    std::memcpy(&m, rows + at + offsetof(KeywordRow, matches), sizeof m);
    return m;
}

// The number of bits set (the processor's own instruction is not assumed).
constexpr int bit_count(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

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

// The length score of every length up to the last band's start, and beyond.
constexpr std::size_t LENGTH_SCORE_CAP = 21;
constexpr std::array<double, LENGTH_SCORE_CAP + 1> LENGTH_SCORES = [] {
    std::array<double, LENGTH_SCORE_CAP + 1> t{};
    for (std::uint32_t n = 0; n <= LENGTH_SCORE_CAP; ++n) {
        for (const auto& band : LENGTH_BANDS) {
            if (n <= band.max_chars) {
                t[n] = band.score;
                break;
            }
        }
    }
    return t;
}();
static_assert(LENGTH_BANDS[LENGTH_BANDS.size() - 2].max_chars < LENGTH_SCORE_CAP);

double length_score(std::uint32_t chars) {
    return LENGTH_SCORES[std::min<std::size_t>(chars, LENGTH_SCORE_CAP)];
}

std::string_view tld_label(double score) {
    if (score >= 90) return "premium TLD";
    if (score >= 60) return "strong TLD";
    if (score >= 40) return "decent TLD";
    return "budget TLD";
}

constexpr double clamp_score(int score) { return static_cast<double>(std::clamp(score, 0, 100)); }

// ---- TLD table ---------------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "TLD keys are read little-endian");

// A TLD of up to eight bytes packed into one number (first byte lowest); 0 for
// a longer or empty one (no listed TLD is).
constexpr std::uint64_t pack_tld(std::string_view tld) {
    if (tld.empty() || tld.size() > 8) return 0;
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < tld.size(); ++i) {
        key |= std::uint64_t{static_cast<unsigned char>(tld[i])} << (8 * i);
    }
    return key;
}

// The listed TLDs by a perfect hash of their packed key: one slot to look at,
// one comparison.
constexpr std::size_t TLD_SLOTS = 64;
constexpr std::size_t NO_TLD = TLD_SCORES.size();

constexpr std::size_t tld_slot(std::uint64_t key, std::uint64_t multiplier) {
    return static_cast<std::size_t>((key * multiplier) >> 58);
}

// The first multiplier of a fixed sequence that gives every listed TLD a slot of its own.
constexpr std::uint64_t TLD_MULTIPLIER = [] {
    std::uint64_t m = 0x9e3779b97f4a7c15ULL;
    for (int tries = 0; tries < 10000;
         ++tries, m = m * 6364136223846793005ULL + 1442695040888963407ULL) {
        std::array<bool, TLD_SLOTS> used{};
        bool clash = false;
        for (const auto& entry : TLD_SCORES) {
            auto& slot = used[tld_slot(pack_tld(entry.first), m | 1)];
            clash = clash || slot;
            slot = true;
        }
        if (!clash) return m | 1;
    }
    return std::uint64_t{0};
}();
static_assert(TLD_MULTIPLIER != 0, "the listed TLDs need a larger hash table");

struct TldSlots {
    std::array<std::uint64_t, TLD_SLOTS> key{};  // 0 in a free slot, which no TLD packs to
    std::array<std::uint8_t, TLD_SLOTS> index{};
};

constexpr TldSlots TLD_TABLE = [] {
    TldSlots t{};
    t.index.fill(static_cast<std::uint8_t>(NO_TLD));
    for (std::size_t i = 0; i < TLD_SCORES.size(); ++i) {
        const std::uint64_t key = pack_tld(TLD_SCORES[i].first);
        t.key[tld_slot(key, TLD_MULTIPLIER)] = key;
        t.index[tld_slot(key, TLD_MULTIPLIER)] = static_cast<std::uint8_t>(i);
    }
    return t;
}();

// The place of a packed TLD in TLD_SCORES, or NO_TLD.
std::size_t tld_index(std::uint64_t key) {
    const std::size_t slot = tld_slot(key, TLD_MULTIPLIER);
    // A free slot holds key 0, which no listed TLD packs to, and index NO_TLD.
    static_assert(pack_tld("") == 0);
    const bool listed = TLD_TABLE.key[slot] == key;
    return listed ? TLD_TABLE.index[slot] : NO_TLD;
}

// Where a name's TLD starts (its last dot, npos for none) and the TLD packed.
// The usual name is read as its last eight bytes at once.
struct TldSplit {
    std::size_t dot = std::string_view::npos;
    std::uint64_t key = 0;
};

TldSplit split_tld(std::string_view domain) {
    TldSplit split;
    if (domain.size() >= 8) {
        std::uint64_t tail;
        std::memcpy(&tail, domain.data() + domain.size() - 8, 8);
        // 0x80 in each byte that is a dot, and nowhere else.
        constexpr std::uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fULL;
        const std::uint64_t x = tail ^ 0x2e2e2e2e2e2e2e2eULL;
        const std::uint64_t dots = ~(((x & LOW7) + LOW7) | x | LOW7);
        if (dots != 0) {
            const int last = (63 - std::countl_zero(dots)) / 8;  // byte of the last dot
            split.dot = domain.size() - 8 + static_cast<std::size_t>(last);
            split.key = tail >> (8 * last);
            return split;
        }
    }
    split.dot = domain.rfind('.');
    if (split.dot != std::string_view::npos) split.key = pack_tld(domain.substr(split.dot));
    return split;
}

// The score of each TLD of the table, then of any other.
constexpr std::array<double, TLD_SCORES.size() + 1> TLD_SCORE_VALUES = [] {
    std::array<double, TLD_SCORES.size() + 1> t{};
    for (std::size_t i = 0; i < TLD_SCORES.size(); ++i) t[i] = TLD_SCORES[i].second;
    t[NO_TLD] = UNLISTED_TLD_SCORE;
    return t;
}();

// The dollar estimate's factor for a TLD of the table; 1 for any other.
constexpr std::array<double, TLD_SCORES.size() + 1> TLD_VALUE_FACTORS = [] {
    constexpr std::array<std::pair<std::string_view, double>, 4> FACTORS = {{
        {".com", 2.0},
        {".ai", 1.8},
        {".io", 1.5},
        {".co", 1.2},
    }};
    std::array<double, TLD_SCORES.size() + 1> t{};
    t.fill(1.0);
    for (const auto& [tld, factor] : FACTORS) {
        for (std::size_t i = 0; i < TLD_SCORES.size(); ++i) {
            if (TLD_SCORES[i].first == tld) t[i] = factor;
        }
    }
    return t;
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

// One pass over a label with characters beyond ASCII, a code point at a time.
LabelFacts scan_label_unicode(std::string_view sld) {
    LabelFacts f;
    // Keyword matching runs on the lower-cased label as it is produced.
    std::size_t state = 0;
    std::uint64_t matches = 0;
    std::size_t lower_units = 0;  // characters of the lower-cased label
    auto feed = [&](char32_t lc) {
        ++lower_units;
        if (lc >= 'a' && lc <= 'z') {
            state = KEYWORDS.next[state][lc - 'a' + 1];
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

// The longest run of set bits, without branches: at_least[j] marks where a run
// of at least 2^j bits starts; then n grows by 32, 16, ... 1 as long as a run of
// at least n bits is followed by one of the next length.
int longest_run(std::uint64_t bits) {
    std::array<std::uint64_t, 6> at_least{};
    at_least[0] = bits;
    for (std::size_t j = 1; j < at_least.size(); ++j) {
        at_least[j] = at_least[j - 1] & (at_least[j - 1] >> (1u << (j - 1)));
    }
    std::uint64_t start = ~std::uint64_t{0};  // where a run of at least n bits starts
    int n = 0;
    for (std::size_t j = at_least.size(); j-- > 0;) {
        const std::uint64_t longer = start & (at_least[j] >> n);
        const bool found = longer != 0;
        start = found ? longer : start;
        n += found ? 1 << j : 0;
    }
    return bits == ~std::uint64_t{0} ? 64 : n;
}

// One pass over the label. ASCII labels of up to 64 characters (the usual kind)
// take the loop below: one table look-up a byte, every counter in a register,
// and the letters' vowels kept as bits, from which the consonant runs and the
// alternations are read after the loop. Other labels are read by code point.
LabelFacts scan_label(std::string_view sld) {
    if (sld.size() > 64) return scan_label_unicode(sld);
    const auto* rows = reinterpret_cast<const unsigned char*>(KEYWORD_ROWS.data());
    std::uint32_t at = 0;  // the automaton's state, as the offset of its row
    std::uint64_t matches = 0;
    std::uint32_t seen = 0;  // every byte's class, or-ed
    std::uint32_t letters = 0;
    std::uint64_t vowel_bits = 0;  // bit i: the i-th letter is a vowel
    for (const char ch : sld) {
        const ByteFacts& b = BYTE_FACTS[static_cast<unsigned char>(ch)];
        seen |= b.kind;
        at = keyword_step(rows, at, b.column_offset);
        matches |= keyword_matches_at(rows, at);
        vowel_bits |= std::uint64_t{b.vowel} << letters;  // never set for a non-letter
        letters += b.letter;
    }
    const std::size_t state = at >> KEYWORD_ROW_SHIFT;
    if (seen & BYTE_NON_ASCII) return scan_label_unicode(sld);

    LabelFacts f;
    f.chars = static_cast<std::uint32_t>(sld.size());
    f.digit = (seen & BYTE_DIGIT) != 0;
    f.hyphen = (seen & BYTE_HYPHEN) != 0;
    f.special = (seen & BYTE_SPECIAL) != 0;
    f.all_letters = !sld.empty() && (seen & (BYTE_DIGIT | BYTE_HYPHEN | BYTE_SPECIAL)) == 0;
    if (!sld.empty()) {
        const std::uint32_t c0 = BYTE_CLASS[static_cast<unsigned char>(sld.front())];
        f.consonant_start = (c0 & (BYTE_LETTER | BYTE_VOWEL)) == BYTE_LETTER;
    }
    // Non-letters neither end a consonant run nor count between two letters.
    const std::uint64_t all = letters >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << letters) - 1;
    f.letters = letters;
    f.vowels = static_cast<std::uint32_t>(bit_count(vowel_bits));
    f.alternations =
        static_cast<std::uint32_t>(bit_count((vowel_bits ^ (vowel_bits >> 1)) & (all >> 1)));
    f.max_run = static_cast<std::uint32_t>(longest_run(~vowel_bits & all));
    f.keywords = matches;
    // The whole label is a keyword when the automaton never fell back.
    if (KEYWORDS.depth[state] == sld.size()) f.exact_keyword = KEYWORDS.keyword[state];
    return f;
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
    const std::size_t i = tld_index(pack_tld(tld));
    if (i == NO_TLD) return std::nullopt;
    return TLD_SCORES[i].second;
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

namespace {

// The dollar estimate's base by band of the total: below 30, from 30, 40, ... 90.
constexpr std::array<double, 8> VALUE_BASES = {15, 50, 100, 300, 800, 2000, 5000, 15000};
constexpr std::array<double, 8> VALUE_BAND_FLOORS = {0, 30, 40, 50, 60, 70, 80, 90};

int value_band(double total) {
    return (total >= 30) + (total >= 40) + (total >= 50) + (total >= 60) + (total >= 70) +
           (total >= 80) + (total >= 90);
}

// ---- Pronounceability and brandability tables ---------------------------------

// A sub-score and the flags that explain it.
struct SubScore {
    double score = 0;
    std::uint8_t flags = 0;
};

// How the vowels balance the letters: 2 balanced (30% to 50%), 1 nearly (20%
// to 30%, or over 50% to 60%), 0 poorly.
constexpr int vowel_balance(std::uint32_t vowels, std::uint32_t letters) {
    const double ratio = static_cast<double>(vowels) / static_cast<double>(letters);
    if (ratio >= 0.3 && ratio <= 0.5) return 2;
    if ((ratio >= 0.2 && ratio < 0.3) || (ratio > 0.5 && ratio <= 0.6)) return 1;
    return 0;
}

// Whether vowels and consonants take turns smoothly: more than 70% of the
// pairs of neighbouring letters are a vowel and a consonant.
constexpr bool smooth_alternation(std::uint32_t alternations, std::uint32_t letters) {
    const double alternation =
        letters > 1 ? static_cast<double>(alternations) / static_cast<double>(letters - 1) : 0.0;
    return alternation > 0.7;
}

// Both of the above for every label of up to 64 letters, made by the same functions.
constexpr std::uint32_t TABLE_LETTERS = 64;

constexpr auto VOWEL_BALANCE = [] {
    std::array<std::array<std::uint8_t, TABLE_LETTERS + 1>, TABLE_LETTERS + 1> t{};
    for (std::uint32_t letters = 1; letters <= TABLE_LETTERS; ++letters) {
        for (std::uint32_t vowels = 0; vowels <= letters; ++vowels) {
            t[letters][vowels] = static_cast<std::uint8_t>(vowel_balance(vowels, letters));
        }
    }
    return t;
}();

// The fewest alternations that are smooth, by number of letters (one more than
// possible where none are).
constexpr auto SMOOTH_FROM = [] {
    std::array<std::uint32_t, TABLE_LETTERS + 1> t{};
    for (std::uint32_t letters = 0; letters <= TABLE_LETTERS; ++letters) {
        std::uint32_t a = 0;
        while (a < letters && !smooth_alternation(a, letters)) ++a;
        t[letters] = a;
    }
    return t;
}();
static_assert(!smooth_alternation(0, 1) && !smooth_alternation(0, 0));

// The pronounceability of a label with letters, by vowel balance (0 to 2),
// longest consonant run (0: under 3, 1: 3, 2: 4 or more) and smoothness.
constexpr auto PRONOUNCEABILITY = [] {
    using R = ScoreReasons;
    std::array<SubScore, 18> t{};
    for (int balance = 0; balance < 3; ++balance) {
        for (int run = 0; run < 3; ++run) {
            for (int smooth = 0; smooth < 2; ++smooth) {
                int score = 50;
                std::uint8_t flags = 0;
                if (balance == 2) {
                    score += 25;
                    flags |= R::PRON_BALANCED;
                } else if (balance == 1) {
                    score += 10;
                } else {
                    score -= 15;
                    flags |= R::PRON_POOR_BALANCE;
                }
                if (run == 2) {
                    score -= 30;
                    flags |= R::PRON_CONSONANT_RUN;
                } else if (run == 1) {
                    score -= 10;
                }
                if (smooth) {
                    score += 20;
                    flags |= R::PRON_SMOOTH;
                }
                t[static_cast<std::size_t>((balance * 3 + run) * 2 + smooth)] = {clamp_score(score),
                                                                                 flags};
            }
        }
    }
    return t;
}();

constexpr SubScore PRON_OF_EMPTY = {0, ScoreReasons::PRON_EMPTY};
constexpr SubScore PRON_WITHOUT_LETTERS = {10, ScoreReasons::PRON_NO_LETTERS};

const SubScore& pronounceability(const LabelFacts& f) {
    if (f.chars == 0) return PRON_OF_EMPTY;
    if (f.letters == 0) return PRON_WITHOUT_LETTERS;
    int balance;
    bool smooth;
    if (f.letters <= TABLE_LETTERS) {
        balance = VOWEL_BALANCE[f.letters][f.vowels];
        smooth = f.alternations >= SMOOTH_FROM[f.letters];
    } else {
        balance = vowel_balance(f.vowels, f.letters);
        smooth = smooth_alternation(f.alternations, f.letters);
    }
    const int run = (f.max_run >= 3) + (f.max_run >= 4);
    return PRONOUNCEABILITY[static_cast<std::size_t>((balance * 3 + run) * 2 + smooth)];
}

// The brandability by six facts of the label, as bits of an index.
constexpr unsigned BRAND_HYPHEN_BIT = 1, BRAND_DIGIT_BIT = 2, BRAND_CONSONANT_START_BIT = 4,
                   BRAND_ALL_LETTERS_BIT = 8, BRAND_SHORT_BIT = 16, BRAND_SPECIAL_BIT = 32;

constexpr auto BRANDABILITY = [] {
    using R = ScoreReasons;
    std::array<SubScore, 64> t{};
    for (unsigned i = 0; i < t.size(); ++i) {
        int score = 50;
        std::uint8_t flags = 0;
        if (i & BRAND_HYPHEN_BIT) {
            score -= 20;
            flags |= R::BRAND_HYPHENS;
        }
        if (i & BRAND_DIGIT_BIT) {
            score -= 15;
            flags |= R::BRAND_NUMBERS;
        }
        if (i & BRAND_CONSONANT_START_BIT) {
            score += 10;
            flags |= R::BRAND_CONSONANT_START;
        }
        if ((i & BRAND_ALL_LETTERS_BIT) && (i & BRAND_SHORT_BIT)) {
            score += 20;
            flags |= R::BRAND_SHORT_CLEAN;
        }
        if (i & BRAND_ALL_LETTERS_BIT) {
            score += 10;
            flags |= R::BRAND_ALPHABETIC;
        }
        if (i & BRAND_SPECIAL_BIT) {
            score -= 25;
            flags |= R::BRAND_SPECIAL;
        }
        t[i] = {clamp_score(score), flags};
    }
    return t;
}();

std::size_t brand_index(const LabelFacts& f) {
    return (f.hyphen ? BRAND_HYPHEN_BIT : 0) | (f.digit ? BRAND_DIGIT_BIT : 0) |
           (f.consonant_start ? BRAND_CONSONANT_START_BIT : 0) |
           (f.all_letters ? BRAND_ALL_LETTERS_BIT : 0) | (f.chars <= 6 ? BRAND_SHORT_BIT : 0) |
           (f.special ? BRAND_SPECIAL_BIT : 0);
}

}  // namespace

DomainScore DomainEstimator::score_domain(std::string_view domain) const {
    DomainScore s;
    s.domain.assign(domain);
    ScoreReasons& r = s.reasons;
    r.scored = true;

    const TldSplit split = split_tld(domain);
    const std::string_view sld =
        split.dot == std::string_view::npos ? domain : domain.substr(0, split.dot);

    const LabelFacts f = scan_label(sld);

    // Length.
    r.length_chars = f.chars;
    s.length_score = length_score(f.chars);

    // TLD quality.
    const std::size_t tld_at = tld_index(split.key);
    s.tld_score = TLD_SCORE_VALUES[tld_at];

    // Keywords. The sub-scores below are chosen without branches where the
    // choice depends on the name, as names come in no predictable order.
    r.keyword_matches = f.keywords;
    r.exact_keyword = static_cast<std::int8_t>(f.exact_keyword);
    // 20 for none, 40 and 20 more for each keyword found up to 100; 100 for an exact one.
    static constexpr std::array<int, 4> KEYWORD_SCORES = {20, 60, 80, 100};
    const int found = std::min(bit_count(f.keywords), 3);
    s.keyword_score = f.exact_keyword >= 0 ? 100 : KEYWORD_SCORES[static_cast<std::size_t>(found)];

    // Pronounceability.
    r.max_consonant_run = f.max_run;  // 0 without letters
    const SubScore& pron = pronounceability(f);
    r.pronounceability = pron.flags;
    s.pronounceability_score = pron.score;

    // Brandability.
    const SubScore& brand = BRANDABILITY[brand_index(f)];
    r.brandability = brand.flags;
    s.brandability_score = brand.score;

    const auto& w = config::ESTIMATOR_WEIGHTS;
    const double total = s.length_score * w.length + s.tld_score * w.tld_quality +
                         s.keyword_score * w.keyword_value +
                         s.pronounceability_score * w.pronounceability +
                         s.brandability_score * w.brandability;

    // The rating and the dollar estimate follow from the total, a whole number
    // of tenths from 0 to 100, and the TLD: both are read from tables made once
    // by the rules themselves (estimate_value_, investment_rating_). The tenths
    // are rounded as round_half_even(total, 1) rounds them, and its total is
    // theirs divided by ten.
    struct ByTenths {
        std::array<double, 1001> total;  // k / 10, without a division per name
        std::array<std::uint8_t, 1001> rating, band;
        std::array<std::array<double, NO_TLD + 1>, VALUE_BASES.size()> value;
    };
    static const ByTenths by_tenths = [] {
        ByTenths t{};
        for (std::size_t k = 0; k < t.rating.size(); ++k) {
            const double total_score = static_cast<double>(k) / 10.0;
            t.total[k] = total_score;
            t.rating[k] = static_cast<std::uint8_t>(investment_rating_(total_score));
            t.band[k] = static_cast<std::uint8_t>(value_band(total_score));
        }
        for (std::size_t b = 0; b < VALUE_BASES.size(); ++b) {
            for (std::size_t i = 0; i <= NO_TLD; ++i) {
                t.value[b][i] = estimate_value_(VALUE_BAND_FLOORS[b], TLD_VALUE_FACTORS[i]);
            }
        }
        return t;
    }();
    static_assert(money::detail::POWERS_OF_TEN[1] == 10.0);
    if (total >= 0 && total <= 100) {
        // round_scaled(total, 10.0) for a total of 0 or more, without its
        // handling of signs: the whole tenth nearest to p, and at an exact tie
        // the exact product's error decides.
        const double p = total * 10.0;
        const double nearest = (p + 0x1p52) - 0x1p52;  // ties to even
        const double d = p - nearest;
        const double e = money::detail::product_error(total, 10.0, p);
        const double tenths =
            nearest + static_cast<double>(((d == 0.5) & (e > 0)) - ((d == -0.5) & (e < 0)));
        const auto k = static_cast<std::size_t>(tenths);
        s.total_score = by_tenths.total[k];
        s.investment_rating = by_tenths.rating[k];
        s.estimated_value_usd = by_tenths.value[by_tenths.band[k]][tld_at];
    } else {
        s.total_score = round_half_even(total, 1);
        s.investment_rating = investment_rating_(s.total_score);
        s.estimated_value_usd = estimate_value_(s.total_score, TLD_VALUE_FACTORS[tld_at]);
    }
    return s;
}

double DomainEstimator::estimate_value_(double total, double tld_factor) {
    return round_half_even(VALUE_BASES[static_cast<std::size_t>(value_band(total))] * tld_factor,
                           2);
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
