#include "core/valuation/estimator.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

namespace valuation = domain_quorvel::valuation;
using valuation::DomainEstimator;
using valuation::DomainScore;
using valuation::round_half_even;

namespace {

struct Expected {
    std::string domain;
    double length, tld, keywords, pron, brand;
    double total, value;
    int rating;
    std::string keyword_reason = {}, pron_reason = {}, brand_reason = {};
};

// Checks every figure of a score, and the reasons that are given.
void expect_score(const Expected& e) {
    SCOPED_TRACE(e.domain);
    const DomainScore s = DomainEstimator{}.score_domain(e.domain);
    EXPECT_EQ(s.domain, e.domain);
    EXPECT_EQ(s.length_score, e.length);
    EXPECT_EQ(s.tld_score, e.tld);
    EXPECT_EQ(s.keyword_score, e.keywords);
    EXPECT_EQ(s.pronounceability_score, e.pron);
    EXPECT_EQ(s.brandability_score, e.brand);
    EXPECT_EQ(s.total_score, e.total);
    EXPECT_EQ(s.estimated_value_usd, e.value);
    EXPECT_EQ(s.investment_rating, e.rating);
    auto reason = [&](const char* key) {
        const std::string entry = s.breakdown_entry(key);
        return entry.substr(entry.find(" - ") + 3);
    };
    if (!e.keyword_reason.empty()) EXPECT_EQ(reason("Keywords"), e.keyword_reason);
    if (!e.pron_reason.empty()) EXPECT_EQ(reason("Pronounceability"), e.pron_reason);
    if (!e.brand_reason.empty()) EXPECT_EQ(reason("Brandability"), e.brand_reason);
}

}  // namespace

TEST(Estimator, ReferenceNamesScoreExactly) {
    const std::vector<Expected> cases = {
        {"example.com", 75, 100, 20, 65, 60, 63.8, 1600.0, 6},
        {"cloud.ai", 90, 90, 100, 75, 90, 90.2, 27000.0, 9, "exact keyword match: 'cloud'"},
        {"ai.com", 100, 100, 100, 35, 80, 87.2, 10000.0, 9, "exact keyword match: 'ai'"},
        {"mail.com", 90, 100, 60, 75, 90, 82.8, 10000.0, 8, "contains: ai"},
        {"data-cloud.co", 55, 75, 80, 95, 40, 70.0, 2400.0, 7, "contains: cloud, data"},
        {"qq.io", 100, 85, 20, 35, 90, 65.0, 1200.0, 6},
        {"af.biz", 100, 15, 20, 95, 80, 55.0, 300.0, 6},
        {"omwrqi.info", 75, 25, 20, 45, 80, 45.0, 100.0, 4, "",
         "balanced vowel ratio; 4 consonants in a row"},
        {"strngth.com", 75, 100, 20, 5, 70, 56.2, 600.0, 6, "",
         "poor vowel balance; 7 consonants in a row"},
        {"my-domain123.net", 35, 70, 60, 65, 25, 53.0, 300.0, 5, "contains: ai", "",
         "contains hyphens; contains numbers; strong consonant start"},
        {"ab_c.com", 90, 100, 20, 75, 25, 63.0, 1600.0, 6, "", "", "contains special characters"},
        // A vowel ratio of exactly 0.2 adds 10 without a reason.
        {"myapp.io", 90, 85, 60, 60, 90, 76.8, 3000.0, 8, "contains: app",
         "average pronounceability"},
        // The empty label.
        {".com", 100, 100, 20, 0, 50, 57.5, 600.0, 6, "no trending keywords detected", "empty",
         "average brandability"},
        // Value bands below 40, an unlisted TLD and brandability held at 0.
        {"1_2.zz", 100, 15, 20, 10, 10, 31.8, 50.0, 3, "", "no alphabetic characters",
         "contains numbers; contains special characters"},
        {"1_2-3-4-5-6-7-8-9-0-1-2-3.zz", 5, 15, 20, 10, 0, 11.2, 15.0, 1, "", "",
         "contains hyphens; contains numbers; contains special characters"},
        // No dot: the whole text is the label and the TLD is empty.
        {"example", 75, 15, 20, 65, 60, 42.5, 100.0, 4},
    };
    for (const auto& c : cases) expect_score(c);
}

