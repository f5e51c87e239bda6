#pragma once
// Name resolution for the DNS blacklist check. The analyzer asks a Resolver;
// the real one is the system resolver (getaddrinfo, IPv4 only), and tests put a
// fake in its place.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace domain_quorvel::intelligence {

struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};

    // "127.0.0.2"
    std::string to_string() const;
    bool operator==(const Ipv4Address&) const = default;
};

// A dotted-quad address; throws std::invalid_argument for anything else.
Ipv4Address parse_ipv4(const std::string& text);

// The resolver could not give addresses. NotFound: the DNS answered that the
// name does not exist or has no IPv4 address. Failed: no answer came (no
// network, no server, time-out, server failure), so nothing is known.
class DnsError : public std::runtime_error {
public:
    enum class Kind { NotFound, Failed };

    explicit DnsError(const std::string& message, Kind kind = Kind::NotFound)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class Resolver {
public:
    virtual ~Resolver() = default;
    // The IPv4 addresses of `host` (a name without a trailing dot). Throws DnsError
    // when the resolver gives none; any other exception is a fault on the way.
    virtual std::vector<Ipv4Address> resolve_ipv4(const std::string& host) const = 0;
};

// The system resolver with its own time limits. The name is asked as an absolute
// name, so that no search domain of the resolver configuration is appended.
class SystemResolver : public Resolver {
public:
    std::vector<Ipv4Address> resolve_ipv4(const std::string& host) const override;
};

// The resolver that services use when they are given none: the system resolver
// unless one has been installed (tests install fakes; nullptr restores the system one).
std::shared_ptr<const Resolver> default_resolver();
void set_default_resolver(std::shared_ptr<const Resolver> resolver);

// What a DNS blacklist answer means. Blacklists answer 127.0.0.0/8 for a listed
// name, but 127.255.255.0/24 for a refused query (for example one that came
// through a public resolver); any other address is not a blacklist answer at all
// (some resolvers answer unknown names with an address of their own).
enum class DnsblAnswer { Listed, Refused, Foreign };
DnsblAnswer classify_dnsbl_answer(const Ipv4Address& address);

}  // namespace domain_quorvel::intelligence
