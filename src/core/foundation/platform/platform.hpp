#pragma once
// The few things that differ between Linux and Windows live behind these functions.
// Everything else in the program uses portable libraries only.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace domain_quorvel::platform {

#ifdef _WIN32
inline constexpr bool IS_WINDOWS = true;
// The line end of text files the user may open in the system's editor.
inline constexpr std::string_view TEXT_NEWLINE = "\r\n";
#else
inline constexpr bool IS_WINDOWS = false;
inline constexpr std::string_view TEXT_NEWLINE = "\n";
#endif

// A moment as calendar fields, in the local time zone or in UTC.
std::tm local_time(std::time_t when);
std::tm utc_time(std::time_t when);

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
// True when the current user may write to the existing file.
bool is_writable_file(const std::filesystem::path& file);

// The per-user data directory for applications (XDG_DATA_HOME, %LOCALAPPDATA%).
std::filesystem::path user_data_directory();
// The per-user settings directory for applications (XDG_CONFIG_HOME, %APPDATA%).
std::filesystem::path user_config_directory();

// Opens an address in the user's web browser; false when no browser could be started.
bool open_in_browser(const std::string& url);

// Loads a shared library by file name (the first of the names that loads);
// nullptr when none does. Libraries that only some commands need are loaded on
// first use, which keeps start-up fast.
void* load_library(std::initializer_list<const char*> names);
// The address of a symbol of a loaded library, or nullptr.
void* library_symbol(void* library, const char* name);

// The name of a program file of this system ("domainquorvel-gui", or with ".exe").
std::string program_file_name(std::string_view name);

// Whether a window can be shown: on Linux a display server is named (DISPLAY or
// WAYLAND_DISPLAY) or Qt is told which platform to use (QT_QPA_PLATFORM).
bool has_display();

// Replaces the running program with `program`, given `args` after its name. It
// returns only when that fails, with the reason.
std::string replace_process(const std::filesystem::path& program,
                            const std::vector<std::string>& args);

// The operating system's identifier of the running process.
long current_process_id();

// Starts a script file with the system's command interpreter (cmd.exe /c on
// Windows, /bin/sh elsewhere) in `working_dir`, detached from this process and
// without a console window, and returns at once. False when it could not be started.
bool start_script(const std::filesystem::path& script, const std::filesystem::path& working_dir);

// Sets or removes a process environment variable.
void set_environment(const std::string& key, const std::string& value, bool overwrite = true);
void unset_environment(const std::string& key);
// Sets each variable that is not set yet, in one step however many there are
// (setenv one at a time takes time in the square of the count).
void add_to_environment(const std::vector<std::pair<std::string, std::string>>& entries);

// ---- Files the program writes ----------------------------------------------
// The few calls under file_output that differ between systems. Descriptors are
// -1 after a failure, with the reason in `ec`.

// Opens an existing file for writing without truncating it (a named pipe waits
// for its reader, as the shell's `>` does).
int open_for_writing(const std::filesystem::path& path, std::error_code& ec);
// Creates a file that must not exist yet, with the permission bits `mode` less
// the umask (Windows keeps only whether the owner may write).
int create_new_file(const std::filesystem::path& path, unsigned mode, std::error_code& ec);
// Writes every byte, however many calls that takes.
bool write_all(int fd, const char* data, std::size_t size, std::error_code& ec);
// Forces the bytes of a regular file to the disk.
bool sync_file(int fd, std::error_code& ec);
bool close_file(int fd, std::error_code& ec);
// Gives the open file the owner and group of `like` where the process may
// (as root); nothing happens otherwise, nor on Windows.
void copy_owner(int fd, const std::filesystem::path& like) noexcept;
// True when `path` names the very file, device or pipe behind standard output.
bool is_standard_output(const std::filesystem::path& path);

// The readable form of a C++ type name as typeid gives it ("std::runtime_error");
// the name as it is when it cannot be read.
std::string demangle(const char* type_name);

// ---- Ctrl-C ------------------------------------------------------------------
// The handler runs in the middle of whatever the program does (on Windows on a
// thread of its own): it may only use the calls below that say async-signal-safe.

// Calls `handler` each time the user presses Ctrl-C.
void on_interrupt(void (*handler)());

// Keeps Ctrl-C away from the calling thread, so that it reaches the thread that
// waits for it (a worker thread calls this first).
void block_interrupts_on_this_thread();

// Writes the bytes to a standard stream (1 or 2) at once, unbuffered; errors are
// ignored. Async-signal-safe.
void write_unbuffered(int fd, const char* data, std::size_t size) noexcept;

// Ends the process at once with `status`: no destructors, no exit handlers, no
// flushing. Async-signal-safe.
[[noreturn]] void exit_now(int status) noexcept;

// ---- Standard input that can be woken ----------------------------------------
// A wait for standard input that another thread or the Ctrl-C handler can end.

// Makes the wake-up channel; called once before the Ctrl-C handler is installed.
// False when it cannot be made: waits then end now and then by themselves.
bool enable_input_wakeup();

// Ends a wait_for_input in progress, or else the next one. Async-signal-safe.
void wake_input_wait() noexcept;

// Drops wake-ups that no wait has taken.
void clear_input_wakeups();

enum class InputWait {
    Ready,   // standard input has bytes, has ended or has failed: read_input tells
    Woken,   // wake_input_wait was called
    Again,   // neither (a signal, or the periodic end without a wake-up channel)
    Failed,  // the wait itself failed: treat as the end of input
};

// Waits until standard input can be read or the wait is woken.
InputWait wait_for_input();

// Reads at most `size` bytes of standard input: the count (> 0); 0 at the end of
// input or on an error; -1 when nothing came this time but more may (a signal
// interrupted the read).
long read_input(char* buffer, std::size_t size);

}  // namespace domain_quorvel::platform
