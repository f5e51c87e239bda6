#pragma once
// The flip calculator panel: asks for a purchase price and shows the resale
// figures of one name (estimated value, profit, return, asking price and
// break-even months). Pages embed it in their results or show it in a small
// window of its own.

#include <QFrame>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;

namespace domain_quorvel::gui {

// The purchase price as typed, read as every price entry reads it
// (money::parse_amount: "$1,250.50" is 1250.5). Nothing for a text that is no
// price, a negative one included.
std::optional<double> parse_price(const QString& typed);

// The colour of a return in percent: SUCCESS from 200, WARNING from 50, else DANGER.
std::string_view roi_colour(double roi_percent);

class FlipCalculatorPanel : public QFrame {
    Q_OBJECT
public:
    // `estimated_value` (US dollars) is the value every calculation resells at.
    explicit FlipCalculatorPanel(QWidget* parent, QString domain, double estimated_value = 0.0);

    // Reads the price entry and shows the figures, or the invalid-price message
    // (the calculate button and Enter in the entry do this).
    void calculate();

    const QString& domain() const { return domain_; }
    double estimated_value() const { return estimated_value_; }
    QLineEdit* price_entry() const { return price_; }
    QPushButton* calculate_button() const { return calculate_; }
    // The shown value of a result row by its label key ("flip.profit", ...);
    // null while the row is not shown.
    QLabel* value_label(std::string_view key) const;
    // The invalid-price message; null while it is not shown.
    QLabel* message_label() const { return message_; }

private:
    void add_row(std::string_view key, const QString& value, std::string_view colour);

    QString domain_;
    double estimated_value_;
    QLineEdit* price_ = nullptr;
    QPushButton* calculate_ = nullptr;
    QWidget* results_ = nullptr;
    QGridLayout* results_layout_ = nullptr;  // label and value columns
    QLabel* message_ = nullptr;
    std::vector<std::pair<std::string, QLabel*>> values_;  // the shown rows' values by key
};

}  // namespace domain_quorvel::gui
