/*
 * Turns the theme tokens into style sheet text. The first function gives the application-wide
 * sheet, which style_application applies once. The second gives the focus rule that style_only
 * appends to the own sheet of each widget taking Tab focus, because a widget's own sheet outranks
 * the application's.
 */
#include "gui/theme.hpp"

#include <fmt/format.h>

namespace domain_quorvel::gui::theme {

// Each {name} is filled from the fmt::arg list by name, and each doubled brace is a literal brace,
// so a token recurring in many rules is passed once. QPushButton[primary="true"] matches buttons
// whose dynamic property primary is true. The add-line and sub-line rules shrink the scroll bars'
// arrow buttons to nothing, and the add-page and sub-page rules leave the track unfilled.
std::string style_sheet() {
    // Widgets that set no colours of their own get the window's dark look;
    // pages style their own frames through object names with the same tokens.
    return fmt::format(
        "QMainWindow, QDialog {{ background: {darkest}; color: {text}; }}\n"
        // No font here: a sheet's font would override every widget's own token
        // font; the application font (FONT_BODY) is the default.
        "QWidget {{ color: {text}; }}\n"
        "QLabel {{ background: transparent; }}\n"
        "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {{"
        " background: {card}; border: 1px solid {border}; border-radius: {radius_sm}px;"
        " padding: {pad_xs}px {pad_sm}px; selection-background-color: {primary_dark}; }}\n"
        "QPushButton {{ background: {elevated}; border: 1px solid {border};"
        " border-radius: {radius_sm}px; padding: {pad_sm}px {pad_lg}px; }}\n"
        "QPushButton:hover {{ background: {card}; border-color: {focus}; }}\n"
        "QPushButton:disabled {{ color: {muted}; }}\n"
        "QPushButton[primary=\"true\"] {{ background: {primary}; border-color: {primary};"
        " font-weight: bold; }}\n"
        "QPushButton[primary=\"true\"]:hover {{ background: {primary_hover}; }}\n"
        "QScrollBar:vertical {{ background: {surface}; width: {pad_md}px; }}\n"
        "QScrollBar::handle:vertical {{ background: {elevated}; border-radius: {radius_sm}px;"
        " min-height: {pad_xl}px; }}\n"
        "QComboBox QAbstractItemView {{ background: {card}; border: 1px solid {border};"
        " selection-background-color: {primary_dark}; }}\n"
        "QScrollBar::add-line, QScrollBar::sub-line {{ width: 0; height: 0; border: none; }}\n"
        "QScrollBar::add-page, QScrollBar::sub-page {{ background: none; }}\n"
        "QScrollBar:horizontal {{ background: {surface}; height: {pad_md}px; }}\n"
        "QScrollBar::handle:horizontal {{ background: {elevated}; border-radius: {radius_sm}px;"
        " min-width: {pad_xl}px; }}\n"
        "QToolTip {{ background: {card}; color: {text}; border: 1px solid {border}; }}\n"
        // Every control that takes the keyboard shows it with the same ring.
        "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,"
        " QDoubleSpinBox:focus, QComboBox:focus, QPushButton:focus, QToolButton:focus,"
        " QCheckBox:focus, QRadioButton:focus, QAbstractItemView:focus {{"
        " border: {ring_width}px solid {ring}; }}\n",
        fmt::arg("darkest", BG_DARKEST), fmt::arg("surface", BG_SURFACE), fmt::arg("card", BG_CARD),
        fmt::arg("elevated", BG_ELEVATED), fmt::arg("primary", PRIMARY),
        fmt::arg("primary_hover", PRIMARY_HOVER), fmt::arg("primary_dark", PRIMARY_DARK),
        fmt::arg("text", TEXT_PRIMARY), fmt::arg("muted", TEXT_MUTED), fmt::arg("border", BORDER),
        fmt::arg("focus", BORDER_FOCUS), fmt::arg("ring", FOCUS_RING),
        fmt::arg("ring_width", FOCUS_WIDTH), fmt::arg("radius_sm", RADIUS_SM),
        fmt::arg("pad_xs", PAD_XS), fmt::arg("pad_sm", PAD_SM), fmt::arg("pad_md", PAD_MD),
        fmt::arg("pad_lg", PAD_LG), fmt::arg("pad_xl", PAD_XL));
}

// With FOCUS_WIDTH at 2 this reads "#self:focus { border: 2px solid " followed by FOCUS_RING and "
// }"; style_only replaces #self with the widget's own name.
std::string focus_rule() {
    return fmt::format("#self:focus {{ border: {}px solid {}; }}", FOCUS_WIDTH, FOCUS_RING);
}

}  // namespace domain_quorvel::gui::theme
