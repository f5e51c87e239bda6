#pragma once
// Scans an expired-name listing (or, when it gives nothing, the watched names
// last seen free) with the user's filters, and lists what it finds in a table
// with a Watch and a Check action on each row.

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/intelligence/expired_scanner.hpp"
#include "gui/base_page.hpp"

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QTableView;

namespace domain_quorvel::gui {

class TLDSelector;
class ExpiredResultsModel;
class ExpiredRowDelegate;

// What one scan asks for, as read from the page's inputs.
struct ExpiredScanFilters {
    std::optional<std::vector<std::string>> keywords;  // absent when the entry is blank
    std::vector<std::string> tlds;                     // the ticked TLDs; empty: any TLD
    int min_length = 3;
    int max_length = 20;
    int days_back = 7;
};

class ExpiredScannerPage : public BasePage {
    Q_OBJECT
public:
    // The table's columns, left to right in both languages.
    enum Column { DOMAIN, TLD, LENGTH, VALUE, SOURCE, ACTIONS, COLUMNS };
    // The two buttons of a row.
    enum class RowAction { watch, check };

    using ScanFunction = std::function<std::vector<intelligence::ExpiredDomain>(const ExpiredScanFilters&)>;

    ExpiredScannerPage(QWidget* parent, DomainQuorvelApp* app);

    QWidget* main_entry() override;

    // The filters a scan would use now.
    ExpiredScanFilters read_filters() const;
    // A scan (Scan button, Enter in an entry); nothing while one runs.
    void scan();
    // The row buttons: the add dialog for the name, or a look-up of its availability.
    void watch(const QString& domain);
    void check(const QString& domain);

    // How the page scans (the expired-names scanner unless set) and looks names up.
    void set_scan(ScanFunction scan) { scan_ = std::move(scan); }
    void set_checker_options(checker::CheckerOptions options) { checker_options_ = std::move(options); }

    QLineEdit* keywords_entry() const { return keywords_; }
    TLDSelector* tld_selector() const { return tlds_; }
    QLineEdit* min_length_entry() const { return min_length_; }
    QLineEdit* max_length_entry() const { return max_length_; }
    QLineEdit* days_back_entry() const { return days_back_; }
    QPushButton* scan_button() const { return scan_button_; }
    QLabel* scan_status_label() const { return scan_status_; }
    QLabel* empty_label() const { return empty_; }
    QTableView* results_table() const { return table_; }
    QAbstractItemModel* results_model() const;
    // The text of a cell as shown.
    QString cell(int row, Column column) const;
    // Where a row's button is drawn, in the table viewport's coordinates.
    QRect action_rect(int row, RowAction action) const;
    bool scanning() const { return scanning_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_results(std::vector<intelligence::ExpiredDomain> found);
    void fail_scan(const QString& message);
    void end_scan();
    void sort_by(int column);
    void run_row_action(int row, RowAction action);
    QString current_domain() const;

    ScanFunction scan_;
    checker::CheckerOptions checker_options_;
    bool scanning_ = false;

    QLineEdit* keywords_ = nullptr;
    TLDSelector* tlds_ = nullptr;
    QLineEdit* min_length_ = nullptr;
    QLineEdit* max_length_ = nullptr;
    QLineEdit* days_back_ = nullptr;
    QPushButton* scan_button_ = nullptr;
    QLabel* scan_status_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* empty_ = nullptr;
    ExpiredResultsModel* model_ = nullptr;
    ExpiredRowDelegate* delegate_ = nullptr;
};

}  // namespace domain_quorvel::gui
