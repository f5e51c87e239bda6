#pragma once
// What the terminal program writes to: the process consoles on standard output
// and standard error, the banner, and the styles of availability statuses.

#include <optional>
#include <string>
#include <string_view>

#include "terminal/console/console.hpp"

namespace domain_quorvel::terminal_output {

// The product name in FIGlet "standard" letters and the tagline; begins and ends with a line break.
extern const std::string_view BANNER;

// The process-wide console on standard output (and one on standard error for
// usage errors and traces).
console::Console& console();
console::Console& error_console();

// The reason, in the system's words ("No space left on device"), when some output
// to standard output could not be written; flushes what is still buffered first.
std::optional<std::string> standard_output_error();

// The banner, centred in bold cyan, in a full-width panel with a blue border.
console::Panel banner_panel();

// Theme style of an availability status: available, taken, error, warning, else muted.
std::string status_style(std::string_view status);

}  // namespace domain_quorvel::terminal_output
