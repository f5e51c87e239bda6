#pragma once
// The terminal console: prints markup, tables and panels; shows a spinner
// status line and progress lines; asks line prompts. Colour and cursor movement
// only on a terminal (NO_COLOR disables colour, FORCE_COLOR forces it); through
// a pipe the same layout comes out as plain text.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "terminal/console/renderables.hpp"
#include "terminal/console/text.hpp"

namespace domain_quorvel::console {

struct ConsoleOptions {
    int width = 80;
    bool color = false;
    bool terminal = false;  // live lines (spinner, progress) redraw in place
};

// Options for a stream (1 = stdout, 2 = stderr) from the environment:
// width of the terminal, else COLUMNS, else 80.
ConsoleOptions detect_options(int fd);

// Raised by a prompt when the input ends.
class InputClosed : public std::runtime_error {
public:
    InputClosed() : std::runtime_error("input closed") {}
};

// Raised through a prompt by its input stream when the user interrupts the wait
// (Ctrl-C) and the program takes that as "cancel this" rather than "quit".
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("interrupted") {}
};

class Console {
public:
    using Writer = std::function<void(std::string_view)>;

    Console(ConsoleOptions options, Writer writer, std::istream* input = nullptr);

    int width() const { return options_.width; }
    bool color() const { return options_.color; }
    bool is_terminal() const { return options_.terminal; }
    // The stream prompts read from (standard input for the program's consoles); may be null.
    std::istream* input() const { return input_; }
    const ConsoleOptions& options() const { return options_; }

    // Prints markup and a line break; long lines wrap at the console width.
    void print(std::string_view markup_text = "");
    void print(const Text& text);
    void print(const Renderable& r);
    // Prints text exactly as given (no markup), then a line break.
    void print_plain(std::string_view text);

    // The text of a renderable as print would write it.
    std::string render(const Renderable& r) const;
    std::string render(const Text& t) const;

    // Raw output, for live displays.
    void write(std::string_view raw);

    // Prompts. `prompt` is markup. The answer is trimmed; an empty answer takes
    // the default. Throws InputClosed at the end of input; an Interrupted raised
    // by the input stream passes through, and the stream can be read again after it.
    std::string ask(std::string_view prompt, std::optional<std::string> default_value = {},
                    const std::vector<std::string>& choices = {});
    int ask_int(std::string_view prompt, std::optional<int> default_value = {});
    bool confirm(std::string_view prompt, std::optional<bool> default_value = {});

private:
    friend class LiveLine;
    std::string read_line(std::string_view prompt_markup);

    ConsoleOptions options_;
    Writer writer_;
    std::istream* input_;
    std::recursive_mutex mutex_;
};

// A line redrawn in place while work runs (terminal only). Subclasses say
// what the line shows; a background thread animates it.
class LiveLine {
public:
    explicit LiveLine(Console& console);
    virtual ~LiveLine();
    LiveLine(const LiveLine&) = delete;
    LiveLine& operator=(const LiveLine&) = delete;

protected:
    virtual Text line(int frame) const = 0;
    void start();
    // Ends the animation; `keep` leaves the last frame on screen.
    void finish(bool keep);
    void refresh();
    Console& console_;

private:
    void draw(bool final_frame);
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool finished_ = false;
    int frame_ = 0;
};

// A spinner with a message while something runs: "⠋ Looking up domain...".
// With `show_elapsed` the time since it started follows: "⠋ Waiting... 12s".
// Nothing is shown when the console is not a terminal.
class Status : public LiveLine {
public:
    Status(Console& console, std::string markup_text, bool show_elapsed = false);
    ~Status() override;

protected:
    Text line(int frame) const override;

private:
    Text message_;
    bool show_elapsed_;
    std::chrono::steady_clock::time_point started_;
};

// "⠋ Checking domains... ━━━━━━━━━━━━━━━━━━━━ 3/10". On a terminal it redraws
// in place; elsewhere the finished line is printed once. The line stays.
// With `time_left` (seconds left, from the steps done, the total and the seconds
// since the start), a terminal also shows "12s elapsed, about 1m 05s left".
class Progress : public LiveLine {
public:
    using TimeLeft = std::function<std::optional<double>(int done, int total, double elapsed)>;

    Progress(Console& console, std::string description, int total, TimeLeft time_left = {});
    ~Progress() override;

    void advance(int steps = 1);
    int completed() const { return completed_.load(); }
    void stop();

protected:
    Text line(int frame) const override;

private:
    std::string description_;
    int total_;
    TimeLeft time_left_;
    std::chrono::steady_clock::time_point started_;
    std::atomic<int> completed_{0};
    bool stopped_ = false;
};

// The spinner frames shared by the live lines.
std::string_view spinner_frame(int frame);

// A duration for people, whole seconds rounded down: "0s", "59s", "1m 05s",
// "2h 03m" (seconds are dropped from an hour on).
std::string format_duration(double seconds);

// "12s elapsed", or with an estimate "12s elapsed, about 1m 05s left".
std::string progress_time_text(double elapsed_seconds, std::optional<double> seconds_left);

}  // namespace domain_quorvel::console
