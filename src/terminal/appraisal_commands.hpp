#pragma once
// The valuation commands beyond one name's score: `appraise` (a whole list,
// ranked and exported), `report` (the PDF report of one name) and `flip` (the
// resale figures of one name at a purchase price).

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "terminal/command_spec.hpp"

namespace domain_quorvel::cli::commands {

int appraise(const Invocation& inv, Consoles& io);
int report(const Invocation& inv, Consoles& io);
int flip(const Invocation& inv, Consoles& io);

// A price option as typed, through money::parse_amount: the amount, or the
// sentence that refuses it for a usage error ("'abc' is not a price in dollars (…).").
std::variant<double, std::string> read_price(std::string_view typed);

}  // namespace domain_quorvel::cli::commands
