#pragma once
// What every fake HTTP service shares: an httplib server on 127.0.0.1 (a free port)
// that serves on a thread of its own. A fake adds its handlers, calls start(), and
// calls stop_and_join() first thing in its destructor, before the state its handlers
// use goes away.

#include <httplib.h>

#include <map>
#include <string>
#include <thread>

#include "core/foundation/strings.hpp"

namespace dq_fakes {

class LoopbackServer : public httplib::Server {
public:
    LoopbackServer() = default;
    ~LoopbackServer() override { stop_and_join(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void start() {
        port_ = bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { listen_after_bind(); });
    }

    // Stops serving; no handler runs any more once it returns.
    void stop_and_join() {
        if (!thread_.joinable()) return;
        // stop() only works once the accept loop runs.
        while (!is_running()) std::this_thread::yield();
        stop();
        thread_.join();
    }

    int port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::thread thread_;
    int port_ = 0;
};

// A request's headers with their names in lower case.
inline std::map<std::string, std::string> lower_case_headers(const httplib::Headers& headers) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : headers) {
        out[domain_quorvel::strings::ascii_lower(name)] = value;
    }
    return out;
}

}  // namespace dq_fakes
