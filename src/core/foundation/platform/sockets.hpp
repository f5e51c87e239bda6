#pragma once
// TCP sockets and name lookups, the same on every system: the WHOIS exchange and
// the DNS blacklist check use these and never the system's socket calls.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::platform {

// An error of a socket call as the system numbers it (errno, WSAGetLastError).
struct SocketError {
    int code = 0;

    // The connection attempt or the wait for it ran out of time.
    bool timed_out() const;
    // The peer reset the connection.
    bool connection_reset() const;
    // The system's description ("Connection refused").
    std::string text() const;
};

// One address that a lookup gave, ready to connect to.
class SocketAddress {
public:
    // The four bytes of an IPv4 address in the order they are written; nothing
    // for another family.
    std::optional<std::array<std::uint8_t, 4>> ipv4() const;

private:
    friend class SocketAccess;
    int family_ = 0;
    int type_ = 0;
    int protocol_ = 0;
    std::size_t length_ = 0;
    alignas(8) std::array<unsigned char, 128> bytes_{};
};

enum class AddressFamily { Any, Ipv4 };

// Why a lookup gave no address.
struct LookupError {
    std::string message;    // the resolver's words ("Name or service not known")
    bool answered = false;  // the DNS answered that the name does not exist or has no
                            // address; false when no answer came (network, time-out)
};

struct LookupResult {
    std::vector<SocketAddress> addresses;  // in the resolver's order
    std::optional<LookupError> error;      // set when the lookup failed
};

// The stream (TCP) addresses of `host` through the system resolver, for `port`
// when one is given.
LookupResult lookup_host(const std::string& host, std::optional<int> port, AddressFamily family);

enum class SocketWait { Readable, Writable };

// How a send or receive went.
struct SocketIo {
    enum class Status {
        Done,    // `bytes` moved
        Again,   // nothing moved this time (a signal, no room or no data yet): wait, retry
        Closed,  // the peer closed the connection (receive only)
        Failed,  // `error` says why
    };
    Status status = Status::Done;
    std::size_t bytes = 0;
    SocketError error;
};

// A connected, non-blocking TCP socket; closed when destroyed.
class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;

    // Waits until the socket can be read or written, or has failed (the next
    // call then reports the error). False when the deadline passed first; throws
    // Cancelled once `cancel` is cancelled, looking at it a few times a second.
    bool wait(SocketWait what, std::chrono::steady_clock::time_point deadline,
              const CancelToken& cancel) const;

    SocketIo send(const char* data, std::size_t size);
    SocketIo receive(char* buffer, std::size_t size);

    void close();

private:
    friend class SocketAccess;
    std::intptr_t handle_ = -1;
};

// One socket of a wait on several (sockets that a library such as c-ares opened).
struct PolledSocket {
    std::intptr_t handle = -1;
    bool want_read = false;
    bool want_write = false;
    bool readable = false;  // set by poll_sockets; an error or hang-up counts as readable
    bool writable = false;
};

// Waits at most `timeout` until one of `sockets` can be read or written; sets their
// readable/writable and gives how many are ready (0 when the time ran out).
int poll_sockets(std::vector<PolledSocket>& sockets, std::chrono::milliseconds timeout);

// Opens a TCP connection to `address` within `timeout`. Nothing, with `failure`
// set, when the address refuses or does not answer in time (timed_out()); throws
// Cancelled once `cancel` is cancelled.
std::optional<Socket> connect_to(const SocketAddress& address, std::chrono::milliseconds timeout,
                                 const CancelToken& cancel, SocketError& failure);

}  // namespace domain_quorvel::platform
