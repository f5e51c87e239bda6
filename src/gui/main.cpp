// The desktop window's program: the command tree starts it for a bare run and
// for `gui`.
#include "gui/app.hpp"

int main(int argc, char** argv) { return domain_quorvel::gui::launch_gui(argc, argv); }
