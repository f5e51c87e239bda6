// Sockets with poll()-based deadlines, over the system calls of sockets_native.hpp.
#include "core/foundation/platform/sockets.hpp"

#include <cstring>
#include <thread>
#include <utility>

#include "core/foundation/platform/sockets_native.hpp"

namespace domain_quorvel::platform {

// The only friend of SocketAddress and Socket, so the private fields are read and written only
// here, next to the system calls.
class SocketAccess {
public:
    // Requires ai_addrlen <= 128, the size of bytes_. lookup_host checks this before every call.
    static void fill(SocketAddress& a, const addrinfo& ai) {
        a.family_ = ai.ai_family;
        a.type_ = ai.ai_socktype;
        a.protocol_ = ai.ai_protocol;
        a.length_ = static_cast<std::size_t>(ai.ai_addrlen);
        std::memcpy(a.bytes_.data(), ai.ai_addr, a.length_);
    }
    static native::Handle open(const SocketAddress& a) {
        return native::open_socket(a.family_, a.type_, a.protocol_);
    }
    // Reads bytes_ back as a sockaddr, which works because bytes_ is 8-aligned and the
    // static_assert below bounds the address size.
    static int connect(native::Handle handle, const SocketAddress& a) {
        return ::connect(handle, reinterpret_cast<const sockaddr*>(a.bytes_.data()),
                         static_cast<native::AddressLength>(a.length_));
    }
    static native::Handle handle(const Socket& s) { return static_cast<native::Handle>(s.handle_); }
    // The returned Socket owns the handle and closes it when destroyed, so the caller must not
    // close the handle itself.
    static Socket adopt(native::Handle handle) {
        Socket s;
        s.handle_ = static_cast<std::intptr_t>(handle);
        return s;
    }
};

namespace {

static_assert(sizeof(sockaddr_storage) <= 128 && alignof(sockaddr_storage) <= 8);
// The handle_ of a Socket that owns nothing. Moves, close and the destructor all test against it.
constexpr auto NO_SOCKET = static_cast<std::intptr_t>(native::INVALID_HANDLE);

// Frees the resolver's list on every return from lookup_host. head stays null when getaddrinfo
// fails.
struct AddrInfoList {
    addrinfo* head = nullptr;
    ~AddrInfoList() {
        if (head) ::freeaddrinfo(head);
    }
};

// Rounds down to whole milliseconds and clamps a passed deadline to 0: 250.9 ms left gives 250,
// and -5 ms gives 0, which makes a poll that only checks readiness.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// How often a wait on a socket looks whether the work was cancelled.
constexpr int CANCEL_POLL_MS = 100;

// The outcome of a connect once the socket is writable: 0 or an error.
int pending_connect_error(native::Handle handle) {
    int err = 0;
    native::AddressLength len = sizeof err;
    // SO_ERROR holds the result of the background connect. If getsockopt itself fails, its own
    // error is returned instead.
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) {
        err = native::last_error();
    }
    return err;
}

// A send or receive that returned `n`.
SocketIo io_result(long n) {
    // Must run straight after the send or receive, while last_error() still belongs to that call.
    if (n > 0) return {SocketIo::Status::Done, static_cast<std::size_t>(n), {}};
    if (n == 0) return {SocketIo::Status::Closed, 0, {}};
    const int err = native::last_error();
    if (native::retry_later(err)) return {SocketIo::Status::Again, 0, {}};
    return {SocketIo::Status::Failed, 0, {err}};
}

}  // namespace

bool SocketError::timed_out() const { return code == native::TIMED_OUT; }
bool SocketError::connection_reset() const { return code == native::CONNECTION_RESET; }

std::optional<std::array<std::uint8_t, 4>> SocketAddress::ipv4() const {
    if (family_ != AF_INET || length_ < sizeof(sockaddr_in)) return std::nullopt;
    sockaddr_in sin;
    std::memcpy(&sin, bytes_.data(), sizeof sin);
    std::array<std::uint8_t, 4> octets;
    std::memcpy(octets.data(), &sin.sin_addr, 4);  // network order: the octets as written
    return octets;
}

