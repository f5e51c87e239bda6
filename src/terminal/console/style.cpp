/*
 * Parses style definitions into Style values, layers styles over each other and turns them into
 * ANSI SGR parameter strings. parse_style reads space-separated words from left to right:
 * attributes, each optionally after "not"; colours, optionally after "on" for the background; and
 * a link, which takes the rest of the definition. lookup_style checks a fixed theme table first
 * and otherwise parses the name itself as a definition. Colours are standard indices 0 to 15 or
 * RGB values from #rrggbb.
 */
#include "terminal/console/style.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace domain_quorvel::console {
namespace {

// A name's position is its standard index, and the bright_ prefix adds 8.
constexpr std::array<std::string_view, 8> COLOR_NAMES = {"black", "red",     "green", "yellow",
                                                         "blue",  "magenta", "cyan",  "white"};

std::optional<Color> parse_color(std::string_view word) {
    // "default" returns nullopt just like an unknown word; is_color_word tells the two apart, and
    // a default colour leaves fg or bg unset.
    if (word == "default") return std::nullopt;
    bool bright = false;
    // rfind from position 0 is a prefix test.
    if (word.rfind("bright_", 0) == 0) {
        bright = true;
        word.remove_prefix(7);
    }
    for (size_t i = 0; i < COLOR_NAMES.size(); ++i) {
        if (COLOR_NAMES[i] == word) return Color::standard(static_cast<uint8_t>(i + (bright ? 8 : 0)));
    }
    // "grey" is index 8, the same as bright_black; "bright_grey" is rejected.
    if (!bright && word == "grey") return Color::standard(8);
    // Six hex digits fill 24 bits. Example: "#1e90ff" gives r 30, g 144 and b 255.
    if (!bright && word.size() == 7 && word[0] == '#') {
        unsigned v = 0;
        for (char c : word.substr(1)) {
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
        }
        return Color::rgb(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v));
    }
    return std::nullopt;
}

bool is_color_word(std::string_view word) {
    return word == "default" || parse_color(word).has_value();
}

// Adds a separator only after earlier parameters. Standard index 10 as a background gives 100 + 2
// = 102.
void color_sgr(std::string& out, const Color& c, bool background) {
    if (!out.empty()) out += ';';
    if (c.kind == Color::Kind::Rgb) {
        out += fmt::format("{};2;{};{};{}", background ? 48 : 38, c.r, c.g, c.b);
    } else if (c.index < 8) {
        out += std::to_string((background ? 40 : 30) + c.index);
    } else {
        out += std::to_string((background ? 100 : 90) + (c.index - 8));
    }
}

}  // namespace

bool Style::empty() const { return *this == Style{}; }

// Only the fields that `o` sets override this style, and a false that is set counts too. Example:
// bold true here and bold false in `o` give false.
Style Style::operator+(const Style& o) const {
    Style s = *this;
    if (o.bold) s.bold = o.bold;
    if (o.dim) s.dim = o.dim;
    if (o.italic) s.italic = o.italic;
    if (o.underline) s.underline = o.underline;
    if (o.reverse) s.reverse = o.reverse;
    if (o.strike) s.strike = o.strike;
    if (o.fg) s.fg = o.fg;
    if (o.bg) s.bg = o.bg;
    if (!o.link.empty()) s.link = o.link;
    return s;
}

// An attribute is emitted only when it is true, so a false from "not" emits no code. Example: bold
// with standard green (index 2) gives "1;32".
std::string Style::sgr() const {
    std::string out;
    auto flag = [&out](const std::optional<bool>& f, const char* code) {
        if (f.value_or(false)) {
            if (!out.empty()) out += ';';
            out += code;
        }
    };
    flag(bold, "1");
    flag(dim, "2");
    flag(italic, "3");
    flag(underline, "4");
    flag(reverse, "7");
    flag(strike, "9");
    if (fg) color_sgr(out, *fg, false);
    if (bg) color_sgr(out, *bg, true);
    return out;
}

std::optional<Style> parse_style(std::string_view def) {
    Style s;
    bool any = false;
    bool on = false;  // the next colour is the background
    bool negate = false;
    size_t pos = 0;
    while (pos < def.size()) {
        while (pos < def.size() && def[pos] == ' ') ++pos;
        if (pos >= def.size()) break;
        auto end = def.find(' ', pos);
        if (end == std::string_view::npos) end = def.size();
        std::string_view word = def.substr(pos, end - pos);
        pos = end;
        any = true;

        // The link takes the rest of the definition, spaces included, so anything after it belongs
        // to the link.
        if (word == "link") {
            while (pos < def.size() && def[pos] == ' ') ++pos;
            s.link = std::string(def.substr(pos));
            if (s.link.empty()) return std::nullopt;
            break;
        }
        if (word.rfind("link=", 0) == 0) {
            // The offset points just past "link=" in `def`, so the link again runs to the end of
            // the definition.
            s.link = std::string(def.substr(pos - word.size() + 5));
            if (s.link.empty()) return std::nullopt;
            break;
        }
        // "on" applies only to the next colour word and is then cleared.
        if (word == "on") {
            on = true;
            continue;
        }
        if (word == "not") {
            negate = true;
            continue;
        }
        std::optional<bool>* attr = nullptr;
        if (word == "bold" || word == "b") attr = &s.bold;
        else if (word == "dim" || word == "d") attr = &s.dim;
        else if (word == "italic" || word == "i") attr = &s.italic;
        else if (word == "underline" || word == "u") attr = &s.underline;
        else if (word == "reverse" || word == "r") attr = &s.reverse;
        else if (word == "strike" || word == "s") attr = &s.strike;
        // The attribute is true unless "not" came just before it; "not" affects only that one
        // word.
        if (attr) {
            *attr = !negate;
            negate = false;
            continue;
        }
        // "not" before a colour, or any unknown word, rejects the whole definition.
        if (negate || !is_color_word(word)) return std::nullopt;
        (on ? s.bg : s.fg) = parse_color(word);
        on = false;
    }
    // An empty definition, or one ending in "on" or "not" (such as "bold on"), is rejected.
    if (!any || on || negate) return std::nullopt;
    return s;
}

std::optional<Style> lookup_style(std::string_view name) {
    // Theme definitions are parsed again on each lookup.
    static const std::array<std::pair<std::string_view, std::string_view>, 9> THEME = {{
        {"available", "bold green"},
        {"taken", "bold red"},
        {"error", "bold yellow"},
        {"info", "bold cyan"},
        {"heading", "bold magenta"},
        {"muted", "dim"},
        {"success", "bold green"},
        {"warning", "bold yellow"},
        {"highlight", "bold white on blue"},
    }};
    for (const auto& [theme_name, def] : THEME) {
        if (theme_name == name) return parse_style(def);
    }
    // Names that are not in the theme are read as definitions, so "bold red" works wherever a
    // theme name does.
    return parse_style(name);
}

}  // namespace domain_quorvel::console
