#include "core/i18n/i18n.hpp"

#include <stdexcept>

namespace domain_quorvel::i18n {
namespace {

constexpr unsigned char ARABIC = 1;  // index of "ar" in LANGUAGES
static_assert(LANGUAGES[ARABIC] == "ar");

}  // namespace

// ---- TextTable ---------------------------------------------------------------

std::size_t TextTable::size() const { return catalogue().size(); }

bool TextTable::contains(std::string_view key) const { return find_entry(key) != nullptr; }

std::optional<std::string_view> TextTable::find(std::string_view key) const {
    const Entry* row = find_entry(key);
    if (!row) return std::nullopt;
    return row->*column_;
}

std::string_view TextTable::at(std::string_view key) const {
    auto text = find(key);
    if (!text) throw std::out_of_range("no text for key '" + std::string(key) + "'");
    return *text;
}

TextTable::iterator TextTable::begin() const { return {catalogue().data(), column_}; }

TextTable::iterator TextTable::end() const {
    auto rows = catalogue();
    return {rows.data() + rows.size(), column_};
}

const TextTable& Translations::at(std::string_view code) const {
    const TextTable* table = find(code);
    if (!table) throw std::out_of_range("no language '" + std::string(code) + "'");
    return *table;
}

// ---- I18n --------------------------------------------------------------------

I18n& I18n::instance() {
    static I18n one;
    return one;
}

std::string I18n::t(std::string_view key) const {
    if (const TextTable* current = TRANSLATIONS.find(get_language())) {
        if (auto text = current->find(key)) return std::string(*text);
    }
    if (auto text = TRANSLATIONS.at(LANGUAGES[0]).find(key)) return std::string(*text);
    return std::string(key);
}

void I18n::set_language(std::string_view code) {
    unsigned char index = 0;
    for (unsigned char i = 0; i < LANGUAGES.size(); ++i) {
        if (LANGUAGES[i] == code) index = i;
    }
    language_.store(index, std::memory_order_relaxed);
}

std::string_view I18n::get_language() const {
    return LANGUAGES[language_.load(std::memory_order_relaxed)];
}

bool I18n::is_rtl() const { return language_.load(std::memory_order_relaxed) == ARABIC; }

std::string_view I18n::text_anchor() const { return is_rtl() ? "e" : "w"; }

std::string_view I18n::pack_side() const { return is_rtl() ? "right" : "left"; }

std::string_view I18n::opposite_side() const { return is_rtl() ? "left" : "right"; }

// ---- Free functions ----------------------------------------------------------

std::string t(std::string_view key) { return I18n::instance().t(key); }
void set_language(std::string_view code) { I18n::instance().set_language(code); }
std::string_view get_language() { return I18n::instance().get_language(); }
bool is_rtl() { return I18n::instance().is_rtl(); }
std::string_view text_anchor() { return I18n::instance().text_anchor(); }
std::string_view pack_side() { return I18n::instance().pack_side(); }
std::string_view opposite_side() { return I18n::instance().opposite_side(); }

}  // namespace domain_quorvel::i18n
