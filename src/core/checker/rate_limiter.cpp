#include "core/checker/rate_limiter.hpp"

#include <algorithm>
#include <cmath>

namespace domain_quorvel::checker {
namespace {

// Drained levels carry rounding errors: a bucket that has drained exactly one unit
// must take it.
constexpr double SLACK = 1e-9;

}  // namespace

RateLimiter::RateLimiter(double max_rate, double time_period_seconds,
                         std::shared_ptr<const WaitClock> clock, Quota quota)
    : max_rate_(max_rate),
      period_(time_period_seconds),
      rate_per_sec_(max_rate / time_period_seconds),
      clock_(clock ? std::move(clock) : steady_clock()),
      quota_(quota),
      last_check_(clock_->now()) {}

void RateLimiter::leak_locked() {
    auto now = clock_->now();
    double elapsed = std::chrono::duration<double>(now - last_check_).count();
    if (elapsed > 0) level_ = std::max(level_ - elapsed * rate_per_sec_, 0.0);
    last_check_ = now;
}

WaitClock::duration RateLimiter::room_in_locked() {
    leak_locked();
    double seconds = 0.0;
    if (level_ + 1 > max_rate_ + SLACK) seconds = (level_ + 1 - max_rate_) / rate_per_sec_;
    if (quota_ == Quota::per_window && static_cast<double>(taken_.size()) + 1 > max_rate_ + SLACK) {
        // The oldest of the latest N takes must leave the window first.
        const double since = std::chrono::duration<double>(last_check_ - taken_.front()).count();
        seconds = std::max(seconds, period_ - since);
    }
    if (seconds <= 0.0) return WaitClock::duration::zero();
    // Rounded up, and never zero: a wait of no length would test again at once.
    auto wait = std::chrono::ceil<WaitClock::duration>(std::chrono::duration<double>(seconds));
    return std::max(wait, WaitClock::duration(1));
}

void RateLimiter::take_locked() {
    level_ += 1;
    if (quota_ == Quota::per_window) {
        taken_.push_back(last_check_);
        while (static_cast<double>(taken_.size()) > max_rate_) taken_.pop_front();
    }
}

bool RateLimiter::try_acquire() {
    std::lock_guard lock(mutex_);
    if (room_in_locked() != WaitClock::duration::zero()) return false;
    take_locked();
    return true;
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
        const auto wait = room_in_locked();
        if (wait == WaitClock::duration::zero()) {
            take_locked();
            // Room may remain for another waiter.
            room_.notify_one();
            return true;
        }
        // Wait until a unit fits (or another taker signals that room may have appeared).
        clock_->wait_for(room_, lock, wait);
    }
}

WaitClock::duration RateLimiter::wait_time() {
    std::lock_guard lock(mutex_);
    return room_in_locked();
}

double RateLimiter::level() const {
    std::lock_guard lock(mutex_);
    return level_;
}

}  // namespace domain_quorvel::checker
