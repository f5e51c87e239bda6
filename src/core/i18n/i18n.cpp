/*
 * Looks up window texts in the current interface language and picks the counted form of a text by
 * its plural category before filling {count}. The one I18n instance holds the current language as
 * an atomic index into LANGUAGES. set_language writes it and every other query reads it, so text
 * lookups and the direction answers change together. Each TextTable reads one column of the shared
 * catalogue through a member pointer, so both languages share rows and key lookup. The free
 * functions forward to the instance.
 */
#include "core/i18n/i18n.hpp"

#include <cstdlib>
#include <stdexcept>

#include "core/foundation/money.hpp"

namespace domain_quorvel::i18n {
namespace {

// The static_assert ties this index to LANGUAGES, so reordering that array fails the build instead
// of misrouting the Arabic rules.
constexpr unsigned char ARABIC = 1;  // index of "ar" in LANGUAGES
static_assert(LANGUAGES[ARABIC] == "ar");

// Replaces every "{count}" in a text with the grouped number.
std::string fill_count(std::string_view text, std::int64_t count) {
    const std::string number = money::format_number(static_cast<double>(count));
    constexpr std::string_view marker = "{count}";
    std::string out;
    out.reserve(text.size() + number.size());
    std::size_t from = 0;
    // Scanning resumes after each replaced marker, so the inserted number is never searched again;
    // a text with no marker is copied unchanged.
    for (auto at = text.find(marker); at != std::string_view::npos; at = text.find(marker, from)) {
        out.append(text.substr(from, at - from));
        out.append(number);
        from = at + marker.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

// ---- Plurals -----------------------------------------------------------------

Plural plural_category(std::string_view language, std::int64_t count) {
    // The magnitude, kept in unsigned arithmetic so the lowest value is safe.
    const std::uint64_t n = count < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(count)
                                      : static_cast<std::uint64_t>(count);
    // Arabic rules work on the magnitude: 103 has tail 3 and is few, 111 has tail 11 and is many,
    // and 100 and 102 have tails 0 and 2 and are other, since only exactly 2 is two.
    if (language == LANGUAGES[ARABIC]) {
        if (n == 0) return Plural::zero;
        if (n == 1) return Plural::one;
        if (n == 2) return Plural::two;
        const std::uint64_t tail = n % 100;
        if (tail >= 3 && tail <= 10) return Plural::few;
        if (tail >= 11) return Plural::many;
        return Plural::other;
    }
    // Any non-Arabic code follows English: only 1 and -1 are one, and 0 is other.
    return n == 1 ? Plural::one : Plural::other;
}

std::string_view plural_form(const PluralEntry& row, std::string_view language,
                             std::int64_t count) {
    const Plural category = plural_category(language, count);
    // The enum lists zero to other in the same order as the ar array, so the category's value
    // indexes the array directly.
    if (language == LANGUAGES[ARABIC]) return row.ar[static_cast<std::size_t>(category)];
    // English has only two forms, and plural_category returns only one or other here.
    return category == Plural::one ? row.en[0] : row.en[1];
}

// ---- TextTable ---------------------------------------------------------------

std::size_t TextTable::size() const { return catalogue().size(); }

bool TextTable::contains(std::string_view key) const { return find_entry(key) != nullptr; }

std::optional<std::string_view> TextTable::find(std::string_view key) const {
    const Entry* row = find_entry(key);
    if (!row) return std::nullopt;
    // column_ picks the en or ar field of the shared row.
    return row->*column_;
}

std::string_view TextTable::at(std::string_view key) const {
    auto text = find(key);
    if (!text) throw std::out_of_range("no text for key '" + std::string(key) + "'");
    return *text;
}

TextTable::iterator TextTable::begin() const { return {catalogue().data(), column_}; }

// End is one past the last catalogue row; iterators compare by row pointer only.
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
    // Both tables use the same find_entry, so a key missing here is missing in English too, and
    // the result becomes the key itself.
    if (const TextTable* current = TRANSLATIONS.find(get_language())) {
        if (auto text = current->find(key)) return std::string(*text);
    }
    if (auto text = TRANSLATIONS.at(LANGUAGES[0]).find(key)) return std::string(*text);
    return std::string(key);
}

std::string I18n::tn(std::string_view key, std::int64_t count) const {
    // Counted rows are checked first; a plain text holding {count} still gets the number through
    // t.
    if (const PluralEntry* row = find_plural(key))
        return fill_count(plural_form(*row, get_language(), count), count);
    return fill_count(t(key), count);
}

void I18n::set_language(std::string_view code) {
    unsigned char index = 0;
    // The loop has no break, but the codes are distinct, so at most one matches. An unknown code
    // leaves index 0, which is English.
    for (unsigned char i = 0; i < LANGUAGES.size(); ++i) {
        if (LANGUAGES[i] == code) index = i;
    }
    // Relaxed ordering suffices because only this single byte is shared; no other data is
    // published with it.
    language_.store(index, std::memory_order_relaxed);
}

std::string_view I18n::get_language() const {
    // The stored index always comes from the bounds of LANGUAGES, so this read is in range.
    return LANGUAGES[language_.load(std::memory_order_relaxed)];
}

bool I18n::is_rtl() const { return language_.load(std::memory_order_relaxed) == ARABIC; }

std::string_view I18n::text_anchor() const { return is_rtl() ? "e" : "w"; }

std::string_view I18n::pack_side() const { return is_rtl() ? "right" : "left"; }

std::string_view I18n::opposite_side() const { return is_rtl() ? "left" : "right"; }

// ---- Free functions ----------------------------------------------------------

std::string t(std::string_view key) { return I18n::instance().t(key); }
std::string tn(std::string_view key, std::int64_t count) { return I18n::instance().tn(key, count); }
void set_language(std::string_view code) { I18n::instance().set_language(code); }
std::string_view get_language() { return I18n::instance().get_language(); }
bool is_rtl() { return I18n::instance().is_rtl(); }
std::string_view text_anchor() { return I18n::instance().text_anchor(); }
std::string_view pack_side() { return I18n::instance().pack_side(); }
std::string_view opposite_side() { return I18n::instance().opposite_side(); }

}  // namespace domain_quorvel::i18n
