/*
 * Tests the console library through its public surface: markup parsed into styled Text, rendering
 * with and without escape codes, display widths, wrapping, tables, panels, prompts, and live
 * progress and status lines. Most tests build a value and compare its plain() text or its
 * render(true) output to an exact string. Console-level tests go through CaptureConsole, which
 * takes a width, a colour flag, scripted input and a terminal flag, and whose text() returns
 * everything printed. The live-line tests hinge on that terminal flag: piped output gets only
 * finished lines, while a terminal gets in-place redraws and cursor codes.
 */
#include "terminal/console/console.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <vector>

#include "support/test_support.hpp"

using namespace domain_quorvel::console;
using dq_test::CaptureConsole;

TEST(Markup, TagsStyleTextAndAreNotPrinted) {
    Text t = Text::from_markup("[info]Checking:[/info] [bold]example.com[/bold]");
    EXPECT_EQ(t.plain(), "Checking: example.com");
    // Three spans: the info text, the unstyled space between the tags, and the bold name; the info
    // style itself must carry bold.
    ASSERT_EQ(t.spans().size(), 3u);
    EXPECT_EQ(t.spans()[0].style, *lookup_style("info"));
    EXPECT_TRUE(t.spans()[0].style.bold.value_or(false));
    EXPECT_TRUE(t.spans()[2].style.bold.value_or(false));
    // Each styled span is closed with a reset, and the unstyled space is emitted bare.
    EXPECT_EQ(t.render(true), "\x1b[1;36mChecking:\x1b[0m \x1b[1mexample.com\x1b[0m");
}

TEST(Markup, NestingClosingAndThemeStyles) {
    Text t = Text::from_markup("[bold]a[red]b[/red]c[/]d");
    EXPECT_EQ(t.plain(), "abcd");
    // The inner red span carries the outer bold in one combined sequence, and "[/]" closes the
    // most recent open tag (bold), so "d" comes out unstyled.
    EXPECT_EQ(t.render(true), "\x1b[1ma\x1b[0m\x1b[1;31mb\x1b[0m\x1b[1mc\x1b[0md");
    EXPECT_EQ(Text::from_markup("[highlight]x[/highlight]").render(true), "\x1b[1;37;44mx\x1b[0m");
    EXPECT_EQ(Text::from_markup("[muted]x[/muted]").render(true), "\x1b[2mx\x1b[0m");
}

TEST(Markup, BracketsThatAreNotStylesPrintAsTheyStand) {
    // Each input has a bracket that is not a known tag or is unmatched, so plain() must return it
    // unchanged.
    for (const char* s : {"[1/3] done", "list[0]", "[x] ticked", "a [/b] c", "[unclosed", "]"}) {
        EXPECT_EQ(Text::from_markup(s).plain(), s);
    }
}

TEST(Markup, EscapedOutsideTextPrintsAsTyped) {
    // escape() must round-trip through parsing, and markup() must escape its arguments while the
    // template's own tags still apply.
    for (std::string outside : {"[bold]x", "[/info] y", "C:\\path\\[bold]", "\\", "[link=http://e]z"}) {
        EXPECT_EQ(Text::from_markup(escape(outside)).plain(), outside);
        std::string line = markup("[info]Note:[/info] {} ({} left)", outside, 3);
        EXPECT_EQ(Text::from_markup(line).plain(), "Note: " + outside + " (3 left)");
    }
}

TEST(Markup, LinksBecomeTerminalHyperlinks) {
    Text t = Text::from_markup("[link=https://example.com/?a=1]Buy[/link]");
    EXPECT_EQ(t.plain(), "Buy");
    // The link target and the text are wrapped in terminal hyperlink sequences; without colour,
    // only the text remains.
    EXPECT_EQ(t.render(true), "\x1b]8;;https://example.com/?a=1\x1b\\Buy\x1b]8;;\x1b\\");
    EXPECT_EQ(t.render(false), "Buy");
}

TEST(Render, ControlCharactersNeverReachTheTerminal) {
    Text t("evil\x1b]0;title\x07name");
    // Text built directly, not from markup, still loses the ESC and BEL bytes while the printable
    // characters around them stay.
    EXPECT_EQ(t.render(false), "evil]0;titlename");
}

