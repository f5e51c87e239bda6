#pragma once
// Shell completion scripts for bash, zsh and fish, made from the command tree,
// so that they always know every command, subcommand and option the program has.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/command_spec.hpp"

namespace domain_quorvel::cli::completion {

// The shells a script can be made for, in the order the help names them.
inline constexpr std::string_view SHELLS[] = {"bash", "zsh", "fish"};

// The script that completes `program` in `shell` ("bash", "zsh" or "fish");
// nullopt for any other shell.
std::optional<std::string> script(const CommandSpec& tree, std::string_view shell,
                                  std::string_view program = "domainquorvel");

// The values an option takes, where they are a fixed set ("--status": the
// watchlist statuses); empty for free text. `path` is the command's words
// ({"watchlist", "add"}).
std::vector<std::string> option_values(const std::vector<std::string>& path,
                                       const OptionSpec& option);

// `completion SHELL`: prints the script on standard output.
int command(const Invocation& inv, Consoles& io);

}  // namespace domain_quorvel::cli::completion
