#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "core/portfolio/watchlist.hpp"
#include "fakes/no_wait_clock.hpp"
#include "gui/pages/watchlist_page.hpp"
#include "gui/shell/toast.hpp"
#include "gui/timings.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/edit_domain_dialog.hpp"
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
        store.add_domain(
            name,
            {.status = status, .priority = priority, .tags = tags, .estimated_value = 1000.0});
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
              QStringLiteral("Total: 4  |  Owned: 2  |  Watching: 2  |  Avg Value: $1,000"));
    const QAbstractItemModel* model = page->table()->model();
    EXPECT_EQ(model->index(1, 5).data().toString(), QStringLiteral("****"));
    EXPECT_EQ(model->index(1, 6).data().toString(),
              QStringLiteral("ai, premium"));  // two tags at most
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(model->index(0, 7).data().toString(), QStringLiteral("$1,000"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("-"));

    page->status_box()->setCurrentIndex(page->status_box()->findData(QStringLiteral("owned")));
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
        store.add_domain("gone.io", {.status = "watching",
                                     .priority = 1,
                                     .tags = "ai, brand",
                                     .notes = "call owner",
                                     .estimated_value = 4200.0,
                                     .availability = "registered",
                                     .expiry_date = "2031-01-02"});
        store.update_domain("gone.io", {{"purchase_price", 120.5}, {"sale_price", 0.0}});
        store.log_check("gone.io", "registered", "whois", 3.5);
    }
    const portfolio::Record before = *portfolio::WatchlistManager().get_domain("gone.io");
    WatchlistPage* page = watchlist_page(w);
    ASSERT_EQ(Names({"gone.io", "keep.com"}), refreshed(page));

    // A user's click on the row's Remove button (after Check and Edit; no Flip for "watching").
    QTableView* table = page->table();
    const QRect cell = table->visualRect(table->model()->index(0, 9));
    const int before_refreshes = page->refreshes_done();
    // The click lands on whatever the cell shows there (its Remove button).
    const QPoint at(cell.left() + 46 + 41 + 20, cell.center().y());
    QWidget* under = table->viewport()->childAt(at);
    if (under == nullptr) under = table->viewport();
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(table->viewport(), at));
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

    // From the keyboard: Delete removes the current row, Ctrl+Z puts it back
    // with every field, and the toast's Undo is gone with it.
    const portfolio::Record kept = *portfolio::WatchlistManager().get_domain("keep.com");
    table->setFocus();
    table->setCurrentIndex(table->model()->index(1, 0));
    const int keyed = page->refreshes_done();
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return page->refreshes_done() > keyed && page->shown().size() == 1u; }));
    EXPECT_EQ(w.status(), QStringLiteral("Removed keep.com"));
    EXPECT_FALSE(portfolio::WatchlistManager().get_domain("keep.com"));
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(dq_test::wait_until([&] { return page->shown().size() == 2u; }));
    EXPECT_EQ(*portfolio::WatchlistManager().get_domain("keep.com"), kept);
    EXPECT_EQ(w.status(), QStringLiteral("Restored keep.com"));
    dq_test::pump();
    for (Toast* live : w.window->toast->live())
        EXPECT_NE(live->title(), QStringLiteral("Removed keep.com"));

    // The toast's Undo from the keyboard: it takes the focus, Enter there restores.
    page->remove(QStringLiteral("keep.com"));
    ASSERT_TRUE(dq_test::wait_until([&] { return page->shown().size() == 1u; }));
    toasts = w.window->toast->live();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back()->focusPolicy(), Qt::StrongFocus);
    toasts.back()->setFocus();
    QTest::keyClick(toasts.back(), Qt::Key_Return);
    ASSERT_TRUE(dq_test::wait_until([&] { return page->shown().size() == 2u; }));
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
    seed({{"free-name.com", "watching", 3, ""},
          {"taken-one.com", "owned", 2, ""},
          {"taken-two.com", "to_buy", 1, ""}});
    WatchlistPage* page = watchlist_page(w);
    page->set_checker_options(no_wait());

    page->check_all();
    ASSERT_TRUE(dq_test::wait_until([&] { return w.window->status_bar->progress_shown(); }));
    // The time left at the registries' pace stands beside the count.
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("Checking 3 domains...  About ")));
    EXPECT_TRUE(w.status().contains(QStringLiteral("WHOIS lookups a minute")));
    EXPECT_EQ(page->check_all_button()->text(), QStringLiteral("Stop"));
    ASSERT_TRUE(dq_test::wait_until([&] { return !page->checking_all(); }, 15000));
    EXPECT_EQ(w.status(), QStringLiteral("Checked 3 domains"));
    EXPECT_FALSE(w.window->status_bar->progress_shown());
    EXPECT_EQ(page->check_all_button()->text(), QStringLiteral("Check All"));
    portfolio::WatchlistManager store;
    EXPECT_EQ(store.get_domain("free-name.com")->text("availability"), "available");
    EXPECT_EQ(store.get_domain("taken-two.com")->text("availability"), "registered");
}

