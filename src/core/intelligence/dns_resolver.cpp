/*
 * Turns IPv4 text into octets, asks the operating system resolver for a name's IPv4 addresses, and
 * sorts blacklist answers into kinds. Services get their resolver from one process-wide slot. The
 * slot is filled on first request with a SystemResolver and can be replaced or reset under a
 * mutex.
 */
#include "core/intelligence/dns_resolver.hpp"

#include <fmt/format.h>

#include <charconv>
#include <mutex>

#include "core/foundation/platform/sockets.hpp"

namespace domain_quorvel::intelligence {
namespace {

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

    const auto found = platform::lookup_host(absolute, std::nullopt, platform::AddressFamily::Ipv4);
    // "answered" marks a real negative answer from the DNS, which becomes NotFound. Any other
    // failure means nothing is known, which becomes Failed.
    if (found.error) {
        throw DnsError(found.error->message,
                       found.error->answered ? DnsError::Kind::NotFound : DnsError::Kind::Failed);
    }
    std::vector<Ipv4Address> out;
    for (const auto& address : found.addresses) {
        // Entries that are not IPv4 are dropped; if none are left, the default NotFound kind is
        // thrown.
        if (auto octets = address.ipv4()) out.push_back(Ipv4Address{*octets});
    }
    if (out.empty()) throw DnsError("no IPv4 address");
    return out;
}

std::shared_ptr<const Resolver> default_resolver() {
    std::lock_guard lock(default_mutex());
    // Created lazily, so after set_default_resolver(nullptr) the next call installs a fresh system
    // resolver.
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
