/*
 * Tests the name_input helpers that turn typed text and list files into normalised domain names.
 * Typed names and comma lists go through domain_with_tld, split_keywords and split_domains. Files
 * go through read_list, which reports kept names with their line numbers, a count of repeats and
 * refused lines with reasons, and through read_name_file. Each file test runs once for the Lines
 * kind and once for Csv and expects the same results, including the same error wording for
 * directories, missing files and bytes that are not UTF-8.
 */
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
    // Trimmed, lower-cased and given ".com" when no suffix is present.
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

TEST(NameListFile, BothKindsTakeTheSameNamesAndListWhatTheyRefuse) {
    TempDir dir;
    const auto file =
        dir.write("names.txt",
                  "\xEF\xBB\xBF# my list\r\n  Example.COM \n\n"
                  "https://www.x.io/\nexample.com\nbare\nEXAMPLE.COM.\nbad_name.io\n");
    for (auto kind : {ni::ListFile::Lines, ni::ListFile::Csv}) {
        // Bare labels get ".com", an absolute name loses its dot, repeats go.
        const auto list = ni::read_list(file, kind);
        EXPECT_EQ(list.names, (Names{"example.com", "x.io", "bare.com"}));
        // Lines of first appearance: 2 for example.com, 4 for x.io and 6 for bare.com.
        EXPECT_EQ(list.lines, (std::vector<std::size_t>{2, 4, 6}));
        EXPECT_EQ(list.repeats, 2u);
        ASSERT_EQ(list.refused.size(), 1u);
        EXPECT_EQ(ni::NameList::line_reason(list.refused[0]),
                  "Line 8: Not a valid domain name (contains the character '_')");
        EXPECT_EQ(list.refused[0].text, "bad_name.io");
    }
}

TEST(NameListFile, ALongLineIsRefusedAndQuotedShort) {
    TempDir dir;
    // 200000 characters plus ".com" is far past the 253-character limit.
    const std::string line(200000, 'x');
    const auto file = dir.write("long.txt", "a.com\n" + line + ".com\nb.io\n");
    const auto list = ni::read_list(file, ni::ListFile::Lines);
    EXPECT_EQ(list.names, (Names{"a.com", "b.io"}));
    ASSERT_EQ(list.refused.size(), 1u);
    // The refused text keeps its first 40 characters followed by an ellipsis.
    EXPECT_EQ(list.refused[0].text, std::string(40, 'x') + "…");
    EXPECT_EQ(list.refused[0].reason, "Not a valid domain name (longer than 253 characters)");
}

TEST(NameListFile, UnreadableFilesFailInTheSameWordsForBothKinds) {
    TempDir dir;
    const auto missing = dir / "missing.txt";
    // The bytes \xff\xfe cannot appear in UTF-8, so the whole file is refused, not only that line.
    const auto binary = dir.write("binary.txt", "a.com\n\xff\xfe" "b.io\n");
    struct Case {
        fs::path file;
        std::string message;
    };
    for (auto kind : {ni::ListFile::Lines, ni::ListFile::Csv}) {
        for (const auto& c : std::vector<Case>{
                 {dir.path(), "Cannot read '" + dir.path().string() + "': it is a directory"},
                 {missing, "Cannot read '" + missing.string() + "': No such file or directory"},
                 {binary, "Cannot read '" + binary.string() + "': it is not UTF-8 text"},
             }) {
            try {
                ni::read_list(c.file, kind);
                ADD_FAILURE() << "no error for " << c.file;
            } catch (const ni::ListError& e) {
                EXPECT_EQ(e.what(), c.message);
            }
        }
    }
}

TEST(NameListFile, APipeIsReadToItsEnd) {
    // `batch <(grep ... names.txt)` hands over a pipe, which has no size to read up to.
    TempDir dir;
    const auto fifo = dir / "names.fifo";
    for (auto kind : {ni::ListFile::Lines, ni::ListFile::Csv}) {
        // Created inside the loop because it is removed at the end of each pass.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] {
            std::ofstream out(fifo, std::ios::binary);
            for (int i = 0; i < 20000; ++i) out << "name" << i << ".com\n";
        });
        // The writer runs on its own thread because opening a FIFO blocks until both ends are
        // open, and a full pipe stalls the writer until the reader consumes it.
        const Names names = ni::read_name_file(fifo, kind);
        writer.join();
        fs::remove(fifo);
        ASSERT_EQ(names.size(), 20000u);
        EXPECT_EQ(names.back(), "name19999.com");
    }
}

}  // namespace
