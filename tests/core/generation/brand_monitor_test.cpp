#include "core/generation/brand_monitor.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/domain_name.hpp"

namespace gen = domain_quorvel::generation;
using domain_quorvel::checker::DomainCheckResult;
using domain_quorvel::checker::DomainStatus;
using gen::BrandMonitor;
using gen::BrandVariant;

namespace {

std::map<std::string, int> count_by_type(const std::vector<BrandVariant>& list) {
    std::map<std::string, int> counts;
    for (const auto& v : list) ++counts[v.variant_type];
    return counts;
}

const BrandVariant* find(const std::vector<BrandVariant>& list, const std::string& domain) {
    for (const auto& v : list) {
        if (v.domain == domain) return &v;
    }
    return nullptr;
}

BrandMonitor no_lookups() {
    return BrandMonitor([]() -> BrandMonitor::Lookup { throw std::runtime_error("unused"); });
}

}  // namespace

TEST(BrandMonitorTest, FiveLetterBrandGivesTwoHundredTenVariants) {
    auto list = no_lookups().generate_variants("tesla");
    ASSERT_EQ(list.size(), 210u);
    EXPECT_EQ(count_by_type(list),
              (std::map<std::string, int>{
                  {"homoglyph", 30}, {"typo", 70}, {"prefix", 50}, {"suffix", 50}, {"tld", 10}}));
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(list[i].variant_type, "tld");
        EXPECT_EQ(list[i].similarity_score, 90.0);
        EXPECT_FALSE(list[i].is_registered.has_value());
    }
    EXPECT_EQ(list[0].domain, "tesla.com");
    EXPECT_EQ(list[9].domain, "tesla.info");
    std::set<std::string> unique;
    for (const auto& v : list) EXPECT_TRUE(unique.insert(v.domain).second) << v.domain;
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_GE(list[i - 1].similarity_score, list[i].similarity_score);
    }
    // Doubled letters (83.3) come next; at 80 homoglyphs keep their place before
    // omissions, and at 60 swaps before prefixes, as generated.
    EXPECT_EQ(list[10].domain, "ttesla.com");
    EXPECT_EQ(list[10].similarity_score, 83.3);
    EXPECT_EQ(list[35].domain, "7esla.com");
    EXPECT_EQ(list[65].domain, "esla.com");
    EXPECT_EQ(list[65].variant_type, "typo");
    EXPECT_EQ(list[90].domain, "etsla.com");
    EXPECT_EQ(list[90].similarity_score, 60.0);
    EXPECT_EQ(list[110].domain, "mytesla.com");
    ASSERT_NE(find(list, "tesl4.io"), nullptr);
    EXPECT_EQ(find(list, "tesl4.io")->similarity_score, 80.0);
    EXPECT_EQ(find(list, "mytesla.co")->similarity_score, 60.0);
    EXPECT_EQ(find(list, "teslalogin.com")->similarity_score, 55.0);
    EXPECT_EQ(list.back().variant_type, "suffix");
}

TEST(BrandMonitorTest, EveryVariantIsADomainName) {
    // "@" and "$" look like "a" and "s" but no name holds them; a hyphen moved to
    // a label's end, a label made longer than 63 characters, a TLD that is no TLD
    // give no name either.
    struct Case {
        std::string brand;
        std::optional<std::vector<std::string>> tlds;
    };
    for (const auto& c : std::vector<Case>{
             {"paypal", std::nullopt},
             {"acme", std::vector<std::string>{".com", ".1"}},
             {"a-b", std::nullopt},
             {std::string(63, 'a'), std::nullopt},
             {"b\xc3\xbc"
              "cher",
              std::nullopt},
         }) {
        const auto list = no_lookups().generate_variants(c.brand, c.tlds);
        EXPECT_FALSE(list.empty()) << c.brand;
        for (const auto& v : list) {
            EXPECT_TRUE(domain_quorvel::domain_name::is_domain_name(v.domain)) << v.domain;
        }
    }
    const auto acme = no_lookups().generate_variants("acme");
    EXPECT_EQ(find(acme, "@cme.com"), nullptr);
    EXPECT_NE(find(acme, "4cme.com"), nullptr);
    EXPECT_EQ(find(no_lookups().generate_variants("a-b"), "ab-.com"), nullptr);  // swap to the end
    EXPECT_EQ(find(no_lookups().generate_variants(std::string(63, 'a')),
                   "my" + std::string(63, 'a') + ".com"),
              nullptr);
}

TEST(BrandMonitorTest, Similarity) {
    struct Case {
        std::string a, b;
        double expected;
    };
    for (const auto& c : std::vector<Case>{
             {"tesla", "tesla", 100.0},
             {"", "tesla", 0.0},
             {"tesla", "", 0.0},
             {"tesla", "7esla", 80.0},     // substitution, 5 letters
             {"tesla", "tsla", 80.0},      // omission, 5 letters
             {"amazon", "amaz0n", 83.3},   // substitution, 6 letters
             {"amazon", "amazzon", 85.7},  // doubling, 6 letters
             {"amazon", "amzaon", 66.7},   // swap, 6 letters
             {"ab", "ba", 0.0},            // swap, 2 letters
             {"kitten", "sitting", 57.1},
             {"café", "cafe", 75.0},  // characters, not bytes
         }) {
        EXPECT_EQ(BrandMonitor::_similarity(c.a, c.b), c.expected) << c.a << " / " << c.b;
    }
}

