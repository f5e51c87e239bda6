#include "gui/app.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMetaObject>
#include <QSettings>
#include <QScreen>
#include <QShortcut>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/i18n/i18n.hpp"
#include "core/reports/updater.hpp"
#include "gui/base_page.hpp"
#include "gui/pages/pages.hpp"
#include "gui/shell/alerts.hpp"
#include "gui/shell/sidebar.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/shell/toast.hpp"
#include "gui/tasks.hpp"
#include "gui/timings.hpp"
#include "gui/ui.hpp"
#include "gui/window_geometry.hpp"
#include "gui/words.hpp"
#include "gui/window_icon.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

constexpr auto logger = &log::named<"domain_quorvel.gui">;
constexpr int UPDATE_TOAST_WIDTH = 320;  // as wide as the other toasts

// The ten pages in the order they are built.
constexpr std::array<std::string_view, 10> PAGES = {
    "dashboard", "checker",   "ai_suggest",      "intelligence",  "watchlist",
    "compare",   "analytics", "expired_scanner", "brand_monitor", "settings",
};

// Quits the application after the first paint of the widget it watches.
class FirstFrameQuit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

// as written: printed on the terminal, whose texts are English
constexpr const char* NO_DISPLAY =
    "No display available: the window cannot open. Terminal commands: domainquorvel --help\n";

// While the platform is chosen, Qt's notes on platforms it could not open are
// kept quiet: the user gets the one line above instead.
void quiet_platform_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArrayView(context.category).startsWith("qt.qpa") && type != QtFatalMsg) return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Where the window keeps its size and position between starts.
QString window_state_file() {
    return QString::fromStdString((config::paths().DB_DIR / "window.ini").string());
}

}  // namespace

