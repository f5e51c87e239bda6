#pragma once
// Looks up one name, one name under several TLDs, or a list of names, and
// shows a card per name as the answers arrive.

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "gui/base_page.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace domain_quorvel::gui {

class CardColumn;
class DomainCard;
class RunControl;
class TLDSelector;

// What a check run would do with the page's input: the names to look up, the
// entries refused as names (ERROR cards, never looked up) and, when nothing
// can run, the sentence for the entry's error line.
struct CheckerEntry {
    std::vector<std::string> names;
    std::vector<checker::DomainCheckResult> refused;
    QString problem;
};

class CheckerPage : public BasePage {
    Q_OBJECT
public:
    CheckerPage(QWidget* parent, DomainQuorvelApp* app);

    QWidget* main_entry() override;

    // "single" or "batch".
    void set_mode(const QString& mode);
    const QString& mode() const { return mode_; }
    // The names a run would look up now.
    std::vector<std::string> read_names() const { return read_entry().names; }
    // The page's input as a run would take it.
    CheckerEntry read_entry() const;
    // A check run (Check button, Enter in the single entry, Ctrl+Enter in the
    // batch box); the button reads Stop while it goes.
    void check();
    // Stops the run under way (Stop, Escape): no lookup starts after it, and
    // the cards of the names done stay.
    void stop();
    // Removes the cards and the summary.
    void clear_results();

    QLineEdit* single_entry() const { return single_; }
    QPlainTextEdit* batch_text() const { return batch_; }
    QCheckBox* variants_box() const { return variants_; }
    TLDSelector* tld_selector() const { return tlds_; }
    QPushButton* check_button() const { return check_; }
    // The line under the entries that says why nothing was looked up.
    QLabel* error_label() const { return error_; }
    // How the page's lookups are made (the checker's defaults unless set).
    void set_checker_options(checker::CheckerOptions options) { checker_options_ = std::move(options); }
    QPushButton* single_segment() const { return single_segment_; }
    QPushButton* batch_segment() const { return batch_segment_; }
    QLabel* summary_label() const { return summary_; }
    std::vector<DomainCard*> cards() const;
    bool running() const { return running_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_problem(const QString& problem);
    void enqueue_card(checker::DomainCheckResult result);
    void draw_pending();
    void draw_card(const checker::DomainCheckResult& result);
    void draw_refused(const checker::DomainCheckResult& row);
    void finish_run(std::size_t not_checked);
    void fail_run(const QString& message);

    QString mode_ = QStringLiteral("single");
    checker::CheckerOptions checker_options_;
    int total_ = 0;  // names looked up (or to be) by the run
    checker::BatchLoad load_;  // the run's names not yet answered, per WHOIS server
    int cards_ = 0;  // cards drawn, refused names among them
    int available_ = 0;
    bool running_ = false;
    std::optional<std::size_t> finished_with_;  // the batch returned; summary once the cards are drawn
    std::deque<checker::DomainCheckResult> pending_;
    QTimer* drawer_ = nullptr;

    QPushButton* single_segment_ = nullptr;
    QPushButton* batch_segment_ = nullptr;
    QCheckBox* variants_ = nullptr;
    QWidget* single_frame_ = nullptr;
    QLineEdit* single_ = nullptr;
    QWidget* batch_frame_ = nullptr;
    QPlainTextEdit* batch_ = nullptr;
    TLDSelector* tlds_ = nullptr;
    QPushButton* check_ = nullptr;
    RunControl* run_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* summary_ = nullptr;
    CardColumn* results_ = nullptr;
};

}  // namespace domain_quorvel::gui
