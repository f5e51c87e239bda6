/*
 * Checks the valuation views: the single-domain report (a score panel plus a sub-score table with
 * 20-character bars), its colour by score, and the ranked comparison table. Scores come from a
 * real DomainEstimator, so the expected numbers are the ones it gives for these names.
 */
#include "terminal/views/valuation_views.hpp"

#include <gtest/gtest.h>

#include "core/foundation/unicode.hpp"
#include "support/test_support.hpp"

namespace valuation = domain_quorvel::valuation;
using valuation::DomainEstimator;
using valuation::DomainScore;

TEST(EstimatorReport, PrintsPanelAndSubScoreTable) {
    dq_test::CaptureConsole out(100);
    DomainEstimator est;
    valuation::print_score_report(est.score_domain("example.com"), out);
    const std::string& text = out.text();
    EXPECT_EQ(text.substr(0, 1), "\n");
    // Each bar has 20 marks, and the count of # matches the sub-scores in the comparison test at
    // five points a mark: 15 for Length is 75, 20 for TLD is 100, 4 for Keywords is 20, 13 for
    // Pronounceability is 65 and 12 for Brandability is 60.
    for (const std::string needle :
         {"Domain Valuation",
          "example.com  |  Score: 63.8/100  |  Est. Value: $1,600.00  |  Investment: ****** (6/10)",
          "Metric",
          "Score",
          "Bar",
          "Details",
          "Length",
          "###############.....",
          "short (7 chars) - good",
          "TLD Quality",
          "####################",
          ".com - premium TLD",
          "Keywords",
          "####................",
          "no trending keywords detected",
          "Pronounceability",
          "#############.......",
          "balanced vowel ratio",
          "Brandability",
          "############........",
          "clean alphabetic name"}) {
        EXPECT_NE(text.find(needle), std::string::npos) << needle << "\n" << text;
    }
    // Panel and table are as wide as the console.
    size_t start = 1;  // after the leading blank line
    // Each line after the first is measured in display columns rather than bytes, because the
    // borders are multi-byte box characters; every line must be exactly 100 columns.
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const auto line = text.substr(start, end - start);
        EXPECT_EQ(domain_quorvel::unicode::display_width(line), 100) << line;
        start = end + 1;
    }
}

TEST(EstimatorReport, ColoursFollowTheScore) {
    DomainEstimator est;
    struct Case {
        std::string domain;
        std::string border_sgr;  // green 32, yellow 33, red 31
    };
    // The border colour code comes right before the top-left corner: cloud.ai (90.2) is green,
    // example.com (63.8) is yellow and omwrqi.info is red.
    for (const auto& c :
         std::vector<Case>{{"cloud.ai", "32"}, {"example.com", "33"}, {"omwrqi.info", "31"}}) {
        dq_test::CaptureConsole out(100, /*color=*/true);
        valuation::print_score_report(est.score_domain(c.domain), out);
        EXPECT_NE(out.text().find("\x1b[" + c.border_sgr + "m╭"), std::string::npos)
            << c.domain << "\n"
            << out.text();
    }
}

TEST(EstimatorReport, OutsideTextPrintsAsTyped) {
    dq_test::CaptureConsole out(120);
    DomainEstimator est;
    // Text that looks like console markup is printed literally, both in the name and in the TLD
    // detail, and the unusual TLD is rated budget.
    valuation::print_score_report(est.score_domain("[bold]x[/bold].[red]"), out);
    EXPECT_NE(out.text().find("[bold]x[/bold]"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find(".[red] - budget TLD"), std::string::npos) << out.text();
}

TEST(EstimatorReport, ComparisonTableRanksWithWholeNumbers) {
    dq_test::CaptureConsole out(120);
    DomainEstimator est;
    // cloud.ai is passed second but printed first, so rows follow the score; tie.example is
    // appended after both with a hand-set score.
    auto scores = est.compare_domains({"example.com", "cloud.ai"});
    DomainScore tie;  // 62.5 shows as 62: exact halves go to the even number
    tie.domain = "tie.example";
    tie.total_score = 62.5;
    tie.investment_rating = 6;
    scores.push_back(tie);
    valuation::print_comparison_table(scores, out);
    const std::string& text = out.text();
    EXPECT_EQ(text.substr(0, 1), "\n");
    for (const std::string needle : {"Domain Comparison", "#", "Domain", "Score", "Value", "Inv.",
                                     "Len", "TLD", "KW", "Pron.", "Brand"}) {
        EXPECT_NE(text.find(needle), std::string::npos) << needle;
    }
    const auto first = text.find("cloud.ai");
    const auto second = text.find("example.com");
    const auto third = text.find("tie.example");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // row takes the text from the newline before the match up to the next one, so the returned
    // line starts with that newline. cells then splits it on the bars and trims each piece.
    auto row = [&](size_t at) {
        return text.substr(text.rfind('\n', at), text.find('\n', at) - text.rfind('\n', at));
    };
    auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        size_t pos = 0;
        while ((pos = line.find("│", pos)) != std::string::npos) {
            pos += std::string("│").size();
            auto next = line.find("│", pos);
            if (next == std::string::npos) break;
            auto cell = line.substr(pos, next - pos);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            out.push_back(cell);
        }
        return out;
    };
    // Score and value cells are whole numbers: 90.2 shows as 90, and the value as $27,000 without
    // cents.
    EXPECT_EQ(cells(row(first)),
              (std::vector<std::string>{"1", "cloud.ai", "90", "$27,000", "*********", "90", "90",
                                        "100", "75", "90"}));
    EXPECT_EQ(cells(row(second)),
              (std::vector<std::string>{"2", "example.com", "64", "$1,600", "******", "75", "100",
                                        "20", "65", "60"}));
    EXPECT_EQ(cells(row(third))[2], "62");
}
