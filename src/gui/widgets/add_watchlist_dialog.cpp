/*
 * Builds the dialog that collects a watchlist entry from small builders that the other watchlist
 * dialogs share: a styled column, captions tied to their controls, one-line entries, a 1-to-5
 * priority slider and a Save/Cancel row. Save runs save(), which reads the typed name when the
 * dialog was opened without one, keeps the dialog open with the reason on its error line when the
 * name is refused, and otherwise hands priority, trimmed tags and trimmed notes to on_save_ in a
 * WatchlistDialogResult. With keep_open_ set, Save stays disabled under a busy cursor until the
 * caller calls finish_save() or show_error(). Both of those go through set_saving(false), which
 * enables Save again.
 */
#include "gui/widgets/add_watchlist_dialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>

#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include <utility>

#include "gui/name_entry.hpp"
#include "gui/timings.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

// The accessible name is copied from the window title when this runs, so a title set later is not
// read out. WA_DeleteOnClose means the dialog frees itself once closed, so a caller must not use
// its pointer after that.
QVBoxLayout* dialog_column(QDialog* dialog, const QString& heading) {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    style_only(dialog, QStringLiteral("background: %1;").arg(qs(theme::BG_SURFACE)));
    dialog->setAccessibleName(dialog->windowTitle());
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_XL, theme::PAD_XL, theme::PAD_XL);
    column->setSpacing(0);
    column->addWidget(make_label(heading, theme::FONT_SUBHEAD, theme::TEXT_PRIMARY, dialog));
    column->addSpacing(theme::PAD_MD);
    return column;
}

// The buddy link lets the caption's mnemonic move focus to the control. `buddy` must not be null,
// because its accessible name is set from the caption's text.
QLabel* dialog_caption(const char* key, QWidget* buddy, QWidget* parent) {
    auto* label = make_label(text(key), theme::FONT_SMALL, theme::TEXT_SECONDARY, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(label->text());
    return label;
}

// The fixed height of 36 matches the button height used in add_dialog_buttons, so entries and
// buttons line up.
QLineEdit* dialog_entry(const QString& placeholder, QWidget* parent, const QString& value) {
    auto* entry = new QLineEdit(parent);
    entry->setFont(token_font(theme::FONT_BODY));
    entry->setFixedHeight(36);
    entry->setPlaceholderText(placeholder);
    entry->setText(value);
    return entry;
}

// `value` is clamped, so 0 gives 1 and 9 gives 5. The page step of 1 makes Page Up and Page Down
// move by one place, as the arrow keys do. `slider` must not be null.
QWidget* make_priority_row(QWidget* parent, int value, QSlider** slider) {
    // 1 (highest) comes first in the reading direction, as in the caption.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::PAD_MD);
    auto* made = new QSlider(Qt::Horizontal, row);
    made->setRange(1, 5);
    made->setSingleStep(1);
    made->setPageStep(1);
    made->setTickInterval(1);
    made->setTickPosition(QSlider::TicksBelow);
    made->setValue(std::clamp(value, 1, 5));
    made->setMinimumWidth(300);
    QPalette dark = made->palette();  // the groove and handle in the window's colours
    dark.setColor(QPalette::Button, colour(theme::BG_ELEVATED));
    dark.setColor(QPalette::Window,
                  colour(theme::TEXT_MUTED));  // ticks and outlines are drawn darker
    dark.setColor(QPalette::Base, colour(theme::BG_ELEVATED));
    dark.setColor(QPalette::Highlight, colour(theme::PRIMARY));
    dark.setColor(QPalette::WindowText, colour(theme::TEXT_SECONDARY));
    made->setPalette(dark);
    auto* shown =
        make_label(QString::number(made->value()), theme::FONT_BODY_BOLD, theme::PRIMARY, row);
    shown->setAccessibleName(text("a11y.priority_value"));
    // The number label is kept as wide as the digit "5" plus PAD_SM, so the slider does not shift
    // as the number changes.
    shown->setMinimumWidth(QFontMetrics(shown->font()).horizontalAdvance(QStringLiteral("5")) +
                           theme::PAD_SM);
    // The lambda belongs to a connection whose receiver is `shown`, so it stops running once that
    // label is deleted.
    QObject::connect(made, &QSlider::valueChanged, shown,
                     [shown](int now) { shown->setText(QString::number(now)); });
    layout->addWidget(made, 1);
    layout->addWidget(shown);
    *slider = made;
    return row;
}

DialogButtons add_dialog_buttons(QDialog* dialog, QLayout* column) {
    auto* buttons = new QWidget(dialog);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::PAD_SM);
    // The leading stretch pushes Save and Cancel to the end of the row.
    row->addStretch(1);
    DialogButtons made;
    made.save =
        make_button(text("dialogs.save"), ButtonKind::primary, theme::FONT_BODY_BOLD, buttons);
    made.save->setFixedSize(100, 36);
    made.cancel = make_button(text("dialogs.cancel"), ButtonKind::quiet, theme::FONT_BODY, buttons);
    made.cancel->setFixedSize(100, 36);
    // style_only replaces the quiet look for this button alone: a BG_CARD fill, and a border in
    // the fill colour that turns BORDER_FOCUS while the button has keyboard focus.
    style_only(
        made.cancel,
        QStringLiteral("background: %1; color: %2; border: 1px solid %1; border-radius: %3px;")
            .arg(qs(theme::BG_CARD), qs(theme::TEXT_SECONDARY))
            .arg(theme::RADIUS_SM),
        QStringLiteral("#self:focus { border-color: %1; }").arg(qs(theme::BORDER_FOCUS)));
    row->addWidget(made.save);
    row->addWidget(made.cancel);
    column->addWidget(buttons);
    // As the default button, Save is pressed by Enter in any of the dialog's entries.
    made.save->setDefault(true);
    return made;
}

