#pragma once
// The command tree as data: every command, argument and option with its help
// text. The parser is built from it, and so are the help pages.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/console/console.hpp"

namespace domain_quorvel::cli {

struct ArgumentSpec {
    std::string name;  // shown upper-case in usage lines: DOMAIN
    std::string help;
    bool required = true;  // an optional one is shown as [NAME] and may be left out
    bool many = false;  // one or more values (usage: DOMAINS...); read with Invocation::list
};

struct OptionSpec {
    enum class Kind { Flag, Text, Integer };
    std::string long_name;   // "--count"
    std::string short_name;  // "-n", or empty
    Kind kind = Kind::Flag;
    std::optional<std::string> default_value;  // absent: no default
    std::string help;
    std::optional<std::pair<int, int>> range;  // whole numbers only
};

// The values of one parsed command line.
class Invocation {
public:
    std::vector<std::string> path;  // {"watchlist", "add"}
    std::map<std::string, std::string> arguments;
    std::map<std::string, std::vector<std::string>> lists;  // arguments that take many values
    std::map<std::string, std::string> values;  // options with a value (or default)
    std::map<std::string, bool> flags;

    const std::string& argument(const std::string& name) const { return arguments.at(name); }
    // False for an optional argument left out.
    bool has_argument(const std::string& name) const { return arguments.contains(name); }
    // The values of an argument that takes many, in command-line order.
    const std::vector<std::string>& list(const std::string& name) const { return lists.at(name); }
    bool flag(const std::string& name) const;
    std::optional<std::string> text(const std::string& name) const;
    int integer(const std::string& name) const;
};

struct Consoles {
    console::Console& out;
    console::Console& err;
};

using Handler = std::function<int(const Invocation&, Consoles&)>;

struct CommandSpec {
    std::string name;
    std::string help;
    std::vector<ArgumentSpec> arguments;
    std::vector<OptionSpec> options;
    std::vector<CommandSpec> subcommands;  // a group when not empty
    Handler handler;
};

}  // namespace domain_quorvel::cli
