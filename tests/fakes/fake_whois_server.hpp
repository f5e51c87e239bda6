#pragma once
// A fake WHOIS server on loopback (127.0.0.1, a free port). It reads one query line per
// connection and answers with the text scripted for it, then closes, as registries do.
// It can also answer late, never answer, or close without a word. Every query line it
// receives is logged.
//
//   dq_fakes::FakeWhoisServer server;
//   server.reply("example.com", "Domain Name: EXAMPLE.COM\n...");
//   server.set_default_reply("No match for \"X\".\n");
//   options.server_override = server.address();

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dq_fakes {

class FakeWhoisServer {
public:
    FakeWhoisServer();
    ~FakeWhoisServer();
    FakeWhoisServer(const FakeWhoisServer&) = delete;
    FakeWhoisServer& operator=(const FakeWhoisServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // The answer to a query line. A line without an answer of its own is matched by its
    // last word ("domain example.com" and "-T dn,ace example.de" find "example.com" and
    // "example.de"), else it gets the default reply. The default is empty: the server
    // closes without sending anything.
    void reply(const std::string& query, std::string text);
    void set_default_reply(std::string text);

    // Waits this long after reading the query before answering.
    void set_delay(std::chrono::milliseconds delay);
    // Reads the query and never answers; the connection stays open until the server stops.
    void set_silent(bool silent);
    // Closes each connection as soon as it is accepted, without reading or answering.
    void set_close_immediately(bool close);
    // Called on the connection's thread with each query line and its number (1 for the
    // first), before the answer is sent.
    void on_query(std::function<void(const std::string& line, size_t number)> hook);

    // The query lines received so far (line end removed), in arrival order.
    std::vector<std::string> queries() const;
    size_t query_count() const;
    // The most connections that were open at the same time. A connection counts from
    // its accept until the server has sent its last byte (or sees the client close
    // first), so a client that waits for the end of each answer before it connects
    // again is never counted twice.
    int max_concurrent() const;

    // Stops accepting, wakes connections that wait, and joins all threads.
    void stop();

    // A loopback port with nothing listening on it (bound and released at once).
    static int closed_port();

private:
    void accept_loop();
    void serve(int fd);
    std::string answer_for(const std::string& query) const;

    int listen_fd_ = -1;
    int wake_read_ = -1;  // readable once the server stops
    int wake_write_ = -1;
    int port_ = 0;
    bool stopped_ = false;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> replies_;
    std::string default_reply_;
    std::chrono::milliseconds delay_{0};
    bool silent_ = false;
    bool close_immediately_ = false;
    std::function<void(const std::string&, size_t)> on_query_;
    std::vector<std::string> queries_;
    int open_ = 0;
    int max_open_ = 0;

    std::thread acceptor_;
    std::vector<std::thread> connections_;  // guarded by mutex_
};

}  // namespace dq_fakes
