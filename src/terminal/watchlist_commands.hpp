#pragma once
// The watchlist table shared by the `watchlist` commands and the interactive menu.

#include <filesystem>
#include <string>
#include <vector>

#include "terminal/console/console.hpp"
#include "core/portfolio/database.hpp"

namespace domain_quorvel::cli {

// A blank line, the "Watchlist" table (#, Domain, Status, Priority, Tags,
// Value) and "Total: {n}".
void _display_watchlist_table(const std::vector<portfolio::Record>& domains, console::Console& out);

// Priority as stars: 1 gives "*****", 5 gives "*".
std::string priority_stars(std::int64_t priority);

// "$" and the value with no decimals and no grouping: 2499.6 gives "$2500".
std::string whole_dollars(double value);

// What the user reads when an export file cannot be written: the target, the
// system's reason and, when it differs, the path that failed.
std::string export_failure_text(const std::filesystem::path& target,
                                const std::filesystem::filesystem_error& e);

}  // namespace domain_quorvel::cli