TEST(Estimator, CountsCharactersAndUnicodeCategories) {
    const std::vector<Expected> cases = {
        // "é" is a letter but not a vowel.
        {"café.com", 90, 100, 20, 60, 90, 70.5, 4000.0, 7, "", "average pronounceability",
         "strong consonant start; short and clean; clean alphabetic name"},
        // Upper-case letters outside ASCII score like their lower case.
        {"CAFÉ.com", 90, 100, 20, 60, 90, 70.5, 4000.0, 7},
        // A combining accent is a character of its own, neither letter nor digit.
        {"cafe\u0301.com", 90, 100, 20, 95, 35, 67.5, 1600.0, 7, "",
         "balanced vowel ratio; smooth syllable pattern",
         "strong consonant start; contains special characters"},
        {"中文.com", 100, 100, 20, 35, 90, 68.8, 1600.0, 7, "", "poor vowel balance"},
        // Arabic-Indic digits are digits.
        {"١٢٣.com", 100, 100, 20, 10, 35, 56.8, 600.0, 6, "", "no alphabetic characters",
         "contains numbers"},
        {"123.com", 100, 100, 20, 10, 35, 56.8, 600.0, 6, "", "", "contains numbers"},
        // The Kelvin sign lower-cases to "k".
        {"lin\u212A.io", 90, 85, 100, 60, 90, 86.8, 7500.0, 9, "exact keyword match: 'link'"},
        // Capital I with dot lower-cases to "i" and a combining dot: no exact match.
        {"a\u0130.com", 100, 100, 60, 35, 80, 77.2, 4000.0, 8, "contains: ai"},
        {"AI.com", 100, 100, 100, 35, 80, 87.2, 10000.0, 9, "exact keyword match: 'ai'"},
        // Letters on both sides of a hyphen are neighbours.
        {"a-b.com", 100, 100, 20, 95, 30, 68.8, 1600.0, 7, "",
         "balanced vowel ratio; smooth syllable pattern", "contains hyphens"},
        // Bytes that are not UTF-8 count as one character each and never fail.
        {"\xff\xfe.com", 100, 100, 20, 10, 25, 55.2, 600.0, 6, "", "",
         "contains special characters"},
    };
    for (const auto& c : cases) expect_score(c);
}

TEST(Estimator, KeywordReasonsFollowListOrderAndNameFiveAtMost) {
    DomainEstimator est;
    auto many = est.score_domain("aicloudtechdatacryptopay.com");
    EXPECT_EQ(many.keyword_score, 100);
    EXPECT_EQ(many.breakdown_entry("Keywords"),
              "100/100 - contains: ai, cloud, tech, data, crypto");
    EXPECT_EQ(many.breakdown_entry("Length"), "5/100 - extremely long (24 chars) - poor");

    auto two = est.score_domain("payai.com");
    EXPECT_EQ(two.keyword_score, 80);
    EXPECT_EQ(two.breakdown_entry("Keywords"), "80/100 - contains: ai, pay");
}

TEST(Estimator, BreakdownHasFiveEntriesInOrder) {
    const auto b = DomainEstimator{}.score_domain("example.com").breakdown();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Length", "75/100 - short (7 chars) - good"},
        {"TLD Quality", "100/100 - .com - premium TLD"},
        {"Keywords", "20/100 - no trending keywords detected"},
        {"Pronounceability", "65/100 - balanced vowel ratio"},
        {"Brandability", "60/100 - clean alphabetic name"},
    };
    EXPECT_EQ(b, expected);

    EXPECT_EQ(DomainEstimator{}.score_domain("x.biz").breakdown_entry("TLD Quality"),
              "15/100 - .biz - budget TLD");
    EXPECT_EQ(DomainEstimator{}.score_domain("x.me").breakdown_entry("TLD Quality"),
              "50/100 - .me - decent TLD");
    EXPECT_EQ(DomainEstimator{}.score_domain("x.dev").breakdown_entry("TLD Quality"),
              "60/100 - .dev - strong TLD");
    EXPECT_TRUE(DomainScore{}.breakdown().empty());
}

