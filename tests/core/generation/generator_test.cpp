/*
 * Exercises DomainGenerator's four ways of making names: phonetic consonant-vowel names,
 * portmanteaus of two words, prefix and suffix names, and compounds of keywords. Every test seeds
 * its generator, so the generated names can be checked exactly. The tests compare each result list
 * by its names and check the method tag on every entry. The letter helpers classify characters
 * with the generator's own _CONSONANTS and _VOWELS sets, so the tests follow whatever those sets
 * hold.
 */
#include "core/generation/generator.hpp"

#include <gtest/gtest.h>

#include <set>

namespace gen = domain_quorvel::generation;
using gen::DomainGenerator;
using gen::GeneratedDomain;

namespace {

// Keeps the result order and drops the method tag, so comparing against an expected list also
// checks the order.
std::vector<std::string> names_of(const std::vector<GeneratedDomain>& list) {
    std::vector<std::string> out;
    for (const auto& g : list) out.push_back(g.domain);
    return out;
}

// A character found in neither set fails both helpers, so any stray character makes the
// alternation check below fail.
bool is_consonant(char c) { return gen::_CONSONANTS.find(c) != std::string_view::npos; }
bool is_vowel(char c) { return gen::_VOWELS.find(c) != std::string_view::npos; }

}  // namespace

TEST(DomainGeneratorTest, PhoneticNamesAlternateAndAreDistinct) {
    DomainGenerator g(42);
    auto names = g.generate_phonetic(6, 50);
    ASSERT_EQ(names.size(), 50u);
    std::set<std::string> seen;
    for (const auto& n : names) {
        EXPECT_EQ(n.method, "phonetic");
        ASSERT_EQ(n.domain.size(), 6u);
        EXPECT_TRUE(seen.insert(n.domain).second) << n.domain;
        bool starts_consonant = is_consonant(n.domain[0]);
        for (size_t i = 0; i < n.domain.size(); ++i) {
            // When the name starts with a consonant, even positions must be consonants and odd
            // positions vowels; a vowel start flips this. For example, with a consonant start, i=1
            // gives (false == true), which is false, so a vowel is wanted.
            bool want_consonant = (i % 2 == 0) == starts_consonant;
            EXPECT_TRUE(want_consonant ? is_consonant(n.domain[i]) : is_vowel(n.domain[i]))
                << n.domain;
        }
    }
}

// Only a limited number of distinct one-letter names exist, so asking for 30 must return fewer
// names rather than repeats; the lower bound shows the generator still finds most of them.
TEST(DomainGeneratorTest, PhoneticNamesOfOneLetterRunOutOfDistinctNames) {
    DomainGenerator g(7);
    auto names = g.generate_phonetic(1, 30);
    EXPECT_LE(names.size(), 23u);
    EXPECT_GT(names.size(), 10u);
    auto list = names_of(names);
    std::set<std::string> unique(list.begin(), list.end());
    EXPECT_EQ(unique.size(), names.size());
    EXPECT_TRUE(g.generate_phonetic(0, 5).empty());
    EXPECT_TRUE(g.generate_phonetic(5, 0).empty());
}

TEST(DomainGeneratorTest, StartsWithAConsonantAboutSevenTimesInTen) {
    DomainGenerator g(1234);
    int consonant_starts = 0;
    // Calls the internal builder directly so each draw is one fresh start; with 2000 draws, 1300
    // to 1500 consonant starts pass.
    for (int i = 0; i < 2000; ++i) consonant_starts += is_consonant(g._make_cvcv(4)[0]) ? 1 : 0;
    EXPECT_NEAR(consonant_starts / 2000.0, 0.7, 0.05);
}

TEST(DomainGeneratorTest, SeedDecidesTheNames) {
    DomainGenerator a(99), b(99);
    // Compares whole GeneratedDomain lists, method tags included.
    EXPECT_EQ(a.generate_phonetic(7, 10), b.generate_phonetic(7, 10));
    // Generators made without a seed differ from one another.
    DomainGenerator c, d;
    EXPECT_NE(names_of(c.generate_phonetic(8, 10)), names_of(d.generate_phonetic(8, 10)));
}

