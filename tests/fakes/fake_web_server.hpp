#pragma once
// A fake web site on loopback for the pages and small APIs that the intelligence
// services read (SEO services, marketplace pages, the expired-name listing). Each
// path gets a scripted answer: a status and body, optionally late, or a huge body
// streamed in pieces. Every request is recorded with its query and headers.
//
//   dq_fakes::FakeWebServer web;
//   web.set("/domainsearch/find", {200, R"({"listPrice": 2499.00})"});
//   provider_options.base_url = web.url();

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/loopback_http.hpp"

namespace dq_fakes {

class FakeWebServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string content_type = "text/html; charset=utf-8";
        std::chrono::milliseconds delay{0};  // wait this long before answering
        size_t huge_bytes = 0;               // when set: stream this many filler bytes after `body`
    };

    struct Recorded {
        std::string path;                                // decoded
        std::multimap<std::string, std::string> params;  // decoded query
        std::map<std::string, std::string> headers;      // names lower-cased
        std::string param(const std::string& key) const {
            auto it = params.find(key);
            return it == params.end() ? std::string() : it->second;
        }
    };

    FakeWebServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Recorded r{
                req.path, {req.params.begin(), req.params.end()}, lower_case_headers(req.headers)};
            Answer a;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(r));
                auto it = answers_.end();
                for (const auto& [key, value] : req.params) {
                    it = answers_.find(req.path + "?" + key + "=" + value);
                    if (it != answers_.end()) break;
                }
                if (it == answers_.end()) it = answers_.find(req.path);
                a = it == answers_.end() ? default_ : it->second;
            }
            if (a.delay.count() > 0) {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, a.delay, [this] { return stopping_; });
            }
            res.status = a.status;
            if (a.huge_bytes == 0) {
                res.set_content(a.body, a.content_type.c_str());
                return;
            }
            const size_t total = a.body.size() + a.huge_bytes;
            res.set_content_provider(
                total, a.content_type.c_str(),
                [body = a.body, total](size_t offset, size_t length, httplib::DataSink& sink) {
                    static const std::string filler(64 * 1024, 'x');
                    if (offset < body.size()) {
                        return sink.write(body.data() + offset,
                                          std::min(length, body.size() - offset));
                    }
                    return sink.write(filler.data(),
                                      std::min({length, filler.size(), total - offset}));
                });
        });
        server_.start();
    }

    ~FakeWebServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop_and_join();
    }

    FakeWebServer(const FakeWebServer&) = delete;
    FakeWebServer& operator=(const FakeWebServer&) = delete;

    // The answer for a path (without the query).
    void set(const std::string& path, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(a);
    }
    // The answer for a path asked with one query parameter set to `value`; it comes
    // before the path's own answer.
    void set(const std::string& path, const std::string& key, const std::string& value, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[path + "?" + key + "=" + value] = std::move(a);
    }
    // The answer for every other path (404 with an empty body at first).
    void set_default(Answer a) {
        std::lock_guard lock(mutex_);
        default_ = std::move(a);
    }

    int port() const { return server_.port(); }
    // The site's base address, "http://127.0.0.1:PORT".
    std::string url() const { return server_.url(); }

    std::vector<Recorded> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t request_count() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    // Requests for one path.
    size_t count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(
            requests_.begin(), requests_.end(), [&](const Recorded& r) { return r.path == path; }));
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Answer> answers_;
    Answer default_{404, "", "text/html; charset=utf-8", std::chrono::milliseconds{0}, 0};
    std::vector<Recorded> requests_;
    LoopbackServer server_;
};

}  // namespace dq_fakes
