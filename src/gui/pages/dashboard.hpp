#pragma once
// The first page: a quick check of one name with its value, the watchlist's
// figures (reloaded whenever the page is shown) and shortcuts to other pages.

#include <QString>

#include <map>
#include <memory>

#include "gui/base_page.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace domain_quorvel {
class BackgroundTask;
}

namespace domain_quorvel::gui {

class DomainCard;

class DashboardPage : public BasePage {
    Q_OBJECT
public:
    DashboardPage(QWidget* parent, DomainQuorvelApp* app);

    void on_enter() override;
    QWidget* main_entry() override;

    // The quick check of the entry's name (Check button, Enter). A check asked
    // while another runs replaces it: the older one is stopped and its answer
    // never shows.
    void quick_check();
    void _load_stats();

    QLineEdit* entry() const { return entry_; }
    QComboBox* tld_menu() const { return tld_; }
    QPushButton* check_button() const { return check_; }
    DomainCard* result_card() const { return card_; }
    // The line under the entry that says why a name was not looked up.
    QLabel* error_label() const { return error_; }
    QLabel* stat_label(const QString& key) const;

private:
    void show_result(const struct QuickCheck& check);
    void show_problem(const QString& problem);

    QLineEdit* entry_ = nullptr;
    QComboBox* tld_ = nullptr;
    QPushButton* check_ = nullptr;
    QLabel* error_ = nullptr;
    std::weak_ptr<BackgroundTask> running_;
    unsigned run_id_ = 0;  // the newest quick check; answers of older ones are dropped
    QVBoxLayout* result_area_ = nullptr;
    DomainCard* card_ = nullptr;
    std::map<QString, QLabel*> stats_;
};

}  // namespace domain_quorvel::gui