TEST(WatchlistPage, StoppedCheckAllChangesNothing) {
    dq_test::WindowOverFakes w;
    w.whois.set_default_reply(dq_test::FREE_REPLY);
    w.whois.set_delay(std::chrono::milliseconds(3000));
    {
        portfolio::WatchlistManager store;
        for (int i = 0; i < 5; ++i)
            store.add_domain("held-" + std::to_string(i) + ".com",
                             {.availability = "registered", .expiry_date = "2030-08-13"});
    }
    const auto stored = portfolio::WatchlistManager().list_domains();
    WatchlistPage* page = watchlist_page(w);
    page->set_checker_options(no_wait());

    page->check_all();
    ASSERT_TRUE(dq_test::wait_until([&] { return w.window->status_bar->progress_shown(); }));
    EXPECT_EQ(page->check_all_button()->text(), QStringLiteral("Stop"));
    dq_test::pump(100);                              // the first lookup is under way
    QTest::keyClick(page->table(), Qt::Key_Escape);  // Escape is the Stop button's key
    ASSERT_TRUE(dq_test::wait_until([&] { return !page->checking_all(); }, 5000));
    EXPECT_EQ(w.status(), QStringLiteral("Stopped: 5 of 5 names not checked"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));
    EXPECT_FALSE(w.window->status_bar->progress_shown());
    EXPECT_EQ(page->check_all_button()->text(), QStringLiteral("Check All"));
    dq_test::pump(200);
    EXPECT_EQ(w.whois.queries().size(), 1u);  // no lookup started after Stop
    portfolio::WatchlistManager store;
    EXPECT_EQ(store.list_domains(), stored);
    // No check logged for the name whose lookup was cut short.
    EXPECT_TRUE(
        portfolio::Connection(store.db_path(), {}).query("SELECT * FROM check_history").empty());
}

TEST(WatchlistPage, AddDialogRefusesWhatIsNotANameAndStoresNothing) {
    dq_test::WindowOverFakes w;
    WatchlistPage* page = watchlist_page(w);
    page->set_checker_options(no_wait());
    AddToWatchlistDialog* dialog = page->open_add_dialog();
    ASSERT_NE(dialog->domain_entry(), nullptr);
    for (const QString& typed : {QString(), QStringLiteral("bad name!.com"), QStringLiteral("a..b"),
                                 QString(304, QLatin1Char('x')) + QStringLiteral(".com")}) {
        SCOPED_TRACE(typed.toStdString());
        dialog->domain_entry()->setText(typed);
        dialog->save_button()->click();
        dq_test::pump(50);
        EXPECT_FALSE(dialog->error_text().isEmpty());
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_TRUE(portfolio::WatchlistManager().list_domains().empty());
    EXPECT_EQ(w.whois.queries().size(), 0u);

    // A bare word gets ".com", is stored with the dialog's fields and checked right away.
    dialog->domain_entry()->setText(QStringLiteral(" Foo "));
    dialog->priority_slider()->setValue(2);
    dialog->tags_entry()->setText(QStringLiteral(" ai "));
    const QPointer<AddToWatchlistDialog> open(dialog);
    dialog->save_button()->click();
    ASSERT_TRUE(dq_test::wait_until([&] { return open.isNull(); }));
    const auto row = portfolio::WatchlistManager().get_domain("foo.com");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->integer("priority"), 2);
    EXPECT_EQ(row->text("tags"), "ai");
    ASSERT_TRUE(dq_test::wait_until([&] { return w.status() == QStringLiteral("Updated foo.com"); },
                                    15000));

    // A name already watched: the store's reason in the dialog, which stays open.
    AddToWatchlistDialog* again = page->open_add_dialog();
    again->domain_entry()->setText(QStringLiteral("foo.com"));
    again->save_button()->click();
    ASSERT_TRUE(dq_test::wait_until([&] { return !again->error_text().isEmpty(); }));
    EXPECT_EQ(again->error_text(), QStringLiteral("Error: foo.com is already in the watchlist"));
    EXPECT_TRUE(again->isVisible());
    again->close();
}

