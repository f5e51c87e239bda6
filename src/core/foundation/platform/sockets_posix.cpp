// POSIX sockets with poll()-based deadlines.
#include "core/foundation/platform/sockets.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace domain_quorvel::platform {

class SocketAccess {
public:
    static const sockaddr* address(const SocketAddress& a) {
        return reinterpret_cast<const sockaddr*>(a.bytes_.data());
    }
    static void fill(SocketAddress& a, const addrinfo& ai) {
        a.family_ = ai.ai_family;
        a.type_ = ai.ai_socktype;
        a.protocol_ = ai.ai_protocol;
        a.length_ = ai.ai_addrlen;
        std::memcpy(a.bytes_.data(), ai.ai_addr, ai.ai_addrlen);
    }
    static int family(const SocketAddress& a) { return a.family_; }
    static int type(const SocketAddress& a) { return a.type_; }
    static int protocol(const SocketAddress& a) { return a.protocol_; }
    static socklen_t length(const SocketAddress& a) { return static_cast<socklen_t>(a.length_); }
    static Socket adopt(int fd) {
        Socket s;
        s.handle_ = fd;
        return s;
    }
};

namespace {

static_assert(sizeof(sockaddr_storage) <= 128 && alignof(sockaddr_storage) <= 8);

struct AddrInfoList {
    addrinfo* head = nullptr;
    ~AddrInfoList() {
        if (head) ::freeaddrinfo(head);
    }
};

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// How often a wait on a socket looks whether the work was cancelled.
constexpr int CANCEL_POLL_MS = 100;

bool wait_on(int fd, short events, std::chrono::steady_clock::time_point deadline, const CancelToken& cancel) {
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

bool would_retry(int err) { return err == EINTR || err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

bool SocketError::timed_out() const { return code == ETIMEDOUT; }
bool SocketError::connection_reset() const { return code == ECONNRESET; }
std::string SocketError::text() const { return std::strerror(code); }

std::optional<std::array<std::uint8_t, 4>> SocketAddress::ipv4() const {
    if (family_ != AF_INET || length_ < sizeof(sockaddr_in)) return std::nullopt;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(bytes_.data());
    std::array<std::uint8_t, 4> octets;
    std::memcpy(octets.data(), &sin->sin_addr, 4);  // network order: the octets as written
    return octets;
}

LookupResult lookup_host(const std::string& host, std::optional<int> port, AddressFamily family) {
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::Ipv4 ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (port) hints.ai_flags = AI_NUMERICSERV;
    const std::string service = port ? std::to_string(*port) : std::string();
    AddrInfoList list;
    LookupResult result;
    if (int rc = ::getaddrinfo(host.c_str(), port ? service.c_str() : nullptr, &hints, &list.head); rc != 0) {
        if (rc == EAI_SYSTEM) {
            result.error = LookupError{std::strerror(errno), false};
            return result;
        }
        // Only "no such name" and "no address" are answers; the rest is silence.
        bool answered = rc == EAI_NONAME;
#ifdef EAI_NODATA
        answered = answered || rc == EAI_NODATA;
#endif
#ifdef EAI_ADDRFAMILY
        answered = answered || rc == EAI_ADDRFAMILY;
#endif
        result.error = LookupError{gai_strerror(rc), answered};
        return result;
    }
    for (addrinfo* ai = list.head; ai; ai = ai->ai_next) {
        if (!ai->ai_addr || ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAccess::fill(result.addresses.emplace_back(), *ai);
    }
    return result;
}

Socket::~Socket() { close(); }

Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
}

void Socket::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool Socket::wait(SocketWait what, std::chrono::steady_clock::time_point deadline,
                  const CancelToken& cancel) const {
    return wait_on(static_cast<int>(handle_), what == SocketWait::Readable ? POLLIN : POLLOUT, deadline,
                   cancel);
}

SocketIo Socket::send(const char* data, std::size_t size) {
    ssize_t n = ::send(static_cast<int>(handle_), data, size, MSG_NOSIGNAL);
    if (n >= 0) return {SocketIo::Status::Done, static_cast<std::size_t>(n), {}};
    if (would_retry(errno)) return {SocketIo::Status::Again, 0, {}};
    return {SocketIo::Status::Failed, 0, {errno}};
}

SocketIo Socket::receive(char* buffer, std::size_t size) {
    ssize_t n = ::recv(static_cast<int>(handle_), buffer, size, 0);
    if (n > 0) return {SocketIo::Status::Done, static_cast<std::size_t>(n), {}};
    if (n == 0) return {SocketIo::Status::Closed, 0, {}};
    if (would_retry(errno)) return {SocketIo::Status::Again, 0, {}};
    return {SocketIo::Status::Failed, 0, {errno}};
}

std::optional<Socket> connect_to(const SocketAddress& address, std::chrono::milliseconds timeout,
                                 const CancelToken& cancel, SocketError& failure) {
    int fd = ::socket(SocketAccess::family(address), SocketAccess::type(address) | SOCK_CLOEXEC | SOCK_NONBLOCK,
                      SocketAccess::protocol(address));
    if (fd < 0) {
        failure = {errno};
        return std::nullopt;
    }
    Socket sock = SocketAccess::adopt(fd);
    if (::connect(fd, SocketAccess::address(address), SocketAccess::length(address)) == 0) return sock;
    if (errno != EINPROGRESS && errno != EINTR) {
        failure = {errno};
        return std::nullopt;
    }
    if (!sock.wait(SocketWait::Writable, std::chrono::steady_clock::now() + timeout, cancel)) {
        failure = {ETIMEDOUT};
        return std::nullopt;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
        failure = {err};
        return std::nullopt;
    }
    return sock;
}

}  // namespace domain_quorvel::platform
