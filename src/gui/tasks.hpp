#pragma once
// Slow work of the window (lookups, scoring of batches, database reads, imports)
// runs on a thread of its own, one per task. Its result, its failure and any
// progress it reports come back to the event loop as queued calls on a context
// object (a page, a dialog), in the order they were posted; nothing arrives once
// that object is gone or the window has closed. A failure is logged once as
// "Background task failed" and handed to the error callback only.
//
//   run_in_background(this,
//       [name](const BackgroundTask& task) { return DomainChecker().check_single(name, task.token()); },
//       [this](DomainCheckResult result) { show(result); },
//       [this](const std::string& message) { status("Error: " + message); });
//
// Work that reports progress posts it with post_to(task, context, step).

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/foundation/background_task.hpp"

namespace domain_quorvel::gui {

using ErrorCallback = std::function<void(const std::string& message)>;

// Runs `step` on `context`'s thread later, after everything posted before it,
// unless `task` has been abandoned (its context destroyed, the window closed).
void post_to(const BackgroundTask& task, QObject* context, std::function<void()> step);

// The message of the failure in flight, for logs and error callbacks.
std::string failure_message(const std::exception_ptr& failure);
// Logs "Background task failed" with the failure.
void log_task_failure(const std::exception_ptr& failure);

// Every task the window started that may still run. Closing the window abandons
// them all: their stop tokens fire (batches start no further lookup, waits end)
// and whatever they still deliver is dropped.
class TaskRegistry {
public:
    // `link` ties the task to its context; it is let go once the task has ended,
    // so a long-lived page does not gather one per task it ever ran.
    void add(std::shared_ptr<BackgroundTask> task, QMetaObject::Connection link = {});
    // Abandons every task; waits up to `grace` for their threads to end. True when
    // all have ended; those still running are then left to the end of the process.
    bool shutdown(std::chrono::milliseconds grace);
    // Tasks started and not yet ended.
    std::size_t running();

private:
    struct Entry {
        std::shared_ptr<BackgroundTask> task;
        QMetaObject::Connection link;
    };
    void sweep_locked();
    std::mutex mutex_;
    std::vector<Entry> tasks_;
};

// The process's registry (the window's tasks).
TaskRegistry& tasks();

namespace detail {

template <class R>
struct SuccessCallbackOf {
    using type = std::function<void(R)>;
};
template <>
struct SuccessCallbackOf<void> {
    using type = std::function<void()>;
};

// What receives the work's result: a callable of the result, or of nothing for void work.
template <class R>
using SuccessCallback = typename SuccessCallbackOf<R>::type;

template <class R>
class GuiTask final : public BackgroundTask {
public:
    template <class Work>
    GuiTask(QObject* context, Work work, SuccessCallback<R> on_success, ErrorCallback on_error) {
        start([this, context, work = std::move(work), on_success = std::move(on_success),
               on_error = std::move(on_error)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work(static_cast<const BackgroundTask&>(*this));
                    if (on_success) post_to(*this, context, std::move(on_success));
                } else {
                    R result = work(static_cast<const BackgroundTask&>(*this));
                    if (on_success)
                        post_to(*this, context,
                                [on_success = std::move(on_success), result = std::move(result)]() mutable {
                                    on_success(std::move(result));
                                });
                }
            } catch (...) {
                const auto failure = std::current_exception();
                if (!abandoned()) log_task_failure(failure);
                if (on_error)
                    post_to(*this, context, [on_error = std::move(on_error), message = failure_message(failure)] {
                        on_error(message);
                    });
            }
        });
    }
};

// Abandons `task` when `context` is destroyed, before the object goes.
QMetaObject::Connection bind_to_context(QObject* context, const std::shared_ptr<BackgroundTask>& task);

}  // namespace detail

// Starts `work(task)` on a new thread; see the top of this file.
template <class Work>
std::shared_ptr<BackgroundTask> run_in_background(
    QObject* context, Work work,
    detail::SuccessCallback<std::invoke_result_t<Work&, const BackgroundTask&>> on_success = {},
    ErrorCallback on_error = {}) {
    using R = std::invoke_result_t<Work&, const BackgroundTask&>;
    auto task = std::make_shared<detail::GuiTask<R>>(context, std::move(work), std::move(on_success),
                                                     std::move(on_error));
    tasks().add(task, detail::bind_to_context(context, task));
    return task;
}

}  // namespace domain_quorvel::gui
