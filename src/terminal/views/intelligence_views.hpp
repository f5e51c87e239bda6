#pragma once
// The terminal's views of the intelligence services' records.

#include "core/intelligence/history.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::intelligence {

// The console report of a history record.
void print_history_report(const DomainHistory& history, console::Console& out);

}  // namespace domain_quorvel::intelligence
