#include "core/foundation/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/console/text.hpp"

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
