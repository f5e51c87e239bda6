/*
 * Checks the fixed terminal output pieces. status_style maps only the exact lowercase status words
 * to theme style names; anything else, including upper case and the empty string, falls back to
 * muted. The banner text and its bordered panel are checked for their expected shape.
 */
#include "terminal/terminal_output.hpp"

#include <gtest/gtest.h>

namespace terminal_output = domain_quorvel::terminal_output;

TEST(StatusStyle, MapsStatusesToThemeStyles) {
    EXPECT_EQ(terminal_output::status_style("available"), "available");
    EXPECT_EQ(terminal_output::status_style("registered"), "taken");
    EXPECT_EQ(terminal_output::status_style("error"), "error");
    EXPECT_EQ(terminal_output::status_style("unknown"), "warning");
    EXPECT_EQ(terminal_output::status_style("AVAILABLE"), "muted");
    EXPECT_EQ(terminal_output::status_style(""), "muted");
}

TEST(Banner, FiveFigletRowsAndTheTagline) {
    std::string_view b = terminal_output::BANNER;
    ASSERT_EQ(b.front(), '\n');
    ASSERT_EQ(b.back(), '\n');
    int rows = 0;
    for (char c : b) rows += c == '\n';
    EXPECT_EQ(rows, 7);  // leading break, five letter rows, the tagline
    EXPECT_NE(b.find("AI-Powered Domain Intelligence\n"), std::string_view::npos);

    // The console's output callback drops everything, and render only returns the text, so the
    // panel can be checked as a string without printing it.
    domain_quorvel::console::Console c({80, false, false}, [](std::string_view) {});
    std::string out = c.render(terminal_output::banner_panel());
    EXPECT_EQ(out.rfind("╭", 0), 0u);
    EXPECT_NE(out.find("│   ____                        _"), std::string::npos);  // two blank columns inside the border
}
