// The main window's frame: routing and the pages' hooks, the layout in both
// directions, the shortcuts, the start-up update notice and the window icon.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "fakes/fake_update_server.hpp"
#include "gui/app.hpp"
#include "gui/base_page.hpp"
#include "gui/shell/sidebar.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/shell/toast.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// A page that writes down its hooks, and whether it was on show at the time.
class SpyPage : public BasePage {
    Q_OBJECT
public:
    // The page key is passed as both of BasePage's last two arguments.
    SpyPage(QWidget* parent, DomainQuorvelApp* app, const QString& key,
            std::vector<QString>* events)
        : BasePage(parent, app, key, key), events_(events) {}
    void on_enter() override { note(QStringLiteral("enter")); }
    void on_leave() override { note(QStringLiteral("leave")); }
    // Q_INVOKABLE makes this callable through Qt's meta-object system; the update test reads
    // manifest_seen to see that the settings page got the manifest.
    Q_INVOKABLE void show_update_available(const QString& manifest) { manifest_seen = manifest; }

    QString manifest_seen;

private:
    // Records entries such as "enter dashboard shown", so the tests can tell whether a hook ran
    // before or after a visibility change.
    void note(const QString& hook) {
        events_->push_back(hook + QLatin1Char(' ') + page_name() +
                           (isHidden() ? QStringLiteral(" hidden") : QStringLiteral(" shown")));
    }
    // Not owned: the vector belongs to the test and must outlive the window.
    std::vector<QString>* events_;
};

// Every page the window builds through make_page becomes a SpyPage writing into `events`.
AppOptions with_spies(std::vector<QString>* events) {
    return AppOptions{.start_checks = false,
                      .make_page = [events](const QString& key, QWidget* parent,
                                            DomainQuorvelApp* app) -> BasePage* {
                          // The page is created with `parent`, so Qt's parent ownership deletes it
                          // along with the window.
                          return new SpyPage(parent, app, key, events);
                      }};
}

// The keys whose sidebar button has the active (bold) look.
std::vector<QString> highlighted(const SidebarNavigation& sidebar) {
    std::vector<QString> keys;
    for (const NavItem& item : NAV_KEYS)
        if (sidebar.button(qs(item.page_key))->font().bold()) keys.push_back(qs(item.page_key));
    return keys;
}

