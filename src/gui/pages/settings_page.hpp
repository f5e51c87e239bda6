#pragma once
// What the program reads from its settings file, changed while the window is
// open: language, registrar and affiliate tag, expiry warnings, the language-model
// service and its keys. Every change is saved at once, to the settings file, the
// environment and the running configuration, in that order; a failed file write
// stops there and changes nothing else. The page also runs the software update
// (check, download, digest check, install) and shows an About card.

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/foundation/config.hpp"
#include "core/reports/updater.hpp"
#include "gui/base_page.hpp"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace domain_quorvel::gui {

class SettingsPage : public BasePage {
    Q_OBJECT
public:
    SettingsPage(QWidget* parent, DomainQuorvelApp* app);

    // Where an update is installed: the program's directory, the staging directory
    // inside it, the program's file name, and the process the swap script waits
    // for (0: this one). The defaults are those of the running program.
    struct InstallTarget {
        std::filesystem::path app_dir;
        std::filesystem::path staging;
        std::string exe_name;
        long wait_for_pid = 0;
    };
    void set_install_target(InstallTarget target) { install_target_ = std::move(target); }
    // The OK/Cancel question before installing (tests answer it themselves).
    void set_install_confirmation(std::function<bool()> ask) { confirm_install_ = std::move(ask); }

    // Shows a found update as a check that returned this manifest does.
    Q_INVOKABLE void show_update_available(const QString& manifest_json);

    // The page's actions, as the controls run them.
    void pick_language(const QString& display);
    void pick_provider(const QString& display);
    void save_affiliate_tag();
    void save_notifications();
    void check_expiry_now();
    void pick_ai_provider(const QString& display);
    void toggle_key_visibility();
    void save_anthropic_key();
    void save_openai_key();
    void check_for_updates();
    void download_update();
    void install_update();

    QComboBox* language_menu() const { return language_; }
    QComboBox* provider_menu() const { return provider_; }
    QLineEdit* affiliate_entry() const { return affiliate_; }
    QLineEdit* warn_days_entry() const { return warn_days_; }
    QLineEdit* check_mins_entry() const { return check_mins_; }
    QComboBox* ai_provider_menu() const { return ai_provider_; }
    QLineEdit* anthropic_entry() const { return anthropic_; }
    QLineEdit* openai_entry() const { return openai_; }
    QPushButton* visibility_button() const { return visibility_; }
    QPushButton* check_button() const { return check_; }
    QLabel* update_status() const { return update_status_; }
    QWidget* update_info() const { return update_info_; }
    QLabel* new_version_label() const { return new_version_; }
    QLabel* size_label() const { return size_; }
    QPlainTextEdit* release_notes() const { return notes_; }
    QPushButton* download_button() const { return download_; }
    QPushButton* install_button() const { return install_; }
    QLabel* download_status() const { return download_status_; }
    // Null until the first download.
    QProgressBar* progress_bar() const { return progress_; }
    // Where the last download went (a private folder of its own); nothing before one.
    std::optional<std::filesystem::path> downloaded_archive() const { return archive_; }

private:
    QWidget* build_language_card();
    QWidget* build_provider_card();
    QWidget* build_notifications_card();
    QWidget* build_update_card();
    QWidget* build_api_card();
    QWidget* build_about_card();
    // `line` taking the spare width, then `between` (if any), then a Save button
    // running `save`, which Enter in the entry runs too.
    void add_saved_entry(QHBoxLayout* row, QLineEdit* line, QWidget* between, const QString& save_name,
                         void (SettingsPage::*save)());

    // Writes `key` to the settings file; false (with the status message) when the
    // file could not be written.
    bool write_file(const std::string& key, const std::string& value);
    // Writes one setting to the file, then publishes it to the running
    // configuration with `apply`'s change.
    bool save_setting(const std::string& key, const std::string& value,
                      const std::function<void(config::Settings&)>& apply = {});
    void save_key(const char* env_key, QLineEdit* entry, std::string config::Settings::*configured,
                  const char* done);
    void status(const QString& message, const char* level);

    void show_manifest(const nlohmann::json& manifest);
    void set_label(QLabel* label, const QString& message, std::string_view colour_token);
    struct DownloadOutcome {
        bool ok = false;
        std::string failure;  // why it failed, when it did
    };
    void downloaded(const DownloadOutcome& outcome);
    InstallTarget effective_install_target() const;

    QComboBox* language_ = nullptr;
    QComboBox* provider_ = nullptr;
    QLineEdit* affiliate_ = nullptr;
    QLineEdit* warn_days_ = nullptr;
    QLineEdit* check_mins_ = nullptr;
    QComboBox* ai_provider_ = nullptr;
    QLineEdit* anthropic_ = nullptr;
    QLineEdit* openai_ = nullptr;
    QPushButton* visibility_ = nullptr;
    QPushButton* check_ = nullptr;
    QLabel* update_status_ = nullptr;
    QWidget* update_info_ = nullptr;
    QVBoxLayout* info_column_ = nullptr;
    QLabel* new_version_ = nullptr;
    QLabel* size_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* install_ = nullptr;
    QLabel* download_status_ = nullptr;
    QProgressBar* progress_ = nullptr;

    bool key_visible_ = false;
    std::optional<nlohmann::json> manifest_;
    std::optional<std::filesystem::path> archive_;
    // Holds the downloaded archive; removed with it once installed, on the next
    // download, or when the page goes.
    std::unique_ptr<reports::UpdateDownloadFolder> download_folder_;
    std::optional<InstallTarget> install_target_;
    std::function<bool()> confirm_install_;
};

}  // namespace domain_quorvel::gui
