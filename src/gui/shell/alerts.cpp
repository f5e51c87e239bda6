/*
 * Turns a portfolio alert check into toasts and runs that check. find_alerts gathers the expiring
 * names and then the dropped ones through a refresher whose lookups go to a checker that honours
 * the caller's cancel token. alert_toasts maps those findings to toast records in the order they
 * are shown, capped per kind, and every toast targets the watchlist page.
 */
#include "gui/shell/alerts.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/checker/checker.hpp"
#include "core/foundation/log.hpp"
#include "core/i18n/i18n.hpp"
#include "core/portfolio/refresh.hpp"
#include "gui/ui.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

constexpr auto logger = &log::named<"domain_quorvel.gui">;
// Caps on the urgent and dropped toasts, and how long each kind stays up: 12 s for urgent and
// dropped names, 10 s for the summary.
constexpr int URGENT_TOASTS = 3;
constexpr int DROP_TOASTS = 3;
constexpr int URGENT_MS = 12000;
constexpr int SUMMARY_MS = 10000;

// QString::replace swaps every "{name}" in the pattern. The pattern is taken by value, so the
// translated text it came from stays unchanged.
QString fill(QString pattern, const QString& name, const QString& value) {
    return pattern.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
}

QString days_text(long long days) { return counted_text("notify.days", days); }

// The domain goes through isolated() before it is put in, then {days} is filled in the result.
QString domain_message(const char* key, const std::string& domain, long long days) {
    const QString message =
        fill(text(key), QStringLiteral("domain"), isolated(QString::fromStdString(domain)));
    return fill(message, QStringLiteral("days"), days_text(days));
}

}  // namespace

std::vector<AlertToast> alert_toasts(const AlertFindings& findings, int warn_days) {
    std::vector<AlertToast> toasts;
    const QString watchlist = QStringLiteral("watchlist");
    int urgent_shown = 0;
    // Only "expired" and "critical" entries get a toast of their own. Others skip the counter
    // through continue, so the loop stops once three toasts exist, however far down the list they
    // were.
    for (const auto& entry : findings.expiring) {
        if (urgent_shown == URGENT_TOASTS) break;
        if (entry.urgency == "expired") {
            toasts.push_back(
                {text("notify.expired_title"),
                 domain_message("notify.expired", entry.domain, std::llabs(entry.days_left)),
                 QStringLiteral("danger"), URGENT_MS, watchlist});
        } else if (entry.urgency == "critical") {
            // A critical name at 0 days left gets the "today" wording instead of a day count.
            const char* key =
                entry.days_left == 0 ? "notify.expiring_today" : "notify.expiring_critical";
            toasts.push_back({text("notify.expiry_title"),
                              domain_message(key, entry.domain, entry.days_left),
                              QStringLiteral("warning"), URGENT_MS, watchlist});
        } else {
            continue;
        }
        ++urgent_shown;
    }
    // The summary counts every expiring name, those with a toast of their own too,
    // so that it agrees with the watchlist's expiring list.
    const auto expiring = static_cast<long long>(findings.expiring.size());
    // Example: 5 expiring names, 2 of them with toasts, give a summary saying 5. With 3 expiring
    // names and 3 toasts there is no summary.
    if (expiring > urgent_shown) {
        QString message = fill(text("notify.multiple_expiring"), QStringLiteral("count"),
                               counted_text("notify.domains", expiring));
        message = fill(message, QStringLiteral("days"), days_text(warn_days));
        message += QLatin1Char('\n') + text("notify.click_to_view");
        toasts.push_back({text("notify.expiry_title"), message, QStringLiteral("info"), SUMMARY_MS, watchlist});
    }
    // Only the first three dropped names, in the findings' order, get a toast.
    const auto drops = std::min<std::size_t>(findings.dropped.size(), DROP_TOASTS);
    for (std::size_t i = 0; i < drops; ++i)
        toasts.push_back(
            {text("notify.dropped_title"),
             filled_text("notify.dropped",
                         {{"domain", isolated(QString::fromStdString(findings.dropped[i]))}}),
             QStringLiteral("success"), URGENT_MS, watchlist});
    return toasts;
}

AlertFindings find_alerts(int warn_days, const CancelToken& cancel) {
    AlertFindings findings;
    // This read is outside the try, so its failure reaches the caller; only the drop check is
    // caught below.
    findings.expiring = portfolio::get_expiring_domains(warn_days);
    try {
        // The lambda holds a shared copy of the checker and of the cancel token, so each single
        // lookup can be stopped.
        auto checker = std::make_shared<checker::DomainChecker>();
        portfolio::WatchlistRefresher refresher(
            std::nullopt, system_clock(),
            [checker, cancel](const std::string& domain) { return checker->check_single(domain, cancel); });
        findings.dropped = refresher.check_drop_alerts();
    } catch (const std::exception& error) {
        // Debug level only; dropped stays empty, so no drop toasts follow.
        logger().debug("Drop alert check failed: {}", error.what());
    }
    return findings;
}

}  // namespace domain_quorvel::gui
