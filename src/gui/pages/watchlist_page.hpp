#pragma once
// The portfolio as a table: search, status filter, add, edit, check one or
// all names (Check All can be stopped), remove with an undo, exports, bulk
// appraisal and a flip calculator for owned names. Every store call runs on a
// worker thread.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/portfolio/database.hpp"
#include "gui/base_page.hpp"
#include "gui/long_run.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/edit_domain_dialog.hpp"

class QBoxLayout;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace domain_quorvel {
class BackgroundTask;
}

namespace domain_quorvel::gui {

class WatchlistModel;

class WatchlistPage : public BasePage {
    Q_OBJECT
public:
    WatchlistPage(QWidget* parent, DomainQuorvelApp* app);

    void on_enter() override;
    QWidget* main_entry() override;

    // Re-reads the store on a worker thread and updates the table's rows in place.
    void refresh();
    // Re-checks one name on a worker thread, then refreshes.
    void check_one(const QString& name);
    // Reads the names on a worker thread and checks each; the button turns
    // into Stop (Escape too) while the run goes.
    void check_all();
    void stop_check_all();
    // Removes the name (on a worker thread); the toast and Ctrl+Z put it back.
    void remove(const QString& name);
    // Starts putting back a row removed within the undo time (the one removed
    // last when `name` is empty), exactly as it was; false when there is none.
    bool undo_remove(const QString& name = {});
    void export_list(bool json);
    // The add dialog (application-modal, deletes itself when closed).
    AddToWatchlistDialog* open_add_dialog();
    // The edit dialog of a shown name; nullptr when it is not shown.
    EditDomainDialog* open_edit_dialog(const QString& name);
    QDialog* open_flip(const QString& name, double value);
    void open_bulk();

    // How the page's lookups are made (the checker's defaults unless set).
    void set_checker_options(checker::CheckerOptions options) {
        checker_options_ = std::move(options);
    }

    QLineEdit* search_entry() const { return search_; }
    QComboBox* status_box() const { return status_; }
    QLabel* stats_label() const { return stats_; }
    QLabel* empty_label() const { return empty_; }
    QTableView* table() const { return table_; }
    QPushButton* check_all_button() const { return check_all_; }
    // The records shown, top to bottom.
    const std::vector<portfolio::Record>& shown() const;
    // Refreshes that have finished (with rows or an error) since the page was made.
    int refreshes_done() const { return refreshes_done_; }
    bool checking_all() const;
    // Store work of the page still under way (the page shows a busy cursor).
    bool busy() const { return busy_ > 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish_check_all(const QString& message, const QString& level);
    void action_clicked(int row, const QString& action);
    void add(const WatchlistDialogResult& wanted, AddToWatchlistDialog* dialog);
    void fit_columns();
    // Gives every row's Actions cell its buttons (real ones, which a screen
    // reader and the keyboard can press), matching the row's record.
    void sync_action_cells();
    // Runs `work` (store calls) on a worker thread with the page shown busy.
    template <class Work, class Done>
    void store_task(Work work, Done done, std::function<void(const std::string&)> failed = {});
    void report_error(const std::string& message);

    checker::CheckerOptions checker_options_;
    RunControl* run_ = nullptr;
    bool listing_names_ = false;
    int check_all_total_ = 0;
    int check_all_done_ = 0;
    int refresh_generation_ = 0;
    int refreshes_done_ = 0;
    int busy_ = 0;
    // Removed rows that can still be put back, by name; the last removed name.
    struct Undoable {
        int serial;
        portfolio::Record row;
    };
    std::map<QString, Undoable> undoable_;
    int removals_ = 0;
    QString last_removed_;

    QBoxLayout* controls_ = nullptr;
    QWidget* filters_row_ = nullptr;
    QWidget* buttons_row_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* status_ = nullptr;
    QPushButton* check_all_ = nullptr;
    QLabel* stats_ = nullptr;
    QLabel* empty_ = nullptr;
    QTableView* table_ = nullptr;
    WatchlistModel* model_ = nullptr;
};

}  // namespace domain_quorvel::gui
