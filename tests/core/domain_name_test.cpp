#include "core/domain_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/domain_text.hpp"

namespace dn = domain_quorvel::domain_name;
namespace domain_text = domain_quorvel::domain_text;

namespace {

// The name a command would use: parse_domain, then ".com" for a bare name.
std::string typed(const std::string& raw) {
    std::string d = domain_text::parse_domain(raw);
    if (!d.empty() && d.find('.') == std::string::npos) d += ".com";
    return d;
}

std::string reason_of(const std::string& raw) {
    return dn::invalid_reason(typed(raw)).value_or("(valid)");
}

}  // namespace

TEST(DomainNameUrl, PastedAddressesAreReducedToTheirHost) {
    struct Case {
        const char* raw;
        const char* expected;
    };
    for (auto c : std::vector<Case>{
             {"http://www.Up2.com/path?x=1", "up2.com"},
             {"https://example.com/pricing", "example.com"},
             {"HTTPS://user:pw@Example.com:8080/a/b?q=1#frag", "example.com"},
             {"https://example.com?x=1", "example.com"},
             {"https://example.com#top", "example.com"},
             {"  https://www.example.co.uk/  ", "example.co.uk"},
             // not addresses: left to the usual steps (and refused later)
             {"www.https://example.com", "https://example.com"},
             {"https://https://x.com", "https://x.com"},
             {"example.com/page", "example.com/page"},
             {"example.com:8080", "example.com:8080"},
             {"user@example.com", "user@example.com"},
             {"https://example.com/\nfreebar.com", "example.com/\nfreebar.com"},
             // "www." goes only before a dotted name
             {"www.com", "www.com"},
             {"www.", "www"},
             // an absolute name loses its final dot, and only that one
             {"EXAMPLE.COM.", "example.com"},
             {"https://example.com./", "example.com"},
             {"a.com..", "a.com."},
             {".", "."},
             {"www.example.com", "example.com"},
         }) {
        EXPECT_EQ(domain_text::parse_domain(c.raw), c.expected) << "input: '" << c.raw << "'";
    }
}

TEST(DomainNameValidation, RefusesWhatIsNotADomainName) {
    const std::string label64(64, 'a');
    const std::string label63(63, 'a');
    // 63 + 1 + 63 + 1 + 63 + 1 + 62 = 254 characters
    const std::string name254 = label63 + "." + label63 + "." + label63 + "." + std::string(58, 'b') + ".com";
    ASSERT_EQ(name254.size(), 254u);
    struct Case {
        std::string raw;
        std::string reason;
    };
    for (const auto& c : std::vector<Case>{
             {"", "empty name"},
             {"   ", "empty name"},
             {"a.com..", "ends with a dot"},
             {"https://", "empty name"},
             {"example.com:8080", "contains the character ':'"},
             {"user@example.com", "contains the character '@'"},
             {"example.com/pricing", "contains the character '/'"},
             {"www.https://example.com", "contains the character ':'"},
             {"not a domain at all", "contains a blank"},
             {"exa_mple.com", "contains the character '_'"},
             {"-bad.com", "label '-bad' begins with a hyphen"},
             {"bad-.com", "label 'bad-' ends with a hyphen"},
             {"example..com", "empty label (two dots in a row)"},
             {".example.com", "begins with a dot"},
             {label64 + ".com", "label longer than 63 characters"},
             {name254, "longer than 253 characters"},
             {"example.com\nfreebar.com", "contains a control character"},
             {std::string("exa\0mple.com", 12), "contains a control character"},
             {"exa\tmple.com", "contains a control character"},
             {"exa\x1b[31mmple.com", "contains a control character"},
             {"exa\ample.com", "contains a control character"},
             {"exa\x7fmple.com", "contains a control character"},
             {"exa\xc2\x85mple.com", "contains a control character"},  // NEL (C1)
             {"exa\xe2\x80\x83mple.com", "contains a blank"},          // EM SPACE
             {"xn--zz.com",
              "label 'xn--zz' is not a valid internationalised name (string "
              "contains invalid punycode data)"},
             {"\xf0\x9f\x92\xa9.com",
              "label '\xf0\x9f\x92\xa9' is not a valid internationalised "
              "name (string contains a disallowed character)"},
             {"a\xe2\x80\x8b"
              "b.com",
              "label 'a\xe2\x80\x8b"
              "b' is not a valid internationalised name"},
             {"127.0.0.1", "the top-level label is all digits"},
         }) {
        EXPECT_EQ(reason_of(c.raw), c.reason) << "input: '" << c.raw << "'";
    }
    EXPECT_EQ(dn::invalid_reason("example"), "no dot");
    EXPECT_EQ(dn::invalid_reason("exa\xffmple.com"), "not UTF-8 text");
}

