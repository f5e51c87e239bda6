#pragma once
// Names as users give them: typed one at a time, as a comma-separated list, in a
// list file, or pasted as a block of text. Every front-end reads names through
// these functions, so that they all take the same names from the same input.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain_name.hpp"

namespace domain_quorvel::name_input {

// A typed name normalised with parse_domain, with ".com" when it has no dot
// (an empty name stays empty, so that it is refused as such).
std::string domain_with_tld(std::string_view typed);

// The pieces between commas, trimmed; empty pieces dropped.
std::vector<std::string> split_keywords(std::string_view raw);

// The pieces between commas that are not blank, each normalised with parse_domain.
std::vector<std::string> split_domains(std::string_view raw);

// Cell texts that mark a CSV header line.
inline constexpr std::array<std::string_view, 7> HEADER_WORDS = {
    "url", "host", "name", "domain", "domains", "website", "hostname"};

// The longest CSV cell, in characters, that the reader takes; a line whose name
// cell is longer is refused.
inline constexpr std::size_t CSV_FIELD_SIZE_LIMIT = 131072;

// The two layouts of a name-list file. Both are UTF-8 text (a leading
// byte-order mark is ignored; other text is refused whole, never cleaned), both
// skip blank lines and lines that begin with "#", both give each entry ".com"
// when it has no dot (as `check` does), keep the first occurrence of a name, and
// list every entry that is not a domain name with its line number.
enum class ListFile {
    // One name a line, the line trimmed and normalised with parse_domain.
    Lines,
    // A spreadsheet export: one name per CSV record (comma separator, double-quote
    // quoting): the first cell that contains a dot and is longer than 3
    // characters, else the first cell that is not blank; a record whose cells
    // that are not blank all hold such names is a comma-separated list, and
    // gives each. The first record is a header when none of its cells is such a
    // name and it has more than one cell or its one cell is a header word.
    Csv,
};

// A list entry that gives no domain name.
struct RefusedLine {
    std::size_t line = 0;  // 1-based line where the entry begins
    std::string text;      // the entry as written, as domain_name::excerpt quotes it
    std::string reason;    // "Not a valid domain name (…)", "Cell longer than …"
    // Why the entry is not a domain name (the "…" above); none for a cell too long.
    std::optional<domain_name::Refusal> refusal;
};

// What a list holds.
struct NameList {
    std::vector<std::string> names;    // domain names, each once, in list order
    std::vector<std::size_t> lines;    // the line of each name
    std::vector<RefusedLine> refused;  // in line order
    std::size_t repeats = 0;           // entries dropped as a repeat of an earlier one

    // "Line {line}: {reason}".
    static std::string line_reason(const RefusedLine& refused);
};

// A list file that cannot be read, with the sentence for the user: "Cannot read
// '{file}'", with ": it is a directory", ": it is not UTF-8 text" or the
// system's reason.
class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The list in `file`. Throws ListError.
NameList read_list(const std::filesystem::path& file, ListFile kind);

// The list given as text (standard input); `origin` names it in a ListError.
NameList read_list_text(std::string_view text, ListFile kind, std::string_view origin);

// The names of read_list, for callers that want no more (they are told nothing
// of refused lines).
std::vector<std::string> read_name_file(const std::filesystem::path& file, ListFile kind);

// A pasted list: pieces between line breaks, tabs, semicolons, commas and
// blanks, each read as a line of a ListFile::Lines list is (a refused piece
// carries the number of its line). Text that is not UTF-8 is refused (ListError).
NameList names_from_text(std::string_view text);

}  // namespace domain_quorvel::name_input
