#include "core/checker/rate_limiter.hpp"

#include <algorithm>

namespace domain_quorvel::checker {

RateLimiter::RateLimiter(double max_rate, double time_period_seconds,
                         std::shared_ptr<const WaitClock> clock)
    : max_rate_(max_rate),
      period_(time_period_seconds),
      rate_per_sec_(max_rate / time_period_seconds),
      clock_(clock ? std::move(clock) : steady_clock()),
      last_check_(clock_->now()) {}

void RateLimiter::leak_locked() {
    auto now = clock_->now();
    double elapsed = std::chrono::duration<double>(now - last_check_).count();
    if (elapsed > 0) level_ = std::max(level_ - elapsed * rate_per_sec_, 0.0);
    last_check_ = now;
}

bool RateLimiter::try_acquire() {
    std::lock_guard lock(mutex_);
    leak_locked();
    if (level_ + 1 <= max_rate_) {
        level_ += 1;
        return true;
    }
    return false;
}

void RateLimiter::acquire() { acquire(CancelToken{}); }

bool RateLimiter::acquire(const CancelToken& cancel) {
    // Cancelling wakes the wait. The callback takes the mutex, so a waiter that saw
    // no cancellation under the lock is already waiting when it notifies. It is made
    // before the lock is taken (it may run at once) and destroyed after it is released.
    std::stop_callback wake(cancel, [this] {
        std::lock_guard guard(mutex_);
        room_.notify_all();
    });
    std::unique_lock lock(mutex_);
    for (;;) {
        if (cancel.stop_requested()) return false;
        leak_locked();
        if (level_ + 1 <= max_rate_) {
            level_ += 1;
            // Room may remain for another waiter.
            room_.notify_one();
            return true;
        }
        // Wait at most the time one unit needs to drain.
        auto one_unit = std::chrono::duration<double>(1.0 / rate_per_sec_);
        clock_->wait_for(room_, lock, std::chrono::duration_cast<WaitClock::duration>(one_unit));
    }
}

double RateLimiter::level() const {
    std::lock_guard lock(mutex_);
    return level_;
}

}  // namespace domain_quorvel::checker
