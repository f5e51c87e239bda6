/*
 * Tests NameStream, which reads a name list or a DNS zone file from text, a descriptor or a file
 * in pieces and hands entries out in EntryBatch batches, each with the line it begins on and a
 * too_long flag. drain pulls every batch into Got values and checks that the stream stays
 * finished; ChunkSize shrinks the global piece size so that records, CR LF pairs, quoted cells,
 * multi-byte characters and gzip data get split at many positions. The tests compare results
 * across piece sizes and check CSV quoting and line numbers, inflation of one or several gzip
 * members, damaged data and UTF-8 errors, and zone detection with its count of skipped records.
 */
#include "core/name_stream.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/name_stream_testing.hpp"
#include "support/gzip.hpp"
#include "support/test_support.hpp"

namespace ni = domain_quorvel::name_input;
using dq_test::TempDir;

namespace {

// An entry as the stream hands it out.
struct Got {
    std::string text;
    std::uint64_t line = 0;
    bool too_long = false;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of entries.
    bool operator==(const Got&) const = default;
};

// Found by gtest through argument-dependent lookup, so failed comparisons print each entry as
// text, line and mark.
void PrintTo(const Got& got, std::ostream* os) {
    *os << "{\"" << got.text << "\", " << got.line << (got.too_long ? ", too long}" : "}");
}

// Collects every entry in order, checking the contract of next along the way.
std::vector<Got> drain(ni::NameStream& stream, std::size_t batch_size = 4096) {
    std::vector<Got> out;
    ni::EntryBatch batch;
    while (stream.next(batch, batch_size)) {
        // A true return must carry at least one entry.
        EXPECT_FALSE(batch.empty());
        for (std::size_t i = 0; i < batch.size(); ++i)
            out.push_back(
                {std::string(batch.text(i)), batch.entry(i).line, batch.entry(i).too_long});
    }
    // Once next returns false, the batch must be left empty.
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
    // stream_chunk_bytes is a global, so the previous value is restored when the scope ends and
    // later tests read at their usual size.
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
    // The first text mixes CR LF, a quoted cell holding CR LF and a lone CR; the fourth ends
    // inside a quote never closed; the second and last hold multi-byte characters and blanks
    // around names.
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
            // Size 1 cuts between every pair of bytes; the other sizes put boundaries at differing
            // offsets.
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
    // Quoting the lenient way: doubled quotes, text after a closing quote, a
    // trailing comma, a quote never closed.
    const std::string quirks = "\"x \"\"y\"\" z.com\",1\n\"ab\"cd.com,2\nq.com,\n\"open.com\n,x";
    // Doubled quotes become one, text after a closing quote is joined on, the empty cell after
    // q.com gives nothing, and the unclosed quote runs to the end, taking the newline with it.
    const std::vector<Got> taken = {
        {"x \"y\" z.com", 1}, {"abcd.com", 2}, {"q.com", 3}, {"open.com\n,x", 4}};
    EXPECT_EQ(read_text(quirks), taken);
    {
        ChunkSize single(1);
        EXPECT_EQ(read_text(quirks), taken);
    }
    // Plain lines: every line is an entry, CR LF, CR and LF alike.
    EXPECT_EQ(read_text("a.com\r\n\rb.com\rc.com\n\nd.com", {.kind = ni::ListFile::Lines}),
              (std::vector<Got>{{"a.com", 1}, {"b.com", 3}, {"c.com", 4}, {"d.com", 6}}));
}

TEST(NameStream, AnOverlongCellComesCutWithItsMark) {
    // Ten characters over CSV_FIELD_SIZE_LIMIT, so the cell spans many 4096-byte pieces.
    const std::string cell(ni::CSV_FIELD_SIZE_LIMIT + 10, 'x');
    ChunkSize small(4096);
    const auto got = read_text("a.com\n\"" + cell + "\",1\nb.com\n");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], (Got{std::string(256, 'x'), 2, true}));
    EXPECT_EQ(got[2], (Got{"b.com", 3}));
    // entry_name turns the too_long flag into a refusal that quotes the limit.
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
    // A batch may hold fewer entries than asked but never more; the first text of each batch shows
    // the order is kept across batches.
    while (stream.next(batch, 64)) {
        EXPECT_LE(batch.size(), 64u);
        EXPECT_EQ(batch.text(0), "n" + std::to_string(total) + ".com");
        total += batch.size();
    }
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(stream.lines_read(), 1000u);
    // bytes_read counts every input byte, matching the text's length.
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
        // A first byte alone, then pieces of odd sizes, as a slow writer gives them.
        std::string_view rest = text;
        // The first write is a single byte and every later one 777 bytes, so reads see a lone byte
        // and then pieces that split lines.
        for (std::size_t piece = 1; !rest.empty(); piece = 777) {
            const auto n = ::write(fds[1], rest.data(), std::min<std::size_t>(rest.size(), piece));
            if (n <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fds[1]);
    });
    auto piped = ni::NameStream::from_descriptor(fds[0], "-", {.kind = ni::ListFile::Lines});
    const auto got = drain(piped);
    writer.join();
    ::close(fds[0]);
    // A pipe has no known size, so size() holds no value; for a file it is the byte count.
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
    // Two valid multi-byte sequences, cut at every byte, still give both entries.
    EXPECT_EQ(
        read_text("caf\xC3\xA9.fr\n\xF0\x9F\x98\x80.io", {.kind = ni::ListFile::Lines}).size(), 2u);
    // Each text holds a bad or unfinished sequence, at the end or at the start, and each must
    // raise the same error.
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

