#include "gui/shell/alerts.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/checker/checker.hpp"
#include "core/foundation/log.hpp"
#include "core/i18n/i18n.hpp"
#include "core/portfolio/refresh.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

namespace {

constexpr auto logger = &log::named<"domain_quorvel.gui">;
constexpr int URGENT_TOASTS = 3;
constexpr int DROP_TOASTS = 3;
constexpr int URGENT_MS = 12000;
constexpr int SUMMARY_MS = 10000;

QString fill(QString pattern, const QString& name, const QString& value) {
    return pattern.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
}

}  // namespace

std::vector<AlertToast> alert_toasts(const AlertFindings& findings, int warn_days) {
    std::vector<AlertToast> toasts;
    const QString watchlist = QStringLiteral("watchlist");
    int urgent_shown = 0;
    for (const auto& entry : findings.expiring) {
        if (urgent_shown == URGENT_TOASTS) break;
        const QString domain = QString::fromStdString(entry.domain);
        if (entry.urgency == "expired") {
            QString message = fill(text("notify.expired"), QStringLiteral("domain"), domain);
            message = fill(message, QStringLiteral("days"), QString::number(std::llabs(entry.days_left)));
            toasts.push_back({text("notify.expired_title"), message, QStringLiteral("danger"), URGENT_MS, watchlist});
        } else if (entry.urgency == "critical") {
            QString message = fill(text("notify.expiring_critical"), QStringLiteral("domain"), domain);
            message = fill(message, QStringLiteral("days"), QString::number(entry.days_left));
            toasts.push_back({text("notify.expiry_title"), message, QStringLiteral("warning"), URGENT_MS, watchlist});
        } else {
            continue;
        }
        ++urgent_shown;
    }
    const long long remaining = static_cast<long long>(findings.expiring.size()) - urgent_shown;
    if (remaining > 0) {
        QString message = fill(text("notify.multiple_expiring"), QStringLiteral("count"), QString::number(remaining));
        message = fill(message, QStringLiteral("days"), QString::number(warn_days));
        message += QLatin1Char('\n') + text("notify.click_to_view");
        toasts.push_back({text("notify.expiry_title"), message, QStringLiteral("info"), SUMMARY_MS, watchlist});
    }
    const auto drops = std::min<std::size_t>(findings.dropped.size(), DROP_TOASTS);
    for (std::size_t i = 0; i < drops; ++i)
        toasts.push_back({QStringLiteral("Domain Dropped!"),
                          QString::fromStdString(findings.dropped[i]) + QStringLiteral(" is now available!"),
                          QStringLiteral("success"), URGENT_MS, watchlist});
    return toasts;
}

AlertFindings find_alerts(int warn_days, const CancelToken& cancel) {
    AlertFindings findings;
    findings.expiring = portfolio::get_expiring_domains(warn_days);
    try {
        auto checker = std::make_shared<checker::DomainChecker>();
        portfolio::WatchlistRefresher refresher(
            std::nullopt, system_clock(),
            [checker, cancel](const std::string& domain) { return checker->check_single(domain, cancel); });
        findings.dropped = refresher.check_drop_alerts();
    } catch (const std::exception& error) {
        logger().debug("Drop alert check failed: {}", error.what());
    }
    return findings;
}

}  // namespace domain_quorvel::gui
