#pragma once
// The AI name suggester: asks a language-model service (Anthropic's Messages API
// or OpenAI's Chat Completions API) for domain names that fit keywords, an
// industry and a style; scores every proposal, ranks them, and optionally checks
// which are free to register.

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/cancellation.hpp"
#include "core/checker/checker.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::generation {

struct AISuggestion {
    std::string domain;     // with its TLD, trimmed and lower-cased
    std::string reasoning;  // the model's one-sentence explanation
    std::optional<valuation::DomainScore> score;
    std::optional<bool> is_available;  // absent: not looked up, or no answer for this name
};

// The prompt texts; {count}, {keywords}, {industry}, {style} and {tlds} are filled in.
extern const std::string_view SYSTEM_PROMPT;
extern const std::string_view USER_PROMPT;

// The TLDs the prompt names when the caller gives none.
inline constexpr std::array<std::string_view, 5> AI_DEFAULT_TLDS = {".com", ".ai", ".io", ".net",
                                                                    ".org"};

inline constexpr int AI_MAX_TOKENS = 2048;
inline constexpr std::string_view ANTHROPIC_VERSION = "2023-06-01";
inline constexpr int ANTHROPIC_MAX_RETRIES = 3;
inline constexpr int OPENAI_MAX_RETRIES = 2;
// A model reply larger than this is refused as it arrives; AI_MAX_TOKENS tokens of
// answer fill a few tens of kilobytes.
inline constexpr std::size_t MAX_MODEL_REPLY_BYTES = 4u << 20;

// The prompts with their placeholders filled.
std::string build_system_prompt(int count);
std::string build_user_prompt(const std::vector<std::string>& keywords, std::string_view industry,
                              std::string_view style, const std::vector<std::string>& tlds,
                              int count);

// A language-model service refused or could not be reached. The text names the
// service, the HTTP status and the service's own message; never a key.
class AIServiceError : public std::runtime_error {
public:
    AIServiceError(std::string message, long status)
        : std::runtime_error(std::move(message)), status_(status) {}
    // HTTP status of the last answer; 0 when no answer came.
    long status() const { return status_; }

private:
    long status_;
};

// What the suggester is doing, for a front-end to show as it happens.
struct SuggestProgress {
    enum class Step {
        ASKING,            // a request goes to the service named by `text` ("Claude AI", "ChatGPT")
        WAITING,           // waiting for the API named by `text` ("Anthropic", "OpenAI"),
                           // retries and their pauses included
        WAITING_OVER,      // that wait has ended: answer, failure or cancellation
        CHECKING,          // the proposals' availability is being looked up
        UNREADABLE_REPLY,  // no list could be read from the reply; `text` is the reply itself,
                           // and suggest() gives an empty list
    };
    Step step;
    std::string_view text;  // valid during the call only
};

struct AISuggesterOptions {
    // Told of each step as it happens; empty: nobody is told.
    std::function<void(const SuggestProgress&)> progress;
    // Waits between retries; empty: really sleeps.
    std::function<void(std::chrono::milliseconds)> sleep;
    // A number in [0, 1) for the retry jitter; empty: a random one.
    std::function<double()> random;
    // Time limit of one request attempt; zero: DOMAIN_QUORVEL_AI_TIMEOUT seconds.
    std::chrono::milliseconds request_timeout{0};
    // Once cancelled, a request in flight or a pause before a retry ends at once, no
    // further request or lookup starts, and suggest() throws Cancelled.
    CancelToken cancel;
    // Looks up many names at once; when set it stands in for the checker.
    std::function<std::vector<checker::DomainCheckResult>(const std::vector<std::string>&)>
        check_batch;
};

// "Dropped 2 proposed names that are not valid domain names."
std::string dropped_text(std::size_t dropped);

class AIDomainSuggester {
public:
    // `estimator` absent: the suggester makes its own. `checker` may be null: then
    // no availability is looked up (unless options.check_batch is set).
    explicit AIDomainSuggester(std::optional<valuation::DomainEstimator> estimator = std::nullopt,
                               checker::DomainChecker* checker = nullptr,
                               AISuggesterOptions options = {});
    ~AIDomainSuggester();
    AIDomainSuggester(const AIDomainSuggester&) = delete;
    AIDomainSuggester& operator=(const AIDomainSuggester&) = delete;

    // Asks the configured service, scores and ranks the proposals (best first;
    // equal scores keep the model's order) and, when asked and a checker is
    // present, looks them up. Throws std::invalid_argument when the service's key
    // is missing, AIServiceError when the call fails; an unreadable reply gives
    // an empty list. A proposal that is no valid domain name (a label longer than
    // 63 characters, characters no name holds) is left out: never scored nor
    // looked up, and counted in dropped().
    std::vector<AISuggestion> suggest(
        const std::vector<std::string>& keywords, std::string_view industry = "technology",
        std::string_view style = "modern",
        const std::optional<std::vector<std::string>>& tlds = std::nullopt, int count = 10,
        bool check_availability = false);

    // How many proposals the last suggest() left out as no valid domain name.
    std::size_t dropped() const { return dropped_; }

    // The steps of a request, in calling order.
    class ServiceClient;
    ServiceClient& _get_claude_client();
    ServiceClient& _get_openai_client();
    std::string _call_claude(const std::string& system_prompt, const std::string& user_prompt);
    std::string _call_openai(const std::string& system_prompt, const std::string& user_prompt);
    static std::vector<AISuggestion> _parse_response(std::string_view text);

private:
    void report_(SuggestProgress::Step step, std::string_view text = {}) const;

    valuation::DomainEstimator estimator_;
    checker::DomainChecker* checker_;
    AISuggesterOptions options_;
    std::unique_ptr<ServiceClient> claude_client_;
    std::unique_ptr<ServiceClient> openai_client_;
    std::size_t dropped_ = 0;
};

}  // namespace domain_quorvel::generation
