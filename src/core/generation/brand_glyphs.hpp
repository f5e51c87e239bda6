#pragma once
// The tables the wide brand scan builds its look-alikes from: characters that
// pass for others, the keys beside each key on common keyboards, and the words
// that phishing names put before or after a brand.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace domain_quorvel::generation::glyphs {

// One look-alike: `from` (one or more characters of a label) may be written as
// `to`, which looks alike at a glance.
struct LookAlike {
    std::u32string_view from;
    std::u32string_view to;
};

// The look-alikes that may come two at a time in a name: the ASCII ones and the
// Latin letters with marks.
std::span<const LookAlike> look_alikes();

// The look-alikes used one at a time: further Latin letters with marks, then
// the Cyrillic and the Greek letters that read as ASCII ones.
std::span<const LookAlike> lone_look_alikes();

// The letter of `script` ("cyrillic" or "greek") that passes for the ASCII
// letter or digit `c`, or 0 when that script has none.
char32_t script_twin(std::string_view script, char32_t c);

// The keys that touch `key` on a QWERTY, QWERTZ or AZERTY keyboard (letters and
// digits only), each once.
const std::vector<char>& neighbour_keys(char key);

// Words put before a brand ("secure" for secure-tesla) and after it
// (tesla-login), beyond the monitor's own prefixes and suffixes.
std::span<const std::string_view> extra_prefixes();
std::span<const std::string_view> extra_suffixes();

}  // namespace domain_quorvel::generation::glyphs
