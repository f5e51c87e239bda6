#pragma once
// Opening the desktop window from the terminal program: a bare run and `gui`.
// The window is a program of its own (domainquorvel-gui, beside this one), so
// that terminal commands never load the GUI toolkit.

#include <filesystem>
#include <functional>
#include <string>

#include "terminal/command_spec.hpp"

namespace domain_quorvel::cli {

// Starts the window's program in place of this one; returns only on failure,
// with the reason. The default replaces the process; tests put in their own.
using WindowStarter = std::function<std::string(const std::filesystem::path& program)>;
void set_window_starter(WindowStarter starter);

// Opens the window, or says in one line why it cannot and returns 1.
int open_window(Consoles& io);

}  // namespace domain_quorvel::cli
