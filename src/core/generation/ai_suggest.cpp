#include "core/generation/ai_suggest.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/domain_name.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/json_input.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/generation/code_points.hpp"
#include "core/net/http_client.hpp"

namespace domain_quorvel::generation {

const std::string_view SYSTEM_PROMPT =
    "You are a domain naming expert specializing in creating brandable, memorable domain names "
    "for businesses and projects.\n"
    "\n"
    "Rules:\n"
    "1. Generate exactly {count} domain name suggestions\n"
    "2. Each domain must include a TLD (e.g., .com, .ai, .io)\n"
    "3. Prefer short, memorable, brandable names (3-12 characters before TLD)\n"
    "4. Mix creative coinages, portmanteaus, and keyword combinations\n"
    "5. Consider the industry context and keywords provided\n"
    "6. Prioritize .com but include other TLDs when they create a better brand\n"
    "7. Avoid hyphens and numbers unless they add value\n"
    "8. Think about how the name sounds when spoken aloud\n"
    "\n"
    "Output ONLY a valid JSON array with this exact format (no other text, no markdown):\n"
    "[\n"
    "  {\"domain\": \"example.com\", \"reasoning\": \"Brief 1-sentence explanation\"},\n"
    "  {\"domain\": \"another.ai\", \"reasoning\": \"Brief 1-sentence explanation\"}\n"
    "]";

const std::string_view USER_PROMPT =
    "Find creative domain names for:\n"
    "- Keywords: {keywords}\n"
    "- Industry/Niche: {industry}\n"
    "- Style preference: {style}\n"
    "- Preferred TLDs: {tlds}\n"
    "- Number of suggestions: {count}\n"
    "\n"
    "Focus on names that are easy to remember, spell, and say out loud.";

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
using std::chrono::milliseconds;

constexpr auto logger = &log::named<"domain_quorvel.ai_suggest">;

constexpr milliseconds INITIAL_RETRY_DELAY{500};
constexpr milliseconds MAX_RETRY_DELAY{8000};
constexpr milliseconds MAX_RETRY_AFTER{60000};
constexpr size_t MAX_ERROR_TEXT = 500;

using strings::join;

// Fills "{name}" placeholders in one pass: inserted values are never read again
// as placeholders, and unknown names stay as they are.
std::string fill(std::string_view text, const std::map<std::string_view, std::string>& values) {
    std::string out;
    out.reserve(text.size() + 64);
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            auto close = text.find('}', i);
            if (close != std::string_view::npos) {
                auto it = values.find(text.substr(i + 1, close - i - 1));
                if (it != values.end()) {
                    out += it->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

using strings::replace_all;

// A JSON value as text: strings as they are, anything else in its JSON form.
std::string as_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// Parses a retry-after header value in seconds (or milliseconds); nullopt when unusable.
std::optional<milliseconds> parse_delay(const std::string& text, double unit_ms) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc{} || p != end || !std::isfinite(value)) return std::nullopt;
    return milliseconds(static_cast<long long>(std::llround(value * unit_ms)));
}

std::optional<milliseconds> retry_after(const net::HttpResponse& response) {
    std::optional<milliseconds> delay;
    if (auto it = response.headers.find("retry-after-ms"); it != response.headers.end()) {
        delay = parse_delay(it->second, 1.0);
    }
    if (!delay) {
        if (auto it = response.headers.find("retry-after"); it != response.headers.end()) {
            delay = parse_delay(it->second, 1000.0);
        }
    }
    if (delay && delay->count() > 0 && *delay <= MAX_RETRY_AFTER) return delay;
    return std::nullopt;
}

bool should_retry(const net::HttpResponse& response) {
    if (auto it = response.headers.find("x-should-retry"); it != response.headers.end()) {
        if (it->second == "true") return true;
        if (it->second == "false") return false;
    }
    long s = response.status;
    return s == 408 || s == 409 || s == 429 || s >= 500;
}

// Reports WAITING at once and WAITING_OVER when it goes out of scope.
class WaitReport {
public:
    WaitReport(const AISuggesterOptions& options, std::string_view api) : options_(options) {
        if (options_.progress) options_.progress({SuggestProgress::Step::WAITING, api});
    }
    ~WaitReport() {
        if (options_.progress) options_.progress({SuggestProgress::Step::WAITING_OVER, {}});
    }
    WaitReport(const WaitReport&) = delete;
    WaitReport& operator=(const WaitReport&) = delete;

private:
    const AISuggesterOptions& options_;
};

}  // namespace

std::string build_system_prompt(int count) {
    return fill(SYSTEM_PROMPT, {{"count", std::to_string(count)}});
}

std::string build_user_prompt(const std::vector<std::string>& keywords, std::string_view industry,
                              std::string_view style, const std::vector<std::string>& tlds,
                              int count) {
    return fill(USER_PROMPT, {{"keywords", join(keywords, ", ")},
                              {"industry", std::string(industry)},
                              {"style", std::string(style)},
                              {"tlds", join(tlds, ", ")},
                              {"count", std::to_string(count)}});
}

std::string dropped_text(std::size_t dropped) {
    return dropped == 1
               ? "Dropped 1 proposed name that is not a valid domain name."
               : fmt::format("Dropped {} proposed names that are not valid domain names.", dropped);
}

// ---- Service clients -----------------------------------------------------------

// One vendor's HTTP API: its address, key, headers and retry policy.
class AIDomainSuggester::ServiceClient {
public:
    enum class Vendor { Anthropic, OpenAI };