// ---- gzip -------------------------------------------------------------------------------

using dq_test::gzip;

// Returns the ListError message, or "no error" when the stream ends normally, so cases compare as
// plain strings.
std::string read_error(std::string_view text, ni::StreamOptions options = {}) {
    auto stream = ni::NameStream::from_text(text, "-", options);
    ni::EntryBatch batch;
    try {
        while (stream.next(batch)) {
        }
    } catch (const ni::ListError& error) {
        return error.what();
    }
    return "no error";
}

TEST(NameStream, GzippedListsAreInflatedAsTheyAreRead) {
    std::string first, second;
    for (int i = 0; i < 3000; ++i) first += "first" + std::to_string(i) + ".com\n";
    for (int i = 0; i < 10; ++i) second += "second" + std::to_string(i) + ".net\n";
    const auto plain = read_text(first + second, {.kind = ni::ListFile::Lines});
    // One member, or two as `cat a.gz b.gz` gives; with pieces of any size.
    for (const auto& packed : {gzip(first + second), gzip(first) + gzip(second)}) {
        // One mebibyte takes each input whole; sizes 7 and 1 split headers and compressed blocks.
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{7}, std::size_t{1}}) {
            ChunkSize size(chunk);
            auto stream = ni::NameStream::from_text(packed, "-", {.kind = ni::ListFile::Lines});
            EXPECT_EQ(drain(stream), plain) << "chunk " << chunk;
            EXPECT_TRUE(stream.compressed());
            // bytes_read counts compressed bytes, while lines_read counts inflated lines: 3000 +
            // 10 = 3010.
            EXPECT_EQ(stream.bytes_read(), packed.size());
            EXPECT_EQ(stream.lines_read(), 3010u);
        }
    }
    TempDir dir;
    const auto packed = gzip(
        "\xEF\xBB\xBF"
        "domain,price\nexample.com,1\n");
    auto file = ni::NameStream::open(dir.write("list.csv.gz", packed));
    EXPECT_EQ(drain(file), (std::vector<Got>{{"example.com", 2}}));
    // For a compressed file, size() is the packed size.
    EXPECT_EQ(file.size(), packed.size());
}

