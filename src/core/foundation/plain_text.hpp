#pragma once
// Plain text for people to read: outside text made safe to show or log, and
// counted nouns.

#include <cstdint>
#include <string>
#include <string_view>

namespace domain_quorvel::plain_text {

// The text without its control characters (line breaks and tabs stay): what
// reaches a terminal or the log of outside text such as a WHOIS reply, so that
// an escape sequence in it can neither restyle nor move nor retitle anything.
std::string printable(std::string_view text);
void append_printable(std::string& out, std::string_view text);

// The count and the noun, singular for exactly one: "1 domain", "3 domains".
// Without `plural` the plural is the singular with "s".
std::string count_noun(std::int64_t count, std::string_view singular,
                       std::string_view plural = {});

}  // namespace domain_quorvel::plain_text
