#pragma once
// Names as users give them: typed one at a time, as a comma-separated list, in a
// list file, or pasted as a block of text. Every front-end reads names through
// these functions, so that they all take the same names from the same input.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace domain_quorvel::name_input {

// A typed name normalised with parse_domain, with ".com" when it has no dot
// (an empty name stays empty, so that it is refused as such).
std::string domain_with_tld(std::string_view typed);

// The pieces between commas, trimmed; empty pieces dropped.
std::vector<std::string> split_keywords(std::string_view raw);

// The pieces between commas that are not blank, each normalised with parse_domain.
std::vector<std::string> split_domains(std::string_view raw);

// First-cell texts that mark a CSV header line.
inline constexpr std::array<std::string_view, 7> HEADER_WORDS = {
    "url", "host", "name", "domain", "domains", "website", "hostname"};

// The CSV reader refuses a field longer than this many characters; such a file
// is then read again as plain lines.
inline constexpr std::size_t CSV_FIELD_SIZE_LIMIT = 131072;

// The two kinds of name-list file.
enum class ListFile {
    // A list to check: UTF-8 lines, trimmed; blank lines and "#" comments
    // skipped; each normalised with parse_domain (no validation, no ".com",
    // repeats kept). Throws std::runtime_error, for the user to read: "Cannot
    // read '{file}'" and, for a directory or text that is not UTF-8, that
    // message with ": it is a directory" or ": it is not UTF-8 text".
    Lines,
    // A spreadsheet export to appraise: one name per CSV record (the first
    // cell that contains a dot and is longer than 3 characters), normalised,
    // first occurrences only. A first record that does not look like a name is
    // a header. Bytes that are not UTF-8 are dropped. A file the CSV reader
    // refuses is read again as plain lines, each dotted line one name. Throws
    // std::filesystem::filesystem_error when the file cannot be read.
    Csv,
};

// The names of the file, in file order; a leading byte-order mark is ignored.
std::vector<std::string> read_name_file(const std::filesystem::path& file, ListFile kind);

// The names of a list given as text (standard input), read as a ListFile::Lines
// file is; `origin` names the source in the error for text that is not UTF-8.
std::vector<std::string> read_name_lines(std::string_view text, std::string_view origin);
// The names of a whole CSV list given as text (standard input), read as
// read_name_file reads a ListFile::Csv file.
std::vector<std::string> names_from_csv_text(std::string text);

// Names from pasted text, split at line breaks, else at commas, else at blanks;
// pieces without a dot are ignored; bytes that are not UTF-8 are dropped. First
// occurrences only.
std::vector<std::string> names_from_text(std::string_view text);

}  // namespace domain_quorvel::name_input
