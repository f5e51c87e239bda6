// Background work of the window: results, failures and progress come back on
// the event-loop thread, in order, and never to a context that is gone.
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/foundation/log.hpp"
#include "gui/tasks.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// Collects the log's lines while it lives.
struct LogCapture {
    // The sink captures `this`, so the capture must stay at one address while installed. The sink
    // may be called from whichever thread logs, so appends and count() share the mutex.
    LogCapture() {
        log::set_sink([this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
    }
    // Installing an empty sink on destruction stops later log lines from reaching a destroyed
    // capture.
    ~LogCapture() { log::set_sink({}); }
    // Counts lines that contain `text` anywhere. One line holding both "Background task failed"
    // and the message therefore counts once for each query.
    long count(std::string_view text) {
        std::lock_guard lock(mutex);
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace

// The lambda declares int as its return type so the success callback takes an int, although it
// only throws. The error callback must receive what() on the thread running the test's event loop.
TEST(BackgroundTasks, AFailureReachesOnlyTheErrorCallbackOnTheEventLoopAndIsLoggedOnce) {
    LogCapture log;
    QObject context;
    bool succeeded = false;
    std::vector<std::pair<std::string, QThread*>> errors;
    auto task = run_in_background(
        &context, [](const BackgroundTask&) -> int { throw std::runtime_error("disk on fire"); },
        [&](int) { succeeded = true; },
        [&](const std::string& message) {
            errors.emplace_back(message, QThread::currentThread());
        });
    ASSERT_TRUE(dq_test::wait_until([&] { return !errors.empty(); }));
    // Pumping a while longer gives a duplicate delivery time to appear before the counts are
    // checked.
    dq_test::pump(10);
    EXPECT_FALSE(succeeded);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "disk on fire");
    EXPECT_EQ(errors[0].second, QThread::currentThread());
    EXPECT_EQ(log.count("Background task failed"), 1);
    EXPECT_EQ(log.count("disk on fire"), 1);

    // Without callbacks a failure leaves only its log line.
    auto silent =
        run_in_background(&context, [](const BackgroundTask&) { throw std::logic_error("quiet"); });
    // wait_for returns true when the task ends within five seconds. With no callbacks, the only
    // trace is the second "failed" line in the log.
    ASSERT_TRUE(silent->wait_for(std::chrono::seconds(5)));
    dq_test::pump(10);
    EXPECT_EQ(log.count("Background task failed"), 2);
}

// The worker posts 200 closures and then returns 200. The result callback appends 200 itself, so
// `seen` equals 0..200 only if every post arrives in order on the application's thread before the
// result does.
TEST(BackgroundTasks, ProgressArrivesInOrderBeforeTheResult) {
    QObject context;
    std::vector<int> seen;
    bool all_on_loop = true;
    bool done = false;
    run_in_background(
        &context,
        [&context, &seen, &all_on_loop](const BackgroundTask& task) {
            for (int i = 0; i < 200; ++i)
                post_to(task, &context, [i, &seen, &all_on_loop] {
                    all_on_loop = all_on_loop && QThread::currentThread() == qApp->thread();
                    seen.push_back(i);
                });
            return 200;
        },
        [&](int result) {
            seen.push_back(result);
            done = true;
        });
    ASSERT_TRUE(dq_test::wait_until([&] { return done; }));
    std::vector<int> expected(201);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(all_on_loop);
}

// Both workers block on the shared future, which each lambda holds by value, until the context is
// already deleted. After that, neither the posted closure, the result nor the error may be
// delivered, and `ok` reports itself abandoned.
TEST(BackgroundTasks, NothingArrivesOnceTheContextIsDestroyed) {
    LogCapture log;
    std::promise<void> release;
    auto released = release.get_future().share();
    int delivered = 0;
    auto* context = new QObject;
    auto ok = run_in_background(
        context,
        [released, context, &delivered](const BackgroundTask& task) {
            released.wait();
            post_to(task, context, [&delivered] { ++delivered; });
            return 1;
        },
        [&](int) { ++delivered; });
    auto failing = run_in_background(
        context,
        [released](const BackgroundTask&) -> int {
            released.wait();
            throw std::runtime_error("late");
        },
        {}, [&](const std::string&) { ++delivered; });
    delete context;
    release.set_value();
    ASSERT_TRUE(ok->wait_for(std::chrono::seconds(5)));
    ASSERT_TRUE(failing->wait_for(std::chrono::seconds(5)));
    dq_test::pump(20);
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(ok->abandoned());
}

// Counts connections to the context's destroyed signal. Each running task may hold one, but after
// all 20 finish and tasks() reports none running, the count must return to zero.
TEST(BackgroundTasks, AContextDoesNotGatherATieForEveryTaskItEverRan) {
    // A page lives as long as the window and may run thousands of lookups.
    struct Context : QObject {
        int ties() const { return receivers(SIGNAL(destroyed(QObject*))); }
    } context;
    int finished = 0;
    for (int i = 0; i < 20; ++i)
        run_in_background(
            &context, [](const BackgroundTask&) { return 1; }, [&](int) { ++finished; });
    EXPECT_GE(context.ties(), 1);
    ASSERT_TRUE(dq_test::wait_until([&] { return finished == 20 && tasks().running() == 0; }));
    EXPECT_EQ(context.ties(), 0);
}
