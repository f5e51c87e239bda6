#pragma once
// A leaky-bucket rate limiter: capacity N units draining continuously at N per
// window. Taking a unit waits while the bucket is full. Time comes from an
// injectable clock so that tests can run minutes of waiting in no time.
//
// The bucket alone lets a full burst be followed at once by its steady pace (10
// at once, then one every 6 s: 19 within the first minute). A limiter that keeps
// a server's own quota ("10 a minute") also counts its takes: then no window of
// that length ever holds more than N of them.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "core/foundation/cancellation.hpp"
#include "core/foundation/clock.hpp"

namespace domain_quorvel::checker {

enum class Quota {
    bucket,      // the leaky bucket alone
    per_window,  // the bucket, and at most N takes within any one window
};

class RateLimiter {
public:
    RateLimiter(double max_rate, double time_period_seconds,
                std::shared_ptr<const WaitClock> clock = steady_clock(),
                Quota quota = Quota::bucket);

    // Takes one unit, waiting while the bucket is full.
    void acquire();
    // The same, but the wait ends at once when `cancel` is cancelled (also while
    // waiting): false then, and no unit is taken.
    bool acquire(const CancelToken& cancel);
    // Takes one unit only when there is room now.
    bool try_acquire();

    double level() const;
    double max_rate() const { return max_rate_; }
    // How long a taker would wait now for a unit: zero when there is room.
    WaitClock::duration wait_time();

private:
    void leak_locked();
    // Zero when a unit fits now, else the time until one does. Leaks first.
    WaitClock::duration room_in_locked();
    void take_locked();

    double max_rate_;
    double period_;
    double rate_per_sec_;
    std::shared_ptr<const WaitClock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    Quota quota_;
    double level_ = 0.0;
    WaitClock::time_point last_check_;
    std::deque<WaitClock::time_point> taken_;  // per_window: the times of the latest N takes
};

}  // namespace domain_quorvel::checker
