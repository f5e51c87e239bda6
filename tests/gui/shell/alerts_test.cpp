// The portfolio alerts: which toasts a check shows, and the single schedule of
// the periodic check.
#include <QDate>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/foundation/log.hpp"
#include "core/portfolio/analytics.hpp"
#include "core/portfolio/watchlist.hpp"
#include "gui/app.hpp"
#include "gui/base_page.hpp"
#include "gui/shell/alerts.hpp"
#include "gui/shell/toast.hpp"
#include "gui/tasks.hpp"
#include "gui/timings.hpp"
#include "gui/widgets/charts.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// Builds an expiring-domain entry in which only the name and days_left vary; the urgency comes
// from portfolio::expiry_urgency(days_left), so the days chosen in each case decide which urgency
// the toast logic sees.
portfolio::ExpiringDomain entry(const std::string& domain, int days_left) {
    return {domain, "2030-01-01", days_left, portfolio::expiry_urgency(days_left), "watching"};
}

// Collects each toast's level in order, so one comparison checks both how many toasts there are
// and their order.
std::vector<QString> levels(const std::vector<AlertToast>& toasts) {
    std::vector<QString> out;
    for (const auto& t : toasts) out.push_back(t.level);
    return out;
}

// Stores `domain` with an expiry `days` from today in the test's watchlist.
void watch(const std::string& domain, int days) {
    // Each call opens its own store and closes it after one add, so no store is left open when the
    // window under test reads the watchlist.
    portfolio::WatchlistManager store;
    portfolio::AddOptions options;
    // The expiry is today plus `days` in ISO form; a negative count gives a past date, e.g. -5 is
    // five days ago.
    options.expiry_date = QDate::currentDate().addDays(days).toString(Qt::ISODate).toStdString();
    store.add_domain(domain, options);
    store.close();
}

}  // namespace

TEST(Alerts, UrgentNamesFirstThenOneSummaryThenDrops) {
    dq_test::GuiHome home;
    {
        // Findings are braced as {expiring names, dropped names}, with a 30-day threshold; an
        // entry at -5 days gives a single danger toast that stays 12000 ms and leads to the
        // watchlist page.
        const auto toasts = alert_toasts({{entry("gone.com", -5)}, {}}, 30);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, QStringLiteral("Domain Expired"));
        EXPECT_EQ(toasts[0].message, QStringLiteral("gone.com expired 5 days ago!"));
        EXPECT_EQ(toasts[0].level, QStringLiteral("danger"));
        EXPECT_EQ(toasts[0].display_ms, 12000);
        EXPECT_EQ(toasts[0].target_page, QStringLiteral("watchlist"));
    }
    {
        // Five critical and two warning: three individual toasts, the rest counted.
        AlertFindings findings;
        // Five critical names, c1.com to c5.com, at 1 to 5 days, and two more at 20 and 25 days;
        // only c1, c2 and c3 get their own toast, and c4 and c5 appear only in the summary.
        for (int d = 1; d <= 5; ++d)
            findings.expiring.push_back(entry(fmt::format("c{}.com", d), d));
        findings.expiring.push_back(entry("w1.com", 20));
        findings.expiring.push_back(entry("w2.com", 25));
        const auto toasts = alert_toasts(findings, 30);
        EXPECT_EQ(levels(toasts), (std::vector<QString>{"warning", "warning", "warning", "info"}));
        EXPECT_EQ(toasts[0].title, QStringLiteral("Domain Expiring Soon"));
        EXPECT_EQ(toasts[0].message, QStringLiteral("c1.com expires in 1 day!"));
        EXPECT_EQ(toasts[1].message, QStringLiteral("c2.com expires in 2 days!"));
        // The summary counts every expiring name, those above too.
        EXPECT_EQ(toasts[3].message,
                  QStringLiteral("7 domains expiring within 30 days\nClick to view watchlist"));
        // The summary stays 10000 ms, shorter than the 12000 ms of an expired-name toast.
        EXPECT_EQ(toasts[3].display_ms, 10000);
    }
    {
        // Only high and warning names: one summary counting them all.
        const auto toasts =
            alert_toasts({{entry("h.com", 10), entry("w.com", 20), entry("v.com", 28)}, {}}, 45);
        // Names at 10, 20 and 28 days get no toast of their own, only the count.
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].message.section('\n', 0, 0),
                  QStringLiteral("3 domains expiring within 45 days"));
    }
    {
        // One critical name due today and one further name: both counted, words in the singular.
        const auto toasts = alert_toasts({{entry("due.com", 0), entry("w.com", 20)}, {}}, 1);
        // With a threshold of 1, w.com at 20 days is still counted, giving "2 domains", so the
        // count is not filtered by the threshold; the threshold appears only in the wording, as "1
        // day" in the singular.
        ASSERT_EQ(toasts.size(), 2u);
        EXPECT_EQ(toasts[0].message, QStringLiteral("due.com expires today!"));
        EXPECT_EQ(toasts[1].message.section('\n', 0, 0),
                  QStringLiteral("2 domains expiring within 1 day"));
        // A single name gives "1 domain", in the singular.
        const auto one = alert_toasts({{entry("w.com", 20)}, {}}, 30);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].message.section('\n', 0, 0),
                  QStringLiteral("1 domain expiring within 30 days"));
    }
    {
        // Drops are capped at three and shown with or without expiring names.
        const auto toasts =
            alert_toasts({{entry("x.com", -1)}, {"a.com", "b.com", "c.com", "d.com"}}, 30);
        // Four dropped names give only three success toasts, so d.com is not shown; they follow
        // the danger toast for x.com.
        EXPECT_EQ(levels(toasts),
                  (std::vector<QString>{"danger", "success", "success", "success"}));
        EXPECT_EQ(toasts[1].title, QStringLiteral("Domain Dropped!"));
        EXPECT_EQ(toasts[3].message, QStringLiteral("c.com is now available!"));
    }
    // Empty findings give no toasts at all, not even a summary.
    EXPECT_TRUE(alert_toasts({}, 30).empty());
}