TEST(DomainGeneratorTest, Portmanteaus) {
    DomainGenerator g(1);
    struct Case {
        std::string word1, word2;
        std::vector<std::string> names;
    };
    // Each expected list joins the first word's leading 2, 3 and 4 letters with the second word
    // whole, minus one letter, and minus two. Mixed case and surrounding blanks are normalised
    // first, so the second case gives the same list.
    for (const auto& c : std::vector<Case>{
             {"cloud",
              "data",
              {"cldata", "clata", "clta", "clodata", "cloata", "clota", "cloudata", "clouata",
               "clouta"}},
             {"  Cloud ",
              "DATA",
              {"cldata", "clata", "clta", "clodata", "cloata", "clota", "cloudata", "clouata",
               "clouta"}},
             {"ai", "data", {}},
             // A two-letter first word blends only on a shared letter.
             {"do", "sofa", {"dofa"}},
             {"", "data", {}},
             {"cloud", "   ", {}},
         }) {
        auto out = g.generate_portmanteau(c.word1, c.word2);
        EXPECT_EQ(names_of(out), c.names) << c.word1 << "+" << c.word2;
        for (const auto& n : out) EXPECT_EQ(n.method, "portmanteau");
    }
    // Long words offer more blends than are returned: the list stops at 20, and every name is 4 to
    // 12 letters.
    auto many = g.generate_portmanteau("international", "communication");
    EXPECT_EQ(many.size(), 20u);
    for (const auto& n : many) {
        EXPECT_GE(n.domain.size(), 4u);
        EXPECT_LE(n.domain.size(), 12u);
    }
}

TEST(DomainGeneratorTest, PrefixAndSuffixNames) {
    DomainGenerator g(1);
    auto cloud = g.generate_prefix_suffix("cloud");
    // Positions 0 to 17 hold the 18 prefix names and 18 to 37 the 20 suffix names, so prefixes
    // always come first.
    ASSERT_EQ(cloud.size(), 38u);
    EXPECT_EQ(cloud.front(), (GeneratedDomain{"gocloud", "prefix"}));
    EXPECT_EQ(cloud[17], (GeneratedDomain{"allcloud", "prefix"}));
    EXPECT_EQ(cloud[18], (GeneratedDomain{"cloudly", "suffix"}));
    EXPECT_EQ(cloud.back(), (GeneratedDomain{"cloudcloud", "suffix"}));

    auto twelve = g.generate_prefix_suffix("abcdefghijkl");
    // With a 12-letter word, combinations longer than 15 characters are dropped, leaving 27.
    EXPECT_EQ(twelve.size(), 27u);
    for (const auto& n : twelve) EXPECT_LE(n.domain.size(), 15u);

    EXPECT_TRUE(g.generate_prefix_suffix(" \t ").empty());
    // Characters are not filtered.
    EXPECT_EQ(g.generate_prefix_suffix("My Site").front().domain, "gomy site");
}

TEST(DomainGeneratorTest, CompoundNames) {
    DomainGenerator g(1);
    struct Case {
        std::vector<std::string> keywords;
        std::vector<std::string> names;
    };
    // Duplicate keywords give one name, blank keywords are skipped, a single word gives nothing,
    // and pairs that are too short or too long are left out.
    for (const auto& c : std::vector<Case>{
             {{"cloud", "data", "smart"},
              {"clouddata", "cloudsmart", "datacloud", "datasmart", "smartcloud", "smartdata"}},
             {{"ai", "ai"}, {"aiai"}},
             {{"a", "b"}, {}},
             {{"cloud", " ", "Data "}, {"clouddata", "datacloud"}},
             {{"cloud"}, {}},
             {{}, {}},
             {{"abcdefghij", "klmnop"}, {}},  // 16 letters either way
         }) {
        auto out = g.generate_compound(c.keywords);
        EXPECT_EQ(names_of(out), c.names);
        for (const auto& n : out) EXPECT_EQ(n.method, "compound");
    }
    std::vector<std::string> words;
    for (int i = 0; i < 10; ++i) words.push_back("word" + std::to_string(i));
    // Ten words allow 90 ordered pairs, but only 30 names come back.
    EXPECT_EQ(g.generate_compound(words).size(), 30u);
}
