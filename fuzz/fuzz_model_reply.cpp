// A language model's answer: the JSON list of names inside its text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/generation/ai_suggest.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& s : generation::AIDomainSuggester::_parse_response(text)) {
        dq_fuzz::require(s.domain.find('.') != std::string::npos, "a suggestion has a dot");
    }
    return 0;
}
