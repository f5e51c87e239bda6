#pragma once
// A column of result cards that grows by appending: a new card is measured once
// and placed below the last, so that adding the two-hundredth card costs what
// adding the first did. A box layout would lay every card out again on each
// addition, which holds up the event loop once a batch has drawn a few hundred.
// The whole column is laid out again only when its width changes.

#include <QWidget>

#include <vector>

namespace domain_quorvel::gui {

class CardColumn : public QWidget {
    Q_OBJECT
public:
    // `spacing`: the gap below each card.
    explicit CardColumn(QWidget* parent, int spacing);

    // Takes `card` over and puts it at the end.
    void add(QWidget* card);
    // Removes and deletes every card.
    void clear();
    const std::vector<QWidget*>& cards() const { return cards_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int card_height(QWidget* card, int width) const;
    void relayout();

    int spacing_;
    int laid_out_width_ = -1;
    int height_ = 0;
    std::vector<QWidget*> cards_;
};

}  // namespace domain_quorvel::gui
