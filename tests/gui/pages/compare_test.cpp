/*
 * Drives the compare page of a window built over fakes, through its widgets as a user would: typed
 * names become chips, Compare ranks them in a table with one score bar per name, and Clear All
 * empties both. The helpers in the anonymous namespace open the page through the window's
 * navigation, then read display text, foreground colour and font back from the table's model, so
 * every check is against what the model serves to the view. Expected scores, values and colours
 * are recomputed with the same estimator, money formatting and colour helpers the page uses. Only
 * the winner's value and the ranking order are written as fixed results.
 */
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "core/foundation/money.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/pages/compare_page.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/widgets/score_bar.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

using Names = std::vector<std::string>;

// Navigates first so the page is the one shown, then fetches it by the same key. The static_cast
// relies on the page registered under "compare" being a ComparePage.
ComparePage* compare_page(dq_test::WindowOverFakes& w) {
    w.window->navigate_to(QStringLiteral("compare"));
    return static_cast<ComparePage*>(w.window->page(QStringLiteral("compare")));
}

// Sets the text and then presses Return, so the entry's own submit path runs as it would for
// typing. The tests then expect the entry to be emptied.
void add(ComparePage* page, const QString& typed) {
    page->entry()->setText(typed);
    QTest::keyClick(page->entry(), Qt::Key_Return);
}

// Reads one role of a cell as a string, with the shown text by default. An index outside the model
// gives an invalid QVariant, which reads as an empty string.
QString cell(const QTableView* table, int row, int column, int role = Qt::DisplayRole) {
    return table->model()->index(row, column).data(role).toString();
}
// A cell with no ForegroundRole gives an invalid QColor, which equals no theme colour, so such a
// cell fails every colour check.
QColor ink(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
}
// A missing FontRole yields a default QFont whose bold() is false, so a "not bold" check also
// passes when the model sets no font at all.
bool bold(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data(Qt::FontRole).value<QFont>().bold();
}

// Goes through table->model(), so the list follows the row order the view shows; the header-click
// checks rely on this to see a sort.
QStringList column_texts(const QTableView* table, int column) {
    QStringList out;
    for (int row = 0; row < table->model()->rowCount(); ++row) out.push_back(cell(table, row, column));
    return out;
}

// Turns the expected std::string names into the QStringList form that chip_names() returns.
QStringList qnames(const Names& names) {
    QStringList out;
    for (const std::string& name : names) out.push_back(QString::fromStdString(name));
    return out;
}

}  // namespace

