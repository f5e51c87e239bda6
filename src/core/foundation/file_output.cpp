#include "core/foundation/file_output.hpp"

#include <fmt/format.h>

#include <atomic>
#include <utility>

#include "core/foundation/platform/platform.hpp"

namespace domain_quorvel::file_output {
namespace {

namespace fs = std::filesystem;

// Links followed at most, as the system does before it gives up with ELOOP.
constexpr int MAX_LINKS = 40;

std::atomic<unsigned> temp_counter{0};

[[noreturn]] void throw_error(const fs::path& target, std::string_view reason, std::error_code ec) {
    throw FileWriteError(fmt::format("Cannot write {}: {}", platform::path_text(target), reason),
                         target, ec);
}

// The name a symbolic link leads to, link after link, for a target that does
// not exist yet (a link to a file still to be made).
fs::path follow_links(fs::path path) {
    for (int i = 0; i < MAX_LINKS; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// The folder a new file goes into must exist: nothing is created on the way.
void check_folder(const fs::path& target, const fs::path& file) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    if (st.type() == fs::file_type::not_found) {
        throw_error(target,
                    fmt::format("the folder {} does not exist", platform::path_text(folder)),
                    std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (ec) throw_error(target, ec.message(), ec);
    if (!fs::is_directory(st)) {
        throw_error(target, fmt::format("{} is not a folder", platform::path_text(folder)),
                    std::make_error_code(std::errc::not_a_directory));
    }
}

}  // namespace

FileWriteError::FileWriteError(std::string message, const fs::path& path, std::error_code ec)
    : fs::filesystem_error(message, path, ec), message_(std::move(message)) {}

OutputFile::OutputFile(fs::path target, WriteOptions options) : target_(std::move(target)) {
    std::error_code ec;
    const fs::file_status st = fs::status(target_, ec);
    bool write_through = false;
    if (st.type() == fs::file_type::not_found) {
        final_ = follow_links(target_);
        check_folder(target_, final_);
    } else if (ec) {
        throw_error(target_, ec.message(), ec);
    } else if (!fs::is_regular_file(st)) {
        write_through = true;  // a device, a pipe, a socket; a folder fails at open
    } else {
        // A regular file, perhaps behind links: replace the file itself. A name the
        // system resolves to no path of its own (standard output redirected to a
        // deleted file, say) is written through.
        final_ = fs::canonical(target_, ec);
        if (ec || !fs::equivalent(final_, target_, ec) || ec) {
            write_through = true;
        } else {
            // Replacing needs the right to write the file, not only its folder.
            std::error_code probe;
            const int fd = platform::open_for_writing(final_, probe);
            if (fd < 0) throw_error(target_, probe.message(), probe);
            platform::close_file(fd, probe);
            keep_mode_ = st.permissions() & fs::perms::mask;
        }
    }

    if (write_through) {
        final_ = target_;
        fd_ = platform::open_for_writing(target_, ec);
        if (fd_ < 0) fail(ec);
        return;
    }

    // The temporary file starts private; a replaced file's mode is put on it at commit.
    const unsigned mode =
        keep_mode_ ? 0600u : static_cast<unsigned>(options.new_file_mode & fs::perms::mask);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = final_;
        temp += fmt::format(".{}-{}.tmp", platform::current_process_id(), temp_counter++);
        ec.clear();
        fd_ = platform::create_new_file(temp, mode, ec);
        if (fd_ >= 0) {
            temp_ = std::move(temp);
            return;
        }
        if (ec != std::errc::file_exists) break;
    }
    fail(ec);
}

OutputFile::~OutputFile() {
    if (!committed_) discard();
}

void OutputFile::discard() noexcept {
    std::error_code ec;
    if (fd_ >= 0) platform::close_file(fd_, ec);
    fd_ = -1;
    if (!temp_.empty()) fs::remove(temp_, ec);
    temp_.clear();
}

void OutputFile::fail(std::error_code ec) {
    discard();
    committed_ = true;  // nothing left to do
    throw_error(target_, ec.message(), ec);
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) return;
    std::error_code ec;
    if (!platform::write_all(fd_, bytes.data(), bytes.size(), ec)) fail(ec);
}

void OutputFile::commit() {
    if (committed_ || fd_ < 0) return;
    std::error_code ec;
    if (temp_.empty()) {
        const int fd = std::exchange(fd_, -1);
        if (!platform::close_file(fd, ec)) fail(ec);
        committed_ = true;
        return;
    }
    if (keep_mode_) platform::copy_owner(fd_, final_);
    if (!platform::sync_file(fd_, ec)) fail(ec);
    const int fd = std::exchange(fd_, -1);
    if (!platform::close_file(fd, ec)) fail(ec);
    if (keep_mode_) {
        fs::permissions(temp_, *keep_mode_, fs::perm_options::replace, ec);
        if (ec) fail(ec);
    }
    fs::rename(temp_, final_, ec);
    if (ec) fail(ec);
    temp_.clear();
    committed_ = true;
}

void write_file(const fs::path& target, std::string_view bytes, WriteOptions options) {
    OutputFile file(target, options);
    file.write(bytes);
    file.commit();
}

}  // namespace domain_quorvel::file_output
