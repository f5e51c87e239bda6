#pragma once
// Everything the program can say about one name in one run: registration data,
// value, timeline, SEO figures, name servers, EPP codes, blacklist verdict,
// marketplace listings, recorded WHOIS changes, the flip calculator and prices,
// and a PDF report of the whole analysis. A free name gets a shorter layout
// headed by an availability notice.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/foundation/config.hpp"
#include "core/intelligence/aftermarket.hpp"
#include "core/intelligence/history.hpp"
#include "core/intelligence/seo_metrics.hpp"
#include "core/portfolio/whois_tracker.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/base_page.hpp"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace domain_quorvel::gui {

// What one analysis found, handed from its worker thread to the page.
struct IntelligenceAnalysis {
    intelligence::DomainHistory history;
    valuation::DomainScore score;
    config::TldPrice prices{};  // register and renew, US dollars
    std::string purchase_link;
    std::optional<intelligence::SEOMetrics> seo;
    std::vector<intelligence::AftermarketListing> listings;
    std::vector<portfolio::WhoisSnapshot> snapshots;  // newest first
    std::vector<portfolio::WhoisChange> changes;
};

class IntelligencePage : public BasePage {
    Q_OBJECT
public:
    IntelligencePage(QWidget* parent, DomainQuorvelApp* app);

    QWidget* main_entry() override;

    // Starts an analysis of the entry's name (Analyze button, Enter in the entry).
    void analyze();
    // Writes the report of the analysis on show to the export folder.
    void export_pdf();

    // How the page's availability lookup is made (the checker's defaults unless set).
    void set_checker_options(checker::CheckerOptions options) { checker_options_ = std::move(options); }

    QLineEdit* entry() const { return entry_; }
    QPushButton* analyze_button() const { return analyze_; }
    // The line under the entry that says why a name was not analysed.
    QLabel* error_label() const { return error_; }
    // After a report is written: its full path, and the button that opens its folder.
    QLabel* saved_label() const { return saved_; }
    QPushButton* open_folder_button() const { return open_folder_; }
    QWidget* results() const { return results_; }
    // A panel of the results by its name ("registration", "valuation", "timeline",
    // "seo", "name_servers", "epp_status", "blacklist", "aftermarket",
    // "whois_history", "flip", "purchase", "available", "export"); null when absent.
    QWidget* panel(const QString& name) const;
    const std::string& current_domain() const { return current_domain_; }
    bool running() const { return running_; }
    // The report last written, empty before the first.
    const std::filesystem::path& last_report() const { return last_report_; }

private:
    void show_results(IntelligenceAnalysis analysis);
    void fail(const QString& message);
    void finish_button();

    QWidget* add_card(QVBoxLayout* column, const QString& name, std::string_view border = {});
    QWidget* valuation_panel(const valuation::DomainScore& score);
    void add_registration_row(QWidget* results_row, const intelligence::DomainHistory& h);
    void add_timeline(QVBoxLayout* column, const intelligence::DomainHistory& h);
    void add_seo(QVBoxLayout* column, const std::optional<intelligence::SEOMetrics>& seo);
    void add_list_card(QVBoxLayout* column, const QString& name, std::string_view title_key,
                       const std::vector<std::string>& items);
    void add_blacklist(QVBoxLayout* column, const intelligence::DomainHistory& h);
    void add_marketplace(QVBoxLayout* column, const std::vector<intelligence::AftermarketListing>& listings);
    void add_whois_history(QVBoxLayout* column, const IntelligenceAnalysis& a);
    void add_tail(QVBoxLayout* column, const IntelligenceAnalysis& a);

    checker::CheckerOptions checker_options_;
    std::string current_domain_;
    bool running_ = false;

    // The last successful analysis: what the PDF is made of.
    std::optional<intelligence::DomainHistory> last_history_;
    std::optional<valuation::DomainScore> last_score_;
    std::optional<intelligence::SEOMetrics> last_seo_;
    std::vector<intelligence::AftermarketListing> last_listings_;
    std::vector<portfolio::WhoisSnapshot> last_snapshots_;
    std::filesystem::path last_report_;

    QLineEdit* entry_ = nullptr;
    QPushButton* analyze_ = nullptr;
    QLabel* error_ = nullptr;
    QPointer<QLabel> saved_;
    QPointer<QPushButton> open_folder_;
    QWidget* results_ = nullptr;
    QVBoxLayout* results_column_ = nullptr;
};

}  // namespace domain_quorvel::gui
