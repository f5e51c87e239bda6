#include "core/valuation/bulk_appraisal.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace fs = std::filesystem;
using domain_quorvel::valuation::AppraisalResult;
using domain_quorvel::valuation::BulkAppraiser;
using domain_quorvel::valuation::DomainEstimator;
using domain_quorvel::valuation::DomainScore;
using dq_test::read_file;
using dq_test::TempDir;
using Names = std::vector<std::string>;

TEST(BulkImport, CsvTakesOneNamePerLineAfterAnOptionalHeader) {
    struct Case {
        std::string content;
        Names expected;
    };
    for (const auto& c : std::vector<Case>{
             {"domain,price\nexample.com,10\nexample.io,20\n", {"example.com", "example.io"}},
             // The first line is a header unless it looks like a name.
             {"example.com\nexample.io", {"example.com", "example.io"}},
             {"Domain\nexample.com\n", {"example.com"}},
             {"x.y\nexample.com\n", {"example.com"}},
             {"ab.io\nexample.com\n", {"ab.io", "example.com"}},
             {"x,example.com\nexample.io\n", {"example.io"}},
             // Only the very first line is tested; an empty one means no header.
             {"\nx.y,example.com\n", {"example.com"}},
             // The first cell that contains a dot and is longer than 3 characters.
             {"domain\n,,example.net,x.y\n", {"example.net"}},
             {"domain\nnote,see example.com later\n", {"see example.com later"}},
             {"domain\nno names here\n\n", {}},
             // Repeats are dropped, keeping the first position.
             {"example.com\nexample.io\nEXAMPLE.com\nexample.io\n", {"example.com", "example.io"}},
             // Names are normalised.
             {"url\n  https://www.Site.io/  \n", {"site.io"}},
             // Quoting: commas and doubled quotes inside quotes, text after a closing quote.
             {"domain\n\"my, site.com\",x\n", {"my, site.com"}},
             {"domain\n\"\",\"example.com\"\n", {"example.com"}},
             {"domain\n\"exa\"mple.com\n", {"example.com"}},
             {"domain\n\"a\"\"b.com\"\n", {"a\"b.com"}},
             // A quoted cell may hold line breaks; the record goes on after them.
             {"domain\n\"two\nlines\",example.io\n", {"example.io"}},
             // CR LF and CR line ends.
             {"domain\r\nexample.com\r\nexample.io\rexample.net",
              {"example.com", "example.io", "example.net"}},
             // A byte-order mark, bytes that are not UTF-8, and Unicode blanks.
             {"\xEF\xBB\xBF"
              "example.com\n",
              {"example.com"}},
             {"domain\nexa\xffmple.com\ncaf\xc3\xa9.com\n\xc3\xa9\xed\xa0\x80.io\n",
              {"example.com", "café.com", "é.io"}},
             {"domain\n\u00a0example.com\u3000\n", {"example.com"}},
             {"", {}},
         }) {
        TempDir dir;
        const auto file = dir.write("names.csv", c.content);
        EXPECT_EQ(BulkAppraiser{}.import_csv(file), c.expected) << c.content;
    }
}

TEST(BulkImport, MalformedCsvIsReadAgainAsPlainLines) {
    TempDir dir;
    const std::string huge(BulkAppraiser::CSV_FIELD_SIZE_LIMIT + 1, 'a');
    const auto file = dir.write(
        "names.csv", "domain\nfirst.com\n\"" + huge + "\"\nsecond.io,third.net\n  first.com \n");
    // first.com came before the failure; the plain lines keep each line whole.
    EXPECT_EQ(BulkAppraiser{}.import_csv(file), (Names{"first.com", "second.io,third.net"}));

    // A field of exactly the limit is still CSV.
    const std::string limit(BulkAppraiser::CSV_FIELD_SIZE_LIMIT, 'a');
    const auto ok = dir.write("ok.csv", "domain\n" + limit + ",second.io,third.net\n");
    EXPECT_EQ(BulkAppraiser{}.import_csv(ok), (Names{"second.io"}));
}

