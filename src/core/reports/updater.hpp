#pragma once
// The self-updater: reads the published manifest, compares versions, downloads
// the update archive, checks its SHA-256 digest, unpacks it into the staging
// directory and writes the script that swaps the files once the program has
// exited. Each step is a separate operation; the window runs them in turn and
// never unpacks an archive whose digest did not match (stage_update does the
// last three steps together and refuses such an archive itself).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/foundation/cancellation.hpp"

#include "core/foundation/config.hpp"

namespace domain_quorvel::reports {

inline constexpr std::string_view UPDATER_USER_AGENT = "DomainQuorvel-Updater/1.0";
inline constexpr std::chrono::seconds UPDATE_CHECK_TIMEOUT{15};
// Time limit of each network operation of a download (connecting, then every
// wait for more data), not of the whole download.
inline constexpr std::chrono::seconds UPDATE_DOWNLOAD_TIMEOUT{600};
inline constexpr std::size_t DOWNLOAD_CHUNK_SIZE = 65536;
inline constexpr std::size_t HASH_CHUNK_SIZE = 131072;
// A manifest is a few hundred bytes; a larger reply than this is refused as it arrives.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 1u << 20;
// File name of the downloaded archive, inside an UpdateDownloadFolder.
inline constexpr std::string_view UPDATE_ARCHIVE_NAME = "domainquorvel_update.zip";
// What an update archive may unpack to: a complete build is a few hundred
// megabytes in a few thousand files.
inline constexpr std::uint64_t MAX_UPDATE_UNPACKED_BYTES = std::uint64_t{1} << 30;
inline constexpr std::uint64_t MAX_UPDATE_ENTRIES = 20000;
inline constexpr std::string_view UPDATER_BAT_NAME = "_updater.bat";
inline constexpr std::string_view UPDATER_SH_NAME = "_updater.sh";

// A manifest that cannot be fetched or read, an archive that cannot be unpacked,
// a refused installation.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A version as the sequence of its dot-separated integers. Sequences compare
// element by element; of two where one is a prefix of the other, the shorter
// is smaller (std::vector's ordering).
using Version = std::vector<std::int64_t>;

// " 1.10.0 " gives (1, 10, 0). A text with a piece that is not an integer
// ("v2.0.0", "1..2", "") gives (0, 0, 0).
Version parse_version(std::string_view text);

// Fetches the manifest (15 s limit) and returns it when its `version` (absent:
// "0.0.0") is newer than `running`; nothing when it is not. Throws UpdateError
// when the manifest cannot be fetched (no connection, HTTP error status, time
// limit) or is not a UTF-8 JSON object. Once `cancel` fires the request ends at
// once (and throws).
std::optional<nlohmann::json> check_for_update(std::string_view running, const std::string& address,
                                               CancelToken cancel = {});

// The reading half of check_for_update: the manifest text `body` when its version is
// newer than `running`, else nothing. Throws UpdateError when the text is not a UTF-8
// JSON object (or nests deeper than any manifest needs).
std::optional<nlohmann::json> newer_manifest(std::string_view running, std::string_view body);

// Called after each chunk written with the bytes written so far and the total
// from Content-Length (0 when the server sent none). Runs on the download thread.
using DownloadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Streams the archive into `destination` (created or truncated once the server
// has answered with a success status) in chunks of DOWNLOAD_CHUNK_SIZE bytes,
// following redirects. True when the whole body was written; any failure is
// logged as "Download failed: ..." and gives false (a partly written file stays),
// with the reason in `failure` when given. Once `cancel` fires the transfer ends.
bool download_update(const std::string& address, const std::filesystem::path& destination,
                     const DownloadProgress& progress = {}, CancelToken cancel = {},
                     std::string* failure = nullptr);

// The lower-case hexadecimal SHA-256 digest of a file, read in chunks of
// HASH_CHUNK_SIZE bytes. Throws std::runtime_error when the file cannot be read.
std::string file_sha256(const std::filesystem::path& path);

// Whether the file's digest equals `expected`, compared without regard to case
// and with nothing trimmed. Throws std::runtime_error when the file cannot be read.
bool verify_sha256(const std::filesystem::path& path, std::string_view expected);

// A private folder for the downloaded archive: created in the system's temporary
// directory under a name no one can guess, readable by its owner only, and removed
// with its content when the object goes. Throws UpdateError when it cannot be made.
class UpdateDownloadFolder {
public:
    UpdateDownloadFolder();
    ~UpdateDownloadFolder();
    UpdateDownloadFolder(const UpdateDownloadFolder&) = delete;
    UpdateDownloadFolder& operator=(const UpdateDownloadFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The archive's place in it (UPDATE_ARCHIVE_NAME).
    std::filesystem::path archive() const;

private:
    std::filesystem::path path_;
};

struct ExtractLimits {
    std::uint64_t max_unpacked_bytes = MAX_UPDATE_UNPACKED_BYTES;
    std::uint64_t max_entries = MAX_UPDATE_ENTRIES;
};

// Empties (deletes and re-creates) the staging directory and unpacks every entry
// of the archive into it. Leading separators, drive letters, "." and ".."
// components of entry names are dropped, so nothing lands outside the staging
// directory. Files are written 0644, or 0755 when their mode in the archive has an
// execute bit; symbolic links, devices, FIFOs and sockets are skipped. An archive
// with more entries than `limits` allow, or that unpacks to more bytes, is refused
// (before anything is written when its directory says so, else as soon as the
// bytes pass the limit). Throws UpdateError or std::filesystem::filesystem_error;
// a failure after the staging directory was emptied removes it.
void extract_update(const std::filesystem::path& archive, const std::filesystem::path& staging,
                    const ExtractLimits& limits = {});

// Checks the archive's digest again, then unpacks it as extract_update does. Throws
// UpdateError, without touching the staging directory, when `expected_sha256` is
// empty or does not match the file as it is now.
void extract_verified_update(const std::filesystem::path& archive, std::string_view expected_sha256,
                             const std::filesystem::path& staging);

// Writes `_updater.bat` (CR LF lines, UTF-8 without byte-order mark) into
// `app_dir` for the executable `exe_name` and the staging directory's last
// component, replacing an earlier file; returns its path. Throws
// std::invalid_argument for a name that the script could not quote safely.
std::filesystem::path generate_updater_bat(const std::filesystem::path& app_dir,
                                           const std::filesystem::path& staging,
                                           std::string_view exe_name = config::UPDATE_EXE_NAME);

// The same swap as a POSIX shell script, `_updater.sh`: waits until the process
// `pid` has ended, replaces the files, starts the new program and deletes itself.
std::filesystem::path generate_updater_sh(const std::filesystem::path& app_dir,
                                          const std::filesystem::path& staging,
                                          std::string_view exe_name, long pid);

// The executable name an update replaces on this system: UPDATE_EXE_NAME on
// Windows, the running program's file name elsewhere.
std::string default_update_exe_name();

// The script for this system: the batch file on Windows, the shell script for
// this process elsewhere.
std::filesystem::path write_updater_script(const std::filesystem::path& app_dir,
                                           const std::filesystem::path& staging,
                                           std::string_view exe_name);

// Verifies the archive against `expected_sha256`, unpacks it into `staging` and
// writes the updater script; returns the script's path. Throws UpdateError
// without touching the staging directory when the digest is missing or does not
// match.
std::filesystem::path stage_update(const std::filesystem::path& archive,
                                   std::string_view expected_sha256,
                                   const std::filesystem::path& app_dir,
                                   const std::filesystem::path& staging, std::string_view exe_name);

// Starts the updater script detached, with `app_dir` as its working directory;
// the caller then closes the program. False when the script could not be started.
bool start_updater(const std::filesystem::path& script, const std::filesystem::path& app_dir);

}  // namespace domain_quorvel::reports
