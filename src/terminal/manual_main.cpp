// Writes the manual page to standard output; the build runs it to make
// domainquorvel.1. The date is the one given (the release's), so that a rebuild
// gives the same bytes.

#include <iostream>

#include "core/foundation/config.hpp"
#include "terminal/app.hpp"
#include "terminal/manual.hpp"

int main(int argc, char** argv) {
    using namespace domain_quorvel;
    const std::string date = argc > 1 ? argv[1] : "";
    std::cout << cli::manual::page(cli::command_tree(), VERSION, date);
    return std::cout.good() ? 0 : 1;
}
