#pragma once
// Percent-encoding of text placed in a URL's path or query.

#include <string>
#include <string_view>

namespace domain_quorvel::net {

// Every byte except the unreserved ASCII characters (letters, digits, "-._~") as
// %XX in upper-case hexadecimal; with `space_as_plus`, a blank becomes "+" as in
// HTML form queries.
inline std::string url_encode(std::string_view text, bool space_as_plus = false) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else if (c == ' ' && space_as_plus) {
            out += '+';
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

}  // namespace domain_quorvel::net