TEST(WatchlistPage, F2EditsTheStoredFieldsAndSavesOnlyChanges) {
    dq_test::WindowOverFakes w;
    {
        portfolio::WatchlistManager store;
        store.add_domain("mine.io", {.status = "watching",
                                     .priority = 3,
                                     .tags = "ai",
                                     .notes = "later",
                                     .estimated_value = 2500.0});
        store.update_domain("mine.io", {{"purchase_price", 120.5}});
    }
    WatchlistPage* page = watchlist_page(w);
    ASSERT_EQ(Names({"mine.io"}), refreshed(page));
    QTableView* table = page->table();
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_F2);
    auto* dialog = w.window->findChild<EditDomainDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->status_box()->currentText(), QStringLiteral("Watching"));
    EXPECT_EQ(dialog->priority_slider()->value(), 3);
    EXPECT_EQ(dialog->tags_entry()->text(), QStringLiteral("ai"));
    EXPECT_EQ(dialog->notes_entry()->text(), QStringLiteral("later"));
    EXPECT_EQ(dialog->purchase_entry()->text(), QStringLiteral("120.50"));
    EXPECT_EQ(dialog->sale_entry()->text(), QString());

    // A price that is not one: the reason on the error line, nothing saved.
    dialog->sale_entry()->setText(QStringLiteral("1,00"));
    QTest::keyClick(dialog->sale_entry(), Qt::Key_Return);
    EXPECT_TRUE(
        dialog->error_text().startsWith(QStringLiteral("Sale price is not a price in dollars")))
        << dialog->error_text().toStdString();
    EXPECT_EQ(portfolio::WatchlistManager().get_domain("mine.io")->real("sale_price"), 0.0);

    dialog->status_box()->setCurrentIndex(dialog->status_box()->findData(QStringLiteral("owned")));
    dialog->sale_entry()->setText(QStringLiteral("$3,000"));
    dialog->notes_entry()->setText(QStringLiteral("sold soon "));
    const QPointer<EditDomainDialog> open(dialog);
    QTest::keyClick(dialog->notes_entry(), Qt::Key_Return);  // Enter saves
    ASSERT_TRUE(dq_test::wait_until([&] { return open.isNull(); }));
    ASSERT_TRUE(dq_test::wait_until([&] { return page->shown()[0].text("status") == "owned"; }));
    const auto row = *portfolio::WatchlistManager().get_domain("mine.io");
    EXPECT_EQ(row.text("status"), "owned");
    EXPECT_EQ(row.real("sale_price"), 3000.0);
    EXPECT_EQ(row.text("notes"), "sold soon");
    EXPECT_EQ(row.real("purchase_price"), 120.5);  // untouched, not re-read from "120.50"
    EXPECT_EQ(row.text("tags"), "ai");
    EXPECT_EQ(w.status(), QStringLiteral("Saved mine.io"));

    // Escape cancels: nothing written.
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_F2);
    dialog = w.window->findChild<EditDomainDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->tags_entry()->setText(QStringLiteral("changed"));
    const QPointer<EditDomainDialog> second(dialog);
    QTest::keyClick(dialog->tags_entry(), Qt::Key_Escape);
    ASSERT_TRUE(dq_test::wait_until([&] { return second.isNull(); }));
    EXPECT_EQ(portfolio::WatchlistManager().get_domain("mine.io")->text("tags"), "ai");
}

