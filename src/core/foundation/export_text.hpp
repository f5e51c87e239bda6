#pragma once
// Writers for the text of export files (CSV cells, JSON strings, numbers) and the
// time stamp in their names, shared by the watchlist and bulk-appraisal exports.
// Text that is not valid UTF-8 is written with U+FFFD in place of the broken
// bytes, so the files stay valid.

#include <chrono>
#include <string>
#include <string_view>

namespace domain_quorvel::export_text {

// A JSON string literal: quotes, backslashes and control characters escaped,
// other characters (non-ASCII included) written as themselves.
void append_json_string(std::string& out, std::string_view text);

// A CSV cell, quoted only when it holds a comma, a double quote or a line break.
// A text that begins with =, +, -, @, TAB or CR gets a leading apostrophe, so that
// spreadsheets show it instead of running it as a formula.
void append_csv_cell(std::string& out, std::string_view text);

// A real number as Python's repr writes it: the shortest decimal that reads back
// to the same double, with at least one digit after the point ("63.8", "1600.0"),
// in exponent form below 1e-4 and from 1e16 ("1e-05", "1e+16"); "nan", "inf".
void append_real(std::string& out, double value);

// The UTC time to the second as 20250301_142233, for export file names.
std::string file_timestamp(std::chrono::system_clock::time_point t);

}  // namespace domain_quorvel::export_text
