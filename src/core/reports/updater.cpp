/*
 * Checks for, downloads, verifies and installs updates of the program. check_for_update fetches a
 * JSON manifest and returns it only when its version is above the running one. download_update
 * streams the archive to a file, such as the one UpdateDownloadFolder names inside its private
 * temporary directory. stage_update checks the file's SHA-256 with libcrypto, unpacks it with
 * libzip into a staging directory under size and entry limits, and writes a platform script.
 * start_updater launches that script, which waits for this process to end, copies the staged files
 * over the application directory and restarts the program. libcrypto and libzip are resolved once,
 * on first use, into tables of function pointers held in function-local statics.
 */
#include "core/reports/updater.hpp"

#include <openssl/evp.h>
#include <zip.h>

#ifndef _WIN32
#include <stdlib.h>  // mkdtemp
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/foundation/json_input.hpp"
#include "core/foundation/log.hpp"
#include "core/net/http_client.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"

namespace domain_quorvel::reports {
namespace {

using platform::path_text;
using platform::utf8_path;

namespace fs = std::filesystem;

// Calls through this pointer, written logger(), reach the logger registered under the updater's
// name.
constexpr auto logger = &log::named<"domain_quorvel.updater">;

// ---- Libraries loaded on first use -------------------------------------------
// libcrypto and libzip are large and only the update needs them, so, like
// libcurl, they are loaded when first asked for rather than at start-up.

template <class Fn>
bool bind(void* library, Fn& fn, const char* name) {
    // The symbol address is cast to the exact pointer type of the table field. A false return lets
    // the && chains in the loaders stop at the first missing symbol.
    fn = reinterpret_cast<Fn>(platform::library_symbol(library, name));
    return fn != nullptr;
}

// Only the libcrypto entry points that file_sha256 needs; loaded is true only when every pointer
// was bound.
struct CryptoLibrary {
    EVP_MD_CTX* (*md_ctx_new)() = nullptr;
    void (*md_ctx_free)(EVP_MD_CTX*) = nullptr;
    const EVP_MD* (*sha256)() = nullptr;
    int (*digest_init)(EVP_MD_CTX*, const EVP_MD*, ENGINE*) = nullptr;
    int (*digest_update)(EVP_MD_CTX*, const void*, size_t) = nullptr;
    int (*digest_final)(EVP_MD_CTX*, unsigned char*, unsigned int*) = nullptr;
    bool loaded = false;
};

const CryptoLibrary& crypto() {
    // The lambda runs once, on the first call. Its result, failed or not, is kept for the life of
    // the process, so a missing library is never looked for again.
    static const CryptoLibrary lib = [] {
        CryptoLibrary l;
        void* h = platform::load_library({"libcrypto.so.3", "libcrypto.so.1.1", "libcrypto.so",
                                          "libcrypto-3-x64.dll", "libcrypto-3.dll",
                                          "libcrypto-1_1-x64.dll"});
        // && short-circuits, so after the first missing symbol the remaining pointers stay null
        // and loaded stays false.
        l.loaded = h && bind(h, l.md_ctx_new, "EVP_MD_CTX_new") &&
                   bind(h, l.md_ctx_free, "EVP_MD_CTX_free") && bind(h, l.sha256, "EVP_sha256") &&
                   bind(h, l.digest_init, "EVP_DigestInit_ex") &&
                   bind(h, l.digest_update, "EVP_DigestUpdate") &&
                   bind(h, l.digest_final, "EVP_DigestFinal_ex");
        return l;
    }();
    if (!lib.loaded) {
        // A plain runtime_error; extract_verified_update turns it into an UpdateError when it
        // escapes from the digest.
        throw std::runtime_error(
            "SHA-256 is unavailable: the OpenSSL crypto library could not be loaded");
    }
    return lib;
}

struct ZipLibrary {
    zip_source_t* (*source_file_create)(const char*, zip_uint64_t, zip_int64_t,
                                        zip_error_t*) = nullptr;
    // Windows paths are wide; libzip has a source for them there.
    zip_source_t* (*source_win32w_create)(const wchar_t*, zip_uint64_t, zip_int64_t,
                                          zip_error_t*) = nullptr;
    zip_t* (*open_from_source)(zip_source_t*, int, zip_error_t*) = nullptr;
    void (*source_free)(zip_source_t*) = nullptr;
    void (*discard)(zip_t*) = nullptr;
    zip_int64_t (*get_num_entries)(zip_t*, zip_flags_t) = nullptr;
    const char* (*get_name)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
    int (*get_external_attributes)(zip_t*, zip_uint64_t, zip_flags_t, zip_uint8_t*,
                                   zip_uint32_t*) = nullptr;
    int (*stat_index)(zip_t*, zip_uint64_t, zip_flags_t, zip_stat_t*) = nullptr;
    zip_file_t* (*fopen_index)(zip_t*, zip_uint64_t, zip_flags_t) = nullptr;
    zip_int64_t (*fread)(zip_file_t*, void*, zip_uint64_t) = nullptr;
    int (*fclose)(zip_file_t*) = nullptr;
    const char* (*strerror)(zip_t*) = nullptr;
    const char* (*file_strerror)(zip_file_t*) = nullptr;
    void (*error_init)(zip_error_t*) = nullptr;
    const char* (*error_strerror)(zip_error_t*) = nullptr;
    void (*error_fini)(zip_error_t*) = nullptr;
    bool loaded = false;
};

const ZipLibrary& libzip() {
    static const ZipLibrary lib = [] {
        ZipLibrary l;
        void* h = platform::load_library(
            {"libzip.so.5", "libzip.so.4", "libzip.so", "libzip.dll", "zip.dll", "libzip-5.dll"});
        // The wide-path source is required only on Windows. Elsewhere it stays null, which is
        // harmless because the wchar_t overload of zip_source_for is only chosen where native
        // paths are wide.
        l.loaded = h &&
                   (!platform::IS_WINDOWS ||
                    bind(h, l.source_win32w_create, "zip_source_win32w_create")) &&
                   bind(h, l.source_file_create, "zip_source_file_create") &&
                   bind(h, l.open_from_source, "zip_open_from_source") &&
                   bind(h, l.source_free, "zip_source_free") && bind(h, l.discard, "zip_discard") &&
                   bind(h, l.get_num_entries, "zip_get_num_entries") &&
                   bind(h, l.get_name, "zip_get_name") &&
                   bind(h, l.get_external_attributes, "zip_file_get_external_attributes") &&
                   bind(h, l.stat_index, "zip_stat_index") &&
                   bind(h, l.fopen_index, "zip_fopen_index") && bind(h, l.fread, "zip_fread") &&
                   bind(h, l.fclose, "zip_fclose") && bind(h, l.strerror, "zip_strerror") &&
                   bind(h, l.file_strerror, "zip_file_strerror") &&
                   bind(h, l.error_init, "zip_error_init") &&
                   bind(h, l.error_strerror, "zip_error_strerror") &&
                   bind(h, l.error_fini, "zip_error_fini");
        return l;
    }();
    if (!lib.loaded)
        throw UpdateError("Cannot unpack the update: the libzip library could not be loaded");
    return lib;
}

// A libzip source for the archive: a narrow path on POSIX systems, a wide one on
// Windows (the overload follows the system's native path characters).
[[maybe_unused]] zip_source_t* zip_source_for(const ZipLibrary& lib, const char* path,
                                              zip_error_t* error) {
    // Offset 0 and length -1 make libzip read the whole file.
    return lib.source_file_create(path, 0, -1, error);
}
[[maybe_unused]] zip_source_t* zip_source_for(const ZipLibrary& lib, const wchar_t* path,
                                              zip_error_t* error) {
    return lib.source_win32w_create(path, 0, -1, error);
}

// ---- Helpers ----------------------------------------------------------------------

using strings::ascii_lower;
using strings::strip;

// The last component of a directory path, also when it ends in a separator.
std::string last_component(const fs::path& dir) {
    fs::path p = dir;
    // A trailing separator gives an empty filename, so the loop climbs one level: "/tmp/stage/"
    // yields "stage". The parent_path() != p test stops at a root such as "/", whose parent is
    // itself.
    while (!p.empty() && p.filename().empty() && p.has_parent_path() && p.parent_path() != p) {
        p = p.parent_path();
    }
    return path_text(p.filename());
}

// A file name that the updater scripts can hold inside quotes: no separators, no
// quotes, no '%' (expanded by cmd even inside quotes), nothing Windows forbids.
void require_plain_name(std::string_view name, std::string_view what) {
    // Spaces and non-ASCII bytes pass: "Domain Quorvel.exe" is accepted, while "a%b", "..", or any
    // name holding a control byte or DEL is refused.
    bool ok = !name.empty() && name != "." && name != "..";
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f ||
            std::string_view("\"%'/\\:*?<>|").find(c) != std::string_view::npos) {
            ok = false;
        }
    }
    if (!ok) {
        throw std::invalid_argument(
            fmt::format("The {} \"{}\" cannot be used in the updater script", what, name));
    }
}

