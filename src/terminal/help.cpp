/*
 * Renders help pages and usage errors for a chain of command specs that runs from the root to the
 * chosen command. usage_line joins the chain's names and adds the leaf's placeholders, and both
 * print_help and print_usage_error start from it. print_help then draws up to three borderless
 * panels with the local grid and print_panel helpers. It escapes spec text before that text
 * reaches the console's markup. usage_error resolves a path of names against the command tree and
 * returns the exit status 2.
 */
#include "terminal/help.hpp"

#include "terminal/app.hpp"

#include <memory>

namespace domain_quorvel::cli {
namespace {

using console::Column;
using console::Justify;
using console::Panel;
using console::Table;
using console::Text;

// The specs passed in don't list this option, so it is added as the last row of every Options
// panel.
const OptionSpec HELP_OPTION{"--help", "-h", OptionSpec::Kind::Flag, std::nullopt,
                             "Show this message and exit.", std::nullopt};

std::string metavar(const OptionSpec& o) {
    switch (o.kind) {
        case OptionSpec::Kind::Flag: return "";
        case OptionSpec::Kind::Text: return "TEXT";
        case OptionSpec::Kind::Integer: return o.range ? "INTEGER RANGE" : "INTEGER";
    }
    return "";
}

std::string option_help(const OptionSpec& o) {
    std::string help = console::escape(o.help);
    // Flags never show a default, and an empty default counts as none. The backslash before the
    // bracket keeps "[default: ...]" as literal text rather than a markup tag.
    if (o.kind != OptionSpec::Kind::Flag && o.default_value && !o.default_value->empty()) {
        help += " [dim]\\[default: " + console::escape(*o.default_value) + "][/dim]";
    }
    if (o.range) {
        // With range {1, 10} this appends " [1<=x<=10]" in dim text.
        help += fmt::format(" [dim]\\[{}<=x<={}][/dim]", o.range->first, o.range->second);
    }
    return help;
}

void print_panel(console::Console& out, const std::string& title,
                 std::shared_ptr<Table> grid, const std::string& border = "dim") {
    Panel panel(std::move(grid));
    panel.title = title;
    panel.title_align = Justify::Left;
    panel.border_style = border;
    panel.padding = {0, 0};
    out.print(panel);
}

// Builds a table with no box or header that stretches to the console width. Callers give the last
// column ratio 1, so the help text takes whatever width the no_wrap name columns leave.
std::shared_ptr<Table> grid(std::vector<Column> columns) {
    auto t = std::make_shared<Table>();
    t->box = false;
    t->show_header = false;
    t->expand = true;
    for (auto& c : columns) t->add_column(std::move(c));
    return t;
}

}  // namespace

std::string argument_metavar(const ArgumentSpec& argument) {
    return argument.many ? argument.name + "..." : argument.name;
}

// The chain must not be empty, since back() is read. Example: names "app" and "get", a required
// DOMAIN and an optional many-valued TAGS give "app get [OPTIONS] DOMAIN [TAGS...]". A leaf with
// subcommands gets " COMMAND [ARGS]..." before its arguments.
std::string usage_line(const std::vector<const CommandSpec*>& chain) {
    std::string line;
    for (const auto* c : chain) line += (line.empty() ? "" : " ") + c->name;
    const CommandSpec& leaf = *chain.back();
    line += " [OPTIONS]";
    if (!leaf.subcommands.empty()) {
        line += " COMMAND [ARGS]...";
    }
    for (const auto& a : leaf.arguments) {
        line += a.required ? " " + argument_metavar(a) : " [" + argument_metavar(a) + "]";
    }
    return line;
}

void print_help(console::Console& out, const std::vector<const CommandSpec*>& chain) {
    const CommandSpec& cmd = *chain.back();
    out.print();
    out.print(" [yellow]Usage:[/yellow] [bold]" + console::escape(usage_line(chain)) + "[/bold]");
    out.print();
    out.print(" " + console::escape(cmd.help));
    out.print();

    if (!cmd.arguments.empty()) {
        auto t = grid({Column{.style = "bold red", .no_wrap = true},
                       Column{.style = "bold cyan", .no_wrap = true},
                       Column{.style = "bold yellow", .no_wrap = true}, Column{.ratio = 1}});
        for (const auto& a : cmd.arguments) {
            t->add_row({a.required ? "*" : "", console::escape(argument_metavar(a)), "TEXT",
                        console::escape(a.help) +
                            (a.required ? " [dim red]\\[required][/dim red]" : "")});
        }
        print_panel(out, "Arguments", t);
    }

    // This panel is printed even for a command with no options, because the help row is always
    // added.
    auto opts = grid({Column{.style = "bold cyan", .no_wrap = true},
                      Column{.style = "bold green", .no_wrap = true},
                      Column{.style = "bold yellow", .no_wrap = true}, Column{.ratio = 1}});
    for (const auto& o : cmd.options) {
        opts->add_row({o.long_name, o.short_name, metavar(o), option_help(o)});
    }
    opts->add_row({HELP_OPTION.long_name, HELP_OPTION.short_name, "", HELP_OPTION.help});
    print_panel(out, "Options", opts);

    if (!cmd.subcommands.empty()) {
        auto t = grid({Column{.style = "bold cyan", .no_wrap = true}, Column{.ratio = 1}});
        for (const auto& s : cmd.subcommands) t->add_row({s.name, console::escape(s.help)});
        print_panel(out, "Commands", t);
    }
    out.print();
}

void print_usage_error(console::Console& err, const std::vector<const CommandSpec*>& chain,
                       const std::string& message) {
    std::string name;
    for (const auto* c : chain) name += (name.empty() ? "" : " ") + c->name;
    err.print("[yellow]Usage:[/yellow] " + console::escape(usage_line(chain)));
    err.print("[dim]Try '[/dim][bold]" + console::escape(name + " --help") +
              "[/bold][dim]' for help.[/dim]");
    Panel panel{Text(message)};
    panel.title = "Error";
    panel.title_align = Justify::Left;
    panel.border_style = "red";
    err.print(panel);
}

int usage_error(console::Console& err, const std::vector<std::string>& path,
                const std::string& message) {
    // Built once on the first call and kept for the program's life, so the pointers in the chain
    // stay valid.
    static const CommandSpec tree = command_tree();
    std::vector<const CommandSpec*> chain{&tree};
    // A name with no matching subcommand is skipped. The chain stays at the last match, and later
    // names are tried against that same command.
    for (const auto& name : path) {
        for (const auto& sub : chain.back()->subcommands) {
            if (sub.name == name) {
                chain.push_back(&sub);
                break;
            }
        }
    }
    print_usage_error(err, chain, message);
    // This is the status the manual lists for a wrong command line.
    return 2;
}

}  // namespace domain_quorvel::cli
