#pragma once
// The window's words for counts, durations and the core's English values:
// every one of them comes from the catalogue in the current language.

#include <QString>

#include <initializer_list>
#include <string_view>
#include <utility>

namespace domain_quorvel::gui {

// The counted text of `key` whose form suits `count`, {count} filled.
QString counted_text(std::string_view key, long long count);

// `pattern` with every {name} replaced by its value.
QString fill_in(QString pattern, std::initializer_list<std::pair<const char*, QString>> values);

// The catalogue text of `key` with its {placeholders} filled.
QString filled_text(std::string_view key,
                    std::initializer_list<std::pair<const char*, QString>> values);

// "Error: <message>" in the current language.
QString error_text(const QString& message);

// A domain's age in words: "25 years, 3 months", "12 days", "less than a day".
QString age_text(long long days);

// An age as the watchlist stores it (English words, "3 years, 2 months",
// "N/A") in the current language; a text of another shape is shown as stored.
QString stored_age_text(const QString& stored);

// A lookup's answer ("available", "registered", "error", "unknown") in words;
// any other value is shown as it is.
QString availability_text(const QString& availability);

// Loads Qt's own texts (the buttons of message boxes, the menus of text fields)
// in the current language, replacing those loaded before; English needs none.
// False when the language's translation file is not installed.
bool load_qt_texts();

}  // namespace domain_quorvel::gui
