#include "core/foundation/background_task.hpp"

#include "core/foundation/config.hpp"
#include "core/foundation/settings_store.hpp"

namespace domain_quorvel {

BackgroundTask::~BackgroundTask() {
    if (!done()) abandon();
    join();
}

void BackgroundTask::start(std::function<void()> body) {
    // The work sees the settings as they were when it started, whatever the
    // starting thread changes while it runs.
    thread_ = std::thread(
        [this, body = std::move(body), settings = config::settings_snapshot()]() mutable {
            {
                const config::SettingsPin pin(std::move(settings));
                body();
            }
            std::lock_guard lock(mutex_);
            done_ = true;
            changed_.notify_all();
        });
}

bool BackgroundTask::done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

bool BackgroundTask::wait_for(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return done_; });
}

void BackgroundTask::abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    // Outside the lock: the work's stop callbacks run here and may publish.
    cancel_.request_stop();
}

bool BackgroundTask::abandoned() const {
    std::lock_guard lock(mutex_);
    return abandoned_;
}

void BackgroundTask::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace domain_quorvel
