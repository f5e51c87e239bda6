// CSV import: no name is lost. The input is read twice. As it is: text that is
// not UTF-8 is refused whole, and otherwise every entry comes out as a domain
// name (each once) or as a refused line quoted short. And as the filler of a
// spreadsheet built around it: each of its lines becomes a record of quoted
// cells with one name among them, written in one of the ways users paste
// names; every one of those names must come out, in order, with its line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/domain_name.hpp"
#include "core/foundation/unicode.hpp"
#include "core/name_input.hpp"
#include "fuzz_common.hpp"

using namespace domain_quorvel;
using dq_fuzz::require;

namespace {

void check_raw(std::string_view text) {
    name_input::NameList list;
    try {
        list = name_input::read_list_text(text, name_input::ListFile::Csv, "fuzz");
    } catch (const name_input::ListError&) {
        require(!unicode::is_valid_utf8(text), "UTF-8 text is read");
        return;
    }
    require(unicode::is_valid_utf8(text), "text that is not UTF-8 is refused");
    require(list.lines.size() == list.names.size(), "every name has its line");
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        require(domain_name::is_domain_name(list.names[i]), "every name is a domain name");
        require(seen.insert(list.names[i]).second, "every name comes once");
        require(i == 0 || list.lines[i - 1] <= list.lines[i], "names come in file order");
    }
    for (const auto& refused : list.refused) {
        require(unicode::length(refused.text) <= domain_name::EXCERPT_CHARS + 1,
                "a refused line is quoted short");
        require(refused.line >= 1, "a refused line has its line number");
    }
}

// Line ends as the reader counts them: LF, CR LF, or CR alone.
std::size_t line_ends(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') ++n;
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++n;
    }
    return n;
}

// A cell of filler that is no name: no dot, no comment mark, quoted for CSV.
std::string filler_cell(std::string_view piece) {
    std::string clean = unicode::sanitize(piece);
    std::string out = "\"";
    for (char c : clean) {
        if (c == '.' || c == '#') continue;
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void check_built(std::string_view text) {
    static constexpr std::string_view FORMS[] = {"r{}x.com",   "R{}X.COM",  "https://www.r{}x.com/",
                                                 " r{}x.com ", "r{}x.com.", "\"r{}x.com\""};
    std::string csv;
    std::vector<std::size_t> expected_lines;
    std::size_t row = 0;
    for (std::size_t start = 0; start <= text.size() && row < 200; ++row) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        std::vector<std::string> cells;
        for (std::size_t from = 0; from <= line.size();) {
            std::size_t comma = line.find(',', from);
            if (comma == std::string_view::npos) comma = line.size();
            cells.push_back(filler_cell(line.substr(from, comma - from)));
            from = comma + 1;
        }
        const unsigned char pick = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
        std::string name(FORMS[pick % std::size(FORMS)]);
        name.replace(name.find("{}"), 2, std::to_string(row));
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(pick % (cells.size() + 1)), name);

        expected_lines.push_back(1 + line_ends(csv));
        for (std::size_t c = 0; c < cells.size(); ++c) csv += (c ? "," : "") + cells[c];
        csv += (pick & 1) ? "\r\n" : "\n";
    }
    const auto list = name_input::read_list_text(csv, name_input::ListFile::Csv, "fuzz");
    require(list.refused.empty() && list.repeats == 0, "no record of the spreadsheet is refused");
    require(list.names.size() == row, "every record gives its name");
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        require(list.names[i] == "r" + std::to_string(i) + "x.com",
                "every name comes out, in order");
        require(list.lines[i] == expected_lines[i], "every name comes with its line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_raw(text);
    check_built(text);
    return 0;
}
