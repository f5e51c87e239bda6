// The date fields of WHOIS records: every date read is valid and reads back the same
// from its written form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/whois/whois_client.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel::whois;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto d = parse_date(text)) {
        const std::string written = format_date(*d);
        auto again = parse_date(written);
        dq_fuzz::require(again.has_value(), "a written date reads back");
        dq_fuzz::require(*again == *d, "a written date reads back unchanged");
    }
    DateValue v = parse_date_value(text);
    (void)format_date(v);
    return 0;
}
