// `menu`: a numbered text menu over the services, for users who prefer prompts
// to options. It loops until the user leaves; a flow's failure or Ctrl-C inside
// a flow shows a line and brings the menu back.
//
// Lookups (check, batch, history, suggestions, buy) run as a BackgroundTask while
// the main thread waits for the result or for Ctrl-C. An interrupted wait leaves
// the task behind as abandoned: its cancellation token is cancelled (a batch or a
// history analysis starts no further steps; rate-limit waits, lookups in flight,
// requests to a language-model service and retry pauses end at once), its output
// and result are dropped, and it is joined as soon as it ends, at the latest
// before the menu returns.

#include "terminal/menu.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/domain_name.hpp"
#include "terminal/appraisal_commands.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/finding_commands.hpp"
#include "terminal/watchlist_commands.hpp"
#include "core/foundation/background_task.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/platform/platform.hpp"
#include "terminal/console/console.hpp"
#include "core/generation/ai_suggest.hpp"
#include "terminal/views/generation_views.hpp"
#include "core/intelligence/history.hpp"
#include "terminal/views/intelligence_views.hpp"
#include "core/foundation/log.hpp"
#include "core/portfolio/add_with_estimate.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/purchase/hostinger.hpp"
#include "terminal/views/purchase_views.hpp"
#include "core/domain_text.hpp"
#include "terminal/terminal_output.hpp"
#include "core/valuation/estimator.hpp"
#include "terminal/views/valuation_views.hpp"

namespace domain_quorvel::cli {

// ---- Interruptions -----------------------------------------------------------

namespace interruption {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free flags");

std::atomic<bool> catching{false};  // a menu flow runs and takes Ctrl-C
std::atomic<bool> pending{false};   // Ctrl-C came and no flow has taken it yet

// Clears a waiting interruption; true when there was one.
bool take() {
    bool was = pending.exchange(false);
    platform::clear_input_wakeups();
    return was;
}

bool is_pending() { return pending.load(); }

// Ends the current flow when Ctrl-C came while it did work that cannot be cut
// short. Called before a flow changes anything.
void checkpoint() {
    if (is_pending()) throw console::Interrupted();
}

// Ctrl-C cancels rather than quits while this lives: one menu flow (or the whole
// watchlist sub-menu). An interruption left over from before is dropped.
class Scope {
public:
    Scope() {
        take();
        catching.store(true);
    }
    ~Scope() {
        catching.store(false);
        take();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Standard input, read straight from descriptor 0. While a flow catches Ctrl-C,
// a wait for input ends with console::Interrupted (std::cin has badbit among its
// exceptions, so the exception passes through std::getline).
class StdinBuffer : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            if (catching.load() && pending.load()) throw console::Interrupted();
            switch (platform::wait_for_input()) {
                case platform::InputWait::Again:
                    continue;
                case platform::InputWait::Failed:
                    return traits_type::eof();
                case platform::InputWait::Woken:
                    if (catching.load() && pending.load()) throw console::Interrupted();
                    platform::clear_input_wakeups();  // a stale wake-up from a flow that has ended
                    continue;
                case platform::InputWait::Ready:
                    break;
            }
            long got = platform::read_input(buffer_, sizeof buffer_);
            if (got > 0) {
                setg(buffer_, buffer_, buffer_ + got);
                return traits_type::to_int_type(*gptr());
            }
            if (got < 0) continue;
            return traits_type::eof();
        }
    }

private:
    char buffer_[4096];
};

}  // namespace

bool deliver() noexcept {
    if (!catching.load()) return false;
    pending.store(true);
    platform::wake_input_wait();
    return true;
}

// A thread that hands an interruption, which the signal handler can only mark,
// over to the cancellation source.
struct CancelOnInterrupt::Watch {
    CancelSource source;
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    std::thread thread;
};

