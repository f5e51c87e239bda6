/*
 * Drives the analytics page through a window built over fakes. Each test seeds the watchlist
 * database with a WatchlistManager that is closed before the page is visited, then checks the
 * summary card texts and colours, the charts and the empty-state texts. The shared step is visit:
 * it records the page's load counter before navigating and waits for it to grow, so every check
 * runs after the load that navigation started. Snapshots build up across visits in one window, so
 * in the seeded test the third visit is the first to draw a line chart.
 */
#include <QLabel>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "core/foundation/config.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/watchlist.hpp"
#include "gui/pages/analytics_page.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/charts.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// Shows the page and waits for the load that visit starts.
AnalyticsPage* visit(dq_test::WindowOverFakes& w) {
    // The page is fetched before navigating so that its load count can serve as the baseline for
    // the wait.
    auto* page = static_cast<AnalyticsPage*>(w.window->page(QStringLiteral("analytics")));
    // The baseline must be read before navigate_to. Read afterwards, it could already include the
    // new load, and the wait would then time out.
    const int before = page->loads_shown();
    w.window->navigate_to(QStringLiteral("analytics"));
    // EXPECT rather than ASSERT, because the helper returns a value; a timeout is reported and the
    // page is still returned.
    EXPECT_TRUE(dq_test::wait_until([&] { return page->loads_shown() > before; }));
    return page;
}

void add(portfolio::WatchlistManager& store, const std::string& name, const std::string& status, double value,
         const std::string& expiry) {
    // An empty expiry string is passed through as given: the empty-expiry callers expect no date.
    portfolio::AddOptions options;
    options.status = status;
    options.estimated_value = value;
    options.expiry_date = expiry;
    store.add_domain(name, options);
}

}  // namespace

TEST(AnalyticsPage, EmptyWatchlistShowsZerosAndEmptyStatesInBothLanguages) {
    // Each language gets its own window, and the same figures and empty states must hold in both.
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::WindowOverFakes w(language);
        AnalyticsPage* page = visit(w);
        const QString dollar0 = isolated(QStringLiteral("$0"));
        EXPECT_EQ(page->summary_values(), (QStringList{dollar0, dollar0, isolated(QStringLiteral("$+0")),
                                                       isolated(QStringLiteral("0")), dollar0}));
        // A zero result ($+0) in the profit card, index 2, takes the gain colour, not the loss
        // colour.
        EXPECT_EQ(page->summary_colour(2), qs(theme::SUCCESS));
        // The third empty text differs from the others: it is the line chart's, which needs more
        // than one snapshot.
        EXPECT_EQ(page->empty_texts(), (QStringList{text("analytics.no_data"), text("analytics.no_data"),
                                                    text("analytics.not_enough_data"), text("analytics.no_data")}));
        EXPECT_EQ(page->pie_chart(), nullptr);
        EXPECT_EQ(page->bar_chart(), nullptr);
        EXPECT_EQ(page->line_chart(), nullptr);
        EXPECT_EQ(page->timeline_chart(), nullptr);
        if (std::string(language) == "en") {
            EXPECT_EQ(page->empty_texts().at(2), QStringLiteral("Not enough data for chart"));
        }
        // The summary cards follow the reading direction: from the right in Arabic
        // (the first two share a line at any width).
        dq_test::pump();
        const QList<QLabel*> values = page->findChildren<QLabel*>();
        QLabel* first = nullptr;
        QLabel* last = nullptr;
        for (QLabel* label : values) {
            if (label->text() == text("analytics.total_value")) first = label;
            if (label->text() == text("analytics.total_invested")) last = label;
        }
        ASSERT_TRUE(first && last);
        // The total value label lies left of total invested only in English; in Arabic the order
        // is mirrored.
        EXPECT_EQ(first->mapTo(page, QPoint(0, 0)).x() < last->mapTo(page, QPoint(0, 0)).x(),
                  std::string_view(language) == "en");
    }
}

TEST(AnalyticsPage, MoneyFiguresAgreeWithTheWatchlistsFormatter) {
    dq_test::WindowOverFakes w;
    double average = 0.0;
    {
        portfolio::WatchlistManager store;
        // Estimated values 825 + 900 give $1,725 total value. A purchase price of 1725.4 gives
        // $1,725 invested and a result of -0.4.
        add(store, "alpha.com", "owned", 825, "");
        add(store, "beta.com", "owned", 900, "");
        store.update_domain("alpha.com", {{"purchase_price", 1725.4}});
        // The average comes from the store's own stats, so the page must agree with the
        // watchlist's formatter and not with a fixed number.
        average = store.get_stats().avg_estimated_value;
        // The store lives in its own scope and is closed before the page loads.
        store.close();
    }
    AnalyticsPage* page = visit(w);
    // 862.5 goes to the even dollar, as on the watchlist; a loss of 40 cents rounds to $+0.
    EXPECT_EQ(page->summary_values(),
              (QStringList{QStringLiteral("$1,725"), QStringLiteral("$1,725"),
                           QStringLiteral("$+0"), QStringLiteral("2"), QStringLiteral("$862")}));
    EXPECT_EQ(page->summary_values().at(4),
              QString::fromStdString(money::format_whole_dollars(average)));
    EXPECT_EQ(page->summary_colour(2), qs(theme::SUCCESS));
}

