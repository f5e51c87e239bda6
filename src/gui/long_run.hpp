#pragma once
// Long runs of lookups in the window: the start button that turns into Stop
// while a run goes (Escape too), and the texts that say how long a run at the
// registries' WHOIS pace still takes.
//
//   run_ = new RunControl(check_button_, this, text("checker.check_domain"));
//   connect(run_, &RunControl::start_requested, this, &CheckerPage::check);
//   ... in check(): run_->started(run_in_background(...));
//   ... when the result (complete or stopped) arrives: run_->finished();
//
// Stop asks the task to stop (BackgroundTask::stop): no lookup starts after it,
// and the work still delivers what it finished, so the page can show it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include <QPushButton>
class QShortcut;
class QWidget;

namespace domain_quorvel {
class BackgroundTask;
}

namespace domain_quorvel::gui {

class RunControl : public QObject {
    Q_OBJECT
public:
    // `button` starts runs; `scope` is the page or dialog whose Escape stops them.
    RunControl(QPushButton* button, QWidget* scope, QString start_text);

    // A run has started: the button reads "Stop" and stays enabled.
    void started(const std::shared_ptr<BackgroundTask>& task);
    // The run has ended (done or stopped): the button reads its start text again.
    void finished();
    // Stops the run under way (the button's Stop, Escape); nothing without one.
    void stop();

    bool running() const { return running_; }
    // True once Stop was pressed during the current (or last) run.
    bool stopped() const { return stopped_; }
    QPushButton* button() const { return button_; }

Q_SIGNALS:
    // The button was pressed while no run goes.
    void start_requested();
    // Stop was pressed during a run.
    void stop_requested();

private:
    QPointer<QPushButton> button_;
    QString start_text_;
    QShortcut* escape_ = nullptr;
    std::weak_ptr<BackgroundTask> task_;
    bool running_ = false;
    bool stopped_ = false;
};

// "1 min 54 s", "2 min", "42 s" in the current language.
QString duration_text(int seconds);
// "About 18 min left: registries allow 10 WHOIS lookups a minute" for
// `lookups_left` names still to look up at one server's pace (for a batch, each
// server keeps its own: the names left for the busiest, checker::BatchLoad).
QString time_left_text(int lookups_left);
// The announcement of a run of `lookups` names whose last lookup waits a minute or
// more for the WHOIS pace ("200 names to look up: about 19 min at 10 WHOIS lookups
// a minute": checker::batch_minimum_seconds); empty for a shorter run. The pace is
// that of `paced_lookups` names at one server: all of them, or those of the
// busiest server of a batch.
QString run_announcement(int lookups);
QString run_announcement(int lookups, int paced_lookups);
// "Stopped: 12 of 40 names not checked".
QString stopped_text(int not_checked, int total);

}  // namespace domain_quorvel::gui
