#include "core/domain_text.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>

#include "core/foundation/config.hpp"

namespace domain_text = domain_quorvel::domain_text;

TEST(ParseDomain, NormalisesTypedNames) {
    struct Case {
        const char* raw;
        const char* expected;
    };
    for (auto c : std::vector<Case>{
             {"  Example.COM  ", "example.com"},
             {"https://www.example.com/", "example.com"},
             {"HTTPS://WWW.Example.com/", "example.com"},
             {"http://www.example.io", "example.io"},
             {"www.https://example.com", "https://example.com"},
             {"example.com///", "example.com"},
             {"example.com/page", "example.com/page"},
             {"https://https://x.com", "https://x.com"},
             {"CAFÉ.COM", "café.com"},
             {"", ""},
             {"   ", ""},
         }) {
        EXPECT_EQ(domain_text::parse_domain(c.raw), c.expected) << "input: '" << c.raw << "'";
    }
}

TEST(IsValidDomain, FollowsThePattern) {
    for (const char* ok : {"example.com", "ab.example", "sub.my-site.example", "EXAMPLE.COM",
                           "a.io", "xn--bcher-kva.example"}) {
        EXPECT_TRUE(domain_text::is_valid_domain(ok)) << ok;
    }
    std::string long_label(64, 'a');
    for (std::string bad : {"example", "-bad.com", "bad-.com", "example.c0m", "example.c",
                            "exa_mple.com", "", ".com", "example.com\n", "example..com",
                            "exam ple.com", "bücher.de"}) {
        EXPECT_FALSE(domain_text::is_valid_domain(bad)) << bad;
    }
    EXPECT_FALSE(domain_text::is_valid_domain(long_label + ".com"));
    EXPECT_TRUE(domain_text::is_valid_domain(std::string(63, 'a') + ".com"));
}

TEST(ExtractParts, SplitAtTheLastDot) {
    EXPECT_EQ(domain_text::extract_tld("sub.example.com"), ".com");
    EXPECT_EQ(domain_text::extract_sld("sub.example.com"), "sub.example");
    EXPECT_EQ(domain_text::extract_tld("localhost"), "");
    EXPECT_EQ(domain_text::extract_sld("localhost"), "localhost");
    EXPECT_EQ(domain_text::extract_tld("example."), ".");
}

TEST(FormatPrice, TwoDecimalsNoGrouping) {
    EXPECT_EQ(domain_text::format_price(9.99), "$9.99");
    EXPECT_EQ(domain_text::format_price(15000), "$15,000.00");
    EXPECT_EQ(domain_text::format_price(-5), "$-5.00");
    EXPECT_EQ(domain_text::format_price(0), "$0.00");
    EXPECT_EQ(domain_text::format_price(1234567.891), "$1,234,567.89");
}

TEST(Truncate, CountsCharactersNotBytes) {
    std::string sixty(60, 'x');
    EXPECT_EQ(domain_text::truncate(sixty), std::string(47, 'x') + "...");
    std::string fifty(50, 'y');
    EXPECT_EQ(domain_text::truncate(fifty), fifty);
    EXPECT_EQ(domain_text::truncate("héllo wörld", 8), "héllo...");
    EXPECT_EQ(domain_text::truncate("日本語のテキスト", 7), "日本語の...");
    EXPECT_EQ(domain_text::truncate("abcdef", 5), "ab...");
}

TEST(FormatDaysHuman, AgesInWords) {
    struct Case {
        int days;
        const char* words;
    };
    for (auto c : std::vector<Case>{{0, "less than a day"},
                                    {1, "1 day"},
                                    {2, "2 days"},
                                    {30, "1 month"},
                                    {45, "1 month, 15 days"},
                                    {360, "12 months"},
                                    {364, "12 months, 4 days"},
                                    {365, "1 year"},
                                    {400, "1 year, 1 month"},
                                    {730, "2 years"},
                                    {800, "2 years, 2 months"},
                                    {-1, "N/A"}}) {
        EXPECT_EQ(domain_text::format_days_human(c.days), c.words) << c.days;
    }
}

TEST(IsValidDomain, AgreesWithThePatternOnGeneratedNames) {
    // The check is hand-written for speed; it must accept exactly what DOMAIN_PATTERN accepts.
    re2::RE2 pattern(std::string(domain_quorvel::config::DOMAIN_PATTERN));
    const std::string alphabet = "aZ09-._é";
    std::mt19937 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        int len = static_cast<int>(rng() % 12);
        for (int k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
        if (rng() % 4 == 0) s += ".com";
        EXPECT_EQ(domain_text::is_valid_domain(s), re2::RE2::FullMatch(s, pattern)) << "'" << s << "'";
    }
}
