/*
 * Builds bash, zsh and fish completion scripts from a CommandSpec tree. nodes flattens the tree
 * into (words, command) pairs. The scripts turn each "parent words|word" pair into a case label,
 * so the generated shell code replays the typed words to find which command is being completed.
 * bash and zsh share one body from shell_body and differ only through the Dialect callbacks. fish
 * gets its own script of `complete` lines, each guarded by a path test. option_values supplies
 * fixed value lists, and command serves `completion SHELL` from a tree built once.
 */
#include "terminal/completion.hpp"

#include <fmt/format.h>

#include <functional>

#include "core/portfolio/watchlist.hpp"
#include "terminal/app.hpp"
#include "terminal/help.hpp"

namespace domain_quorvel::cli::completion {
namespace {

// One command of the tree with the words that lead to it.
struct Node {
    // The words after the program name that select this command; empty for the root.
    std::vector<std::string> path;
    // Points into the tree handed to nodes, so a Node must not outlive that tree.
    const CommandSpec* cmd;
};

// Pre-order walk: a parent is pushed before its children, so out[0] is the root with an empty
// path. Example: root → watchlist → add gives {}, {"watchlist"}, {"watchlist","add"}.
void collect(const CommandSpec& cmd, std::vector<std::string> path, std::vector<Node>& out) {
    out.push_back({path, &cmd});
    for (const auto& sub : cmd.subcommands) {
        auto child = path;
        child.push_back(sub.name);
        collect(sub, std::move(child), out);
    }
}

std::vector<Node> nodes(const CommandSpec& tree) {
    std::vector<Node> out;
    collect(tree, {}, out);
    return out;
}

// The separator goes only between words: {"a","b"} gives "a b", and no words give "".
std::string joined(const std::vector<std::string>& words, std::string_view separator = " ") {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : std::string(separator)) + w;
    return s;
}

// Copies any range of string-like values, such as the string_views of SHELLS, into owned strings.
template <typename Strings>
std::vector<std::string> strings(const Strings& values) {
    return {std::begin(values), std::end(values)};
}

// Every kind except Flag consumes the next word, and only those get value completion.
bool takes_value(const OptionSpec& o) { return o.kind != OptionSpec::Kind::Flag; }

// Options whose value is a file path.
bool takes_path(const OptionSpec& o) {
    // Matched by long name alone, in whatever command the option appears.
    return o.long_name == "--output" || o.long_name == "--dictionary";
}

// Arguments that name a file to read.
bool argument_is_file(const CommandSpec& cmd) {
    for (const auto& a : cmd.arguments) {
        if (a.name == "FILE") return true;
    }
    return false;
}

// Each command's list ends with --help and -h, which are offered beside its declared options.
std::vector<std::string> option_words(const CommandSpec& cmd) {
    std::vector<std::string> words;
    for (const auto& o : cmd.options) {
        words.push_back(o.long_name);
        if (!o.short_name.empty()) words.push_back(o.short_name);
    }
    words.push_back("--help");
    words.push_back("-h");
    return words;
}

std::vector<std::string> subcommand_names(const CommandSpec& cmd) {
    std::vector<std::string> names;
    for (const auto& s : cmd.subcommands) names.push_back(s.name);
    return names;
}

// Text inside single quotes for the shells (a quote becomes '\'').
std::string single_quoted(std::string_view text) {
    std::string s = "'";
    for (char c : text) {
        if (c == '\'') s += "'\\''";
        else s += c;
    }
    return s + "'";
}

// The case labels of the command words: "parent words|word") path="words" ;;
std::string path_cases(const std::vector<Node>& all) {
    std::string s;
    for (const auto& n : all) {
        if (n.path.empty()) continue;
        auto parent = n.path;
        parent.pop_back();
        s += fmt::format("            {}) path={} ;;\n",
                         single_quoted(joined(parent) + "|" + n.path.back()),
                         single_quoted(joined(n.path)));
    }
    return s;
}

// The case label of an option of a command: 'path|--long'|'path|-s'
std::string option_key(const Node& n, const OptionSpec& o) {
    std::string key = single_quoted(joined(n.path) + "|" + o.long_name);
    if (!o.short_name.empty()) {
        key += '|';
        key += single_quoted(joined(n.path) + "|" + o.short_name);
    }
    return key;
}

// ---- bash and zsh -----------------------------------------------------------------

// What bash and zsh say differently; the script around it is the same.
struct Dialect {
    std::function<std::string()> files;                                  // offer file names
    std::function<std::string(const std::vector<std::string>&)> words;   // offer these words
    std::function<std::string(const OptionSpec&)> free_text;             // a value to type
    std::function<std::string(const CommandSpec&)> commands;             // a group's commands
};

// The body of the completion function after the words of the command line are
// known as `cur` (the word typed) and `prev` (the one before it): which command
// the words name, then what to offer.
std::string shell_body(const std::vector<Node>& all, const Dialect& say) {
    std::string s = path_cases(all);
    s += "        esac\n"
         "    done\n"
         "    case \"$path|$prev\" in\n";
    for (const auto& n : all) {
        for (const auto& o : n.cmd->options) {
            // Flags take no value, so a flag in prev falls through to the later cases.
            if (!takes_value(o)) continue;
            auto values = option_values(n.path, o);
            // The order of precedence is path options (files even if a value list exists), then a
            // fixed list, then free text.
            std::string action = takes_path(o)       ? say.files()
                                 : !values.empty() ? say.words(values)
                                                   : say.free_text(o);
            // Each branch ends with return, so the option and command cases below never overwrite
            // a value completion.
            s += fmt::format("        {}) {}; return ;;\n", option_key(n, o), action);
        }
    }
    s += "    esac\n"
         "    if [[ \"$cur\" == -* ]]; then\n"
         "        case \"$path\" in\n";
    // Every node, the root included, gets a branch listing its options.
    for (const auto& n : all) {
        s += fmt::format("            {}) {} ;;\n", single_quoted(joined(n.path)),
                         say.words(option_words(*n.cmd)));
    }
    s += "        esac\n"
         "        return\n"
         "    fi\n"
         "    case \"$path\" in\n";
    for (const auto& n : all) {
        std::string action;
        // A group offers its subcommands even if it also declares a FILE argument.
        if (!n.cmd->subcommands.empty()) {
            action = say.commands(*n.cmd);
        } else if (argument_is_file(*n.cmd)) {
            action = say.files();
        } else if (n.path == std::vector<std::string>{"completion"}) {
            action = say.words(strings(SHELLS));
        } else {
            // Commands with no subcommands, FILE or shell list get no branch, so nothing is
            // offered for them here.
            continue;
        }
        s += fmt::format("        {}) {} ;;\n", single_quoted(joined(n.path)), action);
    }
    return s + "    esac\n";
}

std::string bash_script(const CommandSpec& tree, std::string_view program) {
    // compgen prints one word a line; mapfile keeps each line whole, where
    // COMPREPLY=($(...)) would split "my names.txt" in two.
    const auto words = [](const std::vector<std::string>& w) {
        return fmt::format("mapfile -t COMPREPLY < <(compgen -W {} -- \"$cur\")",
                           single_quoted(joined(w)));
    };
    // For program "domainquorvel" this is "_domainquorvel_files". The dialect's files action is
    // just this function's name, which the generated branches call.
    const std::string files_fn = fmt::format("_{}_files", program);
    // The lambdas capture files_fn and words by reference, which holds only because shell_body
    // calls them before this function returns.
    const Dialect bash{
        .files = [&] { return files_fn; },
        .words = words,
        .free_text = [](const OptionSpec&) { return std::string("COMPREPLY=()"); },
        .commands = [&](const CommandSpec& cmd) { return words(subcommand_names(cmd)); },
    };
    std::string fn = fmt::format("_{}_complete", program);
    // The file names that start with the typed word as it reads without its
    // quoting ("my\ n", "'my n" and "\"my n" are my n), each name whole.
    std::string files =
        "# The file names that begin with the word being typed ($cur), each whole.\n" + files_fn +
        "() {\n"
        "    local word=\"$cur\" plain=\"\" i\n"
        "    if [[ \"$word\" == \\'* ]]; then\n"
        "        plain=\"${word:1}\"\n"
        "    else\n"
        "        [[ \"$word\" == \\\"* ]] && word=\"${word:1}\"\n"
        "        for (( i = 0; i < ${#word}; i++ )); do\n"
        "            [[ \"${word:i:1}\" == \"\\\\\" ]] && (( ++i ))\n"
        "            plain+=\"${word:i:1}\"\n"
        "        done\n"
        "    fi\n"
        "    mapfile -t COMPREPLY < <(compgen -f -- \"$plain\")\n"
        "}\n";
    // In these format strings, doubled braces become the literal braces of ${...}; {0} is the
    // program and {1} the function name. The loop runs from word 1 (skipping the program) and
    // stops before COMP_CWORD, so the word being typed never sets path.
    return fmt::format("# bash completion for {0}; load it with: source <({0} completion bash)\n",
                       program) +
           files +
           fmt::format(
               "{1}() {{\n"
               "    local cur=\"${{COMP_WORDS[COMP_CWORD]}}\" prev=\"\" path=\"\" word i\n"
               "    (( COMP_CWORD > 0 )) && prev=\"${{COMP_WORDS[COMP_CWORD-1]}}\"\n"
               "    for (( i = 1; i < COMP_CWORD; i++ )); do\n"
               "        word=\"${{COMP_WORDS[i]}}\"\n"
               "        case \"$path|$word\" in\n",
               program, fn) +
           shell_body(nodes(tree), bash) +
           fmt::format("}}\ncomplete -o filenames -o bashdefault -F {} {}\n", fn, program);
}

// zsh arrays start at 1, so words[1] is the program; the loop starts at 2 and stops before
// CURRENT, the word being completed.
std::string zsh_script(const CommandSpec& tree, std::string_view program) {
    const Dialect zsh{
        .files = [] { return std::string("_files"); },
        .words = [](const std::vector<std::string>& w) { return "compadd -- " + joined(w); },
        .free_text =
            [](const OptionSpec& o) {
                // The option's help is shown as a hint, or "value" when it has none.
                return "_message " + single_quoted(o.help.empty() ? "value" : o.help);
            },
        .commands =
            [](const CommandSpec& cmd) {
                // _describe receives "name:help" pairs, so each subcommand is listed with its
                // help.
                std::string action = "local -a commands; commands=(";
                for (const auto& sub : cmd.subcommands) {
                    action += ' ';
                    action += single_quoted(sub.name + ":" + sub.help);
                }
                return action + " ); _describe command commands";
            },
    };
    // The #compdef line lets zsh autoload the file from $fpath; the compdef call at the end
    // registers it when the file is sourced instead.
    return fmt::format(
               "#compdef {0}\n"
               "# zsh completion for {0}; save it as _{0} in a folder of $fpath, or load it\n"
               "# with: source <({0} completion zsh)\n"
               "_{0}() {{\n"
               "    local cur=\"${{words[CURRENT]}}\" prev=\"${{words[CURRENT-1]}}\" path=\"\" word i\n"
               "    for (( i = 2; i < CURRENT; i++ )); do\n"
               "        word=\"${{words[i]}}\"\n"
               "        case \"$path|$word\" in\n",
               program) +
           shell_body(nodes(tree), zsh) + fmt::format("}}\ncompdef _{0} {0}\n", program);
}

// ---- fish -------------------------------------------------------------------------

std::string fish_script(const CommandSpec& tree, std::string_view program) {
    const auto all = nodes(tree);
    std::string s = fmt::format(
        "# fish completion for {0}; save it as ~/.config/fish/completions/{0}.fish\n"
        "# The words of the command line that name commands, in order.\n"
        "function __{0}_path\n"
        "    set -l words (commandline -opc)\n"
        "    set -l path\n"
        "    for word in $words[2..-1]\n"
        "        switch \"$path|$word\"\n",
        program);
    // The same "parent|word" labels as path_cases, written as fish switch cases.
    for (const auto& n : all) {
        if (n.path.empty()) continue;
        auto parent = n.path;
        parent.pop_back();
        s += fmt::format("            case {}\n                set path {}\n",
                         single_quoted(joined(parent) + "|" + n.path.back()),
                         single_quoted(joined(n.path)));
    }
    s += fmt::format(
        "        end\n"
        "    end\n"
        "    echo $path\n"
        "end\n"
        "function __{0}_at\n"
        "    test (__{0}_path) = \"$argv[1]\"\n"
        "end\n"
        "complete -c {0} -f\n",
        program);
    for (const auto& n : all) {
        // The path is quoted twice: once as the argument of __PROGRAM_at, then the whole test as
        // the string passed to -n.
        std::string cond = fmt::format("-n {}", single_quoted(fmt::format(
                                                     "__{}_at {}", program,
                                                     single_quoted(joined(n.path)))));
        for (const auto& sub : n.cmd->subcommands) {
            s += fmt::format("complete -c {} {} -a {} -d {}\n", program, cond,
                             single_quoted(sub.name), single_quoted(sub.help));
        }
        for (const auto& o : n.cmd->options) {
            std::string line = fmt::format("complete -c {} {} -l {}", program, cond,
                                           o.long_name.substr(2));
            if (!o.short_name.empty()) line += " -s " + o.short_name.substr(1);
            if (takes_value(o)) {
                auto values = option_values(n.path, o);
                // -r -F demands a value and turns file names back on; -x demands a value and keeps
                // files off.
                if (takes_path(o)) line += " -r -F";
                else if (!values.empty()) line += " -x -a " + single_quoted(joined(values));
                else line += " -x";
            }
            s += line + " -d " + single_quoted(o.help) + "\n";
        }
        // Every command also completes --help/-h, matching option_words.
        s += fmt::format("complete -c {} {} -l help -s h -d 'Show this message and exit.'\n", program,
                         cond);
        if (argument_is_file(*n.cmd)) s += fmt::format("complete -c {} {} -F\n", program, cond);
        // Only the top-level completion command offers the shell names.
        if (n.path == std::vector<std::string>{"completion"}) {
            s += fmt::format("complete -c {} {} -a {}\n", program, cond,
                             single_quoted(joined(strings(SHELLS))));
        }
    }
    return s;
}

}  // namespace

