/*
 * Makes a placeholder handler: it prints an error naming the given command and returns exit status
 * 1, doing nothing else.
 */
#include "terminal/commands.hpp"

#include "terminal/console/text.hpp"

namespace domain_quorvel::cli::commands {

Handler not_available(std::string command) {
    return [command](const Invocation&, Io& io) {
        io.out.print(console::markup("[error]The '{}' command is not available in this build yet.[/error]",
                                     command));
        return 1;
    };
}

}  // namespace domain_quorvel::cli::commands
