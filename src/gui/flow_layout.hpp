#pragma once
// A row of widgets that wraps onto further lines when the row is narrower than
// they are: card rows keep every card in view at any window width, and the
// page scrolls down instead of cutting cards off at the side.

#include <QLayout>
#include <QList>

namespace domain_quorvel::gui {

class FlowLayout : public QLayout {
public:
    // `fill_lines`: the widgets of a line that may grow share the line's width
    // (equally where each fits in an equal share), so a line of two cards
    // reads as two columns. Otherwise each widget keeps its preferred width.
    // `most_per_line` (0: no limit) caps how many widgets share a line.
    explicit FlowLayout(QWidget* parent, int spacing, bool fill_lines = false,
                        int most_per_line = 0);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    // Places the items in `rect` (when `apply`) and returns the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    bool fill_lines_;
    int most_per_line_;
    mutable int cached_width_ = -1;
    mutable int cached_height_ = 0;
};

}  // namespace domain_quorvel::gui
