#pragma once
// Help pages and usage errors, drawn with the console: a usage line, the help
// text, then panels of arguments, options and commands.

#include <string>
#include <vector>

#include "terminal/command_spec.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::cli {

// `chain` runs from the root to the command whose help is shown.
void print_help(console::Console& out, const std::vector<const CommandSpec*>& chain);

// "Usage: ...", "Try '... --help' for help." and the message in an Error panel.
void print_usage_error(console::Console& err, const std::vector<const CommandSpec*>& chain,
                       const std::string& message);

std::string usage_line(const std::vector<const CommandSpec*>& chain);

// A usage error that a command's body finds (options that only make sense
// together, a value the parser cannot judge): print_usage_error for the command at
// `path` ({"watchlist", "update"}, as Invocation::path). Returns the exit status, 2.
int usage_error(console::Console& err, const std::vector<std::string>& path,
                const std::string& message);
// An argument as usage lines and messages name it: DOMAIN, or DOMAINS... for one
// that takes many values.
std::string argument_metavar(const ArgumentSpec& argument);

}  // namespace domain_quorvel::cli