TEST(DomainNameValidation, RefusalsCarryTheirKindAndTheirPartsForOtherLanguages) {
    using P = dn::Problem;
    struct Case {
        std::string raw;
        P problem;
        std::string detail, note;
    };
    const std::string label64(64, 'a');
    const std::string label60(60, 'a');
    for (const auto& c : std::vector<Case>{
             {"", P::empty, "", ""},
             {"exa\tmple.com", P::control, "", ""},
             {"exa\xffmple.com", P::not_utf8, "", ""},
             {"exa\xe2\x80\x83mple.com", P::blank, "", ""},
             {label60 + "." + label60 + "." + label60 + "." + label60 + "." + label60 + ".com",
              P::too_long, "253", ""},
             {".example.com", P::leading_dot, "", ""},
             {"example.com.", P::trailing_dot, "", ""},
             {"example..com", P::empty_label, "", ""},
             {"bad_name.com", P::character, "_", ""},
             {"-dash.io", P::leading_hyphen, "-dash", ""},
             {"dash-.io", P::trailing_hyphen, "dash-", ""},
             {label64 + ".com", P::label_too_long, "63", ""},
             {"xn--zz.com", P::not_idna, "xn--zz", "string contains invalid punycode data"},
             {"a\xe2\x80\x8b"
              "b.com",
              P::not_idna,
              "a\xe2\x80\x8b"
              "b",
              ""},
             {"example", P::no_dot, "", ""},
             {"127.0.0.1", P::numeric_tld, "", ""},
         }) {
        SCOPED_TRACE(c.raw);
        const auto why = dn::refusal(c.raw);
        ASSERT_TRUE(why.has_value());
        EXPECT_EQ(why->problem, c.problem);
        EXPECT_EQ(why->detail, c.detail);
        EXPECT_EQ(why->note, c.note);
        // The terminal's words are the same as ever.
        EXPECT_EQ(dn::invalid_reason(c.raw), why->words);
    }
    EXPECT_FALSE(dn::refusal("example.com").has_value());
    EXPECT_FALSE(dn::refusal("example", {.require_dot = false}).has_value());
}

TEST(DomainNameValidation, AcceptsRealNames) {
    const std::string label63(63, 'a');
    const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(57, 'b') + ".com";
    ASSERT_EQ(name253.size(), 253u);
    for (const std::string& raw : std::vector<std::string>{"example.com",
                                                           "EXAMPLE.COM",
                                                           "example",
                                                           "sub.example.co.uk",
                                                           "münchen.de",
                                                           "MÜNCHEN.DE",
                                                           "xn--mnchen-3ya.de",
                                                           "bücher.example",
                                                           "пример.рф",
                                                           "example.xn--p1ai",
                                                           "例え.テスト",
                                                           "faß.de",
                                                           "a.io",
                                                           "1-800-flowers.com",
                                                           "123.com",
                                                           "www.com",
                                                           "https://www.example.com/",
                                                           "EXAMPLE.COM.",
                                                           label63 + ".com",
                                                           name253}) {
        EXPECT_EQ(reason_of(raw), "(valid)") << "input: '" << raw << "'";
    }
    // compare scores a bare label on purpose
    EXPECT_TRUE(dn::is_domain_name("example", {.require_dot = false}));
    EXPECT_FALSE(dn::is_domain_name("exa mple", {.require_dot = false}));
}

TEST(DomainNameValidation, LengthsCountTheAsciiForm) {
    // 20 "ü" are 40 bytes of UTF-8 but a short ASCII label: fine. 60 "a" and one
    // "ü" are 62 bytes, but "xn--" + 60 letters + "-" + the encoding is over 63.
    std::string short_idn;
    for (int i = 0; i < 20; ++i) short_idn += "\xc3\xbc";
    const std::string long_idn = std::string(60, 'a') + "\xc3\xbc";
    ASSERT_LE(long_idn.size(), 63u);
    EXPECT_EQ(reason_of(short_idn + ".de"), "(valid)");
    EXPECT_EQ(reason_of(long_idn + ".de"), "label longer than 63 characters");
}

