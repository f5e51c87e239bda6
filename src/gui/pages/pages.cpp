#include "gui/pages/pages.hpp"

#include "gui/pages/ai_suggestions_page.hpp"
#include "gui/pages/analytics_page.hpp"
#include "gui/pages/brand_monitor_page.hpp"
#include "gui/pages/checker_page.hpp"
#include "gui/pages/compare_page.hpp"
#include "gui/pages/dashboard.hpp"
#include "gui/pages/expired_scanner_page.hpp"
#include "gui/pages/intelligence_page.hpp"
#include "gui/pages/settings_page.hpp"
#include "gui/pages/watchlist_page.hpp"

namespace domain_quorvel::gui {

BasePage* make_page(const QString& key, QWidget* parent, DomainQuorvelApp* app) {
    if (key == QLatin1String("dashboard")) return new DashboardPage(parent, app);
    if (key == QLatin1String("checker")) return new CheckerPage(parent, app);
    if (key == QLatin1String("compare")) return new ComparePage(parent, app);
    if (key == QLatin1String("expired_scanner")) return new ExpiredScannerPage(parent, app);
    if (key == QLatin1String("ai_suggest")) return new AISuggestionsPage(parent, app);
    if (key == QLatin1String("brand_monitor")) return new BrandMonitorPage(parent, app);
    if (key == QLatin1String("analytics")) return new AnalyticsPage(parent, app);
    if (key == QLatin1String("intelligence")) return new IntelligencePage(parent, app);
    if (key == QLatin1String("settings")) return new SettingsPage(parent, app);
    if (key == QLatin1String("watchlist")) return new WatchlistPage(parent, app);
    return nullptr;
}

}  // namespace domain_quorvel::gui