    ServiceClient(Vendor vendor, std::string key, std::string base_url, int max_retries,
                  const AISuggesterOptions& options)
        : vendor_(vendor),
          key_(std::move(key)),
          base_url_(std::move(base_url)),
          max_retries_(max_retries),
          options_(options) {
        log::add_secret(key_);
        while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
    }

    std::string_view vendor_name() const {
        return vendor_ == Vendor::Anthropic ? "Anthropic" : "OpenAI";
    }

    // Posts the body, retrying what the vendor's own clients retry; returns the
    // parsed reply of a 2xx answer.
    json post(std::string_view path, const ordered_json& body) {
        net::HttpRequest request;
        request.url = base_url_ + std::string(path);
        request.method = "POST";
        request.body = body.dump();
        request.timeout = options_.request_timeout.count() > 0
                              ? options_.request_timeout
                              : milliseconds(std::chrono::seconds(config::settings().AI_TIMEOUT));
        request.cancel = options_.cancel;
        request.follow_redirects = false;
        request.max_body_bytes = MAX_MODEL_REPLY_BYTES;
        request.what = fmt::format("the {} reply", vendor_name());
        request.headers = {{"content-type", "application/json"}, {"accept", "application/json"}};
        if (vendor_ == Vendor::Anthropic) {
            request.headers.emplace_back("x-api-key", key_);
            request.headers.emplace_back("anthropic-version", std::string(ANTHROPIC_VERSION));
        } else {
            request.headers.emplace_back("authorization", "Bearer " + key_);
        }

        // The wait covers the retries and their pauses; it is over however post() ends.
        WaitReport waiting(options_, vendor_name());
        for (int attempt = 0;; ++attempt) {
            const bool may_retry = attempt < max_retries_;
            net::HttpResponse response;
            try {
                response = net::send(request);
            } catch (const net::HttpError& e) {
                if (may_retry) {
                    logger().debug("{} API unreachable ({}); retrying", vendor_name(), e.what());
                    wait(backoff(attempt));
                    continue;
                }
                throw AIServiceError(
                    clean(fmt::format("Could not reach the {} API: {}", vendor_name(), e.what())),
                    0);
            }
            if (response.status >= 200 && response.status < 300) return parse_reply(response);
            if (may_retry && should_retry(response)) {
                milliseconds delay = retry_after(response).value_or(backoff(attempt));
                logger().debug("{} API answered {}; retrying in {} ms", vendor_name(),
                               response.status, delay.count());
                wait(delay);
                continue;
            }
            throw AIServiceError(error_text(response), response.status);
        }
    }

private:
    milliseconds backoff(int attempt) const {
        double base = static_cast<double>(INITIAL_RETRY_DELAY.count()) * std::pow(2.0, attempt);
        base = std::min(base, static_cast<double>(MAX_RETRY_DELAY.count()));
        double jitter = 1.0 - 0.25 * random_unit();
        return milliseconds(static_cast<long long>(base * jitter));
    }

    double random_unit() const {
        if (options_.random) return options_.random();
        thread_local std::mt19937_64 engine{std::random_device{}()};
        return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    }