TEST(WatchlistPage, TableFitsTheWindowUpdatesInPlaceAndSortsNumbers) {
    dq_test::WindowOverFakes w;
    seed({{"small.com", "watching", 3, ""},
          {"big.com", "to_buy", 3, ""},
          {"mid.com", "owned", 3, ""}});
    {
        portfolio::WatchlistManager store;
        store.update_domain("small.com", {{"estimated_value", 900.0}});
        store.update_domain("big.com", {{"estimated_value", 12500.0}});
        store.update_domain("mid.com", {{"estimated_value", 1062.4}});
    }
    ASSERT_EQ(w.window->width(), 1200);
    WatchlistPage* page = watchlist_page(w);
    refreshed(page);
    QTableView* table = page->table();
    dq_test::pump(50);
    // Every column, Actions too, inside the table's body at the default width.
    const QHeaderView* header = table->horizontalHeader();
    EXPECT_LE(header->sectionViewportPosition(9) + header->sectionSize(9),
              table->viewport()->width());
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    // Money through the one formatter; statuses by their labels.
    const QAbstractItemModel* model = table->model();
    EXPECT_EQ(model->index(2, 7).data().toString(), QStringLiteral("$1,062"));
    EXPECT_EQ(model->index(1, 4).data().toString(), QStringLiteral("To buy"));
    EXPECT_EQ(page->status_box()->itemText(2), QStringLiteral("To buy"));

    // Sorting by value sorts the numbers ($900 below $1,062 below $12,500).
    table->sortByColumn(7, Qt::AscendingOrder);
    EXPECT_EQ(Names({"small.com", "mid.com", "big.com"}), refreshed(page));

    // A refresh changes rows in place: the selected row stays selected.
    table->selectRow(1);
    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    portfolio::WatchlistManager().update_domain("mid.com", {{"tags", std::string("ai")}});
    refreshed(page);
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows()[0].row(), 1);
    EXPECT_EQ(model->index(1, 6).data().toString(), QStringLiteral("ai"));
}

TEST(WatchlistPage, RowCheckOfANameRemovedElsewhereSaysSo) {
    dq_test::WindowOverFakes w;
    w.whois.set_default_reply(dq_test::REGISTERED_REPLY);
    seed({{"elsewhere.com", "watching", 3, ""}});
    WatchlistPage* page = watchlist_page(w);
    page->set_checker_options(no_wait());
    ASSERT_EQ(Names({"elsewhere.com"}), refreshed(page));
    portfolio::WatchlistManager().remove_domain("elsewhere.com");  // another window
    page->check_one(QStringLiteral("elsewhere.com"));
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return w.status() == QStringLiteral("elsewhere.com is no longer in the watchlist"); },
        15000));
    EXPECT_TRUE(dq_test::wait_until([&] { return page->shown().empty(); }));
}

TEST(WatchlistPage, ExportsOffThePageThreadNamingTheWholePath) {
    dq_test::WindowOverFakes w;
    WatchlistPage* page = watchlist_page(w);
    page->export_list(false);
    EXPECT_TRUE(page->busy());
    ASSERT_TRUE(dq_test::wait_until([&] { return !page->busy(); }));
    EXPECT_EQ(w.status(), QStringLiteral("No domains to export"));

    seed({{"foo.com", "watching", 3, ""}});
    page->export_list(true);
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return w.status().startsWith(QStringLiteral("Exported 1 domain to ")); }));
    const QString path = w.status().mid(QStringLiteral("Exported 1 domain to ").size());
    EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".json")));
    const auto toasts = w.window->toast->live();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back()->message(), QStringLiteral("Open folder"));
}
