// Toasts: at most five, closing after their display time, the column that holds
// them, and what a click does.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gui/shell/toast.hpp"
#include "gui/timings.hpp"
#include "gui/ui.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel::gui;

namespace {

// A window of its own with a toast manager on it; delays run at `scale`.
struct ToastWindow {
    // The members are built in declaration order, so `home` gets the language and scale before
    // `window` exists. Arabic turns the window right to left, and showing it lets the toasts
    // become visible and get real geometry.
    explicit ToastWindow(double scale, const std::string& language = "en") : home(language, scale) {
        window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(900, 600);
        window.show();
    }
    dq_test::GuiHome home;
    QWidget window;
    // This is declared after `window`, so it is built with a pointer to a finished widget and
    // destroyed before that widget goes.
    ToastManager toasts{&window};
};

}  // namespace

// Five toasts may be live. The sixth call marks the first one dismissed and drops it from `live()`
// before returning, so no pumping is needed for those checks.
TEST(Toasts, ASixthToastRemovesTheOldestAtOnce) {
    ToastWindow w(1.0);
    std::vector<QPointer<Toast>> shown;
    for (int i = 1; i <= 6; ++i)
        shown.emplace_back(w.toasts.show(QStringLiteral("T%1").arg(i), QStringLiteral("m")));
    EXPECT_TRUE(shown.front()->dismissed());
    ASSERT_EQ(w.toasts.live().size(), 5u);
    EXPECT_EQ(w.toasts.live().front()->title(), QStringLiteral("T2"));
    EXPECT_EQ(w.toasts.live().back()->title(), QStringLiteral("T6"));
    // Counts only visible direct children of the column. A dismissed toast is expected to be
    // hidden at once, so the count is 5 both before and after the event loop runs.
    const auto on_show = [&] {
        const auto in_column = w.toasts.column()->findChildren<Toast*>(Qt::FindDirectChildrenOnly);
        return std::count_if(in_column.begin(), in_column.end(),
                             [](Toast* t) { return t->isVisible(); });
    };
    EXPECT_EQ(on_show(), 5);
    dq_test::pump(1);
    // The QPointer turns null once the first toast object is destroyed, which the test expects
    // after a single pump of the event loop.
    EXPECT_TRUE(shown.front().isNull());
    EXPECT_EQ(on_show(), 5);
    // Newer toasts stand below older ones.
    EXPECT_LT(shown[1]->y(), shown[5]->y());
}

// QRect::right() is left + width − 1, hence the + 1. For the 900-pixel window the column must end
// at x = 880 and start 60 pixels down in both languages, so its place is not mirrored for Arabic.
TEST(Toasts, ColumnSitsAtTheTopRightInBothLanguages) {
    for (const std::string language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        ToastWindow w(1.0, language);
        w.toasts.show(QStringLiteral("Title"), QStringLiteral("Message"));
        dq_test::pump();
        const QRect column = w.toasts.column()->geometry();
        EXPECT_EQ(column.right() + 1, w.window.width() - 20);
        EXPECT_EQ(column.top(), 60);
        EXPECT_EQ(w.toasts.live().front()->width(), 320);
    }
}

// The clock starts before show(), so both elapsed checks are lower bounds only. In each case the
// toast goes first and the column stays until its own later tidy-up, for example 4000 then 9000
// display milliseconds.
TEST(Toasts, CloseAfterTheirTimeAndTheTidyUpRemovesTheColumn) {
    // 1 ms of test time is 50 ms of display time.
    constexpr double scale = 0.02;
    struct Case {
        int display_ms;
        int column_until_ms;  // the tidy-up that removes the column
    };
    for (const Case c : {Case{4000, 9000}, Case{15000, 15500}}) {
        SCOPED_TRACE(c.display_ms);
        ToastWindow w(scale);
        QElapsedTimer clock;
        clock.start();
        QPointer<Toast> toast = w.toasts.show(QStringLiteral("Title"), QStringLiteral("Message"),
                                              QStringLiteral("info"), c.display_ms);
        // The column is placed as soon as show() returns, before any event is processed.
        ASSERT_TRUE(w.toasts.column_placed());
        ASSERT_TRUE(dq_test::wait_until([&] { return toast.isNull(); }));
        EXPECT_GE(clock.elapsed(), delay_ms(c.display_ms));
        EXPECT_TRUE(w.toasts.live().empty());
        ASSERT_TRUE(dq_test::wait_until([&] { return !w.toasts.column_placed(); }));
        EXPECT_GE(clock.elapsed(), delay_ms(c.column_until_ms));
        EXPECT_FALSE(w.toasts.column()->isVisible());
    }
}