TEST(NameStream, DamagedOrCutShortCompressedDataIsRefused) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "n" + std::to_string(i) + ".com\n";
    const auto packed = gzip(text);
    std::string flipped = packed;
    // XOR with 0x55 changes one byte in the middle of the data.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    const std::string damaged = "Cannot read '-': its compressed data is damaged";
    for (const auto& bad :
         {packed.substr(0, packed.size() / 2), packed.substr(0, packed.size() - 4), flipped,
          packed + "trailing junk", std::string("\x1f\x8b")}) {
        EXPECT_EQ(read_error(bad), damaged);
        ChunkSize small(3);
        EXPECT_EQ(read_error(bad), damaged);
    }
    // Inflated text is checked as any other.
    EXPECT_EQ(read_error(gzip("a.com\n\xff\n")), "Cannot read '-': it is not UTF-8 text");
}

// ---- Zone files ---------------------------------------------------------------------------

struct ZoneCase {
    const char* what;
    std::string text;
    std::vector<Got> entries;
    // Expected value of records_skipped for the case.
    std::uint64_t skipped;
};

const std::vector<ZoneCase>& zone_cases() {
    static const std::vector<ZoneCase> cases = {
        {"a registry zone: relative owners, the apex and another zone's glue give nothing, "
         "an owner's records in a row give it once",
         "$ORIGIN COM.\n"
         "$TTL 900\n"
         "@ IN SOA A.GTLD-SERVERS.NET. NSTLD.VERISIGN-GRS.COM. (\n"
         "        1 1800 900 604800 86400 )\n"
         "@ NS A.GTLD-SERVERS.NET.\n"
         "EXAMPLE NS NS1.EXAMPLE\n"
         "EXAMPLE NS NS2.EXAMPLE\n"
         "NS1.EXAMPLE A 192.0.2.1\n"
         "example DS 1 8 2 ABCDEF\n"
         "OTHER 172800 IN NS NS1.EXAMPLE.NET.\n"
         "A.GTLD-SERVERS.NET. A 192.5.6.30\n"
         "EXAMPLE NS NS1.EXAMPLE\n",
         {{"EXAMPLE.COM", 6}, {"OTHER.COM", 10}, {"EXAMPLE.COM", 12}},
         3},
        {"a file as registries hand them out: absolute owners, lower-case fields, class before TTL",
         "org.\t86400\tin\tsoa\ta0.org.afilias-nst.info. noc.afilias-nst.info. 1 2 3 4 5\n"
         "org.\t86400\tin\tns\ta0.org.afilias-nst.info.\n"
         "example.org.\t3600\tin\tns\tns1.example.org.\n"
         "example.org.\tIN\t3600\tns\tns2.example.org.\n"
         "ns1.example.org.\t3600\tin\ta\t192.0.2.1\n"
         "Deep.Sub.Example2.ORG.\t3600\tin\tTYPE65534\t\\# 0\n"
         "other.net.\t3600\tin\ta\t192.0.2.2\n"
         "xorg.\t3600\tin\tns\tns.xorg.\n",
         {{"example.org", 3}, {"Example2.org", 6}},
         4},
        {"a zone without SOA: its first origin is the apex; origins nest; blank owners and "
         "parentheses carry on; quoted ';' and '(' are text",
         "; a comment first\n"
         "$ORIGIN example.\n"
         "alpha   IN  TXT \"x;y\" (\n"
         "other NS z )\n"
         "        IN  NS  ns.alpha\n"
         "gamma TXT \"(\" ; (\n"
         "delta.sub 3600 A 192.0.2.1\n"
         "$ORIGIN sub.epsilon\n"
         "www A 192.0.2.3\n"
         "@ MX 10 mail\n"
         "$INCLUDE /etc/passwd\n"
         "$ORIGIN net.\n"
         "far A 192.0.2.4\n"
         "\tA 192.0.2.5\n"
         "zeta.example. AAAA ::1\n",
         {{"alpha.example", 3},
          {"gamma.example", 6},
          {"sub.example", 7},
          {"epsilon.example", 9},
          {"zeta.example", 15}},
         2},
        {"a signed zone: names hashed for NSEC3 are no names",
         "$ORIGIN com.\n"
         "@ SOA a. b. 1 2 3 4 5\n"
         "example NS ns1.example\n"
         "CK0POJMG874LJREF7EFN8430QVIT8BSM NSEC3 1 1 0 - CK0Q1GIN43N1ARRC9OSM6QPQR81H5M9A NS\n"
         "CK0POJMG874LJREF7EFN8430QVIT8BSM RRSIG NSEC3 8 2 86400 (\n"
         "    20240101000000 20231201000000 1 com. abc= )\n"
         "\tRRSIG NSEC3 8 2 86400 20240101 20231201 1 com. abc=\n"
         "after NS x\n"
         "after RRSIG NS 8 2 86400 20240101 20231201 1 com. abc=\n",
         {{"example.com", 3}, {"after.com", 8}},
         4},
        {"names with escapes are handed out as written",
         "$ORIGIN com.\n@ SOA a. b. 1 2 3 4 5\na\\.b NS x\nc\\046d.e NS y\n",
         {{"a\\.b.com", 3}, {"e.com", 4}},
         1},
    };
    return cases;
}

