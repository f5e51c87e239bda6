#include "core/domain_name.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/foundation/idn2_library.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::domain_name {
namespace {

constexpr size_t MAX_LABEL = 63;
constexpr size_t MAX_NAME = 253;

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool has_control(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        if (is_control(unicode::next_code_point(text, pos))) return true;
    }
    return false;
}

bool is_ldh(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

struct IdnFree {
    void operator()(char* p) const { idn2::free(p); }
};
using IdnText = std::unique_ptr<char, IdnFree>;

struct CFree {
    void operator()(unsigned char* p) const { std::free(p); }
};

// IDNA 2008 processing as the lookups do it (NFC input, non-transitional).
constexpr int IDN_FLAGS = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;

std::string nfc(const std::string& text) {
    std::unique_ptr<unsigned char, CFree> out(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str())));
    return out ? std::string(reinterpret_cast<const char*>(out.get())) : text;
}

// The ASCII form of one label that holds non-ASCII letters or begins with
// "xn--", or the reason why it has none.
struct Encoded {
    std::string ascii;
    std::string problem;
    std::optional<Refusal> refusal;  // set exactly when `problem` is
};

Refusal refused(Problem problem, std::string words, std::string detail = {},
                std::string note = {}) {
    return {problem, std::move(detail), std::move(note), std::move(words)};
}

Encoded refused_label(Refusal why) {
    std::string words = why.words;
    return {{}, std::move(words), std::move(why)};
}

Encoded encode_label(const std::string& label) {
    char* raw = nullptr;
    const int rc = idn2::library().to_ascii_8z(label.c_str(), &raw, IDN_FLAGS);
    IdnText ascii(raw);
    if (rc == IDN2_TOO_BIG_LABEL || rc == IDN2_PUNYCODE_BIG_OUTPUT) {
        return refused_label(refused(Problem::label_too_long,
                                     fmt::format("label longer than {} characters", MAX_LABEL),
                                     std::to_string(MAX_LABEL)));
    }
    if (rc != IDN2_OK || !ascii) {
        return refused_label(
            refused(Problem::not_idna,
                    fmt::format("label '{}' is not a valid internationalised name ({})",
                                excerpt(label), idn2::library().strerror(rc)),
                    excerpt(label), idn2::library().strerror(rc)));
    }
    std::string encoded = strings::ascii_lower(ascii.get());
    // A valid label decodes back to itself; IDNA mappings (dropped invisible
    // characters, compatibility forms) would make the name looked up differ
    // from the name shown and stored.
    char* raw_back = nullptr;
    const int back_rc = idn2::library().to_unicode_8z8z(encoded.c_str(), &raw_back, 0);
    IdnText back(raw_back);
    const std::string expected = is_ascii(label) ? label : nfc(label);
    if (back_rc != IDN2_OK || !back ||
        (is_ascii(label) ? encoded != label : std::string(back.get()) != expected)) {
        return refused_label(
            refused(Problem::not_idna,
                    fmt::format("label '{}' is not a valid internationalised name", excerpt(label)),
                    excerpt(label)));
    }
    return {std::move(encoded), {}, {}};
}

// The scripts a name's letters are told apart by; letters of other scripts
// count as one script each (Other stands for them all and mixes with none).
enum Script : unsigned {
    LATIN = 1u << 0,
    GREEK = 1u << 1,
    CYRILLIC = 1u << 2,
    ARMENIAN = 1u << 3,
    HEBREW = 1u << 4,
    ARABIC = 1u << 5,
    DEVANAGARI = 1u << 6,
    THAI = 1u << 7,
    GEORGIAN = 1u << 8,
    HANGUL = 1u << 9,
    HIRAGANA = 1u << 10,
    KATAKANA = 1u << 11,
    BOPOMOFO = 1u << 12,
    HAN = 1u << 13,
};

struct ScriptRange {
    char32_t first, last;
    Script script;
};

