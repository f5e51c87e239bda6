/*
 * Maps values to theme colours. A score maps to one of three bands, a tag name maps through a
 * fixed table with the theme's primary colour as the default, and a "#rrggbb" colour is blended
 * over a background at an opacity. The blend first checks both colours for six hex digits and
 * swaps in fixed fallbacks when either is malformed.
 */
#include "gui/widgets/colours.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <string>
#include <cmath>
#include <utility>

#include "core/foundation/strings.hpp"
#include "gui/theme.hpp"

namespace domain_quorvel::gui {

namespace {

// Lookups strip and lower-case the tag first, so " AI " finds "ai"; any tag not listed gets
// theme::PRIMARY.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> DEFAULT_TAG_COLORS = {{
    {"ai", "#8b5cf6"},
    {"premium", "#f59e0b"},
    {"tech", "#0ea5e9"},
    {"investment", "#22c55e"},
    {"brand", "#ec4899"},
    {"short", "#14b8a6"},
    {"keyword", "#f97316"},
    {"geo", "#6366f1"},
}};

// The six hex digits of `colour` (a leading '#' dropped), or `fallback`.
std::string_view six_digits(std::string_view colour, std::string_view fallback) {
    if (!colour.empty() && colour.front() == '#') colour.remove_prefix(1);
    // Exactly six hex digits are accepted, so the shorthand "#abc" takes the fallback. The
    // returned view refers to the caller's text.
    if (colour.size() != 6) return fallback;
    for (char c : colour)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return fallback;
    return colour;
}

int channel(std::string_view digits, int index) {
    // Index 0, 1 or 2 reads the red, green or blue pair. The digits are already checked, so stoi
    // always parses them.
    return std::stoi(std::string(digits.substr(static_cast<std::size_t>(index) * 2, 2)), nullptr, 16);
}

}  // namespace

std::string_view _score_color(double value) {
    // A NaN score fails both tests and gets SCORE_LOW; 69.9 gets SCORE_MED.
    if (value >= 70) return theme::SCORE_HIGH;
    if (value >= 50) return theme::SCORE_MED;
    return theme::SCORE_LOW;
}

std::string_view _get_tag_color(std::string_view tag) {
    std::string key(strings::strip(tag));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [name, colour] : DEFAULT_TAG_COLORS)
        if (name == key) return colour;
    return theme::PRIMARY;
}

std::string _hex_with_alpha(std::string_view colour, double opacity, std::string_view background) {
    const std::string_view fg = six_digits(colour, "0ea5e9");
    const std::string_view bg = six_digits(background, "1a1a2e");
    std::string out = "#";
    for (int i = 0; i < 3; ++i) {
        // Each channel is weighted and then floored: 255 over 0 at opacity 0.5 gives 127.5, which
        // is written as "7f".
        const double mixed = channel(fg, i) * opacity + channel(bg, i) * (1.0 - opacity);
        out += fmt::format("{:02x}", static_cast<int>(std::floor(mixed)));
    }
    return out;
}

}  // namespace domain_quorvel::gui
