#include "core/name_input.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/test_support.hpp"

namespace fs = std::filesystem;
namespace ni = domain_quorvel::name_input;
using dq_test::TempDir;
using Names = std::vector<std::string>;

namespace {

TEST(NameInput, TypedNamesAndCommaListsAreNormalisedAsEveryFrontEndReadsThem) {
    EXPECT_EQ(ni::domain_with_tld("  Example "), "example.com");
    EXPECT_EQ(ni::domain_with_tld("https://www.Site.io/"), "site.io");
    EXPECT_EQ(ni::domain_with_tld("   "), "");  // refused later as an empty name

    // Keywords keep their case and lose Unicode blanks; empty pieces go.
    EXPECT_EQ(ni::split_keywords(" AI, cloud ,,\u00a0,\u3000data"), (Names{"AI", "cloud", "data"}));
    EXPECT_EQ(ni::split_keywords(""), Names{});
    // Domains are normalised; a name without a dot keeps none (compare scores bare labels).
    EXPECT_EQ(ni::split_domains("Example.COM, ,https://www.b.io/,cloud"),
              (Names{"example.com", "b.io", "cloud"}));
}

TEST(NameListFile, TheTwoKindsReadTheSameFileTheirOwnWay) {
    TempDir dir;
    const auto file = dir.write("names.txt",
                                "\xEF\xBB\xBF# my list\r\n  Example.COM \n\n"
                                "https://www.x.io/\nexample.com\nbare\n");
    // A list to check: every line but comments and blanks, repeats and bare labels kept.
    EXPECT_EQ(ni::read_name_file(file, ni::ListFile::Lines),
              (Names{"example.com", "x.io", "example.com", "bare"}));
    // An import: the comment is a header, repeats and cells without a dot go.
    EXPECT_EQ(ni::read_name_file(file, ni::ListFile::Csv), (Names{"example.com", "x.io"}));
}

TEST(NameListFile, UnreadableFilesFailInTheWordsOfEachKind) {
    TempDir dir;
    const auto missing = dir / "missing.txt";
    const auto binary = dir.write("binary.txt", "a.com\n\xff\xfe" "b.io\n");
    struct Case {
        fs::path file;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {dir.path(), "Cannot read '" + dir.path().string() + "': it is a directory"},
             {missing, "Cannot read '" + missing.string() + "'"},
             {binary, "Cannot read '" + binary.string() + "': it is not UTF-8 text"},
         }) {
        try {
            ni::read_name_file(c.file, ni::ListFile::Lines);
            ADD_FAILURE() << "no error for " << c.file;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    EXPECT_THROW(ni::read_name_file(dir.path(), ni::ListFile::Csv), fs::filesystem_error);
    EXPECT_THROW(ni::read_name_file(missing, ni::ListFile::Csv), fs::filesystem_error);
    EXPECT_EQ(ni::read_name_file(binary, ni::ListFile::Csv), (Names{"a.com", "b.io"}));
}

TEST(NameListFile, APipeIsReadToItsEnd) {
    // `batch <(grep ... names.txt)` hands over a pipe, which has no size to read up to.
    TempDir dir;
    const auto fifo = dir / "names.fifo";
    for (auto kind : {ni::ListFile::Lines, ni::ListFile::Csv}) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            std::ofstream out(fifo, std::ios::binary);
            for (int i = 0; i < 20000; ++i) out << "name" << i << ".com\n";
        });
        const Names names = ni::read_name_file(fifo, kind);
        writer.join();
        fs::remove(fifo);
        ASSERT_EQ(names.size(), 20000u);
        EXPECT_EQ(names.back(), "name19999.com");
    }
}

}  // namespace