TEST(NameStream, ZoneFilesGiveEachRegistrableNameOfTheirRecords) {
    for (const auto& c : zone_cases()) {
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{5}}) {
            ChunkSize size(chunk);
            auto stream = ni::NameStream::from_text(c.text, "zone", {.zone_files = true});
            // Batches of two make the stream stop and resume partway through each zone.
            EXPECT_EQ(drain(stream, 2), c.entries) << c.what << ", chunk " << chunk;
            EXPECT_EQ(stream.format(), ni::StreamFormat::Zone) << c.what;
            // records_skipped counts the records that give no name, as listed per case.
            EXPECT_EQ(stream.records_skipped(), c.skipped) << c.what;
        }
    }
    // Gzipped, with CR LF line breaks.
    std::string crlf;
    // Putting CR before each LF gives CR LF endings without changing the number of lines.
    for (char ch : zone_cases()[0].text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    const auto packed = gzip(crlf);
    auto stream = ni::NameStream::from_text(packed, "zone.gz", {.zone_files = true});
    EXPECT_EQ(drain(stream), zone_cases()[0].entries);
    EXPECT_TRUE(stream.compressed());
    // The first zone has 12 lines, and CR LF pairs do not add to the count.
    EXPECT_EQ(stream.lines_read(), 12u);
}

TEST(NameStream, ListsAndSpreadsheetsAreNeverTakenForZones) {
    // Each text looks partly like a zone, with a record type word, a TTL column, a leading tab or
    // a leading comment, but must still be read as a list.
    const std::vector<std::string> lists = {
        "example.com\nfoo.net\n",
        "domain,price\nexample.com,10\nns.example.com,12\n",
        "my domain names\nexample.com\n",
        "# names\nexample.com NS ns1.example.com\n",
        "example.com\t3600\nfoo.net\t7200\n",
        "a.com NS\nb.com NS\n",
        "www A 192.0.2.1\nexample.com\n",
        "\tNS ns1.example.com\n",
        "; zone?\n\nexample.com,3600,IN,NS,x\n",
    };
    for (const auto& text : lists) {
        for (auto kind : {ni::ListFile::Csv, ni::ListFile::Lines}) {
            auto stream = ni::NameStream::from_text(text, "-", {.kind = kind, .zone_files = true});
            // With zone_files on, the entries must equal those from reading the same text without
            // it.
            EXPECT_EQ(drain(stream), read_text(text, {.kind = kind})) << text;
            EXPECT_EQ(stream.format(), ni::StreamFormat::List) << text;
        }
    }
    // Without zone_files, a zone is read as the list it is asked to be.
    auto stream =
        ni::NameStream::from_text(zone_cases()[0].text, "-", {.kind = ni::ListFile::Lines});
    EXPECT_EQ(drain(stream).front(), (Got{"$ORIGIN COM.", 1}));
    EXPECT_EQ(stream.format(), ni::StreamFormat::List);
}

}  // namespace
