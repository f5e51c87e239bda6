#pragma once
// Finds what a page hides from its user at the window's current size: a widget
// cut off by its parent or by the page's edge (reachable only by a scroll bar
// the page does not have), and a label or button too narrow or too low for its
// text. Item views are checked as boxes; their cells scroll inside them.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

namespace dq_test {

namespace audit_detail {

inline QString describe(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        name += QStringLiteral(" \"%1\"").arg(label->text());
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    else if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" [%1]").arg(widget->accessibleName());
    return name;
}

// The scroll area whose scrolled content holds `widget` below `page`, if any;
// false when `widget` sits inside a scroll area's frame (its bars, an item
// view's cells), which the audit leaves alone.
inline bool scrolled_by(const QWidget* widget, const QWidget* page, const QScrollArea** area) {
    *area = nullptr;
    const QWidget* below = nullptr;  // the step before `at`
    for (const QWidget* at = widget; at && at != page; below = at, at = at->parentWidget()) {
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(at->parentWidget());
        if (!scroll) continue;
        if (at != scroll->viewport()) return false;  // a scroll bar or a corner
        const auto* holder = qobject_cast<const QScrollArea*>(scroll);
        if (!holder || below != holder->widget()) return false;  // an item view's cell widget
        if (*area) return false;  // scrolled twice: its outer area is audited instead
        *area = holder;
    }
    return true;
}

}  // namespace audit_detail

// Every problem found, one line each; empty when the page shows all it holds.
inline QStringList hidden_content(QWidget* page) {
    using namespace audit_detail;
    QStringList problems;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || widget->width() <= 0 ||
            widget->height() <= 0)
            continue;
        const QScrollArea* area = nullptr;
        if (!scrolled_by(widget, page, &area)) continue;
        // Each ancestor up to the page (or to the scrolled content) clips it.
        const QWidget* top = area ? area->widget() : page;
        QRect shown = widget->rect();
        QPoint offset(0, 0);
        for (const QWidget* at = widget; at != top; at = at->parentWidget()) {
            offset += at->pos();
            shown = shown.intersected(QRect(-offset, at->parentWidget()->size()));
        }
        // The scrolled content scrolls down only: its width is the view's.
        if (area)
            shown =
                shown.intersected(QRect(-offset, QSize(area->viewport()->width(), top->height())));
        if (shown != widget->rect())
            problems << QStringLiteral("%1 cut off (%2 of %3 px wide, %4 of %5 high)")
                            .arg(describe(widget))
                            .arg(shown.width())
                            .arg(widget->width())
                            .arg(shown.height())
                            .arg(widget->height());
        // Its own text fits in it.
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (label && !label->text().isEmpty() && label->pixmap().isNull()) {
            const bool too_small = label->wordWrap()
                                       ? label->height() < label->heightForWidth(label->width())
                                       : label->width() < label->minimumSizeHint().width() ||
                                             label->height() < label->minimumSizeHint().height();
            if (too_small)
                problems << QStringLiteral("%1 clipped (%2x%3, needs %4x%5)")
                                .arg(describe(widget))
                                .arg(label->width())
                                .arg(label->height())
                                .arg(label->minimumSizeHint().width())
                                .arg(label->wordWrap() ? label->heightForWidth(label->width())
                                                       : label->minimumSizeHint().height());
        } else if (button && !button->text().isEmpty()) {
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) +
                               (button->icon().isNull() ? 0 : button->iconSize().width());
            if (button->contentsRect().width() < needed)
                problems << QStringLiteral("%1 clipped (%2 px for %3 px of text)")
                                .arg(describe(widget))
                                .arg(button->contentsRect().width())
                                .arg(needed);
        }
    }
    return problems;
}

}  // namespace dq_test
