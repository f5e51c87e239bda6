/*
 * Renders the estimator's results: the one-name report (a panel plus a metric table with bars),
 * the comparison table, the bulk appraisal table and the flip calculator panel. Scores take their
 * colour from score_color and returns from roi_color. The bulk table reads its rows through a
 * callback and fixes every column width before any row is laid out. It then builds at most 1000
 * rows per Table and writes each block's rendered lines so that the blocks join into one
 * continuous table.
 */
#include "terminal/views/valuation_views.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "core/foundation/money.hpp"

namespace domain_quorvel::valuation {
namespace {

// A negative rating gives an empty string. For example, 3 gives "***".
std::string stars(int rating) {
    return std::string(static_cast<std::size_t>(std::max(rating, 0)), '*');
}

}  // namespace

void print_score_report(const DomainScore& score, console::Console& out) {
    // The same colour is used for the score text and for the panel's border.
    const std::string_view color = score_color(score.total_score);

    auto line = console::markup(
        "[bold]{}[/bold]  |  Score: [{}]{}/100[/{}]  |  Est. Value: [bold]{}[/bold]  |  "
        "Investment: [bold]{}[/bold] ({}/10)",
        score.domain, color, format_fixed(score.total_score, 1), color,
        domain_text::format_price(score.estimated_value_usd), stars(score.investment_rating),
        static_cast<int>(score.investment_rating));
    console::Panel panel(console::Text::from_markup(line));
    panel.title = "[heading]Domain Valuation[/heading]";
    panel.border_style = std::string(color);
    panel.expand = true;
    out.print();
    out.print(panel);

    console::Table table;
    table.expand = true;
    table.header_style = "bold";
    table.add_column({.header = "Metric", .style = "cyan", .width = 20});
    table.add_column({.header = "Score", .justify = console::Justify::Center, .width = 10});
    table.add_column({.header = "Bar", .width = 25});
    table.add_column({.header = "Details", .style = "muted"});

    const auto entries = score.breakdown();
    const std::array<double, 5> values = {score.length_score, score.tld_score, score.keyword_score,
                                          score.pronounceability_score, score.brandability_score};
    constexpr std::array<std::string_view, 5> METRICS = {"Length", "TLD Quality", "Keywords",
                                                         "Pronounceability", "Brandability"};
    for (std::size_t i = 0; i < METRICS.size(); ++i) {
        const double value = values[i];
        // Each bar cell stands for 5 points, so 20 cells cover 100. For example, 67 gives
        // trunc(13.4) = 13 '#' cells and 7 '.' cells. Values outside the range are clamped to 0 or
        // 20 cells.
        const double cells = std::clamp(std::trunc(value / 5), 0.0, 20.0);
        // std::clamp passes NaN through unchanged, so NaN is turned into an empty bar here.
        const auto filled = static_cast<std::size_t>(std::isnan(cells) ? 0.0 : cells);
        const std::string bar = std::string(filled, '#') + std::string(20 - filled, '.');
        std::string detail;
        // Breakdown entries are matched to the metrics by position. The detail is the text after
        // the first " - ", for example "Length - short" gives "short". A metric with no matching
        // entry gets an empty detail.
        if (i < entries.size()) {
            const std::string& entry = entries[i].second;
            const auto cut = entry.find(" - ");
            detail = cut == std::string::npos ? entry : entry.substr(cut + 3);
        }
        const auto c = score_color(value);
        table.add_row({std::string(METRICS[i]), format_fixed(value, 0),
                       fmt::format("[{}]{}[/{}]", c, bar, c), console::escape(detail)});
    }
    out.print(table);
}

void print_comparison_table(const std::vector<DomainScore>& scores, console::Console& out) {
    using console::Justify;
    console::Table table;
    table.title = "[heading]Domain Comparison[/heading]";
    table.header_style = "bold";
    table.expand = true;
    table.add_column({.header = "#", .style = "muted", .width = 4});
    table.add_column({.header = "Domain", .style = "bold"});
    table.add_column({.header = "Score", .justify = Justify::Center});
    table.add_column({.header = "Value", .justify = Justify::Right, .no_wrap = true});
    table.add_column({.header = "Inv.", .justify = Justify::Center});
    for (const char* name : {"Len", "TLD", "KW", "Pron.", "Brand"}) {
        table.add_column({.header = name, .justify = Justify::Center});
    }
    int position = 0;
    for (const auto& s : scores) {
        const auto c = score_color(s.total_score);
        table.add_row({std::to_string(++position), console::escape(s.domain),
                       fmt::format("[{}]{}[/{}]", c, format_fixed(s.total_score, 0), c),
                       money::format_whole_dollars(s.estimated_value_usd),
                       stars(s.investment_rating), format_fixed(s.length_score, 0),
                       format_fixed(s.tld_score, 0), format_fixed(s.keyword_score, 0),
                       format_fixed(s.pronounceability_score, 0),
                       format_fixed(s.brandability_score, 0)});
    }
    out.print();
    out.print(table);
}

}  // namespace domain_quorvel::valuation

