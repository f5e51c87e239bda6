/*
 * printable reserves the input's length and lets append_printable copy it byte by byte; count_noun
 * picks "1" with the singular, or the count with the plural or the singular plus "s".
 */
#include "core/foundation/plain_text.hpp"

#include <fmt/format.h>

namespace domain_quorvel::plain_text {

void append_printable(std::string& out, std::string_view text) {
    for (char ch : text) {
        auto u = static_cast<unsigned char>(ch);
        // Bytes 0x80 and above pass untouched, so multibyte UTF-8 survives; only C0 controls other
        // than newline and tab, and DEL, are dropped.
        if ((u < 0x20 && ch != '\n' && ch != '\t') || u == 0x7F) continue;
        out += ch;
    }
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_printable(out, text);
    return out;
}

std::string count_noun(std::int64_t count, std::string_view singular, std::string_view plural) {
    if (count == 1) return fmt::format("1 {}", singular);
    if (plural.empty()) return fmt::format("{} {}s", count, singular);
    return fmt::format("{} {}", count, plural);
}

}  // namespace domain_quorvel::plain_text
