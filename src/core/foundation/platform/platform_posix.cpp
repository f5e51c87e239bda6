/*
 * Implements the platform layer on POSIX through thin wrappers over libc, dlopen, posix_spawn and
 * fork/exec, most of them keeping no state between calls. add_to_environment is one exception: it
 * keeps every string and pointer array it installs in deques that are never freed, so environ
 * stays valid. The interrupt callback and the wake-up pipe link on_interrupt, wake_input_wait,
 * clear_input_wakeups and wait_for_input. enable_input_wakeup must run before any wake-up can end
 * a wait; until then wait_for_input falls back to a poll that times out every 200 ms.
 */
#include "core/foundation/platform/platform.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <system_error>
#include <unordered_set>

// environ is read and replaced directly: add_to_environment swaps in a new array, and posix_spawnp
// and execve hand it to child processes.
extern char** environ;

namespace domain_quorvel::platform {

std::tm local_time(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return tm;
}

std::tm utc_time(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    return tm;
}

std::filesystem::path executable_path() {
    std::error_code ec;
    // /proc/self/exe is a Linux link to the running binary; on any error, such as /proc not being
    // mounted, the result is an empty path.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : p;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<int> terminal_columns(int fd) {
    winsize ws{};
    // A column count of zero, which some pseudo-terminals report, counts as unknown rather than as
    // a width.
    if (::isatty(fd) == 1 && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
        return static_cast<int>(ws.ws_col);
    }
    return std::nullopt;
}

void enable_ansi_escapes() {}

bool is_writable_directory(const std::filesystem::path& dir) {
    // Creating a file needs both write and search (X_OK) permission on the directory; access
    // checks the real user and group IDs, not the effective ones.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool is_writable_file(const std::filesystem::path& file) {
    return ::access(file.c_str(), W_OK) == 0;
}

std::filesystem::path user_data_directory() {
    // An empty XDG_DATA_HOME counts as unset, and so does an empty HOME; with neither set, the
    // temporary directory is used.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share";
    }
    return std::filesystem::temp_directory_path();
}

std::filesystem::path user_config_directory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
    return std::filesystem::temp_directory_path();
}

bool open_in_browser(const std::string& url) {
    // The address goes to xdg-open as one argument; no shell is involved.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The standard output and error of xdg-open are pointed at /dev/null, so its messages never
    // reach the program's terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void* load_library(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // RTLD_NOW resolves every symbol at load time, so a library that lacks one fails here and
        // the next name is tried; RTLD_LOCAL keeps its symbols out of the global namespace.
        if (void* h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) return h;
    }
    return nullptr;
}

void* library_symbol(void* library, const char* name) {
    return library ? ::dlsym(library, name) : nullptr;
}

long current_process_id() { return static_cast<long>(::getpid()); }

std::string program_file_name(std::string_view name) { return std::string(name); }

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (const char* value = std::getenv(name); value && *value) return true;
    }
    return false;
}

std::string replace_process(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
    // argv[0] is the program path itself; the strings stay in words so that argv's pointers remain
    // valid until execv.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Every C stream is flushed first, because execv throws away buffered output that has not yet
    // been written.
    std::fflush(nullptr);
    ::execv(words.front().c_str(), argv.data());
    // This line is reached only when execv fails, and errno still holds its reason.
    return std::system_category().message(errno);
}

