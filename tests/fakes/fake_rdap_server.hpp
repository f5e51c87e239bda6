#pragma once
// A fake RDAP bootstrap service on loopback. Each name gets a scripted answer:
// a status with a body, or a redirect to the fake "registry" path that then
// answers. Requests are counted so tests can tell whether RDAP was asked.

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "fakes/loopback_http.hpp"

namespace dq_fakes {

class FakeRdapServer {
public:
    struct Answer {
        int status = 404;
        std::string body;
        bool via_redirect = false;  // bootstrap redirects to the registry, which answers
    };

    FakeRdapServer() {
        server_.Get(R"(/domain/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests_;
            std::string name = req.matches[1];
            Answer a = answer_for(name);
            if (a.via_redirect) {
                res.status = 302;
                res.set_header("Location", "/registry/domain/" + name);
                return;
            }
            respond(a, res);
        });
        server_.Get(R"(/registry/domain/(.+))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        respond(answer_for(req.matches[1]), res);
                    });
        server_.start();
    }

    ~FakeRdapServer() { server_.stop_and_join(); }

    void set(const std::string& name, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[name] = std::move(a);
    }
    void set_default(Answer a) {
        std::lock_guard lock(mutex_);
        default_ = std::move(a);
    }

    int port() const { return server_.port(); }
    // Address template for the checker.
    std::string url() const { return server_.url() + "/domain/{domain}"; }
    int requests() const { return requests_.load(); }

private:
    Answer answer_for(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = answers_.find(name);
        return it == answers_.end() ? default_ : it->second;
    }
    static void respond(const Answer& a, httplib::Response& res) {
        res.status = a.status;
        res.set_content(a.body, "application/rdap+json");
    }

    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    Answer default_{404, "", true};
    LoopbackServer server_;
};

}  // namespace dq_fakes
