#include "core/name_stream.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/name_stream_testing.hpp"
#include "support/test_support.hpp"

namespace ni = domain_quorvel::name_input;
using dq_test::TempDir;

namespace {

// An entry as the stream hands it out.
struct Got {
    std::string text;
    std::uint64_t line = 0;
    bool too_long = false;
    bool operator==(const Got&) const = default;
};

void PrintTo(const Got& got, std::ostream* os) {
    *os << "{\"" << got.text << "\", " << got.line << (got.too_long ? ", too long}" : "}");
}

std::vector<Got> drain(ni::NameStream& stream, std::size_t batch_size = 4096) {
    std::vector<Got> out;
    ni::EntryBatch batch;
    while (stream.next(batch, batch_size)) {
        EXPECT_FALSE(batch.empty());
        for (std::size_t i = 0; i < batch.size(); ++i)
            out.push_back(
                {std::string(batch.text(i)), batch.entry(i).line, batch.entry(i).too_long});
    }
    EXPECT_TRUE(batch.empty());
    EXPECT_FALSE(stream.next(batch));  // stays at its end
    return out;
}

std::vector<Got> read_text(std::string_view text, ni::StreamOptions options = {}) {
    auto stream = ni::NameStream::from_text(text, "-", options);
    return drain(stream);
}

// Reads with pieces of `bytes` bytes for the scope.
class ChunkSize {
public:
    explicit ChunkSize(std::size_t bytes) : old_(ni::testing::stream_chunk_bytes) {
        ni::testing::stream_chunk_bytes = bytes;
    }
    ~ChunkSize() { ni::testing::stream_chunk_bytes = old_; }

private:
    std::size_t old_;
};

// Lists whose records cross piece boundaries wherever they fall: quoted cells
// with line breaks, CR LF pairs, multi-byte characters, a BOM.
const std::vector<std::string>& awkward_lists() {
    static const std::vector<std::string> lists = {
        "\xEF\xBB\xBF"
        "domain,price\r\nalpha.com,10\r\n\"be\r\nta.io\",2\r\r\ngamma.org\r",
        "# names\n\"quoted, \"\"odd\"\" cell\",x\nkeyword.net;x\n\n  caf\xC3\xA9.fr  \n",
        "a.com,b.com,c.com\n\"multi\nline\ncell.com\"\nlast.io",
        "Domain\nunclosed.com,\"never\nends",
        "\xE2\x80\x83spaced.com\xE2\x80\x83\r\n#x\r\nx\xF0\x9F\x98\x80y.com\n",
    };
    return lists;
}

TEST(NameStream, ListsCutIntoTinyPiecesGiveWhatTheWholeTextGives) {
    for (const auto& text : awkward_lists()) {
        for (auto kind : {ni::ListFile::Csv, ni::ListFile::Lines}) {
            const auto whole = read_text(text, {.kind = kind});
            for (std::size_t chunk : {1u, 2u, 3u, 5u, 7u}) {
                ChunkSize small(chunk);
                EXPECT_EQ(read_text(text, {.kind = kind}), whole)
                    << "chunk " << chunk << " kind " << int(kind) << " text " << text;
            }
        }
    }
}

TEST(NameStream, CsvRecordsKeepTheLineTheyBeginOn) {
    const std::string text =
        "domain,price\r\nalpha.com,10\r\n\"be\r\nta.io\",2\r\r\ngamma.org\rx.com,y.com\n";
    const std::vector<Got> expected = {
        {"alpha.com", 2}, {"be\r\nta.io", 3}, {"gamma.org", 6}, {"x.com", 7}, {"y.com", 7}};
    EXPECT_EQ(read_text(text), expected);
    ChunkSize small(3);
    EXPECT_EQ(read_text(text), expected);
    // Plain lines: every line is an entry, CR LF, CR and LF alike.
    EXPECT_EQ(read_text("a.com\r\n\rb.com\rc.com\n\nd.com", {.kind = ni::ListFile::Lines}),
              (std::vector<Got>{{"a.com", 1}, {"b.com", 3}, {"c.com", 4}, {"d.com", 6}}));
}

TEST(NameStream, AnOverlongCellComesCutWithItsMark) {
    const std::string cell(ni::CSV_FIELD_SIZE_LIMIT + 10, 'x');
    ChunkSize small(4096);
    const auto got = read_text("a.com\n\"" + cell + "\",1\nb.com\n");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], (Got{std::string(256, 'x'), 2, true}));
    EXPECT_EQ(got[2], (Got{"b.com", 3}));
    const auto refused = ni::entry_name(got[1].text, got[1].line, true);
    ASSERT_TRUE(refused.refused);
    EXPECT_EQ(refused.refused->reason, "Cell longer than 131072 characters");
}

TEST(NameStream, BatchesHoldAboutTheAskedNumberAndKeepOrder) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "n" + std::to_string(i) + ".com\n";
    auto stream = ni::NameStream::from_text(text, "-", {.kind = ni::ListFile::Lines});
    ni::EntryBatch batch;
    std::size_t total = 0;
    while (stream.next(batch, 64)) {
        EXPECT_LE(batch.size(), 64u);
        EXPECT_EQ(batch.text(0), "n" + std::to_string(total) + ".com");
        total += batch.size();
    }
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(stream.lines_read(), 1000u);
    EXPECT_EQ(stream.bytes_read(), text.size());
    EXPECT_EQ(stream.format(), ni::StreamFormat::List);
    EXPECT_FALSE(stream.compressed());
}

TEST(NameStream, ReadsAPipeAndAFile) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "name" + std::to_string(i) + ".io\n";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        std::string_view rest = text;
        while (!rest.empty()) {
            const auto n = ::write(fds[1], rest.data(), std::min<std::size_t>(rest.size(), 777));
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fds[1]);
    });
    auto piped = ni::NameStream::from_descriptor(fds[0], "-", {.kind = ni::ListFile::Lines});
    const auto got = drain(piped);
    writer.join();
    ::close(fds[0]);
    EXPECT_FALSE(piped.size());
    ASSERT_EQ(got.size(), 50000u);
    EXPECT_EQ(got.back(), (Got{"name49999.io", 50000}));

    TempDir dir;
    auto file = ni::NameStream::open(dir.write("names.txt", text), {.kind = ni::ListFile::Lines});
    EXPECT_EQ(file.size(), text.size());
    EXPECT_EQ(drain(file), got);
    EXPECT_EQ(file.bytes_read(), text.size());
}

TEST(NameStream, TextThatIsNotUtf8IsRefusedWhereverItIsCut) {
    // A sequence cut by a piece boundary is whole again after the next piece;
    // a bad or unfinished one is refused.
    ChunkSize small(1);
    EXPECT_EQ(
        read_text("caf\xC3\xA9.fr\n\xF0\x9F\x98\x80.io", {.kind = ni::ListFile::Lines}).size(), 2u);
    for (std::string bad : {"a.com\n\xff", "a.com\n\xC3", "a.com\n\xE2\x82", "\xC0\xAF.com"}) {
        auto stream = ni::NameStream::from_text(bad, "list.txt");
        ni::EntryBatch batch;
        try {
            while (stream.next(batch)) {
            }
            ADD_FAILURE() << "no error for " << bad;
        } catch (const ni::ListError& error) {
            EXPECT_STREQ(error.what(), "Cannot read 'list.txt': it is not UTF-8 text");
        }
    }
}

}  // namespace
