// A WHOIS server's reply, as the client reads it: decoding, refusals, "not found"
// wordings, the record's fields, and the IANA referral.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/whois/whois_client.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel::whois;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    try {
        WhoisRecord r = parse_reply("example.com", reply, "whois.example");
        dq_fuzz::require(!r.text.empty(), "a record keeps the reply's text");
        for (const auto& d : r.creation_date) (void)format_date(d);
    } catch (const WhoisError& e) {
        // A refusal never reads as "not found" to the checker.
        const std::string what = e.what();
        if (what.starts_with("WHOIS server whois.example refused the query: ")) {
            const std::string lower = [&] {
                std::string s = what;
                for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
                return s;
            }();
            for (std::string_view p : VERDICT_PHRASES) {
                dq_fuzz::require(lower.find(p) == std::string::npos,
                                 "a refusal contains no verdict phrase");
            }
        }
    }
    (void)parse_iana_referral(decode_reply(reply));
    return 0;
}