TEST(BulkImport, UnreadableFilesFailWithTheFileSystemError) {
    TempDir dir;
    EXPECT_THROW(BulkAppraiser{}.import_csv(dir / "missing.csv"), fs::filesystem_error);
    EXPECT_THROW(BulkAppraiser{}.import_csv(dir.path()), fs::filesystem_error);
}

TEST(BulkImport, TextSplitsAtTheFirstSeparatorKindOnly) {
    struct Case {
        std::string text;
        Names expected;
    };
    for (const auto& c : std::vector<Case>{
             {"example.com example.io", {"example.com", "example.io"}},
             {"example.com,example.io\nexample.net", {"example.com,example.io", "example.net"}},
             {"example.com, example.io\r\nexample.net", {"example.com, example.io", "example.net"}},
             {"a.com, b.com,,a.com", {"a.com", "b.com"}},
             {"hello", {}},
             {"Example.COM", {"example.com"}},
             {"  \n https://www.x.io/ \n\nword\n", {"x.io"}},
             {"", {}},
         }) {
        EXPECT_EQ(BulkAppraiser{}.import_text(c.text), c.expected) << c.text;
    }
}

TEST(BulkAppraise, RanksBestFirstAndReportsProgress) {
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const auto results = BulkAppraiser{}.appraise_batch(
        {"example.com", "cloud.ai"},
        [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].domain, "cloud.ai");
    EXPECT_EQ(results[0].score->total_score, 90.2);
    EXPECT_EQ(results[1].domain, "example.com");
    EXPECT_EQ(results[1].score->total_score, 63.8);
    EXPECT_TRUE(results[1].error.empty());
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));
}

TEST(BulkAppraise, EqualTotalsKeepInputOrderAndRepeatsStay) {
    const Names input = {"c.net", "b.net", "example.com", "c.net", "x.net", "cloud.ai", "d.net"};
    Names order;
    for (const auto& r : BulkAppraiser{}.appraise_batch(input)) order.push_back(r.domain);
    EXPECT_EQ(order,
              (Names{"cloud.ai", "example.com", "c.net", "b.net", "c.net", "x.net", "d.net"}));
    EXPECT_TRUE(BulkAppraiser{}.appraise_batch({}).empty());
}

namespace {

std::vector<AppraisalResult> fixture() {
    return BulkAppraiser{}.appraise_batch({"café.biz", "example.com", "cloud.ai", "a\"b,c.com"});
}

}  // namespace

TEST(BulkExport, CsvIsExactToTheByte) {
    TempDir dir;
    const auto target = dir / "report.csv";
    EXPECT_EQ(BulkAppraiser{}.export_report(fixture(), target), 4u);
    EXPECT_EQ(read_file(target),
              "domain,total_score,estimated_value,investment_rating,length_score,tld_score,"
              "keyword_score,pronounceability,brandability\r\n"
              "cloud.ai,90.2,27000.0,9,90.0,90,100.0,75.0,90.0\r\n"
              "example.com,63.8,1600.0,6,75.0,100,20.0,65.0,60.0\r\n"
              "\"a\"\"b,c.com\",63.0,1600.0,6,90.0,100,20.0,75.0,25.0\r\n"
              "café.biz,49.2,100.0,5,90.0,15.0,20.0,60.0,90.0\r\n");
}