CancelOnInterrupt::CancelOnInterrupt() : watch_(std::make_unique<Watch>()) {
    take();
    catching.store(true);
    watch_->thread = std::thread([w = watch_.get()] {
        std::unique_lock lock(w->mutex);
        while (!w->quit) {
            if (pending.load()) {
                w->source.request_stop();
                return;
            }
            w->wake.wait_for(lock, std::chrono::milliseconds(50));
        }
    });
}

CancelOnInterrupt::~CancelOnInterrupt() {
    {
        std::lock_guard lock(watch_->mutex);
        watch_->quit = true;
    }
    watch_->wake.notify_all();
    watch_->thread.join();
    catching.store(false);
    take();
}

CancelToken CancelOnInterrupt::token() const { return watch_->source.get_token(); }

bool CancelOnInterrupt::interrupted() const { return watch_->source.stop_requested(); }

namespace {
StdinBuffer& stdin_buffer() {
    static StdinBuffer buffer;
    return buffer;
}
}  // namespace

void attach_stdin() {
    platform::enable_input_wakeup();
    std::cin.rdbuf(&stdin_buffer());
    std::cin.exceptions(std::ios::badbit);
}

bool stdin_is_descriptor() {
    return std::cin.rdbuf() == &stdin_buffer() && stdin_buffer().in_avail() <= 0;
}

}  // namespace interruption

namespace {

using console::markup;
using namespace std::chrono_literals;

constexpr auto root_logger = &log::named<"root">;

// How often a wait for a worker looks whether Ctrl-C came.
constexpr auto INTERRUPT_POLL = 50ms;

class MenuSession;

struct MenuEntry {
    const char* key;
    const char* label;
    void (*flow)(MenuSession&);  // null: leaves the menu
};

class MenuSession {
public:
    explicit MenuSession(Consoles& io) : io_(io), out_(io.out) {}
    ~MenuSession() { join_abandoned(true); }
    MenuSession(const MenuSession&) = delete;
    MenuSession& operator=(const MenuSession&) = delete;

    int run();

    // The flows.
    void check();
    void batch();
    void history();
    void suggest();
    void estimate();
    void compare();
    void buy();
    void appraise();
    void report();
    void flip();
    void brand();
    void expired();
    void generate();
    void watchlist_menu();
    void watchlist_view();
    void watchlist_add();
    void watchlist_remove();
    void watchlist_search();
    void watchlist_export();
    void watchlist_stats();

private:
    enum class Outcome { Done, InputEnded };

    Outcome run_flow(void (*flow)(MenuSession&));
    void goodbye();

    // Runs `work(task)` on a worker thread and returns its result, or throws
    // console::Interrupted when Ctrl-C comes first.
    template <class Work>
    std::invoke_result_t<Work&, const BackgroundTask&> in_background(Work work);

    // Joins the abandoned workers that have ended; with `all`, waits for the rest.
    void join_abandoned(bool all);

    // A typed name, normalised, with ".com" when it has no dot.
    // The answer as a name with TLD; nullopt, after saying why, when it is not a domain name.
    // A name that mixes scripts gets its warning, unless `warn` is off (the
    // command body that gets the name gives it).
    std::optional<std::string> ask_name_with_tld(std::string_view prompt, bool warn = true) {
        auto domain =
            commands::valid_domain_with_tld(out_.ask(prompt), out_, warn ? &io_.err : nullptr);
        if (!domain) out_.print();
        return domain;
    }
    void print_batch_results(const std::vector<checker::DomainCheckResult>& results);

    // The flows of the newer commands ask for what the command line would say and
    // run the command's own body. `command` names it: {"flip"}.
    static Invocation invocation(std::string command) {
        Invocation inv;
        inv.path = {std::move(command)};
        return inv;
    }
    // For a command that waits on the network: the body runs on a worker while
    // the menu waits for it or for Ctrl-C, its output passed on as it comes.
    void run_in_background(Handler body, Invocation inv);
    // A price typed in dollars, asked again until it reads as one; an empty
    // answer gives nullopt when `optional`.
    std::optional<std::string> ask_price(std::string_view prompt, bool optional);
    // A comma-separated TLD list; nullopt, after saying why, when an item is no TLD.
    std::optional<std::string> ask_tlds(std::string_view prompt, std::string_view default_value);

