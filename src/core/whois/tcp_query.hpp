#pragma once
// One request/response exchange over TCP: connect, send the query, read until the
// server closes. The sockets themselves are the platform layer's.

#include <chrono>
#include <cstddef>
#include <string>

#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::whois {

struct TcpQueryLimits {
    std::chrono::milliseconds connect_timeout{5000};  // per address tried
    std::chrono::milliseconds reply_timeout{15000};   // sending plus reading the whole reply
    size_t max_reply_bytes = 1 << 20;                 // reading stops here; the reply is cut
    CancelToken cancel;  // once cancelled, the exchange ends within a fraction of a second
};

// Sends `payload` to host:port (IPv4 or IPv6, every address the resolver gives, in
// order) and returns all bytes received until the server closed the connection or the
// cap was reached. Throws WhoisError when the name does not resolve, no address
// accepts the connection, or the deadline passes; throws Cancelled when
// `limits.cancel` is cancelled before the reply is complete.
std::string tcp_query(const std::string& host, int port, const std::string& payload,
                      const TcpQueryLimits& limits);

}  // namespace domain_quorvel::whois
