/*
 * Builds the chip for one tag: a rounded frame tinted with the tag's colour at low alpha, a dot in
 * the full colour, the tag's name and, only when a delete callback is given, an "x". Both labels
 * come from chip_label, which makes a ClickLabel only when it gets a callback, so a chip without
 * on_click has a plain name that ignores clicks. Each chip callback is wrapped in a lambda that
 * holds a copy of the tag and passes it on, so the caller learns which chip was pressed.
 */
#include "gui/widgets/tag_chip.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <utility>

#include "gui/ui.hpp"
#include "gui/widgets/colours.hpp"

namespace domain_quorvel::gui {

namespace {

// A label that answers a left click.
class ClickLabel : public QLabel {
public:
    ClickLabel(const QString& text, std::function<void()> on_click, QWidget* parent)
        : QLabel(text, parent), on_click_(std::move(on_click)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Only a left press is taken and fires the callback; every other button gets QLabel's own
    // handling.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            event->accept();
            on_click_();
            return;
        }
        QLabel::mousePressEvent(event);
    }

private:
    std::function<void()> on_click_;
};

QLabel* chip_label(const QString& text, std::function<void()> on_click, QWidget* parent) {
    QLabel* label = on_click ? new ClickLabel(text, std::move(on_click), parent) : new QLabel(text, parent);
    label->setFont(token_font(theme::FONT_SMALL));
    style_only(label, QStringLiteral("color: %1; background: transparent;").arg(qs(theme::TEXT_PRIMARY)));
    return label;
}

}  // namespace

TagChip::TagChip(QWidget* parent, const QString& tag, std::optional<QString> colour, Callback on_delete,
                 Callback on_click)
    : QFrame(parent), tag_(tag), colour_(colour ? *colour : qs(_get_tag_color(tag.toStdString()))) {
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(24);
    // The background is the chip colour at alpha 0.19, so the dot, drawn at full strength, stands
    // out against it.
    const QString fill = QString::fromStdString(_hex_with_alpha(colour_.toStdString(), 0.19));
    style_only(this, QStringLiteral("background: %1; border: none; border-radius: %2px;").arg(fill).arg(theme::RADIUS_SM));
    setAccessibleName(tag);
    keep_left_to_right(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::PAD_XS, 0, theme::PAD_XS, 0);
    row->setSpacing(0);

    auto* dot = new QFrame(this);
    dot->setAttribute(Qt::WA_StyledBackground, true);
    dot->setFixedSize(8, 8);
    // A radius of half the 8-pixel size turns the dot into a circle.
    style_only(dot, QStringLiteral("background: %1; border: none; border-radius: 4px;").arg(colour_));
    row->addWidget(dot);
    row->addSpacing(2);

    std::function<void()> click;
    // The tag is copied into the lambda, so the click callback gets this chip's tag even though
    // the label's own callback takes no arguments.
    if (on_click) click = [on_click = std::move(on_click), tag] { on_click(tag); };
    name_ = chip_label(tag, std::move(click), this);
    row->addWidget(name_);

    if (on_delete) {
        row->addSpacing(theme::PAD_XS);
        delete_ = chip_label(QStringLiteral("x"), [on_delete = std::move(on_delete), tag] { on_delete(tag); }, this);
        delete_->setFixedWidth(16);
        delete_->setAlignment(Qt::AlignCenter);
        // The translated word is joined with the tag, so the "x" of each chip has a distinct
        // accessible name.
        delete_->setAccessibleName(text("tags.remove") + QLatin1Char(' ') + tag);
        row->addWidget(delete_);
    }
}

}  // namespace domain_quorvel::gui
