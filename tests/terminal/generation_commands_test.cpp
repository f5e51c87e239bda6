#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "terminal/app.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "fakes/fake_llm_server.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace cli = domain_quorvel::cli;
namespace config = domain_quorvel::config;
namespace dlog = domain_quorvel::log;
using dq_fakes::FakeLlmServer;
using dq_fakes::FakeRdapServer;
using dq_fakes::FakeWhoisServer;
using dq_test::CaptureConsole;
using dq_test::TempDir;

namespace {

constexpr const char* KEY = "sk-ant-cli-test-SECRET-42";

const char* REGISTERED =
    "Domain Name: EXAMPLE.COM\n"
    "Registrar: Example Registrar, Inc.\n"
    "Creation Date: 1995-08-14T04:00:00Z\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\n"
    "Name Server: A.IANA-SERVERS.NET\n";

using RunResult = dq_test::CliRun;

class GenerationCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::initialize_at(home_.path());
        auto& s = config::settings();
        s.AI_PROVIDER = "claude";
        s.ANTHROPIC_API_KEY = KEY;
        s.OPENAI_API_KEY.clear();
        s.ANTHROPIC_BASE_URL = claude_.base_url();
        s.OPENAI_BASE_URL = openai_.base_url();
        s.WHOIS_SERVER = whois_.address();
        s.RDAP_BOOTSTRAP_URL = rdap_.url();
        s.HOSTINGER_AFFILIATE_TAG.clear();
        s.HOSTINGER_SEARCH_URL = "https://www.hostinger.com/domain-name-search";
        dlog::set_sink([this](std::string_view line) {
            log_ += line;
            log_ += '\n';
        });
    }
    void TearDown() override {
        dlog::set_sink({});
        config::initialize_at(home_.path());
    }

    RunResult run(std::vector<std::string> args, int width = 120) {
        return dq_test::run_cli(args, width);
    }

    TempDir home_;
    FakeLlmServer claude_{FakeLlmServer::Vendor::Anthropic};
    FakeLlmServer openai_{FakeLlmServer::Vendor::OpenAI};
    FakeWhoisServer whois_;
    FakeRdapServer rdap_;
    std::string log_;
};

using dq_test::contains;

}  // namespace

TEST_F(GenerationCommandsTest, SuggestPrintsTheRankedTable) {
    claude_.push(claude_.reply(
        "```json\n[{\"domain\": \"HostAI.com\", \"reasoning\": \"Hosting meets AI.\"},\n"
        " {\"domain\": \"aihost.io\", \"reasoning\": \"Short and clear.\"}]\n```"));
    auto r = run({"suggest", "ai, hosting,", "--count", "5", "--industry", "Cloud", "-s", "short"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "\nGenerating 5 domain suggestions for: ai, hosting\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Industry: Cloud | Style: short")) << r.out;
    EXPECT_TRUE(contains(r.out, "Generating suggestions with Claude AI...")) << r.out;
    EXPECT_TRUE(contains(r.out, "AI Domain Suggestions")) << r.out;
    EXPECT_TRUE(contains(r.out, "hostai.com")) << r.out;
    EXPECT_TRUE(contains(r.out, "Hosting meets AI.")) << r.out;
    EXPECT_TRUE(contains(r.out, "--")) << r.out;  // availability not looked up
    ASSERT_EQ(claude_.request_count(), 1u);
    auto prompt = claude_.requests()[0].json()["messages"][0]["content"].get<std::string>();
    EXPECT_TRUE(contains(prompt, "- Keywords: ai, hosting\n")) << prompt;
    EXPECT_TRUE(contains(prompt, "- Industry/Niche: Cloud\n"));
    EXPECT_TRUE(contains(prompt, "- Style preference: short\n"));
    EXPECT_TRUE(contains(prompt, "- Number of suggestions: 5"));
    EXPECT_EQ(whois_.query_count(), 0u);
}

