#pragma once
// Text styles: attributes, colours and links, parsed from definitions such as
// "bold white on blue", "dim", "link https://example.com".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace domain_quorvel::console {

// A terminal colour: one of the 16 standard colours (0-15) or 24-bit RGB.
struct Color {
    enum class Kind : uint8_t { Standard, Rgb } kind = Kind::Standard;
    uint8_t index = 0;
    uint8_t r = 0, g = 0, b = 0;

    static Color standard(uint8_t i) { return Color{Kind::Standard, i}; }
    static Color rgb(uint8_t r, uint8_t g, uint8_t b) { return Color{Kind::Rgb, 0, r, g, b}; }
    bool operator==(const Color&) const = default;
};

struct Style {
    std::optional<bool> bold, dim, italic, underline, reverse, strike;
    std::optional<Color> fg, bg;
    std::string link;

    bool empty() const;
    // `other` laid over this style: what `other` sets wins.
    Style operator+(const Style& other) const;
    bool operator==(const Style&) const = default;

    // ANSI SGR parameters ("1;32"); empty when the style sets nothing visible.
    std::string sgr() const;
};

// Parses a style definition; nullopt when a word is not understood.
std::optional<Style> parse_style(std::string_view definition);

// A theme style by name (available, taken, error, info, heading, muted, success,
// warning, highlight), else a parsed definition; nullopt when neither.
std::optional<Style> lookup_style(std::string_view name);

}  // namespace domain_quorvel::console