    Consoles& io_;
    console::Console& out_;
    std::vector<std::unique_ptr<BackgroundTask>> abandoned_;
};

const MenuEntry MAIN_MENU[] = {
    {"1", "Check Domain Availability", [](MenuSession& m) { m.check(); }},
    {"2", "Batch Check Domains", [](MenuSession& m) { m.batch(); }},
    {"3", "Domain History & Intelligence", [](MenuSession& m) { m.history(); }},
    {"4", "AI Domain Suggestions", [](MenuSession& m) { m.suggest(); }},
    {"5", "Estimate Domain Value", [](MenuSession& m) { m.estimate(); }},
    {"6", "Compare Domains", [](MenuSession& m) { m.compare(); }},
    {"7", "Hostinger Purchase Link", [](MenuSession& m) { m.buy(); }},
    {"8", "Watchlist Management", [](MenuSession& m) { m.watchlist_menu(); }},
    {"9", "Appraise a Domain List", [](MenuSession& m) { m.appraise(); }},
    {"10", "Domain Report (PDF)", [](MenuSession& m) { m.report(); }},
    {"11", "Flip Calculator", [](MenuSession& m) { m.flip(); }},
    {"12", "Brand Look-alike Monitor", [](MenuSession& m) { m.brand(); }},
    {"13", "Expired Domain Scanner", [](MenuSession& m) { m.expired(); }},
    {"14", "Generate Domain Names", [](MenuSession& m) { m.generate(); }},
    {"0", "Exit", nullptr},
};

const MenuEntry WATCHLIST_MENU[] = {
    {"1", "View Watchlist", [](MenuSession& m) { m.watchlist_view(); }},
    {"2", "Add Domain", [](MenuSession& m) { m.watchlist_add(); }},
    {"3", "Remove Domain", [](MenuSession& m) { m.watchlist_remove(); }},
    {"4", "Search Watchlist", [](MenuSession& m) { m.watchlist_search(); }},
    {"5", "Export Watchlist", [](MenuSession& m) { m.watchlist_export(); }},
    {"6", "Watchlist Stats", [](MenuSession& m) { m.watchlist_stats(); }},
    {"0", "Back to Main Menu", nullptr},
};

template <size_t N>
void print_entries(console::Console& out, const MenuEntry (&entries)[N]) {
    for (const auto& e : entries) out.print(markup("  [bold]{}.[/bold] {}", e.key, e.label));
}

template <size_t N>
const MenuEntry* find_entry(const MenuEntry (&entries)[N], const std::string& key) {
    for (const auto& e : entries) {
        if (key == e.key) return &e;
    }
    return nullptr;
}

// ---- The loop ------------------------------------------------------------------

int MenuSession::run() {
    out_.print(terminal_output::banner_panel());
    out_.print(markup("[muted]v{}[/muted]", domain_quorvel::VERSION));
    out_.print();
    for (;;) {
        join_abandoned(false);
        out_.print("[heading]Main Menu[/heading]");
        out_.print();
        print_entries(out_, MAIN_MENU);
        out_.print();

        std::string choice;
        try {
            choice = out_.ask("[info]Select option[/info]", "0");
        } catch (const console::InputClosed&) {
            choice = "0";  // the end of input leaves the menu as "Exit" does
        } catch (const console::Interrupted&) {
            // Not a flow's: the command ends as an interrupted one.
            join_abandoned(true);
            io_.err.print();
            io_.err.print("Aborted!");
            return 1;
        }

        const MenuEntry* entry = find_entry(MAIN_MENU, choice);
        if (!entry) {
            out_.print("[error]Invalid option. Try again.[/error]");
            out_.print();
            continue;
        }
        if (!entry->flow || run_flow(entry->flow) == Outcome::InputEnded) {
            goodbye();
            return 0;
        }
    }
}

void MenuSession::goodbye() {
    join_abandoned(true);
    out_.print();
    out_.print("[muted]Goodbye![/muted]");
    out_.print();
}

MenuSession::Outcome MenuSession::run_flow(void (*flow)(MenuSession&)) {
    interruption::Scope scope;
    try {
        flow(*this);
    } catch (const console::Interrupted&) {
        out_.print();
        out_.print("[muted]Cancelled.[/muted]");
        out_.print();
    } catch (const console::InputClosed&) {
        return Outcome::InputEnded;  // an unfinished flow has changed nothing
    } catch (const std::exception& e) {
        out_.print();
        out_.print(markup("[error]Error: {}[/error]", e.what()));
        out_.print();
        root_logger().error("Menu error: {}", e.what());
        root_logger().debug("Menu error type: {}", log::exception_type_name(e));
    } catch (...) {
        out_.print();
        out_.print("[error]Error: unknown failure[/error]");
        out_.print();
        root_logger().error("Menu error\nunknown failure");
    }
    return Outcome::Done;
}

// ---- Workers -------------------------------------------------------------------

template <class Work>
std::invoke_result_t<Work&, const BackgroundTask&> MenuSession::in_background(Work work) {
    using Result = std::invoke_result_t<Work&, const BackgroundTask&>;
    interruption::checkpoint();

    auto task = std::make_unique<BackgroundCall<Result>>(
        [work = std::move(work)](const BackgroundTask& self) mutable {
            // Ctrl-C goes to the main thread, which is the one that waits for it.
            platform::block_interrupts_on_this_thread();
            return work(self);
        });
    for (;;) {
        if (interruption::is_pending()) {
            task->abandon();
            // The worker's output is dropped from now on: end a live line it may
            // have left on the screen and show the cursor again.
            if (out_.is_terminal()) out_.write("\r\x1b[2K\x1b[?25h");
            abandoned_.push_back(std::move(task));
            throw console::Interrupted();
        }
        if (task->done()) break;
        task->wait_for(INTERRUPT_POLL);
    }
    return task->take();
}

void MenuSession::join_abandoned(bool all) {
    bool told = false;
    for (auto it = abandoned_.begin(); it != abandoned_.end();) {
        const bool done = (*it)->done();
        if (!done && !all) {
            ++it;
            continue;
        }
        if (!done && !told) {
            out_.print();
            out_.print("[muted]Waiting for cancelled lookups to end...[/muted]");
            told = true;
        }
        (*it)->join();
        it = abandoned_.erase(it);
    }
}

// ---- Flows ---------------------------------------------------------------------

void MenuSession::print_batch_results(const std::vector<checker::DomainCheckResult>& results) {
    out_.print();
    out_.print(commands::results_table(results, false));
}

void MenuSession::check() {
    out_.print();
    const std::string raw = out_.ask("[info]Enter domain name[/info]");
    const bool variants =
        out_.ask("[muted]Check all TLD variants?[/muted]", "n", {"y", "n"}) == "y";

    if (variants) {
        const std::string domain = domain_text::parse_domain(raw);
        if (!commands::valid_variant_base(domain, out_)) {
            out_.print();
            return;
        }
        auto results = in_background([domain](const BackgroundTask& task) {
            checker::DomainChecker checker;
            return checker.check_with_variants(domain, std::nullopt, task.token());
        });
        print_batch_results(results);
    } else {
        const auto domain = commands::valid_domain_with_tld(raw, out_, &io_.err);
        if (!domain) {
            out_.print();
            return;
        }
        auto result = in_background([domain = *domain](const BackgroundTask& task) {
            checker::DomainChecker checker;
            return checker.check_single(domain, task.token());
        });
        out_.print();
        out_.print(fmt::format("  {}  {}", commands::status_cell(result.status),
                               console::escape(result.domain)));
        if (!result.registrar.empty()) {
            out_.print(markup("  [muted]Registrar: {}[/muted]", result.registrar));
        }
        if (result.status == checker::DomainStatus::ERROR && !result.error_message.empty()) {
            out_.print(markup("  [error]{}[/error]", result.error_message));
        }
    }
    out_.print();
}

void MenuSession::batch() {
    out_.print();
    const std::string file_path = out_.ask("[info]Enter path to domain list file[/info]");
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::u8path(file_path), ec)) {
        out_.print(markup("[error]File not found: {}[/error]", file_path));
        out_.print();
        return;
    }
    // A list that cannot be read fails the flow: the menu shows why and goes on.
    const name_input::NameList list =
        name_input::read_list(std::filesystem::u8path(file_path), name_input::ListFile::Lines);

    out_.print();
    out_.print(fmt::format(
        "[info]Checking {}...[/info]",
        console::count_noun(std::ssize(list.names) + std::ssize(list.refused), "domain")));
    out_.print();
    const commands::BatchNames names = commands::sort_batch_names(list);
    commands::warn_batch_duration(names.valid, checker::DomainChecker(), out_);
    auto results = in_background([domains = names.valid](const BackgroundTask& task) {
        checker::DomainChecker checker;
        // Once abandoned, the batch starts no further lookups and ends soon.
        return checker.check_batch(domains, {}, task.token());
    });
    print_batch_results(names.merge(std::move(results)));
}