TEST(AnalyticsPage, SeededWatchlistFeedsTheChartsAndEachVisitAddsASnapshot) {
    dq_test::WindowOverFakes w;
    {
        portfolio::WatchlistManager store;
        add(store, "alpha.com", "watching", 300, "2020-01-01");  // long past: DANGER
        add(store, "beta.com", "sold", 0, "2099-06-30");
        add(store, "gamma.io", "watching", 0, "");
        store.update_domain("alpha.com", {{"purchase_price", 80.0}});
        store.update_domain("beta.com", {{"sale_price", 500.0}});
        store.close();
    }
    AnalyticsPage* page = visit(w);
    // Value 300 + 0 + 0 = $300. Invested is alpha's 80. The result is 300 + beta's sale of 500 -
    // 80 = $+720, over 3 domains, for an average of 300 / 3 = $100.
    EXPECT_EQ(page->summary_values(), (QStringList{QStringLiteral("$300"), QStringLiteral("$80"),
                                                   QStringLiteral("$+720"), QStringLiteral("3"),
                                                   QStringLiteral("$100")}));
    EXPECT_EQ(page->summary_colour(0), qs(theme::PRIMARY));
    EXPECT_EQ(page->summary_colour(2), qs(theme::SUCCESS));
    ASSERT_NE(page->pie_chart(), nullptr);
    ASSERT_EQ(page->pie_chart()->data().size(), 2u);
    EXPECT_EQ(page->pie_chart()->data().front().second, 2);  // largest group first
    // Two of three domains are watching and one is sold, which gives 67% and 33% after rounding.
    EXPECT_EQ(page->pie_chart()->labels(), (QStringList{QStringLiteral("67%"), QStringLiteral("33%")}));
    EXPECT_EQ(page->legend_lines().size(), 2);
    EXPECT_TRUE(page->legend_lines().front().endsWith(QStringLiteral(": 2")));
    ASSERT_NE(page->bar_chart(), nullptr);
    EXPECT_EQ(page->bar_chart()->size(), QSize(300, 180));
    ASSERT_EQ(page->bar_chart()->data().size(), 2u);
    EXPECT_EQ(page->bar_chart()->data().at(0),
              (std::pair<QString, double>(QStringLiteral("Sold"), 1.0)));
    EXPECT_EQ(page->bar_chart()->data().at(1),
              (std::pair<QString, double>(QStringLiteral("Watching"), 2.0)));
    ASSERT_NE(page->timeline_chart(), nullptr);
    EXPECT_EQ(page->timeline_chart()->size(), QSize(350, 250));
    ASSERT_GE(page->timeline_chart()->items().size(), 2u);
    const TimelineItem& late = page->timeline_chart()->items().front();
    EXPECT_EQ(late.domain, QStringLiteral("alpha.com"));
    EXPECT_EQ(TimelineChart::item_colour(late), theme::DANGER);
    // The first visit has recorded only one snapshot, so the line chart is still an empty state.
    EXPECT_EQ(page->line_chart(), nullptr);
    EXPECT_EQ(page->empty_texts(), QStringList{text("analytics.not_enough_data")});

    // A loss shows its minus in DANGER; the second visit still has one snapshot to draw.
    {
        portfolio::WatchlistManager store;
        // Zeroing alpha's estimate and beta's sale leaves 0 + 0 - 80 = -80.
        store.update_domain("alpha.com", {{"estimated_value", 0.0}});
        store.update_domain("beta.com", {{"sale_price", 0.0}});
        store.close();
    }
    page = visit(w);
    EXPECT_EQ(page->summary_values().at(2), QStringLiteral("$-80"));
    EXPECT_EQ(page->summary_colour(2), qs(theme::DANGER));
    EXPECT_EQ(page->line_chart(), nullptr);

    // The third visit draws the two snapshots recorded by the first two.
    w.window->navigate_to(QStringLiteral("dashboard"));
    page = visit(w);
    ASSERT_NE(page->line_chart(), nullptr);
    // The values are the totals of the first visit (300) and the second (0).
    EXPECT_EQ(page->line_chart()->data(), (std::vector<double>{300.0, 0.0}));
    EXPECT_EQ(page->line_chart()->size(), QSize(350, 180));
    EXPECT_TRUE(page->empty_texts().isEmpty());

    // A database that cannot be read: an error in the status bar, the figures stay.
    const QStringList before = page->summary_values();
    {
        // Overwrites the database file with non-database bytes so that the next load fails.
        std::ofstream broken(config::paths().DB_PATH, std::ios::binary | std::ios::trunc);
        broken << std::string(4096, 'x');
    }
    // Away and back again, to trigger a load against the broken file.
    w.window->navigate_to(QStringLiteral("dashboard"));
    w.window->navigate_to(QStringLiteral("analytics"));
    ASSERT_TRUE(dq_test::wait_until([&] { return w.status().startsWith(QStringLiteral("Analytics error: ")); }));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("error"));
    // A failed load leaves the figures and the line chart of the last good load in place.
    EXPECT_EQ(page->summary_values(), before);
    EXPECT_NE(page->line_chart(), nullptr);
}
