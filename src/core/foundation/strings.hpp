#pragma once
// Small text helpers shared across modules.

#include <string>
#include <string_view>
#include <vector>

namespace domain_quorvel::strings {

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The white space that strip removes: ASCII white space (is_space above) for
// protocol replies, files and settings; or white space as Unicode counts it
// (unicode::is_space: also NEL, no-break and other wide spaces, the line and
// paragraph separators, 0x1C-0x1F) for what a person typed or pasted.
enum class Space { ascii, unicode };

namespace detail {
std::string_view strip_unicode_space(std::string_view s);  // in unicode.cpp
}

// The text without white space of that kind at both ends.
inline std::string_view strip(std::string_view s, Space space = Space::ascii) {
    if (space == Space::unicode) return detail::strip_unicode_space(s);
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with ASCII letters in lower (upper) case; other bytes, UTF-8 included, kept.
inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = ascii_lower(c);
    return out;
}
inline std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = ascii_upper(c);
    return out;
}

// Equal when ASCII letters are compared without regard to case.
inline bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// The lines of a text ending in LF, CR LF or CR; a last line without an ending
// counts, an empty text has no lines.
inline std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The text with every `what` replaced by `with`, left to right, not rescanning
// what was put in.
inline std::string replace_all(std::string text, std::string_view what, std::string_view with) {
    if (what.empty()) return text;
    for (size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + with.size())) {
        text.replace(pos, what.size(), with);
    }
    return text;
}

// The parts with `sep` between each two.
inline std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

}  // namespace domain_quorvel::strings
