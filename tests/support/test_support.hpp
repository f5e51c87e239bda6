#pragma once
// Helpers shared by the tests: temporary directories, environment overrides
// and consoles that write into a string.

#include <filesystem>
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

// True when `part` occurs in `text`.
inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace dq_test
