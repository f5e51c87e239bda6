// Windows flavour of the platform layer. Built only on Windows.
#include "core/foundation/platform/platform.hpp"

#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace domain_quorvel::platform {

std::filesystem::path executable_path() {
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
    HANDLE h = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(h, &info)) return std::nullopt;
    return static_cast<int>(info.srWindow.Right - info.srWindow.Left + 1);
}

void enable_ansi_escapes() {
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        DWORD mode = 0;
        if (GetConsoleMode(h, &mode)) SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    SetConsoleOutputCP(CP_UTF8);
}

bool is_writable_directory(const std::filesystem::path& dir) {
    return _waccess(dir.c_str(), 2) == 0;
}

std::filesystem::path user_data_directory() {
    if (const wchar_t* p = _wgetenv(L"LOCALAPPDATA"); p && *p) return p;
    return std::filesystem::temp_directory_path();
}

bool open_in_browser(const std::string& url) {
    int n = MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, wide.data(), n);
    auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return rc > 32;
}

void* load_library(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (HMODULE h = LoadLibraryA(name)) return reinterpret_cast<void*>(h);
    }
    return nullptr;
}

void* library_symbol(void* library, const char* name) {
    if (!library) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

long current_process_id() { return static_cast<long>(GetCurrentProcessId()); }

bool start_script(const std::filesystem::path& script, const std::filesystem::path& working_dir) {
    // /s strips exactly the outer pair of quotes, so a path with blanks survives;
    // /d skips the AutoRun commands of the registry.
    std::wstring command = L"cmd.exe /d /s /c \"\"" + script.wstring() + L"\"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                             CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr,
                             working_dir.c_str(), &startup, &process);
    if (!ok) return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void set_environment(const std::string& key, const std::string& value, bool overwrite) {
    if (!overwrite && std::getenv(key.c_str()) != nullptr) return;
    _putenv_s(key.c_str(), value.c_str());
}

void unset_environment(const std::string& key) { _putenv_s(key.c_str(), ""); }

}  // namespace domain_quorvel::platform