TEST(Alerts, ACheckOfTheWatchlistShowsToastsThatLeadToIt) {
    dq_test::GuiHome home;
    watch("gone.com", -5);
    watch("soon.com", 5);
    watch("month.com", 20);
    watch("later.com", 200);  // beyond the warning threshold
    // start_checks is false, so the only check is the one this test triggers through
    // check_expiry_now.
    DomainQuorvelApp window(AppOptions{.start_checks = false});
    window.show();

    window.check_expiry_now();
    // A pending schedule marks the end of the check, because the next check is scheduled only once
    // the current one has finished.
    ASSERT_TRUE(dq_test::wait_until([&] { return window.expiry_check_pending(); }));
    // Three toasts: gone.com and soon.com by name, and the summary counting gone, soon and month;
    // later.com at 200 days is neither shown nor counted.
    ASSERT_EQ(window.toast->live().size(), 3u);
    std::vector<QString> messages;
    for (Toast* shown : window.toast->live()) messages.push_back(shown->message());
    EXPECT_TRUE(std::count(messages.begin(), messages.end(),
                           QStringLiteral("gone.com expired 5 days ago!")));
    EXPECT_TRUE(std::count(messages.begin(), messages.end(),
                           QStringLiteral("soon.com expires in 5 days!")));
    EXPECT_TRUE(
        std::count(messages.begin(), messages.end(),
                   QStringLiteral("3 domains expiring within 30 days\nClick to view watchlist")));
    // The analytics timeline counts the same days.
    for (const auto& item : portfolio::PortfolioAnalytics().get_expiry_timeline()) {
        // Builds the chart's item from the analytics entry, so the label's day count comes from
        // the same days_left as the toasts.
        const TimelineItem shown{QString::fromStdString(item.domain),
                                 QString::fromStdString(item.expiry_date), item.days_left};
        if (item.domain == "soon.com")
            EXPECT_TRUE(TimelineChart::item_label(shown).endsWith(" (5d)"));
        if (item.domain == "gone.com")
            EXPECT_TRUE(TimelineChart::item_label(shown).endsWith(" (-5d)"));
    }
    // Clicking a live toast must switch the window to the watchlist page.
    Toast* alert = window.toast->live().front();
    alert->click();
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("watchlist"));
}

TEST(Alerts, ThereIsOnePendingCheckWhoseIntervalIsReadAtEachSchedule) {
    dq_test::GuiHome home;
    DomainQuorvelApp window(AppOptions{.start_checks = false});
    // Before any check has run, nothing is scheduled.
    EXPECT_FALSE(window.expiry_check_pending());

    // The interval is in minutes: 5 becomes 5 * 60 * 1000 = 300000 ms.
    config::settings().EXPIRY_CHECK_INTERVAL = 5;
    // Check now, and again while that check still runs.
    window.check_expiry_now();
    // A second request while the first check still runs; right after both, nothing is pending yet,
    // since a schedule appears only after a check ends.
    window.check_expiry_now();
    EXPECT_FALSE(window.expiry_check_pending());
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return window.expiry_check_pending() && tasks().running() == 0; }));
    // Lets queued events run so that any toast or reschedule has landed before the assertions.
    dq_test::pump();
    // Only one schedule is pending, with the delay read from the setting when it was made.
    EXPECT_EQ(window.pending_expiry_delay_ms(), 5 * 60 * 1000);
    // The watchlist is empty here, so a finished check adds no toast.
    EXPECT_TRUE(window.toast->live().empty());  // nothing to tell

    // A changed setting applies from the next schedule on.
    config::settings().EXPIRY_CHECK_INTERVAL = 90;
    window.check_expiry_now();
    ASSERT_TRUE(dq_test::wait_until([&] { return window.expiry_check_pending(); }));
    EXPECT_EQ(window.pending_expiry_delay_ms(), 90 * 60 * 1000);
}

TEST(Alerts, AnUnreadableWatchlistShowsNothingAndKeepsTheSchedule) {
    dq_test::GuiHome home;
    // Fills the database path with 4096 'x' bytes, so opening the watchlist reads a file that is
    // not a database.
    std::filesystem::create_directories(config::paths().DB_PATH.parent_path());
    { std::ofstream(config::paths().DB_PATH) << std::string(4096, 'x'); }
    std::vector<std::string> lines;
    // Captures every log line; the DEBUG threshold lets all levels through to the sink.
    log::set_sink([&](std::string_view line) { lines.emplace_back(line); });
    log::set_threshold(log::Level::DEBUG);

    DomainQuorvelApp window(AppOptions{.start_checks = false});
    window.check_expiry_now();
    // The result is kept and asserted only after the sink is reset, because a failing ASSERT
    // returns early and would otherwise leave the sink holding a reference to the local `lines`.
    const bool scheduled = dq_test::wait_until([&] { return window.expiry_check_pending(); });
    log::set_sink({});
    // Puts the sink and threshold back for later tests.
    log::set_threshold(log::Level::WARNING);
    ASSERT_TRUE(scheduled);
    EXPECT_TRUE(window.toast->live().empty());
    // The failed check still schedules the next one, at the one-hour delay given by delay_ms.
    EXPECT_EQ(window.pending_expiry_delay_ms(), delay_ms(60LL * 60 * 1000));
    // The failure must show up only as a log line carrying this prefix.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Expiry check failed: ") != std::string::npos;
    }));
}