TEST(DomainNamePrintable, ControlCharactersShowAsEscapes) {
    EXPECT_EQ(dn::printable("example.com\nfreebar.com"), "example.com\\nfreebar.com");
    EXPECT_EQ(dn::printable(std::string("a\0b\tc\x1b[2J\a\xc2\x85.d", 14)),
              "a\\x00b\\tc\\x1b[2J\\x07\\x85.d");
    EXPECT_EQ(dn::printable("m\xc3\xbcnchen.de"), "m\xc3\xbcnchen.de");
}

TEST(DomainNameScripts, LabelsThatMixScriptsAreNamed) {
    struct Case {
        const char* name;
        const char* mixed;  // nullptr: keeps to one script
    };
    for (const Case& c : std::vector<Case>{
             // Look-alikes: Cyrillic а, р, у among Latin letters.
             {"раураl.com", "label 'раураl' mixes Cyrillic and Latin letters"},
             {"pаypal.com", "label 'pаypal' mixes Latin and Cyrillic letters"},
             {"shop.аpple.com", "label 'аpple' mixes Cyrillic and Latin letters"},
             {"xn--pypal-4ve.com", "label 'pаypal' mixes Latin and Cyrillic letters"},
             {"αpple.com", "label 'αpple' mixes Greek and Latin letters"},
             {"aβг.com", "label 'aβг' mixes Latin, Greek and Cyrillic letters"},
             {"שלוםa.com", "label 'שלוםa' mixes Hebrew and Latin letters"},
             {"بيتa.com", "label 'بيتa' mixes Arabic and Latin letters"},
             {"한국の.com", "label '한국の' mixes Hangul and Hiragana letters"},
             // One script per label, or the mixes languages write.
             {"paypal.com", nullptr},
             {"раурал.рф", nullptr},
             {"пример.com", nullptr},  // a Cyrillic label beside a Latin TLD
             {"bücher-24.de", nullptr},
             {"xn--bcher-kva.de", nullptr},
             {"ελληνικά.gr", nullptr},
             {"مثال.com", nullptr},
             {"東京タワーとsony.jp", nullptr},  // Han, Katakana, Hiragana and Latin: Japanese
             {"서울대학교hangul漢字.kr", nullptr},
             {"中文ㄅㄆ.tw", nullptr},
             {"123-456.com", nullptr},
             {"", nullptr},
         }) {
        const auto mixed = dn::mixed_scripts(c.name);
        EXPECT_EQ(mixed.value_or("(one script)"), c.mixed ? c.mixed : "(one script)") << c.name;
    }
}

TEST(DomainNameForms, ExcerptsAreShortAndBothFormsOfANameConvert) {
    EXPECT_EQ(dn::excerpt("example.com"), "example.com");
    EXPECT_EQ(dn::excerpt(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(dn::excerpt(std::string(100000000, 'a')), std::string(40, 'a') + "…");
    std::string umlauts;
    for (int i = 0; i < 41; ++i) umlauts += "\xc3\xbc";
    EXPECT_EQ(dn::excerpt(umlauts), umlauts.substr(0, 80) + "…");  // characters, not bytes
    EXPECT_EQ(dn::excerpt("a\nb"), "a\\nb");
    // Escapes count as shown, and are never cut in two.
    EXPECT_EQ(dn::excerpt(std::string(41, '\0')), [] {
        std::string ten;
        for (int i = 0; i < 10; ++i) ten += "\\x00";
        return ten + "…";
    }());
    EXPECT_EQ(dn::excerpt(std::string(39, 'a') + "\n"), std::string(39, 'a') + "…");
    // A refusal quotes a long label short too.
    EXPECT_EQ(dn::invalid_reason("-" + std::string(100, 'x') + ".com"),
              "label '-" + std::string(39, 'x') + "…' begins with a hyphen");

    struct Case {
        std::string name, unicode, ascii;
    };
    for (const auto& c : std::vector<Case>{
             {"b\xc3\xbc"
              "cher.de",
              "b\xc3\xbc"
              "cher.de",
              "xn--bcher-kva.de"},
             {"xn--bcher-kva.de",
              "b\xc3\xbc"
              "cher.de",
              "xn--bcher-kva.de"},
             {"shop.xn--p1ai", "shop.\xd1\x80\xd1\x84", "shop.xn--p1ai"},
             {"example.com", "example.com", "example.com"},
             {"xn--zz.com", "xn--zz.com", "xn--zz.com"},  // no valid A-label: kept
         }) {
        EXPECT_EQ(dn::unicode_form(c.name), c.unicode) << c.name;
        EXPECT_EQ(dn::ascii_form(c.name), c.ascii) << c.name;
    }
}
