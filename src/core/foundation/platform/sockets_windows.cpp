// Windows flavour of the system side of the sockets (Winsock). Built only on Windows.
#include "core/foundation/platform/sockets_native.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

namespace domain_quorvel::platform {
namespace {

// send and recv take an int length, so sizes are capped at 2^30: a 3 GiB request moves at most 1
// GiB, and the caller sends or reads the rest later.
int clamp_size(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, 1 << 30)); }

}  // namespace

std::string SocketError::text() const {
    char* buffer = nullptr;
    // FormatMessageA allocates the buffer itself, which is freed with LocalFree after being
    // copied.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string out(buffer ? buffer : "", buffer ? n : 0);
    if (buffer) LocalFree(buffer);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
    // A code with no system message gives "error " followed by the number.
    return out.empty() ? "error " + std::to_string(code) : out;
}

namespace native {

// Winsock must be started once per process before its first call.
void start_sockets() {
    // A function-local static runs WSAStartup (version 2.2) once per process, even across threads.
    // A failed start is not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

int last_error() { return WSAGetLastError(); }
// Winsock has no separate EAGAIN; WSAEWOULDBLOCK covers "would block".
bool retry_later(int error) { return error == WSAEINTR || error == WSAEWOULDBLOCK; }
bool interrupted(int error) { return error == WSAEINTR; }
// A non-blocking Winsock connect reports WSAEWOULDBLOCK where POSIX reports EINPROGRESS.
bool connect_started(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR; }

LookupError lookup_error(int rc) {
    // Only "no such name" and "no address" are answers; the rest is silence.
    return {gai_strerrorA(rc), rc == WSAHOST_NOT_FOUND || rc == WSANO_DATA};
}

Handle open_socket(int family, int type, int protocol) {
    // Starting Winsock here as well means opening a socket does not depend on an earlier lookup.
    start_sockets();
    SOCKET s = ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    u_long non_blocking = 1;
    // Non-blocking mode is set in a second step. If it fails, the socket is closed and the error
    // restored, since closesocket may overwrite it and the caller reads last_error().
    if (s != INVALID_SOCKET && ::ioctlsocket(s, FIONBIO, &non_blocking) != 0) {
        const int err = WSAGetLastError();
        ::closesocket(s);
        WSASetLastError(err);
        return INVALID_SOCKET;
    }
    return s;
}

void close_socket(Handle handle) { ::closesocket(handle); }

int poll_one(Handle handle, bool readable, int timeout_ms) {
    // POLLRDNORM and POLLWRNORM are WSAPoll's normal-data flags for reading and writing.
    WSAPOLLFD p{handle, static_cast<SHORT>(readable ? POLLRDNORM : POLLWRNORM), 0};
    return ::WSAPoll(&p, 1, timeout_ms);
}

int poll_many(std::vector<PolledSocket>& sockets, int timeout_ms) {
    std::vector<WSAPOLLFD> fds;
    fds.reserve(sockets.size());
    for (const auto& s : sockets) {
        const SHORT events = static_cast<SHORT>((s.want_read ? POLLRDNORM : 0) | (s.want_write ? POLLWRNORM : 0));
        fds.push_back({static_cast<SOCKET>(s.handle), events, 0});
    }
    const int rc = ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeout_ms);
    for (size_t i = 0; rc > 0 && i < sockets.size(); ++i) {
        // An error or hang-up counts as readable, so the owner reads and then meets the error or
        // the end.
        sockets[i].readable = (fds[i].revents & (POLLRDNORM | POLLERR | POLLHUP)) != 0;
        sockets[i].writable = (fds[i].revents & POLLWRNORM) != 0;
    }
    return rc;
}

long send_some(Handle handle, const char* data, std::size_t size) {
    return ::send(handle, data, clamp_size(size), 0);
}

long receive_some(Handle handle, char* buffer, std::size_t size) {
    return ::recv(handle, buffer, clamp_size(size), 0);
}

}  // namespace native
}  // namespace domain_quorvel::platform
