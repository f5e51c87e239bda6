#pragma once
// The name finders from the terminal: `brand` (the look-alikes of a brand, by
// threat), `expired` (recently dropped names) and `generate` (algorithmic names,
// scored and ranked).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/clock.hpp"
#include "terminal/command_spec.hpp"

namespace domain_quorvel::cli::commands {

int brand(const Invocation& inv, Consoles& io);
int expired(const Invocation& inv, Consoles& io);
int generate(const Invocation& inv, Consoles& io);

// The clock that the rate-limit waits of `brand --check` run on; empty (the
// default): the steady clock. Tests set a clock whose waits pass at once.
void set_lookup_clock(std::shared_ptr<const WaitClock> clock);

// A TLD list as typed: ".com,.io" or "com, io"; blank items are skipped, each
// TLD is lower-cased and given its leading dot. nullopt with `problem` set (for
// a usage error) when an item is no TLD or no item is left.
std::optional<std::vector<std::string>> parse_tld_list(std::string_view typed, std::string& problem);

}  // namespace domain_quorvel::cli::commands
