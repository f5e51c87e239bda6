#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "core/portfolio/watchlist.hpp"
#include "fakes/no_wait_clock.hpp"
#include "gui/pages/watchlist_page.hpp"
#include "gui/shell/toast.hpp"
#include "gui/timings.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

using Names = std::vector<std::string>;

WatchlistPage* watchlist_page(dq_test::WindowOverFakes& w) {
    auto* page = static_cast<WatchlistPage*>(w.window->page(QStringLiteral("watchlist")));
    const int before = page->refreshes_done();
    w.window->navigate_to(QStringLiteral("watchlist"));
    EXPECT_TRUE(dq_test::wait_until([&] { return page->refreshes_done() > before; }));
    return page;
}

// Refreshes and waits for the rows.
Names refreshed(WatchlistPage* page) {
    const int before = page->refreshes_done();
    page->refresh();
    EXPECT_TRUE(dq_test::wait_until([&] { return page->refreshes_done() > before; }));
    Names names;
    for (const auto& row : page->shown()) names.push_back(row.text("domain"));
    return names;
}

void seed(const std::vector<std::tuple<std::string, std::string, int, std::string>>& rows) {
    portfolio::WatchlistManager store;
    for (const auto& [name, status, priority, tags] : rows)
        store.add_domain(name, {.status = status, .priority = priority, .tags = tags, .estimated_value = 1000.0});
}

checker::CheckerOptions no_wait() {
    checker::CheckerOptions options;
    options.clock = std::make_shared<dq_fakes::NoWaitClock>();
    return options;
}

}  // namespace

TEST(WatchlistPage, RefreshFollowsSearchAndStatusAndCountsEverything) {
    dq_test::WindowOverFakes w;
    seed({{"alpha-ai.com", "owned", 2, "ai, premium, brand"},
          {"beta.io", "watching", 1, ""},
          {"gamma-ai.net", "watching", 3, "ai"},
          {"delta.com", "owned", 5, ""}});
    WatchlistPage* page = watchlist_page(w);

    // Highest priority first; the statistics count by status.
    EXPECT_EQ(Names({"beta.io", "alpha-ai.com", "gamma-ai.net", "delta.com"}), refreshed(page));
    EXPECT_EQ(page->stats_label()->text(),
              QStringLiteral("Total: 4  |  owned: 2  |  watching: 2  |  Avg Value: $1,000"));
    const QAbstractItemModel* model = page->table()->model();
    EXPECT_EQ(model->index(1, 5).data().toString(), QStringLiteral("****"));
    EXPECT_EQ(model->index(1, 6).data().toString(), QStringLiteral("ai, premium"));  // two tags at most
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(model->index(0, 7).data().toString(), QStringLiteral("$1,000"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("-"));

    page->status_box()->setCurrentText(QStringLiteral("owned"));
    EXPECT_EQ(Names({"alpha-ai.com", "delta.com"}), refreshed(page));
    // A search ignores the status choice.
    page->search_entry()->setText(QStringLiteral("  ai "));
    EXPECT_EQ(Names({"alpha-ai.com", "gamma-ai.net"}), refreshed(page));
    page->search_entry()->setText(QStringLiteral("nothing-like-it"));
    EXPECT_TRUE(refreshed(page).empty());
    EXPECT_TRUE(page->empty_label()->isVisible());
    EXPECT_EQ(page->empty_label()->text(), QStringLiteral("No domains in watchlist"));
}

TEST(WatchlistPage, RemoveIsOneClickAndUndoPutsTheRowBackExactly) {
    dq_test::WindowOverFakes w;
    {
        portfolio::WatchlistManager store;
        store.add_domain("keep.com");
        store.add_domain("gone.io", {.status = "watching", .priority = 1, .tags = "ai, brand", .notes = "call owner",
                                     .estimated_value = 4200.0, .availability = "registered",
                                     .expiry_date = "2031-01-02"});
        store.update_domain("gone.io", {{"purchase_price", 120.5}, {"sale_price", 0.0}});
        store.log_check("gone.io", "registered", "whois", 3.5);
    }
    const portfolio::Record before = *portfolio::WatchlistManager().get_domain("gone.io");
    WatchlistPage* page = watchlist_page(w);
    ASSERT_EQ(Names({"gone.io", "keep.com"}), refreshed(page));

    // A user's click on the row's Remove button (after Check; no Flip for "watching").
    QTableView* table = page->table();
    const QRect cell = table->visualRect(table->model()->index(0, 9));
    const int before_refreshes = page->refreshes_done();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 46 + 20, cell.center().y()));
    ASSERT_TRUE(dq_test::wait_until([&] { return page->refreshes_done() > before_refreshes; }));
    EXPECT_EQ(w.status(), QStringLiteral("Removed gone.io"));
    EXPECT_FALSE(portfolio::WatchlistManager().get_domain("gone.io"));
    ASSERT_EQ(page->shown().size(), 1u);

    std::vector<Toast*> toasts = w.window->toast->live();
    ASSERT_FALSE(toasts.empty());
    Toast* toast = toasts.back();
    EXPECT_EQ(toast->message(), QStringLiteral("Undo"));
    EXPECT_EQ(toast->display_ms(), 8000);
    toast->click();
    ASSERT_TRUE(dq_test::wait_until([&] { return page->shown().size() == 2u; }));
    EXPECT_EQ(*portfolio::WatchlistManager().get_domain("gone.io"), before);
    EXPECT_EQ(w.status(), QStringLiteral("Restored gone.io"));
    // Only once: a second undo has nothing left to put back.
    EXPECT_FALSE(page->undo_remove());

    // From the keyboard: Delete removes the current row.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(1, 0));
    const int keyed = page->refreshes_done();
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_TRUE(dq_test::wait_until([&] { return page->refreshes_done() > keyed; }));
    EXPECT_EQ(w.status(), QStringLiteral("Removed keep.com"));
}

