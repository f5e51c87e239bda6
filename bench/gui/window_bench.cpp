// The window under load, on the offscreen platform: all ten pages built, a
// 200-name checker batch against the loopback WHOIS server named in the
// environment (DOMAIN_QUORVEL_WHOIS_SERVER), the longest the event loop was held
// up while its cards arrived, the resident memory after it, and what a page
// switch costs (including painting the new page).
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/clock.hpp"
#include "fakes/no_wait_clock.hpp"
#include "core/foundation/config.hpp"
#include "gui/app.hpp"
#include "gui/pages/checker_page.hpp"
#include "gui/shell/sidebar.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"

namespace gui = domain_quorvel::gui;

namespace {

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// Times every event the application delivers; remembers the slowest.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        // Before delivery: a deferred delete ends the receiver.
        const char* name = receiver ? receiver->metaObject()->className() : "?";
        const bool handled = QApplication::notify(receiver, event);
        const qint64 ns = t.nsecsElapsed();
        if (recording && ns > slowest_ns) {
            slowest_ns = ns;
            slowest_type = type;
            slowest_receiver = QString::fromLatin1(name);
        }
        return handled;
    }
    bool recording = false;
    qint64 slowest_ns = 0;
    int slowest_type = 0;
    QString slowest_receiver;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    domain_quorvel::config::initialize();
    domain_quorvel::config::ensure_dirs();
    TimedApplication app(argc, argv);
    domain_quorvel::gui::style_application(app);

    gui::DomainQuorvelApp window(gui::AppOptions{.start_checks = false});
    window.show();
    QCoreApplication::processEvents();

    // Page switches: every page in turn, each shown and painted.
    std::vector<double> switches;
    for (int round = 0; round < 20; ++round) {
        for (const auto& item : gui::NAV_KEYS) {
            QElapsedTimer t;
            t.start();
            window.navigate_to(gui::qs(item.page_key));
            window.repaint();
            switches.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(switches.begin(), switches.end());

    // A 200-name batch.
    window.navigate_to(QStringLiteral("checker"));
    auto* page = static_cast<gui::CheckerPage*>(window.page(QStringLiteral("checker")));
    domain_quorvel::checker::CheckerOptions options;
    options.clock = std::make_shared<dq_fakes::NoWaitClock>();  // the rate limit is not what is measured
    page->set_checker_options(options);
    page->set_mode(QStringLiteral("batch"));
    QString names;
    for (int i = 0; i < 200; ++i) names += QStringLiteral("bench-name-%1.com\n").arg(i);
    page->batch_text()->setPlainText(names);

    // A 1 ms heartbeat: the largest gap between its beats is the longest the
    // event loop was held up.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    QElapsedTimer batch;
    batch.start();
    app.recording = true;
    page->check();
    last = clock.elapsed();
    beat.start();
    while (!page->check_button()->isEnabled() && batch.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    beat.stop();
    app.recording = false;
    const qint64 batch_ms = batch.elapsed();
    QCoreApplication::processEvents();

    std::printf("cards drawn:                    %zu of 200 in %lld ms\n", page->cards().size(),
                static_cast<long long>(batch_ms));
    std::printf("longest event-loop stall:       %lld ms during the batch\n", static_cast<long long>(worst));
    std::printf("slowest single event:           %.1f ms (type %d to %s)\n", app.slowest_ns / 1e6, app.slowest_type,
                qPrintable(app.slowest_receiver));
    std::printf("resident memory after batch:    %.1f MiB (all ten pages built)\n", resident_kib() / 1024.0);
    std::printf("page switch incl. paint:        median %.2f ms, p95 %.2f ms, max %.2f ms (%zu switches)\n",
                switches[switches.size() / 2], switches[switches.size() * 95 / 100], switches.back(),
                switches.size());
    return page->cards().size() == 200 ? 0 : 1;
}
