#include "core/foundation/config.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/log.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace logging = domain_quorvel::log;
namespace fs = std::filesystem;
using dq_test::ScopedEnv;
using dq_test::TempDir;

TEST(EnvFileParser, QuotesCommentsAndLastOccurrence) {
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
    std::map<std::string, std::string> m(entries.begin(), entries.end());
    EXPECT_EQ(entries.front().first, "A");  // order of first appearance
    EXPECT_EQ(m["A"], "3");                 // last occurrence wins
    EXPECT_EQ(m["B"], "two words");
    EXPECT_EQ(m["C"], "quoted # not a comment");
    EXPECT_EQ(m["D"], "single");
    EXPECT_EQ(m["E"], "value");
    EXPECT_EQ(m["F"], "exported");
    EXPECT_EQ(m["G"], "esc \"q\"");
    EXPECT_EQ(m["H"], "");
    EXPECT_EQ(m["I"], "indented");
    EXPECT_EQ(m.count("no equals sign here"), 0u);
}

TEST(EnvFileLoader, RealEnvironmentWinsAndMissingFileIsFine) {
    TempDir dir;
    ScopedEnv keep("DQ_TEST_KEEP", "from-environment");
    ScopedEnv fresh("DQ_TEST_FRESH", std::nullopt);
    auto file = dir.write(".env", "DQ_TEST_KEEP=from-file\nDQ_TEST_FRESH=loaded\n");
    EXPECT_EQ(config::load_env_file(file), 2);
    EXPECT_STREQ(std::getenv("DQ_TEST_KEEP"), "from-environment");
    EXPECT_STREQ(std::getenv("DQ_TEST_FRESH"), "loaded");
    EXPECT_EQ(config::load_env_file(dir / "missing.env"), 0);
}

TEST(Settings, DefaultsOverridesAndBadNumbers) {
    ScopedEnv a("AI_PROVIDER", std::nullopt);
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

TEST(Settings, RdapRegistryAddress) {
    {
        ScopedEnv unset("DOMAIN_QUORVEL_RDAP_REGISTRY_URL", std::nullopt);
        EXPECT_EQ(config::settings_from_environment().RDAP_REGISTRY_URL,
                  "https://data.iana.org/rdap/dns.json");
    }
    for (const std::string value : {"http://127.0.0.1:9/rdap/dns.json", ""}) {
        ScopedEnv set("DOMAIN_QUORVEL_RDAP_REGISTRY_URL", value);
        EXPECT_EQ(config::settings_from_environment().RDAP_REGISTRY_URL, value);
    }
}

TEST(Settings, LanguageModelTimeLimit) {
    struct Case {
        std::optional<std::string> value;
        int seconds;
        bool warned;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, 120, false},
                                           {"30", 30, false},
                                           {" 5 ", 5, false},
                                           {"0", 120, true},
                                           {"-4", 120, true},
                                           {"soon", 120, true}}) {
        ScopedEnv t("DOMAIN_QUORVEL_AI_TIMEOUT", c.value);
        std::vector<std::string> warnings;
        auto s = config::settings_from_environment(&warnings);
        EXPECT_EQ(s.AI_TIMEOUT, c.seconds) << c.value.value_or("(unset)");
        EXPECT_EQ(warnings.empty(), !c.warned) << c.value.value_or("(unset)");
    }
}

TEST(Settings, InitializeReadsTheSettingsFileOfTheDataDirectory) {
    TempDir dir;
    ScopedEnv lang("DOMAIN_QUORVEL_LANGUAGE", std::nullopt);
    ScopedEnv days("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", "7");
    dir.write(".env", "DOMAIN_QUORVEL_LANGUAGE=ar\nDOMAIN_QUORVEL_EXPIRY_WARN_DAYS=99\n");
    config::initialize_at(dir.path());
    EXPECT_EQ(config::paths().DB_PATH, dir.path() / "database" / "watchlist.db");
    EXPECT_EQ(config::paths().ENV_FILE, dir.path() / ".env");
    EXPECT_EQ(config::settings().LANGUAGE, "ar");
    EXPECT_EQ(config::settings().EXPIRY_WARN_DAYS, 7);  // the environment wins

    EXPECT_FALSE(std::filesystem::exists(dir / "database"));
    config::ensure_dirs();
    config::ensure_dirs();  // a second call is no error
    EXPECT_TRUE(std::filesystem::is_directory(dir / "database"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "exports"));
}