// The short toast's tidy-up, scheduled for its own timing, must not remove a column that still
// holds the 50000 ms toast. The column goes only after the long toast is gone too.
TEST(Toasts, ALiveToastKeepsTheColumnThroughAnEarlierTidyUp) {
    ToastWindow w(0.02);
    w.toasts.show(QStringLiteral("short"), QStringLiteral("m"), QStringLiteral("info"), 1000);
    QPointer<Toast> long_one =
        w.toasts.show(QStringLiteral("long"), QStringLiteral("m"), QStringLiteral("info"), 50000);
    dq_test::pump(delay_ms(12000));  // past the first toast's tidy-up
    EXPECT_TRUE(w.toasts.column_placed());
    ASSERT_FALSE(long_one.isNull());
    ASSERT_TRUE(dq_test::wait_until([&] { return !w.toasts.column_placed(); }));
}

// One action is shared by two toasts, so `runs` counts across both. A click on the message runs it
// and closes that toast. A click on the title does neither, and the close button only closes.
TEST(Toasts, ClickOnTheMessageRunsTheActionOnceAndTheCloseButtonDoesNot) {
    ToastWindow w(1.0);
    int runs = 0;
    auto action = [&] { ++runs; };

    QPointer<Toast> clicked = w.toasts.show(QStringLiteral("A"), QStringLiteral("open"),
                                            QStringLiteral("info"), 8000, action);
    dq_test::pump();
    QTest::mouseClick(clicked->message_label(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // Still 1 after the toast is destroyed, so closing it does not run the action a second time.
    ASSERT_TRUE(dq_test::wait_until([&] { return clicked.isNull(); }));
    EXPECT_EQ(runs, 1);

    QPointer<Toast> closed = w.toasts.show(QStringLiteral("B"), QStringLiteral("open"),
                                           QStringLiteral("info"), 8000, action);
    dq_test::pump();
    QTest::mouseClick(closed->title_label(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(closed->dismissed());
    QTest::mouseClick(closed->close_button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(dq_test::wait_until([&] { return closed.isNull(); }));

    // Without an action a click does nothing.
    QPointer<Toast> plain = w.toasts.show(QStringLiteral("C"), QStringLiteral("read me"));
    dq_test::pump();
    QTest::mouseClick(plain->message_label(), Qt::LeftButton);
    dq_test::pump();
    EXPECT_FALSE(plain.isNull());
    EXPECT_FALSE(plain->dismissed());
}

// Both languages use the first toast of a fresh window. The message holds an isolated name, wraps
// on its own, and has a forced second line after the newline.
TEST(Toasts, TextsShowWholeAndStartWhereTheLanguageReads) {
    for (const std::string language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        ToastWindow w(1.0, language);
        // The very first toast of the window, with a message that wraps and a
        // second line of its own.
        const QString words =
            language == "ar"
                ? QString::fromUtf8("تنتهي صلاحية %1 خلال 3 أيام، وهذا نص أطول يلتف على سطرين")
                : QStringLiteral("%1 expires in 3 days, and this longer text wraps onto two lines");
        Toast* toast = w.toasts.show(
            QStringLiteral("Title"),
            words.arg(isolated(QStringLiteral("orbitpay.com"))) + QStringLiteral("\nClick"));
        dq_test::pump();
        // Both getters return QWidget*, so the cast checks they really are labels before their
        // height and alignment are read.
        for (QWidget* widget : {toast->title_label(), toast->message_label()}) {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            // A height below heightForWidth at the label's current width would cut off wrapped
            // text.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            // AlignAbsolute keeps Qt from flipping the side again in a right-to-left window.
            // Arabic text is therefore pinned to the right edge and English to the left.
            EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask,
                      Qt::AlignAbsolute | (language == "ar" ? Qt::AlignRight : Qt::AlignLeft));
        }
        // At least the two lines it holds.
        EXPECT_GE(toast->message_label()->height(),
                  2 * toast->message_label()->fontMetrics().height());
        // Inside the toast's frame.
        EXPECT_LE(toast->message_label()->geometry().bottom(), toast->contentsRect().bottom());
    }
}
