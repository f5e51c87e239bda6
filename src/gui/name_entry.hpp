#pragma once
// Names typed or pasted into the window's entries, read as the terminal reads
// them: a pasted web address gives its host, a bare word gets ".com", and a
// text that is not a domain name is refused with the core's reason, so that it
// is never looked up, scored or stored.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "core/domain_name.hpp"
#include "core/name_input.hpp"

namespace domain_quorvel::gui {

struct TypedName {
    std::string name;  // normalised, with a TLD; empty when refused
    QString problem;   // the sentence for the entry's error line; empty when accepted
    bool ok() const { return problem.isEmpty(); }
};

// One typed name: ".com" when it has no dot (`add_com`), else as typed. An empty
// entry is refused with "Enter a domain name".
TypedName read_typed_name(const QString& typed, bool add_com = true);

// "Not a valid domain name: {name} ({reason})", the name quoted as error
// messages quote it.
QString refused_name_text(std::string_view name, std::string_view reason);
// The same with the name check's reason in the window's language.
QString refused_name_text(std::string_view name, const domain_name::Refusal& why);

// Why the name check refused a name ("contains a blank"), in the window's language.
QString reason_text(const domain_name::Refusal& why);

// "Line 3: Not a valid domain name (…)" for one refused entry, in the window's language.
QString refused_line_text(const name_input::RefusedLine& refused);

// A pasted block of names (one or more a line, or between commas, semicolons,
// tabs and blanks), each read as a typed name is. Text that is not UTF-8 comes
// back as one refused line.
name_input::NameList read_typed_names(const QString& block);

// "Line 3: Not a valid domain name (…)" for each refused entry of `list`, one a line.
QString refused_lines_text(const name_input::NameList& list);

}  // namespace domain_quorvel::gui
