#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "gui/pages/checker_page.hpp"
#include "gui/tasks.hpp"
#include "gui/widgets/domain_card.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

CheckerPage* checker_page(dq_test::WindowOverFakes& w) {
    w.window->navigate_to(QStringLiteral("checker"));
    return static_cast<CheckerPage*>(w.window->page(QStringLiteral("checker")));
}


}  // namespace

TEST(CheckerPage, ReadsNamesAsTypedInEachMode) {
    dq_test::WindowOverFakes w;
    CheckerPage* page = checker_page(w);
    using Names = std::vector<std::string>;

    page->single_entry()->setText(QStringLiteral("Shop"));
    EXPECT_EQ(page->read_names(), Names{"shop.com"});

    // Variants: the typed TLD gives way to the ticked ones, in selector order.
    page->single_entry()->setText(QStringLiteral("shop.io"));
    page->variants_box()->setChecked(true);
    page->tld_selector()->set_all(false);
    page->tld_selector()->box(QStringLiteral(".ai"))->setChecked(true);
    page->tld_selector()->box(QStringLiteral(".com"))->setChecked(true);
    EXPECT_EQ(page->read_names(), (Names{"shop.com", "shop.ai"}));

    // No TLD ticked: nothing to check, and a warning instead of a run.
    page->tld_selector()->set_all(false);
    EXPECT_TRUE(page->read_names().empty());
    page->check();
    EXPECT_EQ(w.status(), QStringLiteral("Please enter at least one domain"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));
    EXPECT_TRUE(page->check_button()->isEnabled());

    // Batch: lines and commas, blanks skipped, repeats kept, the selector ignored.
    page->set_mode(QStringLiteral("batch"));
    EXPECT_FALSE(page->single_entry()->isVisible());
    EXPECT_TRUE(page->batch_text()->isVisible());
    page->batch_text()->setPlainText(QStringLiteral("alpha\n beta.io , \n\nhttps://www.Gamma.net/x\nalpha\n"));
    EXPECT_EQ(page->read_names(), (Names{"alpha.com", "beta.io", "gamma.net", "alpha.com"}));
    // Switching back keeps both inputs.
    page->set_mode(QStringLiteral("single"));
    EXPECT_EQ(page->single_entry()->text(), QStringLiteral("shop.io"));
    EXPECT_FALSE(page->batch_text()->toPlainText().isEmpty());
}

TEST(CheckerPage, BatchRunDrawsACardPerAnswerAndEndsWithTheSummary) {
    dq_test::WindowOverFakes w;
    w.whois.set_default_reply(dq_test::REGISTERED_REPLY);
    w.whois.reply("free-one.com", dq_test::FREE_REPLY);
    w.whois.reply("free-two.io", dq_test::FREE_REPLY);
    CheckerPage* page = checker_page(w);
    page->set_mode(QStringLiteral("batch"));
    page->batch_text()->setPlainText(QStringLiteral("free-one, taken-one\nfree-two.io\ntaken-two.net, taken-one"));

    page->check();
    EXPECT_FALSE(page->check_button()->isEnabled());
    EXPECT_EQ(page->check_button()->text(), QStringLiteral("Checking..."));
    EXPECT_EQ(w.status(), QStringLiteral("Checking... 5 domain(s)..."));
    EXPECT_TRUE(w.window->status_bar->progress_shown());

    ASSERT_TRUE(dq_test::wait_until([&] { return page->check_button()->isEnabled(); }, 15000));
    EXPECT_EQ(page->cards().size(), 5u);
    EXPECT_EQ(page->summary_label()->text(), QStringLiteral("Results: 2 available, 3 taken/other out of 5"));
    EXPECT_EQ(w.status(), QStringLiteral("Done: 2 available, 3 taken/other"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));
    EXPECT_FALSE(w.window->status_bar->progress_shown());
    EXPECT_EQ(w.window->status_bar->counter(), QStringLiteral("5/5"));
    int available = 0;
    for (DomainCard* card : page->cards())
        if (card->badge_text().trimmed() == QStringLiteral("AVAILABLE")) ++available;
    EXPECT_EQ(available, 2);

    // Clear empties the results but keeps what was typed.
    page->clear_results();
    dq_test::pump();
    EXPECT_TRUE(page->cards().empty());
    EXPECT_TRUE(page->summary_label()->text().isEmpty());
    EXPECT_FALSE(page->batch_text()->toPlainText().isEmpty());
}

TEST(CheckerPage, ClosingTheWindowStopsARunningBatch) {
    dq_test::WindowOverFakes w;
    w.whois.set_silent(true);  // every lookup would wait for its time limit
    CheckerPage* page = checker_page(w);
    page->set_mode(QStringLiteral("batch"));
    page->batch_text()->setPlainText(QStringLiteral("a.com b.com c.com d.com e.com f.com g.com"));
    page->check();
    ASSERT_TRUE(dq_test::wait_until([&] { return w.whois.query_count() > 0; }));
    w.window.reset();
    // The batch ends through its stop token long before any lookup's time limit.
    EXPECT_TRUE(tasks().shutdown(std::chrono::milliseconds(3000)));
    dq_test::pump();
}
