#pragma once
// The few things that differ between Linux and Windows live behind these functions.
// Everything else in the program uses portable libraries only.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace domain_quorvel::platform {

// Absolute path of the running executable (empty when it cannot be found).
std::filesystem::path executable_path();

// A path from UTF-8 text and back, the same on every system (a narrow string
// means the ANSI code page on Windows).
inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}
inline std::string path_text(const std::filesystem::path& p) {
    auto u8 = p.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

// True when the stream (0 = stdin, 1 = stdout, 2 = stderr) is an interactive terminal.
bool is_terminal(int fd);

// Column count of the terminal behind the stream, when it is one.
std::optional<int> terminal_columns(int fd);

// Lets the terminal interpret ANSI escape sequences (a no-op where they always work).
void enable_ansi_escapes();

// True when the current user may create files in the directory.
bool is_writable_directory(const std::filesystem::path& dir);

// The per-user data directory for applications (XDG_DATA_HOME, %LOCALAPPDATA%).
std::filesystem::path user_data_directory();

// Opens an address in the user's web browser; false when no browser could be started.
bool open_in_browser(const std::string& url);

// Loads a shared library by file name (the first of the names that loads);
// nullptr when none does. Libraries that only some commands need are loaded on
// first use, which keeps start-up fast.
void* load_library(std::initializer_list<const char*> names);
// The address of a symbol of a loaded library, or nullptr.
void* library_symbol(void* library, const char* name);

// The operating system's identifier of the running process.
long current_process_id();

// Starts a script file with the system's command interpreter (cmd.exe /c on
// Windows, /bin/sh elsewhere) in `working_dir`, detached from this process and
// without a console window, and returns at once. False when it could not be started.
bool start_script(const std::filesystem::path& script, const std::filesystem::path& working_dir);

// Sets or removes a process environment variable.
void set_environment(const std::string& key, const std::string& value, bool overwrite = true);
void unset_environment(const std::string& key);

}  // namespace domain_quorvel::platform
