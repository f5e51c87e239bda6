/*
 * Edits one stored watchlist row in a modal form. The constructor fills a status box, a priority
 * slider, tags, notes and two price entries from a copy of the row. It remembers the text each
 * price entry first showed. changes() compares every control with the copy and lists only the
 * fields that differ, or stops at an unreadable price. save() passes that list to the caller's
 * callback, disables Save and waits until the caller calls finish_save() or show_error(); both of
 * them re-enable Save.
 */
#include "gui/widgets/edit_domain_dialog.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"

#include <QComboBox>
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
#include <variant>

#include "core/foundation/money.hpp"
#include "gui/timings.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

namespace {

// A stored price as the entry shows it: "" for none, else "1,200.50".
QString price_shown(double price) {
    // A stored 0 shows as an empty entry, and changes() reads an empty entry back as 0, so "no
    // price" survives the round trip unchanged.
    return price == 0.0 ? QString() : QString::fromStdString(money::format_number(price, 2, true));
}

}  // namespace

// Looks the status up in VALID_STATUSES and, on a match, reads the catalogue key
// "watchlist.status_" followed by the status.
QString status_label(const QString& status) {
    for (std::string_view known : portfolio::VALID_STATUSES)
        if (status == qs(known)) return text("watchlist.status_" + std::string(known));
    return status;
}

EditDomainDialog::EditDomainDialog(QWidget* parent, const portfolio::Record& row,
                                   std::function<void(const portfolio::FieldUpdates&)> on_save)
    : QDialog(parent),
      domain_(QString::fromStdString(row.text("domain"))),
      row_(row),
      on_save_(std::move(on_save)) {
    setWindowTitle(text("dialogs.edit_domain") + QStringLiteral(" - ") + domain_);
    QVBoxLayout* column = dialog_column(this, text("dialogs.edit_domain"));
    auto* name = make_label(text("dialogs.domain_label") + QLatin1Char(' ') + isolated(domain_),
                            theme::FONT_BODY_BOLD, theme::PRIMARY, this);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name);
    column->addSpacing(theme::PAD_LG);

    // Lays out a caption, a small gap, the input, then `below` pixels before the next field.
    auto add = [&](const char* key, QWidget* input, int below) {
        column->addWidget(dialog_caption(key, input, this));
        column->addSpacing(theme::PAD_SM);
        column->addWidget(input);
        column->addSpacing(below);
    };

    status_ = new QComboBox(this);
    status_->setFont(token_font(theme::FONT_BODY));
    status_->setFixedHeight(36);
    // Each item shows a translated label but carries the raw status as its data, and changes()
    // compares that data with the stored value.
    const QString stored_status = QString::fromStdString(row.text("status"));
    for (std::string_view status : portfolio::VALID_STATUSES)
        status_->addItem(status_label(qs(status)), qs(status));
    // An unknown stored status is appended as an extra item, so findData finds it and the dialog
    // opens on it instead of silently switching to another status.
    if (status_->findData(stored_status) < 0) status_->addItem(stored_status, stored_status);
    status_->setCurrentIndex(status_->findData(stored_status));
    add("dialogs.status", status_, theme::PAD_MD);

    // The slider only offers 1 to 5, so a stored priority outside that range starts at the nearest
    // end, for example 0 shows as 1.
    QWidget* priority_row = make_priority_row(
        this, static_cast<int>(std::clamp<std::int64_t>(row.integer("priority"), 1, 5)),
        &priority_);
    // The caption is given the slider, while the row that wraps the slider is what goes into the
    // column.
    column->addWidget(dialog_caption("dialogs.priority", priority_, this));
    column->addSpacing(theme::PAD_SM);
    column->addWidget(priority_row);
    column->addSpacing(theme::PAD_MD);

    tags_ = dialog_entry(text("dialogs.tags_placeholder"), this,
                         QString::fromStdString(row.text("tags")));
    add("dialogs.tags", tags_, theme::PAD_MD);
    notes_ = dialog_entry(text("dialogs.notes_placeholder"), this,
                          QString::fromStdString(row.text("notes")));
    add("dialogs.notes", notes_, theme::PAD_MD);

    // Kept so changes() can tell a price entry the user left alone from one they retyped.
    purchase_shown_ = price_shown(row.real("purchase_price"));
    sale_shown_ = price_shown(row.real("sale_price"));
    purchase_ = dialog_entry(text("dialogs.price_placeholder"), this, purchase_shown_);
    sale_ = dialog_entry(text("dialogs.price_placeholder"), this, sale_shown_);
    for (QLineEdit* price : {purchase_, sale_}) keep_left_to_right(price);
    // The two prices side by side.
    auto* prices = new QWidget(this);
    auto* prices_row = new QHBoxLayout(prices);
    prices_row->setContentsMargins(0, 0, 0, 0);
    prices_row->setSpacing(theme::PAD_MD);
    // Puts each caption above its entry in two halves of equal stretch, giving the purchase and
    // sale prices the same width.
    for (auto [key, entry] :
         {std::pair{"dialogs.purchase_price", purchase_}, std::pair{"dialogs.sale_price", sale_}}) {
        auto* half = new QVBoxLayout;
        half->setSpacing(theme::PAD_SM);
        half->addWidget(dialog_caption(key, entry, prices));
        half->addWidget(entry);
        prices_row->addLayout(half, 1);
    }
    column->addWidget(prices);
    column->addSpacing(theme::PAD_SM);

    // Hidden until show_error() sets a message.
    error_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, this);
    error_->setWordWrap(true);
    error_->setAlignment(anchor() | Qt::AlignVCenter);
    error_->hide();
    column->addWidget(error_);
    column->addSpacing(theme::PAD_SM);
    column->addStretch(1);
    // Typing in any entry clears and hides the error line, which also re-enables Save; the status
    // box and the slider are not connected.
    for (QLineEdit* entry : {tags_, notes_, purchase_, sale_})
        connect(entry, &QLineEdit::textEdited, this, [this] { show_error(QString()); });

    const DialogButtons buttons = add_dialog_buttons(this, column);
    save_ = buttons.save;
    cancel_ = buttons.cancel;

    // Enter in an entry presses Save; Escape cancels.
    connect(save_, &QPushButton::clicked, this, &EditDomainDialog::save);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The error line is hidden while sizeHint() is measured, so two small-font lines are added to
    // make room for it to wrap once it appears.
    setFixedWidth(420);
    setFixedHeight(std::max(
        560, sizeHint().height() + 2 * QFontMetrics(token_font(theme::FONT_SMALL)).lineSpacing()));
}

void EditDomainDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus moves to the status box only after a delay, once the window has been shown and
    // activated.
    QTimer::singleShot(delay_ms(DIALOG_FOCUS_MS), this, [this] {
        activateWindow();
        status_->setFocus(Qt::OtherFocusReason);
    });
}

std::optional<portfolio::FieldUpdates> EditDomainDialog::changes() {
    portfolio::FieldUpdates fields;
    // Uses the item data (the raw status), not the translated text on screen.
    const std::string status = status_->currentData().toString().toStdString();
    if (status != row_.text("status")) fields.emplace_back("status", status);
    if (priority_->value() != row_.integer("priority"))
        fields.emplace_back("priority", static_cast<std::int64_t>(priority_->value()));
    // Tags and notes are trimmed before the comparison, so added surrounding spaces alone do not
    // count as a change.
    const std::string tags = tags_->text().trimmed().toStdString();
    if (tags != row_.text("tags")) fields.emplace_back("tags", tags);
    const std::string notes = notes_->text().trimmed().toStdString();
    if (notes != row_.text("notes")) fields.emplace_back("notes", notes);
    // A price is read only when its text was changed: the shown form of a stored
    // price may round it.
    struct Price {
        QLineEdit* entry;
        const QString& shown;
        const char* column;
        const char* problem_key;
    };
    for (const Price& price :
         {Price{purchase_, purchase_shown_, "purchase_price", "dialogs.bad_purchase_price"},
          Price{sale_, sale_shown_, "sale_price", "dialogs.bad_sale_price"}}) {
        const QString typed = price.entry->text().trimmed();
        // Skipping untouched entries keeps a stored price whose two-decimal form differs from it
        // from being rewritten to that rounded form.
        if (typed == price.shown) continue;
        double amount = 0.0;
        // An empty entry means no price and is saved as 0.
        if (!typed.isEmpty()) {
            const auto read = money::parse_amount(typed.toStdString());
            // parse_amount yields either the amount or a reason. The reason replaces "{reason}" in
            // the message, and the bad entry is focused and selected for retyping. Nothing from
            // this call is saved.
            if (const auto* reason = std::get_if<std::string>(&read)) {
                show_error(
                    text(price.problem_key)
                        .replace(QStringLiteral("{reason}"), QString::fromStdString(*reason)));
                price.entry->setFocus(Qt::OtherFocusReason);
                price.entry->selectAll();
                return std::nullopt;
            }
            amount = std::get<double>(read);
        }
        // Retyping an equal amount adds nothing: "1,200.50" against a stored 1200.5 is no change.
        if (amount != row_.real(price.column)) fields.emplace_back(price.column, amount);
    }
    return fields;
}

void EditDomainDialog::save() {
    // Ignores a second press while a save is pending, because Save stays disabled from the
    // hand-off until finish_save() or show_error().
    if (!save_->isEnabled()) return;
    const auto fields = changes();
    if (!fields) return;
    // When nothing changed, the dialog closes without calling on_save_.
    if (fields->empty()) {
        accept();
        return;
    }
    show_error(QString());
    // Save stays disabled and the busy cursor stays up until the callback's side calls
    // finish_save() or show_error().
    save_->setEnabled(false);
    setCursor(Qt::BusyCursor);
    if (on_save_) on_save_(*fields);
}

void EditDomainDialog::finish_save() {
    save_->setEnabled(true);
    unsetCursor();
    accept();
}

// Besides showing the message, this ends a pending save: Save comes back and the cursor is
// restored so the user can try again. An empty message hides the line.
void EditDomainDialog::show_error(const QString& message) {
    save_->setEnabled(true);
    unsetCursor();
    error_->setText(message);
    error_->setToolTip(message);
    error_->setVisible(!message.isEmpty());
}

QString EditDomainDialog::error_text() const {
    // Checks isHidden so that text left in a hidden label is not reported.
    return error_->isHidden() ? QString() : error_->text();
}

}  // namespace domain_quorvel::gui