// Worked case for the first step: "a.com, B.COM b.com ai" splits on commas and blanks into a.com,
// B.COM, b.com and ai; B.COM lower-cases to b.com and is kept once, and the bare "ai" becomes
// ai.com.
TEST(ComparePage, AddCollectsEachNameOnceAndRemoveKeepsTheOrder) {
    dq_test::WindowOverFakes w;
    ComparePage* page = compare_page(w);
    struct Step {
        QString typed;
        Names after;
    };
    // The steps run on the same page, so each "after" list carries the names of the earlier steps.
    const std::vector<Step> steps = {
        // Commas and blanks mixed; case and repeats within one input.
        {"a.com, B.COM b.com ai", {"a.com", "b.com", "ai.com"}},
        // Already a chip: nothing added, the entry still emptied.
        {"b.com", {"a.com", "b.com", "ai.com"}},
        // A pasted address is reduced to its host; empty parts are skipped.
        {" https://www.Shop.io/ ,, ,\tx ", {"a.com", "b.com", "ai.com", "shop.io", "x.com"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed.toStdString());
        add(page, step.typed);
        // names() and chip_names() must agree after every step, and the entry is cleared even when
        // nothing new was added.
        EXPECT_EQ(page->names(), step.after);
        EXPECT_EQ(page->chip_names(), qnames(step.after));
        EXPECT_TRUE(page->entry()->text().isEmpty());
    }
    // A blank entry adds nothing.
    add(page, QStringLiteral("   "));
    // Five is the count left by the third step, so the blank entry added nothing.
    EXPECT_EQ(page->names().size(), 5u);

    // Removing the first chip keeps the others in order.
    ASSERT_NE(page->chip_remove_button(QStringLiteral("a.com")), nullptr);
    page->chip_remove_button(QStringLiteral("a.com"))->click();
    // Lets the event loop run whatever the click left to it before the lists are read back.
    dq_test::pump();
    const Names left = {"b.com", "ai.com", "shop.io", "x.com"};
    EXPECT_EQ(page->names(), left);
    EXPECT_EQ(page->chip_names(), qnames(left));
}

// Four names over two add calls; the ranking must be by estimator total with the best first, and
// only row 0 carries the winner's mark.
TEST(ComparePage, RanksByTotalScoreAndMarksTheWinner) {
    dq_test::WindowOverFakes w;
    ComparePage* page = compare_page(w);
    add(page, QStringLiteral("xq-7zrtv.info, cloudpay.ai nova.io"));
    add(page, QStringLiteral("bestcheapflowersonline.net"));
    page->compare_button()->click();

    // The count in the message is the number of names compared, and the level is success.
    EXPECT_EQ(w.status(), QStringLiteral("Compared 4 domains"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));
    const QTableView* table = page->ranking_table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(column_texts(table, ComparePage::RANK), (QStringList{"1", "2", "3", "4"}));

    const valuation::DomainEstimator estimator;
    // Starts above the first row's total so the first EXPECT_LE holds, provided totals never
    // exceed 101; each row then bounds the next.
    double previous = 101;
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const std::string name = cell(table, row, ComparePage::DOMAIN).toStdString();
        const valuation::DomainScore score = estimator.score_domain(name);
        // Best total first.
        EXPECT_LE(score.total_score, previous);
        previous = score.total_score;
        // Score and brandability are shown as whole numbers through format_number(..., 0, false),
        // and the value through format_whole_dollars. The checks compare these texts exactly.
        EXPECT_EQ(cell(table, row, ComparePage::SCORE), QString::fromStdString(money::format_number(score.total_score, 0, false)));
        EXPECT_EQ(cell(table, row, ComparePage::VALUE),
                  QString::fromStdString(money::format_whole_dollars(score.estimated_value_usd)));
        EXPECT_EQ(cell(table, row, ComparePage::RATING), QString::number(score.investment_rating));
        EXPECT_EQ(cell(table, row, ComparePage::BRANDABILITY), QString::fromStdString(money::format_number(score.brandability_score, 0, false)));
        // The score cell's colour comes from _score_color of that row's total, for every row and
        // not only the winner's.
        EXPECT_EQ(ink(table, row, ComparePage::SCORE), colour(_score_color(score.total_score)));
        // Only the winner's name is green and bold.
        EXPECT_EQ(ink(table, row, ComparePage::DOMAIN), colour(row == 0 ? theme::SUCCESS : theme::TEXT_PRIMARY));
        EXPECT_EQ(bold(table, row, ComparePage::DOMAIN), row == 0);
        EXPECT_FALSE(bold(table, row, ComparePage::SCORE));
    }
    // A fixed order, so a change in the estimator that reorders these four names shows up here and
    // not only in the relative checks above.
    EXPECT_EQ(column_texts(table, ComparePage::DOMAIN),
              (QStringList{"nova.io", "cloudpay.ai", "bestcheapflowersonline.net", "xq-7zrtv.info"}));
    EXPECT_EQ(cell(table, 0, ComparePage::VALUE), QStringLiteral("$22,500"));

    // A bar per name, in ranking order, showing the total.
    ASSERT_EQ(page->score_bars().size(), 4u);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(page->score_bars()[row]->accessibleName(), cell(table, row, ComparePage::DOMAIN));
        EXPECT_EQ(page->score_bars()[row]->value_text(), cell(table, row, ComparePage::SCORE));
    }

    // A header click sorts the rows; the winner keeps its mark and its rank.
    QHeaderView* header = table->horizontalHeader();
    // A point 5 px into the SCORE section at half the header's height, in viewport coordinates, so
    // the click lands on that header and not on a section edge.
    const QPoint on_score(header->sectionViewportPosition(ComparePage::SCORE) + 5, header->height() / 2);
    // This first click turns sorting on; each click in the loop after it records one resulting
    // order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, on_score);
    std::vector<QStringList> orders;
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, on_score);
        const QStringList ranks = column_texts(table, ComparePage::RANK);
        // Ranks stay with their rows when sorted, so a sort by score shows them either descending
        // or ascending and never renumbered.
        EXPECT_TRUE(ranks == (QStringList{"4", "3", "2", "1"}) || ranks == (QStringList{"1", "2", "3", "4"}));
        // The winner is found by its rank text, because sorting may move it off row 0.
        const int winner = static_cast<int>(ranks.indexOf(QStringLiteral("1")));
        EXPECT_EQ(ink(table, winner, ComparePage::DOMAIN), colour(theme::SUCCESS));
        EXPECT_TRUE(bold(table, winner, ComparePage::DOMAIN));
        orders.push_back(ranks);
    }
    // Two successive clicks must give different orders, that is, the second click flips the sort
    // direction.
    EXPECT_NE(orders[0], orders[1]);
}

