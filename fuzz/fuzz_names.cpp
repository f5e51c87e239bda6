// Name lists: a file for `batch`, a CSV or text file for the bulk appraiser, and
// pasted text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/name_input.hpp"
#include "core/valuation/bulk_appraisal.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel;

namespace {

std::string scratch_file() {
    auto dir = std::filesystem::temp_directory_path();
    return (dir / ("dq_fuzz_names_" + std::to_string(::getpid()) + ".txt")).string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratch_file();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    valuation::BulkAppraiser appraiser;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        (void)appraiser.import_text(text);
        (void)appraiser.import_csv(path);
        (void)name_input::read_name_file(path, name_input::ListFile::Lines);
    } catch (const name_input::ListError&) {
        // Not UTF-8: refused with a message.
    }
    return 0;
}
