#pragma once
// Ranks a handful of names by the estimator's score: the user collects names as
// removable chips, then a comparison draws a ranking table with every sub-score
// and a bar per name. The estimator is a pure computation, so everything runs on
// the event-loop thread.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "gui/base_page.hpp"

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QTableView;
class QVBoxLayout;

namespace domain_quorvel::gui {

class ScoreBar;

class ComparePage : public BasePage {
    Q_OBJECT
public:
    // Columns of the ranking table.
    enum Column { RANK, DOMAIN, SCORE, VALUE, RATING, LENGTH, TLD, KEYWORDS, PRONOUNCEABILITY, BRANDABILITY, COLUMNS };

    ComparePage(QWidget* parent, DomainQuorvelApp* app);

    QWidget* main_entry() override;

    // Add (button or Enter): the entry's names, normalised, ".com" where there
    // is no dot, each once, appended to the list. Pieces that are not domain
    // names stay in the entry, their reason in the error line.
    void add_from_entry();
    // A chip's "x": the name leaves the list; the results stay.
    void remove_name(const QString& name);
    // Empties the list, the chips and the results.
    void clear_all();
    // Ranks the listed names (a warning with fewer than two).
    void compare();

    const std::vector<std::string>& names() const { return names_; }
    // The names the drawn chips show, left to right.
    QStringList chip_names() const;
    // The "x" of the chip showing `name`, or null.
    QPushButton* chip_remove_button(const QString& name) const;

    QLineEdit* entry() const { return entry_; }
    QPushButton* add_button() const { return add_; }
    QLabel* error_label() const { return error_; }
    // The strip that shows the chips.
    QScrollArea* chip_strip() const { return chip_strip_; }
    QPushButton* compare_button() const { return compare_; }
    QPushButton* clear_button() const { return clear_; }
    // The last comparison's table (rows in the shown order) and bars; null and
    // empty before a comparison and after Clear All.
    QTableView* ranking_table() const { return table_; }
    const std::vector<ScoreBar*>& score_bars() const { return bars_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw_chips();
    void fit_chip_strip();
    void clear_results();

    std::vector<std::string> names_;
    QLineEdit* entry_ = nullptr;
    QPushButton* add_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* clear_ = nullptr;
    QScrollArea* chip_strip_ = nullptr;
    QWidget* chip_row_widget_ = nullptr;
    QHBoxLayout* chip_row_ = nullptr;
    std::vector<QWidget*> chips_;
    QVBoxLayout* results_ = nullptr;
    QTableView* table_ = nullptr;
    std::vector<ScoreBar*> bars_;
};

}  // namespace domain_quorvel::gui
