#pragma once
// The portfolio alerts of the open window: which toasts a check of expiring and
// dropped names shows. The window runs the check on a worker thread and shows
// these on the event loop.

#include <QString>

#include <string>
#include <vector>

#include "core/foundation/cancellation.hpp"
#include "core/portfolio/notifications.hpp"

namespace domain_quorvel::gui {

// One toast to show; a click opens `target_page`.
struct AlertToast {
    QString title;
    QString message;
    QString level;
    int display_ms = 0;
    QString target_page;
};

// What the background half of the check found.
struct AlertFindings {
    std::vector<portfolio::ExpiringDomain> expiring;  // most urgent first
    std::vector<std::string> dropped;
};

// The toasts for `findings`, in the order they are shown: up to three urgent
// names, one summary of the rest, up to three dropped names.
std::vector<AlertToast> alert_toasts(const AlertFindings& findings, int warn_days);

// The background half: expiring names within `warn_days`, and the watched names
// that have become free (a failing drop check is logged and counts as none).
AlertFindings find_alerts(int warn_days, const CancelToken& cancel = {});

}  // namespace domain_quorvel::gui
