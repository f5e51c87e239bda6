#include "domain_quorvel/export_text.hpp"

#include <fmt/format.h>

#include "domain_quorvel/unicode.hpp"

namespace domain_quorvel::export_text {
namespace {

std::string_view repaired(std::string_view text, std::string& scratch) {
    if (unicode::is_valid_utf8(text)) return text;
    scratch = unicode::sanitize(text);
    return scratch;
}

}  // namespace

void append_json_string(std::string& out, std::string_view raw) {
    std::string scratch;
    std::string_view text = repaired(raw, scratch);
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += fmt::format("\\u{:04x}", c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void append_csv_cell(std::string& out, std::string_view raw) {
    std::string scratch;
    std::string_view text = repaired(raw, scratch);
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace domain_quorvel::export_text
