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

// An amount of US dollars as typed: blanks around it, "$" and thousands commas
// are ignored ("$1,250.50"). Either the amount (finite, 0 or more) or the reason
// it is refused, for a usage error ("'abc' is not a valid amount.").
std::variant<double, std::string> parse_amount(std::string_view typed);

}  // namespace domain_quorvel::cli::commands