namespace domain_quorvel::valuation {
namespace {

// A refused name can be any length: the table shows its start only.
std::string shown_name(const std::string& domain) {
    // The name is made printable first, then cut to 60, then escaped for the markup cell.
    return console::escape(domain_text::truncate(domain_name::printable(domain), 60));
}

// The colour of a return: green from 200 %, yellow from 50 %, else red.
std::string_view roi_color(double roi_percent) {
    // For example, 250 % is green, 120 % is yellow and 10 % is red.
    if (roi_percent >= 200) return "green";
    if (roi_percent >= 50) return "yellow";
    return "red";
}

}  // namespace

void print_appraisal_table(const std::vector<AppraisalResult>& results, std::size_t shown,
                           console::Console& out) {
    // A `shown` of 0 means every row. For example, shown 10 with 3 results gives 3 rows.
    const std::size_t rows = shown == 0 ? results.size() : std::min(shown, results.size());
    print_appraisal_table(
        [&](const std::function<void(const AppraisalResult&)>& row) {
            for (std::size_t i = 0; i < rows; ++i) row(results[i]);
        },
        rows, results.size(), out);
}

void print_appraisal_table(const AppraisalRows& each_row, std::size_t shown, std::size_t total,
                           console::Console& out) {
    using console::Justify;
    const std::size_t rows = std::min(shown, total);

    // The value column's width is known before any row is laid out.
    int value_width = 5;
    {
        // A first pass over each_row measures the value column. each_row is therefore called twice
        // and must yield the same rows in the same order both times, or the widths will not fit
        // the cells.
        std::size_t i = 0;
        each_row([&](const AppraisalResult& r) {
            if (i++ >= rows) return;
            if (const auto& s = r.score) {
                // The width is at least 5 and otherwise the length of the longest formatted value
                // among the rows shown.
                value_width = std::max(
                    value_width,
                    static_cast<int>(money::format_whole_dollars(s->estimated_value_usd).size()));
            }
        });
    }
    auto cells = [&](std::size_t i, const AppraisalResult& r) -> std::vector<std::string> {
        // A failed row shows its shortened name with the error on a second line, and a dash in
        // every other column.
        if (!r.score) {
            return {std::to_string(i + 1),
                    shown_name(r.domain) + console::markup("\n[error]{}[/error]", r.error),
                    "-",
                    "-",
                    "-",
                    "-",
                    "-"};
        }
        const DomainScore& s = *r.score;
        const auto c = score_color(s.total_score);
        return {std::to_string(i + 1),
                console::escape(r.domain),
                fmt::format("[{}]{}[/{}]", c, format_fixed(s.total_score, 0), c),
                money::format_whole_dollars(s.estimated_value_usd),
                fmt::format("{}/10", s.investment_rating),
                format_fixed(s.length_score, 0),
                format_fixed(s.tld_score, 0)};
    };
    const int rank_width = std::max(1, static_cast<int>(std::to_string(rows).size()));
    // 8 borders and a blank either side of each of the 7 cells.
    const int fixed = 22 + rank_width + 5 + value_width + 5 + 3 + 3;
    // The Domain column takes what the fixed columns leave, but never less than 12. For example,
    // with 1500 rows (rank width 4) and a value width of 7, fixed is 22+4+5+7+5+3+3 = 49, so a
    // width of 100 leaves 51.
    const int domain_width = std::max(12, out.width() - fixed);

    // A long list is laid out a block of rows at a time, every block with the same
    // widths, and the blocks joined into one table: memory stays small.
    constexpr std::size_t BLOCK_ROWS = 1000;
    out.print();
    std::optional<console::Table> table;
    std::size_t start = 0;  // of the block being filled
    // Only the first block gets the title and the header row. All blocks share the same column
    // widths so their borders line up.
    auto begin_block = [&] {
        table.emplace();
        if (start == 0) table->title = "[heading]Bulk Appraisal[/heading]";
        table->show_header = start == 0;
        table->add_column(
            {.header = "#", .style = "muted", .justify = Justify::Right, .width = rank_width});
        table->add_column({.header = "Domain", .style = "bold", .width = domain_width});
        table->add_column({.header = "Score", .justify = Justify::Right, .width = 5});
        table->add_column({.header = "Value", .justify = Justify::Right, .width = value_width});
        table->add_column({.header = "Inv.", .justify = Justify::Right, .width = 5});
        table->add_column({.header = "Len", .justify = Justify::Right, .width = 3});
        table->add_column({.header = "TLD", .justify = Justify::Right, .width = 3});
    };
    auto end_block = [&](std::size_t end) {
        const auto lines = table->render_lines(out.width());
        // Later blocks lose their top border, all but the last their bottom border.
        const std::size_t from = start == 0 ? 0 : 1;
        // For example, 2500 rows give blocks ending at 1000, 2000 and 2500. The first block keeps
        // its top border, the middle one drops both borders, and the last keeps its bottom border.
        const std::size_t to = end == rows ? lines.size() : lines.size() - 1;
        std::string text;
        for (std::size_t k = from; k < to; ++k) {
            text += lines[k].render(out.color());
            text += '\n';
        }
        out.write(text);
        start = end;
        table.reset();
    };
    std::size_t i = 0;
    each_row([&](const AppraisalResult& r) {
        if (i >= rows) return;
        if (!table) begin_block();
        table->add_row(cells(i, r));
        ++i;
        // A block is written when it reaches 1000 rows or when the last row shown has been added.
        if (i == rows || i - start == BLOCK_ROWS) end_block(i);
    });
    // With no rows, an empty block is still drawn with its header and both borders, because from
    // is 0 and to runs to the end.
    if (rows == 0) {
        begin_block();
        end_block(0);
    }
    // A muted footnote counts the rows that were not shown.
    if (rows < total) {
        out.print(fmt::format("[muted]… {} more (use --top 0 for all)[/muted]", total - rows));
    }
}

void print_flip_analysis(std::string_view domain, const FlipAnalysis& flip, bool estimated,
                         console::Console& out) {
    // Nothing paid: the colour of the profit, as an unbounded return would have.
    const double roi = has_cost(flip) ? flip.roi_percent : flip.profit > 0 ? INFINITY : 0.0;
    const std::string_view c = roi_color(roi);
    console::Table grid;
    grid.box = false;
    grid.show_header = false;
    grid.add_column({.style = "muted"});
    grid.add_column({.style = "bold"});
    grid.add_row({"Domain:", console::escape(std::string(domain))});
    grid.add_row({"Purchase Price:", money::format_dollars(flip.purchase_price, 2, true)});
    // An estimated value is marked with a muted "(estimate)".
    grid.add_row({"Estimated Value:", money::format_whole_dollars(flip.estimated_value) +
                                          (estimated ? " [muted](estimate)[/muted]" : "")});
    grid.add_row(
        {"Profit:", fmt::format("[{}]{}[/{}]", c, money::format_whole_dollars(flip.profit), c)});
    grid.add_row({"ROI:", fmt::format("[{}]{}[/{}]", c, roi_text(flip), c)});
    grid.add_row({"Suggested Listing:", money::format_whole_dollars(flip.suggested_listing)});
    grid.add_row({"Breakeven:", breakeven_text(flip)});
    // The panel's border takes the same colour as the profit and the ROI.
    console::Panel panel(std::make_shared<console::Table>(std::move(grid)));
    panel.title = "[heading]Flip Calculator[/heading]";
    panel.border_style = std::string(c);
    out.print();
    out.print(panel);
}

}  // namespace domain_quorvel::valuation
