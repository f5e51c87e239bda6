#pragma once
// A row of TLD check boxes.

#include <QString>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;

namespace domain_quorvel::gui {

class TLDSelector : public QWidget {
    Q_OBJECT
public:
    // An empty list offers DEFAULT_TLDS.
    TLDSelector(QWidget* parent, std::vector<QString> tlds = {}, bool checked = true);

    // The checked TLDs, in display order.
    std::vector<QString> get_selected() const;
    void set_all(bool checked);
    QCheckBox* box(const QString& tld) const;
    const std::vector<QString>& tlds() const { return tlds_; }
    // The row's caption ("TLDs:"); a page may give it its own words.
    QLabel* caption() const { return caption_; }

private:
    std::vector<QString> tlds_;
    std::vector<QCheckBox*> boxes_;
    QLabel* caption_ = nullptr;
};

}  // namespace domain_quorvel::gui
