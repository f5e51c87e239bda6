#include "gui/flow_layout.hpp"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace domain_quorvel::gui {

namespace {

bool can_grow(const QLayoutItem* item) {
    if (const QWidget* widget = item->widget())
        return (widget->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag) != 0 &&
               item->maximumSize().width() > item->sizeHint().width();
    return false;
}

bool can_grow_down(const QLayoutItem* item) {
    if (const QWidget* widget = item->widget())
        return (widget->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag) != 0;
    return false;
}

int item_height(const QLayoutItem* item, int width) {
    const int hint =
        item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::clamp(hint, item->minimumSize().height(),
                      std::max(item->minimumSize().height(), item->maximumSize().height()));
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int spacing, bool fill_lines, int most_per_line)
    : QLayout(parent), fill_lines_(fill_lines), most_per_line_(most_per_line) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const {
    if (width != cached_width_) {
        cached_height_ = arrange(QRect(0, 0, width, 0), false);
        cached_width_ = width;
    }
    return cached_height_;
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item: every other item then goes on a line of its own.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    if (shown > 1) width += (shown - 1) * spacing();
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void FlowLayout::invalidate() {
    cached_width_ = -1;
    QLayout::invalidate();
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int room = std::max(area.width(), 0);
    const int gap = spacing();
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;

    // The items of each line with their widths, in order.
    struct Placed {
        QLayoutItem* item;
        int width;
    };
    std::vector<std::vector<Placed>> lines(1);
    int used = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const int width = std::min(std::max(item->sizeHint().width(), item->minimumSize().width()),
                                   std::max(room, item->minimumSize().width()));
        auto& line = lines.back();
        const int needed = line.empty() ? width : used + gap + width;
        const bool full = most_per_line_ > 0 && static_cast<int>(line.size()) >= most_per_line_;
        if (!line.empty() && (needed > room || full)) {
            lines.push_back({{item, width}});
            used = width;
        } else {
            line.push_back({item, width});
            used = needed;
        }
    }

    int y = area.top();
    bool first = true;
    for (auto& line : lines) {
        if (line.empty()) continue;
        if (fill_lines_) {
            int taken = 0;
            for (const Placed& placed : line) taken += placed.width;
            const int count = static_cast<int>(line.size());
            const int free_width = room - taken - (count - 1) * gap;
            const int equal = (room - (count - 1) * gap) / count;
            const bool all_fit = std::all_of(line.begin(), line.end(), [&](const Placed& placed) {
                return placed.width <= equal && can_grow(placed.item);
            });
            if (all_fit) {
                for (Placed& placed : line)
                    placed.width = std::min(equal, placed.item->maximumSize().width());
            } else if (free_width > 0) {
                const int growing = static_cast<int>(
                    std::count_if(line.begin(), line.end(),
                                  [](const Placed& placed) { return can_grow(placed.item); }));
                for (Placed& placed : line)
                    if (growing > 0 && can_grow(placed.item))
                        placed.width = std::min(placed.width + free_width / growing,
                                                placed.item->maximumSize().width());
            }
        }
        int line_height = 0;
        for (const Placed& placed : line)
            line_height = std::max(line_height, item_height(placed.item, placed.width));
        if (!first) y += gap;
        first = false;
        if (apply) {
            int x = area.left();
            for (const Placed& placed : line) {
                const int height = fill_lines_ && can_grow_down(placed.item)
                                       ? std::min(line_height, placed.item->maximumSize().height())
                                       : item_height(placed.item, placed.width);
                const QRect logical(x, y, placed.width, height);
                placed.item->setGeometry(QStyle::visualRect(direction, area, logical));
                x += placed.width + gap;
            }
        }
        y += line_height;
    }
    return y - area.top() + contentsMargins().top() + contentsMargins().bottom();
}

}  // namespace domain_quorvel::gui