// The first ASSERT makes the two names tie. Each add order then runs in a fresh window, so nothing
// carries over, and the row order must equal the add order.
TEST(ComparePage, EqualTotalsRankTheNameAddedFirstAsTheWinner) {
    const valuation::DomainEstimator estimator;
    ASSERT_EQ(estimator.score_domain("zorp.com").total_score, estimator.score_domain("porz.com").total_score);
    for (const Names& order : {Names{"zorp.com", "porz.com"}, Names{"porz.com", "zorp.com"}}) {
        SCOPED_TRACE(order.front());
        dq_test::WindowOverFakes w;
        ComparePage* page = compare_page(w);
        add(page, QString::fromStdString(order[0] + " " + order[1]));
        // Calls compare() directly rather than the button, so this covers the method on its own.
        page->compare();
        const QTableView* table = page->ranking_table();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(column_texts(table, ComparePage::DOMAIN), qnames(order));
        EXPECT_EQ(ink(table, 0, ComparePage::DOMAIN), colour(theme::SUCCESS));
        EXPECT_TRUE(bold(table, 0, ComparePage::DOMAIN));
        EXPECT_FALSE(bold(table, 1, ComparePage::DOMAIN));
    }
}

// expect_warning resets the status to "-" after each check, so a later check cannot pass on a
// warning left over from an earlier call.
TEST(ComparePage, FewerThanTwoNamesWarnAndLeaveTheLastResults) {
    dq_test::WindowOverFakes w;
    ComparePage* page = compare_page(w);
    const auto expect_warning = [&] {
        EXPECT_EQ(w.status(), QStringLiteral("Add at least 2 domains to compare"));
        EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));
        w.window->status_bar->set_status(QStringLiteral("-"));
    };

    // No names, then one.
    page->compare();
    expect_warning();
    add(page, QStringLiteral("alpha"));
    page->compare();
    expect_warning();
    // No comparison has succeeded yet, so no table exists.
    EXPECT_EQ(page->ranking_table(), nullptr);

    add(page, QStringLiteral("beta.io"));
    page->compare();
    QTableView* table = page->ranking_table();
    ASSERT_NE(table, nullptr);
    // Removing a name leaves the results; a comparison of the one left warns
    // and leaves them too.
    page->remove_name(QStringLiteral("beta.io"));
    // Removing a name leaves the table object in place, so the same pointer is expected back.
    EXPECT_EQ(page->ranking_table(), table);
    page->compare_button()->click();
    expect_warning();
    EXPECT_EQ(page->ranking_table(), table);
    // The table still holds the two rows of the last successful comparison.
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(page->score_bars().size(), 2u);

    // Clear All: no chips, no results; the status bar keeps its message.
    w.window->status_bar->set_status(QStringLiteral("last"), QStringLiteral("info"));
    page->clear_button()->click();
    EXPECT_TRUE(page->names().empty());
    EXPECT_TRUE(page->chip_names().isEmpty());
    EXPECT_EQ(page->ranking_table(), nullptr);
    EXPECT_TRUE(page->score_bars().empty());
    EXPECT_EQ(w.status(), QStringLiteral("last"));
}

