#pragma once
// A WaitClock whose waits pass at once: each wait moves the clock on by its
// length instead of sleeping, so rate limits still count their units (and
// still make callers wait, as far as they can tell) without minutes going by.
//
//   checker::CheckerOptions options;
//   options.clock = std::make_shared<dq_fakes::NoWaitClock>();

#include <atomic>
#include <chrono>
#include <thread>

#include "core/foundation/clock.hpp"

namespace dq_fakes {

class NoWaitClock : public domain_quorvel::WaitClock {
public:
    time_point now() const override { return start_ + std::chrono::nanoseconds(offset_.load()); }
    void wait_for(std::condition_variable&, std::unique_lock<std::mutex>& lock, duration timeout) const override {
        offset_ += std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }

    // The time that all waits so far would have taken for real.
    double waited_seconds() const { return static_cast<double>(offset_.load()) / 1e9; }

private:
    time_point start_ = std::chrono::steady_clock::now();
    mutable std::atomic<long long> offset_{0};
};

}  // namespace dq_fakes
