/*
 * Checks the translation catalogue and its lookups: the English and Arabic tables, the shape and
 * order of their keys, their placeholders and wording rules, language selection with text
 * direction, and counted texts with plural forms. Catalogue tests read TRANSLATIONS, catalogue()
 * and plural_catalogue() directly. The Language fixture changes the process-wide current language
 * held by the single I18n::instance(), and its TearDown restores English so later tests start from
 * a known state. A small brace scanner pulls placeholder names out of texts, so both languages can
 * be compared by name whatever their word order.
 */
#include "core/i18n/i18n.hpp"

#include <fmt/args.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/config.hpp"
#include "core/foundation/unicode.hpp"
#include "support/test_support.hpp"

namespace i18n = domain_quorvel::i18n;
namespace config = domain_quorvel::config;
using dq_test::ScopedEnv;
using dq_test::TempDir;

namespace {

// Equals the sum of the group sizes listed in the key-shape test. Adding or removing a key means
// updating both.
constexpr std::size_t KEY_COUNT = 545;

// Names inside braces, sorted: "{domain} in {days}" -> {"days", "domain"}.
std::vector<std::string> placeholders(std::string_view text) {
    // Each '{' starts a name that runs to the next '}', and an unclosed brace ends the scan. Names
    // are sorted but duplicates kept, so a placeholder used twice in one language must be used
    // twice in the other.
    std::vector<std::string> names;
    for (auto open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        auto close = text.find('}', open);
        if (close == std::string_view::npos) break;
        names.emplace_back(text.substr(open + 1, close - open - 1));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A key without a dot yields the whole key, because find returns npos and substr then takes
// everything.
std::string_view group_of(std::string_view key) { return key.substr(0, key.find('.')); }

// Decodes UTF-8 into code points (the catalogue is known to be valid UTF-8).
std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    // next_code_point advances i past each decoded character; the loop depends on that to
    // progress.
    for (std::size_t i = 0; i < s.size();)
        out.push_back(domain_quorvel::unicode::next_code_point(s, i));
    return out;
}

// Every test that changes the language leaves English current.
class Language : public ::testing::Test {
protected:
    void TearDown() override { i18n::set_language("en"); }
};

}  // namespace

TEST(Catalogue, BothLanguagesHoldTheSameKeysInTheSameOrderAndNoEmptyText) {
    ASSERT_EQ(i18n::TRANSLATIONS.size(), 2u);
    const auto& en = i18n::TRANSLATIONS.at("en");
    const auto& ar = i18n::TRANSLATIONS.at("ar");
    EXPECT_EQ(en.size(), KEY_COUNT);
    EXPECT_EQ(ar.size(), KEY_COUNT);
    // The map of languages holds only these two codes; at() on any other throws.
    EXPECT_FALSE(i18n::TRANSLATIONS.contains("fr"));
    EXPECT_THROW(i18n::TRANSLATIONS.at("fr"), std::out_of_range);

    std::vector<std::string_view> en_keys, ar_keys;
    // Iterating a table yields its pairs in catalogue order, so comparing the two key lists checks
    // the order as well as the set.
    for (auto [key, text] : en) {
        en_keys.push_back(key);
        EXPECT_FALSE(text.empty()) << key;
    }
    for (auto [key, text] : ar) {
        ar_keys.push_back(key);
        EXPECT_FALSE(text.empty()) << key;
    }
    EXPECT_EQ(en_keys, ar_keys);
    // A set the same size as the key count proves no key appears twice.
    EXPECT_EQ(std::set<std::string_view>(en_keys.begin(), en_keys.end()).size(), KEY_COUNT);

    // The map view and the row lookup agree on every key, and reject a foreign one.
    for (auto key : en_keys) {
        const auto* row = i18n::find_entry(key);
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(en.at(key), row->en);
        // find returns an optional view instead of throwing, so it is compared against a wrapped
        // Arabic text.
        EXPECT_EQ(ar.find(key), std::optional<std::string_view>(row->ar));
    }
    // Lookups are exact: a bare group, a trailing dot, a capital letter, a trailing blank, and
    // keys outside the catalogue all miss.
    for (std::string_view missing : {"", "sidebar", "sidebar.", "Sidebar.settings",
                                     "sidebar.settings ", "zzz.zzz", "aaa.aaa"}) {
        EXPECT_EQ(i18n::find_entry(missing), nullptr) << missing;
        EXPECT_FALSE(en.contains(missing)) << missing;
        EXPECT_THROW(en.at(missing), std::out_of_range) << missing;
    }
}

TEST(Catalogue, KeysAreLowerCaseGroupItemPairsInGroupOrder) {
    struct Group {
        std::string_view name;
        std::size_t count;
    };
    // Groups must appear as contiguous runs in this order and with these sizes.
    const std::vector<Group> expected = {
        {"sidebar", 13},      {"dashboard", 14}, {"checker", 16},    {"ai_suggest", 38},
        {"intelligence", 44}, {"watchlist", 58}, {"compare", 18},    {"settings", 34},
        {"domain_card", 9},   {"dialogs", 16},   {"notify", 11},     {"updater", 22},
        {"status_bar", 1},    {"tags", 5},       {"flip", 10},       {"generator", 12},
        {"analytics", 16},    {"expired", 20},   {"brand", 59},      {"whois_history", 8},
        {"seo", 7},           {"bulk", 29},      {"aftermarket", 6}, {"pdf", 5},
        {"entry", 3},         {"run", 7},        {"reason", 21},     {"words", 19},
        {"a11y", 24},
    };

    // Accepts a non-empty run of lowercase ASCII letters, digits and underscores; a second dot in
    // the item fails this check.
    auto part_ok = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        });
    };
    std::vector<Group> seen;
    for (const auto& row : i18n::catalogue()) {
        auto dot = row.key.find('.');
        ASSERT_NE(dot, std::string_view::npos) << row.key;
        EXPECT_TRUE(part_ok(row.key.substr(0, dot)) && part_ok(row.key.substr(dot + 1))) << row.key;
        auto group = group_of(row.key);
        // A group that returns after another group opens a new run, so the run count no longer
        // matches the expected list.
        if (seen.empty() || seen.back().name != group) seen.push_back({group, 0});
        ++seen.back().count;
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].name, expected[i].name) << "group " << i;
        EXPECT_EQ(seen[i].count, expected[i].count) << expected[i].name;
    }
}