// Letter blocks of the scripts above (Unicode 15); code points outside them
// (digits, hyphens, combining marks, symbols) belong to no script.
constexpr ScriptRange SCRIPT_RANGES[] = {
    {U'A', U'Z', LATIN},          {U'a', U'z', LATIN},          {0x00C0, 0x00D6, LATIN},
    {0x00D8, 0x00F6, LATIN},      {0x00F8, 0x02AF, LATIN},      {0x1D00, 0x1D7F, LATIN},
    {0x1E00, 0x1EFF, LATIN},      {0x2C60, 0x2C7F, LATIN},      {0xA720, 0xA7FF, LATIN},
    {0xAB30, 0xAB6F, LATIN},      {0xFF21, 0xFF3A, LATIN},      {0xFF41, 0xFF5A, LATIN},
    {0x0370, 0x0373, GREEK},      {0x0376, 0x03FF, GREEK},      {0x1F00, 0x1FFF, GREEK},
    {0x0400, 0x0482, CYRILLIC},   {0x048A, 0x052F, CYRILLIC},   {0x1C80, 0x1C8F, CYRILLIC},
    {0xA640, 0xA66E, CYRILLIC},   {0xA680, 0xA69D, CYRILLIC},   {0x0531, 0x058F, ARMENIAN},
    {0x05D0, 0x05FF, HEBREW},     {0xFB1D, 0xFB4F, HEBREW},     {0x0620, 0x064A, ARABIC},
    {0x066E, 0x06D3, ARABIC},     {0x06D5, 0x06D5, ARABIC},     {0x06EE, 0x06FF, ARABIC},
    {0x0750, 0x077F, ARABIC},     {0x08A0, 0x08C9, ARABIC},     {0xFB50, 0xFDFF, ARABIC},
    {0xFE70, 0xFEFF, ARABIC},     {0x0904, 0x0939, DEVANAGARI}, {0x0958, 0x0961, DEVANAGARI},
    {0x0972, 0x097F, DEVANAGARI}, {0x0E01, 0x0E30, THAI},       {0x0E40, 0x0E46, THAI},
    {0x10A0, 0x10FF, GEORGIAN},   {0x1C90, 0x1CBF, GEORGIAN},   {0x1100, 0x11FF, HANGUL},
    {0x3131, 0x318E, HANGUL},     {0xAC00, 0xD7A3, HANGUL},     {0x3041, 0x309F, HIRAGANA},
    {0x30A1, 0x30FA, KATAKANA},   {0x30FD, 0x30FF, KATAKANA},   {0x31F0, 0x31FF, KATAKANA},
    {0xFF66, 0xFF9D, KATAKANA},   {0x3105, 0x312F, BOPOMOFO},   {0x31A0, 0x31BF, BOPOMOFO},
    {0x3400, 0x4DBF, HAN},        {0x4E00, 0x9FFF, HAN},        {0xF900, 0xFAFF, HAN},
    {0x20000, 0x3134F, HAN},
};

constexpr std::pair<Script, std::string_view> SCRIPT_NAMES[] = {
    {LATIN, "Latin"},       {GREEK, "Greek"},   {CYRILLIC, "Cyrillic"},     {ARMENIAN, "Armenian"},
    {HEBREW, "Hebrew"},     {ARABIC, "Arabic"}, {DEVANAGARI, "Devanagari"}, {THAI, "Thai"},
    {GEORGIAN, "Georgian"}, {HANGUL, "Hangul"}, {HIRAGANA, "Hiragana"},     {KATAKANA, "Katakana"},
    {BOPOMOFO, "Bopomofo"}, {HAN, "Han"},
};

// The mixes of scripts that languages write in one word.
constexpr unsigned WRITTEN_TOGETHER[] = {
    LATIN | HAN | HIRAGANA | KATAKANA,
    LATIN | HAN | BOPOMOFO,
    LATIN | HAN | HANGUL,
};

