#pragma once
// The modal dialog that asks for priority, tags and notes before a name is
// added to the watchlist. Opened without a name, it asks for the name too and
// reads it as every entry of the window does: a refused name stays in the
// dialog with its reason on the dialog's error line.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace domain_quorvel::gui {

struct WatchlistDialogResult {
    QString domain;
    int priority = 3;  // 1-5
    QString tags;      // as typed, trimmed; several are separated by commas
    QString notes;     // trimmed
};

// Pieces shared by the watchlist's dialogs.
// Makes `dialog` a modal dialog in BG_SURFACE that deletes itself on close,
// named for screen readers by its window title (set that first), and returns
// its column with `heading` on top.
QVBoxLayout* dialog_column(QDialog* dialog, const QString& heading);
// A caption over a control; the control takes the caption as its accessible name.
QLabel* dialog_caption(const char* key, QWidget* buddy, QWidget* parent);
// A one-line entry in the dialogs' font and height, holding `value`.
QLineEdit* dialog_entry(const QString& placeholder, QWidget* parent, const QString& value = {});

// The Save and Cancel row at the foot of the watchlist's dialogs (Save left of
// Cancel at the right end, in both languages), added to `column`; Save is the
// default button, so Enter in an entry presses it.
struct DialogButtons {
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
};
DialogButtons add_dialog_buttons(QDialog* dialog, QLayout* column);

// The priority slider of the watchlist's dialogs (1 to 5, 1 at the left in both
// languages) with its value shown beside it; `*slider` gets the slider.
QWidget* make_priority_row(QWidget* parent, int value, QSlider** slider);

class AddToWatchlistDialog : public QDialog {
    Q_OBJECT
public:
    // Application-modal; deletes itself when closed. `on_save` runs on Save only.
    // An empty `domain` adds a name entry above the other fields.
    AddToWatchlistDialog(QWidget* parent, const QString& domain,
                         std::function<void(const WatchlistDialogResult&)> on_save = {});

    // Save hands the result to `on_save` and leaves the dialog open (its buttons
    // disabled) until the caller ends the save: finish_save(true) closes it,
    // show_error() reports why it could not be saved and lets the user edit.
    void keep_open_on_save() { keep_open_ = true; }
    void finish_save();
    void show_error(const QString& message);
    // The error line's text; empty when hidden.
    QString error_text() const;

    // Shows the dialog without waiting; unlike QDialog::open it stays
    // application-modal rather than window-modal.
    void open() override;

    // The name entry (only when opened without a name).
    QLineEdit* domain_entry() const { return domain_entry_; }
    QLabel* error_line() const { return error_; }
    QSlider* priority_slider() const { return priority_; }
    QLineEdit* tags_entry() const { return tags_; }
    QLineEdit* notes_entry() const { return notes_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* cancel_button() const { return cancel_; }

protected:
    // The tags entry takes the keyboard focus a moment after the dialog opens.
    void showEvent(QShowEvent* event) override;

private:
    void save();

    void set_saving(bool saving);

    QString domain_;
    std::function<void(const WatchlistDialogResult&)> on_save_;
    bool keep_open_ = false;
    QLineEdit* domain_entry_ = nullptr;
    QLabel* error_ = nullptr;
    QSlider* priority_ = nullptr;
    QLineEdit* tags_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace domain_quorvel::gui
