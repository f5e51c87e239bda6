#include "terminal/commands.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "terminal/console/text.hpp"

namespace domain_quorvel::cli::commands {

Handler not_available(std::string command) {
    return [command](const Invocation&, Io& io) {
        io.out.print(console::markup("[error]The '{}' command is not available in this build yet.[/error]",
                                     command));
        return 1;
    };
}

std::string exception_type_name(const std::exception& e) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    return out;
}

}  // namespace domain_quorvel::cli::commands
