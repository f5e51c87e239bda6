#pragma once
// The main window: the sidebar on the leading side, the content frame with the
// status bar below it, toasts over everything, the ten pages, and the portfolio
// alerts and the update notice that run while it is open.

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

class QTimer;

namespace domain_quorvel::gui {

class BasePage;
class DomainQuorvelApp;
class SidebarNavigation;
class StatusBar;
class Toast;
class ToastManager;

struct AppOptions {
    // The expiry/drop check at 3 s and the update check at 5 s (tests turn them off).
    bool start_checks = true;
    // Builds the page of a key in place of the real one (tests use it to watch
    // the pages' hooks); a nullptr answer falls back to the real page.
    std::function<BasePage*(const QString& key, QWidget* parent, DomainQuorvelApp* app)> make_page = nullptr;
};

class DomainQuorvelApp : public QMainWindow {
    Q_OBJECT
public:
    explicit DomainQuorvelApp(AppOptions options = {});
    ~DomainQuorvelApp() override;

    SidebarNavigation* sidebar = nullptr;
    StatusBar* status_bar = nullptr;
    ToastManager* toast = nullptr;

    // Shows the page of `key`; a key of no page changes nothing.
    void navigate_to(const QString& key);
    // Runs the expiry and drop check now; the periodic schedule continues after it.
    void check_expiry_now();

    // Puts the window where a saved geometry (saveGeometry's) says, fitted to
    // the screen it opens on; the start size when nothing was saved.
    void restore_geometry(const QByteArray& saved);
    // Fits the window with its frame to the screen it is on (shrunk, moved);
    // the minimum gives way to a screen smaller than it.
    void fit_frame_to_screen();

    BasePage* page(const QString& key) const;
    BasePage* current_page() const { return current_; }
    QWidget* content_frame() const { return content_; }
    // Whether a periodic check is pending (at most one ever is).
    bool expiry_check_pending() const;
    int expiry_check_interval_ms() const;
    // The delay the pending check was scheduled with (0 when none is pending).
    int pending_expiry_delay_ms() const;

    // The start-up update check (once per start) and what its toast leads to:
    // the Settings page, whose update card gets the manifest when the page has
    // the invokable show_update_available(QString manifest_json).
    void _startup_update_check();
    void _show_update_in_settings(const nlohmann::json& manifest);
    // Hands the manifest to the Settings page's update card (the page is made when needed).
    void _fill_update_card(const nlohmann::json& manifest);
    // The periodic check.
    void _check_expiring_domains();
    // The start-up update offer while it shows: a toast of its own at the
    // bottom right, above the status bar, where no page puts a control under it
    // at start (the dashboard's Check button is at the top right).
    Toast* update_toast() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void build_pages(const AppOptions& options);
    void schedule_expiry_check(int delay);
    void install_shortcuts();
    // Sets the minimum for the window's screen and gives the window `wanted`
    // fitted to that screen (an empty `wanted`: the start size).
    void fit_to_screen_now(const QRect& wanted);

    QWidget* content_ = nullptr;
    std::map<QString, BasePage*> pages_;
    BasePage* current_ = nullptr;
    QTimer* expiry_timer_ = nullptr;
    bool expiry_check_running_ = false;
    QPointer<Toast> update_toast_;
    bool frame_fitted_ = false;
    void place_update_toast();
};

// Runs the window until it is closed: the body of a bare run and of `gui`.
// Returns the process's exit status.
int launch_gui(int argc, char** argv);

}  // namespace domain_quorvel::gui
