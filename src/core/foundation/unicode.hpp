#pragma once
// UTF-8 helpers shared by the console and the text functions.

#include <cstdint>
#include <string>
#include <string_view>

namespace domain_quorvel::unicode {

bool is_valid_utf8(std::string_view text);

// Decodes one code point at `pos` and advances it; an invalid byte decodes as
// U+FFFD and advances by one.
char32_t next_code_point(std::string_view text, size_t& pos);

void append_utf8(std::string& out, char32_t cp);

// Number of code points (characters).
size_t length(std::string_view text);

// The first `count` code points of the text.
std::string_view prefix(std::string_view text, size_t count);

// Terminal cells taken by one code point (0 for combining marks and controls, 2 for wide).
int char_width(char32_t cp);

// Terminal cells taken by the text.
int display_width(std::string_view text);

// Invalid sequences replaced by U+FFFD.
std::string sanitize(std::string_view text);

// White space as Unicode counts it: the ASCII spaces and separators 0x1C-0x1F,
// NEL, the space separators (Zs), and the line and paragraph separators.
bool is_space(char32_t cp);

}  // namespace domain_quorvel::unicode
