/*
 * Builds floating notifications and the column that stacks them at the window's top right.
 * ToastManager::show creates the column on first use and adds a Toast at a fixed 320 px width. If
 * more than MAX_TOASTS toasts are then live, it dismisses the oldest, re-places the column and
 * schedules tidy_up, which hides the column once no toast is left. A toast closes through dismiss:
 * from its single-shot timer, its close button, Escape, or a click when it has an action. Each
 * destruction makes the manager re-place the column; toasts_ holds QPointers, so a destroyed toast
 * reads as null.
 */
#include "gui/shell/toast.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/timings.hpp"
#include "gui/ui.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

constexpr int TOAST_WIDTH = 320;
// The message wraps at 280 px, inside the 320 px toast less its 12 px padding on each side (296
// px).
constexpr int MESSAGE_WRAP = 280;
constexpr int COLUMN_RIGHT = 20;
constexpr int COLUMN_TOP = 60;

// Border and title colour of a level; "info" and any unknown level take PRIMARY.
std::string_view accent(const QString& level) {
    if (level == QLatin1String("success")) return theme::SUCCESS;
    if (level == QLatin1String("warning")) return theme::WARNING;
    if (level == QLatin1String("danger")) return theme::DANGER;
    return theme::PRIMARY;
}

}  // namespace

