#include "core/generation/ai_suggest.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "fakes/fake_llm_server.hpp"
#include "support/test_support.hpp"
#include "terminal/views/generation_views.hpp"

namespace config = domain_quorvel::config;
namespace gen = domain_quorvel::generation;
namespace dlog = domain_quorvel::log;
using domain_quorvel::checker::DomainCheckResult;
using domain_quorvel::checker::DomainStatus;
using dq_fakes::FakeLlmServer;
using dq_test::CaptureConsole;
using dq_test::TempDir;
using gen::AIDomainSuggester;
using gen::AISuggestion;
using std::chrono::milliseconds;

namespace {

constexpr const char* CLAUDE_KEY = "sk-ant-test-0123456789SECRET";
constexpr const char* OPENAI_KEY = "sk-test-OPENAI-9876543210SECRET";

const char* ARRAY_REPLY =
    R"([{"domain": "cloudnest.com", "reasoning": "Nest for clouds."},
        {"domain": "zq-9x.info", "reasoning": "Odd one."},
        {"domain": "hostai.ai", "reasoning": "Short."}])";

class AISuggesterTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::initialize_at(home_.path());
        auto& s = config::settings();
        s.ANTHROPIC_API_KEY = CLAUDE_KEY;
        s.OPENAI_API_KEY = OPENAI_KEY;
        s.OPENAI_MODEL = "gpt-4o";
        s.AI_PROVIDER = "claude";
        s.ANTHROPIC_BASE_URL = claude_.base_url();
        s.OPENAI_BASE_URL = openai_.base_url();
    }
    void TearDown() override { config::initialize_at(home_.path()); }

    gen::AISuggesterOptions options() {
        gen::AISuggesterOptions o;
        o.progress = gen::suggest_progress_printer(out_.console());
        o.sleep = [this](milliseconds d) { sleeps_.push_back(d.count()); };
        o.random = [] { return 0.0; };
        o.request_timeout = std::chrono::seconds(10);
        return o;
    }

    std::vector<std::string> domains(const std::vector<AISuggestion>& list) {
        std::vector<std::string> out;
        for (const auto& s : list) out.push_back(s.domain);
        return out;
    }

    TempDir home_;
    FakeLlmServer claude_{FakeLlmServer::Vendor::Anthropic};
    FakeLlmServer openai_{FakeLlmServer::Vendor::OpenAI};
    CaptureConsole out_{120};
    std::vector<long long> sleeps_;
};

using dq_test::contains;

std::set<std::string> keys_of(const nlohmann::json& j) {
    std::set<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.insert(it.key());
    return keys;
}

}  // namespace

TEST(AIPromptTest, PromptsAreFilledWordForWord) {
    std::string system = gen::build_system_prompt(7);
    EXPECT_TRUE(system.starts_with(
        "You are a domain naming expert specializing in creating brandable, memorable domain "
        "names for businesses and projects.\n\nRules:\n1. Generate exactly 7 domain name "
        "suggestions\n2. Each domain must include a TLD (e.g., .com, .ai, .io)\n"));
    EXPECT_TRUE(system.ends_with(
        "8. Think about how the name sounds when spoken aloud\n\n"
        "Output ONLY a valid JSON array with this exact format (no other text, no markdown):\n"
        "[\n"
        "  {\"domain\": \"example.com\", \"reasoning\": \"Brief 1-sentence explanation\"},\n"
        "  {\"domain\": \"another.ai\", \"reasoning\": \"Brief 1-sentence explanation\"}\n"
        "]"));
    EXPECT_EQ(std::count(system.begin(), system.end(), '\n'), 16);

    std::string user =
        gen::build_user_prompt({"ai", "{style}"}, "Fin Tech", "short", {".com", ".io"}, 12);
    EXPECT_EQ(user,
              "Find creative domain names for:\n"
              "- Keywords: ai, {style}\n"
              "- Industry/Niche: Fin Tech\n"
              "- Style preference: short\n"
              "- Preferred TLDs: .com, .io\n"
              "- Number of suggestions: 12\n"
              "\n"
              "Focus on names that are easy to remember, spell, and say out loud.");
}

