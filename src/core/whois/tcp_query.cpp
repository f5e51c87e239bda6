#include "core/whois/tcp_query.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/foundation/platform/sockets.hpp"
#include "core/whois/whois_client.hpp"

namespace domain_quorvel::whois {

std::string tcp_query(const std::string& host, int port, const std::string& payload,
                      const TcpQueryLimits& limits) {
    using platform::SocketIo;
    using platform::SocketWait;
    const std::string where = fmt::format("{}:{}", host, port);

    const auto found = platform::lookup_host(host, port, platform::AddressFamily::Any);
    if (found.error) {
        throw WhoisError(fmt::format("cannot resolve WHOIS server {}: {}", host, found.error->message));
    }

    std::optional<platform::Socket> sock;
    platform::SocketError failure;
    for (auto it = found.addresses.begin(); it != found.addresses.end() && !sock; ++it) {
        sock = platform::connect_to(*it, limits.connect_timeout, limits.cancel, failure);
    }
    if (!sock) {
        if (failure.timed_out()) {
            throw WhoisError(fmt::format("timed out connecting to WHOIS server {} after {} ms",
                                         where, limits.connect_timeout.count()));
        }
        throw WhoisError(
            fmt::format("cannot connect to WHOIS server {}: {}", where, failure.text()));
    }

    const auto deadline = std::chrono::steady_clock::now() + limits.reply_timeout;
    const auto timed_out = [&] {
        return WhoisError(fmt::format("WHOIS server {} did not answer within {} ms", where,
                                      limits.reply_timeout.count()));
    };

    size_t sent = 0;
    while (sent < payload.size()) {
        if (!sock->wait(SocketWait::Writable, deadline, limits.cancel)) throw timed_out();
        const SocketIo io = sock->send(payload.data() + sent, payload.size() - sent);
        if (io.status == SocketIo::Status::Again) continue;
        if (io.status == SocketIo::Status::Failed) {
            throw WhoisError(fmt::format("cannot send the query to WHOIS server {}: {}", where,
                                         io.error.text()));
        }
        sent += io.bytes;
    }

    std::string reply;
    char buffer[16384];
    while (reply.size() < limits.max_reply_bytes) {
        if (!sock->wait(SocketWait::Readable, deadline, limits.cancel)) throw timed_out();
        size_t want = std::min(sizeof buffer, limits.max_reply_bytes - reply.size());
        const SocketIo io = sock->receive(buffer, want);
        if (io.status == SocketIo::Status::Done) {
            reply.append(buffer, io.bytes);
            continue;
        }
        if (io.status == SocketIo::Status::Closed) break;
        if (io.status == SocketIo::Status::Again) continue;
        // Some servers reset the connection right after their reply instead of closing it.
        if (io.error.connection_reset() && !reply.empty()) break;
        throw WhoisError(
            fmt::format("lost the connection to WHOIS server {}: {}", where, io.error.text()));
    }
    return reply;
}

}  // namespace domain_quorvel::whois
