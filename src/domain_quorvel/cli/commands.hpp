#pragma once
// Bodies of the terminal commands. Each takes the parsed command line and the
// consoles and returns the exit status.

#include "domain_quorvel/cli/command_spec.hpp"

namespace domain_quorvel::cli::commands {

int check(const Invocation& inv, Io& io);
int batch(const Invocation& inv, Io& io);

// Domain intelligence: `history` prints the registration history and reputation of a name.
int history(const Invocation& inv, Io& io);

// Valuation: `estimate` one name, `compare` several side by side.
int estimate(const Invocation& inv, Io& io);
int compare(const Invocation& inv, Io& io);

// The `watchlist` group.
int watchlist_add(const Invocation& inv, Io& io);
int watchlist_list(const Invocation& inv, Io& io);
int watchlist_remove(const Invocation& inv, Io& io);
int watchlist_export(const Invocation& inv, Io& io);
int watchlist_stats(const Invocation& inv, Io& io);

// Name generation and purchase: `suggest` asks a language-model service for
// names, `buy` shows the Hostinger purchase card.
int suggest(const Invocation& inv, Io& io);
int buy(const Invocation& inv, Io& io);

// A command whose body is not part of this build: one error line, status 1.
Handler not_available(std::string command);

}  // namespace domain_quorvel::cli::commands
