#include "fakes/fake_whois_server.hpp"

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace dq_fakes {
namespace {

int listen_on_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("fake WHOIS server: socket() failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("fake WHOIS server: cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Waits until `fd` is readable or the server stops (`wake` readable). A negative timeout
// waits without limit. True when `fd` is readable.
bool wait_readable(int fd, int wake, int timeout_ms) {
    for (;;) {
        pollfd p[2] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
        int n = ::poll(p, fd < 0 ? 1 : 2, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || p[0].revents) return false;
        return fd >= 0 && p[1].revents != 0;
    }
}

void send_all(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the client went away
        }
        sent += static_cast<size_t>(n);
    }
}

}  // namespace

FakeWhoisServer::FakeWhoisServer() {
    listen_fd_ = listen_on_loopback(port_);
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("fake WHOIS server: pipe() failed");
    }
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    acceptor_ = std::thread([this] { accept_loop(); });
}

FakeWhoisServer::~FakeWhoisServer() { stop(); }

void FakeWhoisServer::reply(const std::string& query, std::string text) {
    std::lock_guard lock(mutex_);
    replies_[query] = std::move(text);
}

void FakeWhoisServer::set_default_reply(std::string text) {
    std::lock_guard lock(mutex_);
    default_reply_ = std::move(text);
}

void FakeWhoisServer::set_delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void FakeWhoisServer::set_silent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void FakeWhoisServer::set_close_immediately(bool close) {
    std::lock_guard lock(mutex_);
    close_immediately_ = close;
}

void FakeWhoisServer::on_query(std::function<void(const std::string&, size_t)> hook) {
    std::lock_guard lock(mutex_);
    on_query_ = std::move(hook);
}

std::vector<std::string> FakeWhoisServer::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

size_t FakeWhoisServer::query_count() const {
    std::lock_guard lock(mutex_);
    return queries_.size();
}

void FakeWhoisServer::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    ::close(wake_write_);  // every wait on wake_read_ returns now
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(connections_);
    }
    for (auto& t : threads) t.join();
    ::close(listen_fd_);
    ::close(wake_read_);
}

int FakeWhoisServer::closed_port() {
    int port = 0;
    int fd = listen_on_loopback(port);
    ::close(fd);
    return port;
}

void FakeWhoisServer::accept_loop() {
    for (;;) {
        if (!wait_readable(listen_fd_, wake_read_, -1)) return;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        if (stopped_) {
            ::close(fd);
            return;
        }
        // Open from the moment it is accepted, not from when its thread first runs.
        max_open_ = std::max(max_open_, ++open_);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

int FakeWhoisServer::max_concurrent() const {
    std::lock_guard lock(mutex_);
    return max_open_;
}

void FakeWhoisServer::serve(int fd) {
    // A connection stops counting as open before the client can see its end: the
    // client may finish its lookup and connect again as soon as it reads the end of
    // the stream, and this thread may not run again before the next one is accepted.
    struct Conversation {
        FakeWhoisServer* self;
        int fd;
        bool open = true;
        void end() {
            if (!open) return;
            open = false;
            std::lock_guard lock(self->mutex_);
            --self->open_;
        }
        void close() {
            end();
            ::close(fd);
        }
        ~Conversation() { end(); }
    } conversation{this, fd};
    std::chrono::milliseconds delay;
    bool silent = false;
    bool close_at_once = false;
    {
        std::lock_guard lock(mutex_);
        close_at_once = close_immediately_;
        delay = delay_;
        silent = silent_;
    }
    if (close_at_once) {
        // End the conversation at once; read what the client sends so that closing gives
        // it an orderly end of stream rather than a reset.
        conversation.end();
        ::shutdown(fd, SHUT_WR);
        char sink[4096];
        while (wait_readable(fd, wake_read_, 2000) && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        ::close(fd);
        return;
    }

    std::string line;
    char buffer[4096];
    while (line.find('\n') == std::string::npos && line.size() < 65536) {
        if (!wait_readable(fd, wake_read_, -1)) {
            conversation.close();
            return;
        }
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();

    std::string answer;
    std::function<void(const std::string&, size_t)> hook;
    size_t number = 0;
    {
        std::lock_guard lock(mutex_);
        queries_.push_back(line);
        number = queries_.size();
        hook = on_query_;
    }
    if (hook) hook(line, number);
    answer = answer_for(line);

    if (silent) {
        // Until the server stops or the client gives up and closes its end.
        char sink[4096];
        while (wait_readable(fd, wake_read_, -1) && ::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        conversation.close();
        return;
    }
    if (delay.count() > 0) {
        pollfd w{wake_read_, POLLIN, 0};
        if (::poll(&w, 1, static_cast<int>(delay.count())) != 0) {
            conversation.close();
            return;
        }
    }
    send_all(fd, answer);
    conversation.end();  // the client holds the whole answer; the end of stream follows
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

std::string FakeWhoisServer::answer_for(const std::string& query) const {
    std::lock_guard lock(mutex_);
    if (auto it = replies_.find(query); it != replies_.end()) return it->second;
    size_t space = query.find_last_of(" \t");
    if (space != std::string::npos) {
        if (auto it = replies_.find(query.substr(space + 1)); it != replies_.end())
            return it->second;
    }
    return default_reply_;
}

}  // namespace dq_fakes
