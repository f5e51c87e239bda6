#pragma once
// Domain names as users paste them: the host of a pasted web address, and the
// test that decides whether a normalised name may be looked up, scored, bought
// or stored. The reason for a refusal is given in words, for the terminal and
// the window alike.

#include <optional>
#include <string>
#include <string_view>

namespace domain_quorvel::domain_name {

// The host of a web address ("http://" or "https://", in any case, then the
// host, with user info, port, path, query and fragment dropped):
// "https://user@Example.com:8080/a?b#c" gives "Example.com". Any other text,
// and any text holding a control character, comes back unchanged.
std::string_view url_host(std::string_view text);

struct Rules {
    // A name must hold at least one dot (a top-level domain). Off for callers
    // that take a bare label on purpose (compare scores "example" without a TLD).
    bool require_dot = true;
};

// Why `name` (normalised by parse_domain) is not a domain name, in words
// ("label longer than 63 characters", "contains a control character", "no dot",
// ...); nullopt when it is one. A domain name here: labels of 1 to 63
// characters, at most 253 characters in all (both counted in the ASCII form),
// letters, digits and hyphens, no hyphen at either end of a label, every
// non-ASCII label and every "xn--" label a valid IDNA 2008 label, a top-level
// label that is not all digits, and (see Rules) at least one dot.
std::optional<std::string> invalid_reason(std::string_view name, const Rules& rules = {});

// The kinds of reason invalid_reason gives, for a front-end that words them in
// its own language.
enum class Problem {
    empty,
    control,  // a control character
    not_utf8,
    blank,     // a space of any kind
    too_long,  // detail: the most characters of a name
    leading_dot,
    trailing_dot,
    empty_label,      // two dots in a row
    character,        // detail: the character that no label may hold
    leading_hyphen,   // detail: the label
    trailing_hyphen,  // detail: the label
    label_too_long,   // detail: the most characters of a label
    not_idna,         // detail: the label; note: the IDNA library's reason, when given
    no_dot,
    numeric_tld,  // the top-level label is all digits
};

struct Refusal {
    Problem problem = Problem::empty;
    std::string detail;  // as the kind says; empty for the others
    std::string note;
    std::string words;  // the reason as invalid_reason words it
};

// invalid_reason's answer with its kind and the parts it was worded from.
std::optional<Refusal> refusal(std::string_view name, const Rules& rules = {});

// The name with every control character written as an escape ("\n", "\t",
// "\x1b", ...), so that a refused name shows what it holds on one line.
std::string printable(std::string_view name);

// Why a name may pass for another: a label whose letters come from scripts that
// are not written together ("раураl" holds Cyrillic and Latin letters, and
// reads as "paypal"), in words: "label 'раураl' mixes Cyrillic and Latin
// letters"; nullopt when every label keeps to one script. An "xn--" label is
// read in its Unicode form. Digits, hyphens and marks belong to every script;
// the mixes in common use pass: Latin with Han, Hiragana and Katakana
// (Japanese), with Han and Bopomofo (Chinese), with Han and Hangul (Korean).
std::optional<std::string> mixed_scripts(std::string_view name);

// The name with each "xn--" label written in Unicode ("xn--bcher-kva.de" gives
// "bücher.de"), the form the watchlist stores; a label that does not decode
// stays as it is.
std::string unicode_form(std::string_view name);

// The name with each non-ASCII label written as its "xn--" label ("bücher.de"
// gives "xn--bcher-kva.de"); a label that does not encode stays as it is.
std::string ascii_form(std::string_view name);

// The most characters of a name or line that an error message quotes.
inline constexpr std::size_t EXCERPT_CHARS = 40;

// `text` as an error message quotes it: printable(), at most EXCERPT_CHARS
// characters as shown (an escape counts whole), then "…", so that a 100 MB line
// is not printed back whole.
std::string excerpt(std::string_view text);

inline bool is_domain_name(std::string_view name, const Rules& rules = {}) {
    return !invalid_reason(name, rules);
}

}  // namespace domain_quorvel::domain_name
