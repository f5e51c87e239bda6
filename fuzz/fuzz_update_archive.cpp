// The update archive (a ZIP file) unpacked into a staging directory: nothing may land
// outside it, nothing but plain files and directories may come out, no file may be
// writable by others, and the unpacked size stays within the limits.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/reports/updater.hpp"
#include "fuzz_common.hpp"

namespace fs = std::filesystem;
using namespace domain_quorvel;

namespace {

// A folder of this process: the archive file and the "app" folder that holds staging.
const fs::path& work_dir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "dq-fuzz-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(work_dir(), ec);
        });
        return fs::path(pattern);
    }();
    return dir;
}

constexpr reports::ExtractLimits LIMITS{.max_unpacked_bytes = 4u << 20, .max_entries = 200};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = work_dir() / "update.zip";
    const fs::path app = work_dir() / "app";
    const fs::path staging = app / "_update_staging";
    std::error_code ec;
    fs::remove_all(app, ec);
    fs::create_directories(app);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    bool unpacked = true;
    try {
        reports::extract_update(archive, staging, LIMITS);
    } catch (const reports::UpdateError&) {
        unpacked = false;
    } catch (const fs::filesystem_error&) {
        unpacked = false;  // entries that clash ("a" as a file, then "a/b")
    }

    // Beside staging there is never anything.
    for (const auto& e : fs::directory_iterator(app)) {
        dq_fuzz::require(e.path() == staging, "nothing lands beside the staging directory");
    }
    if (!unpacked) {
        dq_fuzz::require(!fs::exists(staging) || fs::is_empty(staging),
                         "a refused archive leaves no files");
        return 0;
    }
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(staging)) {
        const auto st = e.symlink_status();
        dq_fuzz::require(fs::is_regular_file(st) || fs::is_directory(st),
                         "only plain files and directories come out");
        if (!fs::is_regular_file(st)) continue;
        const auto mode = st.permissions() & fs::perms::mask;
        dq_fuzz::require(mode == fs::perms(0644) || mode == fs::perms(0755),
                         "files are 0644 or 0755");
        total += fs::file_size(e.path());
    }
    dq_fuzz::require(total <= LIMITS.max_unpacked_bytes,
                     "the unpacked size stays within the limit");
    return 0;
}