LookupResult lookup_host(const std::string& host, std::optional<int> port, AddressFamily family) {
    native::start_sockets();
    addrinfo hints{};
    // Ipv4 asks only for AF_INET; Any lets the resolver return IPv4 and IPv6 entries.
    hints.ai_family = family == AddressFamily::Ipv4 ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    if (port) hints.ai_flags = AI_NUMERICSERV;
    const std::string service = port ? std::to_string(*port) : std::string();
    AddrInfoList list;
    LookupResult result;
    // Without a port the service is null, so the addresses carry port 0.
    if (int rc = ::getaddrinfo(host.c_str(), port ? service.c_str() : nullptr, &hints, &list.head); rc != 0) {
        result.error = native::lookup_error(rc);
        return result;
    }
    for (addrinfo* ai = list.head; ai; ai = ai->ai_next) {
        // Skips entries that fill could not hold. The list can therefore be empty while error
        // stays unset.
        if (!ai->ai_addr || ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAccess::fill(result.addresses.emplace_back(), *ai);
    }
    return result;
}

Socket::~Socket() { close(); }

// Leaves `other` holding NO_SOCKET, so its destructor closes nothing.
Socket::Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, NO_SOCKET)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    // The old handle moves into `other` and is closed when `other` is destroyed or closed.
    std::swap(handle_, other.handle_);
    return *this;
}

void Socket::close() {
    // Resetting to NO_SOCKET makes a second close do nothing.
    if (handle_ != NO_SOCKET) native::close_socket(SocketAccess::handle(*this));
    handle_ = NO_SOCKET;
}

bool Socket::wait(SocketWait what, std::chrono::steady_clock::time_point deadline,
                  const CancelToken& cancel) const {
    for (;;) {
        // Cancellation is checked before every poll, so it throws even when the socket is already
        // ready.
        if (cancel.stop_requested()) throw Cancelled();
        int left = remaining_ms(deadline);
        // Polls in 100 ms slices only when the token can be cancelled. With 350 ms left it polls
        // 100, 100 and 100, then 50 unsliced, and a time-out there returns false.
        const bool sliced = cancel.stop_possible() && left > CANCEL_POLL_MS;
        int rc = native::poll_one(SocketAccess::handle(*this), what == SocketWait::Readable,
                                  sliced ? CANCEL_POLL_MS : left);
        // Readiness includes errors and hang-ups, so true does not promise that the next call
        // succeeds.
        if (rc > 0) return true;
        if (rc == 0) {
            if (sliced) continue;
            return false;
        }
        // A poll broken by a signal loops again with the time recomputed.
        if (!native::interrupted(native::last_error())) return true;  // the following call reports the error
    }
}

SocketIo Socket::send(const char* data, std::size_t size) {
    const long n = native::send_some(SocketAccess::handle(*this), data, size);
    // A zero count here means nothing was accepted (as for size 0), not that the peer closed, so
    // it is Done with 0 bytes.
    return n == 0 ? SocketIo{SocketIo::Status::Done, 0, {}} : io_result(n);
}

SocketIo Socket::receive(char* buffer, std::size_t size) {
    // recv returning 0 is the peer's orderly shutdown, which io_result reports as Closed.
    return io_result(native::receive_some(SocketAccess::handle(*this), buffer, size));
}

int poll_sockets(std::vector<PolledSocket>& sockets, std::chrono::milliseconds timeout) {
    // Flags are cleared first, so they stay false after a time-out or a failed poll.
    for (auto& s : sockets) s.readable = s.writable = false;
    if (sockets.empty()) {
        // An empty list still waits out the whole timeout and reports it as a time-out.
        std::this_thread::sleep_for(timeout);
        return 0;
    }
    // A wait that a signal broke off counts as a wait in which nothing happened.
    const int rc = native::poll_many(sockets, static_cast<int>(timeout.count()));
    return rc < 0 ? 0 : rc;
}

std::optional<Socket> connect_to(const SocketAddress& address, std::chrono::milliseconds timeout,
                                 const CancelToken& cancel, SocketError& failure) {
    // Order: open, adopt, connect, wait for writability, then read SO_ERROR. Adopting straight
    // away lets every failing return, and a thrown Cancelled, close the handle.
    const native::Handle handle = SocketAccess::open(address);
    if (handle == native::INVALID_HANDLE) {
        failure = {native::last_error()};
        return std::nullopt;
    }
    Socket sock = SocketAccess::adopt(handle);
    // A connect can finish at once, and then no wait is needed.
    if (SocketAccess::connect(handle, address) == 0) return sock;
    // Any error other than "in progress" or "interrupted", such as a refusal, fails now.
    if (const int err = native::last_error(); !native::connect_started(err)) {
        failure = {err};
        return std::nullopt;
    }
    // The timeout counts from this point, after the socket was opened and the connect started.
    if (!sock.wait(SocketWait::Writable, std::chrono::steady_clock::now() + timeout, cancel)) {
        failure = {native::TIMED_OUT};
        return std::nullopt;
    }
    // Writability alone does not mean connected; SO_ERROR tells success from a refusal.
    if (const int err = pending_connect_error(handle); err != 0) {
        failure = {err};
        return std::nullopt;
    }
    return sock;
}

}  // namespace domain_quorvel::platform
