#pragma once
// The process-wide log: one line per record on standard error,
// "HH:MM:SS [LEVEL] logger: message". Loggers are named after their module
// (domain_quorvel.checker, ...). Threshold is WARNING until setup_logging says otherwise.
// Control characters in a message are dropped as on standard output (plain_text::printable).

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace domain_quorvel::log {

enum class Level { DEBUG = 10, INFO = 20, WARNING = 30, ERROR = 40, CRITICAL = 50 };

std::string_view level_name(Level level);

// Records below the threshold are dropped.
void set_threshold(Level level);
Level threshold();

// Configures the process log once: debug level with `verbose`, else warning.
void setup_logging(bool verbose = false);

// Replaces the destination of finished lines (standard error by default); for tests.
// Pass an empty function to restore standard error.
void set_sink(std::function<void(std::string_view line)> sink);

// A text that must never reach the log (an API key); occurrences are masked.
void add_secret(std::string secret);

// The readable C++ type of an exception ("std::runtime_error"), for traces.
std::string exception_type_name(const std::exception& e);

class Logger {
public:
    explicit Logger(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool enabled(Level level) const { return level >= threshold(); }
    void write(Level level, std::string_view message) const;

    template <class... A>
    void debug(fmt::format_string<A...> f, A&&... a) const { emit(Level::DEBUG, f, std::forward<A>(a)...); }
    template <class... A>
    void info(fmt::format_string<A...> f, A&&... a) const { emit(Level::INFO, f, std::forward<A>(a)...); }
    template <class... A>
    void warning(fmt::format_string<A...> f, A&&... a) const { emit(Level::WARNING, f, std::forward<A>(a)...); }
    template <class... A>
    void error(fmt::format_string<A...> f, A&&... a) const { emit(Level::ERROR, f, std::forward<A>(a)...); }

private:
    template <class... A>
    void emit(Level level, fmt::format_string<A...> f, A&&... a) const {
        if (enabled(level)) write(level, fmt::format(f, std::forward<A>(a)...));
    }

    std::string name_;
};

// The name of a module's logger as a template argument.
template <std::size_t N>
struct LoggerName {
    constexpr LoggerName(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

// A module's logger, made on first use:
//   constexpr auto logger = &log::named<"domain_quorvel.checker">;
template <LoggerName Name>
const Logger& named() {
    static const Logger instance(Name.chars);
    return instance;
}

}  // namespace domain_quorvel::log
