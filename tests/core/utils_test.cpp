#include "core/utils.hpp"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>

#include "core/foundation/config.hpp"

#include "core/foundation/log.hpp"

namespace utils = domain_quorvel::utils;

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
        EXPECT_EQ(utils::parse_domain(c.raw), c.expected) << "input: '" << c.raw << "'";
    }
}

TEST(IsValidDomain, FollowsThePattern) {
    for (const char* ok : {"example.com", "ab.example", "sub.my-site.example", "EXAMPLE.COM",
                           "a.io", "xn--bcher-kva.example"}) {
        EXPECT_TRUE(utils::is_valid_domain(ok)) << ok;
    }
    std::string long_label(64, 'a');
    for (std::string bad : {"example", "-bad.com", "bad-.com", "example.c0m", "example.c",
                            "exa_mple.com", "", ".com", "example.com\n", "example..com",
                            "exam ple.com", "bücher.de"}) {
        EXPECT_FALSE(utils::is_valid_domain(bad)) << bad;
    }
    EXPECT_FALSE(utils::is_valid_domain(long_label + ".com"));
    EXPECT_TRUE(utils::is_valid_domain(std::string(63, 'a') + ".com"));
}

TEST(ExtractParts, SplitAtTheLastDot) {
    EXPECT_EQ(utils::extract_tld("sub.example.com"), ".com");
    EXPECT_EQ(utils::extract_sld("sub.example.com"), "sub.example");
    EXPECT_EQ(utils::extract_tld("localhost"), "");
    EXPECT_EQ(utils::extract_sld("localhost"), "localhost");
    EXPECT_EQ(utils::extract_tld("example."), ".");
}

TEST(FormatPrice, TwoDecimalsNoGrouping) {
    EXPECT_EQ(utils::format_price(9.99), "$9.99");
    EXPECT_EQ(utils::format_price(15000), "$15000.00");
    EXPECT_EQ(utils::format_price(-5), "$-5.00");
    EXPECT_EQ(utils::format_price(0), "$0.00");
    EXPECT_EQ(utils::format_price(1234567.891), "$1234567.89");
}

TEST(Truncate, CountsCharactersNotBytes) {
    std::string sixty(60, 'x');
    EXPECT_EQ(utils::truncate(sixty), std::string(47, 'x') + "...");
    std::string fifty(50, 'y');
    EXPECT_EQ(utils::truncate(fifty), fifty);
    EXPECT_EQ(utils::truncate("héllo wörld", 8), "héllo...");
    EXPECT_EQ(utils::truncate("日本語のテキスト", 7), "日本語の...");
    EXPECT_EQ(utils::truncate("abcdef", 5), "ab...");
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
        EXPECT_EQ(utils::format_days_human(c.days), c.words) << c.days;
    }
}

TEST(StatusStyle, MapsStatusesToThemeStyles) {
    EXPECT_EQ(utils::status_style("available"), "available");
    EXPECT_EQ(utils::status_style("registered"), "taken");
    EXPECT_EQ(utils::status_style("error"), "error");
    EXPECT_EQ(utils::status_style("unknown"), "warning");
    EXPECT_EQ(utils::status_style("AVAILABLE"), "muted");
    EXPECT_EQ(utils::status_style(""), "muted");
}

TEST(Banner, FiveFigletRowsAndTheTagline) {
    std::string_view b = utils::BANNER;
    ASSERT_EQ(b.front(), '\n');
    ASSERT_EQ(b.back(), '\n');
    int rows = 0;
    for (char c : b) rows += c == '\n';
    EXPECT_EQ(rows, 7);  // leading break, five letter rows, the tagline
    EXPECT_NE(b.find("AI-Powered Domain Intelligence\n"), std::string_view::npos);

    domain_quorvel::console::Console c({80, false, false}, [](std::string_view) {});
    std::string out = c.render(utils::banner_panel());
    EXPECT_EQ(out.rfind("╭", 0), 0u);
    EXPECT_NE(out.find("│   ____                        _"), std::string::npos);  // two blank columns inside the border
}

TEST(Logging, LineFormatLevelsAndSecrets) {
    namespace log = domain_quorvel::log;
    std::vector<std::string> lines;
    log::set_sink([&](std::string_view l) { lines.emplace_back(l); });
    log::set_threshold(log::Level::WARNING);
    log::Logger logger("domain_quorvel.checker");
    logger.debug("hidden");
    logger.warning("shown {}", 42);
    log::add_secret("sk-ant-secret-value");
    logger.error("key sk-ant-secret-value rejected");
    log::set_sink({});

    ASSERT_EQ(lines.size(), 2u);
    // "HH:MM:SS [WARNING] domain_quorvel.checker: shown 42"
    EXPECT_EQ(lines[0].size(), std::string("00:00:00 [WARNING] domain_quorvel.checker: shown 42\n").size());
    EXPECT_EQ(lines[0].substr(8), " [WARNING] domain_quorvel.checker: shown 42\n");
    EXPECT_EQ(lines[0][2], ':');
    EXPECT_EQ(lines[1].find("sk-ant"), std::string::npos);
    EXPECT_NE(lines[1].find("[ERROR]"), std::string::npos);
}

TEST(Logging, ControlCharactersAreDroppedAsOnStandardOutput) {
    // A WHOIS refusal that would retitle the terminal and clear the screen.
    namespace log = domain_quorvel::log;
    const std::string reply = "refused \x1b]0;owned\x07\x1b[2J\x1b[31mred\r\x7f\tend\nnext";
    std::vector<std::string> lines;
    log::set_sink([&](std::string_view l) { lines.emplace_back(l); });
    log::Logger("domain_quorvel.whois").error("WHOIS said: {}", reply);
    log::set_sink({});

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(8), " [ERROR] domain_quorvel.whois: WHOIS said: refused ]0;owned[2J[31mred\tend\nnext\n");
    // The same text as standard output shows it.
    EXPECT_EQ(domain_quorvel::console::Text(reply).render(false),
              domain_quorvel::console::printable(reply));
    EXPECT_TRUE(lines[0].ends_with(domain_quorvel::console::printable(reply) + "\n"));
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
        EXPECT_EQ(utils::is_valid_domain(s), re2::RE2::FullMatch(s, pattern)) << "'" << s << "'";
    }
}
