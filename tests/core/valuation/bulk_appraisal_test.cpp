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

namespace {

// A list as names, then each refused line as "!{line} {text}".
Names entries(const domain_quorvel::name_input::NameList& list) {
    Names out = list.names;
    for (const auto& r : list.refused) out.push_back("!" + std::to_string(r.line) + " " + r.text);
    return out;
}

}  // namespace

TEST(BulkImport, CsvTakesOneNamePerRecordAfterAnOptionalHeader) {
    struct Case {
        std::string content;
        Names expected;
    };
    for (const auto& c : std::vector<Case>{
             {"domain,price\nexample.com,10\nexample.io,20\n", {"example.com", "example.io"}},
             // The first record is a header unless one of its cells is a name, or
             // it is one cell that is not a header word.
             {"example.com\nexample.io", {"example.com", "example.io"}},
             {"Domain\nexample.com\n", {"example.com"}},
             {"1,alpha.com,120\n2,beta.io,80\n", {"alpha.com", "beta.io"}},
             {"x,example.com\nexample.io\n", {"example.com", "example.io"}},
             {"keyword,value\nfresh,120\n", {"fresh.com"}},
             {"fresh\ncloud.io\n", {"fresh.com", "cloud.io"}},
             {"x.y\nexample.com\n", {"x.y", "example.com"}},
             {"\nx.y,example.com\n", {"example.com"}},
             // The first cell that contains a dot and is longer than 3 characters,
             // else the first cell that is not blank; names alone are a list.
             {"domain\n,,example.net,x.y\n", {"example.net"}},
             {"a.com,b.com, c.com\n", {"a.com", "b.com", "c.com"}},
             {"domain\n,120\n", {"120.com"}},
             // What is not a name is listed with its line, never dropped.
             {"domain\nnote,see example.com later\n", {"!2 see example.com later"}},
             {"domain\nno names here\n\nbad_one.com\n", {"!2 no names here", "!4 bad_one.com"}},
             // Comments, blank records and repeats.
             {"# my names\n,,\nexample.com\nexample.io\nEXAMPLE.com\n",
              {"example.com", "example.io"}},
             {"url\n  https://www.Site.io/  \n", {"site.io"}},
             // Quoting: commas and doubled quotes inside quotes, text after a closing quote.
             {"domain\n\"my, site.com\",x\n", {"!2 my, site.com"}},
             {"domain\n\"\",\"example.com\"\n", {"example.com"}},
             {"domain\n\"exa\"mple.com\n", {"example.com"}},
             {"domain\n\"a\"\"b.com\"\n", {"!2 a\"b.com"}},
             // A quoted cell may hold line breaks; line numbers count them.
             {"domain\n\"two\nlines\",example.io\nbad_.io\n", {"example.io", "!4 bad_.io"}},
             {"domain\r\nexample.com\r\nexample.io\rexample.net\r\nx_.io",
              {"example.com", "example.io", "example.net", "!5 x_.io"}},
             // A byte-order mark and Unicode blanks.
             {"\xEF\xBB\xBF"
              "example.com\n",
              {"example.com"}},
             {"domain\n\u00a0example.com\u3000\ncaf\xc3\xa9.com\n", {"example.com", "café.com"}},
             {"", {}},
         }) {
        TempDir dir;
        const auto file = dir.write("names.csv", c.content);
        EXPECT_EQ(entries(BulkAppraiser{}.import_csv(file)), c.expected) << c.content;
    }
}

TEST(BulkImport, ACellOverTheLimitIsARefusedLineAndTheRestIsRead) {
    TempDir dir;
    const std::string huge(BulkAppraiser::CSV_FIELD_SIZE_LIMIT + 1, 'a');
    const auto file = dir.write("names.csv", "domain\nfirst.com\n\"" + huge + "\",\ncloudpay.io\n" +
                                                 huge + ".com,brand.net\n  first.com \n");
    const auto list = BulkAppraiser{}.import_csv(file);
    EXPECT_EQ(list.names, (Names{"first.com", "cloudpay.io", "brand.net"}));
    ASSERT_EQ(list.refused.size(), 1u);
    EXPECT_EQ(list.refused[0].line, 3u);
    EXPECT_EQ(list.refused[0].text, std::string(40, 'a') + "…");  // quoted short
    EXPECT_EQ(domain_quorvel::name_input::NameList::line_reason(list.refused[0]),
              "Line 3: Cell longer than 131072 characters");
    EXPECT_EQ(list.repeats, 1u);

    // A cell of exactly the limit is read as any other.
    const std::string limit(BulkAppraiser::CSV_FIELD_SIZE_LIMIT, 'a');
    const auto ok = dir.write("ok.csv", "domain\n" + limit + ",second.io,third.net\n");
    EXPECT_EQ(entries(BulkAppraiser{}.import_csv(ok)), (Names{"second.io"}));
}

TEST(BulkImport, TextThatIsNotUtf8OrNoFileIsRefusedWhole) {
    TempDir dir;
    const auto latin = dir.write("latin.csv", "domain\ncaf\xe9.com\nm\xfcnchen.de\n");
    EXPECT_THROW(BulkAppraiser{}.import_csv(dir / "missing.csv"),
                 domain_quorvel::name_input::ListError);
    EXPECT_THROW(BulkAppraiser{}.import_csv(dir.path()), domain_quorvel::name_input::ListError);
    try {
        BulkAppraiser{}.import_csv(latin);
        ADD_FAILURE() << "a Latin-1 file was read";
    } catch (const domain_quorvel::name_input::ListError& e) {
        EXPECT_EQ(e.what(), "Cannot read '" + latin.string() + "': it is not UTF-8 text");
    }
    EXPECT_THROW(BulkAppraiser{}.import_text("caf\xe9.com"), domain_quorvel::name_input::ListError);
}

TEST(BulkImport, TextSplitsAtEverySeparator) {
    struct Case {
        std::string text;
        Names expected;
    };
    for (const auto& c : std::vector<Case>{
             {"example.com example.io", {"example.com", "example.io"}},
             {"a.com\tb.com;c.com, d.com\r\ne.com;;\n",
              {"a.com", "b.com", "c.com", "d.com", "e.com"}},
             {"a.com, b.com,,a.com", {"a.com", "b.com"}},
             {"hello", {"hello.com"}},
             {"Example.COM.", {"example.com"}},
             {"  \n https://www.x.io/ \n\n# note, kept out\nbad_one.com\tok.io\n",
              {"x.io", "ok.io", "!5 bad_one.com"}},
             {"", {}},
         }) {
        EXPECT_EQ(entries(BulkAppraiser{}.import_text(c.text)), c.expected) << c.text;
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