    // The pause before a retry. Cancelling ends it at once, and no retry follows.
    void wait(milliseconds delay) const {
        if (options_.cancel.stop_requested()) throw Cancelled();
        if (options_.sleep) {
            options_.sleep(delay);
        } else if (options_.cancel.stop_possible()) {
            std::mutex mutex;
            std::condition_variable_any woken;
            std::unique_lock lock(mutex);
            woken.wait_for(lock, options_.cancel, delay, [] { return false; });
        } else {
            std::this_thread::sleep_for(delay);
        }
        if (options_.cancel.stop_requested()) throw Cancelled();
    }

    json parse_reply(const net::HttpResponse& response) const {
        json reply;
        try {
            reply = json_input::parse(response.body, "the reply");
        } catch (const json_input::JsonTooDeepError&) {
            throw AIServiceError(
                fmt::format("The {} API answered with a reply nested deeper than {} levels",
                            vendor_name(), json_input::MAX_DEPTH),
                response.status);
        } catch (const json_input::JsonInputError&) {
        }
        if (!reply.is_object()) {
            throw AIServiceError(
                fmt::format("The {} API answered with a reply that is not JSON", vendor_name()),
                response.status);
        }
        return reply;
    }

    // "Anthropic API error 429 (rate_limit_error): Number of requests ..."
    std::string error_text(const net::HttpResponse& response) const {
        std::string kind, message;
        json body = json_input::try_parse(response.body).value_or(json());
        if (body.is_object() && body.contains("error")) {
            const json& err = body["error"];
            if (err.is_object()) {
                if (err.contains("type")) kind = as_text(err["type"]);
                if (err.contains("message")) message = as_text(err["message"]);
            } else {
                message = as_text(err);
            }
        } else {
            message = std::string(unicode::prefix(unicode::sanitize(response.body), 200));
        }
        std::string text = fmt::format("{} API error {}", vendor_name(), response.status);
        if (!kind.empty()) text += fmt::format(" ({})", kind);
        if (!message.empty()) text += ": " + message;
        return clean(text);
    }

    // One line, bounded, and never the key.
    std::string clean(std::string text) const {
        text = replace_all(std::move(text), key_, "***");
        for (auto& c : text) {
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        }
        if (unicode::length(text) > MAX_ERROR_TEXT) {
            text = std::string(unicode::prefix(text, MAX_ERROR_TEXT)) + "...";
        }
        return text;
    }