TEST(Catalogue, ArabicTextsKeepTheEnglishPlaceholders) {
    // Texts whose placeholders are all from this set are also filled through fmt below.
    const std::set<std::string> known = {"count", "domain", "days", "date"};
    // Texts filled by the window by name (never through fmt).
    const std::set<std::string> window_only = {
        "reason", "total", "limit", "duration", "minutes", "seconds", "message", "path",
        "keyword", "line", "character", "label", "note", "value", "version", "provider",
        "size", "answered", "asked", "register", "renew", "registrar", "brand", "checked",
        "first", "second", "rating", "names", "source", "left", "command"};
    for (const auto& row : i18n::catalogue()) {
        auto names = placeholders(row.en);
        EXPECT_EQ(placeholders(row.ar), names) << row.key;
        bool by_fmt = true;
        for (const auto& name : names) {
            EXPECT_TRUE(known.count(name) || window_only.count(name)) << row.key << ": " << name;
            // One name filled only by the window is enough to skip the fmt check for the whole
            // text.
            if (window_only.count(name)) by_fmt = false;
        }
        if (!by_fmt) continue;

        // Callers fill texts by name with fmt; every text must survive that.
        fmt::dynamic_format_arg_store<fmt::format_context> args;
        args.push_back(fmt::arg("count", 3));
        args.push_back(fmt::arg("domain", "example.com"));
        args.push_back(fmt::arg("days", 30));
        args.push_back(fmt::arg("date", "2030-01-31"));
        args.push_back(fmt::arg("reason", "contains a blank"));
        args.push_back(fmt::arg("keyword", "bad name"));
        args.push_back(fmt::arg("total", 40));
        args.push_back(fmt::arg("limit", 10));
        args.push_back(fmt::arg("minutes", 2));
        args.push_back(fmt::arg("seconds", 5));
        args.push_back(fmt::arg("duration", "2 min"));
        for (auto text : {row.en, row.ar}) {
            EXPECT_NO_THROW((void)fmt::vformat(text, args)) << row.key;
        }
    }
}

