#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "gui/long_run.hpp"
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

// Holds the fake registry's answers to some names until released.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

struct ReleaseAtEnd {
    Gate& gate;
    ~ReleaseAtEnd() { gate.release(); }
};

}  // namespace

TEST(CheckerPage, ReadsNamesAsTypedInEachMode) {
    dq_test::WindowOverFakes w;
    CheckerPage* page = checker_page(w);
    using Names = std::vector<std::string>;
    auto tick = [&](std::initializer_list<const char*> tlds) {
        page->tld_selector()->set_all(false);
        for (const char* tld : tlds)
            page->tld_selector()->box(QString::fromLatin1(tld))->setChecked(true);
    };

    // A bare name goes under each ticked TLD, variants box or not.
    tick({".com", ".net", ".io"});
    page->single_entry()->setText(QStringLiteral("FreeBird"));
    EXPECT_EQ(page->read_names(), (Names{"freebird.com", "freebird.net", "freebird.io"}));
    tick({});
    EXPECT_EQ(page->read_names(), Names{"freebird.com"});

    // A name with its TLD is checked as typed, unless all variants are asked for:
    // then the ticked TLDs replace it, in selector order.
    tick({".com", ".ai"});
    page->single_entry()->setText(QStringLiteral("https://www.Shop.io/cart"));
    EXPECT_EQ(page->read_names(), Names{"shop.io"});
    page->variants_box()->setChecked(true);
    EXPECT_EQ(page->read_names(), (Names{"shop.com", "shop.ai"}));

    // Variants with no TLD ticked: the reason in the error line instead of a run.
    tick({});
    page->check();
    EXPECT_FALSE(page->running());
    EXPECT_EQ(page->error_label()->text(),
              QStringLiteral("Tick at least one TLD to check the variants"));
    EXPECT_TRUE(page->error_label()->isVisible());
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));

    // Batch: lines, commas and blanks; repeats once; the selector ignored.
    page->set_mode(QStringLiteral("batch"));
    EXPECT_FALSE(page->single_entry()->isVisible());
    EXPECT_TRUE(page->batch_text()->isVisible());
    page->batch_text()->setPlainText(QStringLiteral("alpha\n beta.io , \n\nhttps://www.Gamma.net/x\nalpha\n"));
    EXPECT_EQ(page->read_names(), (Names{"alpha.com", "beta.io", "gamma.net"}));
    // An empty box says what is missing.
    page->batch_text()->setPlainText(QStringLiteral(" \n , "));
    page->check();
    EXPECT_EQ(page->error_label()->text(), QStringLiteral("Enter at least one domain name"));
    EXPECT_EQ(w.whois.query_count(), 0u);
    // Switching back keeps both inputs.
    page->set_mode(QStringLiteral("single"));
    EXPECT_EQ(page->single_entry()->text(), QStringLiteral("https://www.Shop.io/cart"));
    EXPECT_FALSE(page->batch_text()->toPlainText().isEmpty());
}