void write_file_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(fmt::format("Cannot write {}", path_text(path)));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A write error can stay buffered until close(), so the stream is checked again after closing.
    if (!out) throw std::runtime_error(fmt::format("Cannot write {}", path_text(path)));
}

// The parts of an archive entry's name that stay inside the staging directory.
std::vector<std::string> safe_components(std::string_view name) {
    std::vector<std::string> parts;
    size_t start = 0;
    bool first = true;
    // The <= bound lets a trailing separator or an empty name produce one final empty part, which
    // is then dropped. When no separator is left, end becomes size() and start moves past it,
    // ending the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // A drive letter ("C:") at the front of the name.
        if (first && part.size() >= 2 && part[1] == ':' &&
            std::isalpha(static_cast<unsigned char>(part[0]))) {
            // first stays true across leading empty parts, so "/C:x" also loses its drive prefix.
            part.remove_prefix(2);
        }
        if (!part.empty()) first = false;
        // ".." is dropped rather than climbing a level. For example "C:\..\x/./y" gives ["x", "y"]
        // and "a/../b" gives ["a", "b"], so no result can point above the staging directory.
        if (!part.empty() && part != "." && part != "..") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

constexpr zip_uint32_t UNIX_TYPE_MASK = 0170000;
constexpr zip_uint32_t UNIX_REGULAR = 0100000;
constexpr zip_uint32_t UNIX_DIRECTORY = 0040000;
constexpr zip_uint32_t UNIX_SYMLINK = 0120000;

// "1 GiB", "300 MiB", "12345 bytes".
std::string size_text(std::uint64_t bytes) {
    // Units are used only for exact multiples: 1073741824 gives "1 GiB", 314572800 gives "300
    // MiB", and 1500000 gives "1500000 bytes". Zero fails both tests and gives "0 bytes".
    if (bytes >= (1u << 30) && bytes % (1u << 30) == 0) return fmt::format("{} GiB", bytes >> 30);
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
    return fmt::format("{} bytes", bytes);
}

// Returns the error rather than throwing it, so both limit checks in extract_update can throw the
// same message.
UpdateError unpacks_too_much(const ExtractLimits& limits) {
    return UpdateError(
        fmt::format("The update archive unpacks to more than {}; it was not installed",
                    size_text(limits.max_unpacked_bytes)));
}

}  // namespace