bool start_script(const std::filesystem::path& script, const std::filesystem::path& working_dir) {
    std::error_code ec;
    // A missing or non-regular script is refused before forking, because the detached grandchild
    // cannot report its own failure.
    if (!std::filesystem::is_regular_file(script, ec)) return false;
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    const std::string script_text = script.string();
    const std::string dir_text = working_dir.string();
    const char* argv[] = {"sh", script_text.c_str(), nullptr};

    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // A new session, and a grandchild that init adopts: the script outlives
        // this program and leaves no zombie behind.
        ::setsid();
        // The intermediate child exits at once, with 0 when the second fork worked and 1 when it
        // failed; that status is all the parent ever sees.
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        // A chdir or exec failure ends the grandchild with 127, which its adoptive parent init
        // collects, not this process.
        if (::chdir(dir_text.c_str()) != 0) ::_exit(127);
        int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
            // When open returned 0, 1 or 2, that descriptor is now one of the standard streams and
            // must stay open.
            if (null_fd > 2) ::close(null_fd);
        }
        ::execve("/bin/sh", const_cast<char**>(argv), environ);
        ::_exit(127);
    }
    int status = 0;
    // Reaps the short-lived intermediate child and retries waits cut short by a signal; the status
    // only tells whether the grandchild was forked.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void set_environment(const std::string& key, const std::string& value, bool overwrite) {
    ::setenv(key.c_str(), value.c_str(), overwrite ? 1 : 0);
}

void unset_environment(const std::string& key) { ::unsetenv(key.c_str()); }

void add_to_environment(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The texts and arrays live as long as the process, as the strings setenv makes
    // do: other code may hold pointers into them, and later changes to the
    // environment may leave them unused but never free them.
    static auto& texts = *new std::deque<std::string>;
    static auto& arrays = *new std::deque<std::vector<char*>>;
    // Names already in the environment, taken as the text before each entry's first '='; the views
    // point into environ's own strings.
    std::unordered_set<std::string_view> present;
    std::size_t count = 0;
    for (char** e = environ; *e != nullptr; ++e, ++count) {
        std::string_view entry(*e);
        present.insert(entry.substr(0, entry.find('=')));
    }
    // The current pointers are copied and the new entries appended, and one assignment then makes
    // the whole grown array the environment.
    std::vector<char*> grown(environ, environ + count);
    for (const auto& [key, value] : entries) {
        if (key.empty() || key.find('=') != std::string::npos) continue;  // no such name
        // Skips names that are already set, and repeated names within entries: the first value
        // given for a name wins.
        if (!present.insert(key).second) continue;
        // deque::emplace_back never moves the elements already stored, so pointers to earlier
        // texts stay valid.
        grown.push_back(texts.emplace_back(key + "=" + value).data());
    }
    // When nothing was added, environ is left as it was and no new array is stored.
    if (grown.size() == count) return;
    grown.push_back(nullptr);
    // The array is kept in arrays, so environ never points into freed memory.
    environ = arrays.emplace_back(std::move(grown)).data();
}

// ---- Files the program writes ----------------------------------------------

namespace {

std::error_code last_error() {
    // A failure that left errno at 0 is still reported as an error, as EIO.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

int open_for_writing(const std::filesystem::path& path, std::error_code& ec) {
    int fd;
    do {
        // The open is retried when a signal interrupts it, which can happen while a named pipe
        // waits for its reader; O_CLOEXEC keeps the descriptor out of programs started later.
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) ec = last_error();
    return fd;
}

int create_new_file(const std::filesystem::path& path, unsigned mode, std::error_code& ec) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                          static_cast<mode_t>(mode & 07777));
    if (fd < 0) ec = last_error();
    return fd;
}

