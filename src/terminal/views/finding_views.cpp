/*
 * Builds the finder tables. Each starts from names_table, which gives an optional narrow muted "#"
 * column and a bold Domain column, and each view then adds its own columns. Every cell is a markup
 * string, and the columns added must match the cells of each row in count and order. Row numbers
 * count from 1 in the order given. The score and value cells are formatted the same way in every
 * table that uses them.
 */
#include "terminal/views/finding_views.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>

#include "core/domain_name.hpp"
#include "core/foundation/money.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::cli::views {
namespace {

using console::Justify;
using console::markup;

console::Table names_table(bool numbered = true) {
    console::Table table;
    table.header_style = "bold";
    table.expand = true;
    if (numbered) table.add_column({.header = "#", .style = "muted", .width = 4});
    table.add_column({.header = "Domain", .style = "bold"});
    return table;
}

// A name from outside (a typed brand, a listing page) as it can be shown.
std::string name_cell(const std::string& domain) { return markup("{}", domain_name::printable(domain)); }

// The score is rounded half to even and shown as a whole number, inside a tag named after
// score_color's colour. For example, 72.5 shows as 72 and 73.5 shows as 74.
std::string score_cell(double score) {
    const std::string_view colour = valuation::score_color(score);
    return fmt::format("[{0}]{1:.0f}[/{0}]", colour, valuation::round_half_even(score, 0));
}

// A value of exactly 0 shows as "-" rather than as a zero amount.
std::string value_cell(double value) { return value == 0.0 ? "-" : money::format_whole_dollars(value); }

// What DNS said of a look-alike: "2 A, MX" (its addresses, and MX when it can
// receive mail), "NS" for a delegated name with neither, "not resolved" else.
std::string dns_cell(const std::optional<generation::VariantDns>& dns) {
    // An absent DNS record reads "not resolved". A record that is present but has no A and no MX
    // entries falls through to "NS" below.
    if (!dns) return "[muted]not resolved[/muted]";
    std::vector<std::string> parts;
    // Counts the addresses. For example, two A records and some MX records give "2 A, MX".
    if (!dns->a.empty()) parts.push_back(fmt::format("{} A", dns->a.size()));
    if (!dns->mx.empty()) parts.push_back("[warning]MX[/warning]");
    if (parts.empty()) parts.push_back("NS");
    return fmt::format("{}", fmt::join(parts, ", "));
}

}  // namespace

console::Table brand_table(const std::vector<generation::BrandVariant>& variants, bool resolved) {
    console::Table table = names_table();
    table.add_column({.header = "Family", .style = "muted"});
    table.add_column({.header = "Similarity", .justify = Justify::Right, .no_wrap = true});
    table.add_column({.header = "Status", .justify = Justify::Center, .no_wrap = true});
    if (resolved) table.add_column({.header = "DNS", .no_wrap = true});
    int number = 0;
    for (const auto& v : variants) {
        // The colour is picked by threshold. For example, 90 is red, 75 is yellow and 60 is dim.
        const std::string_view colour = v.similarity_score >= 85.0   ? "red"
                                        : v.similarity_score >= 70.0 ? "yellow"
                                                                     : "dim";
        std::string status = "[muted]Unchecked[/muted]";
        // An optional bool gives three states: unset shows Unchecked, true shows REGISTERED and
        // false shows AVAILABLE.
        if (v.is_registered) status = *v.is_registered ? "[taken]REGISTERED[/taken]" : "[available]AVAILABLE[/available]";
        std::vector<std::string> row{
            std::to_string(++number), name_cell(v.domain), markup("{}", v.family),
            fmt::format("[{0}]{1}%[/{0}]", colour, money::format_number(v.similarity_score, 0)),
            status};
        // The DNS cell is added under the same `resolved` flag as the DNS column, so every row
        // keeps as many cells as the table has columns.
        if (resolved) row.push_back(dns_cell(v.dns));
        table.add_row(std::move(row));
    }
    return table;
}

console::Table expired_table(const std::vector<ScoredExpired>& found) {
    // No row numbers: the room goes to the names and their source.
    console::Table table = names_table(false);
    table.add_column({.header = "TLD", .style = "muted"});
    table.add_column({.header = "Length", .justify = Justify::Right, .no_wrap = true});
    table.add_column({.header = "Score", .justify = Justify::Center, .no_wrap = true});
    table.add_column({.header = "Est. Value", .justify = Justify::Right, .no_wrap = true});
    table.add_column({.header = "Source", .style = "muted"});
    for (const auto& [d, score] : found) {
        table.add_row({name_cell(d.domain), markup("{}", d.tld),
                       std::to_string(d.length), score_cell(score), value_cell(d.estimated_value),
                       markup("{}", d.source)});
    }
    return table;
}

console::Table generated_table(const std::vector<generation::ScoredName>& names) {
    console::Table table = names_table();
    table.add_column({.header = "Method", .style = "muted"});
    table.add_column({.header = "Score", .justify = Justify::Center, .no_wrap = true});
    table.add_column({.header = "Est. Value", .justify = Justify::Right, .no_wrap = true});
    table.add_column({.header = "Inv.", .justify = Justify::Right, .no_wrap = true});
    int number = 0;
    for (const auto& n : names) {
        // The investment rating is shown as "n/10" in the Inv. column.
        table.add_row({std::to_string(++number), name_cell(n.name.domain), markup("{}", n.name.method),
                       score_cell(n.score.total_score), value_cell(n.name.estimated_value),
                       fmt::format("{}/10", n.score.investment_rating)});
    }
    return table;
}

}  // namespace domain_quorvel::cli::views
