#pragma once
// Ctrl-C and the interactive menu (`menu`, commands.hpp). While a menu flow runs,
// an interruption cancels that flow: its prompts and its waits for lookups end,
// "Cancelled." is shown and the main menu comes back. At any other time, the
// main menu's own question included, Ctrl-C ends the program as before
// ("Aborted!", exit status 1).

namespace domain_quorvel::cli::interruption {

// For the SIGINT handler; async-signal-safe. True when a running menu flow takes
// the interruption: it is marked for the flow, and a prompt that waits on
// standard input wakes up. False when nothing takes it; the caller then ends
// the process.
bool deliver() noexcept;

// Makes std::cin read standard input through a buffer whose waits end with
// console::Interrupted when a menu flow is interrupted. Called once by the
// program's main, before the SIGINT handler is installed.
void attach_stdin();

}  // namespace domain_quorvel::cli::interruption
