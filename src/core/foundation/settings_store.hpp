#pragma once
// Settings changed while the program runs, and workers that must not see them
// change under their feet. A worker thread started through BackgroundTask holds
// a copy of the settings taken when its work started (a SettingsPin); every
// other thread reads the newest settings, which change_settings publishes as a
// new object, never by editing the one readers hold.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/foundation/config.hpp"

namespace domain_quorvel::config {

// A copy of the calling thread's settings, for a worker about to start.
std::shared_ptr<Settings> settings_snapshot();

// Publishes the settings with `edit` made to a copy; readers that already hold
// the old settings keep them unchanged. On a pinned thread it edits the pin.
void change_settings(const std::function<void(Settings&)>& edit);

// While it lives, settings() on this thread is `snapshot`.
class SettingsPin {
public:
    explicit SettingsPin(std::shared_ptr<Settings> snapshot);
    ~SettingsPin();
    SettingsPin(const SettingsPin&) = delete;
    SettingsPin& operator=(const SettingsPin&) = delete;

private:
    std::shared_ptr<Settings> previous_;
};

// Records `value` as saved for the settings variable `key` (one no Settings
// field holds, such as a registrar's affiliate tag): it counts over the
// environment, which is read once at start and never changed afterwards.
void save_setting_text(const std::string& key, const std::string& value);

// The value of settings variable `key`: as saved during this run, else from the
// environment; empty when unset.
std::string setting_text(std::string_view key);

}  // namespace domain_quorvel::config
