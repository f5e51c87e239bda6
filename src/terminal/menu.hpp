#pragma once
// Ctrl-C and the interactive menu (`menu`, commands.hpp). While a menu flow runs,
// an interruption cancels that flow: its prompts and its waits for lookups end,
// "Cancelled." is shown and the main menu comes back. At any other time, the
// main menu's own question included, Ctrl-C ends the program as before
// ("Aborted!", exit status 1).

#include <memory>

#include "core/foundation/cancellation.hpp"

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

// True when standard input is read through the buffer attach_stdin set and that
// buffer holds nothing read ahead, so that descriptor 0 can be read directly.
bool stdin_is_descriptor();

// While one lives, Ctrl-C cancels its token instead of ending the program, for a
// command that stops its work and reports what it has done (`batch`). The token
// is cancelled within a twentieth of a second of the interruption.
class CancelOnInterrupt {
public:
    CancelOnInterrupt();
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

    CancelToken token() const;
    // True once Ctrl-C came.
    bool interrupted() const;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace domain_quorvel::cli::interruption
