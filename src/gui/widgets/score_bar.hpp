#pragma once
// A horizontal bar for a value on a 0-to-maximum scale: an optional label, the
// track with its fill, and the value, coloured by the score colour.

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

namespace domain_quorvel::gui {

class ScoreBar : public QWidget {
    Q_OBJECT
public:
    ScoreBar(QWidget* parent, const QString& label = {}, double value = 0, double maximum = 100,
             int bar_width = 200, int bar_height = 14, bool show_label = true, bool show_value = true);

    // Clamps `value` to 0..maximum and redraws the fill and the value.
    void set_value(double value);

    double value() const { return value_; }  // clamped
    int fill_width() const;
    QString fill_colour() const { return colour_; }
    QString value_text() const;  // empty when the value is not shown

private:
    double maximum_;
    int bar_width_;
    double value_ = 0;
    QString colour_;
    QFrame* track_ = nullptr;
    QFrame* fill_ = nullptr;
    QLabel* value_label_ = nullptr;
};

}  // namespace domain_quorvel::gui
