#pragma once
// Work on a worker thread that the thread which started it waits for, and may stop
// waiting for: the terminal menu gives up on a lookup at Ctrl-C, the window when
// its user closes a task. Abandoning a task cancels its token (the work starts no
// further step and its waits end at once) and drops whatever it still publishes;
// its thread ends soon after and is joined then.
//
//   BackgroundCall<DomainCheckResult> task(
//       [&](const BackgroundTask& t) { return checker.check_single(name, t.token()); });
//   while (!task.done()) {
//       if (user_gave_up) { task.abandon(); keep(std::move(task)); return; }
//       task.wait_for(50ms);
//   }
//   DomainCheckResult result = task.take();

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/foundation/cancellation.hpp"

namespace domain_quorvel {

// What every task has, whatever its result. An owner keeps abandoned tasks as
// this until they have ended.
class BackgroundTask {
public:
    // Abandons the task when it still runs, and waits for its thread.
    virtual ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // For the work: cancelled once the task is abandoned.
    CancelToken token() const { return cancel_.get_token(); }

    // True once the work has returned or thrown.
    bool done() const;
    // Waits at most `timeout` for the work to end; true when it has.
    bool wait_for(std::chrono::milliseconds timeout) const;

    // Asks the work to stop early: its token is cancelled, and what it still
    // delivers (the steps it finished, its result) gets through as usual.
    void stop() { cancel_.request_stop(); }
    bool stop_requested() const { return cancel_.stop_requested(); }
    // Gives the task up: its token is cancelled and from now on nothing it
    // publishes gets through. Its thread still needs join().
    void abandon();
    bool abandoned() const;

    // For the work: runs `deliver` (progress, output) unless the task was
    // abandoned; false then. Runs under the task's lock, so once abandon()
    // has returned no delivery is under way.
    template <class Deliver>
    bool publish(Deliver&& deliver) const {
        std::lock_guard lock(mutex_);
        if (abandoned_) return false;
        std::forward<Deliver>(deliver)();
        return true;
    }

    // Waits for the thread to end (at once when it has).
    void join();

protected:
    BackgroundTask() = default;
    // Runs `body` on the worker thread; done() is true once it has returned.
    void start(std::function<void()> body);

private:
    CancelSource cancel_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool done_ = false;
    bool abandoned_ = false;
    std::thread thread_;
};

// A call of `work(task)` on a worker thread, with its result or its exception.
template <class Result>
class BackgroundCall final : public BackgroundTask {
public:
    template <class Work>
    explicit BackgroundCall(Work work) {
        start([this, work = std::move(work)]() mutable {
            try {
                value_.emplace(work(static_cast<const BackgroundTask&>(*this)));
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
    }
    // The thread uses the result's storage: it ends before the storage goes.
    ~BackgroundCall() override {
        if (!done()) abandon();
        join();
    }

    // Joins the thread; then the work's result, or its exception thrown again.
    Result take() {
        join();
        if (failure_) std::rethrow_exception(failure_);
        return std::move(*value_);
    }

private:
    std::optional<Result> value_;
    std::exception_ptr failure_;
};

}  // namespace domain_quorvel
