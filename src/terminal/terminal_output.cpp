/*
 * Builds the two process consoles, one on standard output and one on standard error, each writing
 * through its C stream and flushing after every write. The first failure met on standard output
 * goes into one shared atomic, and standard_output_error reads it back as the system's message.
 * That function flushes both the C++ and the C layers of standard output first, so buffered text
 * that fails to write is counted too. The file also holds the banner panel, the status-to-theme
 * mapping, and the choice of consoles when a file output names standard output.
 */
#include "terminal/terminal_output.hpp"

#include "core/foundation/platform/platform.hpp"
#include "terminal/command_bodies.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace domain_quorvel::terminal_output {

const std::string_view BANNER = R"BANNER(
 ____                        _          ___                             _ 
|  _ \  ___  _ __ ___   __ _(_)_ __    / _ \ _   _  ___  _ ____   _____| |
| | | |/ _ \| '_ ` _ \ / _` | | '_ \  | | | | | | |/ _ \| '__\ \ / / _ \ |
| |_| | (_) | | | | | | (_| | | | | | | |_| | |_| | (_) | |   \ V /  __/ |
|____/ \___/|_| |_| |_|\__,_|_|_| |_|  \__\_\\__,_|\___/|_|    \_/ \___|_|
AI-Powered Domain Intelligence
)BANNER";

namespace {

// The first error met while writing standard output (an errno value), 0 while none.
std::atomic<int> g_stdout_error{0};

// The exchange only succeeds while the stored value is still 0, so the first error is kept and
// every later one is dropped. A failure that left errno at 0 is stored as EIO, because 0 would
// read as "no error".
void note_stdout_error(int error) {
    int none = 0;
    g_stdout_error.compare_exchange_strong(none, error != 0 ? error : EIO);
}

console::Console make_console(int fd, FILE* stream) {
    return console::Console(
        console::detect_options(fd),
        [stream](std::string_view s) {
            errno = 0;
            // errno is cleared first so a value left over from earlier calls is not taken as the
            // cause of this write's failure.
            bool written = std::fwrite(s.data(), 1, s.size(), stream) == s.size();
            // The flush is on the left of the &&, so it runs even after a short write; either
            // failure makes the write count as failed.
            written = std::fflush(stream) == 0 && written;
            // Only failures on standard output are recorded; a failed write to standard error is
            // not recorded anywhere.
            if (!written && stream == stdout) note_stdout_error(errno);
        },
        &std::cin);
}

}  // namespace

std::optional<std::string> standard_output_error() {
    // errno is cleared before each of the two checks so each one reports its own cause, not the
    // previous call's.
    errno = 0;
    std::cout.flush();
    if (!std::cout) note_stdout_error(errno);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) note_stdout_error(errno);
    int error = g_stdout_error.load();
    if (error == 0) return std::nullopt;
    return std::string(std::strerror(error));
}

console::Console& console() {
    // A function-local static: it is built on the first call and then shared by every caller for
    // the rest of the process.
    static console::Console c = make_console(1, stdout);
    return c;
}

console::Console& error_console() {
    static console::Console c = make_console(2, stderr);
    return c;
}

console::Panel banner_panel() {
    std::string_view body = BANNER;
    while (!body.empty() && body.front() == '\n') body.remove_prefix(1);
    while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    console::Panel panel(console::Text(body, *console::parse_style("bold cyan")),
                         console::Justify::Center);
    panel.border_style = "blue";
    panel.padding = {0, 2};
    return panel;
}

std::string status_style(std::string_view status) {
    if (status == "available") return "available";
    if (status == "registered") return "taken";
    if (status == "error") return "error";
    if (status == "unknown") return "warning";
    return "muted";
}

}  // namespace domain_quorvel::terminal_output

namespace domain_quorvel::cli {

Consoles beside_file_output(Consoles& io, const std::optional<std::string>& output) {
    // When the output file names standard output, the data goes there, so both the messages and
    // the errors move to the error console and stay out of the data stream.
    if (output && !output->empty() && platform::is_standard_output(platform::utf8_path(*output))) {
        return {io.err, io.err};
    }
    return {io.out, io.err};
}

}  // namespace domain_quorvel::cli