TEST(Estimator, CompareKeepsInputOrderAmongEqualTotals) {
    auto scores = DomainEstimator{}.compare_domains({"c.net", "example.com", "b.net", "cloud.ai"});
    std::vector<std::string> order;
    for (const auto& s : scores) order.push_back(s.domain);
    EXPECT_EQ(order, (std::vector<std::string>{"cloud.ai", "example.com", "c.net", "b.net"}));
    EXPECT_EQ(scores[2].total_score, 61.2);
    EXPECT_EQ(scores[3].total_score, 61.2);
}

TEST(RoundHalfEven, DecidesOnTheExactValue) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    for (const auto& c : std::vector<Case>{
             {63.75, 1, 63.8},
             {67.25, 1, 67.2},
             {90.25, 1, 90.2},
             {61.25, 1, 61.2},
             {0.15, 1, 0.1},  // stored just below 0.15
             {0.35, 1, 0.3},  // stored just below 0.35
             {0.45, 1, 0.5},  // stored just above 0.45
             {2.675, 2, 2.67},
             {0.125, 2, 0.12},
             {0.375, 2, 0.38},
             {6.5, 0, 6.0},
             {7.5, 0, 8.0},
             {4.5, 0, 4.0},
             {-2.5, 0, -2.0},
             {-63.75, 1, -63.8},
             {233.33333333333334, 1, 233.3},
             {1e300, 2, 1e300},
             {123.0, 3, 123.0},
         }) {
        EXPECT_EQ(round_half_even(c.value, c.decimals), c.expected)
            << c.value << " to " << c.decimals;
    }
    EXPECT_TRUE(std::isnan(round_half_even(NAN, 1)));
    EXPECT_EQ(round_half_even(INFINITY, 1), INFINITY);
}

TEST(RoundHalfEven, AgreesWithExactDecimalFormatting) {
    // Reference: print with the given decimals (exact, ties to even), read back.
    auto reference = [](double x, int decimals) {
        char buf[512];
        auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
        double out = 0;
        std::from_chars(buf, res.ptr, out);
        return out;
    };
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> magnitude(-6, 17);
    std::uniform_int_distribution<int> decimals(0, 4);
    std::uniform_int_distribution<long> hundredths(-10'000'000, 10'000'000);
    std::uniform_int_distribution<int> nudge(-3, 3);
    for (int i = 0; i < 200'000; ++i) {
        const int d = decimals(rng);
        double x;
        if (i % 2 == 0) {
            x = mantissa(rng) * std::pow(10.0, magnitude(rng));
        } else {
            // Near a decimal tie: k/10^d plus half a step, moved by a few units in the last place.
            const double step = std::pow(10.0, -d);
            x = (static_cast<double>(hundredths(rng)) + 0.5) * step;
            for (int n = nudge(rng); n != 0; n += n > 0 ? -1 : 1) {
                x = std::nextafter(x, n > 0 ? INFINITY : -INFINITY);
            }
        }
        ASSERT_EQ(round_half_even(x, d), reference(x, d)) << std::hexfloat << x << " " << d;
    }
    // Many decimals: the scales 10^5 to 10^15 have more bits than half a
    // double's, so the exact product's error is no longer a simple sum.
    std::uniform_int_distribution<int> many(5, 15);
    std::uniform_int_distribution<long> steps(-1'000'000, 1'000'000);
    for (int i = 0; i < 50'000; ++i) {
        const int d = many(rng);
        double x = (static_cast<double>(steps(rng)) + 0.5) * std::pow(10.0, -d);
        for (int n = nudge(rng); n != 0; n += n > 0 ? -1 : 1) {
            x = std::nextafter(x, n > 0 ? INFINITY : -INFINITY);
        }
        ASSERT_EQ(round_half_even(x, d), reference(x, d)) << std::hexfloat << x << " " << d;
    }
}
