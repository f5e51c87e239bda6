#pragma once
// The modal dialog that asks for priority, tags and notes before a name is
// added to the watchlist.

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class QSlider;

namespace domain_quorvel::gui {

struct WatchlistDialogResult {
    QString domain;
    int priority = 3;  // 1-5
    QString tags;      // as typed, trimmed; several are separated by commas
    QString notes;     // trimmed
};

class AddToWatchlistDialog : public QDialog {
    Q_OBJECT
public:
    // Application-modal; deletes itself when closed. `on_save` runs on Save only.
    AddToWatchlistDialog(QWidget* parent, const QString& domain,
                         std::function<void(const WatchlistDialogResult&)> on_save = {});

    // Shows the dialog without waiting; unlike QDialog::open it stays
    // application-modal rather than window-modal.
    void open() override;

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

    QString domain_;
    std::function<void(const WatchlistDialogResult&)> on_save_;
    QSlider* priority_ = nullptr;
    QLineEdit* tags_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace domain_quorvel::gui
