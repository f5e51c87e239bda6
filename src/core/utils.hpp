#pragma once
// Shared helpers: the process console, the banner, logging set-up and the
// small text functions used on domain names, prices and ages.

#include <optional>
#include <string>
#include <string_view>

#include "terminal/console/console.hpp"

namespace domain_quorvel::utils {

// The product name in FIGlet "standard" letters and the tagline; begins and ends with a line break.
extern const std::string_view BANNER;

// The process-wide console on standard output (and one on standard error for
// usage errors and traces).
console::Console& console();
console::Console& error_console();

// The reason, in the system's words ("No space left on device"), when some output
// to standard output could not be written; flushes what is still buffered first.
std::optional<std::string> standard_output_error();

// Configures the process log once: debug level with `verbose`, else warning.
void setup_logging(bool verbose = false);

// Prints the banner, centred in bold cyan, in a full-width panel with a blue border.
void print_banner();
console::Panel banner_panel();

// Lower case for the whole of Unicode ("CAFÉ.COM" → "café.com"), not only ASCII.
std::string lower_text(std::string_view text);

// A pasted web address reduced to its host (domain_name::url_host); then
// trimmed, lower-cased, one "https://", "http://" and "www." prefix removed
// (tested once each, in that order; "www." only when a dotted name follows it,
// so "www.com" stays whole and "www." stays "www."), trailing slashes removed.
// No validity test: see domain_name::invalid_reason.
std::string parse_domain(std::string_view raw);

// True when the whole text matches DOMAIN_PATTERN.
bool is_valid_domain(std::string_view domain);

// "." and the text after the last dot; "" without a dot.
std::string extract_tld(std::string_view domain);

// The text before the last dot; the whole text without a dot.
std::string extract_sld(std::string_view domain);

// "$" and the amount with two decimals, no grouping: "$9.99", "$-5.00".
std::string format_price(double price);

// The text when it has at most `max_len` characters, else its first
// `max_len` - 3 characters and "...".
std::string truncate(std::string_view text, int max_len = 50);

// An age in words: "1 year, 1 month", "12 months, 4 days", "less than a day", "N/A".
std::string format_days_human(int days);

// Theme style of an availability status: available, taken, error, warning, else muted.
std::string status_style(std::string_view status);

}  // namespace domain_quorvel::utils
