#pragma once
// The modal dialog that changes a watched name's status, priority, tags, notes
// and purchase and sale prices, filled with the stored values. Save hands over
// only the fields the user changed; prices are read as every price entry is.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

#include "core/portfolio/watchlist.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace domain_quorvel::gui {

class EditDomainDialog : public QDialog {
    Q_OBJECT
public:
    // Application-modal; deletes itself when closed. `on_save` receives the
    // changed fields and must end the save with finish_save() or show_error();
    // the dialog stays open (its Save disabled) until then. Nothing changed:
    // Save closes the dialog without calling `on_save`.
    EditDomainDialog(QWidget* parent, const portfolio::Record& row,
                     std::function<void(const portfolio::FieldUpdates&)> on_save);

    void finish_save();
    void show_error(const QString& message);
    // The error line's text; empty when hidden.
    QString error_text() const;
    // The fields as they now differ from the stored row; empty with the reason
    // on the error line when a price cannot be read.
    std::optional<portfolio::FieldUpdates> changes();

    const QString& domain() const { return domain_; }
    QComboBox* status_box() const { return status_; }
    QSlider* priority_slider() const { return priority_; }
    QLineEdit* tags_entry() const { return tags_; }
    QLineEdit* notes_entry() const { return notes_; }
    QLineEdit* purchase_entry() const { return purchase_; }
    QLineEdit* sale_entry() const { return sale_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* cancel_button() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void save();

    QString domain_;
    portfolio::Record row_;
    QString purchase_shown_, sale_shown_;
    std::function<void(const portfolio::FieldUpdates&)> on_save_;
    QComboBox* status_ = nullptr;
    QSlider* priority_ = nullptr;
    QLineEdit* tags_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QLineEdit* purchase_ = nullptr;
    QLineEdit* sale_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The catalogue label of a stored status ("to_buy" reads "To buy"); an unknown
// status as stored.
QString status_label(const QString& status);

}  // namespace domain_quorvel::gui
