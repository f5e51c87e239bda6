#pragma once
// Runs one command line in-process against consoles that collect the output.
// Link the test with dq::cli.

#include <string>
#include <vector>

#include "terminal/app.hpp"
#include "support/test_support.hpp"

namespace dq_test {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// `input` is what the command reads from standard input.
inline CliRun run_cli(const std::vector<std::string>& args, int width = 100,
                      std::string input = {}) {
    CaptureConsole out(width, false, std::move(input)), err(width);
    domain_quorvel::cli::Consoles io{out.console(), err.console()};
    int status = domain_quorvel::cli::run(args, io);
    return {status, out.text(), err.text()};
}

}  // namespace dq_test
