#pragma once
// A fake RDAP bootstrap service on loopback. Each name gets a scripted answer:
// a status with a body, or a redirect to the fake "registry" path that then
// answers. Requests are counted so tests can tell whether RDAP was asked.

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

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
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~FakeRdapServer() {
        // stop() only works once the accept loop runs.
        while (!server_.is_running()) std::this_thread::yield();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    void set(const std::string& name, Answer a) {
        std::lock_guard lock(mutex_);
        answers_[name] = std::move(a);
    }
    void set_default(Answer a) {
        std::lock_guard lock(mutex_);
        default_ = std::move(a);
    }

    int port() const { return port_; }
    // Address template for the checker.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/domain/{domain}"; }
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

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    Answer default_{404, "", true};
};

}  // namespace dq_fakes