    Vendor vendor_;
    std::string key_;
    std::string base_url_;
    int max_retries_;
    const AISuggesterOptions& options_;
};

// ---- The suggester ---------------------------------------------------------------

AIDomainSuggester::AIDomainSuggester(std::optional<valuation::DomainEstimator> estimator,
                                     checker::DomainChecker* checker, AISuggesterOptions options)
    : estimator_(estimator.value_or(valuation::DomainEstimator{})),
      checker_(checker),
      options_(std::move(options)) {}

AIDomainSuggester::~AIDomainSuggester() = default;

void AIDomainSuggester::report_(SuggestProgress::Step step, std::string_view text) const {
    if (options_.progress) options_.progress({step, text});
}

AIDomainSuggester::ServiceClient& AIDomainSuggester::_get_claude_client() {
    if (!claude_client_) {
        const auto& s = config::settings();
        if (s.ANTHROPIC_API_KEY.empty()) {
            throw std::invalid_argument(
                "ANTHROPIC_API_KEY is not set.\n"
                "Add it to your .env file:\n"
                "  ANTHROPIC_API_KEY=sk-ant-api03-your-key-here");
        }
        claude_client_ =
            std::make_unique<ServiceClient>(ServiceClient::Vendor::Anthropic, s.ANTHROPIC_API_KEY,
                                            s.ANTHROPIC_BASE_URL, ANTHROPIC_MAX_RETRIES, options_);
    }
    return *claude_client_;
}

AIDomainSuggester::ServiceClient& AIDomainSuggester::_get_openai_client() {
    if (!openai_client_) {
        const auto& s = config::settings();
        if (s.OPENAI_API_KEY.empty()) {
            throw std::invalid_argument(
                "OPENAI_API_KEY is not set.\n"
                "Add it to your .env file:\n"
                "  OPENAI_API_KEY=sk-proj-your-key-here");
        }
        openai_client_ =
            std::make_unique<ServiceClient>(ServiceClient::Vendor::OpenAI, s.OPENAI_API_KEY,
                                            s.OPENAI_BASE_URL, OPENAI_MAX_RETRIES, options_);
    }
    return *openai_client_;
}

std::string AIDomainSuggester::_call_claude(const std::string& system_prompt,
                                            const std::string& user_prompt) {
    ServiceClient& client = _get_claude_client();
    report_(SuggestProgress::Step::ASKING, "Claude AI");
    ordered_json body = {
        {"model", std::string(config::CLAUDE_MODEL)},
        {"max_tokens", AI_MAX_TOKENS},
        {"system", system_prompt},
        {"messages", ordered_json::array({{{"role", "user"}, {"content", user_prompt}}})},
    };
    json reply = client.post("/v1/messages", body);
    auto content = reply.find("content");
    if (content == reply.end() || !content->is_array() || content->empty() ||
        !(*content)[0].is_object() || !(*content)[0].contains("text") ||
        !(*content)[0]["text"].is_string()) {
        throw AIServiceError("The Anthropic API answered without any text", 200);
    }
    return (*content)[0]["text"].get<std::string>();
}

std::string AIDomainSuggester::_call_openai(const std::string& system_prompt,
                                            const std::string& user_prompt) {
    ServiceClient& client = _get_openai_client();
    report_(SuggestProgress::Step::ASKING, "ChatGPT");
    ordered_json body = {
        {"model", config::settings().OPENAI_MODEL},
        {"max_tokens", AI_MAX_TOKENS},
        {"messages", ordered_json::array({{{"role", "system"}, {"content", system_prompt}},
                                          {{"role", "user"}, {"content", user_prompt}}})},
    };
    json reply = client.post("/chat/completions", body);
    auto choices = reply.find("choices");
    if (choices == reply.end() || !choices->is_array() || choices->empty() ||
        !(*choices)[0].is_object()) {
        throw AIServiceError("The OpenAI API answered without any choices", 200);
    }
    const json& choice = (*choices)[0];
    auto message = choice.find("message");
    if (message == choice.end() || !message->is_object()) return {};
    auto text = message->find("content");
    if (text == message->end() || !text->is_string()) return {};
    return text->get<std::string>();
}

namespace {

// The end (one past the closing "]") of the JSON-looking array that opens at
// `text[open]`, matching brackets outside strings; npos when the text there is not
// JSON-shaped (a character no JSON value has outside a string, a "]" closing a "{",
// nesting deeper than JSON input allows, or no close before the end). `budget`
// counts the characters looked at and stops the scan when used up.
size_t json_array_end(std::string_view text, size_t open, size_t& budget) {
    std::array<char, json_input::MAX_DEPTH> closers;
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = open; i < text.size(); ++i) {
        if (budget == 0) return std::string_view::npos;
        --budget;
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (depth == closers.size()) return std::string_view::npos;
                closers[depth++] = c == '[' ? ']' : '}';
                break;
            case ']':
            case '}':
                if (closers[--depth] != c) return std::string_view::npos;
                if (depth == 0) return i + 1;
                break;
            default:
                // Outside strings JSON has only numbers, true, false, null, commas,
                // colons and blanks: prose such as "[as requested]" stops here.
                if (std::string_view(" \t\r\n,:-+.0123456789eEtrufalsn").find(c) ==
                    std::string_view::npos) {
                    return std::string_view::npos;
                }
        }
    }
    return std::string_view::npos;
}

std::vector<AISuggestion> suggestions_in(const json& items) {
    std::vector<AISuggestion> out;
    if (!items.is_array()) return out;
    for (const auto& item : items) {
        if (!item.is_object() || !item.contains("domain")) continue;
        std::string domain = code_points::normalise(as_text(item["domain"]));
        if (domain.empty() || domain.find('.') == std::string::npos) continue;
        std::string reasoning = item.contains("reasoning") ? as_text(item["reasoning"]) : "";
        out.push_back({std::move(domain), std::move(reasoning), std::nullopt, std::nullopt});
    }
    return out;
}

}  // namespace

