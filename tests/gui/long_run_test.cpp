// Long runs and typed names in the window: Stop (the button or Escape) asks the
// work to stop and still gets its finished part; typed names are read by the
// core's check, with the entry's sentence for what it refuses.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "gui/long_run.hpp"
#include "gui/name_entry.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

TEST(LongRun, StopCancelsTheTokenAndTheFinishedPartStillArrives) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* entry = new QLineEdit(&page);
    auto* button = new QPushButton(QStringLiteral("Check"), &page);
    layout->addWidget(entry);
    layout->addWidget(button);
    page.show();
    auto* run = new RunControl(button, &page, QStringLiteral("Check"));

    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Stop button");
        std::atomic<int> looked_up{0};
        std::atomic<bool> may_go_on{false};
        std::vector<int> delivered;
        bool result_arrived = false;
        int starts = 0;
        auto connection = QObject::connect(run, &RunControl::start_requested, [&] {
            ++starts;
            run->started(run_in_background(
                &page,
                [&](const BackgroundTask& task) {
                    std::vector<int> done;
                    for (int name = 0; name < 100; ++name) {
                        if (task.token().stop_requested()) break;
                        ++looked_up;
                        done.push_back(name);
                        while (name == 0 && !may_go_on) std::this_thread::yield();
                    }
                    return done;
                },
                [&](std::vector<int> done) {
                    delivered = std::move(done);
                    result_arrived = true;
                    run->finished();
                }));
        });
        button->click();
        ASSERT_EQ(starts, 1);
        ASSERT_TRUE(run->running());
        EXPECT_EQ(button->text(), text("run.stop"));
        ASSERT_TRUE(dq_test::wait_until([&] { return looked_up == 1; }));
        if (by_escape) {
            entry->setFocus();
            QTest::keyClick(entry, Qt::Key_Escape);
        } else {
            button->click();  // the same button, now Stop: no second run
        }
        EXPECT_TRUE(run->stopped());
        EXPECT_FALSE(button->isEnabled());
        may_go_on = true;
        ASSERT_TRUE(dq_test::wait_until([&] { return result_arrived; }));
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(looked_up, 1) << "no lookup starts after Stop";
        EXPECT_EQ(delivered, std::vector<int>{0});
        EXPECT_FALSE(run->running());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), QStringLiteral("Check"));
        QObject::disconnect(connection);
    }
    tasks().shutdown(std::chrono::milliseconds(2000));
}

TEST(LongRun, TimeTextsFollowTheWhoisPace) {
    // Ten lookups a minute: six seconds a name.
    EXPECT_EQ(time_left_text(180),
              QStringLiteral("About 18 min left: registries allow 10 WHOIS lookups a minute"));
    EXPECT_EQ(time_left_text(19),
              QStringLiteral("About 1 min 54 s left: registries allow 10 WHOIS lookups a minute"));
    EXPECT_EQ(time_left_text(3),
              QStringLiteral("About 18 s left: registries allow 10 WHOIS lookups a minute"));
    EXPECT_TRUE(run_announcement(10).isEmpty()) << "a run of a minute needs no notice";
    // Ten start at once, then ten more a minute: the 200th starts after 19 minutes.
    EXPECT_EQ(run_announcement(200),
              QStringLiteral("200 names to look up: about 19 min at 10 WHOIS lookups a minute"));
    // Spread over servers, the busiest server's names set the pace.
    EXPECT_EQ(run_announcement(200, 40),
              QStringLiteral("200 names to look up: about 3 min at 10 WHOIS lookups a minute"));
    EXPECT_TRUE(run_announcement(200, 10).isEmpty());
    EXPECT_EQ(stopped_text(12, 40), QStringLiteral("Stopped: 12 of 40 names not checked"));
}

TEST(TypedNames, EntriesReadNamesAsTheTerminalDoes) {
    struct Case {
        QString typed;
        std::string name;      // empty: refused
        QString problem_part;  // part of the sentence shown
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Example"), "example.com", {}},
        {QStringLiteral("  https://user@Shop.Example.io:8080/a?b  "), "shop.example.io", {}},
        {QStringLiteral(""), "", QStringLiteral("Enter a domain name")},
        {QStringLiteral("   "), "", QStringLiteral("Enter a domain name")},
        {QStringLiteral("bad name!.com"), "",
         QStringLiteral("Not a valid domain name: bad name!.com (")},
        {QStringLiteral("a..com"), "", QStringLiteral("Not a valid domain name: a..com (")},
        {QString(70, QLatin1Char('x')) + QStringLiteral(".com"), "",
         QStringLiteral("63 characters")},
        {QString(300, QLatin1Char('a')), "", QStringLiteral("…")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const TypedName typed = read_typed_name(c.typed);
        EXPECT_EQ(typed.name, c.name);
        EXPECT_EQ(typed.ok(), !c.name.empty());
        if (!c.problem_part.isEmpty())
            EXPECT_TRUE(typed.problem.contains(c.problem_part)) << typed.problem.toStdString();
    }

    const auto list =
        read_typed_names(QStringLiteral("alpha.com, bad name!.com\nbeta\n\na..b; alpha.com"));
    EXPECT_EQ(list.names, (std::vector<std::string>{"alpha.com", "bad.com", "beta.com"}));
    ASSERT_EQ(list.refused.size(), 2u);
    EXPECT_EQ(list.refused[0].line, 1u);
    EXPECT_EQ(list.refused[1].line, 4u);
    EXPECT_EQ(list.repeats, 1u);
    EXPECT_TRUE(
        refused_lines_text(list).startsWith(QStringLiteral("Line 1: Not a valid domain name")));
}