bool write_all(int fd, const char* data, std::size_t size, std::error_code& ec) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = last_error();
            return false;
        }
        // A write that stores zero bytes of a non-empty request would loop forever, so it is
        // reported as an I/O error.
        if (n == 0) {
            ec = std::make_error_code(std::errc::io_error);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sync_file(int fd, std::error_code& ec) {
    if (::fsync(fd) == 0) return true;
    ec = last_error();
    return false;
}

bool close_file(int fd, std::error_code& ec) {
    // After close fails the descriptor is gone all the same: never retried.
    if (::close(fd) == 0 || errno == EINTR) return true;
    ec = last_error();
    return false;
}

void copy_owner(int fd, const std::filesystem::path& like) noexcept {
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0) return;
    // Nothing is done when the file already has the process's effective owner and group; otherwise
    // fchown is tried, and a refusal (as for a non-root user) is ignored.
    if (st.st_uid == ::geteuid() && st.st_gid == ::getegid()) return;
    [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
}

bool is_standard_output(const std::filesystem::path& path) {
    struct stat named {};
    struct stat out {};
    if (::stat(path.c_str(), &named) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
    // The same device and inode mean the same file, even when it is reached under another name or
    // through a link.
    return named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

std::string demangle(const char* type_name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc and sets status to 0 on success; free is
    // also called when name is null, which does nothing.
    char* name = abi::__cxa_demangle(type_name, nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type_name;
    std::free(name);
    return out;
}

// ---- Ctrl-C ------------------------------------------------------------------

namespace {

void (*interrupt_handler)() = nullptr;

// This runs as the SIGINT handler, so the stored callback must be async-signal-safe.
void on_sigint(int) {
    if (interrupt_handler) interrupt_handler();
}

// A pipe the Ctrl-C handler writes one byte into, so that a poll on standard
// input wakes up; -1 until enable_input_wakeup made it.
int wake_read = -1;
int wake_write = -1;

}  // namespace

void on_interrupt(void (*handler)()) {
    interrupt_handler = handler;
    // The pointer is stored before the handler is installed, so a Ctrl-C that arrives right
    // afterwards already finds it.
    std::signal(SIGINT, on_sigint);
}

void block_interrupts_on_this_thread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    // Only this thread's signal mask changes; the kernel then delivers SIGINT to some thread that
    // leaves it unblocked.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void write_unbuffered(int fd, const char* data, std::size_t size) noexcept {
    [[maybe_unused]] auto n = ::write(fd, data, size);
}

void exit_now(int status) noexcept { ::_exit(status); }

// ---- Standard input that can be woken ----------------------------------------

bool enable_input_wakeup() {
    int fds[2];
    // The pipe is made only once, and a second call keeps the first one; it is non-blocking so
    // that neither the handler's write nor the draining reads can hang.
    if (wake_read < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read = fds[0];
        wake_write = fds[1];
    }
    return wake_read >= 0;
}

void wake_input_wait() noexcept {
    if (wake_write < 0) return;
    // errno is saved and restored because this runs inside a signal handler, and the interrupted
    // code may be about to read errno.
    const int saved = errno;
    const char byte = 1;
    // A failed write on a full pipe does no harm, since the bytes already waiting in it wake the
    // next wait anyway.
    [[maybe_unused]] auto n = ::write(wake_write, &byte, 1);
    errno = saved;
}

void clear_input_wakeups() {
    if (wake_read < 0) return;
    char buf[64];
    // Reads until the non-blocking pipe is empty and read stops returning bytes.
    while (::read(wake_read, buf, sizeof buf) > 0) {
    }
}

InputWait wait_for_input() {
    // With wake_read at -1 only the first entry is polled, because count is then 1.
    pollfd fds[2] = {{0, POLLIN, 0}, {wake_read, POLLIN, 0}};
    const nfds_t count = wake_read >= 0 ? 2 : 1;
    // Without the wake-up pipe, the wait ends now and then so that the caller can
    // look at its flags.
    int n = ::poll(fds, count, wake_read >= 0 ? -1 : 200);
    if (n < 0) return errno == EINTR ? InputWait::Again : InputWait::Failed;
    if (n == 0) return InputWait::Again;
    // A wake-up takes precedence over pending input; the byte stays in the pipe until
    // clear_input_wakeups, so every later wait also ends as Woken.
    if (count == 2 && fds[1].revents != 0) return InputWait::Woken;
    if (fds[0].revents == 0) return InputWait::Again;
    return InputWait::Ready;
}

long read_input(char* buffer, std::size_t size) {
    ssize_t got = ::read(0, buffer, size);
    if (got > 0) return static_cast<long>(got);
    // EAGAIN, from a non-blocking standard input, is treated like a signal: nothing came now, but
    // more may.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
    return 0;
}

}  // namespace domain_quorvel::platform