// The list is the first JSON array in the reply that holds suggestions: prose around
// it, brackets in that prose ("[as requested]", "[USD]") and other JSON before it
// are passed over. Each "[" is tried in turn; the scans together look at no more
// than a few times the reply's length, so a reply of megabytes of brackets costs
// linear time and ends with no suggestions.
std::vector<AISuggestion> AIDomainSuggester::_parse_response(std::string_view text) {
    if (text.find('[') == std::string_view::npos) {
        logger().warning("No JSON array found in Claude response");
        return {};
    }
    size_t budget = 4 * text.size() + 65536;
    std::string parse_problem;
    bool found_json = false;
    for (size_t open = text.find('['); open != std::string_view::npos && budget > 0;) {
        const size_t end = json_array_end(text, open, budget);
        if (end == std::string_view::npos) {
            open = text.find('[', open + 1);
            continue;
        }
        try {
            const json items =
                json_input::parse(text.substr(open, end - open), "the list in the reply");
            found_json = true;
            if (auto out = suggestions_in(items); !out.empty()) return out;
            // Valid JSON that is not the list: what it holds is not the list either.
            open = text.find('[', end);
        } catch (const json_input::JsonInputError& e) {
            parse_problem = e.what();
            open = text.find('[', open + 1);
        }
    }
    if (!found_json) {
        if (parse_problem.empty()) parse_problem = "no complete JSON array in the reply";
        logger().warning("JSON parse error: {}", parse_problem);
    }
    return {};
}

std::vector<AISuggestion> AIDomainSuggester::suggest(
    const std::vector<std::string>& keywords, std::string_view industry, std::string_view style,
    const std::optional<std::vector<std::string>>& tlds, int count, bool check_availability) {
    std::vector<std::string> tld_list =
        tlds ? *tlds : std::vector<std::string>(AI_DEFAULT_TLDS.begin(), AI_DEFAULT_TLDS.end());
    const std::string system_prompt = build_system_prompt(count);
    const std::string user_prompt = build_user_prompt(keywords, industry, style, tld_list, count);

    const bool use_openai = config::settings().AI_PROVIDER == "openai";
    std::string text = use_openai ? _call_openai(system_prompt, user_prompt)
                                  : _call_claude(system_prompt, user_prompt);
    logger().debug("AI response: {}", text);

    dropped_ = 0;
    std::vector<AISuggestion> suggestions = _parse_response(text);
    if (suggestions.empty()) {
        report_(SuggestProgress::Step::UNREADABLE_REPLY, text);
        return {};
    }
    // A proposal that no registry could hold is shown nowhere, valued at nothing.
    dropped_ = static_cast<std::size_t>(std::erase_if(suggestions, [](const AISuggestion& s) {
        if (auto reason = domain_name::invalid_reason(s.domain)) {
            logger().debug("Dropped the proposal {}: {}", domain_name::excerpt(s.domain), *reason);
            return true;
        }
        return false;
    }));
    if (suggestions.empty()) return {};

    for (auto& s : suggestions) s.score = estimator_.score_domain(s.domain);
    std::stable_sort(suggestions.begin(), suggestions.end(), [](const auto& a, const auto& b) {
        return (a.score ? a.score->total_score : 0.0) > (b.score ? b.score->total_score : 0.0);
    });

    const bool has_checker = checker_ != nullptr || static_cast<bool>(options_.check_batch);
    if (check_availability && has_checker) {
        report_(SuggestProgress::Step::CHECKING);
        std::vector<std::string> domains;
        domains.reserve(suggestions.size());
        for (const auto& s : suggestions) domains.push_back(s.domain);
        std::vector<checker::DomainCheckResult> results =
            options_.check_batch ? options_.check_batch(domains)
                                 : checker_->check_batch(domains, {}, options_.cancel);
        // A cancelled batch left names unchecked: its answers are not used.
        if (options_.cancel.stop_requested()) throw Cancelled();
        std::unordered_map<std::string, checker::DomainStatus> by_domain;
        for (const auto& r : results) by_domain[r.domain] = r.status;
        for (auto& s : suggestions) {
            if (auto it = by_domain.find(s.domain); it != by_domain.end()) {
                s.is_available = it->second == checker::DomainStatus::AVAILABLE;
            }
        }
    }
    return suggestions;
}

}  // namespace domain_quorvel::generation