std::string repeated(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

TEST(AIParseTest, ParseRules) {
    struct Case {
        std::string name;
        std::string reply;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    for (const auto& c : std::vector<Case>{
             {"fenced",
              "```json\n[{\"domain\": \"a.com\", \"reasoning\": \"r\"}]\n```",
              {{"a.com", "r"}}},
             {"preamble",
              "Here are some ideas:\n[{\"domain\": \"b.io\"}]\nHope that helps!",
              {{"b.io", ""}}},
             {"no array", "I cannot help with that.", {}},
             {"stray bracket after the array",
              "[{\"domain\": \"a.com\"}] see [1]",
              {{"a.com", ""}}},
             {"brackets in the prose",
              "Here are the names [as requested]: [{\"domain\": \"a.com\", \"reasoning\": "
              "\"r [x\"}, {\"domain\": \"b.io\"}] All prices in [USD].",
              {{"a.com", "r [x"}, {"b.io", ""}}},
             {"other JSON before the list",
              "Scores [1, 2] and tags [\"x\"]: [[{\"domain\": \"a.com\"}], "
              "{\"domain\": \"b.com\"}]",
              {{"b.com", ""}}},
             {"the list inside a prose bracket",
              "[Note: [{\"domain\": \"a.com\"}] ]",
              {{"a.com", ""}}},
             {"prose brackets only", "Here [as requested] are none [sorry].", {}},
             {"not JSON", "[domain: a.com]", {}},
             {"truncated", "[{\"domain\": \"a.com\"}, {\"domain\": \"b.c", {}},
             {"skips",
              R"([{"domain": "  MiXed.COM  ", "reasoning": "x"}, "text", 5, {"name": "c.com"},
                         {"domain": "bareword"}, {"domain": ""}, {"domain": "d.net", "reasoning": null}])",
              {{"mixed.com", "x"}, {"d.net", ""}}},
             {"duplicates stay",
              R"([{"domain": "a.com"}, {"domain": "a.com"}])",
              {{"a.com", ""}, {"a.com", ""}}},
             {"non-text values", R"([{"domain": 1.5, "reasoning": 7}])", {{"1.5", "7"}}},
             {"nested 100000 deep",
              "[{\"domain\":" + std::string(100000, '[') + std::string(100000, ']') + "}]",
              {}},
             // Long runs of brackets that never close, and of arrays that are not the
             // list: each "[" is tried, in linear time overall.
             {"unclosed brackets", std::string(500'000, '['), {}},
             {"many arrays that are not the list",
              repeated("[1,[2]] ", 20'000) + "[{\"domain\": \"a.com\"}]",
              {{"a.com", ""}}},
         }) {
        auto out = AIDomainSuggester::_parse_response(c.reply);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& s : out) got.emplace_back(s.domain, s.reasoning);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(AISuggesterTest, AnthropicRequestIsExactlyAsDocumented) {
    claude_.push(claude_.reply(ARRAY_REPLY));
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    auto list = suggester.suggest({"cloud", "hosting"}, "technology", "modern", std::nullopt, 3);

    ASSERT_EQ(claude_.request_count(), 1u);
    EXPECT_EQ(openai_.request_count(), 0u);
    auto r = claude_.requests().front();
    EXPECT_EQ(r.path, "/v1/messages");
    EXPECT_EQ(r.headers["x-api-key"], CLAUDE_KEY);
    EXPECT_EQ(r.headers["anthropic-version"], "2023-06-01");
    EXPECT_EQ(r.headers["content-type"], "application/json");
    EXPECT_EQ(r.headers.count("authorization"), 0u);
    auto body = r.json();
    EXPECT_EQ(keys_of(body), (std::set<std::string>{"model", "max_tokens", "system", "messages"}));
    EXPECT_EQ(body["model"], "claude-sonnet-4-5-20250514");
    EXPECT_EQ(body["max_tokens"], 2048);
    EXPECT_EQ(body["system"], gen::build_system_prompt(3));
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["role"], "user");
    EXPECT_EQ(body["messages"][0]["content"],
              gen::build_user_prompt({"cloud", "hosting"}, "technology", "modern",
                                     {".com", ".ai", ".io", ".net", ".org"}, 3));

    EXPECT_TRUE(contains(out_.text(), "Generating suggestions with Claude AI..."));
    ASSERT_EQ(list.size(), 3u);
    for (const auto& s : list) {
        ASSERT_TRUE(s.score.has_value());
        EXPECT_EQ(s.score->domain, s.domain);
        EXPECT_FALSE(s.is_available.has_value());
    }
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_GE(list[i - 1].score->total_score, list[i].score->total_score);
    }
    EXPECT_EQ(list.back().domain, "zq-9x.info");
    EXPECT_TRUE(sleeps_.empty());
}

TEST_F(AISuggesterTest, WaitingShowsASpinnerWithTheServiceOnATerminalOnly) {
    struct Case {
        const char* provider;
        bool terminal;
        const char* shown;  // null: nothing about the wait
    };
    for (const auto& c : std::vector<Case>{{"claude", true, "Waiting for the Anthropic API... "},
                                           {"openai", true, "Waiting for the OpenAI API... "},
                                           {"claude", false, nullptr}}) {
        config::settings().AI_PROVIDER = c.provider;
        (std::string(c.provider) == "openai" ? openai_ : claude_)
            .push((std::string(c.provider) == "openai" ? openai_ : claude_).reply(ARRAY_REPLY));
        CaptureConsole screen(120, false, "", c.terminal);
        auto o = options();
        o.progress = gen::suggest_progress_printer(screen.console());
        AIDomainSuggester suggester(std::nullopt, nullptr, o);
        EXPECT_EQ(suggester.suggest({"cloud"}).size(), 3u);
        if (c.shown) {
            EXPECT_TRUE(contains(screen.text(), c.shown)) << screen.text();
            EXPECT_TRUE(contains(screen.text(), "\x1b[?25h"));  // the cursor is back
        } else {
            EXPECT_FALSE(contains(screen.text(), "Waiting")) << screen.text();
            EXPECT_FALSE(contains(screen.text(), "\x1b[")) << screen.text();
        }
    }
}

TEST_F(AISuggesterTest, ProgressIsReportedAsStepsNotPrinted) {
    using Step = gen::SuggestProgress::Step;
    struct Case {
        const char* provider;
        FakeLlmServer::Answer answer;
        bool fails;
        std::vector<std::pair<Step, std::string>> steps;
    };
    const std::string unreadable = "Sorry, [no] list.";
    for (const auto& c : std::vector<Case>{
             {"claude",
              claude_.reply(ARRAY_REPLY),
              false,
              {{Step::ASKING, "Claude AI"},
               {Step::WAITING, "Anthropic"},
               {Step::WAITING_OVER, ""},
               {Step::CHECKING, ""}}},
             {"openai",
              openai_.reply(unreadable),
              false,
              {{Step::ASKING, "ChatGPT"},
               {Step::WAITING, "OpenAI"},
               {Step::WAITING_OVER, ""},
               {Step::UNREADABLE_REPLY, unreadable}}},
             // the wait is over when the request fails, too
             {"claude",
              claude_.error(400, "invalid_request_error", "bad"),
              true,
              {{Step::ASKING, "Claude AI"},
               {Step::WAITING, "Anthropic"},
               {Step::WAITING_OVER, ""}}},
         }) {
        config::settings().AI_PROVIDER = c.provider;
        (std::string(c.provider) == "openai" ? openai_ : claude_).push(c.answer);
        std::vector<std::pair<Step, std::string>> steps;
        auto o = options();
        o.progress = [&](const gen::SuggestProgress& p) { steps.emplace_back(p.step, p.text); };
        o.check_batch = [](const std::vector<std::string>&) {
            return std::vector<DomainCheckResult>{};
        };
        AIDomainSuggester suggester(std::nullopt, nullptr, o);
        auto run = [&] {
            return suggester.suggest({"x"}, "technology", "modern", std::nullopt, 3, true);
        };
        if (c.fails) {
            EXPECT_THROW(run(), gen::AIServiceError) << c.provider;
        } else {
            run();
        }
        EXPECT_EQ(steps, c.steps) << c.provider;
    }
}

TEST_F(AISuggesterTest, CancellingEndsTheRequestAndTheRetryPause) {
    // The service is down: without the cancellation the suggester would retry with
    // pauses. Cancelled before it starts, it gives up at once.
    claude_.set_default(claude_.error(529, "overloaded_error", "Overloaded"));
    domain_quorvel::CancelSource source;
    source.request_stop();
    auto o = options();
    o.cancel = source.get_token();
    AIDomainSuggester suggester(std::nullopt, nullptr, o);
    EXPECT_THROW(suggester.suggest({"cloud"}), domain_quorvel::Cancelled);
    EXPECT_EQ(claude_.request_count(), 0u);
    EXPECT_TRUE(sleeps_.empty());
}

TEST_F(AISuggesterTest, StoppingDuringARetryPauseEndsItAndSendsNothingMore) {
    // The first answer asks for a pause of a minute before the retry; Ctrl-C (the
    // token) comes during it. The injected pause and the real one (which waits on
    // the token) must both end with Cancelled and leave the second request unsent.
    for (const bool injected : {true, false}) {
        claude_.push(claude_.error(429, "rate_limit_error", "slow down", {{"retry-after", "60"}}));
        const size_t before = claude_.request_count();
        domain_quorvel::CancelSource source;
        auto o = options();
        o.cancel = source.get_token();
        std::thread ctrl_c;
        if (injected) {
            o.sleep = [&](milliseconds) { source.request_stop(); };
        } else {
            o.sleep = nullptr;
            ctrl_c = std::thread([&] {
                while (claude_.request_count() == before) std::this_thread::yield();
                source.request_stop();
            });
        }
        AIDomainSuggester suggester(std::nullopt, nullptr, o);
        EXPECT_THROW(suggester.suggest({"cloud"}), domain_quorvel::Cancelled) << injected;
        if (ctrl_c.joinable()) ctrl_c.join();
        EXPECT_EQ(claude_.request_count() - before, 1u) << injected;
    }
}

TEST_F(AISuggesterTest, AvailabilityCheckStoppedMidwayGivesNoAnswers) {
    claude_.push(claude_.reply(ARRAY_REPLY));
    domain_quorvel::CancelSource source;
    auto o = options();
    o.cancel = source.get_token();
    o.check_batch = [&](const std::vector<std::string>& names) {
        source.request_stop();  // Ctrl-C after the first answer
        std::vector<DomainCheckResult> results;
        for (const auto& n : names) results.push_back(domain_quorvel::checker::not_checked(n));
        results[0].status = DomainStatus::AVAILABLE;
        results[0].checked = true;
        return results;
    };
    AIDomainSuggester suggester(std::nullopt, nullptr, o);
    EXPECT_THROW(suggester.suggest({"x"}, "technology", "modern", std::nullopt, 3, true),
                 domain_quorvel::Cancelled);
}

TEST_F(AISuggesterTest, OpenAIRequestIsExactlyAsDocumented) {
    auto& s = config::settings();
    s.AI_PROVIDER = "openai";
    s.OPENAI_MODEL = "gpt-4o-mini";
    openai_.push(openai_.reply(ARRAY_REPLY));
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    auto list = suggester.suggest({"ai"}, "health", "short", std::vector<std::string>{".io"}, 5);

    ASSERT_EQ(openai_.request_count(), 1u);
    EXPECT_EQ(claude_.request_count(), 0u);
    auto r = openai_.requests().front();
    EXPECT_EQ(r.path, "/v1/chat/completions");
    EXPECT_EQ(r.headers["authorization"], std::string("Bearer ") + OPENAI_KEY);
    EXPECT_EQ(r.headers.count("x-api-key"), 0u);
    auto body = r.json();
    EXPECT_EQ(keys_of(body), (std::set<std::string>{"model", "max_tokens", "messages"}));
    EXPECT_EQ(body["model"], "gpt-4o-mini");
    EXPECT_EQ(body["max_tokens"], 2048);
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][0]["content"], gen::build_system_prompt(5));
    EXPECT_EQ(body["messages"][1]["role"], "user");
    EXPECT_EQ(body["messages"][1]["content"],
              gen::build_user_prompt({"ai"}, "health", "short", {".io"}, 5));
    EXPECT_TRUE(contains(out_.text(), "Generating suggestions with ChatGPT..."));
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(AISuggesterTest, OnlyTheExactWordOpenaiSelectsOpenAI) {
    for (const std::string provider : {"OpenAI", "OPENAI", "", "claude", "chatgpt", " openai"}) {
        config::settings().AI_PROVIDER = provider;
        claude_.push(claude_.reply(ARRAY_REPLY));
        AIDomainSuggester suggester(std::nullopt, nullptr, options());
        suggester.suggest({"x"});
    }
    EXPECT_EQ(claude_.request_count(), 6u);
    EXPECT_EQ(openai_.request_count(), 0u);
}

TEST_F(AISuggesterTest, EqualScoresKeepTheModelsOrder) {
    claude_.push(claude_.reply(R"([
        {"domain": "same.com", "reasoning": "first"},
        {"domain": "qqqqqqqqqqqqqqqqqqqqqq.site", "reasoning": "weak"},
        {"domain": "same.com", "reasoning": "second"},
        {"domain": "same.com", "reasoning": "third"}])"));
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    auto list = suggester.suggest({"x"});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].reasoning, "first");
    EXPECT_EQ(list[1].reasoning, "second");
    EXPECT_EQ(list[2].reasoning, "third");
    EXPECT_EQ(list[3].reasoning, "weak");
}