TEST(BrandMonitorTest, BrandIsNormalisedFirst) {
    auto spaced = no_lookups().generate_variants("  My Brand ");
    auto joined = no_lookups().generate_variants("mybrand");
    ASSERT_EQ(spaced.size(), joined.size());
    for (size_t i = 0; i < spaced.size(); ++i) EXPECT_EQ(spaced[i].domain, joined[i].domain);
    EXPECT_TRUE(no_lookups().generate_variants("   ").empty());
    EXPECT_TRUE(no_lookups().generate_variants("").empty());
}

TEST(BrandMonitorTest, ShortAndRepeatedLetterBrands) {
    auto two = no_lookups().generate_variants("ab", std::vector<std::string>{".com"});
    EXPECT_EQ(find(two, "a.com"), nullptr);  // no one-letter omissions
    EXPECT_EQ(find(two, "b.com"), nullptr);
    ASSERT_NE(find(two, "ba.com"), nullptr);
    EXPECT_EQ(find(two, "ba.com")->similarity_score, 0.0);

    auto oo = no_lookups().generate_variants("book", std::vector<std::string>{".com"});
    EXPECT_NE(find(oo, "obok.com"), nullptr);              // b/o swap
    EXPECT_NE(find(oo, "boko.com"), nullptr);              // o/k swap
    EXPECT_EQ(find(oo, "book.com")->variant_type, "tld");  // never made by a typo
    int doubled = 0;
    for (const auto& v : oo) doubled += v.domain == "boook.com" ? 1 : 0;
    EXPECT_EQ(doubled, 1);
    // b: omission, doubling, swap; o: omission, doubling; o: no swap; o: omission (same),
    // swap; k: omission, doubling. Distinct typo names: ook bbook obok bok boook boko boo bookk.
    int typos = 0;
    for (const auto& v : oo) typos += v.variant_type == "typo" ? 1 : 0;
    EXPECT_EQ(typos, 8);
}

TEST(BrandMonitorTest, TldSwapsAreAlwaysThere) {
    auto list = no_lookups().generate_variants("acme", std::vector<std::string>{".shop"});
    int swaps = 0;
    for (const auto& v : list) {
        if (v.variant_type == "tld")
            ++swaps;
        else
            EXPECT_TRUE(v.domain.ends_with(".shop")) << v.domain;
    }
    EXPECT_EQ(swaps, 10);
    EXPECT_NE(find(list, "acme.xyz"), nullptr);
    // A swap name that an earlier kind made stays under that kind.
    auto with_com = no_lookups().generate_variants("acme", std::vector<std::string>{".com"});
    EXPECT_EQ(find(with_com, "acme.com")->variant_type, "tld");
}

TEST(BrandMonitorTest, CheckVariantsLooksUpTheFirstThirty) {
    std::vector<std::string> asked;
    BrandMonitor monitor([&]() -> BrandMonitor::Lookup {
        return [&](const std::string& domain) {
            asked.push_back(domain);
            if (domain == "tesla.net") throw std::runtime_error("socket closed");
            DomainCheckResult r;
            r.domain = domain;
            r.status = domain == "tesla.com"   ? DomainStatus::REGISTERED
                       : domain == "tesla.org" ? DomainStatus::ERROR
                                               : DomainStatus::AVAILABLE;
            return r;
        };
    });
    auto list = monitor.check_variants("tesla");
    ASSERT_EQ(list.size(), 210u);
    ASSERT_EQ(asked.size(), 30u);
    EXPECT_EQ(asked.front(), "tesla.com");
    EXPECT_EQ(*find(list, "tesla.com")->is_registered, true);
    EXPECT_EQ(*find(list, "tesla.org")->is_registered, false);
    EXPECT_FALSE(find(list, "tesla.net")->is_registered.has_value());
    for (size_t i = 0; i < list.size(); ++i) {
        bool looked_up = i < 30 && list[i].domain != "tesla.net";
        EXPECT_EQ(list[i].is_registered.has_value(), looked_up) << list[i].domain;
    }
}

TEST(BrandMonitorTest, CheckVariantsWithoutACheckerReturnsThemUnchecked) {
    auto list = no_lookups().check_variants("tesla");
    ASSERT_EQ(list.size(), 210u);
    for (const auto& v : list) EXPECT_FALSE(v.is_registered.has_value());
}

TEST(BrandMonitorTest, LookupWaitTextCountsSixSecondsAName) {
    const std::vector<std::pair<int, std::string>> cases = {
        {20, "About 2 min left: registries allow 10 WHOIS lookups a minute"},
        {19, "About 1 min 54 s left: registries allow 10 WHOIS lookups a minute"},
        {7, "About 42 s left: registries allow 10 WHOIS lookups a minute"},
        {0, "About 0 s left: registries allow 10 WHOIS lookups a minute"},
    };
    for (const auto& [left, text] : cases) EXPECT_EQ(gen::lookup_wait_text(left), text) << left;
}

TEST(BrandProblem, OnlyTextThatCanBeALabelIsMonitored) {
    struct Case {
        std::string typed;
        bool refused;
    };
    for (const auto& c : std::vector<Case>{
             {"tesla", false},
             {"Ac Me", false},  // lower case, blanks dropped
             {"café", false},
             {"my-brand2", false},
             {"", true},
             {"tesla.com", true},
             {"https://www.tesla.com/", true},
             {"te$la", true},
             {"-tesla", true},
             {std::string(63, 'a'), false},
             {std::string(64, 'a'), true},
             {std::string(5000, 'a'), true},
         }) {
        EXPECT_EQ(domain_quorvel::generation::brand_problem(c.typed).has_value(), c.refused)
            << c.typed.substr(0, 70);
    }
}
