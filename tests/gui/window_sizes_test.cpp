// The window at the smallest size it is meant for: every page, after its main
// flow, shows all it holds at 1024x640 in both languages, scrolling down where
// it is longer than the window.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "core/portfolio/watchlist.hpp"
#include "fakes/no_wait_clock.hpp"
#include "gui/pages/ai_suggestions_page.hpp"
#include "gui/pages/analytics_page.hpp"
#include "gui/pages/checker_page.hpp"
#include "gui/pages/compare_page.hpp"
#include "gui/pages/dashboard.hpp"
#include "gui/pages/watchlist_page.hpp"
#include "gui/window_geometry.hpp"
#include "layout_audit.hpp"
#include "pages/page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// A portfolio for the watchlist and the analytics: statuses, tags, values and
// expiry dates of every kind the two pages show.
void seed_portfolio() {
    portfolio::WatchlistManager store;
    const struct {
        const char* name;
        const char* status;
        int priority;
        const char* tags;
        double value;
        const char* expiry;
    } rows[] = {
        {"voltcart.com", "owned", 1, "ecommerce, premium", 5400, "2027-04-18"},
        {"medisync.ai", "to_buy", 1, "ai, health", 3800, ""},
        {"lumora.io", "watching", 2, "brand", 1250, "2026-02-09"},
        {"quickdeed.net", "sold", 2, "finance", 2900, "2028-11-30"},
        {"greenloop.org", "expired", 3, "eco", 640, "2025-01-01"},
        {"stayhub.co", "watching", 4, "travel", 380, "2026-07-01"},
    };
    for (const auto& row : rows) {
        portfolio::AddOptions options;
        options.status = row.status;
        options.priority = row.priority;
        options.tags = row.tags;
        options.estimated_value = row.value;
        options.expiry_date = row.expiry;
        store.add_domain(row.name, options);
        store.update_domain(row.name, {{"purchase_price", row.value / 4}});
    }
}

class WindowSizes : public ::testing::TestWithParam<std::string> {
protected:
    WindowSizes() : w(GetParam()) {
        checker::CheckerOptions options;
        options.clock = std::make_shared<dq_fakes::NoWaitClock>();
        static_cast<CheckerPage*>(w.window->page(QStringLiteral("checker")))
            ->set_checker_options(options);
        seed_portfolio();
        w.window->resize(1024, 640);
        dq_test::pump(50);
    }

    // Shows the page and lists what it hides at the window's size, one line each.
    std::string hidden_on(const QString& key) {
        // The analytics and the watchlist read their data again on every visit.
        auto* analytics = static_cast<AnalyticsPage*>(w.window->page(QStringLiteral("analytics")));
        auto* watchlist = static_cast<WatchlistPage*>(w.window->page(QStringLiteral("watchlist")));
        const int loads = analytics->loads_shown(), refreshes = watchlist->refreshes_done();
        w.window->navigate_to(key);
        if (key == QLatin1String("analytics"))
            EXPECT_TRUE(dq_test::wait_until([&] { return analytics->loads_shown() > loads; }));
        if (key == QLatin1String("watchlist"))
            EXPECT_TRUE(
                dq_test::wait_until([&] { return watchlist->refreshes_done() > refreshes; }));
        dq_test::pump(50);
        return listed(dq_test::hidden_content(w.window->page(key)));
    }
    static std::string listed(const QStringList& problems) {
        return problems.join(QLatin1Char('\n')).toStdString();
    }

    dq_test::WindowOverFakes w;
};

}  // namespace

TEST_P(WindowSizes, EveryPageShowsAllItsContentAt1024x640) {
    // The offscreen screen is smaller than the minimum: the minimum gives way.
    const QSize screen = w.window->screen()->availableGeometry().size();
    EXPECT_EQ(w.window->minimumSize(), minimum_for_screen(screen))
        << screen.width() << "x" << screen.height();
    EXPECT_LE(WINDOW_MINIMUM.width(), 960);
    EXPECT_LE(WINDOW_MINIMUM.height(), 600);
    ASSERT_EQ(w.window->size(), QSize(1024, 640));

    // The pages with content of their own: a quick check, a batch, generated
    // names, the portfolio, three names compared.
    auto* dashboard = static_cast<DashboardPage*>(w.window->page(QStringLiteral("dashboard")));
    dashboard->entry()->setText(QStringLiteral("quorvelhq"));
    dashboard->quick_check();
    ASSERT_TRUE(dq_test::wait_until([&] { return dashboard->result_card() != nullptr; }));

    w.window->navigate_to(QStringLiteral("checker"));
    auto* checker = static_cast<CheckerPage*>(w.window->page(QStringLiteral("checker")));
    checker->set_mode(QStringLiteral("batch"));
    checker->batch_text()->setPlainText(QStringLiteral("quorvel.com\nbrightlane.ai\natlas.io"));
    checker->check();
    ASSERT_TRUE(
        dq_test::wait_until([&] { return !checker->running() && checker->cards().size() == 3; }));

    w.window->navigate_to(QStringLiteral("ai_suggest"));
    dq_test::pump(50);
    auto* ai = static_cast<AISuggestionsPage*>(w.window->page(QStringLiteral("ai_suggest")));
    EXPECT_EQ(listed(dq_test::hidden_content(ai)), "");
    ai->set_mode(QStringLiteral("algo"));
    ai->algo_keywords()->setText(QStringLiteral("cloud, data"));
    ai->generate_algorithmic();
    ASSERT_TRUE(dq_test::wait_until([&] { return !ai->algo_running(); }));

    auto* compare = static_cast<ComparePage*>(w.window->page(QStringLiteral("compare")));
    compare->entry()->setText(QStringLiteral("nimbus.ai, cartwheel.com, pixelforge.io"));
    compare->add_from_entry();
    compare->compare();

    auto* analytics = static_cast<AnalyticsPage*>(w.window->page(QStringLiteral("analytics")));
    const int loads = analytics->loads_shown();
    w.window->navigate_to(QStringLiteral("analytics"));
    ASSERT_TRUE(dq_test::wait_until([&] { return analytics->loads_shown() > loads; }));

    auto* watchlist = static_cast<WatchlistPage*>(w.window->page(QStringLiteral("watchlist")));
    const int refreshes = watchlist->refreshes_done();
    w.window->navigate_to(QStringLiteral("watchlist"));
    ASSERT_TRUE(dq_test::wait_until([&] { return watchlist->refreshes_done() > refreshes; }));

    // At the size it is meant for, and at its minimum.
    for (const QSize size : {QSize(1024, 640), WINDOW_MINIMUM}) {
        w.window->resize(size);
        for (const char* key :
             {"dashboard", "checker", "ai_suggest", "intelligence", "watchlist", "compare",
              "analytics", "expired_scanner", "brand_monitor", "settings"})
            EXPECT_EQ(hidden_on(QString::fromLatin1(key)), "")
                << key << " at " << size.width() << "x" << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, WindowSizes, ::testing::Values("en", "ar"));
