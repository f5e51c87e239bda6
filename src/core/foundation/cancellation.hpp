#pragma once
// Cancelling long work: the terminal's Ctrl-C, and later the window's background
// tasks, ask a CancelSource to stop; the work holds its CancelToken and looks at it
// between steps. Waits that must end at once register a callback on the token
// (std::stop_callback) that wakes them.
//
//   domain_quorvel::CancelSource source;
//   std::thread worker([token = source.get_token()] { checker.check_batch(names, {}, token); });
//   source.request_stop();  // no new lookup starts; waits and transfers end
//
// A default-constructed token can never be cancelled.

#include <stdexcept>
#include <stop_token>

namespace domain_quorvel {

using CancelSource = std::stop_source;
using CancelToken = std::stop_token;

// Thrown by a step that was cut short because its token was cancelled.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

}  // namespace domain_quorvel
