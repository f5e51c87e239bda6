/*
 * Checks the dashboard page of a window over fake services. The quick check must go from typed
 * text to a WHOIS query, a result card and a status message, and only the newest of two
 * overlapping checks may be shown. The statistics must reload from the watchlist store each time
 * the page is shown. has_query looks for a name as a substring of each query line the fake WHOIS
 * server recorded, so it matches whatever the line adds around the name.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/portfolio/watchlist.hpp"
#include "gui/pages/dashboard.hpp"
#include "gui/widgets/domain_card.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

DashboardPage* dashboard(dq_test::WindowOverFakes& w) {
    return static_cast<DashboardPage*>(w.window->page(QStringLiteral("dashboard")));
}

// Substring matching would also find "a.com" inside "ba.com", so the names used in these tests are
// kept distinct.
bool has_query(const dq_fakes::FakeWhoisServer& server, const std::string& name) {
    for (const auto& q : server.queries())
        if (q.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

// Worked case: "  MyShop " with ".ai" chosen is trimmed, lower-cased and given the menu's TLD to
// make myshop.ai. The fake has no reply set for it, and the page reports AVAILABLE at level
// success.
TEST(DashboardPage, QuickCheckGoesFromTypedNameToCardAndStatus) {
    dq_test::WindowOverFakes w;
    w.whois.reply("example.com", dq_test::REGISTERED_REPLY);
    DashboardPage* page = dashboard(w);
    // The page's entry has the keyboard at start, so typing goes straight in.
    EXPECT_EQ(QApplication::focusWidget(), page->entry());

    // A bare name in capitals takes the menu's TLD, in lower case.
    page->tld_menu()->setCurrentText(QStringLiteral(".ai"));
    QTest::keyClicks(page->entry(), QStringLiteral("  MyShop "));
    QTest::keyClick(page->entry(), Qt::Key_Return);
    // The button is off while a lookup runs, and waiting for it to come back on marks the lookup's
    // end.
    EXPECT_FALSE(page->check_button()->isEnabled());
    EXPECT_EQ(w.status(), QStringLiteral("Checking... myshop.ai"));
    ASSERT_TRUE(dq_test::wait_until([&] { return page->check_button()->isEnabled(); }));
    EXPECT_TRUE(has_query(w.whois, "myshop.ai"));
    ASSERT_NE(page->result_card(), nullptr);
    EXPECT_EQ(page->result_card()->domain_text(), QStringLiteral("myshop.ai"));
    EXPECT_EQ(w.status(), QStringLiteral("myshop.ai: AVAILABLE"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));
    EXPECT_EQ(page->check_button()->text(), QStringLiteral("Check"));

    // A pasted address keeps its own TLD whatever the menu shows; the card is replaced.
    page->entry()->setText(QStringLiteral("https://www.Example.com/"));
    page->quick_check();
    // example.com has a registered reply, which shows as REGISTERED at level info, unlike the
    // success level of an available name.
    ASSERT_TRUE(dq_test::wait_until([&] { return w.status() == QStringLiteral("example.com: REGISTERED"); }));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("info"));
    EXPECT_EQ(page->result_card()->domain_text(), QStringLiteral("example.com"));
    EXPECT_FALSE(page->result_card()->detail_text().isEmpty());
    // After pumping, exactly one DomainCard remains, so the previous card has been removed and not
    // merely hidden.
    dq_test::pump();
    EXPECT_EQ(page->findChildren<DomainCard*>().size(), 1);

    // An empty entry looks nothing up and says what is missing.
    const int queries = static_cast<int>(w.whois.query_count());
    page->entry()->setText(QStringLiteral("   "));
    page->quick_check();
    EXPECT_TRUE(page->check_button()->isEnabled());
    EXPECT_EQ(page->error_label()->text(), QStringLiteral("Enter a domain name"));
    EXPECT_EQ(static_cast<int>(w.whois.query_count()), queries);
}

// The hook blocks the fake server's thread on any query line containing "slow" until released is
// set. mutex, changed and released are declared before w, so they outlive it.
TEST(DashboardPage, TheNewestQuickCheckWinsOverAnOlderSlowOne) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    dq_test::WindowOverFakes w;
    w.whois.on_query([&](const std::string& line, std::size_t) {
        if (line.find("slow") == std::string::npos) return;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released; });
    });
    // release_at_end is declared after w, so its destructor unblocks the server's thread before
    // the window and its fakes are destroyed, even when an ASSERT leaves the test early. Calling
    // it a second time only sets the flag again.
    struct Release {
        std::function<void()> release;
        ~Release() { release(); }
    } release_at_end{[&] {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }};

    DashboardPage* page = dashboard(w);
    page->entry()->setText(QStringLiteral("slow-name.com"));
    QTest::keyClick(page->entry(), Qt::Key_Return);
    // Waits until the slow query has reached the server, so the second check is sure to overlap
    // it.
    ASSERT_TRUE(dq_test::wait_until([&] { return has_query(w.whois, "slow-name.com"); }));
    page->entry()->setText(QStringLiteral("fast-name.com"));
    QTest::keyClick(page->entry(), Qt::Key_Return);
    ASSERT_TRUE(dq_test::wait_until([&] { return page->check_button()->isEnabled(); }));
    ASSERT_NE(page->result_card(), nullptr);
    EXPECT_EQ(page->result_card()->domain_text(), QStringLiteral("fast-name.com"));

    // The older answer, whenever it comes, never shows.
    release_at_end.release();
    // Gives the released slow reply time to arrive and be handled; the card and status must still
    // name fast-name.com.
    dq_test::pump(300);
    EXPECT_EQ(page->result_card()->domain_text(), QStringLiteral("fast-name.com"));
    EXPECT_EQ(w.status(), QStringLiteral("fast-name.com: AVAILABLE"));
    EXPECT_EQ(page->findChildren<DomainCard*>().size(), 1);
}

// Starts with an empty store: total 0, average $0 and no top TLD. The statistics show "--" until
// the first load ends.
TEST(DashboardPage, StatisticsReloadEachTimeThePageIsShown) {
    dq_test::WindowOverFakes w;
    DashboardPage* page = dashboard(w);
    auto stat = [&](const char* key) { return page->stat_label(QString::fromLatin1(key))->text(); };
    ASSERT_TRUE(dq_test::wait_until([&] { return stat("total") != QStringLiteral("--"); }));
    EXPECT_EQ(stat("total"), QStringLiteral("0"));
    EXPECT_EQ(stat("avg"), QStringLiteral("$0"));
    EXPECT_EQ(stat("top_tld"), QStringLiteral("--"));

    {
        // A separate manager writes the rows, and the page sees them through its own manager,
        // which reads the same store.
        portfolio::WatchlistManager store;
        portfolio::AddOptions a;
        a.estimated_value = 100.0;
        store.add_domain("alpha.io", a);
        a.estimated_value = 147.2;
        store.add_domain("beta.io", a);
        a.estimated_value = 0.0;
        store.add_domain("gamma.com", a);
    }
    // Added elsewhere: the figures change when the page is shown again.
    w.window->navigate_to(QStringLiteral("checker"));
    w.window->navigate_to(QStringLiteral("dashboard"));
    ASSERT_TRUE(dq_test::wait_until([&] { return stat("total") == QStringLiteral("3"); }));
    // Worked case: the zero value is left out of the average, giving (100 + 147.2) / 2 = 123.6,
    // shown as $124. .io leads with two names against one .com.
    EXPECT_EQ(stat("avg"), QStringLiteral("$124"));
    EXPECT_EQ(stat("top_tld"), QStringLiteral(".io"));
}