DomainQuorvelApp::DomainQuorvelApp(AppOptions options) {
    config::init_language();
    setWindowTitle(text("sidebar.title_1") + QLatin1Char(' ') + text("sidebar.title_2"));
    fit_to_screen_now(QRect());
    setAttribute(Qt::WA_StyledBackground, true);
    setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    apply_window_icon(this);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("windowFrame"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    style_only(frame, QStringLiteral("background: %1;").arg(qs(theme::BG_DARKEST)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // A right-to-left row starts at the right: the sidebar docks there in Arabic.
    sidebar = new SidebarNavigation(frame, [this](const QString& key) { navigate_to(key); });
    row->addWidget(sidebar);

    auto* container = new QWidget(frame);
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    content_ = new QWidget(container);
    content_->setObjectName(QStringLiteral("contentFrame"));
    content_->setAttribute(Qt::WA_StyledBackground, true);
    style_only(content_, QStringLiteral("background: %1;").arg(qs(theme::BG_SURFACE)));
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    column->addWidget(content_, 1);
    status_bar = new StatusBar(container);
    column->addWidget(status_bar);
    row->addWidget(container, 1);
    setCentralWidget(frame);

    toast = new ToastManager(this);

    build_pages(options);
    install_shortcuts();
    navigate_to(QStringLiteral("dashboard"));

    expiry_timer_ = new QTimer(this);
    expiry_timer_->setSingleShot(true);
    connect(expiry_timer_, &QTimer::timeout, this, &DomainQuorvelApp::_check_expiring_domains);
    if (options.start_checks) {
        schedule_expiry_check(delay_ms(FIRST_EXPIRY_CHECK_MS));
        QTimer::singleShot(delay_ms(STARTUP_UPDATE_CHECK_MS), this, &DomainQuorvelApp::_startup_update_check);
    }
}

DomainQuorvelApp::~DomainQuorvelApp() = default;

void DomainQuorvelApp::build_pages(const AppOptions& options) {
    for (std::string_view page_key : PAGES) {
        const QString key = qs(page_key);
        BasePage* page = options.make_page ? options.make_page(key, content_, this) : nullptr;
        if (!page) page = make_page(key, content_, this);
        content_->layout()->addWidget(page);
        page->hide();
        pages_[key] = page;
    }
}

void DomainQuorvelApp::install_shortcuts() {
    // Ctrl+1 ... Ctrl+9, Ctrl+0 open the pages in sidebar order.
    for (std::size_t i = 0; i < NAV_KEYS.size(); ++i) {
        const int digit = static_cast<int>((i + 1) % 10);
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit)), this);
        const QString key = qs(NAV_KEYS[i].page_key);
        connect(shortcut, &QShortcut::activated, this, [this, key] { navigate_to(key); });
    }
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

BasePage* DomainQuorvelApp::page(const QString& key) const {
    auto it = pages_.find(key);
    return it == pages_.end() ? nullptr : it->second;
}

void DomainQuorvelApp::navigate_to(const QString& key) {
    BasePage* next = page(key);
    if (!next) return;
    if (current_) {
        current_->on_leave();
        current_->hide();
    }
    next->show();
    next->on_enter();
    current_ = next;
    sidebar->set_active(key);
    // The page's main entry takes the keyboard, so a user can type at once.
    if (QWidget* entry = next->main_entry()) entry->setFocus(Qt::OtherFocusReason);
    else next->setFocus(Qt::OtherFocusReason);
}

// ---- Portfolio alerts -------------------------------------------------------

void DomainQuorvelApp::schedule_expiry_check(int delay) {
    // One pending check at most: a new schedule replaces the old one.
    expiry_timer_->stop();
    expiry_timer_->start(delay);
}

bool DomainQuorvelApp::expiry_check_pending() const { return expiry_timer_->isActive(); }

int DomainQuorvelApp::pending_expiry_delay_ms() const {
    return expiry_timer_->isActive() ? expiry_timer_->interval() : 0;
}

int DomainQuorvelApp::expiry_check_interval_ms() const {
    return delay_ms(static_cast<long long>(config::settings().EXPIRY_CHECK_INTERVAL) * 60 * 1000);
}

void DomainQuorvelApp::check_expiry_now() {
    expiry_timer_->stop();
    _check_expiring_domains();
}

void DomainQuorvelApp::_check_expiring_domains() {
    const int warn_days = config::settings().EXPIRY_WARN_DAYS;
    run_in_background(
        this, [warn_days](const BackgroundTask& task) { return find_alerts(warn_days, task.token()); },
        [this, warn_days](AlertFindings findings) {
            for (const AlertToast& alert : alert_toasts(findings, warn_days)) {
                const QString target = alert.target_page;
                toast->show(alert.title, alert.message, alert.level, alert.display_ms,
                            [this, target] { navigate_to(target); });
            }
            schedule_expiry_check(expiry_check_interval_ms());
        },
        [this](const std::string& message) {
            logger().debug("Expiry check failed: {}", message);
            schedule_expiry_check(expiry_check_interval_ms());
        });
}

void DomainQuorvelApp::_startup_update_check() {
    const std::string address = config::settings().UPDATE_CHECK_URL;
    run_in_background(
        this,
        [address](const BackgroundTask& task) {
            return reports::check_for_update(VERSION, address, task.token());
        },
        [this](std::optional<nlohmann::json> manifest) {
            if (!manifest) return;
            // The Settings page's update card shows it at once, toast clicked or not.
            _fill_update_card(*manifest);
            QString version = QStringLiteral("?");
            if (manifest->is_object() && manifest->contains("version") && (*manifest)["version"].is_string())
                version = QString::fromStdString((*manifest)["version"].get<std::string>());
            const nlohmann::json record = *manifest;
            if (update_toast_) update_toast_->dismiss();
            // A packaged program is updated by the package manager, not by a download.
            const QString action =
                config::managed_by_package()
                    ? filled_text("updater.package_managed", {{"command", isolated(qs(config::PACKAGE_UPDATE_COMMAND))}})
                    : text("updater.download_btn");
            update_toast_ = new Toast(
                this, text("updater.update_available"), QStringLiteral("v") + version + QLatin1Char(' ') + action,
                QStringLiteral("info"), 15000,
                [this, record] { _show_update_in_settings(record); });
            update_toast_->setFixedWidth(UPDATE_TOAST_WIDTH);
            update_toast_->show();
            place_update_toast();
        },
        [](const std::string& message) {
            logger().debug("Startup update check failed: {}", message);
        });
}

void DomainQuorvelApp::_show_update_in_settings(const nlohmann::json& manifest) {
    navigate_to(QStringLiteral("settings"));
    _fill_update_card(manifest);
}

void DomainQuorvelApp::_fill_update_card(const nlohmann::json& manifest) {
    BasePage* settings = page(QStringLiteral("settings"));
    if (!settings || settings->metaObject()->indexOfMethod("show_update_available(QString)") < 0) return;
    QMetaObject::invokeMethod(settings, "show_update_available", Qt::DirectConnection,
                              Q_ARG(QString, QString::fromStdString(manifest.dump())));
}

Toast* DomainQuorvelApp::update_toast() const { return update_toast_.data(); }

void DomainQuorvelApp::place_update_toast() {
    if (!update_toast_ || !status_bar || !content_) return;
    update_toast_->adjustSize();
    // At the content's far bottom corner (right in English, left in Arabic),
    // over neither the sidebar nor the status bar.
    const QRect content(content_->mapTo(this, QPoint(0, 0)), content_->size());
    const int above_status = status_bar->mapTo(this, QPoint(0, 0)).y() - theme::PAD_MD;
    const int x = layoutDirection() == Qt::RightToLeft ? content.left() + theme::PAD_LG
                                                       : content.right() + 1 - theme::PAD_LG - update_toast_->width();
    update_toast_->move(x, above_status - update_toast_->height());
    update_toast_->raise();
}

void DomainQuorvelApp::fit_to_screen_now(const QRect& wanted) {
    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = shown_on ? shown_on->availableGeometry() : QRect();
    // The minimum gives way to a screen smaller than it: the pages scroll then.
    setMinimumSize(minimum_for_screen(available.size()));
    const QRect fitted = fit_to_screen(wanted, available);
    if (fitted.isEmpty()) {
        resize(WINDOW_START);
        return;
    }
    // Nothing remembered: the start size, placed by the window manager.
    if (wanted.isEmpty()) resize(fitted.size());
    else setGeometry(fitted);
}

void DomainQuorvelApp::restore_geometry(const QByteArray& saved) {
    // The saved state knows the screen it was saved on; the window then fits the
    // screen it opens on now, which may be smaller or gone.
    if (!saved.isEmpty() && restoreGeometry(saved)) {
        QScreen* on = QGuiApplication::screenAt(geometry().center());
        if (!on) on = QGuiApplication::primaryScreen();
        const QRect available = on ? on->availableGeometry() : QRect();
        setMinimumSize(minimum_for_screen(available.size()));
        const QRect fitted = fit_to_screen(geometry(), available);
        if (fitted != geometry()) setGeometry(fitted);
        return;
    }
    fit_to_screen_now(QRect());
}

void DomainQuorvelApp::fit_frame_to_screen() {
    const QScreen* shown_on = screen();
    if (!shown_on) return;
    const QRect available = shown_on->availableGeometry();
    const QRect frame = frameGeometry(), inside = geometry();
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                           frame.bottom() - inside.bottom());
    setMinimumSize(minimum_for_screen(available.marginsRemoved(margins).size()));
    const QRect fitted = fit_to_screen(frame, available);
    if (fitted != frame) setGeometry(fitted.marginsRemoved(margins));
}