TEST(Style, ParsesDefinitions) {
    EXPECT_EQ(parse_style("bold white on blue")->sgr(), "1;37;44");
    EXPECT_EQ(parse_style("bright_black")->sgr(), "90");
    // Hex colours become true-colour codes: ff, 80 and 00 give 255, 128 and 0.
    EXPECT_EQ(parse_style("#ff8000")->sgr(), "38;2;255;128;0");
    // One unknown word rejects the whole definition, and an empty definition is not a style.
    EXPECT_FALSE(parse_style("bold sparkly").has_value());
    EXPECT_FALSE(parse_style("").has_value());
}

TEST(Width, UnicodeDisplayWidths) {
    EXPECT_EQ(Text("abc").cell_width(), 3);
    EXPECT_EQ(Text("日本").cell_width(), 4);
    EXPECT_EQ(Text("e\u0301").cell_width(), 1);  // combining accent
    // "日本語" needs 6 cells, so padding to 5 truncates it to two characters (4 cells) plus an
    // ellipsis (1 cell).
    EXPECT_EQ(Text("日本語").pad(5, Justify::Left).plain(), "日本…");
    EXPECT_EQ(Text("ab").pad(5, Justify::Right).plain(), "   ab");
    // Centring with 4 spare cells puts 2 on each side.
    EXPECT_EQ(Text("ab").pad(6, Justify::Center).plain(), "  ab  ");
}

TEST(Wrap, WordsFoldAndStylesSurvive) {
    // "alpha beta" is exactly 10 cells, so it fills the first line and "gamma" moves to the next.
    auto lines = Text::from_markup("[red]alpha beta[/red] gamma").wrap(10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].plain(), "alpha beta");
    EXPECT_EQ(lines[1].plain(), "gamma");
    // A word longer than the width is folded: 12 characters at width 5 give lines of 5, 5 and 2.
    auto folded = Text("abcdefghijkl").wrap(5);
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[2].plain(), "kl");
    EXPECT_EQ(Text("a\nb").wrap(10).size(), 2u);
}

TEST(Table, RendersHeaderRowsAndJustification) {
    Table t;
    // Each column is as wide as its widest cell plus one cell of padding per side: "longer.io"
    // gives 11 and "Time" or "12ms" give 6.
    t.add_column({.header = "Domain", .style = "bold"});
    t.add_column({.header = "Time", .justify = Justify::Right});
    t.add_row({"a.com", "12ms"});
    t.add_row({"longer.io", "3ms"});
    CaptureConsole c(80);
    c.console().print(t);
    EXPECT_EQ(c.text(),
              "┏━━━━━━━━━━━┳━━━━━━┓\n"
              "┃ Domain    ┃ Time ┃\n"
              "┡━━━━━━━━━━━╇━━━━━━┩\n"
              "│ a.com     │ 12ms │\n"
              "│ longer.io │  3ms │\n"
              "└───────────┴──────┘\n");
}

TEST(Table, ExpandsToTheConsoleAndShrinksWhenNarrow) {
    Table t;
    t.expand = true;
    // With expand, the table stretches to the full given width, yet no line may exceed it at any
    // width.
    t.add_column({.header = "#", .width = 4});
    t.add_column({.header = "Domain"});
    t.add_column({.header = "Registrar"});
    t.add_row({"1", "example.com", "Example Registrar, Inc. of Somewhere"});
    for (int width : {100, 60, 30}) {
        auto lines = t.render_lines(width);
        for (const auto& l : lines) {
            EXPECT_LE(l.cell_width(), width) << l.plain();
        }
        if (width == 100) EXPECT_EQ(lines.front().cell_width(), 100);
    }
    // Narrow: the long cell wraps onto more lines instead of overflowing.
    EXPECT_GT(t.render_lines(30).size(), t.render_lines(100).size());
}

TEST(Table, OutsideValuesInCellsPrintAsTyped) {
    Table t;
    t.add_column({.header = "Notes"});
    // markup() escapes the value, so the cell shows the literal brackets rather than bold text.
    t.add_row({markup("{}", "[bold]x")});
    CaptureConsole c(40);
    c.console().print(t);
    EXPECT_NE(c.text().find("[bold]x"), std::string::npos);
}

TEST(Panel, TitleBorderAndPadding) {
    Panel p(Text("hello"));
    p.title = "Info";
    // The padding puts no blank lines above or below and two spaces on each side; at width 20 the
    // inner 18 cells fit the title as 6 dashes, " Info " and 6 dashes.
    p.padding = {0, 2};
    auto lines = p.render_lines(20);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].plain(), "╭────── Info ──────╮");
    EXPECT_EQ(lines[1].plain(), "│  hello           │");
    EXPECT_EQ(lines[2].plain(), "╰──────────────────╯");
}

