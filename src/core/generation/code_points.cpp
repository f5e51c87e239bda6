/*
 * Converts names between UTF-8 and code points and trims and lower-cases them, so the generators
 * count characters rather than bytes.
 */
#include "core/generation/code_points.hpp"

#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"

namespace domain_quorvel::generation::code_points {

std::u32string decode(std::string_view text) {
    std::u32string out;
    // text.size() is an upper bound, since each code point takes at least one byte.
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

std::string lower(std::string_view text) { return domain_text::lower_text(text); }

// lower writes an invalid byte as U+FFFD, as decode does.
std::string normalise(std::string_view text) {
    return lower(strings::strip(text, strings::Space::unicode));
}

}  // namespace domain_quorvel::generation::code_points
