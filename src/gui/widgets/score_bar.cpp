/*
 * A horizontal bar for a score. It is laid out as an optional caption, a fixed-size track with a
 * fill frame placed inside it by hand, and an optional value label. set_value() clamps the value
 * and sizes the fill in proportion to maximum_. It colours the fill and the number with the score
 * colour and updates the accessible description. The constructor calls set_value() last, once the
 * track and label exist.
 */
#include "gui/widgets/score_bar.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "core/foundation/money.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/colours.hpp"

namespace domain_quorvel::gui {

namespace {

// Rounded corners no larger than half the block, so a thin fill stays a block.
QString block_rules(const QString& fill, int width, int height) {
    // A fill 3 px wide gets a radius of at most 1, so its corners never round away the whole
    // block.
    const int radius = std::min({theme::PAD_XS, width / 2, height / 2});
    return QStringLiteral("background: %1; border: none; border-radius: %2px;").arg(fill).arg(radius);
}

}  // namespace

ScoreBar::ScoreBar(QWidget* parent, const QString& label, double value, double maximum, int bar_width,
                   int bar_height, bool show_label, bool show_value)
    : QWidget(parent), maximum_(maximum), bar_width_(bar_width) {
    // The bar fills from its left edge in both languages.
    keep_left_to_right(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::PAD_SM);

    if (show_label && !label.isEmpty()) {
        auto* caption = make_label(label, theme::FONT_SMALL, theme::TEXT_PRIMARY, this);
        // AlignAbsolute keeps the caption on the left even in a right-to-left layout; the fixed
        // width lines up stacked bars.
        caption->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        caption->setFixedWidth(120);
        row->addWidget(caption);
    }

    track_ = new QFrame(this);
    track_->setAttribute(Qt::WA_StyledBackground, true);
    track_->setFixedSize(bar_width, bar_height);
    style_only(track_, block_rules(qs(theme::BG_ELEVATED), bar_width, bar_height));
    // A child of the track, outside any layout, so only set_value()'s setGeometry decides its
    // size.
    fill_ = new QFrame(track_);
    fill_->setAttribute(Qt::WA_StyledBackground, true);
    row->addWidget(track_);

    if (show_value) {
        value_label_ = make_label(QStringLiteral("0"), theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, this);
        value_label_->setFixedWidth(40);
        row->addWidget(value_label_);
    }
    row->addStretch(1);
    setAccessibleName(label);
    // Called last because it needs track_ for the height and value_label_ for the text.
    set_value(value);
}

void ScoreBar::set_value(double value) {
    // With a maximum of zero or below, every value clamps to 0.
    value_ = std::clamp(value, 0.0, std::max(maximum_, 0.0));
    const double fraction = maximum_ > 0 ? value_ / maximum_ : 0.0;
    // With bar_width_ 200, maximum 100 and value 37.5, the fraction is 0.375 and the fill 75 px; a
    // value of 0 still draws a 1 px sliver.
    const int width = std::max(1, static_cast<int>(std::floor(bar_width_ * fraction)));
    const int height = track_->height();
    // Coloured from the clamped value.
    colour_ = qs(_score_color(value_));
    fill_->setGeometry(0, 0, width, height);
    style_only(fill_, block_rules(colour_, width, height));
    const QString shown = QString::fromStdString(money::format_number(value_, 0, false));
    if (value_label_ != nullptr) {
        value_label_->setText(shown);
        style_only(value_label_, QStringLiteral("color: %1; background: transparent;").arg(colour_));
    }
    // The accessible description carries the same whole-number text, even without a value label.
    setAccessibleDescription(shown);
}

int ScoreBar::fill_width() const { return fill_->width(); }

QString ScoreBar::value_text() const { return value_label_ != nullptr ? value_label_->text() : QString(); }

}  // namespace domain_quorvel::gui