TEST(ProjectDir, HomeVariableWins) {
    TempDir dir;
    ScopedEnv home("DOMAIN_QUORVEL_HOME", dir.path().string());
    EXPECT_EQ(config::decide_project_dir(), dir.path());
}

// This test runs from the build tree, as a developer's build of the program does:
// without the variable, the data goes to the source root, not beside the binary.
TEST(ProjectDir, DevelopmentBuildKeepsItsDataInTheSourceRoot) {
    ScopedEnv home("DOMAIN_QUORVEL_HOME", std::nullopt);
    EXPECT_EQ(std::filesystem::weakly_canonical(config::decide_project_dir()),
              std::filesystem::weakly_canonical(DQ_TEST_SOURCE_DIR));
}

// An installed program (bin/ with its assets in ../share/domainquorvel) keeps its
// settings and data in the user's folders; any other layout is left to
// decide_project_dir.
TEST(ProjectDir, InstalledProgramUsesTheUsersFolders) {
    TempDir dir;
    const auto prefix = dir.path() / "usr";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "domainquorvel");
    const auto config_home = dir.path() / "config", data_home = dir.path() / "data";

    EXPECT_FALSE(config::installed_paths(prefix / "bin", config_home, data_home)) << "no assets yet";
    dir.write("usr/share/domainquorvel/logo-ico.png", "png");
    const auto installed = config::installed_paths(prefix / "bin", config_home, data_home);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->ENV_FILE, config_home / "domainquorvel" / ".env");
    EXPECT_EQ(installed->DB_PATH, data_home / "domainquorvel" / "database" / "watchlist.db");
    EXPECT_EQ(installed->EXPORT_DIR, data_home / "domainquorvel" / "exports");
    EXPECT_EQ(installed->UPDATE_STAGING_DIR, data_home / "domainquorvel" / "_update_staging");
    EXPECT_FALSE(config::installed_paths(prefix, config_home, data_home)) << "not a bin folder";

    // The settings folder is made on the first save.
    config::_update_env(installed->ENV_FILE, "DOMAIN_QUORVEL_LANGUAGE", "ar");
    EXPECT_EQ(dq_test::read_file(installed->ENV_FILE), "DOMAIN_QUORVEL_LANGUAGE=ar\n");
}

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
                          "AI_PROVIDER  =z\n"
                          "\tAI_PROVIDER\t= t\n"
                          "AI_PROVIDER x=not this key\n"
                          "export\tAI_PROVIDER=not read by the loader\n");
    config::_update_env(file, "AI_PROVIDER", "openai");
    // Every line the loader reads as setting the key, so no older value stays in force.
    EXPECT_EQ(dq_test::read_file(file),
              "# AI_PROVIDER=claude\n"
              "AI_PROVIDER=openai\n"
              "  OTHER=1\n"
              "\n"
              "AI_PROVIDER=openai\n"
              "AI_PROVIDERS=keep\n"
              "AI_PROVIDER=openai\n"
              "AI_PROVIDER=openai\n"
              "AI_PROVIDER=openai\n"
              "AI_PROVIDER x=not this key\n"
              "export\tAI_PROVIDER=not read by the loader\n");

    // A byte-order mark stays in front of the first line, which is still the key's.
    auto marked = dir.write("marked.env", "\xEF\xBB\xBF" "AI_PROVIDER=claude\n");
    config::_update_env(marked, "AI_PROVIDER", "openai");
    EXPECT_EQ(dq_test::read_file(marked), "\xEF\xBB\xBF" "AI_PROVIDER=openai\n");
}

