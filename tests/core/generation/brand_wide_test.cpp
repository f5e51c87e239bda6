#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/domain_name.hpp"
#include "core/generation/brand_monitor.hpp"
#include "support/test_support.hpp"

namespace gen = domain_quorvel::generation;
namespace dn = domain_quorvel::domain_name;
using gen::BrandMonitor;
using gen::BrandVariant;

namespace {

BrandMonitor no_lookups() {
    return BrandMonitor([]() -> BrandMonitor::Lookup { throw std::runtime_error("unused"); });
}

// The variants by their names read in Unicode.
std::map<std::string, const BrandVariant*> by_shown_name(const std::vector<BrandVariant>& list) {
    std::map<std::string, const BrandVariant*> out;
    for (const auto& v : list) out.emplace(dn::unicode_form(v.domain), &v);
    return out;
}

}  // namespace

TEST(BrandWide, EachFamilyGivesItsLookAlikes) {
    const auto list =
        no_lookups().wide_variants("Tesla", std::vector<std::string>{".com", ".de"}, {"Cars"});
    const auto shown = by_shown_name(list);
    const auto find_shown = [&](const std::string& name) -> const BrandVariant* {
        auto it = shown.find(name);
        return it == shown.end() ? nullptr : it->second;
    };
    struct Case {
        std::string shown;  // the name in Unicode; the list holds its A-label
        std::string family, type;
        bool wide_only;
        double similarity;
    };
    for (const auto& c : std::vector<Case>{
             {"t3sla.com", "homoglyph", "homoglyph", false, 80.0},  // the monitor's own list
             {"tsela.de", "transposition", "typo", false, 60.0},
             {"tcsla.com", "homoglyph", "homoglyph", true, 80.0},
             {"tеsla.com", "homoglyph", "homoglyph", true, 80.0},  // Cyrillic е
             {"τesla.de", "homoglyph", "homoglyph", true, 80.0},   // Greek tau
             {"ṭeṣla.com", "homoglyph", "homoglyph", true, 60.0},  // two at once
             {"теѕӏа.com", "homoglyph", "homoglyph", true, 0.0},   // all Cyrillic
             {"tecla.com", "bitsquatting", "typo", true, 80.0},
             {"uesla.com", "bitsquatting", "typo", true, 80.0},
             {"teala.com", "replacement", "typo", true, 80.0},
             {"teskla.com", "insertion", "typo", true, 83.3},
             {"tosla.com", "vowel-swap", "typo", true, 80.0},
             {"tesla7.com", "addition", "typo", true, 83.3},
             {"tes-la.de", "hyphenation", "typo", true, 83.3},
             {"t.esla.com", "subdomain", "typo", true, 83.3},
             {"teslade.com", "tld-in-name", "typo", true, 71.4},
             {"tesla-com.de", "tld-in-name", "typo", true, 55.6},
             {"secure-tesla.com", "prefix", "prefix", true, gen::PREFIX_SIMILARITY},
             {"tesla-login.com", "suffix", "suffix", true, gen::SUFFIX_SIMILARITY},
             {"carstesla.com", "dictionary", "prefix", true, gen::PREFIX_SIMILARITY},
             {"tesla-cars.de", "dictionary", "suffix", true, gen::SUFFIX_SIMILARITY},
             {"tesla.de", "tld-swap", "tld", true, gen::TLD_SIMILARITY},
         }) {
        const BrandVariant* v = find_shown(c.shown);
        ASSERT_NE(v, nullptr) << c.shown;
        EXPECT_EQ(v->family, c.family) << c.shown;
        EXPECT_EQ(v->variant_type, c.type) << c.shown;
        EXPECT_EQ(v->wide_only, c.wide_only) << c.shown;
        EXPECT_DOUBLE_EQ(v->similarity_score, c.similarity) << c.shown;
    }
    // Unicode look-alikes are listed as A-labels only.
    EXPECT_NE(find_shown("tеsla.com")->domain, "tеsla.com");
    EXPECT_EQ(find_shown("tеsla.com")->domain.substr(0, 4), "xn--");
    for (const std::string absent : {"tesla.com.com", "-tesla.com", "tesla-.com", "tesla..com"}) {
        EXPECT_EQ(find_shown(absent), nullptr) << absent;
    }
}

