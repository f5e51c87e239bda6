#pragma once
// The window's design tokens: every colour, font and spacing of the pages comes
// from here, and the application style sheet is generated from them.

#include <array>
#include <string>
#include <string_view>

namespace domain_quorvel::gui::theme {

// Colours, as "#rrggbb".
inline constexpr std::string_view BG_DARKEST = "#0f0f1a";
inline constexpr std::string_view BG_DARK = "#16213e";
inline constexpr std::string_view BG_SURFACE = "#1a1a2e";
inline constexpr std::string_view BG_CARD = "#222244";
inline constexpr std::string_view BG_ELEVATED = "#2a2a4a";
inline constexpr std::string_view PRIMARY = "#0ea5e9";
inline constexpr std::string_view PRIMARY_HOVER = "#38bdf8";
inline constexpr std::string_view PRIMARY_DARK = "#0369a1";
inline constexpr std::string_view SUCCESS = "#22c55e";
inline constexpr std::string_view SUCCESS_BG = "#052e16";
inline constexpr std::string_view WARNING = "#f59e0b";
inline constexpr std::string_view WARNING_BG = "#451a03";
inline constexpr std::string_view DANGER = "#ef4444";
inline constexpr std::string_view DANGER_BG = "#450a0a";
inline constexpr std::string_view TEXT_PRIMARY = "#e2e8f0";
inline constexpr std::string_view TEXT_SECONDARY = "#94a3b8";
inline constexpr std::string_view TEXT_MUTED = "#64748b";
inline constexpr std::string_view BORDER = "#334155";
inline constexpr std::string_view BORDER_FOCUS = "#0ea5e9";
inline constexpr std::string_view SCORE_LOW = "#ef4444";
inline constexpr std::string_view SCORE_MED = "#f59e0b";
inline constexpr std::string_view SCORE_HIGH = "#22c55e";
inline constexpr std::string_view SIDEBAR_BG = BG_DARK;
// Text on an accent fill (the active navigation item, percentages on charts).
inline constexpr std::string_view WHITE = "#ffffff";
// The keyboard focus ring of every control: light on the dark surfaces and on
// the PRIMARY fill of the main buttons alike.
inline constexpr std::string_view FOCUS_RING = "#f8fafc";

// Every colour token, for checks that nothing else is used.
inline constexpr std::array<std::string_view, 24> COLOURS = {
    BG_DARKEST, BG_DARK,        BG_SURFACE,   BG_CARD,    BG_ELEVATED, PRIMARY,
    PRIMARY_HOVER, PRIMARY_DARK, SUCCESS,     SUCCESS_BG, WARNING,     WARNING_BG,
    DANGER,     DANGER_BG,      TEXT_PRIMARY, TEXT_SECONDARY, TEXT_MUTED, BORDER,
    BORDER_FOCUS, SCORE_LOW,    SCORE_MED,    SCORE_HIGH, WHITE,       FOCUS_RING};

// Fonts. The product's families ("Segoe UI", "Consolas") are not on Linux; the
// window asks for them first and falls back to installed families that cover
// Latin and Arabic at the same sizes.
struct Font {
    int points;
    bool bold = false;
    bool mono = false;
};
inline constexpr std::string_view FONT_FAMILY = "Segoe UI";
inline constexpr std::string_view FONT_MONO_FAMILY = "Consolas";
inline constexpr Font FONT_HEADING{20, true};
inline constexpr Font FONT_SUBHEAD{15, true};
inline constexpr Font FONT_BODY{13};
inline constexpr Font FONT_BODY_BOLD{13, true};
inline constexpr Font FONT_SMALL{11};
inline constexpr Font FONT_MONO{13, false, true};
inline constexpr Font FONT_NAV{14};
inline constexpr Font FONT_NAV_BOLD{14, true};
inline constexpr Font FONT_TITLE{24, true};

// Spacing, radii and sizes in pixels.
inline constexpr int PAD_XS = 4;
inline constexpr int PAD_SM = 8;
inline constexpr int PAD_MD = 12;
inline constexpr int PAD_LG = 16;
inline constexpr int PAD_XL = 24;
inline constexpr int PAD_XXL = 32;
inline constexpr int RADIUS_SM = 6;
inline constexpr int RADIUS_MD = 8;
inline constexpr int RADIUS_LG = 12;
inline constexpr int SIDEBAR_WIDTH = 230;
inline constexpr int SIDEBAR_ITEM_HEIGHT = 42;
inline constexpr int FOCUS_WIDTH = 2;  // the focus ring's line

// The focus rule of a widget's own style sheet, with the selector "#self"
// (see style_only): the ring in FOCUS_RING, FOCUS_WIDTH wide.
std::string focus_rule();

// The application style sheet, built from the tokens alone.
std::string style_sheet();

}  // namespace domain_quorvel::gui::theme
