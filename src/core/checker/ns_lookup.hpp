#pragma once
// NS-record lookups for --dns-first: is a name delegated (has name servers in its
// TLD's zone)? Many names are asked at once over one c-ares channel, each with a
// short time limit. The checker takes any NsLookup, so tests can give it a fake.
//
// Only NS records owned by the name itself, in the answer section, count as a
// delegation: a referral (NS records in the authority section), records of a
// parent zone or of a CNAME target say nothing about the name. And no answer of
// any kind ever makes a name free: the caller looks such names up in WHOIS.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::checker {

enum class NsVerdict {
    Delegated,      // NS records for the name in the answer section
    NoNameServers,  // NXDOMAIN, or an answer without NS records for the name (NODATA, referral)
    NoAnswer,       // time-out, SERVFAIL, REFUSED, an unreadable reply, DNS unusable
};

struct NsAnswer {
    NsVerdict verdict = NsVerdict::NoAnswer;
    std::vector<std::string> name_servers;  // lower case, no final dot (Delegated only)
    std::string detail;                     // why, in a few words ("NXDOMAIN", "timeout", ...)
    double elapsed_ms = 0.0;
};

class NsLookup {
public:
    virtual ~NsLookup() = default;
    // One answer per name, in the order given. Never throws for a failing lookup
    // (that is NoAnswer); throws Cancelled once `cancel` is cancelled.
    virtual std::vector<NsAnswer> lookup(const std::vector<std::string>& names,
                                         const CancelToken& cancel) = 0;
};

struct NsLookupOptions {
    // host[:port] ("127.0.0.1:5353", "[::1]:53") that answers every query over UDP;
    // empty: the system's resolvers.
    std::string server;
    std::size_t max_outstanding = 64;             // queries in flight at once
    std::chrono::milliseconds try_timeout{1000};  // the first try; each later round doubles it
    // Tries per server. With one server, two tries (1 s + 2 s) end a silent query
    // after about 3 s; with several servers each is tried once.
    int tries = 2;
};

// The c-ares lookup. A server address that cannot be used, or a channel that
// cannot be made, gives NoAnswer for every name (logged once as a warning).
std::unique_ptr<NsLookup> make_ns_lookup(NsLookupOptions options);

// The answer that a DNS reply (the whole message, as received) gives for the NS
// query of `name` (ASCII form, no final dot).
NsAnswer read_ns_reply(std::string_view name, const unsigned char* reply, std::size_t size);

}  // namespace domain_quorvel::checker
