// A WHOIS server's reply, as the client reads it: decoding, refusals, "not found"
// wordings, the record's fields, and the IANA referral.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundation/strings.hpp"
#include "core/whois/whois_client.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel::whois;
namespace strings = domain_quorvel::strings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    try {
        WhoisRecord r = parse_reply("example.com", reply, "whois.example");
        dq_fuzz::require(!r.text.empty(), "a record keeps the reply's text");
        for (const auto& d : r.creation_date) (void)format_date(d);
    } catch (const WhoisError& e) {
        // The checker reads a failure whose text holds a verdict phrase as "not found".
        // Only the registry's own "not found" reply may read so: that failure's text is
        // the reply itself. A refusal or an unrecognised reply quotes the registry with
        // the phrases defused, even when the reply itself starts like a refusal.
        const std::string what = e.what();
        const std::string lower = strings::ascii_lower(what);
        const bool reads_as_not_found =
            std::any_of(VERDICT_PHRASES.begin(), VERDICT_PHRASES.end(),
                        [&](std::string_view p) { return lower.find(p) != std::string::npos; });
        if (reads_as_not_found) {
            dq_fuzz::require(what == strings::strip(decode_reply(reply)),
                             "only the registry's own reply reads as not found");
        }
    }
    (void)parse_iana_referral(decode_reply(reply));
    return 0;
}
