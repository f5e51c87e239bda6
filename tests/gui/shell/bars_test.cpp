// The status bar's levels and progress, and the sidebar's single highlight.
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string_view>

#include "gui/shell/sidebar.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel::gui;

// Known levels pick their theme colours; "active" uses TEXT_PRIMARY, and an unknown level,
// including "danger" and the empty string, gets the info colour TEXT_SECONDARY.
TEST(StatusBarTest, LevelsColourTheMessageAndUnknownLevelsReadAsInfo) {
    dq_test::GuiHome home;
    StatusBar bar(nullptr);
    const std::vector<std::pair<QString, std::string_view>> cases = {
        {"info", theme::TEXT_SECONDARY}, {"success", theme::SUCCESS},
        {"error", theme::DANGER},        {"warning", theme::WARNING},
        {"active", theme::TEXT_PRIMARY}, {"danger", theme::TEXT_SECONDARY},
        {"", theme::TEXT_SECONDARY},
    };
    for (const auto& [level, colour] : cases) {
        // Names the level in any failure from this iteration.
        SCOPED_TRACE(level.toStdString());
        // Markup-like text must come back from message() unchanged.
        bar.set_status(QStringLiteral("Error: <b>x</b>"), level);
        EXPECT_EQ(bar.message(), QStringLiteral("Error: <b>x</b>"));
        // Polishing applies the style before the palette is read; without it the colour may not
        // reflect the level yet.
        bar.message_label()->ensurePolished();
        EXPECT_EQ(bar.message_label()->palette().color(QPalette::WindowText), QColor(qs(colour)));
    }
}

TEST(StatusBarTest, ProgressShowsTheFractionAndCounter) {
    dq_test::GuiHome home;
    StatusBar bar(nullptr);
    EXPECT_FALSE(bar.progress_shown());
    bar.show_progress(3, 10);
    EXPECT_TRUE(bar.progress_shown());
    EXPECT_EQ(bar.counter(), QStringLiteral("3/10"));
    // 3 of 10 is 300 permille.
    EXPECT_EQ(bar.progress_permille(), 300);

    // A total of 0 must yield 0 permille and the counter "0/0".
    bar.show_progress(0, 0);
    EXPECT_EQ(bar.counter(), QStringLiteral("0/0"));
    EXPECT_EQ(bar.progress_permille(), 0);

    bar.show_progress(1204, 8870);
    // Counts over a thousand get grouping commas, e.g. 1204 becomes "1,204".
    EXPECT_EQ(bar.counter(), QStringLiteral("1,204/8,870"));

    bar.show_progress(7, 7);
    bar.hide_progress();
    EXPECT_FALSE(bar.progress_shown());
    EXPECT_TRUE(bar.progress_group()->isHidden());
    // Hiding keeps the last value: 7 of 7 stays at 1000 until the next show_progress.
    EXPECT_EQ(bar.progress_permille(), 1000);  // kept until the next show_progress
}

TEST(StatusBarTest, ALongMessageLosesItsMiddleAndKeepsTheWholeTextAsTooltip) {
    dq_test::GuiHome home;
    StatusBar bar(nullptr);
    // At 400 px the 136-character message cannot fit, which forces the elided form.
    bar.resize(400, bar.height());
    bar.show();
    const QString name = QString(120, QLatin1Char('x')) + QStringLiteral(".com");
    const QString message = QStringLiteral("Checking... ") + name;
    bar.set_status(message, QStringLiteral("active"));
    dq_test::pump();

    QLabel* label = bar.message_label();
    EXPECT_EQ(bar.message(), message);
    EXPECT_LE(label->geometry().right(), bar.width());
    // The shown text must fit inside the label's contents, not merely inside the bar.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Checking")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("x.com")));
    // U+2026 is the ellipsis; the text keeps its start and end and loses its middle.
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    // The tooltip carries the whole message while the label shows the shortened one.
    EXPECT_EQ(label->toolTip(), message);

    // Room enough again: the whole text and no tooltip.
    bar.resize(4000, bar.height());
    dq_test::pump();
    // At 4000 px nothing is cut, so the full text is shown and the tooltip is cleared.
    EXPECT_EQ(label->text(), message);
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST(SidebarTest, SetActiveLeavesOnlyOneItemHighlighted) {
    dq_test::GuiHome home;
    std::vector<QString> visited;
    // The callback records each page key the sidebar asks to open.
    SidebarNavigation sidebar(nullptr, [&](const QString& key) { visited.push_back(key); });
    auto bold = [&] {
        std::vector<QString> keys;
        for (const NavItem& item : NAV_KEYS)
            if (sidebar.button(qs(item.page_key))->font().bold()) keys.push_back(qs(item.page_key));
        return keys;
    };
    // No item is bold until set_active is called.
    EXPECT_TRUE(bold().empty());
    sidebar.set_active(QStringLiteral("dashboard"));
    sidebar.set_active(QStringLiteral("settings"));
    // Activating a second key clears the first, so only "settings" stays bold.
    EXPECT_EQ(bold(), (std::vector<QString>{"settings"}));
    EXPECT_EQ(sidebar.active_key(), QStringLiteral("settings"));

    sidebar.set_active(QStringLiteral("nowhere"));
    // An unknown key clears every highlight rather than keeping the old one.
    EXPECT_TRUE(bold().empty());

    sidebar.button(QStringLiteral("compare"))->click();
    EXPECT_EQ(visited, (std::vector<QString>{"compare"}));
    // A click passes the key to the callback; the label has two leading spaces before its text.
    EXPECT_EQ(sidebar.button(QStringLiteral("compare"))->text(), QStringLiteral("  Compare"));
}

TEST(SidebarTest, EveryItemHasOneSizeAndTheLongestLabelFitsInBold) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::GuiHome home(language);
        SidebarNavigation sidebar(nullptr, {});
        // The list less its margins and the button's padding.
        const int room = theme::SIDEBAR_WIDTH - 4 * theme::PAD_SM;
        // Each item is made active in turn, because the active item is bold and must still keep
        // the same point size as the rest.
        for (const NavItem& active : NAV_KEYS) {
            sidebar.set_active(qs(active.page_key));
            const QPushButton* first = sidebar.button(qs(NAV_KEYS.front().page_key));
            for (const NavItem& item : NAV_KEYS) {
                const QPushButton* button = sidebar.button(qs(item.page_key));
                EXPECT_EQ(button->font().pointSize(), first->font().pointSize()) << item.page_key;
                QFont bold = button->font();
                bold.setBold(true);
                // Every label is measured in bold so that it still fits when its item is active.
                EXPECT_LE(QFontMetrics(bold).horizontalAdvance(button->text()), room)
                    << item.page_key;
            }
        }
        // Long labels must not widen the sidebar beyond SIDEBAR_WIDTH.
        EXPECT_EQ(sidebar.width(), theme::SIDEBAR_WIDTH);
    }
}
