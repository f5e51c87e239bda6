// What a screen reader finds in the window: entries named by their labels,
// the status line's message, the checker's mode switch as radio buttons, and
// the watchlist's priority and row actions.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/portfolio/watchlist.hpp"
#include "gui/pages/checker_page.hpp"
#include "gui/pages/watchlist_page.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/edit_domain_dialog.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

QAccessibleInterface* reader(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString spoken_name(QObject* object) { return reader(object)->text(QAccessible::Name); }

// Every entry, box and slider under `root` has a name, and not its placeholder.
void expect_named_entries(QWidget* root, const std::string& where) {
    for (QWidget* field : root->findChildren<QWidget*>()) {
        QString placeholder;
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            if (qobject_cast<QComboBox*>(line->parentWidget())) continue;  // a box's own entry
            placeholder = line->placeholderText();
        } else if (auto* area = qobject_cast<QPlainTextEdit*>(field)) {
            placeholder = area->placeholderText();
        } else if (!qobject_cast<QComboBox*>(field) && !qobject_cast<QSlider*>(field)) {
            continue;
        }
        // A box's name on Linux is its current item; its own name or caption names it.
        const QString name =
            qobject_cast<QComboBox*>(field) ? field->accessibleName() : spoken_name(field);
        EXPECT_FALSE(name.trimmed().isEmpty()) << where << ": " << field->metaObject()->className();
        if (!placeholder.isEmpty()) {
            EXPECT_NE(name, placeholder) << where;
        }
    }
}

// Each caption with a buddy names that buddy with its own text.
void expect_captions_name_their_fields(QWidget* dialog) {
    int captions = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->buddy() == nullptr) continue;
        ++captions;
        EXPECT_EQ(label->buddy()->accessibleName(), label->text());
        // A box, whose name is its current item, names its caption as its label.
        if (!qobject_cast<QComboBox*>(label->buddy())) continue;
        const auto labels = reader(label->buddy())->relations(QAccessible::Label);
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const auto& relation) {
            return relation.first->object() == label;
        })) << label->text().toStdString();
    }
    EXPECT_GE(captions, 3);
}

}  // namespace

TEST(Accessibility, EveryPageAndDialogNamesItsFieldsByTheirLabels) {
    dq_test::WindowOverFakes w;
    for (const char* key :
         {"dashboard", "checker", "ai_suggest", "intelligence", "watchlist", "analytics", "compare",
          "expired_scanner", "brand_monitor", "settings"}) {
        w.window->navigate_to(QString::fromLatin1(key));
        dq_test::pump();
        expect_named_entries(w.window->page(QString::fromLatin1(key)), key);
    }
    auto* add = new AddToWatchlistDialog(w.window.get(), QString(), {});
    expect_captions_name_their_fields(add);
    // The add dialog's fields read "Domain:", "Tags ...", not "example.com".
    EXPECT_EQ(spoken_name(add->domain_entry()), text("dialogs.domain_label"));
    expect_named_entries(add, "add dialog");
    delete add;
    portfolio::WatchlistManager().add_domain("example.com", {});
    auto* page = static_cast<WatchlistPage*>(w.window->page(QStringLiteral("watchlist")));
    page->refresh();
    ASSERT_TRUE(dq_test::wait_until([&] { return !page->shown().empty(); }));
    EditDomainDialog* edit = page->open_edit_dialog(QStringLiteral("example.com"));
    ASSERT_NE(edit, nullptr);
    expect_captions_name_their_fields(edit);
    expect_named_entries(edit, "edit dialog");
    edit->close();
}

TEST(Accessibility, StatusLineReadsAndAnnouncesTheWholeMessage) {
    dq_test::WindowOverFakes w;
    StatusBar* bar = w.window->status_bar;
    QAccessibleInterface* line = reader(bar->message_label());
    EXPECT_EQ(line->text(QAccessible::Description), text("a11y.status_message"));

    const QString long_one = QStringLiteral("Analysis complete for ") +
                             QString(300, QLatin1Char('a')) + QStringLiteral(".com");
    for (const QString& message : {QStringLiteral("example.com: REGISTERED"), long_one}) {
        bar->set_status(message, QStringLiteral("success"));
        // The whole message, also where the line shows it shortened.
        EXPECT_EQ(line->text(QAccessible::Name), message);
    }
    EXPECT_NE(bar->message_label()->text(), long_one);
}

