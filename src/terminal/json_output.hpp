#pragma once
// Machine-readable output: what a command prints with --json. One JSON document
// on standard output (or one object per line for a stream of results), with the
// field names of the core's records, never colour, banner or progress.

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/checker/checker.hpp"
#include "terminal/console/console.hpp"

namespace domain_quorvel::cli::json_output {

// The help text of every command's --json flag.
inline constexpr std::string_view OPTION_HELP = "Print JSON on standard output (no colour, no progress)";

// The document indented by two spaces, then a line break, written as it stands.
// Text that is not UTF-8 is replaced rather than failing the command.
void print_document(console::Console& out, const nlohmann::json& document);

// The object on one line, then a line break (a stream of results, one per line).
void print_line(console::Console& out, const nlohmann::json& object);

// A lookup result: domain, status ("available", "registered", "error", "unknown"),
// registrar, creation_date, expiry_date, name_servers, source, error_message,
// check_time_ms, checked. The raw WHOIS text is left out.
nlohmann::json check_result(const checker::DomainCheckResult& result);

}  // namespace domain_quorvel::cli::json_output