TEST(Console, PrintWrapsAtTheWidthAndColourOnlyWhenAsked) {
    CaptureConsole plain(20);
    plain.console().print("[info]Results:[/info] 3 available, 2 taken/other");
    // Wrapping counts only visible text: "Results: 3 available," would take 21 cells, so the line
    // breaks after "3".
    EXPECT_EQ(plain.text(), "Results: 3\navailable, 2\ntaken/other\n");
    CaptureConsole coloured(80, true);
    coloured.console().print("[taken]REGISTERED[/taken]");
    EXPECT_EQ(coloured.text(), "\x1b[1;31mREGISTERED\x1b[0m\n");
    CaptureConsole blank(80);
    blank.console().print("\nx");
    // A leading newline survives as a blank line, and print appends the final newline.
    EXPECT_EQ(blank.text(), "\nx\n");
}

TEST(Prompts, DefaultsChoicesAndWholeNumbers) {
    // The scripted lines are used in order: blank takes the default, "maybe" is rejected and "no"
    // accepted, "abc" is rejected and 7 accepted, and then the exhausted input makes ask throw
    // InputClosed.
    CaptureConsole c(80, false, "\nmaybe\nno\nabc\n7\n");
    EXPECT_EQ(c.console().ask("Name", std::string("example")), "example");
    EXPECT_EQ(c.console().ask("Go", std::nullopt, {"yes", "no"}), "no");
    EXPECT_NE(c.text().find("Go [yes/no]: "), std::string::npos);
    EXPECT_NE(c.text().find("Please select one of the available options"), std::string::npos);
    EXPECT_EQ(c.console().ask_int("Count", 10), 7);
    EXPECT_NE(c.text().find("Please enter a valid integer number"), std::string::npos);
    EXPECT_THROW(c.console().ask("More"), InputClosed);
}

TEST(LiveLines, PipedProgressPrintsOnlyTheFinishedLine) {
    // With no terminal flag, Status prints nothing, and Progress prints one finished line with no
    // carriage returns.
    CaptureConsole c(80);
    {
        Status s(c.console(), "[muted]Looking up domain...[/muted]");
    }
    EXPECT_EQ(c.text(), "");
    {
        Progress p(c.console(), "Checking domains...", 3);
        p.advance();
        p.advance(2);
    }
    EXPECT_NE(c.text().find("Checking domains..."), std::string::npos);
    EXPECT_NE(c.text().find("3/3"), std::string::npos);
    EXPECT_EQ(c.text().find('\r'), std::string::npos);
    EXPECT_EQ(std::count(c.text().begin(), c.text().end(), '\n'), 1);
}

TEST(LiveLines, NoCursorOrColourCodesReachAStreamThatIsNoTerminal) {
    // Even links and error styles must reduce to plain text here, with no ESC byte at all.
    CaptureConsole c(80, /*color=*/false, "", /*terminal=*/false);
    {
        Status s(c.console(), "[muted]Looking up domain...[/muted]");
    }
    {
        Progress p(c.console(), "Checking domains...", 2);
        p.advance(2);
    }
    c.console().print("[error]Failed[/error] [link=https://example.com]here[/link]");
    EXPECT_NE(c.text().find("Failed here"), std::string::npos) << c.text();
    EXPECT_EQ(c.text().find('\x1b'), std::string::npos) << c.text();
}

// Only exactly 1 takes the singular, and zero takes the plural; the default plural appends "s".
TEST(Counts, SingularForExactlyOne) {
    struct Case {
        std::int64_t n;
        const char* expected;
    };
    for (const auto& c : std::vector<Case>{
             {0, "0 domains"}, {1, "1 domain"}, {2, "2 domains"}, {183, "183 domains"}}) {
        EXPECT_EQ(count_noun(c.n, "domain"), c.expected) << c.n;
    }
    EXPECT_EQ(count_noun(1, "entry", "entries"), "1 entry");
    EXPECT_EQ(count_noun(3, "entry", "entries"), "3 entries");
}

