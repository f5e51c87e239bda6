#include "terminal/window_launch.hpp"

#include <system_error>
#include <utility>

#include "core/foundation/platform/platform.hpp"
#include "terminal/console/text.hpp"

namespace domain_quorvel::cli {
namespace {

std::string start_in_place(const std::filesystem::path& program) {
    std::error_code ec;
    if (!std::filesystem::exists(program, ec)) {
        return platform::path_text(program) + " is missing (a build without the window)";
    }
    return platform::replace_process(program, {});
}

WindowStarter& starter() {
    static WindowStarter instance = start_in_place;
    return instance;
}

}  // namespace

void set_window_starter(WindowStarter s) { starter() = s ? std::move(s) : start_in_place; }

int open_window(Consoles& io) {
    if (!platform::has_display()) {
        // One line, unwrapped, whatever the width.
        io.err.write(
            "No display available: the window cannot open. Terminal commands: domainquorvel --help\n");
        return 1;
    }
    const std::filesystem::path program =
        platform::executable_path().parent_path() / platform::program_file_name("domainquorvel-gui");
    const std::string problem = starter()(program);
    io.err.write("Cannot start the window: " + console::printable(problem) + "\n");
    return 1;
}

}  // namespace domain_quorvel::cli
