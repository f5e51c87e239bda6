/*
 * Places cards by hand in a column of fixed height. add measures only the new card and puts it at
 * the running height_, while relayout measures every card again at the current width.
 * laid_out_width_ records the width of the last placement: a resize to another width and a layout
 * request both trigger relayout, and heightForWidth answers from height_ at once for the width
 * already laid out. height_ includes a spacing gap below every card, the last one too.
 */
#include "gui/pages/card_column.hpp"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace domain_quorvel::gui {

CardColumn::CardColumn(QWidget* parent, int spacing) : QWidget(parent), spacing_(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CardColumn::card_height(QWidget* card, int width) const {
    // A card with height-for-width is measured at the given width, so wrapped text grows taller as
    // the column narrows; any other card uses its size hint.
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

void CardColumn::add(QWidget* card) {
    card->setParent(this);
    card->ensurePolished();  // its style sheet decides its height
    const int w = width();
    const int h = card_height(card, w);
    card->setGeometry(0, height_, w, h);
    card->show();
    cards_.push_back(card);
    height_ += h + spacing_;
    laid_out_width_ = w;
    updateGeometry();
}

void CardColumn::clear() {
    for (QWidget* card : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    height_ = 0;
    updateGeometry();
}

void CardColumn::relayout() {
    const int w = width();
    int y = 0;
    for (QWidget* card : cards_) {
        const int h = card_height(card, w);
        card->setGeometry(0, y, w, h);
        y += h + spacing_;
    }
    height_ = y;
    laid_out_width_ = w;
    updateGeometry();
}

QSize CardColumn::sizeHint() const { return {width(), height_}; }
QSize CardColumn::minimumSizeHint() const { return {0, height_}; }

int CardColumn::heightForWidth(int width) const {
    if (width == laid_out_width_) return height_;
    int total = 0;
    // At any other width each card is measured without being moved; e.g. two cards of 80 and 120
    // with spacing 8 give 216.
    for (QWidget* card : cards_) total += card_height(card, width) + spacing_;
    return total;
}

void CardColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != laid_out_width_) relayout();
}

bool CardColumn::event(QEvent* event) {
    // A card that changed its own size (a font or style change) is placed again.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

}  // namespace domain_quorvel::gui
