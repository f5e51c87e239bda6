/*
 * Pure geometry helpers that fit a remembered window rectangle and the minimum size to a screen's
 * free area.
 */
#include "gui/window_geometry.hpp"

#include <algorithm>

namespace domain_quorvel::gui {

QRect fit_to_screen(const QRect& wanted, const QRect& available) {
    if (available.isEmpty()) return wanted;
    if (wanted.isEmpty()) {
        // For example, on a 1024x700 area the 1200x800 start size shrinks to 1024x700 before it is
        // centred.
        const QSize size = WINDOW_START.boundedTo(available.size());
        QRect centred(QPoint(0, 0), size);
        centred.moveCenter(available.center());
        return centred;
    }
    const QSize size = wanted.size().boundedTo(available.size());
    // After the shrinking these ranges are never empty.
    const int x = std::clamp(wanted.x(), available.left(),
                             available.left() + available.width() - size.width());
    // Example: an area with top 0 and height 700, a height of 600 and a wanted y of 300 clamp y to
    // 100.
    const int y = std::clamp(wanted.y(), available.top(),
                             available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}

QSize minimum_for_screen(const QSize& available) {
    if (available.isEmpty()) return WINDOW_MINIMUM;
    // boundedTo takes the smaller of each dimension separately.
    return WINDOW_MINIMUM.boundedTo(available);
}

}  // namespace domain_quorvel::gui
