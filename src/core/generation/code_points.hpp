#pragma once
// Names as code points, shared by the name generators and the suggester,
// so that lengths, cuts and edits count characters, not bytes.

#include <string>
#include <string_view>

namespace domain_quorvel::generation::code_points {

// Decodes UTF-8 (an invalid byte becomes U+FFFD).
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);

// Lower case, character by character.
std::string lower(std::string_view text);

// White space at both ends removed (as Unicode counts it), then lower case.
std::string normalise(std::string_view text);

}  // namespace domain_quorvel::generation::code_points