TEST(Catalogue, OnlyDnssecReadsTheSameInBothLanguages) {
    std::vector<std::string_view> same;
    for (const auto& row : i18n::catalogue()) {
        if (row.en == row.ar) same.push_back(row.key);
    }
    // Every other text must differ between the languages, which catches an English text copied
    // untranslated.
    EXPECT_EQ(same, std::vector<std::string_view>{"intelligence.dnssec"});
    EXPECT_EQ(i18n::TRANSLATIONS.at("ar").at("intelligence.dnssec"), "DNSSEC");
}

TEST(Catalogue, ArabicTextsFollowTheHouseRules) {
    const auto& en = i18n::TRANSLATIONS.at("en");
    const auto& ar = i18n::TRANSLATIONS.at("ar");

    EXPECT_EQ(en.at("sidebar.title_1"), "Domain");
    EXPECT_EQ(en.at("sidebar.title_2"), "Quorvel");
    // The Arabic title puts the Latin name in the first slot, so the two title keys hold different
    // words than in English.
    EXPECT_EQ(ar.at("sidebar.title_1"), "Quorvel");
    EXPECT_EQ(ar.at("sidebar.title_2"), "النطاقات");
    EXPECT_EQ(en.at("settings.language"), "Language / اللغة");
    EXPECT_EQ(ar.at("settings.language"), "اللغة / Language");
    // The confirmation must keep exactly one blank-line break, with text on both sides of it.
    for (const auto* table : {&en, &ar}) {
        auto text = table->at("updater.install_confirm");
        auto gap = text.find("\n\n");
        ASSERT_NE(gap, std::string_view::npos) << table->code();
        EXPECT_EQ(text.find('\n', gap + 2), std::string_view::npos) << table->code();
        EXPECT_GT(gap, 0u);
        EXPECT_LT(gap + 2, text.size());
    }
    EXPECT_EQ(en.at("updater.install_confirm"),
              "The app will close, install the update, and restart.\n\nContinue?");

    // These Latin terms must appear unchanged in the Arabic text of any row whose English uses
    // them.
    const std::vector<std::string_view> latin = {"CSV",    "TXT",     "JSON", "PDF",
                                                 "API",    "WHOIS",   "SEO",  "EPP",
                                                 "DNSSEC", "SHA-256", "CVCV", "Anthropic"};
    std::set<std::string_view> used;
    for (const auto& row : i18n::catalogue()) {
        for (auto word : latin) {
            if (row.en.find(word) == std::string_view::npos) continue;
            used.insert(word);
            EXPECT_NE(row.ar.find(word), std::string_view::npos) << row.key << ": " << word;
        }
        bool arabic_letter = false;
        for (char32_t cp : code_points(row.ar)) {
            // Eastern Arabic-Indic digits are forbidden; letters in the basic Arabic block count
            // as Arabic writing.
            bool eastern_digit = (cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06F0 && cp <= 0x06F9);
            EXPECT_FALSE(eastern_digit) << row.key;
            if (cp >= 0x0621 && cp <= 0x064A) arabic_letter = true;
        }
        // Every Arabic text is written in Arabic, except the one pure abbreviation.
        if (row.key != "intelligence.dnssec" && row.key != "sidebar.title_1") {
            EXPECT_TRUE(arabic_letter) << row.key;
        }
    }
    // Each listed term must still occur somewhere in the English texts, so the list cannot hold
    // entries no text uses.
    EXPECT_EQ(used.size(), latin.size()) << "every kept abbreviation has a text that uses it";

    // The priority range keeps its Western digits in Arabic too.
    for (auto key : {"watchlist.priority_label", "dialogs.priority"}) {
        EXPECT_NE(ar.at(key).find('1'), std::string_view::npos) << key;
        EXPECT_NE(ar.at(key).find('5'), std::string_view::npos) << key;
    }
    for (auto key :
         {"dashboard.placeholder", "checker.placeholder_single", "compare.placeholder"}) {
        EXPECT_NE(ar.at(key).find("example.com"), std::string_view::npos) << key;
    }
    EXPECT_NE(ar.at("intelligence.placeholder").find("google.com"), std::string_view::npos);
    EXPECT_NE(ar.at("brand.placeholder").find("google, apple, tesla"), std::string_view::npos);
}

