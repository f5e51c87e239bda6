// Windows flavour of the sockets (Winsock, WSAPoll-based deadlines). Built only on Windows.
#include "core/foundation/platform/sockets.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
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
    static int length(const SocketAddress& a) { return static_cast<int>(a.length_); }
    static Socket adopt(SOCKET handle) {
        Socket s;
        s.handle_ = static_cast<std::intptr_t>(handle);
        return s;
    }
};

namespace {

static_assert(sizeof(sockaddr_storage) <= 128 && alignof(sockaddr_storage) <= 8);

// Winsock needs starting once per process before the first call.
void start_winsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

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

bool would_retry(int err) { return err == WSAEINTR || err == WSAEWOULDBLOCK; }

}  // namespace

bool SocketError::timed_out() const { return code == WSAETIMEDOUT; }
bool SocketError::connection_reset() const { return code == WSAECONNRESET; }

std::string SocketError::text() const {
    char* buffer = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string out(buffer ? buffer : "", n);
    if (buffer) LocalFree(buffer);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
    return out.empty() ? "error " + std::to_string(code) : out;
}

std::optional<std::array<std::uint8_t, 4>> SocketAddress::ipv4() const {
    if (family_ != AF_INET || length_ < sizeof(sockaddr_in)) return std::nullopt;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(bytes_.data());
    std::array<std::uint8_t, 4> octets;
    std::memcpy(octets.data(), &sin->sin_addr, 4);  // network order: the octets as written
    return octets;
}

LookupResult lookup_host(const std::string& host, std::optional<int> port, AddressFamily family) {
    start_winsock();
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::Ipv4 ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (port) hints.ai_flags = AI_NUMERICSERV;
    const std::string service = port ? std::to_string(*port) : std::string();
    AddrInfoList list;
    LookupResult result;
    if (int rc = ::getaddrinfo(host.c_str(), port ? service.c_str() : nullptr, &hints, &list.head); rc != 0) {
        // Only "no such name" and "no address" are answers; the rest is silence.
        const bool answered = rc == WSAHOST_NOT_FOUND || rc == WSANO_DATA;
        result.error = LookupError{gai_strerrorA(rc), answered};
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
    if (handle_ != -1) ::closesocket(static_cast<SOCKET>(handle_));
    handle_ = -1;
}

bool Socket::wait(SocketWait what, std::chrono::steady_clock::time_point deadline,
                  const CancelToken& cancel) const {
    for (;;) {
        if (cancel.stop_requested()) throw Cancelled();
        int left = remaining_ms(deadline);
        const bool sliced = cancel.stop_possible() && left > CANCEL_POLL_MS;
        WSAPOLLFD p{static_cast<SOCKET>(handle_),
                    static_cast<SHORT>(what == SocketWait::Readable ? POLLRDNORM : POLLWRNORM), 0};
        int rc = ::WSAPoll(&p, 1, sliced ? CANCEL_POLL_MS : left);
        if (rc > 0) return true;
        if (rc == 0) {
            if (sliced) continue;
            return false;
        }
        if (WSAGetLastError() != WSAEINTR) return true;  // let the following call report the error
    }
}

SocketIo Socket::send(const char* data, std::size_t size) {
    int n = ::send(static_cast<SOCKET>(handle_), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    if (n != SOCKET_ERROR) return {SocketIo::Status::Done, static_cast<std::size_t>(n), {}};
    const int err = WSAGetLastError();
    if (would_retry(err)) return {SocketIo::Status::Again, 0, {}};
    return {SocketIo::Status::Failed, 0, {err}};
}

SocketIo Socket::receive(char* buffer, std::size_t size) {
    int n = ::recv(static_cast<SOCKET>(handle_), buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
    if (n > 0) return {SocketIo::Status::Done, static_cast<std::size_t>(n), {}};
    if (n == 0) return {SocketIo::Status::Closed, 0, {}};
    const int err = WSAGetLastError();
    if (would_retry(err)) return {SocketIo::Status::Again, 0, {}};
    return {SocketIo::Status::Failed, 0, {err}};
}

std::optional<Socket> connect_to(const SocketAddress& address, std::chrono::milliseconds timeout,
                                 const CancelToken& cancel, SocketError& failure) {
    start_winsock();
    SOCKET handle = ::WSASocketW(SocketAccess::family(address), SocketAccess::type(address),
                                 SocketAccess::protocol(address), nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET) {
        failure = {WSAGetLastError()};
        return std::nullopt;
    }
    Socket sock = SocketAccess::adopt(handle);
    u_long non_blocking = 1;
    if (::ioctlsocket(handle, FIONBIO, &non_blocking) != 0) {
        failure = {WSAGetLastError()};
        return std::nullopt;
    }
    if (::connect(handle, SocketAccess::address(address), SocketAccess::length(address)) == 0) return sock;
    if (const int err = WSAGetLastError(); err != WSAEWOULDBLOCK && err != WSAEINTR) {
        failure = {err};
        return std::nullopt;
    }
    if (!sock.wait(SocketWait::Writable, std::chrono::steady_clock::now() + timeout, cancel)) {
        failure = {WSAETIMEDOUT};
        return std::nullopt;
    }
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) {
        err = WSAGetLastError();
    }
    if (err != 0) {
        failure = {err};
        return std::nullopt;
    }
    return sock;
}

}  // namespace domain_quorvel::platform
