#pragma once
// Styled text: a run of spans, each with its own style, plus the markup that
// builds it ("[info]Checking:[/info] [bold]x[/bold]") and the layout operations
// that tables and panels need (measure, wrap, cut, pad).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "core/foundation/plain_text.hpp"
#include "terminal/console/style.hpp"

namespace domain_quorvel::console {

enum class Justify { Left, Center, Right };

struct Span {
    std::string text;
    Style style;
};

class Text {
public:
    Text() = default;
    Text(std::string_view plain, Style style = {}) { append(plain, style); }  // NOLINT: implicit on purpose

    // Parses console markup. A tag is a style name or definition in square
    // brackets; "[/name]" or "[/]" ends it. "\[" is a literal bracket. A bracketed
    // text that is not a style ("[1/3]", "[x]") prints as it stands.
    static Text from_markup(std::string_view markup);

    Text& append(std::string_view plain, const Style& style = {});
    Text& append(const Text& other);
    // Lays `style` under every span (what a span sets itself wins).
    Text& stylize_base(const Style& style);

    const std::vector<Span>& spans() const { return spans_; }
    std::string plain() const;
    int cell_width() const;
    bool empty() const { return spans_.empty(); }

    std::vector<Text> split_lines() const;
    // Greedy word wrap to `width` cells; words longer than a line are folded.
    std::vector<Text> wrap(int width) const;
    // Cut to `width` cells, ending in "…" when something was cut and `ellipsis` is set.
    Text truncate(int width, bool ellipsis = true) const;
    // Padded with blanks to exactly `width` cells (cut first when wider).
    Text pad(int width, Justify justify) const;

    // The text with ANSI styles (and terminal links) or as plain text.
    std::string render(bool color) const;

private:
    std::vector<Span> spans_;
};

// Makes outside text safe to place inside markup: it then prints as typed.
std::string escape(std::string_view text);

// Outside text without its control characters, and counted nouns ("3 domains"):
// the core's plain-text helpers, also reachable here.
using plain_text::append_printable;
using plain_text::count_noun;
using plain_text::printable;

namespace detail {
template <class T>
constexpr bool is_text_like_v =
    std::is_convertible_v<const std::remove_cvref_t<T>&, std::string_view>;
template <class T>
using escaped_t = std::conditional_t<is_text_like_v<T>, std::string, std::remove_cvref_t<T>>;
template <class T>
decltype(auto) escape_arg(T&& v) {
    if constexpr (is_text_like_v<T>) return escape(std::string_view(v));
    else return std::forward<T>(v);
}
}  // namespace detail

// fmt::format for markup templates: every text argument is escaped, so that
// names, notes and replies from outside never act as markup.
template <class... A>
std::string markup(fmt::format_string<detail::escaped_t<A>...> f, A&&... args) {
    return fmt::format(f, detail::escaped_t<A>(detail::escape_arg(std::forward<A>(args)))...);
}

}  // namespace domain_quorvel::console
