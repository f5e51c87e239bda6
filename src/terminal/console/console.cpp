/*
 * Implements the console. detect_options turns the terminal state and environment into
 * ConsoleOptions. Console renders Text and renderables at that width and colour and sends all
 * output through one writer under a recursive mutex, which prompts also hold while they wait.
 * LiveLine runs a background thread that redraws one line every 80 ms; Status and Progress supply
 * that line, call start at the end of their constructors, and call finish in their destructors so
 * the thread stops before their members go.
 */
#include "terminal/console/console.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <istream>

#include <fmt/format.h>

#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"

namespace domain_quorvel::console {
namespace {

// An empty value counts as unset, so FORCE_COLOR= does not force colour.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

constexpr std::string_view FRAMES[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};

}  // namespace

// The size_t cast and modulo keep any frame number inside the table: frame 12 picks index 2.
std::string_view spinner_frame(int frame) {
    return FRAMES[static_cast<size_t>(frame) % std::size(FRAMES)];
}

// Width comes from the terminal itself, else from COLUMNS if it parses to a positive integer, else
// the default 80.
ConsoleOptions detect_options(int fd) {
    ConsoleOptions o;
    o.terminal = platform::is_terminal(fd);
    if (auto cols = platform::terminal_columns(fd)) {
        o.width = *cols;
    } else if (const char* columns = std::getenv("COLUMNS")) {
        int w = 0;
        std::string_view s(columns);
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), w);
        if (ec == std::errc{} && w > 0) o.width = w;
    }
    const char* term = std::getenv("TERM");
    bool dumb = term && std::string_view(term) == "dumb";
    // FORCE_COLOR wins even through a pipe. Otherwise colour needs a terminal, no NO_COLOR and a
    // TERM other than dumb.
    o.color = env_set("FORCE_COLOR") || (o.terminal && !env_set("NO_COLOR") && !dumb);
    if (o.terminal) platform::enable_ansi_escapes();
    return o;
}

Console::Console(ConsoleOptions options, Writer writer, std::istream* input)
    : options_(options), writer_(std::move(writer)), input_(input) {
    // Wrapping and the progress bar both rely on at least 10 columns, so a smaller width is raised
    // to 10.
    options_.width = std::max(options_.width, 10);
}

void Console::write(std::string_view raw) {
    std::lock_guard lock(mutex_);
    // The lock keeps a live line's thread and ordinary output from interleaving mid-write.
    writer_(raw);
}

std::string Console::render(const Text& t) const {
    std::string out;
    for (const auto& line : t.wrap(options_.width)) {
        out += line.render(options_.color);
        out += '\n';
    }
    return out;
}

std::string Console::render(const Renderable& r) const {
    std::string out;
    for (const auto& line : r.render_lines(options_.width)) {
        out += line.render(options_.color);
        out += '\n';
    }
    return out;
}

// Every print overload ends in write, so all of them take the console lock.
void Console::print(std::string_view markup_text) { print(Text::from_markup(markup_text)); }
void Console::print(const Text& text) { write(render(text)); }
void Console::print(const Renderable& r) { write(render(r)); }
void Console::print_plain(std::string_view text) { print(Text(text)); }

// The lock is held for the whole prompt and read, so a live line cannot redraw over the prompt
// while the user types.
std::string Console::read_line(std::string_view prompt_markup) {
    std::lock_guard lock(mutex_);
    Text prompt = Text::from_markup(prompt_markup);
    writer_(prompt.render(options_.color));
    std::string line;
    bool got = false;
    try {
        // A null input stream is treated as closed input.
        got = input_ && std::getline(*input_, line);
    } catch (const Interrupted&) {
        // The newline moves the cursor off the prompt line before the exception leaves.
        input_->clear();  // the stream marked itself bad when the read was cut short
        writer_("\n");
        throw;
    }
    if (!got) {
        writer_("\n");
        throw InputClosed();
    }
    return line;
}

