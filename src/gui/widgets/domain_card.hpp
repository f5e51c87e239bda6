#pragma once
// The result card of one availability check: name, status badge, score chip,
// registration details, estimated value, and the add/buy buttons.

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

#include "gui/widgets/colours.hpp"

namespace domain_quorvel::checker {
struct DomainCheckResult;
}
namespace domain_quorvel::valuation {
struct DomainScore;
}

class QLabel;
class QPushButton;

namespace domain_quorvel::gui {

struct DomainCardInput {
    QString domain;
    QString status;  // "available", "registered", or another status word
    QString registrar;
    QString creation_date;
    QString expiry_date;
    QString source;
    double check_time_ms = 0;
    QString problem;  // why a name gave no answer (an ERROR card's reason); shown under the name
    std::optional<double> score;            // 0-100
    std::optional<double> estimated_value;  // US dollars
    std::function<void(const QString& domain)> on_add_watchlist;
    std::function<void(const QString& domain)> on_buy;
};

// The card input of a lookup and (when scored) its score; callbacks left empty.
DomainCardInput card_input(const checker::DomainCheckResult& result, const valuation::DomainScore* score);

class DomainCard : public QFrame {
    Q_OBJECT
public:
    DomainCard(QWidget* parent, DomainCardInput input);

    // What the card shows, for tests and accessibility.
    QString domain_text() const;
    QString badge_text() const;
    QString score_text() const;       // empty without a score
    QString detail_text() const;      // empty without a detail row
    QString value_text() const;       // empty without an estimated value
    bool value_in_top_row() const;
    QLabel* badge_label() const { return badge_; }
    QLabel* score_label() const { return score_; }  // null without a score
    QLabel* domain_label() const { return domain_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* buy_button() const { return buy_; }

private:
    QLabel* domain_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* score_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* value_ = nullptr;
    bool value_in_top_row_ = false;
    QPushButton* add_ = nullptr;
    QPushButton* buy_ = nullptr;
};

}  // namespace domain_quorvel::gui