TEST(Accessibility, CheckerModesAreExclusiveRadioButtons) {
    dq_test::WindowOverFakes w;
    auto* page = static_cast<CheckerPage*>(w.window->page(QStringLiteral("checker")));
    QAccessibleInterface* single = reader(page->single_segment());
    QAccessibleInterface* batch = reader(page->batch_segment());
    for (QAccessibleInterface* mode : {single, batch})
        EXPECT_EQ(mode->role(), QAccessible::RadioButton);
    EXPECT_EQ(single->text(QAccessible::Name), text("checker.single"));
    EXPECT_TRUE(single->state().checked);
    EXPECT_FALSE(batch->state().checked);
    // A screen reader's press picks the mode.
    ASSERT_NE(batch->actionInterface(), nullptr);
    batch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(page->mode(), QStringLiteral("batch"));
    EXPECT_TRUE(batch->state().checked);
    EXPECT_FALSE(single->state().checked);
}

TEST(Accessibility, WatchlistReadsPriorityAndOffersEachRowsActionsAsButtons) {
    dq_test::WindowOverFakes w;
    {
        portfolio::WatchlistManager store;
        store.add_domain("example.com", {.status = "owned", .priority = 2});
        store.add_domain("beta.io", {.status = "watching", .priority = 5});
    }
    auto* page = static_cast<WatchlistPage*>(w.window->page(QStringLiteral("watchlist")));
    w.window->navigate_to(QStringLiteral("watchlist"));
    ASSERT_TRUE(dq_test::wait_until([&] { return page->shown().size() == 2; }));
    QAccessibleTableInterface* table = reader(page->table())->tableInterface();
    ASSERT_NE(table, nullptr);
    const int priority = 5, actions = 9;
    EXPECT_EQ(table->cellAt(0, priority)->text(QAccessible::Name),
              QStringLiteral("Priority 4 of 5"));
    EXPECT_EQ(table->cellAt(1, priority)->text(QAccessible::Name),
              QStringLiteral("Priority 1 of 5"));
    EXPECT_EQ(table->cellAt(0, actions)->text(QAccessible::Name),
              QStringLiteral("Check, Edit, Flip, Remove"));
    EXPECT_EQ(table->cellAt(0, actions)->text(QAccessible::Description), text("a11y.row_keys"));

    // The row's actions are buttons a screen reader can press, named with the row.
    const auto button = [&](const QString& name) -> QAccessibleInterface* {
        for (QPushButton* b : page->table()->viewport()->findChildren<QPushButton*>())
            if (b->accessibleName() == name) return reader(b);
        return nullptr;
    };
    QAccessibleInterface* check = button(QStringLiteral("Check example.com"));
    QAccessibleInterface* remove = button(QStringLiteral("Remove example.com"));
    ASSERT_NE(check, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_NE(button(QStringLiteral("Remove beta.io")), nullptr);
    EXPECT_EQ(button(QStringLiteral("Flip calculator for beta.io")),
              nullptr);  // watched, not owned
    for (QAccessibleInterface* action : {check, remove}) {
        EXPECT_EQ(action->role(), QAccessible::Button);
        ASSERT_NE(action->actionInterface(), nullptr);
        EXPECT_TRUE(action->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    // Without a mouse: Tab goes from the table to the first row's buttons.
    page->table()->setFocus();
    QTest::keyClick(page->table(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Check example.com"));

    check->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(
        dq_test::wait_until([&] { return w.status().contains(QStringLiteral("example.com")); }));
    EXPECT_TRUE(dq_test::wait_until([&] { return !page->busy(); }));
    remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(dq_test::wait_until([&] { return page->shown().size() == 1; }));
    EXPECT_EQ(page->shown().front().text("domain"), "beta.io");
}