TEST(Catalogue, EnglishTextsWithTrickyPunctuationAreExact) {
    struct Case {
        std::string_view key;
        std::string_view text;
    };
    // Pins the exact punctuation: dash, apostrophe, ampersand, three-dot ellipsis and the hyphen
    // used as a separator.
    const Case cases[] = {
        {"updater.verify_failed", "SHA-256 verification failed — try again"},
        {"updater.up_to_date", "You're on the latest version!"},
        {"updater.install_btn", "Install & Restart"},
        {"notify.expired", "{domain} expired {days} ago!"},
        {"notify.expiring_critical", "{domain} expires in {days}!"},
        {"notify.expiring_soon", "{domain} expires on {date}"},
        {"intelligence.available_msg", "{domain} is AVAILABLE for registration!"},
        {"ai_suggest.generating_msg", "Generating AI suggestions (this may take a moment)..."},
        {"intelligence.blacklist_flagged", "FLAGGED - Found on blacklists:"},
        {"watchlist.priority_label", "Priority (1=highest, 5=lowest):"},
        {"checker.taken", "taken/other"},
        {"domain_card.est_value", "Est."},
        {"generator.phonetic", "Phonetic (CVCV)"},
    };
    const auto& en = i18n::TRANSLATIONS.at("en");
    for (const auto& c : cases) EXPECT_EQ(en.at(c.key), c.text) << c.key;
}

TEST_F(Language, LookupUsesTheCurrentLanguageAndFallsBackToTheKey) {
    EXPECT_EQ(i18n::get_language(), "en");
    EXPECT_EQ(i18n::t("sidebar.settings"), "Settings");

    i18n::set_language("ar");
    EXPECT_EQ(i18n::t("sidebar.settings"), "الإعدادات");
    EXPECT_EQ(i18n::I18n::instance().t("sidebar.settings"), "الإعدادات");
    EXPECT_EQ(i18n::t("settings.restart_msg"),
              i18n::TRANSLATIONS.at("ar").at("settings.restart_msg"));
    // An unknown key comes back unchanged as the text, including the empty key and a bare group
    // name.
    for (std::string_view key : {"no_such.key", "sidebar.nothing", "", "sidebar"}) {
        EXPECT_EQ(i18n::t(key), key);
    }

    // The key is copied out, so the caller's text may go away.
    std::string temporary = "temporary.key";
    // Assigning the result to a std::string and then overwriting the source shows the returned
    // text does not refer to the caller's string.
    std::string shown = i18n::t(temporary);
    temporary.assign("xxxxxxxxxxxxx");
    EXPECT_EQ(shown, "temporary.key");
}

TEST_F(Language, OnlyTheExactCatalogueCodesAreAccepted) {
    struct Case {
        std::string_view code;
        std::string_view expected;
    };
    // Only exact codes are accepted: no case folding and no trimming.
    const Case cases[] = {
        {"ar", "ar"}, {"en", "en"},  {"", "en"},    {"AR", "en"},
        {"fr", "en"}, {" ar", "en"}, {"ar ", "en"}, {"arabic", "en"},
    };
    for (const auto& c : cases) {
        // Switching to Arabic first shows that a rejected code resets to English rather than
        // keeping the previous language.
        i18n::set_language("ar");  // a rejected code must also leave Arabic
        i18n::set_language(c.code);
        EXPECT_EQ(i18n::get_language(), c.expected) << "'" << c.code << "'";
        EXPECT_EQ(i18n::is_rtl(), c.expected == "ar") << "'" << c.code << "'";
    }
}