QRect global_rect(const QWidget* widget) {
    // A rectangle in screen coordinates, so rectangles of widgets in different parents can be
    // compared.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The horizontal span, in window pixels, of what is drawn over the background
// inside `area` (the background is the colour at the area's top-left corner).
std::pair<int, int> ink_span(const QImage& picture, const QRect& area) {
    const QColor background = picture.pixelColor(area.topLeft());
    // Both ends start outside the area, so first > last on return means no ink was found.
    int first = area.right() + 1, last = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (picture.pixelColor(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// Whether the ink of `widget` sits at the start of its line in `language`:
// nearer the left edge in English, the right edge in Arabic.
bool starts_the_line(const QImage& picture, const QWidget* window, const QWidget* widget,
                     const QRect& line, const std::string& language) {
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // The row spans the whole line's width at the widget's height, so each gap is measured to the
    // line's edges and not to the widget's own.
    const QRect row(QPoint(line.left(), area.top()), QSize(line.width(), area.height()));
    const auto [first, last] = ink_span(picture, row);
    if (first > last) return false;
    const int left_gap = first - row.left(), right_gap = row.right() - last;
    // For example, ink from x 10 to 60 in a row 0 to 199 gives a left gap of 10 and a right gap of
    // 139, which starts the line in English but not in Arabic.
    return language == "ar" ? right_gap < left_gap : left_gap < right_gap;
}

}  // namespace

TEST(Shell, RoutingCallsLeaveThenEnterAndAnUnknownKeyChangesNothing) {
    dq_test::GuiHome home;
    std::vector<QString> events;
    DomainQuorvelApp window(with_spies(&events));
    window.show();
    dq_test::pump();
    // The first show enters the dashboard once, while it is already visible, with no leave before
    // it.
    EXPECT_EQ(events, (std::vector<QString>{"enter dashboard shown"}));
    EXPECT_EQ(highlighted(*window.sidebar), (std::vector<QString>{"dashboard"}));

    events.clear();
    window.navigate_to(QStringLiteral("watchlist"));
    EXPECT_EQ(events, (std::vector<QString>{"leave dashboard shown", "enter watchlist shown"}));
    EXPECT_TRUE(window.page(QStringLiteral("dashboard"))->isHidden());
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("watchlist"));
    EXPECT_EQ(highlighted(*window.sidebar), (std::vector<QString>{"watchlist"}));

    // The page on show is left and entered again (pages reload their data then).
    events.clear();
    window.navigate_to(QStringLiteral("watchlist"));
    // Navigating to the page already on show still runs leave and then enter.
    EXPECT_EQ(events, (std::vector<QString>{"leave watchlist shown", "enter watchlist shown"}));

    events.clear();
    window.navigate_to(QStringLiteral("no_such_page"));
    window.navigate_to(QString());
    // An unknown key and an empty key run no hooks and leave the current page shown and
    // highlighted.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("watchlist"));
    EXPECT_FALSE(window.current_page()->isHidden());
    EXPECT_EQ(highlighted(*window.sidebar), (std::vector<QString>{"watchlist"}));

    // A sidebar click goes through the same routing.
    window.sidebar->button(QStringLiteral("analytics"))->click();
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("analytics"));
    EXPECT_EQ(highlighted(*window.sidebar), (std::vector<QString>{"analytics"}));
}

TEST(Shell, ControlDigitsOpenThePagesInSidebarOrder) {
    dq_test::GuiHome home;
    DomainQuorvelApp window(AppOptions{.start_checks = false});
    window.show();
    window.activateWindow();
    // Shortcuts need an active window to receive the key events.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Each case is a Ctrl digit and its page; 0 stands for the last item, settings, and the cases
    // are out of order so that no step depends on the page before it.
    const std::vector<std::pair<Qt::Key, QString>> cases = {{Qt::Key_7, "compare"},
                                                            {Qt::Key_6, "analytics"},
                                                            {Qt::Key_0, "settings"},
                                                            {Qt::Key_1, "dashboard"}};
    for (const auto& [key, page] : cases) {
        QTest::keyClick(&window, key, Qt::ControlModifier);
        EXPECT_EQ(window.current_page()->page_name(), page);
    }
}

TEST(Shell, FrameSidesAndTitleFollowTheLanguage) {
    for (const std::string language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::GuiHome home(language);
        DomainQuorvelApp window(AppOptions{.start_checks = false});
        window.show();
        dq_test::pump();
        const QRect sidebar = global_rect(window.sidebar);
        const QRect content = global_rect(window.content_frame());
        const QRect status = global_rect(window.status_bar);

        // The title joins two text keys with a space, so it follows the language.
        EXPECT_EQ(window.windowTitle(), text("sidebar.title_1") + " " + text("sidebar.title_2"));
        EXPECT_EQ(sidebar.height(), window.centralWidget()->height());
        if (language == "ar") {
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvel النطاقات"));
            // In Arabic the sidebar lies to the right of the content, in English to the left.
            EXPECT_GE(sidebar.left(), content.right());
        } else {
            EXPECT_EQ(window.windowTitle(), QStringLiteral("Domain Quorvel"));
            EXPECT_LE(sidebar.right(), content.left());
        }
        // The status bar spans the content area only, under it.
        EXPECT_EQ(status.left(), content.left());
        EXPECT_EQ(status.right(), content.right());
        EXPECT_GE(status.top(), content.bottom());
        EXPECT_FALSE(status.intersects(sidebar));

        // The message sits at the leading end; the progress group at the other.
        window.status_bar->show_progress(1, 2);
        dq_test::pump();
        const QRect message = global_rect(window.status_bar->message_label());
        const QRect group = global_rect(window.status_bar->progress_group());
        if (language == "ar") {
            EXPECT_LT(group.right(), message.left());
        } else {
            EXPECT_LT(message.right(), group.left());
        }

        // Latin texts (the version, a status in English) start the line too.
        window.status_bar->hide_progress();
        // An English status in the Arabic layout must still start at the right, as the pixel check
        // below tests.
        window.status_bar->set_status(QStringLiteral("Checked 3 names"));
        dq_test::pump();
        // The window's rendered pixels are where ink positions are measured.
        const QImage picture = window.grab().toImage();
        const QRect sidebar_area(window.sidebar->mapTo(&window, QPoint(0, 0)),
                                 window.sidebar->size());
        const QRect status_area(window.status_bar->mapTo(&window, QPoint(0, 0)),
                                window.status_bar->size());
        const auto labels = window.sidebar->findChildren<QLabel*>();
        // Finds the version label by its text "v" plus VERSION.
        const auto version = std::find_if(labels.begin(), labels.end(), [](QLabel* l) {
            return l->text() == QStringLiteral("v") + qs(VERSION);
        });
        ASSERT_NE(version, labels.end());
        EXPECT_TRUE(starts_the_line(picture, &window, *version, sidebar_area, language));
        EXPECT_TRUE(starts_the_line(picture, &window, window.status_bar->message_label(),
                                    status_area, language));
    }
}

TEST(Shell, StartupUpdateCheckOffersANewerVersionThatLeadsToSettings) {
    dq_test::GuiHome home;
    dq_fakes::FakeUpdateServer host;
    // Points the update check at the fake server so the manifest below is what it fetches.
    config::settings().UPDATE_CHECK_URL = host.manifest_url();
    std::vector<QString> events;
    DomainQuorvelApp window(with_spies(&events));
    window.show();

    host.set_manifest(200, R"({"version": "99.1.0", "download_url": "https://example.com/u.zip"})");
    // Runs the start-up check directly instead of waiting for start-up.
    window._startup_update_check();
    ASSERT_TRUE(dq_test::wait_until([&] { return window.update_toast() != nullptr; }));
    Toast* offer = window.update_toast();
    // Above the status bar at the right, clear of the dashboard's Check button.
    dq_test::pump();
    const QRect placed(offer->mapTo(&window, QPoint(0, 0)), offer->size());
    const auto* dashboard = window.page(QStringLiteral("dashboard"));
    // Only visible buttons can overlap the toast, so hidden ones are skipped.
    for (QPushButton* button : dashboard->findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        EXPECT_FALSE(placed.intersects(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())))
            << button->text().toStdString();
    }
    // The toast's bottom must be at or above the top of the status bar.
    EXPECT_LE(placed.bottom(), window.status_bar->mapTo(&window, QPoint(0, 0)).y());
    EXPECT_EQ(offer->title(), QStringLiteral("Update Available"));
    EXPECT_EQ(offer->message(), QStringLiteral("v99.1.0 Download Update"));
    EXPECT_EQ(offer->level(), QStringLiteral("info"));
    EXPECT_EQ(offer->display_ms(), 15000);
    // The Settings page's update card has it already, toast clicked or not.
    const auto* settings = static_cast<SpyPage*>(window.page(QStringLiteral("settings")));
    EXPECT_TRUE(settings->manifest_seen.contains(QStringLiteral("99.1.0")));
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("dashboard"));

    offer->click();
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("settings"));
    EXPECT_TRUE(settings->manifest_seen.contains(QStringLiteral("99.1.0")));
    // The click both opens settings and dismisses the offer.
    EXPECT_TRUE(offer->dismissed());
}

