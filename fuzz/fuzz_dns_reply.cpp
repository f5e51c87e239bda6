// A DNS server's reply to the NS query of --dns-first, as the NS reader reads it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/checker/ns_lookup.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel::checker;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NsAnswer a = read_ns_reply("example.com", data, size);
    dq_fuzz::require(!a.detail.empty(), "every answer says why");
    if (a.verdict != NsVerdict::Delegated) {
        dq_fuzz::require(a.name_servers.empty(), "only a delegation lists name servers");
        return 0;
    }
    dq_fuzz::require(!a.name_servers.empty(), "a delegation lists its name servers");
    // A reply is never a delegation without the response bit and a NOERROR code.
    dq_fuzz::require(size >= 12 && (data[2] & 0x80) != 0 && (data[3] & 0x0f) == 0,
                     "a delegation comes from a NOERROR response");
    for (const std::string& ns : a.name_servers) {
        dq_fuzz::require(!ns.empty() && ns.back() != '.', "name servers carry no final dot");
        for (char c : ns) dq_fuzz::require(!(c >= 'A' && c <= 'Z'), "name servers are lower case");
    }
    return 0;
}
