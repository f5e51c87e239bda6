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
// column (-1) brings back the threat order. "Registered only" hides the rest.
class BrandVariantModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        COL_DOMAIN,
        COL_TYPE,
        COL_FAMILY,
        COL_SIMILARITY,
        COL_STATUS,
        COL_DNS,
        COL_ACTIONS,
        COLUMNS
    };

    explicit BrandVariantModel(QObject* parent = nullptr);

    // Shows `variants` in threat order; `resolved` when DNS was asked about them
    // (a name without an answer then reads "Not resolved", else "—").
    void set_variants(std::vector<generation::BrandVariant> variants, bool resolved = false);
    const std::vector<generation::BrandVariant>& rows() const { return rows_; }
    // Every variant of the last run, shown or hidden, in threat order.
    const std::vector<generation::BrandVariant>& all_rows() const { return threat_; }
    void set_registered_only(bool on);
    bool registered_only() const { return registered_only_; }

    // The status badge's text and its colour tokens (ink, fill).
    static QString badge_text(const generation::BrandVariant& variant);
    static std::pair<std::string_view, std::string_view> badge_colours(
        const generation::BrandVariant& variant);
    // The permutation family in words; an unknown one as it is.
    static QString family_text(const std::string& family);
    // What DNS said: "2 A · MX", "NS" (delegated, no address), "Not resolved" or "—".
    QString dns_text(const generation::BrandVariant& variant) const;
    // The records behind dns_text, one kind a line; empty when nothing resolved.
    static QString dns_details(const generation::BrandVariant& variant);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // rows_ from threat_: filtered, then sorted by the current column.
    void arrange();

    std::vector<generation::BrandVariant> threat_;  // the threat order, kept for sort(-1)
    std::vector<generation::BrandVariant> rows_;    // as shown
    bool resolved_ = false;
    bool registered_only_ = false;
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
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
    void set_checker_options(checker::CheckerOptions options) {
        checker_options_ = std::move(options);
    }

    QLineEdit* brand_entry() const { return entry_; }
    QPushButton* monitor_button() const { return monitor_; }
    TLDSelector* tld_selector() const { return tlds_; }
    QCheckBox* availability_box() const { return availability_; }
    // Monitor lists every permutation family, not only the monitor's own variants.
    QCheckBox* wide_box() const { return wide_; }
    // Monitor resolves every listed variant through DNS.
    QCheckBox* resolve_box() const { return resolve_; }
    QCheckBox* registered_only_box() const { return registered_only_; }
    // Picks the wide scan's dictionary file (a cancelled choice drops it).
    QPushButton* dictionary_button() const { return dictionary_button_; }
    void set_dictionary(const QString& path);
    QString dictionary() const { return dictionary_; }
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
    // After the status bar has shown the resolving progress: `done` of `total` names.
    void resolve_progress(int done, int total);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_lookup_progress(int checked, int total, bool waiting);
    void show_resolve_progress(int done, int total);
    // The empty-state line when no row is shown, and the table's height to suit.
    void show_rows_or_empty();
    void finish_run(std::vector<generation::BrandVariant> variants);
    void fail_run(const QString& message);
    void end_run();
    void fit_columns();
    void copy_selection() const;

    checker::CheckerOptions checker_options_;
    bool running_ = false;
    QString brand_;       // of the run under way
    int sorted_by_ = -1;  // the header's sort column (-1: the threat order)
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;  // of the run under way

    QLineEdit* entry_ = nullptr;
    QPushButton* monitor_ = nullptr;
    TLDSelector* tlds_ = nullptr;
    QCheckBox* availability_ = nullptr;
    QCheckBox* wide_ = nullptr;
    QCheckBox* resolve_ = nullptr;
    QCheckBox* registered_only_ = nullptr;
    QPushButton* dictionary_button_ = nullptr;
    QString dictionary_;
    QTableView* table_ = nullptr;
    BrandVariantModel* model_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* error_ = nullptr;
    RunControl* run_ = nullptr;
    int longest_domain_ = 0;  // the width of the longest name listed
    int checked_ = 0;         // names answered in the run under way
    int total_ = 0;           // names it looks up
    bool resolving_ = false;  // the run under way resolves through DNS
    int resolved_ = 0;        // names it has resolved
    int resolve_total_ = 0;   // names it resolves
};

}  // namespace domain_quorvel::gui
