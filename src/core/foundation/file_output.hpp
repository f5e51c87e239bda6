#pragma once
// Every file the program writes (reports, exports, the settings file) goes
// through here, so that writing one never destroys what is already there:
//
// - a new file, or an existing regular file, is written beside its place under a
//   temporary name and then renamed over it, so a failed or interrupted write
//   leaves the old file (or nothing) in place; a replaced file keeps its mode;
// - a symbolic link is followed: its target is written or replaced, the link stays;
// - anything else that exists under the name (a device such as /dev/stdout or
//   /dev/null, a named pipe) is opened and written through, as the shell's `>` does;
// - a folder that does not exist is an error naming it; no folder is created.
//
// Failures are FileWriteError, whose message names the file and the system's reason.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace domain_quorvel::file_output {

// A file that could not be written. what() is a sentence for the user:
// "Cannot write /dev/full: No space left on device".
class FileWriteError : public std::filesystem::filesystem_error {
public:
    FileWriteError(std::string message, const std::filesystem::path& path, std::error_code ec);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

struct WriteOptions {
    // Permission bits of a file that does not exist yet (the umask applies);
    // a replaced file keeps its own.
    std::filesystem::perms new_file_mode =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
        std::filesystem::perms::group_read | std::filesystem::perms::group_write |
        std::filesystem::perms::others_read | std::filesystem::perms::others_write;
};

// A file being written: the bytes go to a temporary file beside the target (or
// straight to a device or pipe) and reach the target's name at commit(). Dropped
// without commit(), it removes its temporary file and the target stays as it was.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path target, WriteOptions options = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // Flushes the bytes to the disk and puts the file in place.
    void commit();

    const std::filesystem::path& target() const { return target_; }

private:
    [[noreturn]] void fail(std::error_code ec);
    void discard() noexcept;

    std::filesystem::path target_;  // as the caller named it, for messages
    std::filesystem::path final_;   // where the bytes end up (a link's target)
    std::filesystem::path temp_;    // empty when writing through
    std::optional<std::filesystem::perms> keep_mode_;
    int fd_ = -1;
    bool committed_ = false;
};

// Writes `bytes` as the whole content of `target`, by the rules above.
void write_file(const std::filesystem::path& target, std::string_view bytes,
                WriteOptions options = {});

}  // namespace domain_quorvel::file_output
