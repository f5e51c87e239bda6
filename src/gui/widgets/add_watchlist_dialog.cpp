#include "gui/widgets/add_watchlist_dialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "gui/timings.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

namespace {

// A caption over a control, anchored by direction.
QLabel* caption(const char* key, QWidget* buddy, QWidget* parent) {
    auto* label = make_label(text(key), theme::FONT_SMALL, theme::TEXT_SECONDARY, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(label->text());
    return label;
}

QLineEdit* make_entry(const char* placeholder_key, QWidget* parent) {
    auto* entry = new QLineEdit(parent);
    entry->setFont(token_font(theme::FONT_BODY));
    entry->setFixedHeight(36);
    entry->setPlaceholderText(text(placeholder_key));
    return entry;
}

}  // namespace

AddToWatchlistDialog::AddToWatchlistDialog(QWidget* parent, const QString& domain,
                                           std::function<void(const WatchlistDialogResult&)> on_save)
    : QDialog(parent), domain_(domain), on_save_(std::move(on_save)) {
    setWindowTitle(text("dialogs.add_watchlist"));
    setFixedSize(420, 450);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground, true);
    style_only(this, QStringLiteral("background: %1;").arg(qs(theme::BG_SURFACE)));
    setAccessibleName(windowTitle());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_XL, theme::PAD_XL, theme::PAD_XL);
    column->setSpacing(0);

    column->addWidget(make_label(text("dialogs.add_watchlist"), theme::FONT_SUBHEAD, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_MD);
    auto* name = make_label(text("dialogs.domain_label") + QLatin1Char(' ') + domain, theme::FONT_BODY_BOLD,
                            theme::PRIMARY, this);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name);
    column->addSpacing(theme::PAD_LG);

    priority_ = new QSlider(Qt::Horizontal, this);
    priority_->setRange(1, 5);
    priority_->setSingleStep(1);
    priority_->setPageStep(1);
    priority_->setTickInterval(1);
    priority_->setTickPosition(QSlider::TicksBelow);
    priority_->setValue(3);
    priority_->setMinimumWidth(300);
    QPalette dark = priority_->palette();  // the groove and handle in the window's colours
    dark.setColor(QPalette::Button, colour(theme::BG_ELEVATED));
    dark.setColor(QPalette::Window, colour(theme::TEXT_MUTED));  // ticks and outlines are drawn darker than this
    dark.setColor(QPalette::Base, colour(theme::BG_ELEVATED));
    dark.setColor(QPalette::Highlight, colour(theme::PRIMARY));
    dark.setColor(QPalette::WindowText, colour(theme::TEXT_SECONDARY));
    priority_->setPalette(dark);
    // 1 (highest) stays at the left in both languages, like the caption reads.
    keep_left_to_right(priority_);
    column->addWidget(caption("dialogs.priority", priority_, this));
    column->addSpacing(theme::PAD_SM);
    column->addWidget(priority_);
    column->addSpacing(theme::PAD_MD);

    tags_ = make_entry("dialogs.tags_placeholder", this);
    column->addWidget(caption("dialogs.tags", tags_, this));
    column->addSpacing(theme::PAD_SM);
    column->addWidget(tags_);
    column->addSpacing(theme::PAD_MD);

    notes_ = make_entry("dialogs.notes_placeholder", this);
    column->addWidget(caption("dialogs.notes", notes_, this));
    column->addSpacing(theme::PAD_SM);
    column->addWidget(notes_);
    column->addSpacing(theme::PAD_LG);
    column->addStretch(1);

    // Buttons at the right end, Save left of Cancel, in both languages.
    auto* buttons = new QWidget(this);
    keep_left_to_right(buttons);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::PAD_SM);
    row->addStretch(1);
    save_ = make_button(text("dialogs.save"), ButtonKind::primary, theme::FONT_BODY_BOLD, buttons);
    save_->setFixedSize(100, 36);
    cancel_ = make_button(text("dialogs.cancel"), ButtonKind::quiet, theme::FONT_BODY, buttons);
    cancel_->setFixedSize(100, 36);
    style_only(cancel_,
               QStringLiteral("background: %1; color: %2; border: 1px solid %1; border-radius: %3px;")
                   .arg(qs(theme::BG_CARD), qs(theme::TEXT_SECONDARY))
                   .arg(theme::RADIUS_SM),
               QStringLiteral("#self:focus { border-color: %1; }").arg(qs(theme::BORDER_FOCUS)));
    row->addWidget(save_);
    row->addWidget(cancel_);
    column->addWidget(buttons);

    // Enter in an entry presses the default button, Save; Escape rejects.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &AddToWatchlistDialog::save);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

}

void AddToWatchlistDialog::open() {
    setResult(0);
    show();
}

void AddToWatchlistDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(delay_ms(DIALOG_FOCUS_MS), this, [this] {
        activateWindow();
        tags_->setFocus(Qt::OtherFocusReason);
    });
}

void AddToWatchlistDialog::save() {
    WatchlistDialogResult result;
    result.domain = domain_;
    result.priority = priority_->value();
    result.tags = tags_->text().trimmed();
    result.notes = notes_->text().trimmed();
    if (on_save_) on_save_(result);
    accept();
}

}  // namespace domain_quorvel::gui
