/*
 * Hands argc and argv to cli::main and returns its status.
 */
#include "terminal/app.hpp"

int main(int argc, char** argv) { return domain_quorvel::cli::main(argc, argv); }
