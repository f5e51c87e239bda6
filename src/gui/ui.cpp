/*
 * Helpers every page uses to build and style widgets from the theme tokens and to follow the
 * reading direction. style_application sets the style, palette, sheet, font and layout direction
 * once. The make_ helpers then build labels, buttons and cards whose colours go through
 * style_only, which scopes a sheet to one widget by its object name. The direction helpers consult
 * i18n::is_rtl on each call and leave text and geometry unchanged in left-to-right languages.
 */
#include "gui/ui.hpp"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QLayout>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QFrame>
#include <QWidget>

#include <atomic>

#include "core/foundation/platform/platform.hpp"
#include "core/i18n/i18n.hpp"

namespace domain_quorvel::gui {

QString text(std::string_view key) { return QString::fromStdString(i18n::t(key)); }

QColor colour(std::string_view token) { return QColor(qs(token)); }

// The token's family comes first and a DejaVu family second, used where the first is not
// installed.
QFont token_font(const theme::Font& token) {
    QFont f;
    const auto family = token.mono ? theme::FONT_MONO_FAMILY : theme::FONT_FAMILY;
    f.setFamilies({qs(family), token.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans")});
    f.setPointSize(token.points);
    f.setBold(token.bold);
    return f;
}

void style_application(QApplication& application) {
    // The style is set before the palette because setting a style resets the application palette,
    // which would drop the dark one.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    const auto set = [&dark](QPalette::ColorRole role, std::string_view token) {
        dark.setColor(QPalette::All, role, colour(token));
    };
    set(QPalette::Window, theme::BG_SURFACE);
    set(QPalette::WindowText, theme::TEXT_PRIMARY);
    set(QPalette::Base, theme::BG_CARD);
    set(QPalette::AlternateBase, theme::BG_ELEVATED);
    set(QPalette::Text, theme::TEXT_PRIMARY);
    set(QPalette::PlaceholderText, theme::TEXT_MUTED);
    set(QPalette::Button, theme::BG_ELEVATED);
    set(QPalette::ButtonText, theme::TEXT_PRIMARY);
    set(QPalette::BrightText, theme::WHITE);
    set(QPalette::Highlight, theme::PRIMARY);
    set(QPalette::HighlightedText, theme::WHITE);
    set(QPalette::Link, theme::PRIMARY);
    set(QPalette::ToolTipBase, theme::BG_CARD);
    set(QPalette::ToolTipText, theme::TEXT_PRIMARY);
    set(QPalette::Light, theme::BORDER);
    set(QPalette::Midlight, theme::BG_ELEVATED);
    set(QPalette::Mid, theme::BORDER);
    set(QPalette::Dark, theme::BG_DARKEST);
    set(QPalette::Shadow, theme::BG_DARKEST);
    // The role loop filled every colour group; these later calls override only the disabled
    // group's text colours.
    dark.setColor(QPalette::Disabled, QPalette::Text, colour(theme::TEXT_MUTED));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, colour(theme::TEXT_MUTED));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, colour(theme::TEXT_MUTED));
    QApplication::setPalette(dark);
    application.setStyleSheet(QString::fromStdString(theme::style_sheet()));
    QApplication::setFont(token_font(theme::FONT_BODY));
    QApplication::setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Forces a value to read left to right inside right-to-left text, so neighbouring text does not
// reorder it.
QString isolated(const QString& value) {
    if (!i18n::is_rtl()) return value;
    return QChar(0x2066) + value + QChar(0x2069);  // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
}

// Unlike isolated, lets the text's first strong character choose its direction, while still
// keeping it apart from its neighbours.
QString in_own_direction(const QString& text) {
    if (!i18n::is_rtl()) return text;
    return QChar(0x2068) + text +
           QChar(0x2069);  // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE
}

QString list_separator() { return i18n::is_rtl() ? QStringLiteral("\u060C ") : QStringLiteral(", "); }

Qt::Alignment anchor() {
    // Absolute: a label mirrors a plain AlignLeft by its text's own direction, so
    // a Latin text (a domain name, a version) would stay at the left in Arabic.
    return Qt::AlignAbsolute | (i18n::is_rtl() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Mirrors part inside whole for right-to-left languages. With whole spanning 0–99 and part 10–29,
// the shift is 0 + 99 − 10 − 29 = 60, giving 70–89: ten pixels from the right, as it was ten from
// the left.
QRect from_reading_start(const QRect& part, const QRect& whole) {
    if (!i18n::is_rtl()) return part;
    return part.translated(whole.left() + whole.right() - part.left() - part.right(), 0);
}

QLabel* make_label(const QString& text, const theme::Font& token, std::string_view colour_token,
                   QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(token_font(token));
    style_only(label, QStringLiteral("color: %1; background: transparent;").arg(qs(colour_token)));
    label->setAlignment(anchor());
    return label;
}

// Each kind picks a fill, a hover fill and a text colour. The border takes the fill colour, so it
// shows only when a state changes it. The disabled, hover and focus states are the same for all
// kinds.
QPushButton* make_button(const QString& text, ButtonKind kind, const theme::Font& token,
                         QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(token_font(token));
    button->setCursor(Qt::PointingHandCursor);
    QString fill, hover, ink;
    switch (kind) {
        case ButtonKind::primary:
            fill = qs(theme::PRIMARY), hover = qs(theme::PRIMARY_HOVER), ink = qs(theme::TEXT_PRIMARY);
            break;
        case ButtonKind::plain:
            fill = qs(theme::BG_ELEVATED), hover = qs(theme::PRIMARY), ink = qs(theme::TEXT_PRIMARY);
            break;
        case ButtonKind::quiet:
            fill = qs(theme::BG_ELEVATED), hover = qs(theme::BG_CARD), ink = qs(theme::TEXT_SECONDARY);
            break;
    }
    style_only(button,
               QStringLiteral("background: %1; color: %2; border: 1px solid %1; border-radius: %3px;"
                              " padding: 0 %4px;")
                   .arg(fill, ink)
                   .arg(theme::RADIUS_SM)
                   .arg(theme::PAD_SM),
               QStringLiteral("#self:hover { background: %1; border-color: %1; }\n"
                              "#self:disabled { background: %2; border-color: %2; color: %3; }\n"
                              "#self:focus { border-color: %4; }")
                   .arg(hover, qs(theme::BG_ELEVATED), qs(theme::TEXT_MUTED), qs(theme::BORDER_FOCUS)));
    return button;
}

QWidget* make_card(QWidget* parent) {
    auto* card = new QWidget(parent);
    style_as_card(card);
    return card;
}

void style_as_card(QWidget* widget) {
    widget->setAttribute(Qt::WA_StyledBackground, true);
    style_only(widget, QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                           .arg(qs(theme::BG_CARD), qs(theme::BORDER))
                           .arg(theme::RADIUS_MD));
}

namespace {
// Names are "dq" plus a counter shared by all threads, so each name handed out differs from the
// others.
QString unique_name() {
    static std::atomic<int> next{0};
    return QStringLiteral("dq%1").arg(next.fetch_add(1));
}
}  // namespace

// Names an unnamed widget first. The first one becomes "dq0", with the sheet "#dq0 { rules }"
// followed by the states, each "#self" turned into "#dq0". The new sheet replaces any the widget
// had.
void style_only(QWidget* widget, const QString& rules, const QString& states) {
    if (widget->objectName().isEmpty()) widget->setObjectName(unique_name());
    const QString self = QLatin1Char('#') + widget->objectName();
    QString sheet = self + QStringLiteral(" { ") + rules + QStringLiteral(" }");
    QString more = states;
    // A widget's own sheet outranks the application's, so a control that takes
    // the keyboard gets the focus ring here, after its own states.
    if (widget->focusPolicy() & Qt::TabFocus) more += QLatin1Char('\n') + qs(theme::focus_rule());
    if (!more.isEmpty()) {
        more.replace(QStringLiteral("#self"), self);
        sheet += QLatin1Char('\n') + more;
    }
    widget->setStyleSheet(sheet);
}

void keep_left_to_right(QWidget* row) { row->setLayoutDirection(Qt::LeftToRight); }

// Fills page edge to edge with a scroll area and returns the vertical layout inside it, for the
// page's content. The content follows the viewport's width and never scrolls sideways, and the
// transparent layers let the page's background show through.
QVBoxLayout* scrolling_column(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style_only(scroll, QStringLiteral("background: transparent; border: none;"));
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("scrollContent"));
    style_only(inner, QStringLiteral("background: transparent;"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_LG, theme::PAD_XL, theme::PAD_LG);
    column->setSpacing(0);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return column;
}

// Widgets are hidden at once and deleted later on the event loop. Nested layouts are emptied, then
// deleted with their item, and spacers are deleted. The layout itself stays.
void clear_layout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear_layout(inner);
        }
        delete item;
    }
}

void open_in_browser(const std::string& address) { platform::open_in_browser(address); }

}  // namespace domain_quorvel::gui
