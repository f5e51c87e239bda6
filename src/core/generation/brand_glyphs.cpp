/*
 * Holds the character and keyboard tables behind the wide brand scan and exposes them as read-only
 * views. Look-alike rows are stored as one space-separated string per source. They are split once,
 * on first use, into LookAlike pairs whose views point into static literals, so the returned spans
 * stay valid for the whole program. The Cyrillic and Greek twins serve both the lone look-alike
 * list and script_twin. The keyboard neighbour table is built once from three layouts.
 */
#include "core/generation/brand_glyphs.hpp"

#include <algorithm>
#include <array>

namespace domain_quorvel::generation::glyphs {
namespace {

// Each source with the look-alikes it may be written as, in one string each:
// a space separates two look-alikes.
struct Row {
    std::u32string_view from;
    std::u32string_view to;
};

// A source may appear in more than one row, such as an ASCII-shape row and a marked-letter row.
// Each row's alternatives are appended in table order, so look_alikes() lists a source's pairs in
// separate runs.
constexpr Row ROWS[] = {
    // ASCII shapes: letters drawn from two others, digits for letters.
    {U"m", U"rn nn rr n"},
    {U"w", U"vv"},
    {U"d", U"cl dl b"},
    {U"b", U"lb d"},
    {U"h", U"lh"},
    {U"k", U"lk ik lc"},
    {U"rn", U"m"},
    {U"nn", U"m"},
    {U"vv", U"w"},
    {U"cl", U"d"},
    {U"o", U"0"},
    {U"0", U"o"},
    {U"l", U"1 i"},
    {U"i", U"1 l"},
    {U"1", U"l i"},
    {U"n", U"m r"},
    {U"g", U"q"},
    {U"q", U"g"},
    {U"c", U"e"},
    {U"e", U"c"},
    {U"3", U"8"},
    {U"8", U"3"},
    {U"6", U"9"},
    {U"9", U"6"},
    {U"2", U"ƻ"},
    {U"5", U"ƽ"},
    // Latin letters with marks, hooks, strokes and small capitals.
    {U"a", U"à á â ã ä å ă ą ǎ ȧ ɑ ə ạ"},
    {U"b", U"ʙ ɓ ḃ ḅ ḇ ƅ"},
    {U"c", U"ç ć ĉ ċ č ƈ ᴄ"},
    {U"d", U"ď đ ɖ ɗ ḋ ḍ ḏ ḑ ḓ"},
    {U"e", U"é è ê ë ē ĕ ė ę ě ȩ ɇ ḛ ẹ"},
    {U"f", U"ƒ ḟ"},
    {U"g", U"ĝ ğ ġ ģ ǥ ǧ ǵ ɡ ɢ ʠ"},
    {U"h", U"ĥ ħ ȟ ɦ ḣ ḥ ḧ ḩ ḫ ẖ ⱨ"},
    {U"i", U"ì í ï ī ĭ ı ł ǐ ȋ ɨ ɩ ɪ ɫ ỉ ị"},
    {U"j", U"ĵ ǰ ɉ ʝ"},
    {U"k", U"ķ ᴋ ḳ ḵ ⱪ"},
    {U"l", U"ì í ï ī ĭ ı ł ǐ ȋ ɨ ɩ ɪ ɫ ỉ ị"},
    {U"m", U"ṁ ḿ ṃ ɱ ᴍ"},
    {U"n", U"ñ ń ņ ň ǹ ṅ ṇ ṉ ꞑ"},
    {U"o", U"ó ö ơ ȯ ᴏ ọ ỏ"},
    {U"p", U"ƥ ƿ ṕ ṗ"},
    {U"r", U"ŕ ŗ ř ȑ ȓ ɍ ɼ ɽ ɾ ʀ ṙ ṛ ṟ"},
    {U"s", U"ś ŝ š ș ʂ ṡ ṣ ꜱ"},
    {U"t", U"ţ ŧ ƫ ț ṫ ṭ"},
    {U"u", U"ù ú û ü ũ ū ŭ ů ű ų ư ǔ ȕ ȗ ʉ ᴜ ụ"},
    {U"v", U"ᴠ ᶌ ṽ ṿ ⱱ ⱴ"},
    {U"w", U"ŵ ẁ ẃ ẅ ẇ ẉ ẘ ᴡ ⱳ"},
    {U"x", U"ẋ ẍ"},
    {U"y", U"ý ÿ ŷ ƴ ȳ ɏ ʏ ẏ ỵ ỿ"},
    {U"z", U"ź ż ƶ ʐ ᴢ ẓ ẕ ⱬ"},
};

// Indexed by an ASCII letter minus 'a' to give the twins' source side a one-character view with
// static storage.
constexpr char32_t ASCII_LETTERS[] = U"abcdefghijklmnopqrstuvwxyz";

// A whole-script twin for each ASCII letter it has one for.
struct Twin {
    char ascii;
    char32_t letter;
};

// Each entry maps one lowercase ASCII letter to one code point. Letters without a twin are simply
// absent, and script_twin then returns 0 for them.
constexpr Twin CYRILLIC[] = {
    {'a', U'а'}, {'b', U'ь'}, {'c', U'с'}, {'d', U'ԁ'}, {'e', U'е'}, {'g', U'ԍ'},
    {'h', U'һ'}, {'i', U'і'}, {'j', U'ј'}, {'k', U'к'}, {'l', U'ӏ'}, {'m', U'м'},
    {'n', U'п'}, {'o', U'о'}, {'p', U'р'}, {'q', U'ԛ'}, {'r', U'г'}, {'s', U'ѕ'},
    {'t', U'т'}, {'v', U'ѵ'}, {'w', U'ԝ'}, {'x', U'х'}, {'y', U'у'},
};

constexpr Twin GREEK[] = {
    {'a', U'α'}, {'c', U'ϲ'}, {'i', U'ι'}, {'k', U'κ'}, {'n', U'η'}, {'o', U'ο'},
    {'p', U'ρ'}, {'t', U'τ'}, {'u', U'υ'}, {'v', U'ν'}, {'x', U'χ'},
};

// Further Latin letters with marks, used one at a time.
constexpr Row LONE_ROWS[] = {
    {U"a", U"ā"}, {U"i", U"î"}, {U"l", U"ľ ļ ḷ"}, {U"o", U"ò ô õ ø ō"},
    {U"s", U"ş"}, {U"t", U"ť"}, {U"z", U"ž"},
};

// Splits each row's `to` at every space into one LookAlike per alternative, all sharing the row's
// `from`; a row with an empty `to` adds nothing. Example: {U"d", U"cl dl b"} gives d→cl, d→dl and
// d→b.
std::vector<LookAlike> split_rows(std::span<const Row> rows) {
    std::vector<LookAlike> out;
    for (const Row& row : rows) {
        std::u32string_view rest = row.to;
        while (!rest.empty()) {
            // For the last alternative find returns npos, and substr(0, npos) takes the rest of
            // the string before the loop stops.
            const size_t blank = rest.find(U' ');
            out.push_back({row.from, rest.substr(0, blank)});
            if (blank == std::u32string_view::npos) break;
            rest.remove_prefix(blank + 1);
        }
    }
    return out;
}

// Lone look-alikes in a fixed order: the marked-letter rows, then every Cyrillic twin, then every
// Greek twin.
std::vector<LookAlike> lone_rows() {
    std::vector<LookAlike> out = split_rows(LONE_ROWS);
    for (std::span<const Twin> script :
         {std::span<const Twin>(CYRILLIC), std::span<const Twin>(GREEK)}) {
        for (const Twin& twin : script) {
            // Both views address static storage. twin is a reference into CYRILLIC or GREEK, so
            // &twin.letter outlives this call, as does the ASCII_LETTERS slot.
            out.push_back({std::u32string_view(&ASCII_LETTERS[twin.ascii - 'a'], 1),
                           std::u32string_view(&twin.letter, 1)});
        }
    }
    return out;
}

// Key rows, top to bottom; each row sits a little to the right of the one above,
// so that a key touches the keys at the same and the next place in the row above
// and at the same and the previous place in the row below.
constexpr std::array<std::array<std::string_view, 4>, 3> KEYBOARDS = {{
    {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"},
    {"1234567890", "qwertzuiop", "asdfghjkl", "yxcvbnm"},
    {"1234567890", "azertyuiop", "qsdfghjklm", "wxcvbn"},
}};

// For each of the 128 ASCII codes, collects the keys that touch it across all three layouts, each
// listed once in the order first found. Example: q on QWERTY gets w, 1, 2 and a. AZERTY then adds
// s and z, while its a and w are already present.
std::array<std::vector<char>, 128> build_neighbours() {
    std::array<std::vector<char>, 128> out;
    auto add = [&](char key, std::string_view row, long at) {
        // An index left of the row's start or past its end means there is no key there. This
        // covers the row edges and the shorter lower rows.
        if (at < 0 || at >= static_cast<long>(row.size())) return;
        auto& list = out[static_cast<unsigned char>(key)];
        if (std::find(list.begin(), list.end(), row[at]) == list.end()) list.push_back(row[at]);
    };
    for (const auto& rows : KEYBOARDS) {
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t i = 0; i < rows[r].size(); ++i) {
                const char key = rows[r][i];
                const long at = static_cast<long>(i);
                add(key, rows[r], at - 1);
                add(key, rows[r], at + 1);
                if (r > 0) {
                    add(key, rows[r - 1], at);
                    add(key, rows[r - 1], at + 1);
                }
                if (r + 1 < rows.size()) {
                    add(key, rows[r + 1], at - 1);
                    add(key, rows[r + 1], at);
                }
            }
        }
    }
    return out;
}

constexpr std::string_view PREFIXES[] = {
    "www",      "secure",  "login", "signin",  "account", "accounts", "auth",    "verify",
    "update",   "support", "help",  "service", "mail",    "email",    "webmail", "portal",
    "shop",     "store",   "buy",   "pay",     "billing", "official", "online",  "web",
    "app",      "members", "i",     "e",       "m",       "mobile",   "admin",   "client",
    "customer", "info",    "news",  "home",    "free",    "cloud",    "id",      "sso",
};

constexpr std::string_view SUFFIXES[] = {
    "secure", "login",   "signin", "account",  "accounts", "auth",   "verify",  "verification",
    "update", "support", "help",   "service",  "services", "mail",   "email",   "portal",
    "shop",   "store",   "sale",   "sales",    "deals",    "pay",    "payment", "billing",
    "online", "web",     "group",  "inc",      "corp",     "global", "news",    "cloud",
    "id",     "sso",     "admin",  "customer", "care",     "team",   "us",      "uk",
    "eu",     "24",      "247",    "365",      "center",   "centre", "int",     "security",
};

}  // namespace

