// The settings file: the loader on any text, and the writer's promise that every value
// it accepts reads back byte for byte while every other key keeps its value.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "core/foundation/config.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel;

namespace {

std::map<std::string, std::string> read(std::string_view text) {
    auto entries = config::parse_env_text(text);
    return {entries.begin(), entries.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string file = in.ConsumeRandomLengthString(4096);
    const std::string key = in.ConsumeBool() ? "DQ_KEY" : in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRemainingBytesAsString();

    // Lines that are not UTF-8 are skipped by the loader and kept by the writer.
    const auto before = read(file);
    std::string after_text;
    try {
        after_text = config::update_env_text(file, key, value);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    auto after = read(after_text);
    dq_fuzz::require(after.count(key) == 1 && after[key] == value,
                     "the written value reads back byte for byte");
    for (const auto& [k, v] : before) {
        if (k == key) continue;
        dq_fuzz::require(after.count(k) == 1 && after[k] == v, "other keys keep their values");
    }
    dq_fuzz::require(after.size() == before.size() + (before.count(key) ? 0 : 1),
                     "no key appears or disappears");
    return 0;
}
