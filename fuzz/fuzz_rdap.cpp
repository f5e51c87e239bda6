// An RDAP reply body, as the availability checker reads it: JSON with a depth limit,
// then the registrar, the events and the name servers.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "core/checker/checker.hpp"
#include "core/foundation/json_input.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        nlohmann::json reply = json_input::parse(body, "the RDAP reply");
        if (!reply.is_object()) return 0;
        (void)checker::_extract_rdap_registrar(reply);
        (void)checker::_extract_rdap_event(reply, "registration");
        (void)checker::_extract_rdap_event(reply, "expiration");
        (void)checker::_extract_rdap_nameservers(reply);
    } catch (const std::runtime_error&) {
        // Not JSON, too deep, or a member of the wrong kind: the checker's ERROR.
        // Anything else (a library exception escaping) is a finding.
    }
    return 0;
}
