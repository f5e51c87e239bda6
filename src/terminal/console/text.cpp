/*
 * Implements Text as a sequence of styled spans, together with markup parsing, wrapping, cutting,
 * padding and ANSI output. append merges a piece into the last span when the styles are equal.
 * Width-sensitive operations split a Text into one cell per code point, each with its display
 * width and style index, choose a range of cells and rebuild a Text from it with from_cells.
 * from_markup keeps a stack of open tags, and render wraps each span in SGR and terminal-link
 * escape sequences.
 */
#include "terminal/console/text.hpp"

#include <algorithm>

#include "core/foundation/unicode.hpp"

namespace domain_quorvel::console {
namespace {

// One character with its width and the index of its style.
struct Cell {
    std::string ch;
    int width;
    size_t style;
};

// Cell::style indexes `styles`, which has one entry per source span.
struct Cells {
    std::vector<Cell> cells;
    std::vector<Style> styles;
};

// Each code point becomes one cell that keeps its UTF-8 bytes, with its width from
// unicode::char_width.
Cells to_cells(const Text& t) {
    Cells c;
    for (const auto& span : t.spans()) {
        c.styles.push_back(span.style);
        size_t idx = c.styles.size() - 1;
        const auto& s = span.text;
        for (size_t pos = 0; pos < s.size();) {
            size_t start = pos;
            char32_t cp = unicode::next_code_point(s, pos);
            c.cells.push_back({s.substr(start, pos - start), unicode::char_width(cp), idx});
        }
    }
    return c;
}

// Covers the half-open range [begin, end) and appends consecutive cells of the same style as one
// run.
Text from_cells(const Cells& c, size_t begin, size_t end) {
    Text t;
    std::string run;
    size_t run_style = 0;
    for (size_t i = begin; i < end; ++i) {
        const auto& cell = c.cells[i];
        if (!run.empty() && cell.style != run_style) {
            t.append(run, c.styles[run_style]);
            run.clear();
        }
        run_style = cell.style;
        run += cell.ch;
    }
    if (!run.empty()) t.append(run, c.styles[run_style]);
    return t;
}

// Only a space or a tab counts as a place to break a line.
bool is_space(const Cell& c) { return c.ch == " " || c.ch == "\t"; }

// A tag made of other characters, such as "[1/3]" with its '/', is not looked up as a style unless
// it is a link tag.
bool tag_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == ' ' || c == '_' || c == '#' || c == '-';
}

}  // namespace

Text& Text::append(std::string_view plain, const Style& style) {
    // Empty strings never create spans, so empty() means the text holds no characters.
    if (plain.empty()) return *this;
    if (!spans_.empty() && spans_.back().style == style) {
        spans_.back().text += plain;
    } else {
        spans_.push_back({std::string(plain), style});
    }
    return *this;
}

Text& Text::append(const Text& other) {
    for (const auto& s : other.spans_) append(s.text, s.style);
    return *this;
}

// The span's own style goes on top, so what the span sets wins over `style`.
Text& Text::stylize_base(const Style& style) {
    for (auto& s : spans_) s.style = style + s.style;
    return *this;
}

std::string Text::plain() const {
    std::string out;
    for (const auto& s : spans_) out += s.text;
    return out;
}

int Text::cell_width() const {
    int w = 0;
    for (const auto& s : spans_) w += unicode::display_width(s.text);
    return w;
}

Text Text::from_markup(std::string_view m) {
    Text out;
    struct Open {
        std::string name;
        Style style;
    };
    std::vector<Open> stack;
    // The style in force is every open tag layered in order, with later tags winning.
    auto current = [&stack] {
        Style s;
        for (const auto& o : stack) s = s + o.style;
        return s;
    };
    std::string pending;
    // Called before each stack change, so pending text keeps the style that was in force when it
    // was read.
    auto flush = [&] {
        out.append(pending, current());
        pending.clear();
    };

    for (size_t i = 0; i < m.size(); ++i) {
        char c = m[i];
        // Only "\[" and "\\" are escapes; any other backslash stays as typed.
        if (c == '\\' && i + 1 < m.size() && (m[i + 1] == '[' || m[i + 1] == '\\')) {
            pending += m[++i];
            continue;
        }
        if (c != '[') {
            pending += c;
            continue;
        }
        auto close = m.find(']', i + 1);
        // A '[' with no ']' after it is literal text.
        if (close == std::string_view::npos) {
            pending += c;
            continue;
        }
        std::string_view tag = m.substr(i + 1, close - i - 1);
        if (!tag.empty() && tag.front() == '/') {
            std::string_view name = tag.substr(1);
            bool closed = false;
            // "[/]" closes the most recent tag. "[/name]" closes the innermost tag of that name
            // even when it is not on top; any link tag is stored as "link".
            if (name.empty() && !stack.empty()) {
                flush();
                stack.pop_back();
                closed = true;
            } else {
                for (size_t k = stack.size(); k-- > 0;) {
                    if (stack[k].name == name) {
                        flush();
                        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(k));
                        closed = true;
                        break;
                    }
                }
            }
            if (closed) {
                i = close;
                continue;
            }
            // A closing tag that matches no open tag prints literally, starting with its '['.
            pending += c;
            continue;
        }
        bool is_link = tag.rfind("link=", 0) == 0 || tag.rfind("link ", 0) == 0;
        bool plausible = !tag.empty() && (is_link || std::all_of(tag.begin(), tag.end(), tag_char));
        auto style = plausible ? lookup_style(tag) : std::nullopt;
        if (!style) {
            pending += c;
            continue;
        }
        flush();
        // A link tag is stored under the name "link", so "[/link]" closes it whatever its target.
        stack.push_back({is_link ? std::string("link") : std::string(tag), *style});
        i = close;
    }
    flush();
    return out;
}

