#pragma once
// The terminal's views of the name generators: the AI suggester's progress lines
// and its ranked table.

#include <functional>
#include <vector>

#include "core/generation/ai_suggest.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::generation {

// A progress callback for AISuggesterOptions that prints the suggester's steps
// on `console`: "Generating suggestions with Claude AI...", a waiting spinner on
// a terminal, "Checking availability...", and an unreadable reply as it came.
// `console` must outlive the callback.
std::function<void(const SuggestProgress&)> suggest_progress_printer(console::Console& console);

// The ranked table, or a notice when the list is empty.
void print_suggestions(const std::vector<AISuggestion>& suggestions, console::Console& console);

}  // namespace domain_quorvel::generation