TEST_F(Language, DirectionFollowsTheCurrentLanguage) {
    struct Case {
        std::string_view code;
        bool rtl;
        std::string_view anchor, side, opposite;
    };
    const Case cases[] = {
        {"ar", true, "e", "right", "left"},
        {"en", false, "w", "left", "right"},
    };
    auto& one = i18n::I18n::instance();
    for (const auto& c : cases) {
        i18n::set_language(c.code);
        EXPECT_EQ(i18n::is_rtl(), c.rtl) << c.code;
        EXPECT_EQ(i18n::text_anchor(), c.anchor) << c.code;
        EXPECT_EQ(i18n::pack_side(), c.side) << c.code;
        EXPECT_EQ(i18n::opposite_side(), c.opposite) << c.code;
        // The free functions and the instance describe the same state.
        EXPECT_EQ(one.get_language(), c.code);
        EXPECT_EQ(one.text_anchor(), c.anchor);
        EXPECT_EQ(one.pack_side(), c.side);
        EXPECT_EQ(one.opposite_side(), c.opposite);
    }
    // Both calls return one shared object, which is why the fixture must reset the language.
    EXPECT_EQ(&i18n::I18n::instance(), &one);
}

TEST(Catalogue, TextsAreFilledByNameAfterTheLookup) {
    auto text = i18n::t("notify.multiple_expiring");
    EXPECT_EQ(text, "{count} expiring within {days}");  // the catalogue never fills
    // t leaves placeholders in place; fmt::runtime is needed because the format string is only
    // known at run time.
    EXPECT_EQ(fmt::format(fmt::runtime(text), fmt::arg("days", "30 days"),
                          fmt::arg("count", "3 domains")),
              "3 domains expiring within 30 days");
}

TEST_F(Language, InitLanguageTakesTheConfiguredLanguage) {
    TempDir dir;
    // Removing the variable lets the .env file in the temporary directory decide the language.
    ScopedEnv lang("DOMAIN_QUORVEL_LANGUAGE", std::nullopt);
    dir.write(".env", "DOMAIN_QUORVEL_LANGUAGE=ar\n");
    config::initialize_at(dir.path());
    ASSERT_EQ(config::settings().LANGUAGE, "ar");
    // init_language applies the LANGUAGE setting, so the setting must be loaded by initialize_at
    // first.
    config::init_language();
    EXPECT_EQ(i18n::get_language(), "ar");
    EXPECT_TRUE(i18n::is_rtl());

    // A code the catalogue does not know leaves the interface in English.
    config::settings().LANGUAGE = "de";
    config::init_language();
    EXPECT_EQ(i18n::get_language(), "en");
    EXPECT_FALSE(i18n::is_rtl());
}

TEST(Plurals, CategoriesFollowTheLanguageRules) {
    using P = i18n::Plural;
    const struct {
        const char* language;
        std::int64_t count;
        P category;
    } cases[] = {
        {"en", 0, P::other},  {"en", 1, P::one},    {"en", 2, P::other},  {"en", 21, P::other},
        {"en", -1, P::one},   {"fr", 1, P::one},    {"ar", 0, P::zero},   {"ar", 1, P::one},
        {"ar", 2, P::two},    {"ar", 3, P::few},    {"ar", 10, P::few},   {"ar", 11, P::many},
        {"ar", 99, P::many},  {"ar", 100, P::other}, {"ar", 101, P::other}, {"ar", 102, P::other},
        {"ar", 103, P::few},  {"ar", 111, P::many}, {"ar", 1000, P::other}, {"ar", -3, P::few},
        {"ar", INT64_MIN, P::few},  // ...808
    };
    for (const auto& c : cases)
        EXPECT_EQ(i18n::plural_category(c.language, c.count), c.category)
            << c.language << " " << c.count;
}

