#pragma once
// Fake language-model services on loopback: the Anthropic Messages API
// (POST /v1/messages) and the OpenAI Chat Completions API
// (POST /v1/chat/completions). Each request takes the next scripted answer
// (or the default one) and is recorded with its headers and body, so tests can
// check exactly what was sent.

#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/loopback_http.hpp"

namespace dq_fakes {

class FakeLlmServer {
public:
    enum class Vendor { Anthropic, OpenAI };

    struct Answer {
        int status = 200;
        std::string body;
        std::map<std::string, std::string> headers;
        bool drop = false;  // send the headers, then close the connection without a body
    };

    struct Recorded {
        std::string path;
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
        nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    };

    explicit FakeLlmServer(Vendor vendor) : vendor_(vendor) {
        const char* path = vendor == Vendor::Anthropic ? "/v1/messages" : "/v1/chat/completions";
        server_.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
            Recorded r{req.path, lower_case_headers(req.headers), req.body};
            Answer a;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(r));
                if (!queue_.empty()) {
                    a = std::move(queue_.front());
                    queue_.pop_front();
                } else {
                    a = default_;
                }
            }
            res.status = a.status;
            for (const auto& [k, v] : a.headers) res.set_header(k, v);
            if (a.drop) {
                res.set_content_provider(1000, "application/json",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            }
            res.set_content(a.body, "application/json");
        });
        server_.start();
    }

    ~FakeLlmServer() { server_.stop_and_join(); }

    FakeLlmServer(const FakeLlmServer&) = delete;
    FakeLlmServer& operator=(const FakeLlmServer&) = delete;

    // A successful answer whose reply text is `text`, in this vendor's format.
    Answer reply(const std::string& text) const {
        nlohmann::json body;
        if (vendor_ == Vendor::Anthropic) {
            body = {{"id", "msg_fake"},
                    {"type", "message"},
                    {"role", "assistant"},
                    {"model", "fake"},
                    {"content", {{{"type", "text"}, {"text", text}}}},
                    {"stop_reason", "end_turn"}};
        } else {
            body = {{"id", "chatcmpl-fake"},
                    {"object", "chat.completion"},
                    {"choices",
                     {{{"index", 0},
                       {"message", {{"role", "assistant"}, {"content", text}}},
                       {"finish_reason", "stop"}}}}};
        }
        return {200, body.dump(), {}, false};
    }

    // An error answer in this vendor's format.
    Answer error(int status, const std::string& type, const std::string& message,
                 std::map<std::string, std::string> headers = {}) const {
        nlohmann::json body;
        if (vendor_ == Vendor::Anthropic) {
            body = {{"type", "error"}, {"error", {{"type", type}, {"message", message}}}};
        } else {
            body = {{"error", {{"message", message}, {"type", type}, {"code", nullptr}}}};
        }
        return {status, body.dump(), std::move(headers), false};
    }

    void push(Answer a) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(a));
    }
    void set_default(Answer a) {
        std::lock_guard lock(mutex_);
        default_ = std::move(a);
    }

    int port() const { return server_.port(); }
    // The address to put in ANTHROPIC_BASE_URL or OPENAI_BASE_URL.
    std::string base_url() const {
        std::string root = server_.url();
        return vendor_ == Vendor::Anthropic ? root : root + "/v1";
    }

    std::vector<Recorded> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t request_count() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

private:
    Vendor vendor_;
    mutable std::mutex mutex_;
    std::deque<Answer> queue_;
    Answer default_{
        500, R"({"error":{"type":"api_error","message":"no answer scripted"}})", {}, false};
    std::vector<Recorded> requests_;
    LoopbackServer server_;
};

}  // namespace dq_fakes