TEST(UpdateEnv, EveryAcceptedValueReadsBackByteForByte) {
    const std::vector<std::string> values = {
        "",
        "plain",
        "sk-ant-api03-AbC_123==",
        "key # not a comment",
        "tab\t#not a comment",
        "#starts with a hash",
        "  blanks at the start",
        "blanks at the end  ",
        "\ttabs\t",
        " ",
        "\f\vform feed and vertical tab",
        "\"double quoted\"",
        "'single quoted'",
        "\"unclosed",
        "'unclosed",
        "'mixed\"",
        "inner \"quote\" and 'quote'",
        "back\\slash",
        "\\n is not a line break",
        "ends with a backslash\\",
        "\"ends with a backslash\\",
        "\"\\\"",
        "a=b=c",
        "export X=1",
        "ünïcödé ✓ عربي",
        "\x1b[31mred\x1b[0m",
    };
    TempDir dir;
    auto file = dir.write(".env", "# settings\nexport DQ_V0=old\nDQ_V1\t= old\n");
    for (size_t i = 0; i < values.size(); ++i) {
        config::_update_env(file, "DQ_V" + std::to_string(i), values[i]);
    }
    // The loader reads the file (it would ignore all of it if one line spoilt it).
    const std::string text = dq_test::read_file(file);
    auto entries = config::parse_env_text(text);
    std::map<std::string, std::string> m(entries.begin(), entries.end());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(m["DQ_V" + std::to_string(i)], values[i]) << text;
    }
    std::deque<ScopedEnv> unset;
    for (size_t i = 0; i < values.size(); ++i) {
        unset.emplace_back("DQ_V" + std::to_string(i), std::nullopt);
    }
    EXPECT_EQ(config::load_env_file(file), static_cast<int>(values.size()));
    EXPECT_STREQ(std::getenv("DQ_V3"), "key # not a comment");
    EXPECT_STREQ(std::getenv("DQ_V6"), "  blanks at the start");

    // Plain words written bare, everything else quoted.
    EXPECT_NE(text.find("\nDQ_V1=plain\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDQ_V3='key # not a comment'\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDQ_V17='back\\slash'\n"), std::string::npos) << text;
}

TEST(UpdateEnv, AppendsOrCreates) {
    TempDir dir;
    auto file = dir.write(".env", "A=1");
    config::_update_env(file, "AI_PROVIDER", "openai");
    EXPECT_EQ(dq_test::read_file(file), "A=1\nAI_PROVIDER=openai\n");

    auto fresh = dir / "new.env";
    config::_update_env(fresh, "AI_PROVIDER", "openai");
    EXPECT_EQ(dq_test::read_file(fresh), "AI_PROVIDER=openai\n");

    // The file round-trips through the loader.
    auto entries = config::parse_env_text(dq_test::read_file(file));
    EXPECT_EQ(entries.back().second, "openai");
}

TEST(UpdateEnv, RefusesWhatWouldCorruptTheFile) {
    TempDir dir;
    auto file = dir.write(".env", "A=1\n");
    struct Refused {
        std::string key;
        std::string value;
        std::string message;
    };
    for (const auto& r : std::vector<Refused>{
             {"A", "x\nB=2", "The value for A cannot contain a line break"},
             {"A", "x\rB=2", "The value for A cannot contain a line break"},
             {"A", std::string("x\0y", 3), "The value for A cannot contain a NUL character"},
             {"A", "\xff\xfe", "The value for A is not UTF-8 text"},
             {"A", "caf\xc3", "The value for A is not UTF-8 text"},
             {"", "1", "'' cannot be a setting's name"},
             {"A B", "1", "'A B' cannot be a setting's name"},
             {"A=B", "1", "'A=B' cannot be a setting's name"},
             {"#A", "1", "'#A' cannot be a setting's name"},
             {"A\x1b", "1", "'A\x1b' cannot be a setting's name"},
         }) {
        try {
            config::_update_env(file, r.key, r.value);
            ADD_FAILURE() << "accepted " << r.key << "=" << r.value;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), r.message);
        }
    }
    EXPECT_EQ(dq_test::read_file(file), "A=1\n");
}

// Standard output of a command run by the shell.
std::string command_output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::vector<std::string> split_at_nul(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    return parts;
}