TEST(BulkExport, JsonIsExactToTheByte) {
    TempDir dir;
    const auto target = dir / "report.json";
    EXPECT_EQ(BulkAppraiser{}.export_report(fixture(), target, "json"), 4u);
    auto object = [](const std::string& domain, const std::string& rest) {
        return "  {\n    \"domain\": " + domain + ",\n" + rest + "  }";
    };
    const std::string expected =
        "[\n" +
        object("\"cloud.ai\"",
               "    \"total_score\": 90.2,\n    \"estimated_value\": 27000.0,\n"
               "    \"investment_rating\": 9,\n    \"length_score\": 90.0,\n"
               "    \"tld_score\": 90,\n    \"keyword_score\": 100.0,\n"
               "    \"pronounceability\": 75.0,\n    \"brandability\": 90.0\n") +
        ",\n" +
        object("\"example.com\"",
               "    \"total_score\": 63.8,\n    \"estimated_value\": 1600.0,\n"
               "    \"investment_rating\": 6,\n    \"length_score\": 75.0,\n"
               "    \"tld_score\": 100,\n    \"keyword_score\": 20.0,\n"
               "    \"pronounceability\": 65.0,\n    \"brandability\": 60.0\n") +
        ",\n" +
        object("\"a\\\"b,c.com\"",
               "    \"total_score\": 63.0,\n    \"estimated_value\": 1600.0,\n"
               "    \"investment_rating\": 6,\n    \"length_score\": 90.0,\n"
               "    \"tld_score\": 100,\n    \"keyword_score\": 20.0,\n"
               "    \"pronounceability\": 75.0,\n    \"brandability\": 25.0\n") +
        ",\n" +
        object("\"café.biz\"",
               "    \"total_score\": 49.2,\n    \"estimated_value\": 100.0,\n"
               "    \"investment_rating\": 5,\n    \"length_score\": 90.0,\n"
               "    \"tld_score\": 15.0,\n    \"keyword_score\": 20.0,\n"
               "    \"pronounceability\": 60.0,\n    \"brandability\": 90.0\n") +
        "\n]";
    EXPECT_EQ(read_file(target), expected);
}

TEST(BulkExport, EmptyListsAndUnwritableTargets) {
    TempDir dir;
    EXPECT_EQ(BulkAppraiser{}.export_report({}, dir / "empty.csv"), 0u);
    EXPECT_FALSE(fs::exists(dir / "empty.csv"));

    EXPECT_EQ(BulkAppraiser{}.export_report({}, dir / "empty.json", "json"), 0u);
    EXPECT_EQ(read_file(dir / "empty.json"), "[]");

    fs::create_directories(dir / "taken");
    EXPECT_THROW(BulkAppraiser{}.export_report(fixture(), dir / "taken"), fs::filesystem_error);
    EXPECT_THROW(BulkAppraiser{}.export_report(fixture(), dir / "taken", "json"),
                 fs::filesystem_error);
    // No folder is made on the way: the one missing is named.
    try {
        BulkAppraiser{}.export_report(fixture(), dir / "csv" / "x.csv");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const fs::filesystem_error& e) {
        EXPECT_NE(
            std::string(e.what()).find("the folder " + (dir / "csv").string() + " does not exist"),
            std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "csv"));
}

TEST(BulkExport, NumberFormsAndFailedRows) {
    DomainScore s = DomainEstimator{}.score_domain("n.com");
    s.total_score = 1e16;
    s.estimated_value_usd = 0.0001;
    s.length_score = 1e-05;
    s.keyword_score = 1234567.5;
    s.pronounceability_score = 123456789012345680.0;
    s.brandability_score = -0.0;
    DomainScore t = DomainEstimator{}.score_domain("n.zz");
    t.total_score = 0.1 + 0.2;
    t.estimated_value_usd = -2.5;
    t.length_score = 1e15;
    t.keyword_score = 123.456;
    t.pronounceability_score = 9999999999999998.0;
    t.brandability_score = 0.00012;
    std::vector<AppraisalResult> results = {
        {"n.com", s, ""}, {"bad.com", std::nullopt, "boom, \"x\""}, {"n.zz", t, ""}};

    TempDir dir;
    BulkAppraiser{}.export_report(results, dir / "r.csv");
    EXPECT_EQ(read_file(dir / "r.csv"),
              "domain,total_score,estimated_value,investment_rating,length_score,tld_score,"
              "keyword_score,pronounceability,brandability,error\r\n"
              "n.com,1e+16,0.0001,7,1e-05,100,1234567.5,1.2345678901234568e+17,-0.0,\r\n"
              "bad.com,,,,,,,,,\"boom, \"\"x\"\"\"\r\n"
              "n.zz,0.30000000000000004,-2.5,5,1000000000000000.0,15.0,123.456,"
              "9999999999999998.0,0.00012,\r\n");

    BulkAppraiser{}.export_report({results[1]}, dir / "r.json", "json");
    EXPECT_EQ(read_file(dir / "r.json"),
              "[\n  {\n    \"domain\": \"bad.com\",\n    \"error\": \"boom, \\\"x\\\"\"\n  }\n]");
}
