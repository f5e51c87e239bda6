/*
 * Checks the configuration module through its free functions: parse_env_text on raw text,
 * load_env_file against the live process environment, settings_from_environment with its warning
 * list, initialize_at followed by paths(), settings() and ensure_dirs(), decide_project_dir,
 * _update_env on files in a TempDir, and the constant tables. ScopedEnv sets or clears one
 * variable for a test's scope, so each case starts from a known environment. initialize_at is
 * called before paths() and settings() are read.
 */
#include "domain_quorvel/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
using dq_test::ScopedEnv;
using dq_test::TempDir;

TEST(EnvFileParser, QuotesCommentsAndLastOccurrence) {
    // One line for each rule: comment and blank lines, trimming around key and value, double
    // quotes that keep a '#', single quotes, a repeated key, a trailing comment, an export prefix,
    // escaped quotes, a line without '=', a CRLF ending and an indented key.
    auto entries = config::parse_env_text(
        "# a comment\n"
        "\n"
        "A=1\n"
        "B = two words \n"
        "C=\"quoted # not a comment\"\n"
        "D='single'\n"
        "A=3\n"
        "E=value # trailing comment\n"
        "export F=exported\n"
        "G=\"esc \\\"q\\\"\"\n"
        "no equals sign here\n"
        "H=\r\n"
        "  I=indented\n");
    // The map's range constructor keeps the first of equal keys, so m["A"] being "3" shows that
    // parse_env_text yields a single A entry, in A's first position, holding the last value.
    std::map<std::string, std::string> m(entries.begin(), entries.end());
    EXPECT_EQ(entries.front().first, "A");  // order of first appearance
    EXPECT_EQ(m["A"], "3");                 // last occurrence wins
    EXPECT_EQ(m["B"], "two words");
    EXPECT_EQ(m["C"], "quoted # not a comment");
    EXPECT_EQ(m["D"], "single");
    EXPECT_EQ(m["E"], "value");
    EXPECT_EQ(m["F"], "exported");
    EXPECT_EQ(m["G"], "esc \"q\"");
    // The carriage return of the CRLF line is dropped, leaving an empty value rather than "\r".
    EXPECT_EQ(m["H"], "");
    EXPECT_EQ(m["I"], "indented");
    EXPECT_EQ(m.count("no equals sign here"), 0u);
}

TEST(EnvFileLoader, RealEnvironmentWinsAndMissingFileIsFine) {
    TempDir dir;
    ScopedEnv keep("DQ_TEST_KEEP", "from-environment");
    ScopedEnv fresh("DQ_TEST_FRESH", std::nullopt);
    auto file = dir.write(".env", "DQ_TEST_KEEP=from-file\nDQ_TEST_FRESH=loaded\n");
    // The result 2 counts both entries of the file, even though DQ_TEST_KEEP was already set and
    // kept its value.
    EXPECT_EQ(config::load_env_file(file), 2);
    EXPECT_STREQ(std::getenv("DQ_TEST_KEEP"), "from-environment");
    EXPECT_STREQ(std::getenv("DQ_TEST_FRESH"), "loaded");
    // A missing file gives 0 and no exception.
    EXPECT_EQ(config::load_env_file(dir / "missing.env"), 0);
}

TEST(Settings, DefaultsOverridesAndBadNumbers) {
    ScopedEnv a("AI_PROVIDER", std::nullopt);
    // "abc" is no number, so the default of 30 is kept and the only warning names this variable; "
    // 15 " is trimmed and accepted without a warning.
    ScopedEnv w("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", "abc");
    ScopedEnv m("DOMAIN_QUORVEL_EXPIRY_CHECK_MINS", " 15 ");
    ScopedEnv r("DOMAIN_QUORVEL_RDAP_URL", "http://127.0.0.1:9/domain/{domain}");
    ScopedEnv p("DOMAIN_QUORVEL_PROVIDER", "namecheap");
    std::vector<std::string> warnings;
    auto s = config::settings_from_environment(&warnings);
    EXPECT_EQ(s.AI_PROVIDER, "claude");
    EXPECT_EQ(s.OPENAI_MODEL, "gpt-4o");
    EXPECT_EQ(s.LANGUAGE, "en");
    EXPECT_EQ(s.DOMAIN_PROVIDER, "namecheap");
    EXPECT_EQ(s.EXPIRY_WARN_DAYS, 30);
    EXPECT_EQ(s.EXPIRY_CHECK_INTERVAL, 15);
    EXPECT_EQ(s.RDAP_BOOTSTRAP_URL, "http://127.0.0.1:9/domain/{domain}");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS"), std::string::npos);
}

TEST(Settings, LanguageModelTimeLimit) {
    struct Case {
        std::optional<std::string> value;
        int seconds;
        bool warned;
    };
    // Each case is the variable's value, the expected seconds and whether a warning is expected:
    // surrounding blanks are trimmed, unset means 120 quietly, and zero, negative or non-numeric
    // values fall back to 120 with a warning.
    for (const auto& c : std::vector<Case>{{std::nullopt, 120, false},
                                           {"30", 30, false},
                                           {" 5 ", 5, false},
                                           {"0", 120, true},
                                           {"-4", 120, true},
                                           {"soon", 120, true}}) {
        ScopedEnv t("DOMAIN_QUORVEL_AI_TIMEOUT", c.value);
        std::vector<std::string> warnings;
        auto s = config::settings_from_environment(&warnings);
        // The value is streamed into the failure message so that a failing case names itself.
        EXPECT_EQ(s.AI_TIMEOUT, c.seconds) << c.value.value_or("(unset)");
        EXPECT_EQ(warnings.empty(), !c.warned) << c.value.value_or("(unset)");
    }
}

