#include "gui/theme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace theme = domain_quorvel::gui::theme;

namespace {

bool is_token_colour(std::string_view colour) {
    return std::find(theme::COLOURS.begin(), theme::COLOURS.end(), colour) != theme::COLOURS.end();
}

}  // namespace

// The style sheet is the one place the window's widgets get their look from, so
// a colour in it that is no token would be a colour no token change can reach.
TEST(Theme, StyleSheetUsesTokenColoursOnlyAndBalancesItsBlocks) {
    const std::string sheet = theme::style_sheet();
    int colours = 0;
    for (std::size_t at = sheet.find('#'); at != std::string::npos; at = sheet.find('#', at + 1)) {
        std::size_t end = at + 1;
        while (end < sheet.size() && std::isxdigit(static_cast<unsigned char>(sheet[end]))) ++end;
        const std::string colour = sheet.substr(at, end - at);
        EXPECT_TRUE(is_token_colour(colour)) << colour << " is not a design token";
        ++colours;
    }
    EXPECT_GT(colours, 10);
    for (auto token : {theme::BG_DARKEST, theme::TEXT_PRIMARY, theme::PRIMARY, theme::BORDER_FOCUS})
        EXPECT_NE(sheet.find(token), std::string::npos) << token;
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '{'), std::count(sheet.begin(), sheet.end(), '}'));
}

// The keyboard's focus shows as one ring on every kind of control, also on
// widgets with a sheet of their own.
TEST(Theme, FocusRingIsTheTokenOnEveryControl) {
    const std::string sheet = theme::style_sheet();
    const std::string ring =
        std::to_string(theme::FOCUS_WIDTH) + "px solid " + std::string(theme::FOCUS_RING);
    for (const char* control :
         {"QPushButton:focus", "QLineEdit:focus", "QComboBox:focus", "QCheckBox:focus",
          "QAbstractItemView:focus", "QPlainTextEdit:focus"})
        EXPECT_NE(sheet.find(control), std::string::npos) << control;
    EXPECT_NE(sheet.find(ring), std::string::npos);
    EXPECT_EQ(theme::focus_rule(), "#self:focus { border: " + ring + "; }");
}
