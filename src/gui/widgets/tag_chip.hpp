#pragma once
// A coloured chip for one tag: a dot, the name (clickable when asked) and an
// optional "x" that removes the tag.

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

namespace domain_quorvel::gui {

class TagChip : public QFrame {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& tag)>;

    // `colour` defaults to the tag's own colour (_get_tag_color).
    TagChip(QWidget* parent, const QString& tag, std::optional<QString> colour = std::nullopt,
            Callback on_delete = {}, Callback on_click = {});

    const QString& tag_name() const { return tag_; }
    const QString& colour() const { return colour_; }
    QLabel* name_label() const { return name_; }
    QLabel* delete_label() const { return delete_; }  // null without a delete callback

private:
    QString tag_;
    QString colour_;
    QLabel* name_ = nullptr;
    QLabel* delete_ = nullptr;
};

}  // namespace domain_quorvel::gui