unsigned script_of(char32_t cp) {
    for (const ScriptRange& r : SCRIPT_RANGES) {
        if (cp >= r.first && cp <= r.last) return r.script;
    }
    return 0;
}

std::string_view script_name(unsigned script) {
    for (const auto& [bit, name] : SCRIPT_NAMES) {
        if (bit == script) return name;
    }
    return "";
}

// `name` with each label passed through `convert`, which returns nullopt to
// keep the label as it is.
template <class Convert>
std::string map_labels(std::string_view name, Convert convert) {
    std::string out;
    out.reserve(name.size());
    for (size_t start = 0; start <= name.size();) {
        size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        const std::string label(name.substr(start, dot - start));
        if (start > 0) out += '.';
        out += convert(label).value_or(label);
        start = dot + 1;
    }
    return out;
}

}  // namespace

std::optional<std::string> mixed_scripts(std::string_view name) {
    if (!unicode::is_valid_utf8(name)) return std::nullopt;
    for (size_t start = 0; start <= name.size();) {
        size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        const std::string label = unicode_form(name.substr(start, dot - start));
        start = dot + 1;

        unsigned found = 0;
        std::vector<unsigned> order;  // scripts in the order their first letter comes
        for (size_t pos = 0; pos < label.size();) {
            const unsigned script = script_of(unicode::next_code_point(label, pos));
            if (script != 0 && (found & script) == 0) order.push_back(script);
            found |= script;
        }
        if (order.size() < 2) continue;
        if (std::any_of(std::begin(WRITTEN_TOGETHER), std::end(WRITTEN_TOGETHER),
                        [found](unsigned set) { return (found & ~set) == 0; })) {
            continue;
        }
        std::string names;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0) names += i + 1 == order.size() ? " and " : ", ";
            names += script_name(order[i]);
        }
        return fmt::format("label '{}' mixes {} letters", label, names);
    }
    return std::nullopt;
}

std::string unicode_form(std::string_view name) {
    return map_labels(name, [](const std::string& label) -> std::optional<std::string> {
        if (label.size() < 4 || !strings::iequals(label.substr(0, 4), "xn--")) return std::nullopt;
        if (!encode_label(label).problem.empty()) return std::nullopt;
        char* raw = nullptr;
        const int rc =
            idn2::library().to_unicode_8z8z(strings::ascii_lower(label).c_str(), &raw, 0);
        IdnText text(raw);
        if (rc != IDN2_OK || !text) return std::nullopt;
        return std::string(text.get());
    });
}

std::string ascii_form(std::string_view name) {
    return map_labels(name, [](const std::string& label) -> std::optional<std::string> {
        if (is_ascii(label)) return std::nullopt;
        Encoded encoded = encode_label(label);
        if (!encoded.problem.empty()) return std::nullopt;
        return std::move(encoded.ascii);
    });
}

std::string printable(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t pos = 0; pos < name.size();) {
        const size_t start = pos;
        const char32_t cp = unicode::next_code_point(name, pos);
        if (!is_control(cp)) {
            out.append(name.substr(start, pos - start));
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp == '\r') {
            out += "\\r";
        } else {
            out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
        }
    }
    return out;
}

std::string excerpt(std::string_view text) {
    // Counted as shown: a control character's escape ("\x00") counts its four characters.
    std::string out;
    size_t shown = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        unicode::next_code_point(text, pos);
        const std::string piece = printable(text.substr(start, pos - start));
        const size_t piece_chars = unicode::length(piece);
        if (shown + piece_chars > EXCERPT_CHARS) {
            pos = start;
            break;
        }
        out += piece;
        shown += piece_chars;
    }
    if (pos < text.size()) out += "…";
    return out;
}