AddToWatchlistDialog::AddToWatchlistDialog(
    QWidget* parent, const QString& domain,
    std::function<void(const WatchlistDialogResult&)> on_save)
    : QDialog(parent), domain_(domain), on_save_(std::move(on_save)) {
    setWindowTitle(text("dialogs.add_watchlist"));
    // An empty `domain` selects the typed mode. The dialog then gets an entry for the name, and
    // the final size is taller.
    const bool typed = domain.isEmpty();
    QVBoxLayout* column = dialog_column(this, text("dialogs.add_watchlist"));
    if (typed) {
        domain_entry_ = dialog_entry(QStringLiteral("example.com"), this);
        keep_left_to_right(domain_entry_);
        column->addWidget(dialog_caption("dialogs.domain_label", domain_entry_, this));
        column->addSpacing(theme::PAD_SM);
        column->addWidget(domain_entry_);
        column->addSpacing(theme::PAD_MD);
        // Editing the name clears an earlier refusal. Because show_error also calls
        // set_saving(false), this enables Save again as well.
        connect(domain_entry_, &QLineEdit::textEdited, this, [this] { show_error(QString()); });
    } else {
        // isolated() keeps the name in its left-to-right order inside the Arabic caption, so
        // ".com" stays at the end.
        auto* name = make_label(text("dialogs.domain_label") + QLatin1Char(' ') + isolated(domain),
                                theme::FONT_BODY_BOLD, theme::PRIMARY, this);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(name);
        column->addSpacing(theme::PAD_LG);
    }

    // The slider starts at 3, the same default that WatchlistDialogResult holds.
    QWidget* priority_row = make_priority_row(this, 3, &priority_);
    column->addWidget(dialog_caption("dialogs.priority", priority_, this));
    column->addSpacing(theme::PAD_SM);
    column->addWidget(priority_row);
    column->addSpacing(theme::PAD_MD);

    tags_ = dialog_entry(text("dialogs.tags_placeholder"), this);
    column->addWidget(dialog_caption("dialogs.tags", tags_, this));
    column->addSpacing(theme::PAD_SM);
    column->addWidget(tags_);
    column->addSpacing(theme::PAD_MD);

    notes_ = dialog_entry(text("dialogs.notes_placeholder"), this);
    column->addWidget(dialog_caption("dialogs.notes", notes_, this));
    column->addSpacing(theme::PAD_SM);
    column->addWidget(notes_);
    column->addSpacing(theme::PAD_SM);

    // Why a save was refused, in the dialog itself.
    error_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, this);
    error_->setWordWrap(true);
    error_->setAlignment(anchor() | Qt::AlignVCenter);
    error_->setAccessibleName(text("a11y.error"));
    error_->hide();
    column->addWidget(error_);
    column->addSpacing(theme::PAD_SM);
    column->addStretch(1);

    const DialogButtons buttons = add_dialog_buttons(this, column);
    save_ = buttons.save;
    cancel_ = buttons.cancel;

    // Enter in an entry presses the default button, Save; Escape rejects.
    connect(save_, &QPushButton::clicked, this, &AddToWatchlistDialog::save);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The design's size; taller by the name entry and room for a two-line error.
    setFixedSize(
        420, typed ? 450 + 36 + 40 + QFontMetrics(token_font(theme::FONT_SMALL)).lineSpacing() * 2
                   : 450);
}

