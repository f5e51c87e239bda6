#pragma once
// Every delay of the window goes through here, so that tests can run the
// window's timers (toasts, alerts, focus) at a fraction of their real length
// without sleeping for seconds.

#include <chrono>

namespace domain_quorvel::gui {

// Start-up delays of the main window.
inline constexpr int FIRST_EXPIRY_CHECK_MS = 3000;
inline constexpr int STARTUP_UPDATE_CHECK_MS = 5000;
// Dialogs take the keyboard focus this long after they open.
inline constexpr int DIALOG_FOCUS_MS = 100;

// The real duration of a delay of `ms` milliseconds: `ms` itself, unless a
// test has set a scale. Never below 0.
int delay_ms(long long ms);

// For tests: every later delay_ms is multiplied by `factor` (1 restores).
void set_delay_scale(double factor);

}  // namespace domain_quorvel::gui
