#include "terminal/views/valuation_views.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/domain_text.hpp"

namespace domain_quorvel::valuation {
namespace {

std::string stars(int rating) {
    return std::string(static_cast<std::size_t>(std::max(rating, 0)), '*');
}

}  // namespace

void print_score_report(const DomainScore& score, console::Console& out) {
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
        const double cells = std::clamp(std::trunc(value / 5), 0.0, 20.0);
        const auto filled = static_cast<std::size_t>(std::isnan(cells) ? 0.0 : cells);
        const std::string bar = std::string(filled, '#') + std::string(20 - filled, '.');
        std::string detail;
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
    table.add_column({.header = "Value", .justify = Justify::Right});
    table.add_column({.header = "Inv.", .justify = Justify::Center});
    for (const char* name : {"Len", "TLD", "KW", "Pron.", "Brand"}) {
        table.add_column({.header = name, .justify = Justify::Center});
    }
    int position = 0;
    for (const auto& s : scores) {
        const auto c = score_color(s.total_score);
        table.add_row({std::to_string(++position), console::escape(s.domain),
                       fmt::format("[{}]{}[/{}]", c, format_fixed(s.total_score, 0), c),
                       domain_text::format_price(s.estimated_value_usd), stars(s.investment_rating),
                       format_fixed(s.length_score, 0), format_fixed(s.tld_score, 0),
                       format_fixed(s.keyword_score, 0), format_fixed(s.pronounceability_score, 0),
                       format_fixed(s.brandability_score, 0)});
    }
    out.print();
    out.print(table);
}

}  // namespace domain_quorvel::valuation
