#include "core/intelligence/dns_resolver.hpp"

#include <fmt/format.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>

namespace domain_quorvel::intelligence {
namespace {

struct AddrInfoList {
    addrinfo* head = nullptr;
    ~AddrInfoList() {
        if (head) ::freeaddrinfo(head);
    }
};

std::mutex& default_mutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const Resolver>& installed() {
    static std::shared_ptr<const Resolver> r;
    return r;
}

}  // namespace

std::string Ipv4Address::to_string() const {
    return fmt::format("{}.{}.{}.{}", octets[0], octets[1], octets[2], octets[3]);
}

Ipv4Address parse_ipv4(const std::string& text) {
    Ipv4Address a;
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') throw std::invalid_argument("not an IPv4 address: " + text);
            ++p;
        }
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc{} || next == p || next - p > 3 || value > 255) {
            throw std::invalid_argument("not an IPv4 address: " + text);
        }
        a.octets[static_cast<size_t>(i)] = static_cast<std::uint8_t>(value);
        p = next;
    }
    if (p != end) throw std::invalid_argument("not an IPv4 address: " + text);
    return a;
}

std::vector<Ipv4Address> SystemResolver::resolve_ipv4(const std::string& host) const {
    // The trailing dot makes the name absolute: no search domain is tried after it.
    std::string absolute = host;
    if (absolute.empty() || absolute.back() != '.') absolute += '.';

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    AddrInfoList list;
    if (int rc = ::getaddrinfo(absolute.c_str(), nullptr, &hints, &list.head); rc != 0) {
#ifdef EAI_SYSTEM
        if (rc == EAI_SYSTEM) throw DnsError(std::strerror(errno), DnsError::Kind::Failed);
#endif
        // Only "no such name" and "no address" are answers; the rest is silence.
        bool answered = rc == EAI_NONAME;
#ifdef EAI_NODATA
        answered = answered || rc == EAI_NODATA;
#endif
#ifdef EAI_ADDRFAMILY
        answered = answered || rc == EAI_ADDRFAMILY;
#endif
        throw DnsError(gai_strerror(rc), answered ? DnsError::Kind::NotFound : DnsError::Kind::Failed);
    }
    std::vector<Ipv4Address> out;
    for (addrinfo* ai = list.head; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr) continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        Ipv4Address a;
        std::memcpy(a.octets.data(), &sin->sin_addr, 4);  // network order: the octets as written
        out.push_back(a);
    }
    if (out.empty()) throw DnsError("no IPv4 address");
    return out;
}

std::shared_ptr<const Resolver> default_resolver() {
    std::lock_guard lock(default_mutex());
    if (!installed()) installed() = std::make_shared<SystemResolver>();
    return installed();
}

void set_default_resolver(std::shared_ptr<const Resolver> resolver) {
    std::lock_guard lock(default_mutex());
    installed() = std::move(resolver);
}

DnsblAnswer classify_dnsbl_answer(const Ipv4Address& address) {
    const auto& o = address.octets;
    if (o[0] != 127) return DnsblAnswer::Foreign;
    if (o[1] == 255 && o[2] == 255) return DnsblAnswer::Refused;
    return DnsblAnswer::Listed;
}

}  // namespace domain_quorvel::intelligence
