#pragma once
// The program's single entry: parses the command line, runs the root step
// (data directories, logging) and the named command, and returns the exit status:
// 0 done, 1 a command's own error or an uncaught failure, 2 a usage error.

#include <string>
#include <vector>

#include "terminal/command_spec.hpp"

namespace domain_quorvel::cli {

// The whole tree: root options, commands and the watchlist group.
CommandSpec command_tree();

// Runs one command line (without the program name) against the given consoles.
int run(const std::vector<std::string>& args, Consoles io);

// Runs the process's command line on the process consoles.
int main(int argc, char** argv);

}  // namespace domain_quorvel::cli