TEST(Plurals, EveryCountedRowHasItsFormsAndKeepsItsPlaceholders) {
    ASSERT_FALSE(i18n::plural_catalogue().empty());
    for (const auto& row : i18n::plural_catalogue()) {
        // A counted key must not also exist as a plain key, so find_entry misses it.
        EXPECT_EQ(i18n::find_plural(row.key), &row);
        EXPECT_EQ(i18n::find_entry(row.key), nullptr) << row.key;
        // English form 1 and Arabic form 5 give the reference placeholder names for the row.
        const auto names = placeholders(row.en[1]);
        EXPECT_EQ(placeholders(row.ar[5]), names) << row.key;
        // Forms that say the number in words may drop {count}, nothing else.
        auto without_count = names;
        // std::erase removes every "count", so only the other names must match in each form.
        std::erase(without_count, "count");
        for (auto form : row.en) {
            auto own = placeholders(form);
            std::erase(own, "count");
            EXPECT_EQ(own, without_count) << row.key << ": " << form;
        }
        for (auto form : row.ar) {
            auto own = placeholders(form);
            std::erase(own, "count");
            EXPECT_EQ(own, without_count) << row.key << ": " << form;
        }
        // The forms that cover open-ended ranges always show the number.
        for (auto form : {row.ar[3], row.ar[4]})
            if (std::count(names.begin(), names.end(), "count"))
                EXPECT_NE(form.find("{count}"), std::string_view::npos) << row.key;
    }
    EXPECT_EQ(i18n::find_plural("common.no_such_key"), nullptr);

    // A count reads naturally: no text is left with a "(s)" form.
    for (const auto& row : i18n::catalogue())
        EXPECT_EQ(row.en.find("(s)"), std::string_view::npos) << row.key;
    for (const auto& row : i18n::plural_catalogue())
        for (auto form : row.en) EXPECT_EQ(form.find("(s)"), std::string_view::npos) << row.key;
}

// tn picks the form for the current language and count, then fills {count} with digit grouping, so
// 1500 is written with a thousands separator. Some Arabic forms say the number in words and show
// no digits.
TEST_F(Language, CountedTextsPickTheirFormAndFillTheCount) {
    const struct {
        const char* language;
        std::int64_t count;
        const char* text;
    } cases[] = {
        {"en", 1, "1 domain"},      {"en", 0, "0 domains"},     {"en", 1500, "1,500 domains"},
        {"ar", 0, "لا نطاقات"},     {"ar", 1, "نطاق واحد"},     {"ar", 2, "نطاقان"},
        {"ar", 7, "7 نطاقات"},      {"ar", 25, "25 نطاقًا"},    {"ar", 100, "100 نطاق"},
    };
    for (const auto& c : cases) {
        i18n::set_language(c.language);
        EXPECT_EQ(i18n::tn("common.domains", c.count), c.text) << c.language << " " << c.count;
    }
    // The counted texts of the window keep the English wording in their plural.
    i18n::set_language("en");
    EXPECT_EQ(i18n::tn("ai_suggest.generated", 3), "Generated 3 suggestions");
    EXPECT_EQ(i18n::tn("ai_suggest.generated", 1), "Generated 1 suggestion");
    EXPECT_EQ(i18n::tn("notify.domains", 1), "1 domain");
    EXPECT_EQ(i18n::tn("bulk.lines_refused", 1), "1 line refused");
    i18n::set_language("ar");
    EXPECT_EQ(i18n::tn("words.years", 2), "سنتان");
    EXPECT_EQ(i18n::tn("bulk.lines_refused", 12), "12 سطرًا مرفوضًا");
    // A plain key still answers, its {count} filled and other placeholders left.
    i18n::set_language("en");
    // A plain key still works with tn: only {count} is filled and other placeholders stay; an
    // unknown key comes back as itself.
    EXPECT_EQ(i18n::tn("notify.multiple_expiring", 3), "3 expiring within {days}");
    EXPECT_EQ(i18n::tn("no.such_key", 3), "no.such_key");
}