// Prefixes each '[' and '\' with a backslash, which from_markup reads back as the literal
// character.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '[' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::vector<Text> Text::split_lines() const {
    // Starts with one empty line, so text without newlines gives one line and empty text gives one
    // empty line. A trailing '\n' adds a final empty line.
    std::vector<Text> lines(1);
    for (const auto& s : spans_) {
        size_t start = 0;
        for (;;) {
            auto nl = s.text.find('\n', start);
            // When nl is npos, the substring runs to the end of the span.
            lines.back().append(std::string_view(s.text).substr(start, nl - start), s.style);
            if (nl == std::string::npos) break;
            lines.emplace_back();
            start = nl + 1;
        }
    }
    return lines;
}

std::vector<Text> Text::wrap(int width) const {
    std::vector<Text> result;
    width = std::max(width, 1);
    for (const auto& line : split_lines()) {
        Cells c = to_cells(line);
        const auto& cells = c.cells;
        // A line that already fits is kept as it stands, spaces included.
        if (line.cell_width() <= width) {
            result.push_back(line);
            continue;
        }
        size_t n = cells.size();
        size_t i = 0;
        while (i < n) {
            // One output line: take whole words while they fit.
            size_t line_start = i;
            size_t last_break = std::string::npos;  // index of a space we can break at
            int w = 0;
            size_t j = i;
            // Takes cells greedily while the running width stays within `width`, remembering the
            // last space seen.
            while (j < n && w + cells[j].width <= width) {
                if (is_space(cells[j])) last_break = j;
                w += cells[j].width;
                ++j;
            }
            size_t end;
            // Example at width 5 with "ab cdefg": the cells fit up to "ab cd", and 'e' is not a
            // space, so the break is at the space and "ab" is emitted. The next line starts at
            // 'c', and "cdefg" fits.
            if (j >= n) {
                end = n;
            } else if (is_space(cells[j])) {
                end = j;
            } else if (last_break != std::string::npos && last_break > line_start) {
                end = last_break;
            } else {
                // The max guarantees progress when a single cell is wider than the line, such as a
                // double-width character at width 1.
                end = std::max(j, line_start + 1);  // fold a long word
            }
            size_t trimmed_end = end;
            while (trimmed_end > line_start && is_space(cells[trimmed_end - 1])) --trimmed_end;
            // Trailing blanks before the break are trimmed, and leading blanks of the next line
            // are skipped below.
            result.push_back(from_cells(c, line_start, trimmed_end));
            i = end;
            while (i < n && is_space(cells[i])) ++i;
        }
    }
    return result;
}

Text Text::truncate(int width, bool ellipsis) const {
    if (cell_width() <= width) return *this;
    Cells c = to_cells(*this);
    // One cell is kept back for the ellipsis.
    int budget = std::max(width - (ellipsis ? 1 : 0), 0);
    int w = 0;
    size_t end = 0;
    while (end < c.cells.size() && w + c.cells[end].width <= budget) w += c.cells[end++].width;
    Text t = from_cells(c, 0, end);
    // At width 0 the result is empty and has no ellipsis. The ellipsis takes the style of the last
    // kept cell.
    if (ellipsis && width > 0) {
        Style last = end > 0 ? c.styles[c.cells[end - 1].style] : Style{};
        t.append("…", last);
    }
    return t;
}

// Truncating first keeps the body no wider than `width`. Example: width 7 with a 4-cell body gives
// gap 3; Center puts 1 blank on the left and 2 on the right.
Text Text::pad(int width, Justify justify) const {
    Text body = truncate(width, true);
    int gap = std::max(width - body.cell_width(), 0);
    int left = justify == Justify::Left ? 0 : justify == Justify::Right ? gap : gap / 2;
    Text out;
    out.append(std::string(static_cast<size_t>(left), ' '));
    out.append(body);
    out.append(std::string(static_cast<size_t>(gap - left), ' '));
    return out;
}

// Without colour only the printable text is written. With colour each span is reset after its
// text, so a style never carries over into the next span, and a link surrounds the styled text.
std::string Text::render(bool color) const {
    std::string out;
    for (const auto& s : spans_) {
        if (!color) {
            append_printable(out, s.text);
            continue;
        }
        std::string sgr = s.style.sgr();
        if (!s.style.link.empty()) out += "\x1b]8;;" + s.style.link + "\x1b\\";
        if (!sgr.empty()) out += "\x1b[" + sgr + "m";
        append_printable(out, s.text);
        if (!sgr.empty()) out += "\x1b[0m";
        if (!s.style.link.empty()) out += "\x1b]8;;\x1b\\";
    }
    return out;
}

}  // namespace domain_quorvel::console
