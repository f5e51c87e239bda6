#pragma once
// The manual page (man(7) markup) made from the command tree and the settings
// table, so that `man domainquorvel` never says other than `--help`.

#include <string>
#include <string_view>

#include "terminal/command_spec.hpp"

namespace domain_quorvel::cli::manual {

// The whole page: name, synopsis, description, every command with its
// arguments and options, the settings, the files, the exit statuses. `date` is
// shown in the page's footer as given ("2026-12-16").
std::string page(const CommandSpec& tree, std::string_view version, std::string_view date);

// `text` as man(7) takes it inside a line: backslashes and hyphens escaped, and
// a line that would start with a control character guarded.
std::string escaped(std::string_view text);

}  // namespace domain_quorvel::cli::manual
