/*
 * Builds a roff manual page for section 1 as one string, using the command tree and the settings
 * documentation. page writes the fixed sections and passes the tree to command_section.
 * command_section walks the tree depth-first and gives each leaf a subsection with its synopsis,
 * its help and a tagged list of arguments and options. Every piece of text goes through escaped,
 * and bold and italic wrap the escaped text in font changes.
 */
#include "terminal/manual.hpp"

#include <fmt/format.h>

#include "core/foundation/config.hpp"
#include "core/generation/code_points.hpp"
#include "terminal/help.hpp"

namespace domain_quorvel::cli::manual {
namespace {

// \fB and \fI switch to bold or italic and \fR returns to roman, so one call never leaks its font
// into the next word.
std::string bold(std::string_view text) { return "\\fB" + escaped(text) + "\\fR"; }
std::string italic(std::string_view text) { return "\\fI" + escaped(text) + "\\fR"; }

std::string option_term(const OptionSpec& o) {
    std::string term = bold(o.long_name);
    // The short name comes first, as in "-v, --verbose". A Text option adds an italic TEXT and an
    // Integer option an italic N.
    if (!o.short_name.empty()) term = bold(o.short_name) + ", " + term;
    if (o.kind == OptionSpec::Kind::Text) term += " " + italic("TEXT");
    if (o.kind == OptionSpec::Kind::Integer) term += " " + italic("N");
    return term;
}

std::string option_text(const OptionSpec& o) {
    std::string text = o.help;
    if (o.range) text += fmt::format(" ({} to {})", o.range->first, o.range->second);
    // The default is skipped when the help already contains "default", so it is not said twice.
    // Example: help "Items", range {1, 50} and default "10" give "Items (1 to 50) [default: 10]".
    if (o.default_value && !o.default_value->empty() && text.find("default") == std::string::npos)
        text += fmt::format(" [default: {}]", *o.default_value);
    return escaped(text);
}

std::string synopsis(const std::vector<std::string>& words, const CommandSpec& cmd) {
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : " ") + bold(w);
    // A command with subcommands stops here, and its own options and arguments are left out of its
    // synopsis.
    if (!cmd.subcommands.empty()) return line + " " + italic("COMMAND") + " [" + italic("OPTIONS") + "]";
    if (!cmd.options.empty()) line += " [" + italic("OPTIONS") + "]";
    for (const auto& a : cmd.arguments) {
        std::string name = italic(argument_metavar(a));
        line += " " + (a.required ? name : "[" + name + "]");
    }
    return line;
}

void command_section(std::string& out, const CommandSpec& cmd, std::vector<std::string> words) {
    if (cmd.subcommands.empty()) {
        out += ".SS " + synopsis(words, cmd) + "\n";
        out += escaped(cmd.help) + "\n";
        // The .RS/.RE indent opens only when there are arguments or options, but the help entry is
        // written in either case.
        if (!cmd.arguments.empty() || !cmd.options.empty()) out += ".RS\n";
        for (const auto& a : cmd.arguments) {
            out += ".TP\n" + italic(argument_metavar(a)) + "\n" + escaped(a.help) + "\n";
        }
        for (const auto& o : cmd.options) out += ".TP\n" + option_term(o) + "\n" + option_text(o) + "\n";
        out += ".TP\n" + bold("-h") + ", " + bold("--help") + "\nShow this command's help and exit.\n";
        if (!cmd.arguments.empty() || !cmd.options.empty()) out += ".RE\n";
        return;
    }
    // Only the root's path has a single word, so the root gets no subsection of its own. Deeper
    // groups get a heading before their children.
    if (words.size() > 1) {
        out += ".SS " + synopsis(words, cmd) + "\n" + escaped(cmd.help) + "\n";
    }
    for (const auto& sub : cmd.subcommands) {
        // Each child gets its own copy of the path, so siblings never see one another's name.
        auto child = words;
        child.push_back(sub.name);
        command_section(out, sub, std::move(child));
    }
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Works on decoded code points, so a multi-byte character becomes a single escape: é, U+00E9,
    // becomes \[u00E9].
    for (const char32_t cp : generation::code_points::decode(text)) {
        if (cp >= 0x80) {
            // Beyond ASCII: written as its code point, which every man reader takes.
            out += fmt::format("\\[u{:04X}]", static_cast<unsigned>(cp));
        } else if (cp == U'\\') {
            // A raw backslash would start a roff escape, so it is written as \e. A hyphen becomes
            // \- so it prints as a true minus sign.
            out += "\\e";
        } else if (cp == U'-') {
            out += "\\-";
        } else {
            out += static_cast<char>(cp);
        }
    }
    // A line that begins with . or ' is a roff request, and the zero-width \& keeps it as text.
    // Only the start of the whole text is checked.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string page(const CommandSpec& tree, std::string_view version, std::string_view date) {
    const std::string name = tree.name;
    std::string out;
    out += fmt::format(".TH {} 1 \"{}\" \"Domain Quorvel {}\" \"User Commands\"\n", escaped(name),
                       escaped(date), escaped(version));
    out += ".SH NAME\n" + escaped(name) + " \\- check, value and watch internet domain names\n";
    out += ".SH SYNOPSIS\n";
    out += bold(name) + " [" + bold("--verbose") + "]\n.br\n";
    out += bold(name) + " " + italic("COMMAND") + " [" + italic("OPTIONS") + "] [" + italic("ARGUMENTS") + "]\n";
    out += ".SH DESCRIPTION\n";
    out += escaped(
               "Domain Quorvel is a tool for people who research, buy and hold internet domain names. It checks "
               "whether names are free (WHOIS first, RDAP as fallback), scores a name's worth from its text, "
               "proposes names and brand look-alikes, gathers intelligence on registered names, keeps a portfolio "
               "watchlist with expiry and drop alerts, and writes PDF reports.") +
           "\n.PP\n";
    out += escaped("Started without a command it opens its desktop window; with a command it works in the "
                   "terminal. Every command explains itself with ") +
           bold("--help") + ".\n";
    out += ".SH OPTIONS\n";
    for (const auto& o : tree.options) out += ".TP\n" + option_term(o) + "\n" + option_text(o) + "\n";
    out += ".TP\n" + bold("-h") + ", " + bold("--help") + "\nShow the help and exit.\n";
    out += ".SH COMMANDS\n";
    // Starting the path with the program name makes every subsection heading spell out the full
    // command.
    command_section(out, tree, {name});

    out += ".SH ENVIRONMENT\n";
    out += escaped("Settings come from the environment and from the settings file (see FILES); the environment "
                   "wins over the file.") +
           "\n";
    for (const auto& s : config::setting_docs()) {
        out += ".TP\n" + bold(s.name) + "\n" + escaped(s.meaning) + " [default: " + escaped(s.default_value) + "]\n";
    }
    out += ".SH FILES\n";
    out += escaped("An installed program keeps its settings and data in the user's folders; a copy run from its "
                   "own folder keeps them beside the executable, and DOMAIN_QUORVEL_HOME puts them all in one "
                   "folder.") +
           "\n";
    out += ".TP\n" + italic("$XDG_CONFIG_HOME/domainquorvel/.env") + "\n" +
           escaped("The settings file: KEY=value lines, readable by its owner only.") + "\n";
    out += ".TP\n" + italic("$XDG_DATA_HOME/domainquorvel/database/watchlist.db") + "\n" +
           escaped("The watchlist, its history and the WHOIS snapshots (SQLite).") + "\n";
    out += ".TP\n" + italic("$XDG_DATA_HOME/domainquorvel/exports/") + "\n" +
           escaped("CSV and JSON exports and PDF reports.") + "\n";
    out += ".SH EXIT STATUS\n";
    out += ".TP\n.B 0\n" + escaped("The command did what was asked.") + "\n";
    out += ".TP\n.B 1\n" +
           escaped("It failed, or left a name without a verdict (a lookup that failed, a line that is not a "
                   "domain name, a run stopped with Ctrl+C).") +
           "\n";
    // This matches the status usage_error returns.
    out += ".TP\n.B 2\n" + escaped("The command line was wrong (an unknown option, a missing argument).") + "\n";
    out += ".SH SEE ALSO\n" + bold("whois") + "(1), " + bold("dig") + "(1)\n";
    return out;
}

}  // namespace domain_quorvel::cli::manual
