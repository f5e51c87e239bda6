// The update manifest as the updater reads it, and the versions in it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/reports/updater.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        if (auto manifest = reports::newer_manifest("1.1.0", body)) {
            dq_fuzz::require(manifest->is_object(), "an offered manifest is an object");
        }
    } catch (const reports::UpdateError&) {
        // Refused with a message.
    }
    (void)reports::parse_version(body);
    return 0;
}