void DomainQuorvelApp::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The window manager's frame (a title bar) comes around the window after it
    // is shown: the first time it is known, the whole frame is fitted to the screen.
    if (!frame_fitted_ && isVisible() && frameGeometry() != geometry()) {
        frame_fitted_ = true;
        fit_frame_to_screen();
    }
}

void DomainQuorvelApp::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    place_update_toast();
}

void DomainQuorvelApp::closeEvent(QCloseEvent* event) {
    QSettings state(window_state_file(), QSettings::IniFormat);
    state.setValue(QStringLiteral("geometry"), saveGeometry());
    QMainWindow::closeEvent(event);
}

// ---- Start -------------------------------------------------------------------

int launch_gui(int argc, char** argv) {
    config::initialize();
    try {
        config::ensure_dirs();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Cannot create the data directories: %s\n", error.what());
        return 1;
    }
    config::init_language();

    // Without a display Qt would abort inside its platform plugin. With a display
    // named that refuses the connection, Qt falls back to drawing offscreen (the
    // last platform of the list), and the window is not opened either.
    const bool platform_chosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!platform_chosen && !platform::has_display()) {
        std::fputs(NO_DISPLAY, stdout);
        return 1;
    }
    if (!platform_chosen) qputenv("QT_QPA_PLATFORM", platform::IS_WINDOWS ? "windows" : "xcb;wayland;offscreen");
    const QtMessageHandler previous = qInstallMessageHandler(quiet_platform_messages);

    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    if (!platform_chosen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fputs(NO_DISPLAY, stdout);
        return 1;
    }
    style_application(application);
    if (!load_qt_texts())
        logger().warning("Qt's own texts are not installed for language {}; they stay in English",
                         i18n::get_language());
    QApplication::setApplicationName(QStringLiteral("Domain Quorvel"));
    QApplication::setDesktopFileName(QStringLiteral("domainquorvel"));

    int status = 0;
    {
        DomainQuorvelApp window;
        QSettings state(window_state_file(), QSettings::IniFormat);
        window.restore_geometry(state.value(QStringLiteral("geometry")).toByteArray());
        window.show();
        // Moved to a smaller screen, the window may become as small as that screen.
        if (QWindow* handle = window.windowHandle())
            QObject::connect(handle, &QWindow::screenChanged, &window, [&window](QScreen*) {
                window.fit_frame_to_screen();
            });
        // For the start-up benchmark: quit as soon as the first frame is painted.
        FirstFrameQuit quit_after_first_frame;
        if (qEnvironmentVariableIsSet("DOMAIN_QUORVEL_QUIT_AFTER_FIRST_FRAME"))
            window.installEventFilter(&quit_after_first_frame);
        status = QApplication::exec();
    }
    // Closing the window stops the work still running; a thread that does not end
    // in time is left to the end of the process.
    if (!tasks().shutdown(std::chrono::milliseconds(1500))) {
        std::fflush(nullptr);
        std::_Exit(status == 0 ? 0 : status);
    }
    return status == 0 ? 0 : status;
}

}  // namespace domain_quorvel::gui
