#pragma once
// Small helpers that turn the design tokens into Qt objects, so that pages and
// widgets never spell a colour, a font or a text of their own.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <Qt>

#include <string_view>

#include "gui/theme.hpp"

class QApplication;
class QLabel;
class QLayout;
class QVBoxLayout;
class QPushButton;
class QWidget;

namespace domain_quorvel::gui {

// A token (or any UTF-8 text) as a QString.
inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// The catalogue text of `key` in the current language.
QString text(std::string_view key);

QColor colour(std::string_view token);
// The token's family first; where it is not installed (Linux), DejaVu, which
// covers Latin and Arabic, at the same size.
QFont token_font(const theme::Font& token);

// Gives the application the window's look: the Fusion style over a dark
// palette made of the tokens (for widgets that set no colours of their own),
// the style sheet of the tokens, FONT_BODY as the default font, and the
// direction of the current language.
void style_application(QApplication& application);

// A value (name, date, amount, TLD) set into Arabic text keeps its own
// left-to-right order: "2031-08-13", "$12,500" and ".com" would otherwise come
// out reordered. Unchanged in a left-to-right language.
QString isolated(const QString& value);

// A text from outside that may run either way (an error's words, a tag, a
// sentence in English or Arabic) reads in the direction of its first letter,
// whatever the line around it: "Error: timed out." keeps its period at the end
// in the Arabic window. Unchanged in a left-to-right language.
QString in_own_direction(const QString& text);

// The separator between the items of a list read out as one text: ", " or
// the Arabic comma.
QString list_separator();

// Alignment of a text "anchored by direction": the start of the line in the
// current language (left in English, right in Arabic).
Qt::Alignment anchor();

// `part`, placed inside `whole` counting from its left edge, moved to the same
// place counting from the right edge in a right-to-left language.
QRect from_reading_start(const QRect& part, const QRect& whole);

// A label in a token font and colour.
QLabel* make_label(const QString& text, const theme::Font& token, std::string_view colour_token,
                   QWidget* parent = nullptr);

// Button looks of the pages.
enum class ButtonKind {
    primary,  // PRIMARY fill, PRIMARY_HOVER on hover, bold white-ish text
    plain,    // BG_ELEVATED fill, PRIMARY on hover, TEXT_PRIMARY text
    quiet,    // BG_ELEVATED fill, BG_CARD on hover, TEXT_SECONDARY text
};
QPushButton* make_button(const QString& text, ButtonKind kind, const theme::Font& token,
                         QWidget* parent = nullptr);

// A frame drawn as a card: BG_CARD, RADIUS_MD corners, 1-pixel BORDER.
QWidget* make_card(QWidget* parent = nullptr);
// Gives an existing widget (a card class of its own) that look.
void style_as_card(QWidget* widget);

// Sets a style sheet for `widget` alone, so that the rules do not leak into its
// children: `rules` are the widget's own declarations; `states` are further
// rules written with the selector "#self" ("#self:hover { ... }"). The widget
// gets a unique object name when it has none.
void style_only(QWidget* widget, const QString& rules, const QString& states = {});

// Keeps a row's children in left-to-right order in both languages (texts inside
// still follow their own direction).
void keep_left_to_right(QWidget* row);

// Fills `page` with a vertically scrolling, transparent area (margins PAD_XL at
// the sides, PAD_LG above and below) and returns the column to fill.
QVBoxLayout* scrolling_column(QWidget* page);

// Removes and deletes every widget and sub-layout of `layout`.
void clear_layout(QLayout* layout);

// Opens an address in the system's web browser.
void open_in_browser(const std::string& address);

}  // namespace domain_quorvel::gui