Toast::Toast(QWidget* parent, const QString& title, const QString& message, const QString& level,
             int display_ms, std::function<void()> on_click)
    : QFrame(parent),
      title_(title),
      message_(message),
      level_(level),
      display_ms_(display_ms),
      on_click_(std::move(on_click)) {
    setAttribute(Qt::WA_StyledBackground, true);
    // The focus colour is given by hand here. style_only adds the focus ring only to widgets that
    // already take Tab focus, and this frame takes focus only later, when it has an action.
    style_only(this,
               QStringLiteral("background: %1; border: 2px solid %2; border-radius: %3px;")
                   .arg(qs(theme::BG_CARD), qs(accent(level)))
                   .arg(theme::RADIUS_MD),
               QStringLiteral("#self:focus { border-color: %1; }").arg(qs(theme::BORDER_FOCUS)));
    setAccessibleName(title);
    setAccessibleDescription(message);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD_MD, theme::PAD_MD, theme::PAD_MD, theme::PAD_MD);
    column->setSpacing(theme::PAD_SM);

    auto* title_row = new QHBoxLayout;
    title_row->setSpacing(theme::PAD_SM);
    // A toast's texts start where the language reads from.
    const Qt::Alignment start = anchor();
    auto* title_label = make_label(title, theme::FONT_BODY_BOLD, accent(level), this);
    title_label->setAlignment(start);
    title_label->setWordWrap(true);
    title_label_ = title_label;
    title_row->addWidget(title_label, 1);
    auto* close = new QPushButton(QStringLiteral("x"), this);
    close->setFont(token_font(theme::FONT_SMALL));
    close->setFixedSize(24, 24);
    close->setCursor(Qt::PointingHandCursor);
    close->setAccessibleName(text("a11y.close_notification"));
    style_only(
        close,
        QStringLiteral("background: transparent; color: %1; border: none; border-radius: %2px;")
            .arg(qs(theme::TEXT_SECONDARY))
            .arg(theme::PAD_XS),
        QStringLiteral("#self:hover { background: %1; }").arg(qs(theme::BG_ELEVATED)));
    connect(close, &QPushButton::clicked, this, &Toast::dismiss);
    close_ = close;
    title_row->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(title_row);

    auto* message_label = make_label(message, theme::FONT_SMALL, theme::TEXT_PRIMARY, this);
    message_label->setWordWrap(true);
    message_label->setAlignment(start);
    message_label->setMaximumWidth(MESSAGE_WRAP);
    message_label_ = message_label;
    column->addWidget(message_label);

    if (on_click_) {
        // The frame and the message carry the click action; the title and the
        // close button do not.
        setCursor(Qt::PointingHandCursor);
        message_label->setCursor(Qt::PointingHandCursor);
        title_label->setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::StrongFocus);
        // With an action, the description becomes the filled "a11y.toast_enter" text in place of
        // the plain message.
        setAccessibleDescription(filled_text("a11y.toast_enter", {{"message", message}}));
        installEventFilter(this);
        message_label->installEventFilter(this);
        // A label lets a click it ignores through to its parent, the frame: the
        // title keeps its clicks to itself.
        title_label->installEventFilter(this);
    }

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // Precise: a coarse timer may fire up to 5% late, after the manager's
    // tidy-up (display time + 500 ms), which would then keep the column.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &Toast::dismiss);
    // delay_ms scales the display time for tests; with the default 8000 ms and scale 1 the toast
    // closes after 8 s.
    timer_->start(delay_ms(display_ms));
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    const bool mouse = event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseButtonDblClick;
    // Every press, release and double click on the title is swallowed, so none reaches the frame
    // as a click.
    if (mouse && watched == title_label_) return true;
    // Only a left-button release on the frame or the message counts as the click; presses pass on
    // unchanged.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (watched == this || watched == message_label_)) {
        click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void Toast::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (on_click_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        click();
        return;
    }
    if (key == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Toast::click() {
    // dismissed_ keeps a second click, such as Enter right after a mouse click, from running the
    // action twice.
    if (dismissed_ || !on_click_) return;
    auto action = on_click_;
    action();
    dismiss();
}

void Toast::dismiss() {
    // The timer, the close button and a click may all reach here; only the first hides the toast
    // and schedules its deletion.
    if (dismissed_) return;
    dismissed_ = true;
    if (timer_) timer_->stop();
    // Hiding at once frees the toast's place in the column's layout before deleteLater destroys
    // it.
    hide();
    deleteLater();
}

ToastManager::ToastManager(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

void ToastManager::place_column() {
    if (!column_) {
        column_ = new QWidget(window_);
        column_->setAttribute(Qt::WA_TranslucentBackground, true);
        column_->setObjectName(QStringLiteral("toastColumn"));
        // Toasts stay at the top right in both languages (placed by hand below);
        // their texts read in the window's direction.
        auto* stack = new QVBoxLayout(column_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(theme::PAD_SM);
        // SetFixedSize keeps the column exactly as big as its toasts, so adjustSize shrinks it
        // when one goes.
        stack->setSizeConstraint(QLayout::SetFixedSize);
    }
    if (!placed_) {
        column_->show();
        placed_ = true;
    }
    column_->adjustSize();
    // With 320 px toasts in a 1200 px window, the column's left edge lands at 1200 − 20 − 320 =
    // 860, its top at 60.
    column_->move(window_->width() - COLUMN_RIGHT - column_->width(), COLUMN_TOP);
    column_->raise();
}

Toast* ToastManager::show(const QString& title, const QString& message, const QString& level,
                          int display_ms, std::function<void()> on_click) {
    place_column();
    auto* toast = new Toast(column_, title, message, level, display_ms, std::move(on_click));
    toast->setFixedWidth(TOAST_WIDTH);
    column_->layout()->addWidget(toast);
    toast->show();
    // After a toast's destruction the column is measured again on a later event-loop turn, and
    // only while placed, so a column hidden by tidy_up stays hidden.
    connect(toast, &QObject::destroyed, this, [this] {
        if (column_)
            QTimer::singleShot(0, this, [this] {
                if (placed_) place_column();
            });
    });

    toasts_.push_back(toast);
    // Destroyed and dismissed toasts are dropped before counting; a sixth live toast makes the
    // front one, the oldest, go.
    std::erase_if(toasts_, [](const QPointer<Toast>& t) { return t.isNull() || t->dismissed(); });
    if (static_cast<int>(toasts_.size()) > MAX_TOASTS) {
        toasts_.front()->dismiss();
        toasts_.erase(toasts_.begin());
    }
    place_column();

    // The tidy-up waits for the display time + 500 ms, but at least 9 s. For 8000 ms that is 9000
    // ms; for 12000 ms it is 12500 ms. Each show schedules its own.
    QTimer::singleShot(delay_ms(std::max(display_ms + 500, 9000)), Qt::PreciseTimer, this,
                       &ToastManager::tidy_up);
    return toast;
}

void ToastManager::tidy_up() {
    std::erase_if(toasts_, [](const QPointer<Toast>& t) { return t.isNull() || t->dismissed(); });
    // The column hides only when no live toast remains; the next show places it again.
    if (toasts_.empty() && placed_) {
        column_->hide();
        placed_ = false;
    }
}

std::vector<Toast*> ToastManager::live() const {
    std::vector<Toast*> out;
    for (const auto& t : toasts_)
        if (!t.isNull() && !t->dismissed()) out.push_back(t.data());
    return out;
}

bool ToastManager::column_placed() const { return placed_; }

bool ToastManager::eventFilter(QObject* watched, QEvent* event) {
    // The column keeps its corner when the window is resized.
    if (watched == window_ && event->type() == QEvent::Resize && placed_) place_column();
    return QObject::eventFilter(watched, event);
}

}  // namespace domain_quorvel::gui