TEST(Shell, StartupUpdateCheckSaysNothingWithoutANewerVersionOrOnFailure) {
    // Cases: an older version, a server error and a body that is not JSON, each of which must show
    // nothing.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {200, R"({"version": "0.0.1"})"}, {500, "down"}, {200, "not json"}}) {
        SCOPED_TRACE(body);
        dq_test::GuiHome home;
        dq_fakes::FakeUpdateServer host;
        host.set_manifest(status, body);
        config::settings().UPDATE_CHECK_URL = host.manifest_url();
        DomainQuorvelApp window(AppOptions{.start_checks = false});
        window.show();
        const QString before = window.status_bar->message();

        window._startup_update_check();
        ASSERT_TRUE(dq_test::wait_until(
            [&] { return !host.user_agents().empty() && tasks().running() == 0; }));
        // Extra event pumping gives a late toast the chance to appear before the assertions.
        dq_test::pump(20);
        EXPECT_TRUE(window.toast->live().empty());
        EXPECT_EQ(window.update_toast(), nullptr);
        EXPECT_EQ(window.status_bar->message(), before);
        // The status stays at the ready text, so failures are not reported in the status bar
        // either.
        EXPECT_EQ(before, text("status_bar.ready"));
        EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("dashboard"));
    }
}

TEST(Shell, WindowIconComesFromThePngForThisAndLaterWindowsAndIsNeverRequired) {
    struct Case {
        const char* name;
        bool write_png;
        bool corrupt;
    };
    for (const Case& c : {Case{"png", true, false}, Case{"neither", false, false},
                          Case{"unreadable", true, true}}) {
        SCOPED_TRACE(c.name);
        dq_test::GuiHome home;
        // Clears the application icon so that one case's icon cannot carry over into the next.
        QApplication::setWindowIcon(QIcon());
        std::vector<std::string> lines;
        log::set_sink([&](std::string_view line) { lines.emplace_back(line); });
        log::set_threshold(log::Level::DEBUG);
        const auto assets = home.dir().path() / "assets";
        std::filesystem::create_directories(assets);
        const QString png = QString::fromStdString((assets / "logo-ico.png").string());
        if (c.write_png && c.corrupt) {
            // A file that exists but holds no image data.
            home.dir().write("assets/logo-ico.png", "not a picture");
        } else if (c.write_png) {
            // A 32x32 image of one colour, so any pixel of a scaled icon can be checked against
            // it.
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(QColor(0x0e, 0xa5, 0xe9));
            ASSERT_TRUE(image.save(png));
        }

        {
            // The window lives in its own block, so it is destroyed while the log sink still
            // captures.
            DomainQuorvelApp window(AppOptions{.start_checks = false});
            window.show();
            dq_test::pump();
            EXPECT_TRUE(window.isVisible());
            // A dialog made after the window tests that the icon was set for the whole
            // application.
            QDialog later;
            if (c.write_png && !c.corrupt) {
                for (const QIcon& icon : {window.windowIcon(), later.windowIcon()}) {
                    ASSERT_FALSE(icon.isNull());
                    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8),
                              QColor(0x0e, 0xa5, 0xe9));
                }
            } else {
                // With no image or an unreadable one, no icon is set, yet the window still shows.
                EXPECT_TRUE(QApplication::windowIcon().isNull());
            }
        }
        log::set_sink({});
        log::set_threshold(log::Level::WARNING);
        const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Failed to set window icon: ") != std::string::npos;
        });
        // Only the unreadable file is logged; a missing file is passed over silently.
        EXPECT_EQ(logged, c.corrupt);
        // Resets the icon again so later tests start without one.
        QApplication::setWindowIcon(QIcon());
    }
}

#include "shell_test.moc"