// ---- Versions and the manifest ---------------------------------------------------

Version parse_version(std::string_view text) {
    // Any unreadable piece makes the whole result {0, 0, 0}. " 1 . 2 .10" gives [1, 2, 10], while
    // "1.2.x", "1..2" and "3rc1" give {0, 0, 0}.
    const Version unreadable{0, 0, 0};
    text = strip(text);
    Version out;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        std::string_view piece = strip(text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        // std::from_chars refuses a leading '+', so one is removed here. "++3" still begins with
        // '+' after that and is refused.
        if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
        if (piece.empty() || piece.front() == '+') return unreadable;
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // The whole piece must be digits: trailing text leaves end short, and a value beyond int64
        // sets result_out_of_range. A leading '-' is accepted by from_chars, so "1.-2" gives [1,
        // -2].
        if (ec != std::errc() || end != piece.data() + piece.size()) return unreadable;
        out.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

std::optional<nlohmann::json> newer_manifest(std::string_view running, std::string_view body) {
    nlohmann::json manifest;
    try {
        // The parser refuses text that is not UTF-8, and nesting past its limit.
        manifest = json_input::parse(body, "the update manifest");
    } catch (const json_input::JsonInputError& e) {
        // Parse errors become UpdateError, so callers handle a single error type for a bad
        // manifest.
        throw UpdateError(e.what());
    }
    if (!manifest.is_object()) throw UpdateError("the update manifest is not a JSON object");

    Version published{0, 0, 0};
    if (auto it = manifest.find("version"); it != manifest.end()) {
        // A version that is not a text cannot be read either.
        published = it->is_string() ? parse_version(it->get<std::string>()) : Version{0, 0, 0};
    }
    // The comparison is strict: a manifest for the running version itself yields nullopt.
    if (published > parse_version(running)) return manifest;
    return std::nullopt;
}

std::optional<nlohmann::json> check_for_update(std::string_view running, const std::string& address,
                                               CancelToken cancel) {
    // Every failure leaves as an UpdateError and is logged at debug level.
    try {
        net::HttpRequest request;
        request.url = address;
        request.cancel = cancel;
        request.timeout = UPDATE_CHECK_TIMEOUT;
        request.headers = {{"User-Agent", std::string(UPDATER_USER_AGENT)}};
        // The HTTP layer is told to stop reading a manifest body past MAX_MANIFEST_BYTES.
        request.max_body_bytes = MAX_MANIFEST_BYTES;
        request.what = "the update manifest";
        net::HttpResponse response = net::send(request);
        if (response.status >= 400) {
            throw UpdateError(fmt::format("HTTP {} from {}", response.status, address));
        }
        return newer_manifest(running, response.body);
    } catch (const std::exception& e) {
        logger().debug("Update check failed: {}", e.what());
        // UpdateErrors thrown inside this try, such as the HTTP status at 279 or a manifest error,
        // pass through unchanged; any other exception is wrapped with its message.
        if (dynamic_cast<const UpdateError*>(&e)) throw;
        throw UpdateError(e.what());
    }
}

// ---- Download ------------------------------------------------------------------------

bool download_update(const std::string& address, const fs::path& destination,
                     const DownloadProgress& progress, CancelToken cancel,
                     std::string* failure_reason) {
    // Reports failure through the return value and failure_reason instead of throwing. The
    // destination is opened only when the first body bytes arrive, so an error status never
    // creates or truncates it.
    std::ofstream out;
    bool opened = false;
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    std::string chunk;
    chunk.reserve(DOWNLOAD_CHUNK_SIZE);
    // Carries the receiver's reason out of net::send, which reports an aborted transfer as an
    // HttpError of its own.
    std::string failure;  // why the receiver stopped the transfer

    auto open_destination = [&](const net::HttpResponse& head) {
        total = 0;
        if (auto it = head.headers.find("content-length"); it != head.headers.end()) {
            std::string_view text = strip(it->second);
            // Strict parsing: an empty value, "12a" or a negative number is refused. A missing
            // header leaves total at 0 for the progress callback.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), total);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
                throw std::runtime_error(
                    fmt::format("malformed Content-Length \"{}\"", it->second));
            }
        }
        out.open(destination, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(fmt::format("cannot write {}", path_text(destination)));
        opened = true;
    };
    // Progress is reported once per flushed chunk, with the running byte count and the announced
    // total.
    auto flush = [&] {
        if (chunk.empty()) return;
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!out) throw std::runtime_error(fmt::format("cannot write {}", path_text(destination)));
        written += chunk.size();
        chunk.clear();
        if (progress) progress(written, total);
    };

    try {
        net::HttpRequest request;
        request.url = address;
        request.cancel = cancel;
        request.headers = {{"User-Agent", std::string(UPDATER_USER_AGENT)}};
        request.timeout = std::chrono::milliseconds{0};
        request.stall_timeout = UPDATE_DOWNLOAD_TIMEOUT;
        request.follow_redirects = true;
        // Pieces arrive in whatever sizes the connection delivers; they are written
        // out in whole chunks so that progress comes at a steady pace.
        request.on_chunk = [&](std::string_view piece, const net::HttpResponse& head) {
            // Exceptions become a false return plus a recorded reason, so the transfer is stopped
            // through the callback's return value.
            try {
                if (head.status >= 400) {
                    failure = fmt::format("HTTP {} from {}", head.status, address);
                    return false;
                }
                if (!opened) open_destination(head);
                while (!piece.empty()) {
                    // If the chunk size were 64 KiB and the chunk held 60 KiB, a 10 KiB piece
                    // would add 4 KiB, flush, then start a new chunk with the remaining 6 KiB.
                    size_t take = std::min(piece.size(), DOWNLOAD_CHUNK_SIZE - chunk.size());
                    chunk.append(piece.substr(0, take));
                    piece.remove_prefix(take);
                    if (chunk.size() == DOWNLOAD_CHUNK_SIZE) flush();
                }
                return true;
            } catch (const std::exception& e) {
                failure = e.what();
                return false;
            }
        };
        net::HttpResponse response;
        try {
            response = net::send(request);
        } catch (const net::HttpError&) {
            // The receiver's own reason, such as an HTTP status or a write error, replaces the
            // generic abort error.
            if (!failure.empty()) throw std::runtime_error(failure);
            throw;
        }
        if (response.status >= 400) {
            throw std::runtime_error(fmt::format("HTTP {} from {}", response.status, address));
        }
        // With an empty body the chunk callback is never called, so the file is created here from
        // the final response's headers.
        if (!opened) open_destination(response);  // an empty body
        // Writes the last partial chunk, so the final progress call reports every byte.
        flush();
        out.close();
        if (!out) throw std::runtime_error(fmt::format("cannot write {}", path_text(destination)));
        return true;
    } catch (const std::exception& e) {
        logger().error("Download failed: {}", e.what());
        if (failure_reason) *failure_reason = e.what();
        return false;
    }
}

// ---- Digest ----------------------------------------------------------------------------

std::string file_sha256(const fs::path& path) {
    // crypto() comes first, so a missing library is reported before the file is opened.
    const CryptoLibrary& lib = crypto();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("Cannot read {}", path_text(path)));
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(lib.md_ctx_new(), lib.md_ctx_free);
    if (!ctx || lib.digest_init(ctx.get(), lib.sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 could not be started");
    }
    std::vector<char> buffer(HASH_CHUNK_SIZE);
    // At end of file read() sets failbit but still fills gcount with the last partial block, which
    // is hashed before the loop ends. bad() then separates a read error from a normal end.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize n = in.gcount();
        if (n > 0 && lib.digest_update(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) {
            throw std::runtime_error("SHA-256 failed");
        }
    }
    if (in.bad()) throw std::runtime_error(fmt::format("Cannot read {}", path_text(path)));
    // 64 bytes leaves room for any digest; SHA-256 fills 32 of them, which gives 64 hex
    // characters.
    std::array<unsigned char, 64> digest{};
    unsigned int length = 0;
    if (lib.digest_final(ctx.get(), digest.data(), &length) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

bool verify_sha256(const fs::path& path, std::string_view expected) {
    // Only letter case is made equal, since file_sha256 is already lowercase. An uppercase digest
    // matches, but surrounding spaces do not.
    return file_sha256(path) == ascii_lower(expected);
}

// ---- The download folder --------------------------------------------------------------

UpdateDownloadFolder::UpdateDownloadFolder() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        throw UpdateError(fmt::format("No temporary directory for the update: {}", ec.message()));
#ifdef _WIN32
    // The user's own temporary directory is private to them already; the name only
    // has to be new.
    std::random_device random;
    // Up to 100 tries, each with 64 random bits. create_directory returns false for a name that
    // already exists, so an existing directory is never taken over.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        fs::path candidate =
            temp / fmt::format("domainquorvel-update-{:08x}{:08x}", random(), random());
        if (fs::create_directory(candidate, ec)) path_ = candidate;
    }
    if (path_.empty()) throw UpdateError("Cannot create a folder for the update download");
#else
    std::string pattern = path_text(temp / "domainquorvel-update-XXXXXX");
    // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then holds the path of the
    // directory it created.
    if (::mkdtemp(pattern.data()) == nullptr) {  // mode 0700
        throw UpdateError(fmt::format("Cannot create a folder for the update download in {}: {}",
                                      path_text(temp), std::strerror(errno)));
    }
    path_ = pattern;
#endif
}

UpdateDownloadFolder::~UpdateDownloadFolder() {
    std::error_code ec;
    // Removes the downloaded archive and anything else in the folder. The error_code form keeps
    // the destructor from throwing.
    fs::remove_all(path_, ec);
}

fs::path UpdateDownloadFolder::archive() const { return path_ / std::string(UPDATE_ARCHIVE_NAME); }

// ---- Unpacking ---------------------------------------------------------------------------

void extract_update(const fs::path& archive, const fs::path& staging, const ExtractLimits& limits) {
    // Loading libzip first means a missing library is reported as an UpdateError before any file
    // is touched.
    const ZipLibrary& lib = libzip();

    zip_error_t error;
    lib.error_init(&error);
    // The overload is picked by the type of archive.c_str(): char on POSIX systems, wchar_t on
    // Windows.
    zip_source_t* source = zip_source_for(lib, archive.c_str(), &error);
    zip_t* za = source ? lib.open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        // If opening fails, the source still belongs to the caller and is freed here. Once opened,
        // the archive owns the source, and discard releases both.
        if (source) lib.source_free(source);
        std::string detail = lib.error_strerror(&error);
        lib.error_fini(&error);
        throw UpdateError(
            fmt::format("Cannot open the update archive {}: {}", path_text(archive), detail));
    }
    lib.error_fini(&error);
    std::unique_ptr<zip_t, void (*)(zip_t*)> owner(za, lib.discard);

    // What the archive's directory announces is checked before anything is written;
    // what actually comes out is counted again below, as a directory can lie.
    const zip_int64_t count = lib.get_num_entries(za, 0);
    // A negative count is libzip's error signal.
    if (count < 0) throw UpdateError(fmt::format("Damaged update archive: {}", lib.strerror(za)));
    if (static_cast<std::uint64_t>(count) > limits.max_entries) {
        throw UpdateError(
            fmt::format("The update archive has {} entries, more than {}; it was not installed",
                        count, limits.max_entries));
    }
    std::uint64_t announced = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (lib.stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_SIZE) != 0) {
            // Each announced size is capped at the limit plus one before adding, so the sum cannot
            // overflow. With a 1 GiB limit, an entry claiming 2^64-1 bytes adds 1 GiB + 1 and
            // throws at once. Entries without a known size are left to the byte count below.
            announced += std::min<std::uint64_t>(st.size, limits.max_unpacked_bytes + 1);
            if (announced > limits.max_unpacked_bytes) throw unpacks_too_much(limits);
        }
    }

    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at the staging path is also found.
    // remove_all then removes the link, not its target.
    if (fs::exists(fs::symlink_status(staging, ec))) fs::remove_all(staging);
    fs::create_directories(staging);
    try {
        // A single count covers all entries, so the limit holds for the whole archive and not for
        // each file.
        std::uint64_t unpacked = 0;
        std::vector<char> buffer(DOWNLOAD_CHUNK_SIZE);
        for (zip_int64_t i = 0; i < count; ++i) {
            auto index = static_cast<zip_uint64_t>(i);
            const char* raw_name = lib.get_name(za, index, 0);  // UTF-8 (guessed for old archives)
            if (!raw_name)
                throw UpdateError(fmt::format("Damaged update archive: {}", lib.strerror(za)));
            std::string_view name(raw_name);

            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            lib.get_external_attributes(za, index, 0, &opsys, &attributes);
            // Archives from other systems yield mode 0, which means no type and no execute bit.
            const zip_uint32_t unix_mode = opsys == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
            const zip_uint32_t type = unix_mode & UNIX_TYPE_MASK;
            // Archives from other systems carry no type: a name ending in a separator
            // is a directory, anything else a file.
            if (type != 0 && type != UNIX_REGULAR && type != UNIX_DIRECTORY) {
                logger().warning("Skipped {} in the update archive: {}",
                                 type == UNIX_SYMLINK ? "a symbolic link" : "a special file", name);
                continue;
            }

            std::vector<std::string> parts = safe_components(name);
            // Names made only of separators, dots or a drive letter have nothing left to create.
            if (parts.empty()) continue;
            fs::path target = staging;
            for (const auto& part : parts) target /= utf8_path(part);

            const bool is_directory =
                type == UNIX_DIRECTORY || name.back() == '/' || name.back() == '\\';
            if (is_directory) {
                fs::create_directories(target);
                continue;
            }
            // The parent directory is created here because an archive need not list a file's
            // directory, or may list it after the file.
            fs::create_directories(target.parent_path());

            zip_file_t* entry = lib.fopen_index(za, index, 0);
            if (!entry) {
                throw UpdateError(fmt::format("Cannot read {} from the update archive: {}", name,
                                              lib.strerror(za)));
            }
            std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry_owner(entry, lib.fclose);
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            if (!out) throw UpdateError(fmt::format("Cannot write {}", path_text(target)));
            while (true) {
                zip_int64_t n = lib.fread(entry, buffer.data(), buffer.size());
                if (n < 0) {
                    throw UpdateError(fmt::format("Cannot read {} from the update archive: {}",
                                                  name, lib.file_strerror(entry)));
                }
                if (n == 0) break;
                unpacked += static_cast<std::uint64_t>(n);
                // Checked before writing, so the read that crosses the limit is never written.
                // With a 100-byte limit, reads of 60 and 50 bytes throw once the total reaches
                // 110.
                if (unpacked > limits.max_unpacked_bytes) throw unpacks_too_much(limits);
                out.write(buffer.data(), static_cast<std::streamsize>(n));
                if (!out) throw UpdateError(fmt::format("Cannot write {}", path_text(target)));
            }
            out.close();
            if (!out) throw UpdateError(fmt::format("Cannot write {}", path_text(target)));
            // Whatever the archive says, a file is the owner's to change and nobody
            // else's: executable where the archive marks it so, never set-user-ID.
            if (!platform::IS_WINDOWS) {
                // Any execute bit gives 0755, otherwise 0644. replace discards set-user-ID,
                // set-group-ID, sticky and group or other write bits.
                const auto mode = (unix_mode & 0111) != 0 ? fs::perms(0755) : fs::perms(0644);
                fs::permissions(target, mode, fs::perm_options::replace);
            }
        }
    } catch (...) {
        fs::remove_all(staging, ec);
        throw;
    }
}

