/*
 * Converts names between UTF-8 and code points, with the same decoding and encoding as
 * code_points, and trims and lower-cases them using its own trim.
 */
#include "core/generation/name_text.hpp"

#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"

namespace domain_quorvel::generation::name_text {

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) out.push_back(unicode::next_code_point(text, pos));
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) unicode::append_utf8(out, cp);
    return out;
}

std::string trim(std::string_view text) {
    std::u32string cps = decode(text);
    size_t b = 0, e = cps.size();
    while (b < e && unicode::is_space(cps[b])) ++b;
    while (e > b && unicode::is_space(cps[e - 1])) --e;
    // The input is returned untouched only when nothing was trimmed and it is valid UTF-8.
    // Otherwise it is re-encoded, so invalid bytes come out as decode wrote them.
    if (b == 0 && e == cps.size() && unicode::is_valid_utf8(text)) return std::string(text);
    return encode(std::u32string_view(cps).substr(b, e - b));
}

std::string lower(std::string_view text) { return domain_text::lower_text(text); }

std::string normalise(std::string_view text) { return lower(trim(text)); }

}  // namespace domain_quorvel::generation::name_text
