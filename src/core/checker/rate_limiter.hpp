#pragma once
// A leaky-bucket rate limiter: capacity N units draining continuously at N per
// window. Taking a unit waits while the bucket is full. Time comes from an
// injectable clock so that tests can run minutes of waiting in no time.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/foundation/cancellation.hpp"
#include "core/foundation/clock.hpp"

namespace domain_quorvel::checker {

class RateLimiter {
public:
    RateLimiter(double max_rate, double time_period_seconds,
                std::shared_ptr<const WaitClock> clock = steady_clock());

    // Takes one unit, waiting while the bucket is full.
    void acquire();
    // The same, but the wait ends at once when `cancel` is cancelled (also while
    // waiting): false then, and no unit is taken.
    bool acquire(const CancelToken& cancel);
    // Takes one unit only when there is room now.
    bool try_acquire();

    double level() const;
    double max_rate() const { return max_rate_; }

private:
    void leak_locked();

    double max_rate_;
    double period_;
    double rate_per_sec_;
    std::shared_ptr<const WaitClock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    double level_ = 0.0;
    WaitClock::time_point last_check_;
};

}  // namespace domain_quorvel::checker