// The lookup uses only the long name and the first word of path, so --style and --export vary by
// top-level command. The order matters: --export under brand must be tested before the general
// --export. With an empty path, command is "", and only the rules that ignore it can match.
std::vector<std::string> option_values(const std::vector<std::string>& path,
                                       const OptionSpec& option) {
    const std::string command = path.empty() ? std::string() : path.front();
    const std::string& name = option.long_name;
    if (name == "--status") return strings(portfolio::VALID_STATUSES);
    if (name == "--format") return {"csv", "json"};
    if (name == "--export" && command == "brand") return {"csv"};
    if (name == "--export") return {"csv", "json", "pdf"};
    if (name == "--sort") return strings(portfolio::VALID_SORT_FIELDS);
    if (name == "--style" && command == "suggest") {
        return {"modern", "classic", "creative", "short", "brandable"};
    }
    if (name == "--style" && command == "generate") {
        return {"phonetic", "portmanteau", "prefix_suffix", "compound"};
    }
    return {};
}

// Any other shell name gives nullopt, which command reports as a usage error.
std::optional<std::string> script(const CommandSpec& tree, std::string_view shell,
                                  std::string_view program) {
    if (shell == "bash") return bash_script(tree, program);
    if (shell == "zsh") return zsh_script(tree, program);
    if (shell == "fish") return fish_script(tree, program);
    return std::nullopt;
}

// The static tree is built on the first call and reused; C++ makes that initialisation happen once
// even across threads. The script uses the default program name.
int command(const Invocation& inv, Consoles& io) {
    const std::string& shell = inv.argument("SHELL");
    static const CommandSpec tree = command_tree();
    auto text = script(tree, shell);
    if (!text) {
        return usage_error(io.err, inv.path,
                           fmt::format("Invalid value for 'SHELL': '{}' is not one of 'bash', "
                                       "'zsh', 'fish'.",
                                       shell));
    }
    // write sends the script raw, so no markup parsing or wrapping at the console width changes
    // it.
    io.out.write(*text);
    return 0;
}

}  // namespace domain_quorvel::cli::completion