TEST(Settings, InitializeReadsTheSettingsFileOfTheDataDirectory) {
    TempDir dir;
    ScopedEnv lang("DOMAIN_QUORVEL_LANGUAGE", std::nullopt);
    ScopedEnv days("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", "7");
    // The file sets both variables, but only LANGUAGE is unset in the environment, so the file's
    // 99 loses to the environment's 7 while its "ar" is used.
    dir.write(".env", "DOMAIN_QUORVEL_LANGUAGE=ar\nDOMAIN_QUORVEL_EXPIRY_WARN_DAYS=99\n");
    config::initialize_at(dir.path());
    EXPECT_EQ(config::paths().DB_PATH, dir.path() / "database" / "watchlist.db");
    EXPECT_EQ(config::paths().ENV_FILE, dir.path() / ".env");
    EXPECT_EQ(config::settings().LANGUAGE, "ar");
    EXPECT_EQ(config::settings().EXPIRY_WARN_DAYS, 7);  // the environment wins

    // initialize_at only computes paths; the directories exist only after ensure_dirs, which
    // tolerates directories that are already there.
    EXPECT_FALSE(std::filesystem::exists(dir / "database"));
    config::ensure_dirs();
    config::ensure_dirs();  // a second call is no error
    EXPECT_TRUE(std::filesystem::is_directory(dir / "database"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "exports"));
}

// DOMAIN_QUORVEL_HOME, when set, is returned as the project directory exactly as given.
TEST(ProjectDir, HomeVariableWins) {
    TempDir dir;
    ScopedEnv home("DOMAIN_QUORVEL_HOME", dir.path().string());
    EXPECT_EQ(config::decide_project_dir(), dir.path());
}

// The lines "AI_PROVIDER = claude" and "AI_PROVIDER=x" are rewritten as "AI_PROVIDER=openai"
// without their spacing, while the commented line, the export line, the longer key AI_PROVIDERS
// and the indented OTHER line stay byte for byte.
TEST(UpdateEnv, RewritesEveryMatchingLineAndKeepsTheRest) {
    TempDir dir;
    auto file = dir.write(".env",
                          "# AI_PROVIDER=claude\n"
                          "AI_PROVIDER = claude\n"
                          "  OTHER=1\n"
                          "\n"
                          "AI_PROVIDER=x\n"
                          "AI_PROVIDERS=keep\n"
                          "export AI_PROVIDER=y\n"
                          "AI_PROVIDER  =z\n");
    config::_update_env(file, "AI_PROVIDER", "openai");
    EXPECT_EQ(dq_test::read_file(file),
              "# AI_PROVIDER=claude\n"
              "AI_PROVIDER=openai\n"
              "  OTHER=1\n"
              "\n"
              "AI_PROVIDER=openai\n"
              "AI_PROVIDERS=keep\n"
              "export AI_PROVIDER=y\n"
              "AI_PROVIDER  =z\n");
}

TEST(UpdateEnv, AppendsOrCreates) {
    TempDir dir;
    // The file has no trailing newline, so one is added before the appended line; a file that does
    // not exist is created with just that line.
    auto file = dir.write(".env", "A=1");
    config::_update_env(file, "AI_PROVIDER", "openai");
    EXPECT_EQ(dq_test::read_file(file), "A=1\nAI_PROVIDER=openai\n");

    auto fresh = dir / "new.env";
    config::_update_env(fresh, "AI_PROVIDER", "openai");
    EXPECT_EQ(dq_test::read_file(fresh), "AI_PROVIDER=openai\n");

    // The file round-trips through the loader.
    auto entries = config::parse_env_text(dq_test::read_file(file));
    // Parsing the rewritten file gives the appended key last, with its new value.
    EXPECT_EQ(entries.back().second, "openai");
}

TEST(UpdateEnv, RefusesWhatWouldCorruptTheFile) {
    TempDir dir;
    auto file = dir.write(".env", "A=1\n");
    // A value holding a newline would add a line of its own, so it is refused with
    // invalid_argument and the file stays as it was.
    EXPECT_THROW(config::_update_env(file, "A", "x\nB=2"), std::invalid_argument);
    EXPECT_EQ(dq_test::read_file(file), "A=1\n");

    auto bad = dir.write("bad.env", "A=\xff\xfe\n");
    // For this file's bytes _update_env throws runtime_error and writes nothing.
    EXPECT_THROW(config::_update_env(bad, "A", "2"), std::runtime_error);
    EXPECT_EQ(dq_test::read_file(bad), "A=\xff\xfe\n");  // left untouched
}

TEST(Constants, TablesAsSpecified) {
    EXPECT_EQ(config::DEFAULT_TLDS.front(), ".com");
    EXPECT_EQ(config::DEFAULT_TLDS.back(), ".io");
    // tld_price returns a pointer, null for a TLD not in the table, so non-null is asserted before
    // it is dereferenced.
    ASSERT_NE(config::tld_price(".ai"), nullptr);
    EXPECT_DOUBLE_EQ(config::tld_price(".ai")->registration, 69.99);
    EXPECT_DOUBLE_EQ(config::tld_price(".ai")->renew, 79.99);
    EXPECT_EQ(config::tld_price(".unknown"), nullptr);
    const auto& w = config::ESTIMATOR_WEIGHTS;
    // The five weights must sum to 1.0, compared with EXPECT_DOUBLE_EQ's few-ulp tolerance rather
    // than exact equality.
    EXPECT_DOUBLE_EQ(w.length + w.tld_quality + w.keyword_value + w.pronounceability + w.brandability, 1.0);
}
