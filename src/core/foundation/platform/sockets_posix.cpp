// POSIX flavour of the system side of the sockets.
#include "core/foundation/platform/sockets_native.hpp"

#include <unistd.h>

#include <cstring>

namespace domain_quorvel::platform {

std::string SocketError::text() const { return std::strerror(code); }

namespace native {

// POSIX sockets need no start-up.
void start_sockets() {}

int last_error() { return errno; }
// EAGAIN and EWOULDBLOCK may share a value; both are tested so either spelling counts.
bool retry_later(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }
bool interrupted(int error) { return error == EINTR; }
// A connect broken by a signal goes on in the background, so waiting for writability still
// applies.
bool connect_started(int error) { return error == EINPROGRESS || error == EINTR; }

LookupError lookup_error(int rc) {
    // With EAI_SYSTEM the reason is in errno, which is why this must run right after getaddrinfo.
    // Such a failure counts as no answer.
    if (rc == EAI_SYSTEM) return {std::strerror(errno), false};
    // Only "no such name" and "no address" are answers; the rest is silence.
    bool answered = rc == EAI_NONAME;
#ifdef EAI_NODATA
    answered = answered || rc == EAI_NODATA;
#endif
#ifdef EAI_ADDRFAMILY
    answered = answered || rc == EAI_ADDRFAMILY;
#endif
    return {gai_strerror(rc), answered};
}

Handle open_socket(int family, int type, int protocol) {
    // The flags are given in the creating call itself, so the socket is never blocking or
    // inheritable.
    return ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
}

void close_socket(Handle handle) { ::close(handle); }

int poll_one(Handle handle, bool readable, int timeout_ms) {
    // poll reports errors and hang-ups whatever events were asked for, so a failed socket also
    // returns > 0.
    pollfd p{handle, static_cast<short>(readable ? POLLIN : POLLOUT), 0};
    return ::poll(&p, 1, timeout_ms);
}

int poll_many(std::vector<PolledSocket>& sockets, int timeout_ms) {
    std::vector<pollfd> fds;
    fds.reserve(sockets.size());
    for (const auto& s : sockets) {
        const short events = static_cast<short>((s.want_read ? POLLIN : 0) | (s.want_write ? POLLOUT : 0));
        fds.push_back({static_cast<int>(s.handle), events, 0});
    }
    const int rc = ::poll(fds.data(), fds.size(), timeout_ms);
    // fds matches sockets index by index. The flags are written only when rc > 0.
    for (size_t i = 0; rc > 0 && i < sockets.size(); ++i) {
        sockets[i].readable = (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
        sockets[i].writable = (fds[i].revents & POLLOUT) != 0;
    }
    return rc;
}

long send_some(Handle handle, const char* data, std::size_t size) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    return ::send(handle, data, size, MSG_NOSIGNAL);
}

long receive_some(Handle handle, char* buffer, std::size_t size) { return ::recv(handle, buffer, size, 0); }

}  // namespace native
}  // namespace domain_quorvel::platform
