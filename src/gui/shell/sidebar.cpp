/*
 * Builds the fixed-width navigation column: a two-line title, a rule, a scrolling list with one
 * button per NAV_KEYS entry, and a footer with the credit line and version. Each button passes its
 * page key to the navigate callback. set_active swaps the old and new buttons' looks and scrolls
 * the new one into view. One font size is chosen in the constructor and kept in point_size_, which
 * set_look applies to regular and bold alike, so highlighting never changes a label's width.
 */
#include "gui/shell/sidebar.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/foundation/config.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

namespace {

// A one-pixel rule; WA_StyledBackground lets the style sheet's background be painted.
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    style_only(line, QStringLiteral("background: %1; border: none;").arg(qs(theme::BG_ELEVATED)));
    return line;
}

// The credit line: a label that opens the credit's page on a left click.
class CreditLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Opens only when the left button is released inside the label, so pressing and dragging
        // away does nothing. The base handler still runs.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open_in_browser(std::string(CREDIT_URL));
        QLabel::mouseReleaseEvent(event);
    }
};

}  // namespace

SidebarNavigation::SidebarNavigation(QWidget* parent, std::function<void(const QString&)> navigate)
    : QFrame(parent), navigate_(std::move(navigate)) {
    setFixedWidth(theme::SIDEBAR_WIDTH);
    setAttribute(Qt::WA_StyledBackground, true);
    style_only(this, QStringLiteral("background: %1; border: none; border-radius: 0;").arg(qs(theme::SIDEBAR_BG)));
    setAccessibleName(text("a11y.navigation"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the product's name on two lines.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(theme::PAD_LG, theme::PAD_XL, theme::PAD_LG, theme::PAD_SM);
    header->setSpacing(0);
    header->addWidget(make_label(text("sidebar.title_1"), theme::FONT_TITLE, theme::PRIMARY, this));
    header->addWidget(make_label(text("sidebar.title_2"), theme::FONT_TITLE, theme::TEXT_PRIMARY, this));
    column->addLayout(header);

    auto* top_rule = new QVBoxLayout;
    top_rule->setContentsMargins(theme::PAD_LG, theme::PAD_SM, theme::PAD_LG, theme::PAD_LG);
    top_rule->addWidget(separator(this));
    column->addLayout(top_rule);

    // The navigation list takes the remaining height; on a screen too low for
    // every item it scrolls, and the items keep their height.
    list_scroll_ = new QScrollArea(this);
    // A resizable widget follows the viewport, so the buttons stretch to the column's width. The
    // horizontal bar stays off because that width is fixed.
    list_scroll_->setWidgetResizable(true);
    list_scroll_->setFrameShape(QFrame::NoFrame);
    list_scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style_only(list_scroll_, QStringLiteral("background: transparent; border: none;"));
    // The viewport paints nothing, so the sidebar's own background shows through the list.
    list_scroll_->viewport()->setAutoFillBackground(false);
    auto* items = new QWidget(list_scroll_);
    style_only(items, QStringLiteral("background: transparent;"));
    auto* list = new QVBoxLayout(items);
    list->setContentsMargins(theme::PAD_SM, 0, theme::PAD_SM, 0);
    list->setSpacing(2 * 2);
    // The column keeps its width: where a label (some Arabic ones) would not fit
    // in bold, the whole list steps down a point or two, so no item is smaller
    // than the others.
    QFont widest = token_font(theme::FONT_NAV_BOLD);
    // The column less the list's margins, the button's padding and a little air.
    const int room = theme::SIDEBAR_WIDTH - 4 * theme::PAD_SM - theme::PAD_XS;
    // Measures each label as its button shows it, two leading spaces included, in the current bold
    // font.
    const auto fits = [&] {
        for (const NavItem& item : NAV_KEYS)
            if (QFontMetrics(widest).horizontalAdvance(QStringLiteral("  ") +
                                                       text(item.label_key)) > room)
                return false;
        return true;
    };
    // At most four steps, stopping at the first size where every label fits. A bold size of 11 can
    // fall to 7 at the lowest; if even that does not fit, 7 is kept.
    for (int step = 0; step < 4 && !fits(); ++step) widest.setPointSize(widest.pointSize() - 1);
    // This must be set before the set_look calls below, which apply it to every button.
    point_size_ = widest.pointSize();
    for (const NavItem& item : NAV_KEYS) {
        const QString key = qs(item.page_key);
        auto* button = new QPushButton(QStringLiteral("  ") + text(item.label_key), items);
        // Full height where the window is tall enough; a little less before the list scrolls.
        button->setMinimumHeight(theme::SIDEBAR_ITEM_HEIGHT * 3 / 4);
        button->setMaximumHeight(theme::SIDEBAR_ITEM_HEIGHT);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(text(item.label_key));
        // Tab focus only, so a mouse click does not leave a focus frame on the button.
        button->setFocusPolicy(Qt::TabFocus);
        set_look(button, false);
        // The key is captured by value per button; navigate_ may be an empty function.
        connect(button, &QPushButton::clicked, this, [this, key] {
            if (navigate_) navigate_(key);
        });
        buttons_[key] = button;
        list->addWidget(button);
    }
    // When the list is shorter than the viewport, the stretch keeps the buttons at the top.
    list->addStretch(1);
    list_scroll_->setWidget(items);
    // A stretch factor of 1 gives the list all the height between the header and the footer.
    column->addWidget(list_scroll_, 1);

    // Footer: credit and version.
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(theme::PAD_LG, theme::PAD_SM, theme::PAD_LG, theme::PAD_MD);
    footer->setSpacing(theme::PAD_SM);
    footer->addWidget(separator(this));
    auto* credit = new CreditLabel(text("sidebar.coded_by"), this);
    credit->setWordWrap(true);
    credit->setFont(token_font(theme::FONT_SMALL));
    style_only(credit, QStringLiteral("color: %1; background: transparent;").arg(qs(theme::PRIMARY)));
    credit->setAlignment(anchor());
    credit->setCursor(Qt::PointingHandCursor);
    credit->setToolTip(qs(CREDIT_URL));
    footer->addWidget(credit);
    footer->addWidget(make_label(QStringLiteral("v") + qs(VERSION), theme::FONT_SMALL,
                                 theme::TEXT_SECONDARY, this));
    column->addLayout(footer);
}

// The bold and regular fonts share point_size_. Alignment follows the current layout direction on
// each call, and only inactive buttons get hover and focus rules.
void SidebarNavigation::set_look(QPushButton* button, bool active) {
    QFont look = token_font(active ? theme::FONT_NAV_BOLD : theme::FONT_NAV);
    look.setPointSize(point_size_);
    button->setFont(look);
    const QString align = layoutDirection() == Qt::RightToLeft ? QStringLiteral("right") : QStringLiteral("left");
    style_only(button,
               QStringLiteral("background: %1; color: %2; border: none; border-radius: %3px; text-align: %4;"
                              " padding: 0 %5px;")
                   .arg(active ? qs(theme::PRIMARY) : QStringLiteral("transparent"),
                        active ? qs(theme::WHITE) : qs(theme::TEXT_SECONDARY))
                   .arg(theme::RADIUS_MD)
                   .arg(align)
                   .arg(theme::PAD_SM),
               active ? QString()
                      : QStringLiteral("#self:hover { background: %1; }\n#self:focus { border: 1px solid %2; }")
                            .arg(qs(theme::BG_ELEVATED), qs(theme::BORDER_FOCUS)));
}

void SidebarNavigation::set_active(const QString& page_key) {
    // active_ changes only when the new key has a button. After an unknown key, active_key() still
    // returns the previous key, now without its highlight.
    if (auto old = buttons_.find(active_); old != buttons_.end()) set_look(old->second, false);
    if (auto now = buttons_.find(page_key); now != buttons_.end()) {
        set_look(now->second, true);
        active_ = page_key;
        // Zero margins scroll the list just far enough to show the button.
        list_scroll_->ensureWidgetVisible(now->second, 0, 0);
    }
}

QPushButton* SidebarNavigation::button(const QString& page_key) const {
    // An unknown key gives nullptr.
    auto it = buttons_.find(page_key);
    return it == buttons_.end() ? nullptr : it->second;
}

}  // namespace domain_quorvel::gui
