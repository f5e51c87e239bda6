#pragma once
// Where the window opens: never larger than the screen's free area and never
// off it, whatever size and place were remembered from another screen.

#include <QRect>
#include <QSize>

namespace domain_quorvel::gui {

// The window's smallest size when the screen has room for it.
inline constexpr QSize WINDOW_MINIMUM{960, 600};
// Its size at a first start.
inline constexpr QSize WINDOW_START{1200, 800};

// `wanted` shrunk to at most the size of `available`, then moved as little as
// needed to lie wholly inside it. An empty `wanted` (nothing remembered)
// becomes the start size, centred. An empty `available` (no screen known)
// leaves `wanted` as it is.
QRect fit_to_screen(const QRect& wanted, const QRect& available);

// The minimum size on a screen whose free area is `available`: WINDOW_MINIMUM,
// or less where the screen is smaller (the pages scroll then).
QSize minimum_for_screen(const QSize& available);

}  // namespace domain_quorvel::gui
