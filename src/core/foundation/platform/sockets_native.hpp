#pragma once
// The system side of the sockets: its headers, and the few calls that differ
// between POSIX and Winsock (sockets_posix.cpp, sockets_windows.cpp). sockets.cpp
// builds everything else on these. Only platform/ includes this file.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <cerrno>
#endif

#include <cstddef>
#include <vector>

#include "core/foundation/platform/sockets.hpp"

namespace domain_quorvel::platform::native {

#ifdef _WIN32
using Handle = SOCKET;
using AddressLength = int;
constexpr Handle INVALID_HANDLE = INVALID_SOCKET;
constexpr int TIMED_OUT = WSAETIMEDOUT;
constexpr int CONNECTION_RESET = WSAECONNRESET;
#else
using Handle = int;
using AddressLength = socklen_t;
constexpr Handle INVALID_HANDLE = -1;
constexpr int TIMED_OUT = ETIMEDOUT;
constexpr int CONNECTION_RESET = ECONNRESET;
#endif

// Readies the system's socket library before a lookup (Winsock's start-up).
void start_sockets();

// The error of the last failed call (errno, WSAGetLastError).
int last_error();
// A call failed only for now: a signal came, or the socket would block.
bool retry_later(int error);
// A call failed because a signal came.
bool interrupted(int error);
// A non-blocking connect has started and goes on in the background.
bool connect_started(int error);

// Why getaddrinfo failed with `rc`; called straight after it.
LookupError lookup_error(int rc);

// A new non-blocking socket that is not inherited by child processes, or
// INVALID_HANDLE (last_error() says why).
Handle open_socket(int family, int type, int protocol);
void close_socket(Handle handle);

// poll() on one socket: > 0 ready (or failed), 0 timed out, < 0 the wait failed.
int poll_one(Handle handle, bool readable, int timeout_ms);

// poll() on several sockets: sets readable/writable, > 0 the number ready, 0 timed
// out, < 0 the wait failed.
int poll_many(std::vector<PolledSocket>& sockets, int timeout_ms);

// send/recv: the byte count, or < 0 (last_error() says why).
long send_some(Handle handle, const char* data, std::size_t size);
long receive_some(Handle handle, char* buffer, std::size_t size);

}  // namespace domain_quorvel::platform::native
