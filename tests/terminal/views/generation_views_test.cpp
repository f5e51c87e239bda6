/*
 * Checks the AI suggestion table. An empty list prints a single notice. A mixed list prints a
 * titled table after a blank line, with number, domain, score, value, availability and reasoning
 * columns. The same list is printed on a plain console and then on a colour console, first to
 * check the text and then the score colours.
 */
#include "terminal/views/generation_views.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace gen = domain_quorvel::generation;
using dq_test::CaptureConsole;
using dq_test::contains;
using gen::AISuggestion;

TEST(AITableTest, PrintSuggestions) {
    CaptureConsole empty(100);
    gen::print_suggestions({}, empty.console());
    EXPECT_EQ(empty.text(), "No suggestions to display.\n");

    // Builds a suggestion with a default DomainScore, then sets only its total and value through
    // the optional.
    auto scored = [](std::string domain, double total, double value, std::string reasoning,
                     std::optional<bool> avail) {
        AISuggestion s{std::move(domain), std::move(reasoning),
                       domain_quorvel::valuation::DomainScore{}, avail};
        s.score->total_score = total;
        s.score->estimated_value_usd = value;
        return s;
    };
    std::vector<AISuggestion> list = {
        scored("alpha.com", 69.5, 800, std::string(60, 'a'), true),
        scored("beta.io", 70.0, 2000, std::string(61, 'b'), false),
        scored("gamma.net", 49.9, 15, "short", std::nullopt),
        {"delta.org", "no score", std::nullopt, std::nullopt},
    };
    CaptureConsole plain(160);
    gen::print_suggestions(list, plain.console());
    const std::string& t = plain.text();
    EXPECT_TRUE(t.starts_with("\n")) << t;
    EXPECT_TRUE(contains(t, "AI Domain Suggestions"));
    for (const char* header : {"#", "Domain", "Score", "Value", "Avail.", "Reasoning"}) {
        EXPECT_TRUE(contains(t, header)) << header;
    }
    // Reasoning of up to 60 characters is shown whole; the 61-character one is cut to 60 and gets
    // an ellipsis.
    EXPECT_TRUE(contains(t, std::string(60, 'a') + " ")) << t;
    EXPECT_FALSE(contains(t, std::string(60, 'a') + "...")) << t;
    EXPECT_TRUE(contains(t, std::string(60, 'b') + "...")) << t;
    EXPECT_TRUE(contains(t, "$800.00"));
    // N/A is the value of the unscored suggestion. Availability true, false and no answer show as
    // YES, NO and --.
    EXPECT_TRUE(contains(t, "N/A"));
    EXPECT_TRUE(contains(t, "YES"));
    EXPECT_TRUE(contains(t, "NO "));
    EXPECT_TRUE(contains(t, "--"));

    // The colour is chosen from the unrounded score while the cell shows it rounded, so a score
    // printed as 70 can still be yellow.
    CaptureConsole color(160, true);
    gen::print_suggestions(list, color.console());
    const std::string& c = color.text();
    EXPECT_TRUE(contains(c, "\x1b[33m70\x1b[0m")) << c;  // 69.5 rounds to 70, still yellow
    EXPECT_TRUE(contains(c, "\x1b[32m70\x1b[0m")) << c;  // 70.0 is green
    EXPECT_TRUE(contains(c, "\x1b[31m50\x1b[0m")) << c;  // 49.9 shows 50, in red
    EXPECT_TRUE(contains(c, "\x1b[31m0\x1b[0m")) << c;   // no score
}