TEST(WatchlistPage, UndoLapsesWithTheToast) {
    dq_test::WindowOverFakes w;
    set_delay_scale(0.01);  // the window restores real delays when it ends
    seed({{"brief.com", "watching", 3, ""}});
    WatchlistPage* page = watchlist_page(w);
    page->remove(QStringLiteral("brief.com"));
    dq_test::pump(200);
    EXPECT_FALSE(page->undo_remove());
    EXPECT_FALSE(portfolio::WatchlistManager().get_domain("brief.com"));
}

TEST(WatchlistPage, CheckAllShowsProgressWritesEveryRowAndEnds) {
    dq_test::WindowOverFakes w;
    w.whois.set_default_reply(dq_test::REGISTERED_REPLY);
    w.whois.reply("free-name.com", dq_test::FREE_REPLY);
    seed({{"free-name.com", "watching", 3, ""}, {"taken-one.com", "owned", 2, ""}, {"taken-two.com", "to_buy", 1, ""}});
    WatchlistPage* page = watchlist_page(w);
    page->set_checker_options(no_wait());

    page->check_all();
    EXPECT_EQ(w.status(), QStringLiteral("Checking 3 domains..."));
    EXPECT_TRUE(w.window->status_bar->progress_shown());
    EXPECT_EQ(page->check_all_button()->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(dq_test::wait_until([&] { return !page->checking_all(); }, 15000));
    EXPECT_EQ(w.status(), QStringLiteral("Checked 3 domains"));
    EXPECT_FALSE(w.window->status_bar->progress_shown());
    EXPECT_EQ(page->check_all_button()->text(), QStringLiteral("Check All"));
    portfolio::WatchlistManager store;
    EXPECT_EQ(store.get_domain("free-name.com")->text("availability"), "available");
    EXPECT_EQ(store.get_domain("taken-two.com")->text("availability"), "registered");
}

TEST(WatchlistPage, CheckAllStopsWhenAsked) {
    dq_test::WindowOverFakes w;
    w.whois.set_default_reply(dq_test::REGISTERED_REPLY);
    w.whois.set_delay(std::chrono::milliseconds(100));
    std::vector<std::tuple<std::string, std::string, int, std::string>> rows;
    for (int i = 0; i < 20; ++i) rows.emplace_back("name-" + std::to_string(i) + ".com", "watching", 3, "");
    seed(rows);
    WatchlistPage* page = watchlist_page(w);
    page->set_checker_options(no_wait());

    page->check_all();
    ASSERT_TRUE(dq_test::wait_until([&] { return w.window->status_bar->progress_shown(); }));
    dq_test::pump(150);
    page->check_all_button()->click();  // the same button now stops
    EXPECT_FALSE(page->checking_all());
    EXPECT_FALSE(w.window->status_bar->progress_shown());
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("Check All stopped: ")));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));
    dq_test::pump(400);
    int checked = 0;
    for (const auto& row : portfolio::WatchlistManager().list_domains())
        checked += row.text("availability").empty() ? 0 : 1;
    EXPECT_LT(checked, 20);
}

TEST(WatchlistPage, AddNormalisesRefusesDuplicatesAndExportsTheList) {
    dq_test::WindowOverFakes w;
    WatchlistPage* page = watchlist_page(w);
    page->set_checker_options(no_wait());
    page->export_list(false);
    EXPECT_EQ(w.status(), QStringLiteral("No domains to export"));

    EXPECT_TRUE(page->add_typed(QStringLiteral(" Foo "), 2, QStringLiteral(" ai "), QString()));
    const auto row = portfolio::WatchlistManager().get_domain("foo.com");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->integer("priority"), 2);
    EXPECT_EQ(row->text("tags"), "ai");
    EXPECT_EQ(w.status(), QStringLiteral("Checking foo.com..."));  // checked right away
    ASSERT_TRUE(dq_test::wait_until([&] { return w.status() == QStringLiteral("Updated foo.com"); }, 15000));

    EXPECT_FALSE(page->add_typed(QStringLiteral("foo.com"), 3, QString(), QString()));
    EXPECT_EQ(w.status(), QStringLiteral("Error: foo.com is already in the watchlist"));

    page->export_list(true);
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("Exported 1 domains to watchlist_")));
    EXPECT_TRUE(w.status().endsWith(QStringLiteral(".json")));
}