std::span<const LookAlike> look_alikes() {
    // A function-local static is split once on first call, with its initialisation synchronized by
    // the language, and the span views this vector for the program's lifetime.
    static const std::vector<LookAlike> table = split_rows(ROWS);
    return table;
}

std::span<const LookAlike> lone_look_alikes() {
    static const std::vector<LookAlike> table = lone_rows();
    return table;
}

// An unrecognised script leaves the span empty, so nothing matches and 0 is returned. A character
// with no entry also gives 0.
char32_t script_twin(std::string_view script, char32_t c) {
    std::span<const Twin> twins;
    if (script == "cyrillic") twins = CYRILLIC;
    if (script == "greek") twins = GREEK;
    for (const Twin& twin : twins) {
        if (static_cast<char32_t>(twin.ascii) == c) return twin.letter;
    }
    return 0;
}

const std::vector<char>& neighbour_keys(char key) {
    // A char above 127, cast to unsigned char, indexes 128 to 255, which is past the table, so it
    // gets the shared empty list. So does any character that is not on the layouts.
    static const std::array<std::vector<char>, 128> table = build_neighbours();
    static const std::vector<char> none;
    const auto index = static_cast<unsigned char>(key);
    return index < table.size() ? table[index] : none;
}

std::span<const std::string_view> extra_prefixes() { return PREFIXES; }
std::span<const std::string_view> extra_suffixes() { return SUFFIXES; }

}  // namespace domain_quorvel::generation::glyphs