void MenuSession::history() {
    out_.print();
    const auto name = ask_name_with_tld("[info]Enter domain name[/info]");
    if (!name) return;
    const std::string domain = *name;
    auto analyzer = std::make_shared<const intelligence::DomainHistoryAnalyzer>();
    intelligence::DomainHistory record;
    {
        console::Status spinner(out_, "[muted]Analyzing...[/muted]");
        record = in_background([analyzer, domain](const BackgroundTask& task) {
            return analyzer->analyze(domain, task.token());
        });
    }
    intelligence::print_history_report(record, out_);
    out_.print();
}

void MenuSession::suggest() {
    out_.print();
    const std::string keywords_text = out_.ask("[info]Enter keywords (comma-separated)[/info]");
    const std::string industry = out_.ask("[muted]Industry[/muted]", "technology");
    const std::string style =
        out_.ask("[muted]Style (modern/classic/creative/short/brandable)[/muted]", "modern");
    const int count = out_.ask_int("[muted]Number of suggestions[/muted]", 10);
    const bool check =
        out_.ask("[muted]Check availability? (slower)[/muted]", "n", {"y", "n"}) == "y";
    // No keyword check here: an empty list goes to the service as it is.
    const std::vector<std::string> keywords = name_input::split_keywords(keywords_text);

    console::Console& out = out_;
    try {
        auto suggestions =
            in_background([&out, keywords, industry, style, count,
                           check](const BackgroundTask& task) {
                console::Console relay(out.options(), [&task, &out](std::string_view text) {
                    task.publish([&] { out.write(text); });
                });
                std::unique_ptr<checker::DomainChecker> checker;
                generation::AISuggesterOptions options;
                options.progress = generation::suggest_progress_printer(relay);
                // Once abandoned, the request, a retry pause and the lookups end at once.
                options.cancel = task.token();
                if (check) checker = std::make_unique<checker::DomainChecker>();
                generation::AIDomainSuggester suggester(valuation::DomainEstimator{}, checker.get(),
                                                        std::move(options));
                return suggester.suggest(keywords, industry, style, std::nullopt, count, check);
            });
        generation::print_suggestions(suggestions, out_);
    } catch (const std::invalid_argument& e) {
        out_.print(markup("[error]{}[/error]", e.what()));
    }
    out_.print();
}