// setResult(0) clears any earlier accept or reject before the dialog is shown again. show()
// returns at once, and the modality stays as dialog_column set it.
void AddToWatchlistDialog::open() {
    setResult(0);
    show();
}

void AddToWatchlistDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The timer is parented to the dialog, so it cannot fire after the dialog is deleted. Focus
    // moves on every show, to the name entry when there is one and to the tags entry otherwise.
    QTimer::singleShot(delay_ms(DIALOG_FOCUS_MS), this, [this] {
        activateWindow();
        (domain_entry_ ? domain_entry_ : tags_)->setFocus(Qt::OtherFocusReason);
    });
}

// If the name is refused, nothing reaches on_save_: the reason goes to the error line and focus
// returns to the name entry. Otherwise the typed text is replaced by the name that read_typed_name
// normalised.
void AddToWatchlistDialog::save() {
    if (!save_->isEnabled()) return;  // a save is under way
    WatchlistDialogResult result;
    result.domain = domain_;
    if (domain_entry_) {
        const TypedName name = read_typed_name(domain_entry_->text());
        if (!name.ok()) {
            show_error(name.problem);
            domain_entry_->setFocus(Qt::OtherFocusReason);
            return;
        }
        result.domain = QString::fromStdString(name.name);
    }
    result.priority = priority_->value();
    result.tags = tags_->text().trimmed();
    result.notes = notes_->text().trimmed();
    // Clearing the error also calls set_saving(false). The keep-open branch below then disables
    // Save again, so this order must stay.
    show_error(QString());
    if (keep_open_) {
        set_saving(true);
        // on_save_ may call finish_save() or show_error() before it returns; either one ends the
        // pending save at once.
        if (on_save_) on_save_(result);
        return;
    }
    // The callback runs before accept(), so it still sees the dialog and its fields alive.
    if (on_save_) on_save_(result);
    accept();
}

void AddToWatchlistDialog::finish_save() {
    set_saving(false);
    accept();
}

// An empty message hides the line. Any call enables Save again, which is how a keep-open save ends
// in failure.
void AddToWatchlistDialog::show_error(const QString& message) {
    set_saving(false);
    error_->setText(message);
    error_->setToolTip(message);
    error_->setVisible(!message.isEmpty());
}

// isHidden() is used rather than isVisible(), so the text is reported even before the dialog is
// shown on screen.
QString AddToWatchlistDialog::error_text() const {
    return error_->isHidden() ? QString() : error_->text();
}

// Only Save is switched, so Cancel stays usable while a save is pending.
void AddToWatchlistDialog::set_saving(bool saving) {
    save_->setEnabled(!saving);
    setCursor(saving ? Qt::BusyCursor : Qt::ArrowCursor);
}

}  // namespace domain_quorvel::gui
