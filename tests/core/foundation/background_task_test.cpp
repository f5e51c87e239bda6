#include "core/foundation/background_task.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/settings_store.hpp"

using domain_quorvel::BackgroundCall;
using domain_quorvel::BackgroundTask;

namespace {

// Waits until the task's token is cancelled: the way a lookup's wait ends.
void wait_for_stop(const BackgroundTask& task) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait(lock, task.token(), [] { return false; });
}

}  // namespace

TEST(BackgroundTask, TheResultOrTheFailureReachesTheOwner) {
    BackgroundCall<int> ok([](const BackgroundTask&) { return 42; });
    EXPECT_EQ(ok.take(), 42);
    EXPECT_TRUE(ok.done());
    EXPECT_FALSE(ok.abandoned());

    BackgroundCall<int> failing(
        [](const BackgroundTask&) -> int { throw std::invalid_argument("no key"); });
    EXPECT_THROW(failing.take(), std::invalid_argument);
}

TEST(BackgroundTask, AbandoningCancelsTheWorkAndDropsWhatItPublishes) {
    std::vector<std::string> shown;
    std::promise<void> started;
    bool late_delivered = true;
    BackgroundCall<int> task([&](const BackgroundTask& self) {
        self.publish([&] { shown.push_back("progress"); });
        started.set_value();
        wait_for_stop(self);  // ends only through the cancellation
        late_delivered = self.publish([&] { shown.push_back("late"); });
        return 1;
    });
    started.get_future().wait();
    EXPECT_FALSE(task.wait_for(std::chrono::milliseconds(0)));
    task.abandon();
    task.join();
    EXPECT_TRUE(task.done());
    EXPECT_TRUE(task.abandoned());
    EXPECT_FALSE(late_delivered);
    EXPECT_EQ(shown, std::vector<std::string>{"progress"});

    // A task dropped while it runs is abandoned and waited for, not left running.
    std::promise<void> running;
    {
        BackgroundCall<int> dropped([&](const BackgroundTask& self) {
            running.set_value();
            wait_for_stop(self);
            return 0;
        });
        running.get_future().wait();
    }
}

TEST(ExceptionTypeName, ReadableTypeOfTheException) {
    EXPECT_EQ(domain_quorvel::log::exception_type_name(std::invalid_argument("x")),
              "std::invalid_argument");
    EXPECT_EQ(domain_quorvel::log::exception_type_name(domain_quorvel::Cancelled()),
              "domain_quorvel::Cancelled");
}

// Work reads the settings as they were when it started: a change published while
// it runs reaches the next task, never one under way (and the old settings it
// holds stay valid).
TEST(BackgroundTask, WorkKeepsTheSettingsItStartedWith) {
    namespace config = domain_quorvel::config;
    const std::string before = config::settings().AI_PROVIDER;
    std::promise<void> changed;
    std::shared_future<void> change_seen = changed.get_future().share();
    BackgroundCall<std::pair<std::string, std::string>> running(
        [change_seen](const BackgroundTask&) {
            const std::string& held = config::settings().AI_PROVIDER;
            const std::string first = held;
            change_seen.wait();
            return std::make_pair(first, config::settings().AI_PROVIDER + "/" + held);
        });
    config::change_settings([](config::Settings& s) { s.AI_PROVIDER = "changed-provider"; });
    changed.set_value();
    const auto [first, later] = running.take();
    EXPECT_EQ(first, before);
    EXPECT_EQ(later, before + "/" + before);
    EXPECT_EQ(config::settings().AI_PROVIDER, "changed-provider");

    BackgroundCall<std::string> next(
        [](const BackgroundTask&) { return config::settings().AI_PROVIDER; });
    EXPECT_EQ(next.take(), "changed-provider");
    config::change_settings([&](config::Settings& s) { s.AI_PROVIDER = before; });
}