TEST_F(AISuggesterTest, UnreadableRepliesPrintTheRawTextAndGiveNothing) {
    std::string long_truncated = "[";
    for (int i = 0; i < 400; ++i)
        long_truncated += R"({"domain": "name)" + std::to_string(i) + R"(.com"},)";
    long_truncated += R"({"domain": "cut)";
    for (const std::string& reply : {std::string("Sorry, I can't do that."), long_truncated}) {
        out_.clear();
        claude_.push(claude_.reply(reply));
        int lookups = 0;
        auto o = options();
        o.check_batch = [&](const std::vector<std::string>&) {
            ++lookups;
            return std::vector<DomainCheckResult>{};
        };
        AIDomainSuggester suggester(std::nullopt, nullptr, o);
        auto list = suggester.suggest({"x"}, "technology", "modern", std::nullopt, 10, true);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(lookups, 0);
        EXPECT_TRUE(contains(out_.text(), "Could not parse AI response. Raw output:"));
        EXPECT_TRUE(contains(out_.text(), reply.substr(0, 20)));
        EXPECT_FALSE(contains(out_.text(), "Checking availability..."));
    }
}

TEST_F(AISuggesterTest, MoreSuggestionsThanAskedAreAllKept) {
    std::string reply = "[";
    for (int i = 0; i < 12; ++i)
        reply += (i ? "," : "") + std::string(R"({"domain": "n)") + std::to_string(i) + R"(.com"})";
    reply += "]";
    claude_.push(claude_.reply(reply));
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    EXPECT_EQ(suggester.suggest({"x"}, "technology", "modern", std::nullopt, 10).size(), 12u);
}

TEST_F(AISuggesterTest, OpenAIReplyWithoutContentIsEmptyTextAndWithoutChoicesAnError) {
    config::settings().AI_PROVIDER = "openai";
    openai_.push({200,
                  R"({"choices":[{"index":0,"message":{"role":"assistant","content":null}}]})",
                  {},
                  false});
    openai_.push({200, R"({"choices":[]})", {}, false});
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    EXPECT_TRUE(suggester.suggest({"x"}).empty());
    EXPECT_TRUE(contains(out_.text(), "Could not parse AI response. Raw output:"));
    EXPECT_THROW(suggester.suggest({"x"}), gen::AIServiceError);
    EXPECT_EQ(openai_.request_count(), 2u);  // the client was made once and kept
}

TEST_F(AISuggesterTest, AvailabilityIsLookedUpInRankedOrderWhenAsked) {
    claude_.push(claude_.reply(ARRAY_REPLY));
    std::vector<std::string> asked;
    auto o = options();
    o.check_batch = [&](const std::vector<std::string>& names) {
        asked = names;
        std::vector<DomainCheckResult> results;
        for (const auto& n : names) {
            DomainCheckResult r;
            r.domain = n == "hostai.ai" ? "HOSTAI.AI" : n;  // not exactly its text: no answer
            r.status = n == "cloudnest.com" ? DomainStatus::AVAILABLE : DomainStatus::ERROR;
            results.push_back(r);
        }
        return results;
    };
    AIDomainSuggester suggester(std::nullopt, nullptr, o);
    auto list = suggester.suggest({"x"}, "technology", "modern", std::nullopt, 3, true);
    EXPECT_EQ(asked, domains(list));
    EXPECT_TRUE(contains(out_.text(), "Checking availability..."));
    for (const auto& s : list) {
        std::optional<bool> expected;
        if (s.domain == "cloudnest.com") expected = true;
        if (s.domain == "zq-9x.info") expected = false;
        EXPECT_EQ(s.is_available, expected) << s.domain;
    }
}

TEST_F(AISuggesterTest, AvailabilityWithoutACheckerIsLeftOpen) {
    claude_.push(claude_.reply(ARRAY_REPLY));
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    auto list = suggester.suggest({"x"}, "technology", "modern", std::nullopt, 3, true);
    ASSERT_EQ(list.size(), 3u);
    for (const auto& s : list) EXPECT_FALSE(s.is_available.has_value());
    EXPECT_FALSE(contains(out_.text(), "Checking availability..."));
}

TEST_F(AISuggesterTest, MissingKeysFailBeforeAnyRequest) {
    struct Case {
        std::string provider;
        std::string first_line;
        std::string key_line;
    };
    for (const auto& c : std::vector<Case>{
             {"claude", "ANTHROPIC_API_KEY is not set.", "  ANTHROPIC_API_KEY=sk-ant-"},
             {"openai", "OPENAI_API_KEY is not set.", "  OPENAI_API_KEY=sk-"},
         }) {
        auto& s = config::settings();
        s.AI_PROVIDER = c.provider;
        s.ANTHROPIC_API_KEY.clear();
        s.OPENAI_API_KEY.clear();
        out_.clear();
        AIDomainSuggester suggester(std::nullopt, nullptr, options());
        try {
            suggester.suggest({"ai", "hosting"});
            FAIL() << "no error for " << c.provider;
        } catch (const std::invalid_argument& e) {
            std::string text = e.what();
            EXPECT_TRUE(
                text.starts_with(c.first_line + "\nAdd it to your .env file:\n" + c.key_line))
                << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
        }
        EXPECT_EQ(out_.text(), "");
    }
    EXPECT_EQ(claude_.request_count() + openai_.request_count(), 0u);
}

TEST_F(AISuggesterTest, AnthropicRetriesUpToThreeTimesWithBackoff) {
    struct Case {
        std::string name;
        std::vector<FakeLlmServer::Answer> answers;  // then success
        std::vector<long long> sleeps;
        bool fails;
    };
    FakeLlmServer::Answer dropped{200, "", {}, true};
    for (const auto& c : std::vector<Case>{
             {"429 with retry-after",
              {claude_.error(429, "rate_limit_error", "slow down", {{"retry-after", "2"}})},
              {2000},
              false},
             {"retry-after-ms wins",
              {claude_.error(429, "rate_limit_error", "slow down",
                             {{"retry-after", "2"}, {"retry-after-ms", "150"}})},
              {150},
              false},
             {"retry-after over a minute is ignored",
              {claude_.error(429, "rate_limit_error", "slow down", {{"retry-after", "120"}})},
              {500},
              false},
             {"408, 409 and 5xx back off exponentially",
              {claude_.error(408, "timeout", "t"), claude_.error(409, "conflict", "c"),
               claude_.error(529, "overloaded_error", "Overloaded")},
              {500, 1000, 2000},
              false},
             {"dropped connection", {dropped}, {500}, false},
             {"x-should-retry false",
              {claude_.error(500, "api_error", "boom", {{"x-should-retry", "false"}})},
              {},
              true},
             {"400 is final", {claude_.error(400, "invalid_request_error", "bad")}, {}, true},
             {"four 429s",
              {claude_.error(429, "rate_limit_error", "slow down"),
               claude_.error(429, "rate_limit_error", "slow down"),
               claude_.error(429, "rate_limit_error", "slow down"),
               claude_.error(429, "rate_limit_error", "slow down")},
              {500, 1000, 2000},
              true},
         }) {
        sleeps_.clear();
        for (const auto& a : c.answers) claude_.push(a);
        if (!c.fails) claude_.push(claude_.reply(ARRAY_REPLY));
        size_t before = claude_.request_count();
        AIDomainSuggester suggester(std::nullopt, nullptr, options());
        if (c.fails) {
            EXPECT_THROW(suggester.suggest({"x"}), gen::AIServiceError) << c.name;
        } else {
            EXPECT_EQ(suggester.suggest({"x"}).size(), 3u) << c.name;
        }
        EXPECT_EQ(sleeps_, c.sleeps) << c.name;
        size_t expected_requests = c.answers.size() + (c.fails ? 0 : 1);
        EXPECT_EQ(claude_.request_count() - before, expected_requests) << c.name;
    }
}

TEST_F(AISuggesterTest, FailedCallsNameStatusAndMessageButNeverTheKey) {
    std::vector<std::string> log_lines;
    dlog::set_sink([&](std::string_view line) { log_lines.emplace_back(line); });
    auto old = dlog::threshold();
    dlog::set_threshold(dlog::Level::DEBUG);

    claude_.push(
        claude_.error(401, "authentication_error", std::string("invalid x-api-key ") + CLAUDE_KEY));
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    try {
        suggester.suggest({"x"});
        FAIL();
    } catch (const gen::AIServiceError& e) {
        std::string text = e.what();
        EXPECT_EQ(e.status(), 401);
        EXPECT_TRUE(contains(text, "401")) << text;
        EXPECT_TRUE(contains(text, "authentication_error")) << text;
        EXPECT_TRUE(contains(text, "invalid x-api-key")) << text;
        EXPECT_FALSE(contains(text, CLAUDE_KEY)) << text;
    }

    config::settings().AI_PROVIDER = "openai";
    for (int i = 0; i < 3; ++i) openai_.push(openai_.error(500, "server_error", "down"));
    try {
        suggester.suggest({"x"});
        FAIL();
    } catch (const gen::AIServiceError& e) {
        EXPECT_EQ(e.status(), 500);
        EXPECT_TRUE(contains(e.what(), "OpenAI API error 500 (server_error): down")) << e.what();
    }
    EXPECT_EQ(openai_.request_count(), 3u);  // two retries

    dlog::set_threshold(old);
    dlog::set_sink({});
    for (const auto& line : log_lines) {
        EXPECT_FALSE(contains(line, CLAUDE_KEY)) << line;
        EXPECT_FALSE(contains(line, OPENAI_KEY)) << line;
    }
}

TEST_F(AISuggesterTest, UnreachableServiceIsAConnectionError) {
    int port = 0;
    {
        FakeLlmServer gone(FakeLlmServer::Vendor::Anthropic);
        port = gone.port();
    }
    config::settings().ANTHROPIC_BASE_URL = "http://127.0.0.1:" + std::to_string(port);
    AIDomainSuggester suggester(std::nullopt, nullptr, options());
    try {
        suggester.suggest({"x"});
        FAIL();
    } catch (const gen::AIServiceError& e) {
        EXPECT_EQ(e.status(), 0);
        EXPECT_TRUE(contains(e.what(), "Could not reach the Anthropic API")) << e.what();
    }
    EXPECT_EQ(sleeps_, (std::vector<long long>{500, 1000, 2000}));
}
