/*
 * Lays out paragraphs, tables and panels as lists of styled Text lines that fit a given number of
 * cells. A Table gathers columns and then rows. column_widths turns them into one content width
 * per column, and render_lines draws the title, header, body rows and box rules around those
 * widths. A Panel frames any Renderable in rounded borders and asks its content to render at the
 * inner width left after borders and padding. Style strings go through lookup_style, so both theme
 * names and definitions work.
 */
#include "terminal/console/renderables.hpp"

#include <algorithm>
#include <numeric>

namespace domain_quorvel::console {
namespace {

// An empty or unrecognised definition gives a default Style, so a bad style string leaves text
// unstyled and does not stop rendering.
Style style_of(const std::string& def) {
    if (def.empty()) return {};
    return lookup_style(def).value_or(Style{});
}

// Returns an empty string when n is zero or negative.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Width of the longest word: the narrowest a column can be without folding words.
int longest_word(const Text& t) {
    int best = 0;
    for (const auto& line : t.split_lines()) {
        std::string p = line.plain();
        size_t pos = 0;
        // The `<=` also takes the text after the last space. Runs of spaces and an empty line
        // produce empty words of width 0, which never raise the result.
        while (pos <= p.size()) {
            auto sp = p.find(' ', pos);
            if (sp == std::string::npos) sp = p.size();
            // Example: "ab cde" measures 2 and then 3, so the result is 3.
            best = std::max(best, Text(std::string_view(p).substr(pos, sp - pos)).cell_width());
            pos = sp + 1;
        }
    }
    return best;
}

// Empty text gives 0.
int widest_line(const Text& t) {
    int best = 0;
    for (const auto& line : t.split_lines()) best = std::max(best, line.cell_width());
    return best;
}

}  // namespace

// Each wrapped line is padded to exactly `width` cells, so every returned line has the same width.
std::vector<Text> Paragraph::render_lines(int width) const {
    std::vector<Text> out;
    for (auto& line : text_.wrap(width)) out.push_back(line.pad(width, justify_));
    return out;
}

// The natural width before any wrapping; Panel uses it to shrink around plain text.
int Paragraph::measure() const { return widest_line(text_); }

Table& Table::add_column(Column column) {
    columns_.push_back(std::move(column));
    return *this;
}

Table& Table::add_row(std::vector<std::string> cells) {
    std::vector<Text> row;
    row.reserve(cells.size());
    for (const auto& c : cells) row.push_back(Text::from_markup(c));
    return add_row_text(std::move(row));
}

Table& Table::add_row_text(std::vector<Text> cells) {
    // Missing cells become empty Text and extra cells are dropped, so a row's length matches the
    // column count at the time of this call.
    cells.resize(columns_.size());
    rows_.push_back(std::move(cells));
    return *this;
}

// Each column first gets a natural width (its widest line) and a minimum (its longest word, or its
// widest line when no_wrap). A fixed width sets both. The columns then shrink or stretch toward
// the available width.
std::vector<int> Table::column_widths(int width) const {
    const size_t n = columns_.size();
    std::vector<int> widths(n), minimum(n);
    for (size_t c = 0; c < n; ++c) {
        const auto& col = columns_[c];
        if (col.width) {
            widths[c] = minimum[c] = *col.width;
            continue;
        }
        Text header(col.header);
        int w = show_header ? widest_line(header) : 0;
        int m = show_header ? longest_word(header) : 0;
        for (const auto& row : rows_) {
            w = std::max(w, widest_line(row[c]));
            m = std::max(m, col.no_wrap ? widest_line(row[c]) : longest_word(row[c]));
        }
        // Both are at least 1, so an empty column still gets one cell.
        widths[c] = std::max(w, 1);
        minimum[c] = std::max(m, 1);
    }
    // Borders: one per column plus one; padding: one blank on each side of a cell.
    const int chrome = (box ? static_cast<int>(n) + 1 : 0) + 2 * static_cast<int>(n);
    // The floor of n keeps one cell for each column even on very narrow terminals.
    const int available = std::max(width - chrome, static_cast<int>(n));
    int total = std::accumulate(widths.begin(), widths.end(), 0);

    auto flexible = [&](size_t c) { return !columns_[c].width.has_value(); };
    const bool ratios = std::any_of(columns_.begin(), columns_.end(),
                                    [](const Column& c) { return c.ratio > 0; });

    // Too wide: first narrow the widest wrappable columns down to their longest
    // word, then (still too wide) fold words and cut evenly.
    for (int pass = 0; pass < 2 && total > available; ++pass) {
        // Each step takes one cell from the widest eligible column, and ties go to the leftmost.
        // Pass 0 shrinks only wrappable flexible columns, down to their minimum. Pass 1 adds
        // no_wrap flexible columns, down to 1. Example: widths {10,4}, minima {6,4}, available 12
        // takes column 0 from 10 to 8.
        while (total > available) {
            size_t pick = n;
            for (size_t c = 0; c < n; ++c) {
                bool may = flexible(c) && (pass == 1 || !columns_[c].no_wrap);
                int floor = pass == 0 ? minimum[c] : 1;
                if (may && widths[c] > floor && (pick == n || widths[c] > widths[pick])) pick = c;
            }
            // Nothing in this pass can shrink further, so move on to the next pass or the fallback
            // below.
            if (pick == n) break;
            --widths[pick];
            --total;
        }
    }
    while (total > available) {  // last resort: fixed columns shrink too
        auto it = std::max_element(widths.begin(), widths.end());
        // Stops once every width is 1; the table can then still be wider than `width`.
        if (*it <= 1) break;
        --*it;
        --total;
    }
    // Stretch: hand the spare cells out in proportion to the flexible widths.
    if (expand && total < available) {
        int spare = available - total;
        // Fixed columns get no share. When any column has a ratio, only ratios count, so columns
        // with ratio 0 get nothing.
        auto weight = [&](size_t c) {
            if (!flexible(c)) return 0;
            return ratios ? columns_[c].ratio : widths[c];
        };
        int base = 0;
        for (size_t c = 0; c < n; ++c) base += weight(c);
        if (base > 0) {
            int given = 0;
            size_t last = n;
            for (size_t c = 0; c < n; ++c) {
                if (weight(c) == 0) continue;
                // The long product avoids int overflow, and the division rounds down. Example:
                // spare 10 with weights 3 and 1 gives shares 7 and 2.
                int share = static_cast<int>(static_cast<long>(spare) * weight(c) / base);
                widths[c] += share;
                given += share;
                last = c;
            }
            // The rounding remainder goes to the last weighted column, so the widths add up to
            // exactly `available`. In the example above the second column gets 2 + 1.
            if (last < n) widths[last] += spare - given;
        }
    }
    return widths;
}

std::vector<Text> Table::render_lines(int width) const {
    std::vector<Text> out;
    if (columns_.empty()) return out;
    const auto widths = column_widths(width);
    const size_t n = columns_.size();
    const Style border = style_of(border_style);

    // The full drawn width: borders plus each column with its two padding blanks. The title is
    // centred on this width rather than on `width`.
    int table_width = box ? static_cast<int>(n) + 1 : 0;
    for (int w : widths) table_width += w + 2;

    // Each segment covers the column plus its two padding blanks, so the joints line up with the
    // cell bars.
    auto rule = [&](std::string_view left, std::string_view fill, std::string_view mid,
                    std::string_view right) {
        std::string s(left);
        for (size_t c = 0; c < n; ++c) {
            s += repeat(fill, widths[c] + 2);
            s += c + 1 < n ? mid : right;
        }
        return Text(s, border);
    };

    // A no_wrap or Ellipsis cell is cut line by line; any other cell is wrapped. The row is as
    // tall as its tallest cell, and shorter cells are filled with blank lines.
    auto emit_row = [&](const std::vector<Text>& cells, bool header) {
        std::vector<std::vector<Text>> cell_lines(n);
        size_t height = 1;
        for (size_t c = 0; c < n; ++c) {
            const auto& col = columns_[c];
            Text cell = cells[c];
            // In the header, the table's header_style lies under the column's header_style. Either
            // way, what the cell's own markup sets wins over this base.
            Style base = header ? style_of(header_style) + style_of(col.header_style)
                                : style_of(col.style);
            cell.stylize_base(base);
            if (col.no_wrap || col.overflow == Overflow::Ellipsis) {
                for (auto& l : cell.split_lines()) cell_lines[c].push_back(l.truncate(widths[c]));
            } else {
                cell_lines[c] = cell.wrap(widths[c]);
            }
            height = std::max(height, cell_lines[c].size());
        }
        // The header uses the heavy bar and body rows the light one. Without a box the bar is
        // empty, so cells are separated by their padding blanks alone.
        std::string_view bar = !box ? "" : header ? "┃" : "│";
        for (size_t row = 0; row < height; ++row) {
            Text line(bar, border);
            for (size_t c = 0; c < n; ++c) {
                Text content = row < cell_lines[c].size() ? cell_lines[c][row] : Text();
                line.append(" ");
                line.append(content.pad(widths[c], columns_[c].justify));
                line.append(" ");
                line.append(bar, border);
            }
            out.push_back(std::move(line));
        }
    };

    if (!title.empty()) {
        Text t = Text::from_markup(title);
        // Italic goes under the title, so the title's own markup still overrides it.
        t.stylize_base(*parse_style("italic"));
        for (auto& l : t.wrap(table_width)) out.push_back(l.pad(table_width, Justify::Center));
    }
    if (show_header) {
        if (box) out.push_back(rule("┏", "━", "┳", "┓"));
        std::vector<Text> headers;
        for (const auto& col : columns_) headers.push_back(Text::from_markup(col.header));
        emit_row(headers, true);
        if (box) out.push_back(rule("┡", "━", "╇", "┩"));
    } else if (box) {
        out.push_back(rule("┌", "─", "┬", "┐"));
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        emit_row(rows_[r], false);
        // Separators go only between rows, not after the last one, where the bottom rule follows.
        if (box && show_lines && r + 1 < rows_.size()) out.push_back(rule("├", "─", "┼", "┤"));
    }
    if (box) out.push_back(rule("└", "─", "┴", "┘"));
    return out;
}

// Only text content records a natural width. The other constructor leaves it empty, so such a
// panel always takes the full width.
Panel::Panel(Text content, Justify justify) {
    auto p = std::make_shared<Paragraph>(std::move(content), justify);
    natural_width_ = p->measure();
    content_ = std::move(p);
}

Panel::Panel(std::shared_ptr<const Renderable> content) : content_(std::move(content)) {}

std::vector<Text> Panel::render_lines(int width) const {
    // Example: natural width 10, horizontal padding 1, expand off and width 80 give outer 14 and
    // inner 10.
    int outer = width;
    if (!expand && natural_width_) {
        outer = std::min(width, *natural_width_ + 2 + 2 * padding.horizontal);
    }
    // Keeps the inner width at least 1 when the given width is tiny.
    outer = std::max(outer, 2 + 2 * padding.horizontal + 1);
    const int inner = outer - 2 - 2 * padding.horizontal;
    const Style border = style_of(border_style);

    std::vector<Text> out;
    // Top border with the title set into it.
    Text top("╭", border);
    if (!title.empty()) {
        // Leaves room for the two corners and the two blanks around the title.
        Text t = Text::from_markup(title).truncate(outer - 4);
        Text label(" ");
        label.append(t).append(" ");
        // Example: outer 20 and title "Hi" give label " Hi " of width 4 and fill 14. Centre puts 7
        // dashes on each side; Left puts 1 before and 13 after.
        int fill = outer - 2 - label.cell_width();
        int left = title_align == Justify::Left ? 1
                   : title_align == Justify::Right ? fill - 1
                                                   : fill / 2;
        top.append(repeat("─", left), border);
        top.append(label);
        top.append(repeat("─", fill - left), border);
    } else {
        top.append(repeat("─", outer - 2), border);
    }
    top.append("╮", border);
    out.push_back(std::move(top));

    // Padding the body to `inner` keeps every right border in one column, even for short lines.
    auto framed = [&](const Text& body) {
        Text line("│", border);
        line.append(std::string(static_cast<size_t>(padding.horizontal), ' '));
        line.append(body.pad(inner, Justify::Left));
        line.append(std::string(static_cast<size_t>(padding.horizontal), ' '));
        line.append("│", border);
        return line;
    };
    for (int i = 0; i < padding.vertical; ++i) out.push_back(framed(Text()));
    // The content is laid out at the inner width, so wrapping happens inside the frame.
    for (const auto& l : content_->render_lines(inner)) out.push_back(framed(l));
    for (int i = 0; i < padding.vertical; ++i) out.push_back(framed(Text()));
    out.push_back(Text("╰" + repeat("─", outer - 2) + "╯", border));
    return out;
}

}  // namespace domain_quorvel::console