std::string_view url_host(std::string_view text) {
    std::string_view t = strings::strip(text);
    std::string_view rest;
    for (std::string_view scheme : {"https://", "http://"}) {
        if (t.size() >= scheme.size() && strings::iequals(t.substr(0, scheme.size()), scheme)) {
            rest = t.substr(scheme.size());
            break;
        }
    }
    if (rest.data() == nullptr || has_control(t)) return text;
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority.front() != '[') {  // "[...]": an IPv6 address, kept whole
        if (auto colon = authority.find(':'); colon != std::string_view::npos) {
            // Only a port (digits) may follow the host; "https://https://x" is no address.
            const std::string_view port = authority.substr(colon + 1);
            if (port.empty() || !std::all_of(port.begin(), port.end(),
                                             [](char c) { return c >= '0' && c <= '9'; })) {
                return text;
            }
            authority = authority.substr(0, colon);
        }
    }
    return authority;
}

std::optional<std::string> invalid_reason(std::string_view name, const Rules& rules) {
    if (auto why = refusal(name, rules)) return std::move(why->words);
    return std::nullopt;
}

std::optional<Refusal> refusal(std::string_view name, const Rules& rules) {
    const auto too_long = [] {
        return refused(Problem::too_long, fmt::format("longer than {} characters", MAX_NAME),
                       std::to_string(MAX_NAME));
    };
    if (name.empty()) return refused(Problem::empty, "empty name");
    if (has_control(name)) return refused(Problem::control, "contains a control character");
    if (!unicode::is_valid_utf8(name)) return refused(Problem::not_utf8, "not UTF-8 text");
    for (size_t pos = 0; pos < name.size();) {
        if (unicode::is_space(unicode::next_code_point(name, pos)))
            return refused(Problem::blank, "contains a blank");
    }
    // No valid name takes four bytes for each of its characters; a longer text is
    // refused before its labels are copied and encoded.
    if (name.size() > 4 * MAX_NAME) return too_long();
    if (name.front() == '.') return refused(Problem::leading_dot, "begins with a dot");
    if (name.back() == '.') return refused(Problem::trailing_dot, "ends with a dot");
    if (name.find("..") != std::string_view::npos)
        return refused(Problem::empty_label, "empty label (two dots in a row)");

    size_t ascii_length = 0;
    std::string last_label;
    for (size_t start = 0; start <= name.size();) {
        size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        const std::string label(name.substr(start, dot - start));
        for (char c : label) {
            if ((c & 0x80) == 0 && !is_ldh(c)) {
                return refused(Problem::character, fmt::format("contains the character '{}'", c),
                               std::string(1, c));
            }
        }
        if (label.front() == '-')
            return refused(Problem::leading_hyphen,
                           fmt::format("label '{}' begins with a hyphen", excerpt(label)),
                           excerpt(label));
        if (label.back() == '-')
            return refused(Problem::trailing_hyphen,
                           fmt::format("label '{}' ends with a hyphen", excerpt(label)),
                           excerpt(label));
        std::string ascii = label;
        if (!is_ascii(label) || strings::iequals(label.substr(0, std::min<size_t>(4, label.size())), "xn--")) {
            Encoded encoded = encode_label(label);
            if (encoded.refusal) return std::move(encoded.refusal);
            ascii = std::move(encoded.ascii);
        }
        if (ascii.size() > MAX_LABEL)
            return refused(Problem::label_too_long,
                           fmt::format("label longer than {} characters", MAX_LABEL),
                           std::to_string(MAX_LABEL));
        ascii_length += ascii.size() + (start == 0 ? 0 : 1);
        last_label = label;
        start = dot + 1;
    }
    if (ascii_length > MAX_NAME) return too_long();
    if (last_label.size() == name.size()) {
        if (rules.require_dot) return refused(Problem::no_dot, "no dot");
        return std::nullopt;
    }
    if (std::all_of(last_label.begin(), last_label.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return refused(Problem::numeric_tld, "the top-level label is all digits");
    }
    return std::nullopt;
}

}  // namespace domain_quorvel::domain_name