TEST(UpdateEnv, AwkwardValuesReadTheSameInTheShellAndInPythonDotenv) {
    TempDir dir;
    const std::string ran = (dir / "ran").string();
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct Row {
        std::string value;
        std::optional<std::string> dotenv;  // what python-dotenv reads, when not the value
    };
    const std::vector<Row> rows = {
        {"a b c"},
        // The shell's own form ('\'' for a quote beside $ or `, a closing backslash
        // outside the quotes), which python-dotenv skips as one unreadable line.
        {"it's $HOME", "None"},
        {"\\", "None"},
        {"ends with\\", "None"},
        {"C:\\\\", "None"},
        {"it's \"both\" \\", "None"},
        {"it's"},
        {"a&b"},
        {"$(id)"},
        {"`id`"},
        {"$(touch " + ran + ")"},
        {"`touch " + ran + "`"},
        {"#hash"},
        {"x # y"},
        {"\""},
        {"say \"hi\""},
        {"trailing  "},
        {"  leading"},
        {"back\\slash"},
        {"two\\\\backslashes"},
        {"ünïcödé ✓ عربي"},
        {""},
        {"tab\there"},
        {"$HOME"},
        // python-dotenv expands ${NAME} in every form of value and has no escape for it.
        {"${HOME}", home},
        {"a;b|c<d>e"},
        {"*"},
        {"~"},
        {"it's \"both\" \\ here"},
    };
    const fs::path file = dir / ".env";
    for (size_t i = 0; i < rows.size(); ++i) {
        config::_update_env(file, "DQ_Q" + std::to_string(i), rows[i].value);
    }
    const std::string text = dq_test::read_file(file);

    auto entries = config::parse_env_text(text);
    std::map<std::string, std::string> ours(entries.begin(), entries.end());

    std::string script = "set -a\n. '" + file.string() + "'\nprintf '%s\\0'";
    for (size_t i = 0; i < rows.size(); ++i) script += " \"$DQ_Q" + std::to_string(i) + "\"";
    const auto shell =
        split_at_nul(command_output("bash " + dir.write("read.sh", script).string()));
    EXPECT_FALSE(fs::exists(ran)) << "the shell ran a command from the settings file";

    const bool have_dotenv = std::system("python3 -c 'import dotenv' 2>/dev/null") == 0;
    std::vector<std::string> dotenv;
    if (have_dotenv) {
        const fs::path reader =
            dir.write("read.py",
                      "import sys, dotenv\n"
                      "v = dotenv.dotenv_values(sys.argv[1])\n"
                      "for k in sys.argv[2:]:\n"
                      "    sys.stdout.buffer.write(str(v.get(k)).encode() + b'\\0')\n");
        std::string command = "python3 " + reader.string() + " " + file.string();
        for (size_t i = 0; i < rows.size(); ++i) command += " DQ_Q" + std::to_string(i);
        dotenv = split_at_nul(command_output(command + " 2>/dev/null"));
    }

    ASSERT_EQ(shell.size(), rows.size()) << text;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("value [" + rows[i].value + "]\n" + text);
        EXPECT_EQ(ours["DQ_Q" + std::to_string(i)], rows[i].value);
        EXPECT_EQ(shell[i], rows[i].value);
        if (have_dotenv) EXPECT_EQ(dotenv.at(i), rows[i].dotenv.value_or(rows[i].value));
    }
    if (!have_dotenv)
        GTEST_SKIP() << "python-dotenv is not installed (Debian package python3-dotenv)";
}

TEST(EnvFileParser, ValuesTheEarlierWriterWroteReadTheSame) {
    // It wrote a value bare when the loader kept it as it stood, else in double
    // quotes with \ and " escaped.
    for (const auto& [line, value] : std::vector<std::pair<std::string, std::string>>{
             {"A=plain", "plain"},
             {"A=sk-ant-api03-AbC_123==", "sk-ant-api03-AbC_123=="},
             {"A=a b c", "a b c"},
             {"A=it's", "it's"},
             {"A=back\\slash", "back\\slash"},
             {"A=\"key # not a comment\"", "key # not a comment"},
             {"A=\"  blanks  \"", "  blanks  "},
             {"A=\"'single quoted'\"", "'single quoted'"},
             {"A=\"\\\"double\\\" \\\\\"", "\"double\" \\"},
         }) {
        auto entries = config::parse_env_text(line);
        ASSERT_EQ(entries.size(), 1u) << line;
        EXPECT_EQ(entries[0].second, value) << line;
    }
}

