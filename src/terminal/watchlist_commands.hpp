#pragma once
// The watchlist table shared by the `watchlist` commands and the interactive menu,
// and the clocks the `watchlist` commands read.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "terminal/console/console.hpp"
#include "core/foundation/clock.hpp"
#include "core/portfolio/database.hpp"

namespace domain_quorvel::cli {

// The time as the `watchlist` commands see it: the calendar time (days left in
// `expiring`, the ages and timestamps that `update` and `refresh` write) and the
// waits of the WHOIS rate limit in `refresh`. The real clocks unless a test has
// put its own here for its run.
struct WatchlistClocks {
    Clock calendar = system_clock();
    std::shared_ptr<const WaitClock> waits = steady_clock();
};
WatchlistClocks& watchlist_clocks();

// A blank line, the "Watchlist" table (#, Domain, Status, Priority, Tags,
// Value) and "Total: {n}".
void _display_watchlist_table(const std::vector<portfolio::Record>& domains, console::Console& out);

// Priority as stars: 1 gives "*****", 5 gives "*".
std::string priority_stars(std::int64_t priority);

// Whole dollars as every table shows them: 2499.6 gives "$2,500".
std::string whole_dollars(double value);

// What the user reads when an export file cannot be written: the target, the
// system's reason and, when it differs, the path that failed.
std::string export_failure_text(const std::filesystem::path& target,
                                const std::filesystem::filesystem_error& e);

}  // namespace domain_quorvel::cli