void MenuSession::estimate() {
    out_.print();
    const auto domain = ask_name_with_tld("[info]Enter domain name[/info]");
    if (!domain) return;
    const valuation::DomainEstimator estimator;
    valuation::print_score_report(estimator.score_domain(*domain), out_);
    out_.print();
}

void MenuSession::compare() {
    out_.print();
    const std::vector<std::string> domains = name_input::split_domains(
        out_.ask("[info]Enter domains to compare (comma-separated)[/info]"));
    if (domains.size() < 2) {
        out_.print("[error]Need at least 2 domains to compare.[/error]");
        out_.print();
        return;
    }
    if (!commands::valid_compare_names(domains, out_)) {
        out_.print();
        return;
    }
    commands::warn_mixed_scripts(domains, io_.err);
    const valuation::DomainEstimator estimator;
    valuation::print_comparison_table(estimator.compare_domains(domains), out_);
    out_.print();
}

void MenuSession::buy() {
    out_.print();
    const auto name = ask_name_with_tld("[info]Enter domain name[/info]");
    if (!name) return;
    const std::string domain = *name;
    const purchase::HostingerIntegration hostinger;
    checker::DomainCheckResult result;
    {
        console::Status spinner(out_, "[muted]Checking availability...[/muted]");
        result = in_background([domain](const BackgroundTask& task) {
            checker::DomainChecker checker;
            return checker.check_single(domain, task.token());
        });
    }
    const bool available = result.status == checker::DomainStatus::AVAILABLE;
    commands::warn_unconfirmed_availability(result, out_);
    purchase::print_purchase_card(hostinger, domain, available, out_);
    out_.print();
}

