/*
 * Supplies the real clocks: a calendar Clock that reads the system clock, and one shared monotonic
 * WaitClock whose waits really block.
 */
#include "core/foundation/clock.hpp"

namespace domain_quorvel {
namespace {

class SteadyClock : public WaitClock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    void wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                  duration timeout) const override {
        // Returns on a notification, on timeout or spuriously, so callers check their own
        // condition again.
        cv.wait_for(lock, timeout);
    }
};

}  // namespace

Clock system_clock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::shared_ptr<const WaitClock> steady_clock() {
    // Built once, on the first call, and every caller shares this same instance.
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

}  // namespace domain_quorvel
