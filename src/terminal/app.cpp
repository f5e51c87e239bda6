#include "terminal/app.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "terminal/command_bodies.hpp"
#include "terminal/help.hpp"
#include "terminal/menu.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/portfolio/database.hpp"
#include "terminal/terminal_output.hpp"
#include "terminal/window_launch.hpp"
#include "core/foundation/platform/platform.hpp"

namespace domain_quorvel::cli {

// ---- Invocation ----------------------------------------------------------------

bool Invocation::flag(const std::string& name) const {
    auto it = flags.find(name);
    return it != flags.end() && it->second;
}

std::optional<std::string> Invocation::text(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

int Invocation::integer(const std::string& name) const {
    auto v = text(name);
    int n = 0;
    if (v) std::from_chars(v->data(), v->data() + v->size(), n);
    return n;
}

namespace {

constexpr auto root_logger = &log::named<"root">;

// One command of the tree bound to the parser, with storage for its values.
struct Binding {
    const CommandSpec* cmd = nullptr;
    CLI::App* app = nullptr;
    Binding* parent = nullptr;
    std::map<std::string, std::string> arguments;
    std::map<std::string, std::vector<std::string>> lists;
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;
    std::map<std::string, CLI::Option*> options;
    std::vector<std::unique_ptr<Binding>> children;
};

std::string option_names(const OptionSpec& o) {
    return o.short_name.empty() ? o.long_name : o.short_name + "," + o.long_name;
}

std::string quoted_names(const OptionSpec& o) {
    return o.short_name.empty() ? fmt::format("'{}'", o.long_name)
                                : fmt::format("'{}' / '{}'", o.long_name, o.short_name);
}

void bind(Binding& b, const CommandSpec& cmd, CLI::App& app, std::string& usage_message,
          const std::vector<std::string>& args) {
    b.cmd = &cmd;
    b.app = &app;
    app.set_help_flag("-h,--help", "Show this message and exit.");
    for (const auto& a : cmd.arguments) {
        if (a.many) {
            app.add_option(a.name, b.lists[a.name], a.help)->required()->expected(1, -1);
            continue;
        }
        auto& slot = b.arguments[a.name];
        CLI::Option* argument = app.add_option(a.name, slot, a.help);
        if (a.required) argument->required();
    }
    for (const auto& o : cmd.options) {
        CLI::Option* opt = nullptr;
        if (o.kind == OptionSpec::Kind::Flag) {
            opt = app.add_flag(option_names(o), b.flags[o.long_name], o.help);
        } else {
            auto& slot = b.values[o.long_name];
            opt = app.add_option(option_names(o), slot, o.help);
            if (o.kind == OptionSpec::Kind::Integer) {
                auto* message = &usage_message;
                opt->check(CLI::Validator(
                    [o, message](std::string& value) -> std::string {
                        int n = 0;
                        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                        std::string problem;
                        if (value.empty() || ec != std::errc{} || p != value.data() + value.size()) {
                            problem = fmt::format("'{}' is not a valid integer.", value);
                        } else if (o.range && (n < o.range->first || n > o.range->second)) {
                            problem = fmt::format("{} is not in the range {}<=x<={}.", n,
                                                  o.range->first, o.range->second);
                        }
                        if (problem.empty()) return {};
                        *message = fmt::format("Invalid value for {}: {}", quoted_names(o), problem);
                        return problem;
                    },
                    "INTEGER"));
            }
        }
        b.options[o.long_name] = opt;
    }
    for (const auto& sub : cmd.subcommands) {
        auto child = std::make_unique<Binding>();
        child->parent = &b;
        CLI::App* sub_app = app.add_subcommand(sub.name, sub.help);
        // Options of the root (--verbose) are taken after a command's name too.
        sub_app->fallthrough();
        // The parser enters a command only where its name is a word of the command
        // line: the options and commands of one that is not named are never read,
        // and the run does without them (most of the tree, for a plain command).
        if (std::find(args.begin(), args.end(), sub.name) != args.end()) {
            bind(*child, sub, *sub_app, usage_message, args);
        } else {
            child->cmd = &sub;
            child->app = sub_app;
        }
        b.children.push_back(std::move(child));
    }
    if (!cmd.subcommands.empty() && cmd.name != "domainquorvel") app.require_subcommand(1);
}

// The deepest command named on the command line.
Binding* selected(Binding& root) {
    Binding* b = &root;
    for (;;) {
        Binding* next = nullptr;
        for (auto& c : b->children) {
            if (c->app->parsed()) next = c.get();
        }
        if (!next) return b;
        b = next;
    }
}

std::vector<const CommandSpec*> chain_of(const Binding* b) {
    std::vector<const CommandSpec*> chain;
    for (; b; b = b->parent) chain.insert(chain.begin(), b->cmd);
    return chain;
}

Invocation invocation_of(const Binding& leaf) {
    Invocation inv;
    for (const Binding* b = &leaf; b && b->parent; b = b->parent) {
        inv.path.insert(inv.path.begin(), b->cmd->name);
    }
    for (const auto& a : leaf.cmd->arguments) {
        if (a.many) {
            inv.lists[a.name] = leaf.lists.at(a.name);
        } else if (a.required || leaf.app->get_option(a.name)->count() > 0) {
            inv.arguments[a.name] = leaf.arguments.at(a.name);
        }
    }
    inv.flags = leaf.flags;
    for (const auto& o : leaf.cmd->options) {
        if (o.kind == OptionSpec::Kind::Flag) continue;
        if (leaf.options.at(o.long_name)->count() > 0) {
            inv.values[o.long_name] = leaf.values.at(o.long_name);
        } else if (o.default_value) {
            inv.values[o.long_name] = *o.default_value;
        }
    }
    return inv;
}

// Words of a parse error in the form users of command-line tools know.
std::string describe(const CLI::ParseError& e, Binding& leaf, const std::string& usage_message,
                     const std::vector<std::string>& args) {
    if (!usage_message.empty()) return usage_message;
    if (dynamic_cast<const CLI::RequiredError*>(&e)) {
        // An unknown word is the real fault, not the argument or command it displaced.
        // (the parser hands a word its command does not know up to the enclosing one)
        auto extras = leaf.app->remaining();
        for (const Binding* b = leaf.parent; extras.empty() && b; b = b->parent) {
            extras = b->app->remaining();
        }
        if (!extras.empty()) {
            const std::string& first = extras.front();
            if (!first.empty() && first.front() == '-') {
                return fmt::format("No such option: {}", first);
            }
            if (!leaf.cmd->subcommands.empty()) return fmt::format("No such command '{}'.", first);
        }
        if (!leaf.cmd->subcommands.empty() && leaf.parent) return "Missing command.";
        for (const auto& a : leaf.cmd->arguments) {
            if (leaf.app->get_option(a.name)->count() == 0) {
                return fmt::format("Missing argument '{}'.", argument_metavar(a));
            }
        }
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        auto extras = leaf.app->remaining();
        for (const Binding* b = leaf.parent; extras.empty() && b; b = b->parent) {
            extras = b->app->remaining();
        }
        std::string first = extras.empty() ? std::string() : extras.front();
        if (!first.empty() && first.front() == '-') return fmt::format("No such option: {}", first);
        if (!leaf.cmd->subcommands.empty()) return fmt::format("No such command '{}'.", first);
        return fmt::format("Got unexpected extra argument ({})", first);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        for (const auto& o : leaf.cmd->options) {
            for (const auto& a : args) {
                if (a == o.long_name || (!o.short_name.empty() && a == o.short_name)) {
                    return fmt::format("Option '{}' requires an argument.", a);
                }
            }
        }
    }
    return e.what();
}

// The failure's own words for the user; its C++ type goes to the debug log only.
void print_trace(console::Console& err, const std::exception& e) {
    root_logger().debug("Unhandled error of type {}", log::exception_type_name(e));
    console::Text body(e.what());
    console::Panel panel(body);
    panel.title = "Error";
    panel.title_align = console::Justify::Left;
    panel.border_style = "red";
    err.print(panel);
}

// Which standard streams are terminals, read once before the handler is installed.
static_assert(std::atomic<bool>::is_always_lock_free, "the Ctrl-C handler needs lock-free flags");
std::atomic<bool> g_stdout_terminal{false};
std::atomic<bool> g_stderr_terminal{false};

void on_interrupt() {
    // Only async-signal-safe calls here.
    if (interruption::deliver()) return;  // a menu flow takes it and cancels itself
    // A live line may have hidden the cursor; show it again, but only on a terminal.
    // With the message going elsewhere, the terminal's line is ended here.
    static const char show_cursor[] = "\x1b[?25h\n";
    if (g_stdout_terminal.load()) {
        platform::write_unbuffered(1, show_cursor,
                                   sizeof show_cursor - (g_stderr_terminal.load() ? 2 : 1));
    } else if (g_stderr_terminal.load()) {
        platform::write_unbuffered(2, show_cursor, sizeof show_cursor - 2);
    }
    static const char message[] = "\nAborted!\n";
    platform::write_unbuffered(2, message, sizeof message - 1);
    platform::exit_now(1);
}

}  // namespace

int run(const std::vector<std::string>& args, Consoles io) {
    static const CommandSpec tree = command_tree();
    CLI::App app(tree.help, tree.name);
    std::string usage_message;
    Binding root;
    bind(root, tree, app, usage_message, args);

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        Binding* leaf = selected(root);
        if (leaf != &root) {
            // A command's help runs the root step first, as a command would.
            config::ensure_dirs();
            log::setup_logging(root.flags["--verbose"]);
        }
        print_help(io.out, chain_of(leaf));
        return 0;
    } catch (const CLI::ParseError& e) {
        Binding* leaf = selected(root);
        print_usage_error(io.err, chain_of(leaf), describe(e, *leaf, usage_message, args));
        return 2;
    }

    if (root.flags["--version"]) {
        io.out.print_plain(fmt::format("{}, version {}", tree.name, VERSION));
        return 0;
    }
    try {
        // In a read-only data folder the commands that only read still work; one
        // that would write says why it cannot.
        std::error_code made;
        try {
            config::ensure_dirs();
        } catch (const std::filesystem::filesystem_error& e) {
            made = e.code();
        }
        log::setup_logging(root.flags["--verbose"]);
        if (made) root_logger().debug("The data folders cannot be made: {}", made.message());
        Binding* leaf = selected(root);
        if (leaf == &root) return open_window(io);  // a bare run opens the window
        Invocation inv = invocation_of(*leaf);
        return leaf->cmd->handler(inv, io);
    } catch (const portfolio::ReadOnlyStoreError& e) {
        // A state of the user's system, not a fault: said as a message.
        io.err.print(console::markup("[error]{}[/error]", e.what()));
        return 1;
    } catch (const std::exception& e) {
        root_logger().error("Unhandled error: {}", e.what());
        print_trace(io.err, e);
        return 1;
    }
}

int main(int argc, char** argv) {
    interruption::attach_stdin();
    g_stdout_terminal.store(platform::is_terminal(1));
    g_stderr_terminal.store(platform::is_terminal(2));
    platform::on_interrupt(on_interrupt);
    config::initialize();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Consoles io{terminal_output::console(), terminal_output::error_console()};
    int status = run(args, io);
    // Output that could not be written (a full disk, a closed pipe) is a failure
    // of the command, whichever command it was.
    if (auto problem = terminal_output::standard_output_error()) {
        std::string line = fmt::format("write error: {}\n", *problem);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return 1;
    }
    return status;
}

}  // namespace domain_quorvel::cli