// ---- The newer commands --------------------------------------------------------

void MenuSession::run_in_background(Handler body, Invocation inv) {
    console::Console& out = io_.out;
    console::Console& err = io_.err;
    in_background(
        [&out, &err, body = std::move(body), inv = std::move(inv)](const BackgroundTask& task) {
            // Once abandoned, nothing more reaches the screen.
            const auto relay = [&task](console::Console& to) {
                return console::Console(to.options(), [&task, &to](std::string_view text) {
                    task.publish([&] { to.write(text); });
                });
            };
            console::Console relay_out = relay(out);
            console::Console relay_err = relay(err);
            Consoles io{relay_out, relay_err};
            return body(inv, io);
        });
}

std::optional<std::string> MenuSession::ask_price(std::string_view prompt, bool optional) {
    for (;;) {
        const std::string typed = optional ? out_.ask(prompt, "") : out_.ask(prompt);
        if (optional && typed.empty()) return std::nullopt;
        const auto read = money::parse_amount(typed);
        if (std::holds_alternative<double>(read)) return typed;
        out_.print(markup("[error]'{}' is {}.[/error]", domain_name::printable(typed),
                          std::get<std::string>(read)));
    }
}

std::optional<std::string> MenuSession::ask_tlds(std::string_view prompt,
                                                 std::string_view default_value) {
    const std::string typed = out_.ask(prompt, std::string(default_value));
    std::string problem;
    if (typed.empty() || commands::parse_tld_list(typed, problem)) return typed;
    out_.print(markup("[error]{}[/error]", problem));
    out_.print();
    return std::nullopt;
}

void MenuSession::appraise() {
    out_.print();
    const std::string file = out_.ask("[info]Enter path to domain list file (text or CSV)[/info]");
    // "-" would read the rest of the menu's own input as the list.
    if (file.empty() || file == "-") {
        out_.print("[error]Enter the path of a file.[/error]");
        out_.print();
        return;
    }
    const int top = out_.ask_int("[muted]Rows to show (0 = all)[/muted]", 50);
    const std::string format =
        out_.ask("[muted]Export format[/muted]", "none", {"none", "csv", "json", "pdf"});
    interruption::checkpoint();
    Invocation inv = invocation("appraise");
    inv.arguments["FILE"] = file;
    inv.values["--top"] = std::to_string(std::max(top, 0));
    if (format != "none") inv.values["--export"] = format;
    commands::appraise(inv, io_);
}

void MenuSession::report() {
    out_.print();
    const auto name = ask_name_with_tld("[info]Enter domain name[/info]", false);
    if (!name) return;
    Invocation inv = invocation("report");
    inv.arguments["NAME"] = *name;
    run_in_background(commands::report, std::move(inv));
}