// Example: choices {"a","b"} and default "a" give "PROMPT [bold magenta]\[a/b][/bold magenta]
// [bold cyan](a)[/bold cyan]: ". The backslash stops the markup from reading [a/b] as a tag.
std::string Console::ask(std::string_view prompt, std::optional<std::string> default_value,
                         const std::vector<std::string>& choices) {
    std::string full(prompt);
    if (!choices.empty()) {
        std::string joined;
        for (const auto& c : choices) {
            if (!joined.empty()) joined += '/';
            joined += escape(c);
        }
        full += " [bold magenta]\\[" + joined + "][/bold magenta]";
    }
    if (default_value) full += " [bold cyan](" + escape(*default_value) + ")[/bold cyan]";
    full += ": ";
    for (;;) {
        std::string answer(strings::strip(read_line(full)));
        // The default is returned without checking it against the choices.
        if (answer.empty() && default_value) return *default_value;
        if (choices.empty() || std::find(choices.begin(), choices.end(), answer) != choices.end()) {
            // With choices, an empty answer is refused; without choices, any answer, even empty,
            // is returned.
            if (!answer.empty() || choices.empty()) return answer;
        }
        print("[red]Please select one of the available options[/red]");
    }
}

// The whole trimmed answer must parse: "12x" and out-of-range numbers are refused. from_chars
// accepts "-3" but not "+3".
int Console::ask_int(std::string_view prompt, std::optional<int> default_value) {
    std::string full(prompt);
    if (default_value) full += " [bold cyan](" + std::to_string(*default_value) + ")[/bold cyan]";
    full += ": ";
    for (;;) {
        std::string answer(strings::strip(read_line(full)));
        if (answer.empty() && default_value) return *default_value;
        int value = 0;
        auto [p, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), value);
        if (!answer.empty() && ec == std::errc{} && p == answer.data() + answer.size()) return value;
        print("[red]Please enter a valid integer number[/red]");
    }
}

bool Console::confirm(std::string_view prompt, std::optional<bool> default_value) {
    std::string full(prompt);
    full += " [bold magenta]\\[y/n][/bold magenta]";
    if (default_value) full += *default_value ? " [bold cyan](y)[/bold cyan]" : " [bold cyan](n)[/bold cyan]";
    full += ": ";
    for (;;) {
        // Lower-casing makes Y, Yes and NO acceptable.
        std::string answer = strings::ascii_lower(strings::strip(read_line(full)));
        if (answer.empty() && default_value) return *default_value;
        if (answer == "y" || answer == "yes") return true;
        if (answer == "n" || answer == "no") return false;
        print("[red]Please enter Y or N[/red]");
    }
}

// ---- Live lines ---------------------------------------------------------------

LiveLine::LiveLine(Console& console) : console_(console) {}

// finished_ turns the base destructor's call into a no-op once a subclass has already finished.
LiveLine::~LiveLine() { finish(false); }

// Off a terminal no thread starts and nothing is drawn until finish.
void LiveLine::start() {
    if (!console_.is_terminal()) return;
    console_.write("\x1b[?25l");  // hide the cursor while animating
    draw(false);
    // wait_for wakes at 80 ms or when finish notifies, and stop_ is checked after each wake. The
    // lock is released around draw because draw takes mutex_ itself.
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(80));
            if (stop_) break;
            ++frame_;
            lock.unlock();
            draw(false);
            lock.lock();
        }
    });
}

void LiveLine::refresh() {
    if (console_.is_terminal()) draw(false);
}

// The frame is copied under the line's mutex, which is released before the console's mutex is
// taken. Truncating to width-1 keeps off the last column so the terminal never wraps the line.
// \r\x1b[2K returns to the start and erases the line.
void LiveLine::draw(bool final_frame) {
    int frame;
    {
        std::lock_guard lock(mutex_);
        frame = frame_;
    }
    Text t = line(frame).truncate(console_.width() - 1, false);
    std::lock_guard lock(console_.mutex_);
    console_.writer_("\r\x1b[2K" + t.render(console_.color()) + (final_frame ? "\n" : ""));
}

// The thread is joined before the last draw, so it cannot redraw after the final frame or the
// erase. The cursor is shown again. Off a terminal, keep prints frame 0 once as a normal line.
void LiveLine::finish(bool keep) {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (console_.is_terminal()) {
        if (keep) {
            draw(true);
        } else {
            console_.write("\r\x1b[2K");
        }
        console_.write("\x1b[?25h");
    } else if (keep) {
        console_.print(line(0));
    }
}

