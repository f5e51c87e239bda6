#pragma once
// Lists the look-alike names of a brand, optionally looks up which are taken,
// and shows them in a table ordered by threat, each with a Watch action that
// puts the name on the watchlist in one click.

#include <QAbstractTableModel>
#include <QString>

#include <string_view>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/generation/brand_monitor.hpp"
#include "gui/base_page.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace domain_quorvel::gui {

class TLDSelector;

// Registered look-alikes first, then those not looked up, then free ones (the core's order).
using generation::threat_order;

// The colour token of a similarity: DANGER from 85, WARNING from 70, else TEXT_SECONDARY.
std::string_view similarity_colour(double similarity);

// The rows of the table. Sorting by a column reorders them; sorting by no
// column (-1) brings back the threat order.
class BrandVariantModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COL_DOMAIN, COL_TYPE, COL_SIMILARITY, COL_STATUS, COL_ACTIONS, COLUMNS };

    explicit BrandVariantModel(QObject* parent = nullptr);

    // Shows `variants` in threat order.
    void set_variants(std::vector<generation::BrandVariant> variants);
    const std::vector<generation::BrandVariant>& rows() const { return rows_; }

    // The status badge's text and its colour tokens (ink, fill).
    static QString badge_text(const generation::BrandVariant& variant);
    static std::pair<std::string_view, std::string_view> badge_colours(const generation::BrandVariant& variant);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<generation::BrandVariant> threat_;  // the threat order, kept for sort(-1)
    std::vector<generation::BrandVariant> rows_;    // as shown
};

class RunControl;

class BrandMonitorPage : public BasePage {
    Q_OBJECT
public:
    BrandMonitorPage(QWidget* parent, DomainQuorvelApp* app);

    QWidget* main_entry() override;

    // A run (Monitor button, Enter in the entry).
    void monitor();
    // Puts `domain` on the watchlist with the tag "brand-monitor" (a row's Watch).
    void watch(const QString& domain);
    // How the page's lookups are made (the checker's defaults unless set; tests
    // pass a clock that does not wait for the rate limits).
    void set_checker_options(checker::CheckerOptions options) { checker_options_ = std::move(options); }

    QLineEdit* brand_entry() const { return entry_; }
    QPushButton* monitor_button() const { return monitor_; }
    TLDSelector* tld_selector() const { return tlds_; }
    QCheckBox* availability_box() const { return availability_; }
    QTableView* table() const { return table_; }
    BrandVariantModel* model() const { return model_; }
    QLabel* empty_label() const { return empty_; }
    // Under the entry: why the typed text cannot be monitored; hidden when it can.
    QLabel* error_line() const { return error_; }
    RunControl* run_control() const { return run_; }
    bool running() const { return running_; }
    // Where a row's Watch button is drawn, in the table's viewport.
    QRect watch_button_rect(int row) const;

Q_SIGNALS:
    // After the status bar has shown the look-up progress: `checked` of `total`
    // names answered; `waiting` while the rate limit holds the next lookup back.
    void lookup_progress(int checked, int total, bool waiting);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_lookup_progress(int checked, int total, bool waiting);
    void finish_run(std::vector<generation::BrandVariant> variants);
    void fail_run(const QString& message);
    void end_run();
    void fit_columns();
    void copy_selection() const;

    checker::CheckerOptions checker_options_;
    bool running_ = false;
    QString brand_;  // of the run under way
    int sorted_by_ = -1;  // the header's sort column (-1: the threat order)
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;  // of the run under way

    QLineEdit* entry_ = nullptr;
    QPushButton* monitor_ = nullptr;
    TLDSelector* tlds_ = nullptr;
    QCheckBox* availability_ = nullptr;
    QTableView* table_ = nullptr;
    BrandVariantModel* model_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* error_ = nullptr;
    RunControl* run_ = nullptr;
    int checked_ = 0;  // names answered in the run under way
    int total_ = 0;    // names it looks up
};

}  // namespace domain_quorvel::gui