void MenuSession::flip() {
    out_.print();
    const auto name = ask_name_with_tld("[info]Enter domain name[/info]", false);
    if (!name) return;
    const std::string price = *ask_price("[info]Purchase price ($)[/info]", false);
    const std::optional<std::string> value =
        ask_price("[muted]Resale value ($, empty for the estimate)[/muted]", true);
    Invocation inv = invocation("flip");
    inv.arguments["NAME"] = *name;
    inv.values["--price"] = price;
    if (value) inv.values["--value"] = *value;
    commands::flip(inv, io_);
}

void MenuSession::brand() {
    out_.print();
    const std::string brand_name = out_.ask("[info]Enter brand name[/info]");
    const auto tlds = ask_tlds("[muted]TLDs (comma-separated)[/muted]", ".com,.net,.org,.io,.co");
    if (!tlds) return;
    const bool check =
        out_.ask("[muted]Look up which are registered? (slower)[/muted]", "n", {"y", "n"}) == "y";
    const bool wide =
        out_.ask("[muted]Wide scan? (every look-alike family, thousands of names)[/muted]", "n",
                 {"y", "n"}) == "y";
    const bool resolve =
        out_.ask("[muted]Resolve them all through DNS? (fast)[/muted]", "n", {"y", "n"}) == "y";
    Invocation inv = invocation("brand");
    inv.arguments["BRAND"] = brand_name;
    inv.values["--tlds"] = *tlds;
    inv.flags["--check"] = check;
    inv.flags["--wide"] = wide;
    inv.flags["--dns"] = resolve;
    // Runs here: the look-ups stop at Ctrl-C by themselves and show what they found.
    commands::brand(inv, io_);
}

void MenuSession::expired() {
    out_.print();
    const std::string keywords = out_.ask("[info]Enter keywords (comma-separated)[/info]");
    const auto tlds =
        ask_tlds("[muted]Only these TLDs (comma-separated, empty for all)[/muted]", "");
    if (!tlds) return;
    int min_score = 0;
    for (;;) {
        min_score = out_.ask_int("[muted]Lowest value score (0-100)[/muted]", 0);
        if (min_score >= 0 && min_score <= 100) break;
        out_.print("[error]The score must be between 0 and 100.[/error]");
    }
    Invocation inv = invocation("expired");
    inv.arguments["KEYWORDS"] = keywords;
    if (!tlds->empty()) inv.values["--tld"] = *tlds;
    inv.values["--min-score"] = std::to_string(min_score);
    run_in_background(commands::expired, std::move(inv));
}

void MenuSession::generate() {
    out_.print();
    const std::string keywords = out_.ask("[info]Enter keywords (comma-separated)[/info]");
    const std::string style = out_.ask("[muted]Style[/muted]", "phonetic",
                                       {"phonetic", "portmanteau", "prefix_suffix", "compound"});
    const auto tlds = ask_tlds("[muted]TLDs (comma-separated)[/muted]", ".com");
    if (!tlds) return;
    Invocation inv = invocation("generate");
    inv.arguments["KEYWORDS"] = keywords;
    inv.values["--style"] = style;
    inv.values["--tlds"] = *tlds;
    commands::generate(inv, io_);
}

// ---- Watchlist sub-menu ----------------------------------------------------------

void MenuSession::watchlist_menu() {
    for (;;) {
        out_.print();
        out_.print("[heading]Watchlist Management[/heading]");
        out_.print();
        print_entries(out_, WATCHLIST_MENU);
        out_.print();

        const std::string choice = out_.ask("[info]Select option[/info]", "0");
        const MenuEntry* entry = find_entry(WATCHLIST_MENU, choice);
        if (!entry) {
            out_.print("[error]Invalid option.[/error]");
            continue;
        }
        if (!entry->flow) return;
        try {
            entry->flow(*this);
        } catch (const console::Interrupted&) {
            throw;  // leaves the sub-menu: the main loop says "Cancelled."
        } catch (const console::InputClosed&) {
            throw;
        } catch (const std::exception& e) {
            out_.print(markup("[error]Error: {}[/error]", e.what()));
        } catch (...) {
            out_.print("[error]Error: unknown failure[/error]");
        }
    }
}