// Each language gets a fresh window. The lambda x maps a widget's origin to window coordinates, so
// widgets in different parents can be compared left to right.
TEST(ComparePage, RowsFollowTheReadingDirection) {
    for (const std::string language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::WindowOverFakes w(language);
        ComparePage* page = compare_page(w);
        add(page, QStringLiteral("nimbus.ai, tidy.ai"));
        page->compare();
        dq_test::pump();
        const auto x = [&](QWidget* widget) { return widget->mapTo(w.window.get(), QPoint(0, 0)).x(); };
        // Entry then Add, Compare then Clear, from where the language starts.
        const bool rtl = language == "ar";
        // In left-to-right text the entry sits left of Add and Compare left of Clear; in Arabic
        // both pairs swap.
        EXPECT_EQ(x(page->entry()) < x(page->add_button()), !rtl);
        EXPECT_EQ(x(page->compare_button()) < x(page->clear_button()), !rtl);
        EXPECT_EQ(page->compare_button()->text(), text("compare.compare"));
        ASSERT_NE(page->ranking_table(), nullptr);
        EXPECT_EQ(page->ranking_table()->layoutDirection(),
                  rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QHeaderView* header = page->ranking_table()->horizontalHeader();
        // The DOMAIN section lies before VALUE in left-to-right text and after it in Arabic.
        EXPECT_EQ(header->sectionViewportPosition(ComparePage::DOMAIN) <
                      header->sectionViewportPosition(ComparePage::VALUE),
                  !rtl);
        // The page's captions start where the language starts.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // Captions are found by their translated text, and each must carry the alignment that
            // anchor() gives.
            if (label->text() == text("compare.title") || label->text() == text("compare.ranking")) {
                EXPECT_EQ(label->alignment(), anchor());
            }
        }
    }
}

// The first add is pumped before the second, and pump(50) follows, so the strip has laid out all
// three chips before they are measured.
TEST(ComparePage, QueuedChipsShowWholeAboveTheButtons) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::WindowOverFakes w(language);
        ComparePage* page = compare_page(w);
        add(page, QStringLiteral("alpha.com"));
        dq_test::pump();
        add(page, QStringLiteral("beta.io, gamma.net"));
        dq_test::pump(50);
        ASSERT_EQ(page->chip_names().size(), 3);
        QScrollArea* strip = page->chip_strip();
        ASSERT_TRUE(strip->isVisible());
        const QRect viewport = strip->viewport()->rect();
        for (const QString& name : page->chip_names()) {
            // A chip is reached as the parent of its remove button.
            QWidget* chip = page->chip_remove_button(name)->parentWidget();
            // The chip's rectangle is mapped into the viewport, so it can be tested for lying
            // wholly inside. The height check catches chips squeezed below their size hint.
            const QRect shown(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size());
            EXPECT_TRUE(viewport.contains(shown)) << name.toStdString();
            EXPECT_GE(chip->height(), chip->sizeHint().height()) << name.toStdString();
        }
        // The strip ends above the Compare/Clear row.
        QWidget* card = strip->parentWidget();
        const QRect buttons(page->compare_button()->mapTo(card, QPoint(0, 0)),
                            page->compare_button()->size());
        // strip->geometry() is in its parent card's coordinates, and the button is mapped into the
        // card too, so both edges are compared in one frame.
        EXPECT_LE(strip->geometry().bottom(), buttons.top());
    }
}
