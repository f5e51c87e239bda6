#include "gui/tasks.hpp"

#include <QMetaObject>

#include <algorithm>
#include <stdexcept>

#include "core/foundation/log.hpp"

namespace domain_quorvel::gui {

namespace {
constexpr auto logger = &log::named<"domain_quorvel.gui">;
}

void post_to(const BackgroundTask& task, QObject* context, std::function<void()> step) {
    // Under the task's lock: once the task is abandoned (which its context does
    // as it is destroyed) no post is under way and none follows.
    task.publish([&] { QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection); });
}

std::string failure_message(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

void log_task_failure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        logger().error("Background task failed: {}: {}", log::exception_type_name(error), error.what());
    } catch (...) {
        logger().error("Background task failed: unknown error");
    }
}

void TaskRegistry::add(std::shared_ptr<BackgroundTask> task, QMetaObject::Connection link) {
    std::lock_guard lock(mutex_);
    sweep_locked();
    tasks_.push_back({std::move(task), std::move(link)});
}

void TaskRegistry::sweep_locked() {
    // Ended tasks are joined (at once) and let go, with their tie to the context.
    std::erase_if(tasks_, [](Entry& entry) {
        if (!entry.task->done()) return false;
        entry.task->join();
        QObject::disconnect(entry.link);
        return true;
    });
}

std::size_t TaskRegistry::running() {
    std::lock_guard lock(mutex_);
    sweep_locked();
    return tasks_.size();
}

bool TaskRegistry::shutdown(std::chrono::milliseconds grace) {
    std::vector<std::shared_ptr<BackgroundTask>> live;
    {
        std::lock_guard lock(mutex_);
        for (Entry& entry : tasks_) live.push_back(std::move(entry.task));
        tasks_.clear();
    }
    for (const auto& task : live) task->abandon();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    bool all_ended = true;
    for (const auto& task : live) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!task->wait_for(std::max(left, std::chrono::milliseconds(0)))) all_ended = false;
    }
    if (all_ended) return true;
    // A thread stuck in a call that does not look at its token: it is given up
    // to the end of the process rather than joined (the caller exits next).
    for (auto& task : live)
        if (!task->done()) new std::shared_ptr<BackgroundTask>(std::move(task));
    return false;
}

TaskRegistry& tasks() {
    static TaskRegistry* registry = new TaskRegistry;  // outlives threads that outlive main
    return *registry;
}

namespace detail {

QMetaObject::Connection bind_to_context(QObject* context, const std::shared_ptr<BackgroundTask>& task) {
    std::weak_ptr<BackgroundTask> weak = task;
    return QObject::connect(context, &QObject::destroyed, [weak] {
        if (auto alive = weak.lock()) alive->abandon();
    });
}

}  // namespace detail

}  // namespace domain_quorvel::gui