void extract_verified_update(const fs::path& archive, std::string_view expected_sha256,
                             const fs::path& staging) {
    // An empty digest is refused outright; the archive is never unpacked unchecked.
    if (expected_sha256.empty()) {
        throw UpdateError("The update has no SHA-256 digest; it cannot be installed");
    }
    bool matches = false;
    try {
        matches = verify_sha256(archive, expected_sha256);
    } catch (const std::exception& e) {
        throw UpdateError(fmt::format("The downloaded update cannot be read: {}", e.what()));
    }
    if (!matches) {
        throw UpdateError("SHA-256 verification failed; the update was not installed");
    }
    // Unpacking starts only after the digest has matched.
    extract_update(archive, staging);
}

// ---- Updater scripts -----------------------------------------------------------------------

fs::path generate_updater_bat(const fs::path& app_dir, const fs::path& staging,
                              std::string_view exe_name) {
    // The script names the staging directory by its last component, relative to the directory it
    // runs in. The staging directory is therefore expected to sit directly inside app_dir.
    const std::string stage = last_component(staging);
    require_plain_name(exe_name, "executable name");
    require_plain_name(stage, "staging directory");
    // The script polls tasklist once a second until no process with the executable's name remains.
    // It then removes _internal and the old executable, copies the staged files in, removes the
    // staging directory, starts the new executable and deletes itself. chcp 65001 switches the
    // console to UTF-8 to match the names written into the file.
    const std::array<std::string, 15> lines = {
        "@echo off",
        "chcp 65001 >nul",
        "echo Updating Domain Quorvel...",
        ":wait",
        fmt::format("tasklist /FI \"IMAGENAME eq {0}\" 2>NUL | find /I \"{0}\" >NUL", exe_name),
        "if not errorlevel 1 (",
        "    timeout /t 1 /nobreak >nul",
        "    goto wait",
        ")",
        "rmdir /s /q \"_internal\" 2>nul",
        fmt::format("del /f /q \"{}\" 2>nul", exe_name),
        fmt::format("xcopy /s /e /y \"{}\\*\" \".\" >nul", stage),
        fmt::format("rmdir /s /q \"{}\" 2>nul", stage),
        fmt::format("start \"\" \"{}\"", exe_name),
        "del \"%~f0\"",
    };
    std::string text;
    for (const auto& line : lines) {
        text += line;
        // cmd expects CRLF line endings.
        text += "\r\n";
    }
    fs::path path = app_dir / std::string(UPDATER_BAT_NAME);
    write_file_bytes(path, text);
    return path;
}

