#pragma once
// The window's English and Arabic texts, the process-wide interface language
// and the layout-direction answers that follow from it.
//
// The catalogue is constant data: nothing is built at start-up or on first use,
// so the terminal commands, which never ask for a text, pay nothing for it.
// Texts may hold named placeholders ({count}, {domain}, {days}, {date}) that the
// caller fills after the lookup, e.g. with fmt::format(fmt::runtime(text),
// fmt::arg("count", n), ...).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace domain_quorvel::i18n {

// One catalogue row: a key ("group.item") and its English and Arabic texts.
struct Entry {
    std::string_view key;
    std::string_view en;
    std::string_view ar;
};

// Every row, in catalogue order (grouped by the page or widget that uses it).
std::span<const Entry> catalogue();

// The row of a key, or nullptr when the catalogue has no such key.
const Entry* find_entry(std::string_view key);

// Plural categories (Unicode CLDR cardinal rules). English uses `one` and
// `other`; Arabic uses all six.
enum class Plural : unsigned char { zero, one, two, few, many, other };

// The category of a whole count in a language ("en" or "ar"; any other code
// follows English). Negative counts take the category of their magnitude.
Plural plural_category(std::string_view language, std::int64_t count);

// A counted text: one form per category. English fills `one` and `other`;
// Arabic fills all six. A form may leave {count} out where the language says
// the number in words ("نطاقان" for two domains).
struct PluralEntry {
    std::string_view key;
    std::array<std::string_view, 2> en;  // one, other
    std::array<std::string_view, 6> ar;  // zero, one, two, few, many, other
};

// Every counted text, in catalogue order. Their keys never repeat a key of catalogue().
std::span<const PluralEntry> plural_catalogue();

// The counted row of a key, or nullptr.
const PluralEntry* find_plural(std::string_view key);

// The form of a counted row for a count in a language, placeholders unfilled.
std::string_view plural_form(const PluralEntry& row, std::string_view language, std::int64_t count);

// The language codes of the catalogue; the first is the fallback.
inline constexpr std::array<std::string_view, 2> LANGUAGES{"en", "ar"};

// The texts of one language: a read-only map from key to text whose iteration
// follows catalogue order.
class TextTable {
public:
    using value_type = std::pair<std::string_view, std::string_view>;  // key, text

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;  // yields pairs by value
        using iterator_concept = std::forward_iterator_tag;
        using value_type = TextTable::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        using pointer = void;

        iterator() = default;
        value_type operator*() const { return {row_->key, row_->*column_}; }
        iterator& operator++() {
            ++row_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++row_;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.row_ == b.row_; }

    private:
        friend class TextTable;
        iterator(const Entry* row, std::string_view Entry::*column) : row_(row), column_(column) {}
        const Entry* row_ = nullptr;
        std::string_view Entry::*column_ = &Entry::en;
    };

    constexpr TextTable(std::string_view code, std::string_view Entry::*column)
        : code_(code), column_(column) {}

    std::string_view code() const { return code_; }
    std::size_t size() const;
    bool contains(std::string_view key) const;
    // The text of a key, or nothing when the key is not in the table.
    std::optional<std::string_view> find(std::string_view key) const;
    // The text of a key; throws std::out_of_range when the key is not in the table.
    std::string_view at(std::string_view key) const;

    iterator begin() const;
    iterator end() const;

private:
    std::string_view code_;
    std::string_view Entry::*column_;
};

// Language code -> that language's texts.
class Translations {
public:
    // The table of a language code, or nullptr for a code outside the catalogue.
    const TextTable* find(std::string_view code) const {
        for (const auto& table : tables_) {
            if (table.code() == code) return &table;
        }
        return nullptr;
    }
    // Throws std::out_of_range for a code outside the catalogue.
    const TextTable& at(std::string_view code) const;
    bool contains(std::string_view code) const { return find(code) != nullptr; }
    std::size_t size() const { return tables_.size(); }
    const TextTable* begin() const { return tables_.data(); }
    const TextTable* end() const { return tables_.data() + tables_.size(); }

private:
    std::array<TextTable, 2> tables_{TextTable{LANGUAGES[0], &Entry::en},
                                     TextTable{LANGUAGES[1], &Entry::ar}};
};

inline constexpr Translations TRANSLATIONS{};

// The holder of the current interface language; one per process. The language
// is written only by the window's event-loop thread; any thread may read it.
class I18n {
public:
    static I18n& instance();

    I18n(const I18n&) = delete;
    I18n& operator=(const I18n&) = delete;

    // The text of a key in the current language, else in English, else the key itself.
    std::string t(std::string_view key) const;
    // The form of a counted key that suits `count` in the current language,
    // with {count} filled (grouped Western digits) and any other placeholder
    // left for the caller. A key with no counted row falls back to t(key),
    // {count} filled too.
    std::string tn(std::string_view key, std::int64_t count) const;
    // "en" or "ar" become current; any other code makes English current.
    void set_language(std::string_view code);
    // The current language code: "en" or "ar".
    std::string_view get_language() const;
    // True exactly when the current language is written right to left (Arabic).
    bool is_rtl() const;
    // "e" when right-to-left, else "w": the anchor that aligns a label's text.
    std::string_view text_anchor() const;
    // "right" when right-to-left, else "left": where the sidebar and other leading parts go.
    std::string_view pack_side() const;
    // "left" when right-to-left, else "right": the side that faces the leading one.
    std::string_view opposite_side() const;

private:
    I18n() = default;
    // Index into LANGUAGES.
    std::atomic<unsigned char> language_{0};
};

// The same operations on the one instance.
std::string t(std::string_view key);
std::string tn(std::string_view key, std::int64_t count);
void set_language(std::string_view code);
std::string_view get_language();
bool is_rtl();
std::string_view text_anchor();
std::string_view pack_side();
std::string_view opposite_side();

}  // namespace domain_quorvel::i18n
