/*
 * Holds the process log's state. An atomic threshold lets enabled() check levels without locking.
 * A mutex guards the sink and the list of secrets, which write() uses to mask, escape, format and
 * deliver each line.
 */
#include "core/foundation/log.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "core/foundation/plain_text.hpp"
#include "core/foundation/platform/platform.hpp"


namespace domain_quorvel::log {
namespace {

std::atomic<Level> g_threshold{Level::WARNING};

struct SinkState {
    std::mutex mutex;
    std::function<void(std::string_view)> sink;
    std::vector<std::string> secrets;
};

SinkState& state() {
    static SinkState s;
    return s;
}

// Each occurrence of each secret becomes ****, and the search resumes after the mask; for example,
// a secret abcdef123 turns key=abcdef123 into key=****.
std::string mask_secrets(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& secret : secrets) {
        for (auto pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + 4)) {
            text.replace(pos, secret.size(), "****");
        }
    }
    return text;
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::DEBUG: return "DEBUG";
        case Level::INFO: return "INFO";
        case Level::WARNING: return "WARNING";
        case Level::ERROR: return "ERROR";
        case Level::CRITICAL: return "CRITICAL";
    }
    // Reached only by a value outside the five named levels.
    return "LEVEL";
}

void set_threshold(Level level) { g_threshold.store(level); }
Level threshold() { return g_threshold.load(); }

void setup_logging(bool verbose) {
    // Only the first call sets the threshold; set_threshold can still change it afterwards.
    static bool configured = false;
    if (configured) return;
    configured = true;
    set_threshold(verbose ? Level::DEBUG : Level::WARNING);
}

void set_sink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(state().mutex);
    state().sink = std::move(sink);
}

void add_secret(std::string secret) {
    // Very short values would mask ordinary words; keys are long.
    if (secret.size() < 6) return;
    std::lock_guard lock(state().mutex);
    state().secrets.push_back(std::move(secret));
}

void Logger::write(Level level, std::string_view message) const {
    std::time_t now = std::time(nullptr);
    const std::tm local = platform::local_time(now);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);

    // The lock covers masking and output, so lines from different threads do not interleave and
    // the sink or secrets cannot change mid-line. Secrets are masked in the raw text before
    // escaping, and the clock is read before the lock is taken.
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Messages carry outside text (replies, model answers, file names); it is
    // escaped as on standard output, so the log cannot drive the terminal.
    std::string text = plain_text::printable(mask_secrets(std::string(message), s.secrets));
    std::string line = fmt::format("{} [{}] {}: {}\n", clock, level_name(level), name_, text);
    if (s.sink) {
        s.sink(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

// Demangles the dynamic type's name, so a derived exception shows its own class.
std::string exception_type_name(const std::exception& e) {
    return platform::demangle(typeid(e).name());
}

}  // namespace domain_quorvel::log