fs::path generate_updater_sh(const fs::path& app_dir, const fs::path& staging,
                             std::string_view exe_name, long pid) {
    const std::string stage = last_component(staging);
    require_plain_name(exe_name, "executable name");
    require_plain_name(stage, "staging directory");
    // Both names are free of quotes (checked above), so single quotes hold them literally.
    std::string text = fmt::format(
        "#!/bin/sh\n"
        "# Installs a staged update of Domain Quorvel once the running program has exited.\n"
        "cd \"$(dirname \"$0\")\" || exit 1\n"
        "echo \"Updating Domain Quorvel...\"\n"
        "while kill -0 {pid} 2>/dev/null; do\n"
        "    sleep 1\n"
        "done\n"
        "rm -rf '_internal'\n"
        "rm -f '{exe}'\n"
        "cp -R '{stage}'/. .\n"
        "rm -rf '{stage}'\n"
        "chmod +x './{exe}' 2>/dev/null\n"
        "'./{exe}' >/dev/null 2>&1 &\n"
        "rm -f \"$0\"\n",
        fmt::arg("pid", pid), fmt::arg("exe", exe_name), fmt::arg("stage", stage));
    fs::path path = app_dir / std::string(UPDATER_SH_NAME);
    write_file_bytes(path, text);
    return path;
}

