/*
 * Turns one availability check into a result card. card_input() copies a DomainCheckResult, and
 * its score when there is one, into a DomainCardInput. The DomainCard constructor stacks up to
 * three rows from that input: a top row with the name, the badge and, when present, the value and
 * score chip; an optional detail line; and a button row. The value label goes into the top row or
 * the detail row depending on which detail fields exist. The accessors read back the built labels
 * and return empty text for a label the input never called for.
 */
#include "gui/widgets/domain_card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "core/checker/checker.hpp"
#include "core/foundation/money.hpp"
#include "core/i18n/i18n.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/ui.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

// A lookup that found no date may hand over the word "None"; it is no date.
bool has_date(const QString& date) { return !date.isEmpty() && date != QLatin1String("None"); }

// Formats with no decimal places; the score chip and the check time both go through it.
QString whole(double value) { return QString::fromStdString(money::format_number(value, 0, false)); }

// A small rounded label: badge and score chip.
QLabel* make_pill(const QString& label, std::string_view ink, std::string_view fill, QWidget* parent) {
    // A space on each side keeps the text off the pill's rounded ends.
    auto* pill = new QLabel(QLatin1Char(' ') + label + QLatin1Char(' '), parent);
    pill->setFont(token_font(theme::FONT_SMALL));
    style_only(pill, QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 2px 2px;")
                         .arg(qs(ink), qs(fill))
                         .arg(theme::PAD_XS));
    // Selectable so the badge or score can be copied; the label takes no other interaction.
    pill->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return pill;
}

// A transparent row of the card, packed in the reading direction.
QHBoxLayout* add_row(QWidget* card, QVBoxLayout* column, int top, int bottom) {
    // Each call appends a new child row under the earlier ones, so the order of the calls fixes
    // the card's top-to-bottom order; `top` and `bottom` are the row's own vertical padding.
    auto* row = new QWidget(card);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(theme::PAD_LG, top, theme::PAD_LG, bottom);
    layout->setSpacing(theme::PAD_SM);
    column->addWidget(row);
    return layout;
}

}  // namespace

// The score, the estimated value and both callbacks stay empty when `score` is null, so the card
// then builds no score chip, no value label and no buttons.
DomainCardInput card_input(const checker::DomainCheckResult& result, const valuation::DomainScore* score) {
    DomainCardInput input;
    input.domain = QString::fromStdString(result.domain);
    input.status = qs(checker::to_string(result.status));
    input.registrar = QString::fromStdString(result.registrar);
    input.creation_date = QString::fromStdString(result.creation_date);
    input.expiry_date = QString::fromStdString(result.expiry_date);
    input.source = QString::fromStdString(result.source);
    input.check_time_ms = result.check_time_ms;
    // Only an ERROR result carries its message, so no other status can produce the problem line.
    if (result.status == checker::DomainStatus::ERROR)
        input.problem = QString::fromStdString(result.error_message);
    if (score != nullptr) {
        input.score = score->total_score;
        input.estimated_value = score->estimated_value_usd;
    }
    return input;
}

