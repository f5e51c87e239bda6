#include "gui/shell/status_bar.hpp"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

#include "core/foundation/money.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

namespace {

std::string_view level_colour(const QString& level) {
    if (level == QLatin1String("success")) return theme::SUCCESS;
    if (level == QLatin1String("error")) return theme::DANGER;
    if (level == QLatin1String("warning")) return theme::WARNING;
    if (level == QLatin1String("active")) return theme::TEXT_PRIMARY;
    return theme::TEXT_SECONDARY;
}

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    setFixedHeight(36);
    setAttribute(Qt::WA_StyledBackground, true);
    style_only(this, QStringLiteral("background: %1; border: none; border-radius: 0;").arg(qs(theme::BG_CARD)));
    setAccessibleName(text("a11y.status_message"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::PAD_MD, 0, theme::PAD_MD, 0);
    row->setSpacing(theme::PAD_MD);

    // The message sits at the start of the line (right in Arabic); the progress
    // group at the right edge in both languages, so in Arabic it comes left of
    // the message.
    message_ = make_label(text("status_bar.ready"), theme::FONT_SMALL, theme::TEXT_SECONDARY, this);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A screen reader reads the whole message as the label's name, under the
    // description "Status message"; set_status announces each new one.
    message_->setAccessibleName(message_->text());
    message_->setAccessibleDescription(text("a11y.status_message"));
    // The message takes the line's free width and never widens the window; a
    // longer one is shortened in the middle (fit_message).
    message_->setMinimumWidth(1);
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message_->setAlignment(
        anchor());  // at the line's start in both languages, whatever the text's script
    message_->installEventFilter(this);
    full_text_ = message_->text();

    group_ = new QWidget(this);
    auto* group_row = new QHBoxLayout(group_);
    group_row->setContentsMargins(0, 0, 0, 0);
    group_row->setSpacing(theme::PAD_SM * 2);
    bar_ = new QProgressBar(group_);
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setFixedSize(300, 12);
    style_only(bar_, QStringLiteral("background: %1; border: none; border-radius: %2px;").arg(qs(theme::BG_ELEVATED)).arg(theme::PAD_XS),
               QStringLiteral("#self::chunk { background: %1; border-radius: %2px; }").arg(qs(theme::PRIMARY)).arg(theme::PAD_XS));
    counter_ = make_label(QString(), theme::FONT_SMALL, theme::TEXT_SECONDARY, group_);
    group_row->addWidget(bar_);
    group_row->addWidget(counter_);
    keep_left_to_right(group_);
    group_->hide();

    // A right-to-left row starts at the right: message there, group left of it.
    row->addWidget(message_, 1);
    row->addWidget(group_);
}

void StatusBar::set_status(const QString& text, const QString& level) {
    level_ = level;
    full_text_ = text;
    fit_message();
    style_only(message_, QStringLiteral("color: %1; background: transparent;").arg(qs(level_colour(level))));
    announce();
    Q_EMIT status_changed(text, level);
}

void StatusBar::show_progress(long long current, long long total) {
    if (!progress_shown_) {
        group_->show();
        progress_shown_ = true;
    }
    const double fraction = total > 0 ? static_cast<double>(current) / static_cast<double>(total) : 0.0;
    bar_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0));
    // Grouped as every other count the window shows: "1,204/8,870".
    counter_->setText(QString::fromStdString(money::format_number(static_cast<double>(current))) +
                      QLatin1Char('/') +
                      QString::fromStdString(money::format_number(static_cast<double>(total))));
    Q_EMIT progress_changed(current, total);
}

void StatusBar::hide_progress() {
    if (progress_shown_) {
        group_->hide();
        progress_shown_ = false;
    }
}

void StatusBar::announce() {
    message_->setAccessibleName(full_text_);  // sends NameChanged when it differs
    if (!QAccessible::isActive()) return;
    // Read out at once, as a notice, without taking the focus.
    QAccessibleEvent alert(message_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void StatusBar::fit_message() {
    const int room = message_->contentsRect().width();
    const QString shown =
        room > 1 ? QFontMetrics(message_->font()).elidedText(full_text_, Qt::ElideMiddle, room)
                 : full_text_;
    message_->setText(shown);
    message_->setToolTip(shown == full_text_ ? QString() : full_text_);
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == message_ && event->type() == QEvent::Resize) fit_message();
    return QFrame::eventFilter(watched, event);
}

QString StatusBar::counter() const { return counter_->text(); }
int StatusBar::progress_permille() const { return bar_->value(); }

}  // namespace domain_quorvel::gui
