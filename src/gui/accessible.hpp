#pragma once
// What a screen reader is told about widgets whose look says more than their
// class: a checkable button drawn as one segment of a switch is a radio
// button, and a painted chart is a chart.

#include <QAccessible>
#include <QPushButton>

class QWidget;

namespace domain_quorvel::gui {

// `widget` is read with the given role (e.g. QAccessible::Chart). Qt's own
// readers come first for Qt's classes, so this holds for widgets of a class of
// the window's own (a chart, a ChoiceButton).
void expose_with_role(QWidget* widget, QAccessible::Role role);

// A checkable button that is one of a few exclusive choices drawn as a
// segmented switch: read as a radio button, which a screen reader's press or
// toggle clicks.
class ChoiceButton : public QPushButton {
    Q_OBJECT
public:
    ChoiceButton(const QString& text, QWidget* parent);
};

}  // namespace domain_quorvel::gui