TEST(BrandWide, MonitorsListComesFirstThenFamiliesInOrderEachNameOnceAndValid) {
    for (const std::string brand : {"paypal", "a", "x-1", "café", "مثال"}) {
        const auto own = no_lookups().generate_variants(brand);
        const auto wide = no_lookups().wide_variants(brand, std::nullopt, {"shop"});
        ASSERT_GT(wide.size(), own.size()) << brand;
        for (size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(wide[i].domain, own[i].domain);
            EXPECT_EQ(wide[i].family, own[i].family);
            EXPECT_EQ(wide[i].similarity_score, own[i].similarity_score);
            EXPECT_FALSE(wide[i].wide_only);
        }
        std::set<std::string> names;
        for (size_t i = own.size(); i < wide.size(); ++i) {
            const auto& v = wide[i];
            EXPECT_TRUE(v.wide_only);
            EXPECT_TRUE(dn::is_domain_name(v.domain)) << v.domain;
            if (i > own.size()) {
                const auto& before = wide[i - 1];
                ASSERT_LE(gen::family_rank(before.family), gen::family_rank(v.family)) << v.domain;
                if (before.family == v.family && before.variant_type == v.variant_type) {
                    EXPECT_GE(before.similarity_score, v.similarity_score) << v.domain;
                }
            }
        }
        for (const auto& v : wide)
            EXPECT_TRUE(names.insert(dn::ascii_form(v.domain)).second) << v.domain;
    }
}

TEST(BrandWide, SixLetterBrandGivesSomeThousandsOfVariants) {
    const auto wide = no_lookups().wide_variants("amazon", std::vector<std::string>{".com"});
    EXPECT_GE(wide.size(), 2'500u);
    EXPECT_LE(wide.size(), 4'000u);
}

TEST(BrandWide, DictionaryWordsAreReadOnceInLowerCase) {
    dq_test::TempDir dir;
    const auto path = dir.write("words.txt", "# brand words\n\nCars\r\n  shop \ncars\nبيع\n");
    EXPECT_EQ(gen::read_dictionary(path.string()),
              (std::vector<std::string>{"cars", "shop", "بيع"}));
}

TEST(BrandWide, DictionaryErrorsNameTheFileAndLine) {
    dq_test::TempDir dir;
    std::string many;
    for (int i = 0; i <= 10'000; ++i) many += "w" + std::to_string(i) + "\n";
    struct Case {
        std::string content;
        std::string expected;  // in the message, after the file name
    };
    for (const auto& c : std::vector<Case>{
             {"ok\n\xff\xfe\n", ":2: the line is not UTF-8 text"},
             {"ok\nno good\n", ":2: 'no good' cannot be part of a domain name"},
             {"a.b\n", ":1: 'a.b' cannot be part of a domain name"},
             {"-x\n", ":1: '-x' cannot be part of a domain name"},
             {many, ":10001: more than 10000 words"},
         }) {
        const auto path = dir.write("bad.txt", c.content);
        try {
            gen::read_dictionary(path.string());
            ADD_FAILURE() << c.expected;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path.string() + c.expected), std::string::npos)
                << e.what();
        }
    }
    const std::string missing = (dir / "none.txt").string();
    try {
        gen::read_dictionary(missing);
        ADD_FAILURE() << "a missing file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(missing + ": cannot be read", 0), 0u) << e.what();
    }
}

TEST(BrandWide, BrandInMixedScriptsIsRefused) {
    struct Case {
        std::string typed;
        std::optional<std::string> problem;
    };
    for (const auto& c : std::vector<Case>{
             {"tеsla", "it mixes Latin and Cyrillic letters; type it in one script"},
             {"pαypal", "it mixes Latin and Greek letters; type it in one script"},
             {"теѕӏа", std::nullopt},
             {"مثال", std::nullopt},
             {"tesla2", std::nullopt},
         }) {
        EXPECT_EQ(gen::brand_problem(c.typed), c.problem) << c.typed;
    }
}