Status::Status(Console& console, std::string markup_text, bool show_elapsed)
    : LiveLine(console),
      message_(Text::from_markup(markup_text)),
      show_elapsed_(show_elapsed),
      started_(std::chrono::steady_clock::now()) {
    // start is called only here, after message_ and started_ exist, because the thread calls line
    // at once.
    start();
}

// Stops the thread while message_ still exists.
Status::~Status() { finish(false); }

Text Status::line(int frame) const {
    Text t(spinner_frame(frame), *parse_style("green"));
    t.append(" ");
    t.append(message_);
    if (show_elapsed_) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
        t.append(" ");
        t.append(format_duration(elapsed.count()), *parse_style("dim"));
    }
    return t;
}

// A negative total is stored as 0.
Progress::Progress(Console& console, std::string description, int total, TimeLeft time_left)
    : LiveLine(console),
      description_(std::move(description)),
      total_(std::max(total, 0)),
      time_left_(std::move(time_left)),
      started_(std::chrono::steady_clock::now()) {
    start();
}

// stop keeps the last line on screen.
Progress::~Progress() { stop(); }

void Progress::advance(int steps) {
    // The count is atomic so advance may run on any thread. refresh redraws at once on a terminal
    // instead of waiting for the next tick.
    completed_.fetch_add(steps);
    refresh();
}

void Progress::stop() {
    if (stopped_) return;
    stopped_ = true;
    finish(true);
}

Text Progress::line(int frame) const {
    // The shown count is capped at total. With total 0 the line never counts as finished and keeps
    // its spinner.
    const int done = std::min(completed_.load(), total_);
    const bool finished = total_ > 0 && done >= total_;
    Text tail(" ");
    tail.append(std::to_string(done) + "/" + std::to_string(total_), *parse_style("green"));
    // Times only on a terminal: piped output stays as it was.
    if (time_left_ && console_.is_terminal()) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
        std::optional<double> left;
        // The estimate is asked for only while work remains.
        if (!finished) left = time_left_(done, total_, elapsed.count());
        tail.append(" ");
        tail.append(progress_time_text(elapsed.count(), left), *parse_style("dim"));
    }
    Text t(finished ? std::string_view("✔") : spinner_frame(frame), *parse_style("green"));
    t.append(" ");
    t.append(description_);
    t.append(" ");
    // The bar gives up cells so that the counts and times stay on a narrow line
    // (a live line keeps off the last column).
    constexpr int BAR = 40;
    constexpr int SHORTEST_BAR = 10;
    // Example: width 80, head 30 cells and tail 10 cells leave room 39, so the bar is 39 cells; 3
    // of 10 done fills 3*39/10 = 11. A very narrow console still gets 10 cells, and draw truncates
    // the rest.
    const int room = console_.width() - 1 - t.cell_width() - tail.cell_width();
    const int bar = std::clamp(room, SHORTEST_BAR, BAR);
    int filled = total_ > 0 ? done * bar / total_ : 0;
    Style bar_done = *parse_style(finished ? "green" : "magenta");
    std::string a, b;
    for (int i = 0; i < filled; ++i) a += "━";
    for (int i = filled; i < bar; ++i) b += "━";
    t.append(a, bar_done);
    t.append(b, *parse_style("bright_black"));
    t.append(tail);
    return t;
}

std::string format_duration(double seconds) {
    // Negative seconds show as 0s. Examples: 65 gives "1m 05s" and 3725 gives "1h 02m".
    const long long total = seconds > 0 ? static_cast<long long>(seconds) : 0;
    if (total < 60) return fmt::format("{}s", total);
    if (total < 3600) return fmt::format("{}m {:02}s", total / 60, total % 60);
    return fmt::format("{}h {:02}m", total / 3600, total % 3600 / 60);
}

std::string progress_time_text(double elapsed_seconds, std::optional<double> seconds_left) {
    std::string text = format_duration(elapsed_seconds) + " elapsed";
    if (seconds_left) text += ", about " + format_duration(*seconds_left) + " left";
    return text;
}

}  // namespace domain_quorvel::console
