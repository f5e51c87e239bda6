// Windows flavour of the platform layer. Built only on Windows.
#include "core/foundation/platform/platform.hpp"

#include <io.h>
#include <process.h>
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace domain_quorvel::platform {

std::tm local_time(std::time_t when) {
    std::tm tm{};
    localtime_s(&tm, &when);
    return tm;
}

std::tm utc_time(std::time_t when) {
    std::tm tm{};
    gmtime_s(&tm, &when);
    return tm;
}

std::filesystem::path executable_path() {
    // Starts at MAX_PATH and doubles while the name fills the whole buffer, which is how
    // GetModuleFileNameW shows that it cut the name short.
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
        buf.resize(buf.size() * 2);
    }
}

bool is_terminal(int fd) { return _isatty(fd) != 0; }

std::optional<int> terminal_columns(int fd) {
    if (!is_terminal(fd)) return std::nullopt;
    // Any stream other than 2 is measured through the console behind standard output.
    HANDLE h = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(h, &info)) return std::nullopt;
    // This is the width of the visible window, not of the scroll buffer; both edges are inclusive,
    // hence the + 1.
    return static_cast<int>(info.srWindow.Right - info.srWindow.Left + 1);
}

void enable_ansi_escapes() {
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        DWORD mode = 0;
        // Only handles that are consoles accept the mode; a redirected stream fails GetConsoleMode
        // and is left as it is.
        if (GetConsoleMode(h, &mode)) SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    // Sets the UTF-8 output code page so that the program's UTF-8 text shows correctly in the
    // console.
    SetConsoleOutputCP(CP_UTF8);
}

bool is_writable_directory(const std::filesystem::path& dir) {
    return _waccess(dir.c_str(), 2) == 0;
}

bool is_writable_file(const std::filesystem::path& file) { return _waccess(file.c_str(), 2) == 0; }

std::filesystem::path user_data_directory() {
    if (const wchar_t* p = _wgetenv(L"LOCALAPPDATA"); p && *p) return p;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path user_config_directory() {
    if (const wchar_t* p = _wgetenv(L"APPDATA"); p && *p) return p;
    // Without APPDATA the data directory is used, and failing that, the temporary directory.
    return user_data_directory();
}

bool open_in_browser(const std::string& url) {
    // The first call measures the UTF-16 length including the terminator (input length -1), and
    // the second call converts into a buffer of that size.
    int n = MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, wide.data(), n);
    auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; values of 32 or less are error codes.
    return rc > 32;
}

void* load_library(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // LoadLibraryA reads the name in the ANSI code page.
        if (HMODULE h = LoadLibraryA(name)) return reinterpret_cast<void*>(h);
    }
    return nullptr;
}

void* library_symbol(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

long current_process_id() { return static_cast<long>(GetCurrentProcessId()); }

std::string program_file_name(std::string_view name) { return std::string(name) + ".exe"; }

// No check is made here: a window is taken to be always possible.
bool has_display() { return true; }

std::string replace_process(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
    // Windows has no exec: start the program, wait for it and end with its status.
    std::vector<std::wstring> words{L"\"" + program.wstring() + L"\""};
    // The arguments are UTF-8 text, converted to UTF-16 through utf8_path.
    for (const auto& a : args) words.push_back(L"\"" + utf8_path(a).wstring() + L"\"");
    std::vector<const wchar_t*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    // _P_WAIT blocks until the child ends and returns its exit code, or -1 when the child could
    // not be started.
    const intptr_t status = _wspawnv(_P_WAIT, program.c_str(), argv.data());
    if (status == -1) return std::system_category().message(errno);
    // Ends this process with the child's status; unlike a real exec, exit handlers run and streams
    // are flushed.
    std::exit(static_cast<int>(status));
}

bool start_script(const std::filesystem::path& script, const std::filesystem::path& working_dir) {
    // /s strips exactly the outer pair of quotes, so a path with blanks survives;
    // /d skips the AutoRun commands of the registry.
    std::wstring command = L"cmd.exe /d /s /c \"\"" + script.wstring() + L"\"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify the command line, so it gets a writable buffer; no handles are
    // inherited, and a new process group keeps this console's Ctrl-C away from the script.
    BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                             CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr,
                             working_dir.c_str(), &startup, &process);
    if (!ok) return false;
    // Both handles are closed at once, so the script runs on without this process waiting for it
    // or holding a reference to it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void set_environment(const std::string& key, const std::string& value, bool overwrite) {
    // _putenv_s has no flag to keep an existing value, so an existing variable is looked up first.
    if (!overwrite && std::getenv(key.c_str()) != nullptr) return;
    _putenv_s(key.c_str(), value.c_str());
}

// Setting an empty value through _putenv_s removes the variable.
void unset_environment(const std::string& key) { _putenv_s(key.c_str(), ""); }

