#include "gui/timings.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace domain_quorvel::gui {

namespace {
std::atomic<double> scale{1.0};
}

int delay_ms(long long ms) {
    const double scaled = std::floor(static_cast<double>(std::max(ms, 0LL)) * scale.load());
    // QTimer takes an int; a longer interval (an hours-long setting) is clamped.
    return static_cast<int>(std::min(scaled, static_cast<double>(std::numeric_limits<int>::max())));
}

void set_delay_scale(double factor) { scale.store(std::max(factor, 0.0)); }

}  // namespace domain_quorvel::gui
