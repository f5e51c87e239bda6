#pragma once
// Where services read the time. Every service that depends on time takes a clock,
// so that tests can fix the time or let minutes of waiting pass at once.
//
// Two kinds of time, kept apart on purpose: the calendar time (dates, ages, the
// timestamps written to the database and the reports) and a monotonic time for
// rate limits, which must not jump when the system's calendar clock is set.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace domain_quorvel {

// The calendar time now; tests pass one that gives a fixed time.
using Clock = std::function<std::chrono::system_clock::time_point()>;

// The system's calendar clock.
Clock system_clock();

// Monotonic time that can be waited on. A test's clock advances its own time in
// wait_for instead of sleeping.
class WaitClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;
    virtual ~WaitClock() = default;
    virtual time_point now() const = 0;
    // Waits on `cv` for at most `timeout` (or until notified).
    virtual void wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          duration timeout) const = 0;
};

// The system's steady clock, waiting for real.
std::shared_ptr<const WaitClock> steady_clock();

}  // namespace domain_quorvel
