#pragma once
// Helpers shared by the tests: temporary directories, environment overrides
// and consoles that write into a string.

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/console/console.hpp"

namespace dq_test {

// A fresh directory removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes a file below the directory and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Sets (or unsets, with nullopt) an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string key, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string key_;
    std::optional<std::string> old_;
};

// A console whose output collects in a string; plain text unless `color`.
class CaptureConsole {
public:
    explicit CaptureConsole(int width = 80, bool color = false, std::string input = {},
                            bool terminal = false);
    domain_quorvel::console::Console& console() { return console_; }
    operator domain_quorvel::console::Console&() { return console_; }  // NOLINT
    const std::string& text() const { return *out_; }
    void clear() { out_->clear(); }

private:
    std::shared_ptr<std::string> out_;
    std::istringstream in_;
    domain_quorvel::console::Console console_;
};

std::string read_file(const std::filesystem::path& path);

// What a child process gave back: its exit status (-1 when it did not exit by
// itself) and the text it handed over.
struct ChildResult {
    int status = -1;
    std::string text;
};

// Runs `body` in a child process that cannot write to `folder` or to the files in
// it, as a user meets a read-only data folder. A test running as root (which
// permission bits do not bind) has the child run as the user "nobody"; any other
// user has the write permissions of the folder and its files taken away while
// the child runs. `body` returns the child's exit status and its text. nullopt
// when the child could not be made to lose write access.
std::optional<ChildResult> run_without_write_access(const std::filesystem::path& folder,
                                                    const std::function<ChildResult()>& body);

// True when `part` occurs in `text`.
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace dq_test