std::string default_update_exe_name() {
    // On other systems the name of the running executable is used, falling back to a fixed name
    // when that path is unknown.
    if (platform::IS_WINDOWS) return std::string(config::UPDATE_EXE_NAME);
    fs::path exe = platform::executable_path();
    return exe.empty() ? std::string("domainquorvel") : path_text(exe.filename());
}

fs::path write_updater_script(const fs::path& app_dir, const fs::path& staging,
                              std::string_view exe_name) {
    if (platform::IS_WINDOWS) return generate_updater_bat(app_dir, staging, exe_name);
    return generate_updater_sh(app_dir, staging, exe_name, platform::current_process_id());
}

// The script is written only after verifying and unpacking succeed, so any failure there leaves no
// script behind.
fs::path stage_update(const fs::path& archive, std::string_view expected_sha256,
                      const fs::path& app_dir, const fs::path& staging, std::string_view exe_name) {
    extract_verified_update(archive, expected_sha256, staging);
    return write_updater_script(app_dir, staging, exe_name);
}

bool start_updater(const fs::path& script, const fs::path& app_dir) {
    // The script does its work only after this process has exited, since both scripts wait for it
    // first.
    bool started = platform::start_script(script, app_dir);
    if (!started) logger().error("Could not start the updater script {}", path_text(script));
    return started;
}

}  // namespace domain_quorvel::reports
