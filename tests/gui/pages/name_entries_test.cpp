// Text that is not a domain name, typed into each entry of the window: its
// reason is shown where it was typed, and nothing is looked up or stored.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>

#include "core/portfolio/watchlist.hpp"
#include "gui/pages/checker_page.hpp"
#include "gui/pages/compare_page.hpp"
#include "gui/pages/dashboard.hpp"
#include "gui/pages/intelligence_page.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/domain_card.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// Navigates first so the page is current and built, then casts the window's widget to Page; key
// and Page must match.
template <class Page>
Page* open_page(dq_test::WindowOverFakes& w, const char* key) {
    w.window->navigate_to(QString::fromLatin1(key));
    return static_cast<Page*>(w.window->page(QString::fromLatin1(key)));
}

// What an entry showed for one typed text.
using Entry = std::function<QString(dq_test::WindowOverFakes&, const QString&)>;

// Each entry types the text, triggers its page's action and returns the error shown, or an empty
// string when nothing is shown. One loop can therefore test every page the same way.
const std::vector<std::pair<const char*, Entry>> ENTRIES = {
    {"dashboard",
     [](dq_test::WindowOverFakes& w, const QString& typed) {
         auto* page = open_page<DashboardPage>(w, "dashboard");
         page->entry()->setText(typed);
         page->quick_check();
         // The check button staying enabled shows that no lookup was started.
         EXPECT_TRUE(page->check_button()->isEnabled());
         return page->error_label()->isVisible() ? page->error_label()->text() : QString();
     }},
    {"checker single",
     [](dq_test::WindowOverFakes& w, const QString& typed) {
         auto* page = open_page<CheckerPage>(w, "checker");
         page->set_mode(QStringLiteral("single"));
         page->single_entry()->setText(typed);
         page->check();
         // Refusal happens before any task starts, so running() is already false.
         EXPECT_FALSE(page->running());
         return page->error_label()->isVisible() ? page->error_label()->text() : QString();
     }},
    {"checker batch",
     [](dq_test::WindowOverFakes& w, const QString& typed) {
         auto* page = open_page<CheckerPage>(w, "checker");
         page->set_mode(QStringLiteral("batch"));
         page->batch_text()->setPlainText(typed);
         page->check();
         // Batch mode checks in the background, so the result is read only after running() turns
         // false.
         EXPECT_TRUE(dq_test::wait_until([page] { return !page->running(); }));
         const auto cards = page->cards();
         // A refused name shows as a single card with an ERROR badge, and the reason is in the
         // card's detail.
         if (cards.size() != 1 || cards.front()->badge_text().trimmed() != QStringLiteral("ERROR"))
             return QString();
         return cards.front()->detail_text();
     }},
    {"compare",
     [](dq_test::WindowOverFakes& w, const QString& typed) {
         auto* page = open_page<ComparePage>(w, "compare");
         page->entry()->setText(typed);
         page->add_from_entry();
         // Nothing is added to the comparison for refused text.
         EXPECT_TRUE(page->names().empty());
         EXPECT_EQ(page->entry()->text(), typed);  // kept, to be mended
         return page->error_label()->isVisible() ? page->error_label()->text() : QString();
     }},
    {"intelligence",
     [](dq_test::WindowOverFakes& w, const QString& typed) {
         auto* page = open_page<IntelligencePage>(w, "intelligence");
         page->entry()->setText(typed);
         page->analyze();
         EXPECT_FALSE(page->running());
         return page->error_label()->isVisible() ? page->error_label()->text() : QString();
     }},
};

}  // namespace

TEST(NameEntries, EveryEntryRefusesWhatIsNotADomainNameWithItsReason) {
    dq_test::WindowOverFakes w;
    // Three hundred letters plus .com, longer than a domain name may be.
    const QString long_name = QString(300, QLatin1Char('a')) + QStringLiteral(".com");
    const QStringList refused = {QStringLiteral("a..com"), QStringLiteral("bad_name!.com"),
                                 QStringLiteral("-dash-.io"), long_name};
    for (const auto& [where, entry] : ENTRIES) {
        for (const QString& typed : refused) {
            // Only the first 20 characters are traced, so the long name does not flood the output.
            SCOPED_TRACE(std::string(where) + ": " + typed.left(20).toStdString());
            const QString shown = entry(w, typed);
            EXPECT_TRUE(shown.contains(QStringLiteral("Not a valid domain name")))
                << shown.toStdString();
        }
    }
    // Entries of one name take a blank as part of it; every entry says what is
    // missing when it is empty.
    for (const auto& [where, entry] : ENTRIES) {
        const std::string_view name(where);
        SCOPED_TRACE(where);
        // Batch text is left out of this part, as it is not an entry of one name.
        if (name == "checker batch") continue;
        if (name != "compare") {
            EXPECT_TRUE(entry(w, QStringLiteral("bad name!.com"))
                            .contains(QStringLiteral("Not a valid domain name")));
        }
        const QString empty = entry(w, QStringLiteral("   "));
        // Single-name and multi-name entries word the empty message differently, so either text is
        // accepted.
        EXPECT_TRUE(empty == QStringLiteral("Enter a domain name") ||
                    empty == QStringLiteral("Enter at least one domain name"))
            << empty.toStdString();
    }
    // After 200 ms of queued work, no WHOIS or RDAP query may have been made and the watchlist
    // store must still be empty.
    dq_test::pump(200);
    EXPECT_EQ(w.whois.query_count(), 0u);
    EXPECT_EQ(w.rdap.requests(), 0);
    portfolio::WatchlistManager store;
    EXPECT_EQ(store.get_stats().total, 0);
}

TEST(NameEntries, InArabicTheReasonIsInArabicToo) {
    dq_test::WindowOverFakes w("ar");
    struct Case {
        const char* typed;
        QString reason;
    };
    // Each expected reason comes from the Arabic text table, with the offending label or character
    // isolated before it is put in.
    const std::vector<Case> cases = {
        {"a..com", text("reason.empty_label")},
        {"-dash-.io", text("reason.leading_hyphen")
                          .replace(QStringLiteral("{label}"), isolated(QStringLiteral("-dash-")))},
        {"bad_name.com",
         text("reason.character")
             .replace(QStringLiteral("{character}"), isolated(QStringLiteral("_")))},
    };
    for (const auto& [where, entry] : ENTRIES) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(where) + ": " + c.typed);
            const QString shown = entry(w, QString::fromLatin1(c.typed));
            EXPECT_TRUE(shown.contains(c.reason)) << shown.toStdString();
            // Neither the core's English words nor the English sentence around them.
            EXPECT_FALSE(shown.contains(QStringLiteral("Not a valid"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("label"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("contains"))) << shown.toStdString();
        }
    }
}