TEST_F(GenerationCommandsTest, SuggestWithCheckShowsAvailability) {
    whois_.reply("example.com", REGISTERED);
    whois_.set_default_reply("No match for domain.\n");
    claude_.push(claude_.reply(
        R"([{"domain": "example.com", "reasoning": "taken"}, {"domain": "freshname.com", "reasoning": "free"}])"));
    auto r = run({"suggest", "ai", "--check"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Checking availability...")) << r.out;
    EXPECT_TRUE(contains(r.out, "YES")) << r.out;
    EXPECT_TRUE(contains(r.out, "NO ")) << r.out;
}

TEST_F(GenerationCommandsTest, SuggestInputAndKeyErrorsExitWithOne) {
    struct Case {
        std::vector<std::string> args;
        std::string provider;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {{"suggest", " , "}, "claude", "Please provide at least one keyword."},
             {{"suggest", "ai", "--count", "0"}, "claude", "--count must be at least 1."},
             {{"suggest", "ai,hosting"}, "claude", "ANTHROPIC_API_KEY is not set."},
             {{"suggest", "ai,hosting"}, "openai", "OPENAI_API_KEY is not set."},
         }) {
        auto& s = config::settings();
        s.AI_PROVIDER = c.provider;
        s.ANTHROPIC_API_KEY = c.message.starts_with("ANTHROPIC") ? "" : KEY;
        auto r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        if (c.message.ends_with("is not set.")) {
            EXPECT_TRUE(contains(r.out, "Add it to your .env file:")) << r.out;
            EXPECT_FALSE(contains(r.out, "Generating suggestions with")) << r.out;
        } else {
            EXPECT_FALSE(contains(r.out, "Generating")) << r.out;
        }
    }
    EXPECT_EQ(claude_.request_count() + openai_.request_count(), 0u);
}

TEST_F(GenerationCommandsTest, SuggestReportsAServiceFailure) {
    claude_.push(claude_.error(401, "authentication_error", "invalid x-api-key"));
    auto r = run({"suggest", "ai"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out,
                         "AI suggestion failed: Anthropic API error 401 (authentication_error): "
                         "invalid x-api-key"))
        << r.out;
    EXPECT_TRUE(contains(log_, "[ERROR] root: AI suggest error")) << log_;
    EXPECT_FALSE(contains(r.out + r.err + log_, KEY));

    // The service's words reach neither the screen nor the log with their escape
    // codes, and the log's error line names no C++ type.
    log_.clear();
    claude_.push(claude_.error(401, "authentication_error", "\x1b[31minvalid\x1b]0;t\x07 key"));
    r = run({"suggest", "ai"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(contains(r.out + r.err + log_, "\x1b")) << log_;
    EXPECT_FALSE(contains(r.out + r.err + log_, "\x07")) << log_;
    EXPECT_TRUE(contains(log_, "[ERROR] root: AI suggest error: Anthropic API error 401")) << log_;
    // The type is for the debug log only (this run logs warnings and errors).
    EXPECT_FALSE(contains(r.out + r.err + log_, "AIServiceError")) << log_;
}

// Proposals that are no domain names (a 70-character label, a blank inside) are
// dropped before scoring and lookup, and the count is told, on standard error
// beside the JSON document.
TEST_F(GenerationCommandsTest, SuggestDropsProposalsThatAreNoDomainNames) {
    whois_.set_default_reply("No match for domain.\n");
    const auto reply = claude_.reply("[{\"domain\": \"" + std::string(70, 'q') +
                                     ".com\"}, {\"domain\": \"bad name.io\"},"
                                     " {\"domain\": \"cloudpay.io\", \"reasoning\": \"Short.\"}]");
    claude_.push(reply);
    auto r = run({"suggest", "cloud", "--check"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Dropped 2 proposed names that are not valid domain names."))
        << r.out;
    EXPECT_TRUE(contains(r.out, "cloudpay.io")) << r.out;
    EXPECT_FALSE(contains(r.out, "qqqq")) << r.out;
    EXPECT_EQ(whois_.query_count(), 1u);

    claude_.push(reply);
    r = run({"suggest", "cloud", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto document = nlohmann::json::parse(r.out);
    ASSERT_TRUE(document.is_array());
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0]["domain"], "cloudpay.io");
    EXPECT_TRUE(contains(r.err, "Dropped 2 proposed names")) << r.err;
}

TEST_F(GenerationCommandsTest, SuggestPrintsAnUnreadableReplyAndSucceeds) {
    claude_.push(claude_.reply("I would rather not."));
    auto r = run({"suggest", "ai"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Could not parse AI response. Raw output:\nI would rather not.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "No suggestions to display.")) << r.out;
}

TEST_F(GenerationCommandsTest, BuyShowsTheHostingerCard) {
    whois_.reply("example.com", REGISTERED);
    whois_.set_default_reply("No match for domain.\n");
    struct Case {
        std::string arg, domain, status, registration, renewal;
    };
    for (const auto& c : std::vector<Case>{
             {"example.com", "example.com",
              "TAKEN - Already registered. You may try to acquire it from the current owner.",
              "$9.99", "$14.99"},
             {"https://www.FreshName.io/", "freshname.io", "AVAILABLE - Ready to register!",
              "$39.99", "$49.99"},
             {"freshname", "freshname.com", "AVAILABLE - Ready to register!", "$9.99", "$14.99"},
         }) {
        auto r = run({"buy", c.arg});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "\nGetting purchase info for: " + c.domain + "\n")) << r.out;
        EXPECT_TRUE(contains(r.out, "Hostinger Purchase Info")) << r.out;
        EXPECT_TRUE(contains(r.out, "Domain:  " + c.domain)) << r.out;
        EXPECT_TRUE(contains(r.out, "Status:  " + c.status)) << r.out;
        EXPECT_TRUE(contains(r.out, "Registration: " + c.registration + " /yr")) << r.out;
        EXPECT_TRUE(contains(r.out, "Renewal:      " + c.renewal + " /yr")) << r.out;
        EXPECT_TRUE(
            contains(r.out, "https://www.hostinger.com/domain-name-search?domain=" + c.domain))
            << r.out;
        EXPECT_FALSE(contains(r.out, "Could not confirm availability")) << r.out;
    }
}

TEST_F(GenerationCommandsTest, BuyWithAFailedLookupShowsTakenAndSaysWhy) {
    whois_.set_close_immediately(true);
    rdap_.set_default({500, "", false});
    config::settings().HOSTINGER_AFFILIATE_TAG = "my ref";
    auto r = run({"buy", "example.com"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Could not confirm availability:")) << r.out;
    EXPECT_TRUE(contains(r.out, "Status:  TAKEN - Already registered.")) << r.out;
    EXPECT_TRUE(contains(r.out, "?domain=example.com&ref=my+ref")) << r.out;
}
