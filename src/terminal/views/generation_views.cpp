/*
 * Turns the AI suggester's progress events into console lines and draws its ranked result table.
 * The progress printer keeps a single optional Status spinner behind a shared_ptr captured by the
 * returned callback. A WAITING step starts that spinner and a WAITING_OVER step removes it. The
 * table colours each score, formats each price, and shortens the reasoning text so that rows stay
 * compact.
 */
#include "terminal/views/generation_views.hpp"

#include <memory>

#include "core/domain_text.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::generation {

std::function<void(const SuggestProgress&)> suggest_progress_printer(console::Console& console) {
    // On a terminal the wait shows a spinner with the service's name and the time
    // waited so far; it goes when the wait is over.
    auto waiting = std::make_shared<std::optional<console::Status>>();
    // The spinner is held through a shared_ptr, so every copy of the returned std::function sees
    // and replaces the same one. The console is captured by reference, which is why it must
    // outlive the callback.
    return [&console, waiting](const SuggestProgress& progress) {
        using Step = SuggestProgress::Step;
        switch (progress.step) {
            case Step::ASKING:
                console.print(console::markup(
                    "[muted]Generating suggestions with {}...[/muted]", progress.text));
                break;
            case Step::WAITING:
                // A second WAITING replaces the running spinner rather than adding another beside
                // it.
                waiting->reset();
                waiting->emplace(
                    console,
                    console::markup("[muted]Waiting for the {} API...[/muted]", progress.text),
                    true);
                break;
            case Step::WAITING_OVER:
                waiting->reset();
                break;
            case Step::CHECKING:
                console.print("[muted]Checking availability...[/muted]");
                break;
            case Step::UNREADABLE_REPLY:
                console.print("[error]Could not parse AI response. Raw output:[/error]");
                // The raw reply goes through print_plain, unlike the markup lines around it.
                console.print_plain(progress.text);
                break;
        }
    };
}

void print_suggestions(const std::vector<AISuggestion>& suggestions, console::Console& console) {
    using console::Justify;
    using console::markup;
    if (suggestions.empty()) {
        console.print("[warning]No suggestions to display.[/warning]");
        return;
    }
    console::Table table;
    table.title = "[heading]AI Domain Suggestions[/heading]";
    table.header_style = "bold";
    table.expand = true;
    table.add_column({.header = "#", .style = "muted", .width = 4});
    table.add_column({.header = "Domain", .style = "bold"});
    table.add_column({.header = "Score", .justify = Justify::Center, .width = 8});
    table.add_column({.header = "Value", .justify = Justify::Right, .width = 10});
    table.add_column({.header = "Avail.", .justify = Justify::Center, .width = 8});
    table.add_column({.header = "Reasoning", .style = "muted"});

    int number = 0;
    for (const auto& s : suggestions) {
        // A suggestion without a score shows a red 0 and "N/A" as its value.
        std::string score_cell = "[red]0[/red]";
        std::string value_cell = "N/A";
        if (s.score) {
            double total = s.score->total_score;
            const std::string_view colour = valuation::score_color(total);
            score_cell =
                fmt::format("[{0}]{1:.0f}[/{0}]", colour, valuation::round_half_even(total, 0));
            value_cell = domain_text::format_price(s.score->estimated_value_usd);
        }
        std::string avail_cell = "[muted]--[/muted]";
        if (s.is_available) {
            avail_cell = *s.is_available ? "[available]YES[/available]" : "[taken]NO[/taken]";
        }
        // The reasoning is cut to 60 units as counted by unicode::prefix and unicode::length.
        // "..." is added only when the text is longer, so a text of exactly 60 is shown whole.
        std::string reasoning(unicode::prefix(s.reasoning, 60));
        if (unicode::length(s.reasoning) > 60) reasoning += "...";
        table.add_row({std::to_string(++number), markup("{}", s.domain), score_cell, value_cell,
                       avail_cell, markup("{}", reasoning)});
    }
    console.print();
    console.print(table);
}

}  // namespace domain_quorvel::generation