void add_to_environment(const std::vector<std::pair<std::string, std::string>>& entries) {
    // One variable at a time, each one kept as it is when it is already set.
    for (const auto& [key, value] : entries) set_environment(key, value, /*overwrite=*/false);
}

// The compiler's type names are readable already ("class std::runtime_error").
// ---- Files the program writes ----------------------------------------------

namespace {

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

int open_for_writing(const std::filesystem::path& path, std::error_code& ec) {
    // _O_BINARY writes the bytes without newline translation; _O_NOINHERIT keeps the descriptor
    // out of child processes.
    const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) ec = last_error();
    return fd;
}

int create_new_file(const std::filesystem::path& path, unsigned mode, std::error_code& ec) {
    // Only the owner-write bit (0200) of mode matters: without it the file is created read-only.
    const int pmode = (mode & 0200) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    const int fd =
        ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, pmode);
    if (fd < 0) ec = last_error();
    return fd;
}

bool write_all(int fd, const char* data, std::size_t size, std::error_code& ec) {
    while (size > 0) {
        // Writes go in chunks of at most 2^30 bytes, because _write takes an unsigned count and
        // returns an int.
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int n = ::_write(fd, data, chunk);
        // A return of 0 would stall the loop, so it is reported as an I/O error.
        if (n <= 0) {
            ec = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sync_file(int fd, std::error_code& ec) {
    // _commit flushes the file's buffers to the disk.
    if (::_commit(fd) == 0) return true;
    ec = last_error();
    return false;
}

bool close_file(int fd, std::error_code& ec) {
    if (::_close(fd) == 0) return true;
    ec = last_error();
    return false;
}

void copy_owner(int, const std::filesystem::path&) noexcept {}

bool is_standard_output(const std::filesystem::path&) { return false; }

std::string demangle(const char* type_name) { return type_name; }

// ---- Ctrl-C ------------------------------------------------------------------

namespace {

void (*interrupt_handler)() = nullptr;

// The console calls this on a thread of its own.
BOOL WINAPI on_console_event(DWORD event) {
    // For other console events, and for Ctrl-C before a handler is set, FALSE lets the next
    // handler in the chain run, which by default ends the process.
    if (event != CTRL_C_EVENT || !interrupt_handler) return FALSE;
    interrupt_handler();
    // TRUE marks the Ctrl-C as handled, so the process is not ended.
    return TRUE;
}

// Set by the Ctrl-C handler to end a wait for standard input; null until
// enable_input_wakeup made it.
HANDLE wake_event = nullptr;

}  // namespace

void on_interrupt(void (*handler)()) {
    interrupt_handler = handler;
    // Adds the handler to the console's list of handlers instead of replacing it.
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Ctrl-C never interrupts a thread here: the console's own thread runs the handler.
void block_interrupts_on_this_thread() {}

void write_unbuffered(int fd, const char* data, std::size_t size) noexcept {
    // A short write is not retried, and the result is ignored.
    _write(fd, data, static_cast<unsigned>(size));
}

void exit_now(int status) noexcept { _exit(status); }

// ---- Standard input that can be woken ----------------------------------------

bool enable_input_wakeup() {
    // A manual-reset event, created clear: once set it stays set until clear_input_wakeups resets
    // it, so every later wait ends as Woken.
    if (!wake_event) wake_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return wake_event != nullptr;
}

void wake_input_wait() noexcept {
    if (wake_event) SetEvent(wake_event);
}

void clear_input_wakeups() {
    if (wake_event) ResetEvent(wake_event);
}

InputWait wait_for_input() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) {
        // A pipe or a file cannot be waited on: the read blocks instead.
        return wake_event && WaitForSingleObject(wake_event, 0) == WAIT_OBJECT_0 ? InputWait::Woken
                                                                                 : InputWait::Ready;
    }
    // The event, when there is one, comes first so that WAIT_OBJECT_0 means woken; without it only
    // the input handle is waited on, with a 200 ms timeout.
    HANDLE handles[2] = {wake_event, input};
    const DWORD first = wake_event ? 0 : 1;
    // A console input handle is signalled for any pending input record, including mouse or focus
    // events, so Ready does not promise that a read returns bytes.
    DWORD rc = WaitForMultipleObjects(2 - first, handles + first, FALSE, wake_event ? INFINITE : 200);
    if (rc == WAIT_TIMEOUT) return InputWait::Again;
    if (rc == WAIT_FAILED) return InputWait::Failed;
    if (wake_event && rc == WAIT_OBJECT_0) return InputWait::Woken;
    return InputWait::Ready;
}

long read_input(char* buffer, std::size_t size) {
    // Any failure or the end of input gives 0; there is no -1 case here.
    int got = _read(0, buffer, static_cast<unsigned>(size));
    return got > 0 ? got : 0;
}

}  // namespace domain_quorvel::platform