void MenuSession::watchlist_view() {
    portfolio::WatchlistManager store;
    const std::vector<portfolio::Record> domains = store.list_domains();
    store.close();
    if (domains.empty()) {
        out_.print();
        out_.print("[muted]Watchlist is empty.[/muted]");
        return;
    }
    _display_watchlist_table(domains, out_);
}

void MenuSession::watchlist_add() {
    out_.print();
    const auto name = ask_name_with_tld("[info]Domain to add[/info]");
    if (!name) return;
    const std::string domain = *name;
    portfolio::AddOptions options;
    // A priority out of range is refused as soon as it is typed, and asked again.
    for (;;) {
        options.priority = out_.ask_int("[muted]Priority (1=highest, 5=lowest)[/muted]", 3);
        if (options.priority >= 1 && options.priority <= 5) break;
        out_.print("[error]Priority must be between 1 and 5.[/error]");
    }
    options.tags = out_.ask("[muted]Tags (comma-separated)[/muted]", "");
    options.notes = out_.ask("[muted]Notes[/muted]", "");

    interruption::checkpoint();
    portfolio::WatchlistManager store;
    try {
        portfolio::add_with_estimate(store, domain, options);
        out_.print(markup("[success]Added {} to watchlist![/success]", domain));
    } catch (const std::exception& e) {
        out_.print(markup("[error]{}[/error]", e.what()));
    }
}

void MenuSession::watchlist_remove() {
    out_.print();
    // Normalised as Add stores names (".com" for a bare name); not validated, so
    // that a name stored before names were checked can still be removed.
    const std::string domain =
        name_input::domain_with_tld(out_.ask("[info]Domain to remove[/info]"));
    interruption::checkpoint();
    portfolio::WatchlistManager store;
    if (store.remove_domain(domain)) {
        out_.print(markup("[success]Removed {}.[/success]", domain));
    } else {
        out_.print(markup("[error]Not found: {}[/error]", domain));
    }
}

void MenuSession::watchlist_search() {
    out_.print();
    const std::string query = out_.ask("[info]Search query[/info]");
    portfolio::WatchlistManager store;
    const std::vector<portfolio::Record> matches = store.search_domains(query);
    store.close();
    if (matches.empty()) {
        out_.print("[muted]No matches found.[/muted]");
        return;
    }
    _display_watchlist_table(matches, out_);
}

void MenuSession::watchlist_export() {
    out_.print();
    const bool json = out_.ask("[info]Export format[/info]", "csv", {"csv", "json"}) == "json";
    const std::filesystem::path target = portfolio::default_export_path(json);
    interruption::checkpoint();
    portfolio::WatchlistManager store;
    const int count = json ? store.export_json(target) : store.export_csv(target);
    store.close();
    if (count > 0) {
        out_.print(markup("[success]Exported {} to {}[/success]",
                          console::count_noun(count, "domain"), target.string()));
    } else {
        out_.print("[warning]No domains to export.[/warning]");
    }
}

void MenuSession::watchlist_stats() {
    portfolio::WatchlistManager store;
    const portfolio::WatchlistStats stats = store.get_stats();
    store.close();
    out_.print();
    if (stats.total == 0) {
        out_.print("[muted]Watchlist is empty.[/muted]");
        return;
    }
    out_.print(markup("  Total: [bold]{}[/bold]", stats.total));
    out_.print(markup("  Avg Value: [bold]{}[/bold]",
                      domain_text::format_price(stats.avg_estimated_value)));
    for (const auto& [status, count] : stats.by_status) {
        out_.print(markup("  {}: {}", status, count));
    }
}

}  // namespace

namespace commands {

int menu(const Invocation&, Consoles& io) {
    MenuSession session(io);
    return session.run();
}

}  // namespace commands
}  // namespace domain_quorvel::cli