TEST(LiveLines, TerminalRedrawsInPlaceAndRestoresTheCursor) {
    // Every redraw starts with a carriage return plus an erase-line code; the cursor is hidden
    // while drawing, and the 6-byte show-cursor code must be the final output.
    CaptureConsole c(80, true, "", /*terminal=*/true);
    {
        Progress p(c.console(), "Checking domains...", 2);
        p.advance(2);
    }
    EXPECT_NE(c.text().find("\r\x1b[2K"), std::string::npos);
    EXPECT_NE(c.text().find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(c.text().substr(c.text().size() - 6), "\x1b[?25h");
}

TEST(LiveLines, TimesForPeople) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Negative times clamp to 0s and seconds are truncated (59.9 gives 59s); from an hour up the
    // seconds are dropped: 29940 s is 8 h 19 m.
    for (const auto& c : std::vector<Case>{{-3, "0s"},
                                           {0, "0s"},
                                           {59.9, "59s"},
                                           {60, "1m 00s"},
                                           {65, "1m 05s"},
                                           {3599, "59m 59s"},
                                           {3600 * 2 + 3 * 60 + 59, "2h 03m"},
                                           {4990 * 6.0, "8h 19m"}}) {
        EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
    }
    // The remaining time is added only when an estimate is given.
    EXPECT_EQ(progress_time_text(12.5, std::nullopt), "12s elapsed");
    EXPECT_EQ(progress_time_text(12.5, 65.0), "12s elapsed, about 1m 05s left");
}

TEST(LiveLines, TimesShowOnATerminalOnly) {
    // Each unfinished item costs 30 s, so 3 items with 0 done give 1m 30s, and after one advance
    // they give 1m 00s.
    auto time_left = [](int done, int total, double) -> std::optional<double> {
        return (total - done) * 30.0;
    };
    CaptureConsole pipe(120);
    {
        Progress p(pipe.console(), "Checking domains...", 3, time_left);
        p.advance();
        Status s(pipe.console(), "Waiting for the Anthropic API...", true);
    }
    // On a pipe, neither the times nor the Status line appear.
    EXPECT_EQ(pipe.text().find("elapsed"), std::string::npos) << pipe.text();
    EXPECT_EQ(pipe.text().find("Waiting"), std::string::npos) << pipe.text();

    CaptureConsole term(120, false, "", /*terminal=*/true);
    {
        Progress p(term.console(), "Checking domains...", 3, time_left);
        p.advance();
    }
    // (How long the drawing took is not fixed: only the estimate is.)
    EXPECT_NE(term.text().find("0/3 "), std::string::npos) << term.text();
    EXPECT_NE(term.text().find("s elapsed, about 1m 30s left"), std::string::npos) << term.text();
    EXPECT_NE(term.text().find("s elapsed, about 1m 00s left"), std::string::npos) << term.text();
    term.clear();
    {
        Status s(term.console(), "Waiting for the Anthropic API...", true);
    }
    const size_t at = term.text().find("Waiting for the Anthropic API... ");
    ASSERT_NE(at, std::string::npos) << term.text();
    // The message plus its trailing space is 33 characters, so the next character must be the
    // first digit of the elapsed time that the third constructor argument turns on.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(term.text()[at + 33]))) << term.text();
}

TEST(LiveLines, OnANarrowTerminalTheBarShrinksSoTheTimesFit) {
    auto time_left = [](int done, int total, double) -> std::optional<double> {
        // Each item takes 6 s: with 0 of 5000 done that is 30000 s (8h 20m), and with 12 done it
        // is 29928 s (8h 18m).
        return (total - done) * 6.0;
    };
    for (int width : {80, 72}) {
        CaptureConsole term(width, false, "", /*terminal=*/true);
        {
            Progress p(term.console(), "Checking domains...", 5000, time_left);
            p.advance(12);
        }
        bool seen = false;
        // Each drawing starts with "\r\x1b[2K"; the last one is the finished line.
        for (size_t at = term.text().find("\r\x1b[2K"); at != std::string::npos;
             at = term.text().find("\r\x1b[2K", at + 1)) {
            // Skip the 5 bytes of the carriage return and erase-line code.
            std::string frame = term.text().substr(at + 5);
            // The frame ends at the next redraw, newline or escape code.
            frame = frame.substr(0, frame.find_first_of("\r\n\x1b"));
            if (frame.find("left") == std::string::npos) continue;
            seen = true;
            // At both widths the bar must shrink so that the whole frame, times included, stays
            // narrower than the terminal.
            EXPECT_LT(domain_quorvel::console::Text(frame).cell_width(), width) << frame;
            EXPECT_TRUE(frame.ends_with("/5000 0s elapsed, about 8h 20m left") ||
                        frame.ends_with("/5000 0s elapsed, about 8h 18m left"))
                << frame;
        }
        EXPECT_TRUE(seen) << term.text();
    }
}
