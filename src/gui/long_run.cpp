#include "gui/long_run.hpp"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include <algorithm>

#include "core/checker/checker.hpp"
#include "core/foundation/background_task.hpp"
#include "core/foundation/config.hpp"
#include "core/generation/brand_monitor.hpp"
#include "gui/ui.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

RunControl::RunControl(QPushButton* button, QWidget* scope, QString start_text)
    : QObject(button), button_(button), start_text_(std::move(start_text)) {
    connect(button, &QPushButton::clicked, this, [this] {
        if (running_) {
            stop();
        } else {
            Q_EMIT start_requested();
        }
    });
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), scope);
    escape_->setContext(Qt::WidgetWithChildrenShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &RunControl::stop);
}

void RunControl::started(const std::shared_ptr<BackgroundTask>& task) {
    task_ = task;
    running_ = true;
    stopped_ = false;
    escape_->setEnabled(true);
    if (button_) {
        button_->setEnabled(true);
        button_->setText(text("run.stop"));
    }
}

void RunControl::finished() {
    task_.reset();
    running_ = false;
    escape_->setEnabled(false);
    if (button_) {
        button_->setEnabled(true);
        button_->setText(start_text_);
    }
}

void RunControl::stop() {
    if (!running_ || stopped_) return;
    stopped_ = true;
    if (auto task = task_.lock()) task->stop();
    if (button_) {
        button_->setText(text("run.stopping"));
        button_->setEnabled(false);
    }
    Q_EMIT stop_requested();
}

QString duration_text(int seconds) {
    seconds = std::max(seconds, 0);
    QString words;
    if (seconds < 60) {
        words = text("run.seconds");
    } else if (seconds % 60 == 0) {
        words = text("run.minutes");
    } else {
        words = text("run.minutes_seconds");
    }
    words.replace(QStringLiteral("{minutes}"), QString::number(seconds / 60));
    words.replace(QStringLiteral("{seconds}"),
                  QString::number(seconds < 60 ? seconds : seconds % 60));
    return words;
}

QString time_left_text(int lookups_left) {
    QString sentence = text("run.time_left");
    sentence.replace(QStringLiteral("{duration}"),
                     duration_text(generation::lookup_wait_seconds(lookups_left)));
    sentence.replace(QStringLiteral("{limit}"), QString::number(config::WHOIS_RATE_LIMIT));
    return sentence;
}

QString run_announcement(int lookups) { return run_announcement(lookups, lookups); }

QString run_announcement(int lookups, int paced_lookups) {
    // The last of the busiest server's names starts after this long, as the terminal
    // counts it before a long batch.
    const int seconds = static_cast<int>(
        checker::batch_minimum_seconds(static_cast<size_t>(std::max(paced_lookups, 0))));
    if (seconds < 60) return {};
    QString sentence = counted_text("run.announce", lookups);
    sentence.replace(QStringLiteral("{duration}"), duration_text(seconds));
    sentence.replace(QStringLiteral("{limit}"), QString::number(config::WHOIS_RATE_LIMIT));
    return sentence;
}

QString stopped_text(int not_checked, int total) {
    QString sentence = text("run.stopped");
    sentence.replace(QStringLiteral("{count}"), QString::number(not_checked));
    sentence.replace(QStringLiteral("{total}"), QString::number(total));
    return sentence;
}

}  // namespace domain_quorvel::gui