DomainCard::DomainCard(QWidget* parent, DomainCardInput input) : QFrame(parent) {
    // Without this attribute a QFrame subclass does not paint the stylesheet background.
    setAttribute(Qt::WA_StyledBackground, true);
    style_only(this, QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                         .arg(qs(theme::BG_CARD), qs(theme::BORDER))
                         .arg(theme::RADIUS_MD));
    setAccessibleName(input.domain);

    auto* column = new QVBoxLayout(this);
    // The column has no margins or spacing of its own; all padding comes from each row's add_row
    // arguments.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top row: the name where the line starts; value, score chip and badge at its end.
    auto* top = add_row(this, column, theme::PAD_MD, theme::PAD_SM);
    domain_ = make_label(input.domain, theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, this);
    domain_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    domain_->setAlignment(anchor());
    // Stretch 1 lets the name take the spare width and pushes every later widget to the row's far
    // end.
    top->addWidget(domain_, 1);

    // The status is matched case-insensitively: "Registered" gets the registered badge. Any other
    // word, such as "error", is shown upper-cased in the warning colours.
    const QString status = input.status.toLower();
    if (status == QLatin1String("available")) {
        badge_ = make_pill(text("domain_card.available"), theme::SUCCESS, theme::SUCCESS_BG, this);
    } else if (status == QLatin1String("registered")) {
        badge_ = make_pill(text("domain_card.registered"), theme::DANGER, theme::DANGER_BG, this);
    } else {
        badge_ = make_pill(input.status.toUpper(), theme::WARNING, theme::WARNING_BG, this);
    }
    // The chip is created here but added to the row only at the end, after the value label. Its
    // colour follows _score_color: a score of 72 gets SCORE_HIGH, 55 gets SCORE_MED.
    if (input.score) {
        score_ = make_pill(text("domain_card.score") + QStringLiteral(": ") + isolated(whole(*input.score)),
                           _score_color(*input.score), theme::BG_ELEVATED, this);
    }

    // Detail row: registrar, dates and where the answer came from.
    const bool created = has_date(input.creation_date);
    // A date of "None" or an empty date counts as absent, so it creates no row and no
    // "created"/"expires" part.
    const bool expires = has_date(input.expiry_date);
    QHBoxLayout* details = nullptr;
    // A source and check time on their own never open the detail row; they are appended only when
    // a registrar or a date is already there.
    if (!input.registrar.isEmpty() || created || expires) {
        QStringList parts;
        if (!input.registrar.isEmpty()) parts << text("domain_card.registrar") + QStringLiteral(": ") + isolated(input.registrar);
        // Only the first ten characters are kept, which drops anything after a date-only form.
        if (created) parts << text("domain_card.created") + QStringLiteral(": ") + isolated(input.creation_date.left(10));
        if (expires) parts << text("domain_card.expires") + QStringLiteral(": ") + isolated(input.expiry_date.left(10));
        if (!input.source.isEmpty())
            parts << isolated(
                input.source + QStringLiteral(" | ") +
                filled_text("words.milliseconds", {{"value", whole(input.check_time_ms)}}));
        // Rows are appended in call order, so the detail row sits between the top row and the
        // buttons.
        details = add_row(this, column, 0, theme::PAD_SM);
        detail_ = make_label(parts.join(QStringLiteral("  |  ")), theme::FONT_SMALL, theme::TEXT_SECONDARY, this);
        detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detail_->setAlignment(anchor());
        // The word wrap keeps a long details line from widening the card on a narrow page.
        detail_->setWordWrap(true);  // a narrow page wraps the details instead of widening the card
        details->addWidget(detail_, 1);
    }

    // The problem line replaces the detail row only when no detail row was built; an ERROR result
    // that has a registrar or a date shows its details instead.
    if (!input.problem.isEmpty() && details == nullptr) {
        details = add_row(this, column, 0, theme::PAD_SM);
        detail_ =
            make_label(in_own_direction(input.problem), theme::FONT_SMALL, theme::WARNING, this);
        detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detail_->setAlignment(anchor());
        detail_->setWordWrap(true);
        details->addWidget(detail_, 1);
    }

    if (input.estimated_value) {
        value_ = make_label(text("domain_card.est_value") + QLatin1Char(' ') +
                                isolated(QString::fromStdString(money::format_whole_dollars(*input.estimated_value))),
                            theme::FONT_SMALL, theme::PRIMARY, this);
        value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The value stays in the top row unless the detail row opens with a registrar or a
        // creation date. With no registrar, a creation date of "None" and an expiry date set, the
        // detail row exists but the value still goes to the top row.
        value_in_top_row_ = details == nullptr || (input.registrar.isEmpty() && !created);
        (value_in_top_row_ ? top : details)->addWidget(value_);
    }
    // Added after the value, so the top row reads name, value, score, badge.
    if (score_ != nullptr) top->addWidget(score_);
    top->addWidget(badge_);

    // Button row: always there, holding the buttons whose callbacks were given.
    auto* buttons = add_row(this, column, 0, theme::PAD_MD);
    // The button keeps its own copies of the callback and the domain, so a click hands the
    // callback this card's name even after `input` is gone.
    const auto add_button = [&](const char* key, std::function<void(const QString&)> callback) {
        auto* button = make_button(text(key), ButtonKind::plain, theme::FONT_SMALL, this);
        // 130 wide, or as wide as a longer (translated) text needs.
        button->setFixedHeight(28);
        button->setMinimumWidth(130);
        button->setAccessibleName(button->text() + QLatin1Char(' ') + input.domain);
        connect(button, &QPushButton::clicked, this,
                [callback = std::move(callback), domain = input.domain] { callback(domain); });
        buttons->addWidget(button);
        return button;
    };
    // A button is built only for a callback that was given; add_ and buy_ stay null otherwise.
    if (input.on_add_watchlist) add_ = add_button("domain_card.add_watchlist", std::move(input.on_add_watchlist));
    if (input.on_buy) buy_ = add_button("domain_card.buy_domain", std::move(input.on_buy));
    // The trailing stretch packs the buttons at the row's start instead of spreading them out.
    buttons->addStretch(1);
}

// domain_ and badge_ are always created in the constructor, so these two accessors need no null
// check; the others may find no label.
QString DomainCard::domain_text() const { return domain_->text(); }
QString DomainCard::badge_text() const { return badge_->text(); }
QString DomainCard::score_text() const { return score_ != nullptr ? score_->text() : QString(); }
QString DomainCard::detail_text() const { return detail_ != nullptr ? detail_->text() : QString(); }
QString DomainCard::value_text() const { return value_ != nullptr ? value_->text() : QString(); }
bool DomainCard::value_in_top_row() const { return value_in_top_row_; }

}  // namespace domain_quorvel::gui