TEST(CheckerPage, BatchRunDrawsACardPerAnswerAndEndsWithTheSummary) {
    dq_test::WindowOverFakes w;
    w.whois.set_default_reply(dq_test::REGISTERED_REPLY);
    w.whois.reply("free-one.com", dq_test::FREE_REPLY);
    w.whois.reply("free-two.io", dq_test::FREE_REPLY);
    CheckerPage* page = checker_page(w);
    page->set_mode(QStringLiteral("batch"));
    page->batch_text()->setPlainText(QStringLiteral(
        "free-one, taken-one\nfree-two.io\ntaken-two.net, a..com, bad_name!.com, taken-three"));

    // Enter adds a line; Ctrl+Enter starts the check.
    page->batch_text()->setFocus();
    const int lines = page->batch_text()->blockCount();
    QTest::keyClick(page->batch_text(), Qt::Key_Return);
    EXPECT_FALSE(page->running());
    EXPECT_EQ(page->batch_text()->blockCount(), lines + 1);
    QTest::keyClick(page->batch_text(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(page->running());
    EXPECT_EQ(page->check_button()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(page->check_button()->isEnabled());
    EXPECT_EQ(w.status(), time_left_text(5));
    EXPECT_TRUE(w.window->status_bar->progress_shown());

    ASSERT_TRUE(dq_test::wait_until([&] { return !page->running(); }, 15000));
    EXPECT_EQ(page->check_button()->text(), QStringLiteral("Check Domain"));
    // "a..com" and "bad_name!.com" are no names: ERROR cards with the reason, never looked up.
    EXPECT_EQ(page->cards().size(), 7u);
    EXPECT_EQ(w.whois.query_count(), 5u);
    EXPECT_EQ(page->summary_label()->text(),
              QStringLiteral("Results: 2 available, 5 taken/other out of 7"));
    EXPECT_EQ(w.status(), QStringLiteral("Done: 2 available, 5 taken/other"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));
    EXPECT_FALSE(w.window->status_bar->progress_shown());
    EXPECT_EQ(w.window->status_bar->counter(), QStringLiteral("5/5"));
    int available = 0;
    int refused = 0;
    for (DomainCard* card : page->cards()) {
        if (card->badge_text().trimmed() == QStringLiteral("AVAILABLE")) ++available;
        if (card->badge_text().trimmed() == QStringLiteral("ERROR")) {
            ++refused;
            EXPECT_TRUE(card->detail_text().contains(QStringLiteral("Not a valid domain name")))
                << card->detail_text().toStdString();
            EXPECT_TRUE(card->score_text().isEmpty());
        }
    }
    EXPECT_EQ(available, 2);
    EXPECT_EQ(refused, 2);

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

TEST(CheckerPage, StopEndsABatchKeepsWhatWasDoneAndStartsNoFurtherLookup) {
    Gate gate;  // outlives the fakes, which wait for the held answers when they stop
    dq_test::WindowOverFakes w;
    ReleaseAtEnd release{gate};
    w.whois.on_query([&gate](const std::string& line, std::size_t) {
        if (line.find("slow") != std::string::npos) gate.wait();
    });
    CheckerPage* page = checker_page(w);
    page->set_mode(QStringLiteral("batch"));
    QString names = QStringLiteral("fast-one fast-two");
    for (int i = 0; i < 30; ++i) names += QStringLiteral(" slow-%1").arg(i);
    page->batch_text()->setPlainText(names);

    // Each way of stopping: the button and Escape.
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"button", [&] { page->check_button()->click(); }},
        {"escape", [&] { QTest::keyClick(page->batch_text(), Qt::Key_Escape); }},
    };
    for (const auto& [how, stop] : stops) {
        SCOPED_TRACE(how);
        const std::size_t before = w.whois.query_count();
        page->check_button()->click();
        ASSERT_TRUE(page->running());
        // A run of more than a minute is announced as it starts.
        EXPECT_EQ(page->summary_label()->text(), run_announcement(32));
        EXPECT_FALSE(page->summary_label()->text().isEmpty());
        // Both fast names answered, and the slow ones fill the lookups that run at once.
        ASSERT_TRUE(dq_test::wait_until([&] { return page->cards().size() == 2; }));
        ASSERT_TRUE(dq_test::wait_until([&] { return w.whois.query_count() == before + 7; }));
        EXPECT_EQ(w.status(), time_left_text(30));

        page->batch_text()->setFocus();
        stop();
        EXPECT_EQ(page->check_button()->text(), QStringLiteral("Stopping..."));
        ASSERT_TRUE(dq_test::wait_until([&] { return !page->running(); }, 3000));
        EXPECT_EQ(page->check_button()->text(), QStringLiteral("Check Domain"));
        EXPECT_EQ(page->summary_label()->text(),
                  QStringLiteral("Stopped: 30 of 32 names not checked"));
        EXPECT_EQ(w.status(), page->summary_label()->text());
        EXPECT_EQ(page->cards().size(), 2u);  // the done cards stay
        dq_test::pump(300);
        EXPECT_EQ(w.whois.query_count(), before + 7);
    }
}

TEST(CheckerPage, TheClickedSegmentChoosesTheModeWhateverItsCaption) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::WindowOverFakes w(language);
        CheckerPage* page = checker_page(w);
        // A translation could give both segments one caption: the choice holds.
        page->batch_segment()->setText(page->single_segment()->text());
        QTest::mouseClick(page->batch_segment(), Qt::LeftButton);
        EXPECT_EQ(page->mode(), QStringLiteral("batch"));
        EXPECT_TRUE(page->batch_text()->isVisible());
        QTest::mouseClick(page->single_segment(), Qt::LeftButton);
        EXPECT_EQ(page->mode(), QStringLiteral("single"));
        EXPECT_TRUE(page->single_entry()->isVisible());
    }
}
