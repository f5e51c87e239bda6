// POSIX sockets with poll()-based deadlines.

#include "core/whois/tcp_query.hpp"

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "core/whois/whois_client.hpp"

namespace domain_quorvel::whois {
namespace {

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket& operator=(Socket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

struct AddrInfoList {
    addrinfo* head = nullptr;
    ~AddrInfoList() {
        if (head) ::freeaddrinfo(head);
    }
};

std::string error_text(int err) { return std::strerror(err); }

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// How often a wait on the socket looks whether the exchange was cancelled.
constexpr int CANCEL_POLL_MS = 100;

// Waits for `events` on the socket until the deadline. False when the deadline passed;
// throws Cancelled once `cancel` is cancelled.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline, const CancelToken& cancel) {
    for (;;) {
        if (cancel.stop_requested()) throw Cancelled();
        int left = remaining_ms(deadline);
        const bool sliced = cancel.stop_possible() && left > CANCEL_POLL_MS;
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, sliced ? CANCEL_POLL_MS : left);
        if (rc > 0) return true;
        if (rc == 0) {
            if (sliced) continue;
            return false;
        }
        if (errno != EINTR) return true;  // let the following call report the error
    }
}

// Connects to one address; returns the socket or the errno-style failure.
std::optional<Socket> connect_one(const addrinfo& ai, std::chrono::milliseconds timeout,
                                  const CancelToken& cancel, int& failure) {
    int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
    if (fd < 0) {
        failure = errno;
        return std::nullopt;
    }
    Socket sock(fd);
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) == 0) return sock;
    if (errno != EINPROGRESS && errno != EINTR) {
        failure = errno;
        return std::nullopt;
    }
    if (!wait_for(fd, POLLOUT, std::chrono::steady_clock::now() + timeout, cancel)) {
        failure = ETIMEDOUT;
        return std::nullopt;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        failure = err;
        return std::nullopt;
    }
    return sock;
}

}  // namespace

std::string tcp_query(const std::string& host, int port, const std::string& payload,
                      const TcpQueryLimits& limits) {
    const std::string where = fmt::format("{}:{}", host, port);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    AddrInfoList list;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list.head); rc != 0) {
        throw WhoisError(fmt::format("cannot resolve WHOIS server {}: {}", host,
                                     rc == EAI_SYSTEM ? error_text(errno) : gai_strerror(rc)));
    }

    std::optional<Socket> sock;
    int failure = 0;
    for (addrinfo* ai = list.head; ai && !sock; ai = ai->ai_next) {
        sock = connect_one(*ai, limits.connect_timeout, limits.cancel, failure);
    }
    if (!sock) {
        if (failure == ETIMEDOUT) {
            throw WhoisError(fmt::format("timed out connecting to WHOIS server {} after {} ms",
                                         where, limits.connect_timeout.count()));
        }
        throw WhoisError(
            fmt::format("cannot connect to WHOIS server {}: {}", where, error_text(failure)));
    }

    const auto deadline = std::chrono::steady_clock::now() + limits.reply_timeout;
    const auto timed_out = [&] {
        return WhoisError(fmt::format("WHOIS server {} did not answer within {} ms", where,
                                      limits.reply_timeout.count()));
    };

    size_t sent = 0;
    while (sent < payload.size()) {
        if (!wait_for(sock->fd(), POLLOUT, deadline, limits.cancel)) throw timed_out();
        ssize_t n = ::send(sock->fd(), payload.data() + sent, payload.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            throw WhoisError(fmt::format("cannot send the query to WHOIS server {}: {}", where,
                                         error_text(errno)));
        }
        sent += static_cast<size_t>(n);
    }

    std::string reply;
    char buffer[16384];
    while (reply.size() < limits.max_reply_bytes) {
        if (!wait_for(sock->fd(), POLLIN, deadline, limits.cancel)) throw timed_out();
        size_t want = std::min(sizeof buffer, limits.max_reply_bytes - reply.size());
        ssize_t n = ::recv(sock->fd(), buffer, want, 0);
        if (n > 0) {
            reply.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        // Some servers reset the connection right after their reply instead of closing it.
        if (errno == ECONNRESET && !reply.empty()) break;
        throw WhoisError(
            fmt::format("lost the connection to WHOIS server {}: {}", where, error_text(errno)));
    }
    return reply;
}

}  // namespace domain_quorvel::whois
