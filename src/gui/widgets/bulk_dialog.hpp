#pragma once
// The bulk appraisal dialog: names from a file or pasted text, scored all at
// once on a worker thread, shown as a ranked table and exported as CSV, JSON
// or PDF into the export directory.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

#include "core/foundation/clock.hpp"
#include "core/valuation/bulk_appraisal.hpp"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

namespace domain_quorvel::gui {

struct BulkDialogOptions {
    // Asks for the file to import; an empty text when the user cancels.
    // Default: the system's file-open dialog ("CSV/Text", "All files").
    std::function<QString(QWidget* parent)> choose_import_file;
    // The time in export file names (and on the PDF cover). Default: the system clock.
    Clock clock;
};

class BulkAppraisalDialog : public QDialog {
    Q_OBJECT
public:
    // Application-modal, kept above `parent` (the main window); deletes itself
    // when closed, and an appraisal still running then delivers nothing.
    explicit BulkAppraisalDialog(QWidget* parent, BulkDialogOptions options = {});

    // The buttons' actions.
    void import_file();
    void appraise();
    // `fmt` is "csv", "json" or "pdf".
    void export_results(std::string_view fmt);

    // Keeps `results` (best first) and draws the table, as a finished appraisal does.
    void show_results(std::vector<valuation::AppraisalResult> results);

    const std::vector<valuation::AppraisalResult>& results() const { return results_; }
    QString status_text() const;
    // The table's texts: the header first, then one list of cell texts per row.
    std::vector<QStringList> table_texts() const;

    QPlainTextEdit* text_area() const { return text_; }
    QPushButton* import_button() const { return import_; }
    QPushButton* appraise_button() const { return appraise_; }
    QPushButton* export_button(std::string_view fmt) const;
    QProgressBar* progress_bar() const { return progress_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void set_status(const QString& text);
    void draw_table();

    BulkDialogOptions options_;
    std::vector<valuation::AppraisalResult> results_;
    bool focus_scheduled_ = false;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* appraise_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* table_ = nullptr;
    QVBoxLayout* table_layout_ = nullptr;
    QPushButton* export_csv_ = nullptr;
    QPushButton* export_json_ = nullptr;
    QPushButton* export_pdf_ = nullptr;
};

}  // namespace domain_quorvel::gui