TEST(EnvFile, ALineThatIsNotUtf8IsSkippedAloneAndKeptByTheWriter) {
    TempDir dir;
    auto file = dir.write(".env",
                          "DQ_U1=first\n"
                          "# caf\xe9 in a comment\n"
                          "DQ_U2=caf\xe9\n"
                          "DQ_U3=third\n");
    ScopedEnv u1("DQ_U1", std::nullopt), u2("DQ_U2", std::nullopt), u3("DQ_U3", std::nullopt);
    std::vector<std::string> lines;
    const auto threshold = logging::threshold();
    logging::set_threshold(logging::Level::WARNING);
    logging::set_sink([&](std::string_view l) { lines.emplace_back(l); });
    const int loaded = config::load_env_file(file);
    logging::set_sink({});
    logging::set_threshold(threshold);

    EXPECT_EQ(loaded, 2);
    EXPECT_STREQ(std::getenv("DQ_U1"), "first");
    EXPECT_EQ(std::getenv("DQ_U2"), nullptr);
    EXPECT_STREQ(std::getenv("DQ_U3"), "third");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(dq_test::contains(lines[0], "line 2 is not UTF-8 text; skipped")) << lines[0];
    EXPECT_TRUE(dq_test::contains(lines[1], "line 3 is not UTF-8 text; skipped")) << lines[1];

    config::_update_env(file, "DQ_U3", "new");
    config::_update_env(file, "DQ_U2", "café");
    EXPECT_EQ(dq_test::read_file(file),
              "DQ_U1=first\n"
              "# caf\xe9 in a comment\n"
              "DQ_U2=caf\xe9\n"
              "DQ_U3=new\n"
              "DQ_U2='café'\n");
}

TEST(UpdateEnv, TheFileStaysPrivateAndALinkIsFollowed) {
    TempDir dir;
    const fs::path file = dir / ".env";
    config::_update_env(file, "OPENAI_API_KEY", "sk-1");
    const auto mode = [&](const fs::path& p) {
        return fs::status(p).permissions() & fs::perms::mask;
    };
    EXPECT_EQ(mode(file), fs::perms::owner_read | fs::perms::owner_write);

    // A mode the user chose stays; the loader warns that others may read the key.
    const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read;
    fs::permissions(file, shared);
    config::_update_env(file, "AI_PROVIDER", "openai");
    EXPECT_EQ(mode(file), shared);

    ScopedEnv key("OPENAI_API_KEY", std::nullopt), provider("AI_PROVIDER", std::nullopt);
    std::vector<std::string> lines;
    const auto threshold = logging::threshold();
    logging::set_threshold(logging::Level::WARNING);
    logging::set_sink([&](std::string_view l) { lines.emplace_back(l); });
    config::load_env_file(file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    config::load_env_file(file);
    config::load_env_file(dir.write("no-key.env", "AI_PROVIDER=openai\n"));
    logging::set_sink({});
    logging::set_threshold(threshold);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(dq_test::contains(lines[0], "holds an API key and other users can read it"))
        << lines[0];
    EXPECT_FALSE(dq_test::contains(lines[0], "sk-1"));

    // A settings file that is a link: the link stays, its target gets the text.
    const fs::path real = dir.write("real.env", "A=1\n");
    fs::create_symlink(real, dir / "link.env");
    config::_update_env(dir / "link.env", "B", "two words");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.env")));
    EXPECT_EQ(dq_test::read_file(real), "A=1\nB='two words'\n");
}

TEST(Constants, TablesAsSpecified) {
    EXPECT_EQ(config::DEFAULT_TLDS.front(), ".com");
    EXPECT_EQ(config::DEFAULT_TLDS.back(), ".io");
    ASSERT_NE(config::tld_price(".ai"), nullptr);
    EXPECT_DOUBLE_EQ(config::tld_price(".ai")->registration, 69.99);
    EXPECT_DOUBLE_EQ(config::tld_price(".ai")->renew, 79.99);
    EXPECT_EQ(config::tld_price(".unknown"), nullptr);
    const auto& w = config::ESTIMATOR_WEIGHTS;
    EXPECT_DOUBLE_EQ(w.length + w.tld_quality + w.keyword_value + w.pronounceability + w.brandability, 1.0);
}
