#pragma once
// The bulk appraisal dialog: names from a file or pasted text, read by the
// core's name check (refused lines are listed with their line number), scored
// on a worker thread that Stop (or Escape) ends early, shown as a ranked table,
// added to the watchlist (all, or the ticked rows) and exported as CSV, JSON or
// PDF into the export directory. A file of more names than the text area
// should hold (a drop list, a registry's zone file, gzipped or not) stays the
// source: Appraise reads it straight from the file in one pass, keeping only
// the best rows, and the CSV and JSON exports write every row.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/foundation/clock.hpp"
#include "core/name_input.hpp"
#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/bulk_stream.hpp"

class QTableWidgetItem;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTableWidget;
class QVBoxLayout;

namespace domain_quorvel::gui {

class RunControl;

struct BulkDialogOptions {
    // Asks for the file to import; an empty text when the user cancels.
    // Default: the system's file-open dialog ("CSV/Text", "All files").
    std::function<QString(QWidget* parent)> choose_import_file;
    // The time in export file names (and on the PDF cover). Default: the system clock.
    Clock clock;
    // Entries an import reads into the text area; a file that holds more stays
    // the source, and Appraise reads it straight from the file.
    std::size_t import_limit = 20'000;
    // Scored rows an appraisal from a file keeps, best first (the table, Add
    // All and the PDF take these; the CSV and JSON exports take every row).
    std::size_t rows_kept = 10'000;
};

class BulkAppraisalDialog : public QDialog {
    Q_OBJECT
public:
    // Application-modal, kept above `parent` (the main window); deletes itself
    // when closed, and an appraisal still running then delivers nothing.
    explicit BulkAppraisalDialog(QWidget* parent, BulkDialogOptions options = {});

    // The buttons' actions.
    void import_file();
    // Starts an appraisal of the text area's names, or of the imported file
    // while it is the source; while it runs the appraise button reads Stop.
    void appraise();
    // `fmt` is "csv", "json" or "pdf".
    void export_results(std::string_view fmt);
    // Adds the ticked rows, or every scored row when none is ticked, to the
    // watchlist with their estimates, on a worker thread; names already stored
    // are counted and left as they are.
    void add_to_watchlist();

    // Keeps `results` (best first) and draws the table, as a finished appraisal does.
    void show_results(std::vector<valuation::AppraisalResult> results);

    const std::vector<valuation::AppraisalResult>& results() const { return results_; }
    // The imported file while Appraise reads it straight from the file (it held
    // more names than the text area takes); empty once names are typed or pasted.
    const std::filesystem::path& source_file() const { return source_file_; }
    QString status_text() const;
    // The refused lines of the last import or appraisal ("Line 4: Not a valid …"),
    // one a line; empty when none was refused.
    QString refused_text() const;
    // The table's texts: the header first, then one list of cell texts per row.
    std::vector<QStringList> table_texts() const;

    QPlainTextEdit* text_area() const { return text_; }
    QPushButton* import_button() const { return import_; }
    QPushButton* appraise_button() const { return appraise_; }
    QPushButton* export_button(std::string_view fmt) const;
    QProgressBar* progress_bar() const { return progress_; }
    QPushButton* add_button() const { return add_; }
    // "Open folder", shown once an export has written its file.
    QPushButton* open_folder_button() const { return open_folder_; }
    QString exported_folder() const { return exported_folder_; }
    // The tick box of each scored row (a checkable cell), in table order.
    std::vector<QTableWidgetItem*> row_ticks() const;
    // The results table (a tick column, then the six columns).
    QTableWidget* results_table() const { return table_; }
    RunControl* run_control() const { return run_; }

Q_SIGNALS:
    // Names were stored in the watchlist (its page shows them on its next refresh).
    void names_added(const QStringList& names);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void set_status(const QString& text);
    // Lists the first refused lines; `total` counts those not listed too.
    void show_refused(const std::vector<name_input::RefusedLine>& refused, std::size_t total = 0);
    // The file as the source, or text typed or pasted again.
    void use_file(const std::filesystem::path& file, std::uintmax_t size);
    void leave_file();
    void appraise_file();
    void export_every_row(std::string_view fmt, const std::filesystem::path& target);
    void draw_table();
    void clear_results();
    void update_add_button();

    BulkDialogOptions options_;
    std::vector<valuation::AppraisalResult> results_;
    std::filesystem::path source_file_;
    // The last appraisal from a file, whose every row the CSV and JSON exports
    // write (`results_` holds its best rows); none after one of the text.
    std::shared_ptr<const valuation::StreamAppraisal> file_run_;
    bool exporting_ = false;
    bool focus_scheduled_ = false;
    bool adding_ = false;
    // The lines the last import refused, and the text it put in the text area:
    // appraising that text unchanged lists them too.
    std::vector<name_input::RefusedLine> import_refused_;
    QString imported_text_;
    RunControl* run_ = nullptr;
    QLabel* refused_ = nullptr;
    QPushButton* add_ = nullptr;
    std::vector<QTableWidgetItem*> ticks_;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* appraise_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableWidget* table_ = nullptr;
    // Below the table where only the best rows are drawn.
    QLabel* more_ = nullptr;
    QPushButton* export_csv_ = nullptr;
    QPushButton* export_json_ = nullptr;
    QPushButton* export_pdf_ = nullptr;
    QPushButton* open_folder_ = nullptr;
    QString exported_folder_;
    void show_open_folder(const std::filesystem::path& written);
};

}  // namespace domain_quorvel::gui
