/*
 * Works out one name's resale figures from a typed purchase price. parse_price() reads the entry
 * and roi_colour() picks a colour for the return. The panel has a fixed input row above a
 * two-column grid of results. Each calculate() clears the grid and rebuilds it, either as a single
 * invalid-price message or as five label and value rows. add_row() records each value label under
 * its key so value_label() can find it.
 */
#include "gui/widgets/flip_panel.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <variant>

#include "core/foundation/money.hpp"
#include "core/valuation/flipper.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

namespace {

// Pixel sizes. The label, button and row-label widths are minimums that a longer text can exceed.
constexpr int INPUT_LABEL_WIDTH = 120;
constexpr int ENTRY_WIDTH = 120;
constexpr int CONTROL_HEIGHT = 32;
constexpr int BUTTON_WIDTH = 90;
constexpr int ROW_LABEL_WIDTH = 140;

// Result texts can be selected and copied.
void make_selectable(QLabel* label) {
    // Keyboard selection as well as mouse, and an I-beam cursor to show the text can be copied.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
}

}  // namespace

// Any reason parse_amount returns is dropped; the caller only learns that the text is not a price.
std::optional<double> parse_price(const QString& typed) {
    const auto read = money::parse_amount(typed.toStdString());
    if (const double* amount = std::get_if<double>(&read)) return *amount;
    return std::nullopt;
}

// For example 199.9 gives WARNING, 200 gives SUCCESS, 49.9 gives DANGER, and infinity gives
// SUCCESS.
std::string_view roi_colour(double roi_percent) {
    if (roi_percent >= 200) return theme::SUCCESS;
    if (roi_percent >= 50) return theme::WARNING;
    return theme::DANGER;
}

FlipCalculatorPanel::FlipCalculatorPanel(QWidget* parent, QString domain, double estimated_value)
    : QFrame(parent), domain_(std::move(domain)), estimated_value_(estimated_value) {
    setAttribute(Qt::WA_StyledBackground, true);
    style_only(this, QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                         .arg(qs(theme::BG_CARD), qs(theme::BORDER))
                         .arg(theme::RADIUS_MD));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_LG);
    column->setSpacing(0);

    auto* title = make_label(text("flip.title"), theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, this);
    column->addWidget(title);
    column->addSpacing(theme::PAD_SM);

    // Label, entry and button, from the left in both languages.
    auto* input = new QWidget(this);
    auto* input_row = new QHBoxLayout(input);
    input_row->setContentsMargins(0, 0, 0, 0);
    input_row->setSpacing(0);
    auto* price_label =
        make_label(text("flip.purchase_price"), theme::FONT_SMALL, theme::TEXT_SECONDARY, input);
    price_label->setMinimumWidth(INPUT_LABEL_WIDTH);  // wider when its text needs it
    price_ = new QLineEdit(input);
    price_->setPlaceholderText(text("flip.price_placeholder"));
    price_->setFont(token_font(theme::FONT_BODY));
    price_->setFixedSize(ENTRY_WIDTH, CONTROL_HEIGHT);
    price_->setAccessibleName(text("flip.purchase_price"));
    // Makes the label's mnemonic, if its text has one, move focus to the entry.
    price_label->setBuddy(price_);
    calculate_ = make_button(text("flip.calculate"), ButtonKind::primary, theme::FONT_SMALL, input);
    calculate_->setFixedHeight(CONTROL_HEIGHT);
    calculate_->setMinimumWidth(BUTTON_WIDTH);  // wider when its text needs it
    calculate_->setAccessibleName(text("flip.calculate"));
    input_row->addWidget(price_label);
    input_row->addSpacing(theme::PAD_XS);
    input_row->addWidget(price_);
    input_row->addSpacing(theme::PAD_SM);
    input_row->addWidget(calculate_);
    input_row->addStretch(1);
    column->addWidget(input);
    column->addSpacing(theme::PAD_SM);

    results_ = new QWidget(this);
    results_layout_ = new QGridLayout(results_);
    results_layout_->setContentsMargins(0, 0, 0, 0);
    results_layout_->setVerticalSpacing(1);
    results_layout_->setHorizontalSpacing(theme::PAD_XS);
    results_layout_->setColumnMinimumWidth(0, ROW_LABEL_WIDTH);
    results_layout_->setColumnStretch(1, 1);
    column->addWidget(results_);

    // The button and Enter in the entry run the same calculation.
    connect(calculate_, &QPushButton::clicked, this, [this] { calculate(); });
    connect(price_, &QLineEdit::returnPressed, this, [this] { calculate(); });
}

void FlipCalculatorPanel::calculate() {
    // values_ and message_ are reset together with the grid, so value_label() and message_label()
    // only report what this run shows.
    clear_layout(results_layout_);
    values_.clear();
    message_ = nullptr;

    const std::optional<double> price = parse_price(price_->text());
    if (!price) {
        message_ =
            make_label(text("flip.enter_valid_price"), theme::FONT_SMALL, theme::DANGER, results_);
        message_->setContentsMargins(0, theme::PAD_SM, 0, theme::PAD_SM);
        // The message starts at row 0 and spans both columns, because no figures are shown beside
        // it.
        results_layout_->addWidget(message_, 0, 0, 1, 2);
        return;
    }

    // Each calculation resells at the estimated value the panel was built with; only the price
    // changes between runs.
    const valuation::FlipAnalysis flip =
        valuation::FlipCalculator().calculate_roi(domain_.toStdString(), *price, estimated_value_);
    // Nothing paid: the colour of the profit, as an unbounded return would have.
    const std::string_view roi = roi_colour(valuation::has_cost(flip) ? flip.roi_percent
                                            : flip.profit > 0         ? INFINITY
                                                                      : 0.0);
    // Profit and return share the return's colour; the other rows use fixed text colours.
    add_row("flip.estimated_value", qs(money::format_whole_dollars(flip.estimated_value)),
            theme::TEXT_PRIMARY);
    add_row("flip.profit", qs(money::format_whole_dollars(flip.profit)), roi);
    add_row("flip.roi", qs(valuation::roi_text(flip)), roi);
    add_row("flip.suggested_listing", qs(money::format_whole_dollars(flip.suggested_listing)),
            theme::TEXT_PRIMARY);
    add_row("flip.breakeven", qs(valuation::breakeven_text(flip)), theme::TEXT_SECONDARY);
}

void FlipCalculatorPanel::add_row(std::string_view key, const QString& value,
                                  std::string_view colour) {
    // A label wider than its column (Arabic, larger fonts) widens the column,
    // so the values stay aligned.
    const int row = static_cast<int>(values_.size());
    auto* label = make_label(text(key) + QLatin1Char(':'), theme::FONT_SMALL, theme::TEXT_SECONDARY,
                             results_);
    // An amount keeps its sign and symbol in place inside the Arabic panel.
    auto* shown = make_label(isolated(value), theme::FONT_BODY_BOLD, colour, results_);
    // The accessible name is the row's label text, so a screen reader announces the value with its
    // meaning.
    shown->setAccessibleName(text(key));
    make_selectable(shown);
    results_layout_->addWidget(label, row, 0);
    results_layout_->addWidget(shown, row, 1);
    // Stored by its catalogue key, which value_label() searches.
    values_.emplace_back(std::string(key), shown);
}

QLabel* FlipCalculatorPanel::value_label(std::string_view key) const {
    // A linear search over at most five rows; it returns null before any successful calculation.
    for (const auto& [row_key, label] : values_)
        if (row_key == key) return label;
    return nullptr;
}

}  // namespace domain_quorvel::gui
