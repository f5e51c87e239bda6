/*
 * UTF-8 helpers over utf8proc. They validate text, decode one code point at a time, encode a code
 * point, count code points, take a prefix, measure display width, repair invalid text and classify
 * Unicode white space. next_code_point is the shared decoder: length, prefix, display_width,
 * sanitize and strip_unicode_space all step through the text with it, so an invalid byte counts as
 * one U+FFFD everywhere. strip_unicode_space is the body of strings::strip for Space::unicode.
 */
#include "core/foundation/unicode.hpp"

#include "core/foundation/strings.hpp"

#include <utf8proc.h>

namespace domain_quorvel::unicode {

bool is_valid_utf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                                  static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
        // n <= 0 means an invalid or cut-off sequence, so a single bad byte makes the whole text
        // invalid. An empty text is valid.
        if (n <= 0) return false;
        pos += static_cast<size_t>(n);
    }
    return true;
}

// Requires pos < text.size(). An invalid sequence advances pos by one byte only, so decoding picks
// up again at the next byte: "\xC3A" gives U+FFFD, then 'A'.
char32_t next_code_point(std::string_view text, size_t& pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                              static_cast<utf8proc_ssize_t>(text.size() - pos), &cp);
    if (n <= 0) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<size_t>(n);
    return static_cast<char32_t>(cp);
}

void append_utf8(std::string& out, char32_t cp) {
    utf8proc_uint8_t buf[4];
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Each invalid byte counts as one code point, as next_code_point decodes it.
size_t length(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); ++n) next_code_point(text, pos);
    return n;
}

// Gives the bytes of the first `count` code points without splitting a valid sequence. A count
// beyond the length gives the whole text.
std::string_view prefix(std::string_view text, size_t count) {
    size_t pos = 0;
    for (size_t i = 0; i < count && pos < text.size(); ++i) next_code_point(text, pos);
    return text.substr(0, pos);
}

// Control characters take no width, and printable ASCII is 1 without a library call. Other code
// points take utf8proc's width, with a negative value raised to 0.
int char_width(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return 0;
    if (cp < 0x7F) return 1;
    int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
    return w < 0 ? 0 : w;
}

// The sum of char_width over the decoded code points: "a" followed by a wide CJK ideograph gives 1
// + 2 = 3.
int display_width(std::string_view text) {
    int width = 0;
    for (size_t pos = 0; pos < text.size();) width += char_width(next_code_point(text, pos));
    return width;
}

// Valid text is returned as it is. Otherwise each invalid byte becomes U+FFFD, which takes three
// bytes, so the result can be longer than the reserved size.
std::string sanitize(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) append_utf8(out, next_code_point(text, pos));
    return out;
}

bool is_space(char32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // Besides the listed code points, U+2000 through U+200A count as space.
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

}  // namespace domain_quorvel::unicode

namespace domain_quorvel::strings::detail {

std::string_view strip_unicode_space(std::string_view s) {
    if (s.empty()) return s;
    const auto front = static_cast<unsigned char>(s.front());
    const auto back = static_cast<unsigned char>(s.back());
    // When both end bytes are printable ASCII, neither end can start or finish a space, so the
    // decoding loops are skipped.
    if (front > 0x20 && front < 0x80 && back > 0x20 && back < 0x80) return s;  // the usual case
    std::size_t b = 0;
    while (b < s.size()) {
        std::size_t pos = b;
        if (!unicode::is_space(unicode::next_code_point(s, pos))) break;
        b = pos;
    }
    std::size_t e = s.size();
    while (e > b) {
        // Steps back over continuation bytes (10xxxxxx) to the first byte of the last code point,
        // never going below b.
        std::size_t start = e - 1;
        while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t pos = start;
        // If the decode from `start` does not end exactly at `e`, the bytes there are broken, and
        // stripping stops rather than removing them.
        if (!unicode::is_space(unicode::next_code_point(s, pos)) || pos != e) break;
        e = start;
    }
    return s.substr(b, e - b);
}

}  // namespace domain_quorvel::strings::detail
