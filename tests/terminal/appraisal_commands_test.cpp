#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/foundation/config.hpp"
#include "core/foundation/unicode.hpp"
#include "core/intelligence/aftermarket.hpp"
#include "core/portfolio/whois_tracker.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace fs = std::filesystem;
using dq_test::contains;
using dq_test::ScopedEnv;
using dq_test::TempDir;
using nlohmann::json;

namespace {

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every file directly in `dir`.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) files.push_back(entry.path());
    return files;
}

// The text of a PDF as poppler's pdftotext reads it ("" when it cannot).
std::string pdf_text(const fs::path& pdf) {
    const std::string command = "pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
        ::pclose(pipe);
    }
    return text;
}

bool have_pdftotext() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

// Standard input replaced by `text` for the life of the object.
class ScopedStdin {
public:
    explicit ScopedStdin(std::string text)
        : buffer_(std::move(text)), old_(std::cin.rdbuf(&buffer_)) {}
    ~ScopedStdin() {
        std::cin.rdbuf(old_);
        std::cin.clear();
    }

private:
    std::stringbuf buffer_;
    std::streambuf* old_;
};

// A command line that fails: `status` and `message` (standard output or error),
// and the same with --json after the command's name, with nothing then on
// standard output. Gives the standard error of the plain run.
std::string expect_failure(const std::vector<std::string>& args, int status,
                           const std::string& message) {
    auto r = dq_test::run_cli(args, 200);
    EXPECT_EQ(r.status, status) << message;
    EXPECT_TRUE(contains(r.out + r.err, message)) << message << "\n" << r.out << r.err;
    std::vector<std::string> with_json = args;
    with_json.insert(with_json.begin() + 1, "--json");
    auto j = dq_test::run_cli(with_json, 200);
    EXPECT_EQ(j.status, status) << message;
    EXPECT_EQ(j.out, "") << message;
    EXPECT_TRUE(contains(j.err, message)) << message << "\n" << j.err;
    return r.err;
}

struct FailureCase {
    std::vector<std::string> args;
    int status;
    std::string message;  // on standard output, or standard error for usage errors
};

class CommandTest : public ::testing::Test {
protected:
    CommandTest() { config::initialize_at(home_.path()); }
    fs::path exports() const { return config::paths().EXPORT_DIR; }
    fs::path file(const std::string& name, const std::string& text) {
        const fs::path path = home_.path() / name;
        write_file(path, text);
        return path;
    }
    TempDir home_;
};

// ---- appraise -------------------------------------------------------------------------

class AppraiseCommand : public CommandTest {
protected:
    // A CSV export with a header, a repeated name and a cell that is no domain name.
    std::string list() {
        return file("names.csv",
                    "domain,price\r\nexample.com,10\r\ncloud.ai,20\r\nbad name.com,3\r\n"
                    "example.com,5\r\n")
            .string();
    }
};

TEST_F(AppraiseCommand, RanksTheNamesBestFirstWithRefusedNamesLast) {
    auto r = dq_test::run_cli({"appraise", list()}, 80);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto cloud = r.out.find("│ 1 │ cloud.ai ");
    const auto example = r.out.find("│ 2 │ example.com ");
    const auto bad = r.out.find("│ 3 │ bad name.com ");
    ASSERT_NE(cloud, std::string::npos) << r.out;
    ASSERT_NE(example, std::string::npos) << r.out;
    ASSERT_NE(bad, std::string::npos) << r.out;
    EXPECT_TRUE(contains(r.out, "$27,000 │  9/10 │  90 │  90 │")) << r.out;
    EXPECT_TRUE(contains(r.out, "Line 4: Not a valid domain name")) << r.out;
    EXPECT_EQ(r.out.find("example.com", example + 20), std::string::npos) << "listed once";
    EXPECT_TRUE(contains(r.out,
                         "Appraised 2 domains.\n1 repeated name appraised once.\n"
                         "Not valid domain names: 1 (not scored, listed last).\n"))
        << r.out;
    // The table fits the terminal's 80 columns.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(domain_quorvel::unicode::display_width(line), 80) << line;
    }
    EXPECT_TRUE(files_in(exports()).empty()) << "no export unless asked";
}

TEST_F(AppraiseCommand, TopLimitsTheRowsShownAndSaysHowManyMore) {
    std::string names;
    for (int i = 1; i <= 60; ++i) names += "name" + std::to_string(i) + ".com\n";
    const std::string path = file("sixty.txt", names).string();
    struct Case {
        std::vector<std::string> extra;
        std::string last_row;
        std::string more;  // empty: no such line
    };
    for (const Case& c : std::vector<Case>{
             {{}, "│ 50 │", "… 10 more (use --top 0 for all)"},
             {{"--top", "3"}, "│ 3 │", "… 57 more (use --top 0 for all)"},
             {{"--top", "0"}, "│ 60 │", ""},
             {{"-n", "100"}, "│ 60 │", ""},
         }) {
        std::vector<std::string> args{"appraise", path};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = dq_test::run_cli(args, 80);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, c.last_row)) << c.last_row << "\n" << r.out;
        const std::string next = "│ " + std::to_string(std::stoi(c.last_row.substr(4)) + 1) + " │";
        EXPECT_FALSE(contains(r.out, next)) << next;
        EXPECT_EQ(contains(r.out, "more (use --top 0 for all)"), !c.more.empty()) << r.out;
        if (!c.more.empty()) EXPECT_TRUE(contains(r.out, c.more)) << r.out;
        EXPECT_TRUE(contains(r.out, "Appraised 60 domains.")) << r.out;
    }
}

TEST_F(AppraiseCommand, JsonIsOneDocumentOfTheRankedRecords) {
    auto r = dq_test::run_cli({"appraise", list(), "--json", "--top", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const json doc = json::parse(r.out);
    EXPECT_EQ(doc["total"], 3);
    EXPECT_EQ(doc["shown"], 3);
    EXPECT_TRUE(doc["export_path"].is_null());
    ASSERT_EQ(doc["results"].size(), 3u);
    const json& best = doc["results"][0];
    EXPECT_EQ(best["rank"], 1);
    EXPECT_EQ(best["domain"], "cloud.ai");
    EXPECT_EQ(best["error"], "");
    EXPECT_DOUBLE_EQ(best["score"]["total_score"].get<double>(), 90.2);
    EXPECT_DOUBLE_EQ(best["score"]["estimated_value_usd"].get<double>(), 27000.0);
    EXPECT_EQ(best["score"]["investment_rating"], 9);
    EXPECT_EQ(doc["results"][1]["domain"], "example.com");
    const json& refused = doc["results"][2];
    EXPECT_EQ(refused["rank"], 3);
    EXPECT_TRUE(refused["score"].is_null());
    EXPECT_EQ(refused["error"], "Line 4: Not a valid domain name (contains a blank)");

    auto top = dq_test::run_cli({"appraise", list(), "--json", "--top", "1"});
    const json one = json::parse(top.out);
    EXPECT_EQ(one["total"], 3);
    EXPECT_EQ(one["shown"], 1);
    EXPECT_EQ(one["results"].size(), 1u);
}

TEST_F(AppraiseCommand, ExportsEveryRowWhateverTopShows) {
    const std::string names = list();
    const fs::path own = home_.path() / "ranked.json";
    struct Case {
        std::vector<std::string> args;
        std::string extension;
        bool in_export_folder = false;
    };
    for (const Case& c : std::vector<Case>{
             {{"--export", "csv"}, ".csv", true},
             {{"--export", "JSON", "-o", own.string()}, ".json"},
             {{"-o", (home_.path() / "ranked.csv").string()}, ".csv"},  // format from the name
         }) {
        for (const auto& f : files_in(exports())) fs::remove(f);
        std::vector<std::string> args{"appraise", names, "--top", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = dq_test::run_cli(args, 200);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const auto written = r.out.find("Exported 3 rows to ");
        ASSERT_NE(written, std::string::npos) << r.out;
        const fs::path path(r.out.substr(written + 19, r.out.find('\n', written) - written - 19));
        EXPECT_EQ(path.extension(), c.extension);
        if (c.in_export_folder) {
            EXPECT_EQ(path.parent_path(), exports());
            EXPECT_TRUE(path.filename().string().starts_with("bulk_appraisal_")) << path;
        }
        const std::string body = dq_test::read_file(path);
        if (c.extension == ".csv") {
            EXPECT_TRUE(body.starts_with("domain,total_score,estimated_value,")) << body;
            EXPECT_TRUE(contains(body, "\r\ncloud.ai,90.2,27000.0,9,")) << body;
            EXPECT_TRUE(contains(body, ",Line 4: Not a valid domain name (contains a blank)"))
                << body;
        } else {
            const json rows = json::parse(body);
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[0]["domain"], "cloud.ai");
            EXPECT_EQ(rows[2]["domain"], "bad name.com");
        }
    }

    // Under --json the path is in the document.
    auto r = dq_test::run_cli({"appraise", names, "--json", "--export", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path path = json::parse(r.out)["export_path"].get<std::string>();
    EXPECT_EQ(json::parse(dq_test::read_file(path)).size(), 3u);
}

TEST_F(AppraiseCommand, PdfExportIsTheBulkReport) {
    if (!have_pdftotext()) GTEST_SKIP() << "poppler-utils not installed";
    const fs::path pdf = home_.path() / "bulk.pdf";
    auto r = dq_test::run_cli({"appraise", list(), "-o", pdf.string()}, 200);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Exported 3 rows to " + pdf.string())) << r.out;
    const std::string text = pdf_text(pdf);
    EXPECT_TRUE(contains(text, "Bulk Domain Appraisal Report")) << text;
    EXPECT_TRUE(contains(text, "3 Domains Analyzed")) << text;
    EXPECT_TRUE(contains(text, "cloud.ai")) << text;
    EXPECT_TRUE(contains(text, "$27,000")) << text;
}

TEST_F(AppraiseCommand, StandardInputIsReadAsTheListFileIs) {
    ScopedStdin in("Domain,Notes\nexample.io,x\nexample.com,y\n");
    auto r = dq_test::run_cli({"appraise", "-", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = json::parse(r.out);
    ASSERT_EQ(doc["total"], 2);
    EXPECT_EQ(doc["results"][0]["domain"], "example.com");
    EXPECT_EQ(doc["results"][1]["domain"], "example.io");
}

TEST_F(AppraiseCommand, AHugeLineIsRefusedAndShownShort) {
    const std::string huge(200000, 'a');
    const std::string path = file("huge.txt", "example.com\n" + huge + ".com\n").string();
    auto r = dq_test::run_cli({"appraise", path}, 80);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "│ 1 │ example.com ")) << r.out;
    EXPECT_TRUE(contains(r.out, "aaaa…")) << r.out;  // 40 characters, wrapped in the cell
    EXPECT_TRUE(contains(r.out, "Line 2: Cell longer than 131072")) << r.out;
    EXPECT_LT(r.out.size(), 5000u);
    EXPECT_TRUE(contains(r.out, "Not valid domain names: 1")) << r.out;
}

TEST_F(AppraiseCommand, BadInputEndsWithAClearMessage) {
    const std::string empty = file("empty.txt", "").string();
    const std::string comments = file("comments.txt", "# nothing yet\n\n,,\n").string();
    const std::string latin = file("latin.csv", "domain\ncaf\xe9.com\nm\xfcnchen.de\n").string();
    const std::string invalid = file("invalid.txt", "not a name.com\n-bad-.com\n").string();
    const std::string list_file = list();
    const std::string under_file = (fs::path(list_file) / "x.csv").string();
    for (const FailureCase& c : std::vector<FailureCase>{
             {{"appraise", "/no/such/list.txt"}, 1, "File not found: /no/such/list.txt"},
             {{"appraise", empty}, 1, "No domains found in file."},
             {{"appraise", comments}, 1, "No domains found in file."},
             {{"appraise", latin}, 1, "Cannot read '" + latin + "': it is not UTF-8 text"},
             {{"appraise", invalid}, 1, "No valid domain names to appraise (2 refused)."},
             {{"appraise", home_.path().string()},
              1,
              "Cannot read '" + home_.path().string() + "': it is a directory"},
             {{"appraise", list_file, "-o", under_file},
              1,
              "Cannot write " + under_file + ": " + list_file + " is not a folder"},
             {{"appraise", list_file, "--export", "pdf", "-o", "/dev/full"},
              1,
              "Cannot write /dev/full: No space left on device"},
             {{"appraise", list_file, "--export", "xml"},
              2,
              "Invalid value for '--export': 'xml' is not one of 'csv', 'json', 'pdf'."},
             {{"appraise", list_file, "-o", "ranked.txt"}, 2, "Cannot tell the export format"},
             {{"appraise", list_file, "--top", "-1"}, 2, "Invalid value for '--top'"},
             {{"appraise", list_file, "--top", "ten"}, 2, "'ten' is not a valid integer."},
             {{"appraise"}, 2, "Missing argument 'FILE'."},
         }) {
        expect_failure(c.args, c.status, c.message);
    }
}

// ---- flip ----------------------------------------------------------------------------

class FlipCommand : public CommandTest {};

TEST_F(FlipCommand, JsonHoldsTheCalculatorsFigures) {
    // A return on nothing paid and a break-even that never comes are null.
    struct Case {
        std::vector<std::string> options;
        double price, value;
        json roi;
        double profit, listing;
        json months;
    };
    for (const Case& c : std::vector<Case>{
             {{"--price", "100"}, 100, 1600, 1500.0, 1500, 2080, 1200},  // the estimator's value
             {{"-p", "49.99", "--value", "300"}, 49.99, 300, 500.1, 250.01, 390, 200},
             {{"-p", " $1,000 ", "-v", "500"}, 1000, 500, -50.0, -500, 650, nullptr},
             {{"-p", "0", "-v", "300"}, 0, 300, nullptr, 300, 390, 240},
             {{"-p", "-0", "-v", "0"}, 0, 0, nullptr, 0, 0, 0},
             {{"-p", "300", "-v", "300"}, 300, 300, 0.0, 0, 390, 0},
         }) {
        std::vector<std::string> args{"flip", "example.com", "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        auto r = dq_test::run_cli(args);
        ASSERT_EQ(r.status, 0) << c.options[1] << r.err;
        const json doc = json::parse(r.out);
        EXPECT_EQ(doc["domain"], "example.com");
        EXPECT_DOUBLE_EQ(doc["purchase_price"].get<double>(), c.price) << c.options[1];
        EXPECT_DOUBLE_EQ(doc["estimated_value"].get<double>(), c.value) << c.options[1];
        EXPECT_EQ(doc["roi_percent"], c.roi) << c.options[1];
        EXPECT_DOUBLE_EQ(doc["profit"].get<double>(), c.profit) << c.options[1];
        EXPECT_DOUBLE_EQ(doc["suggested_listing"].get<double>(), c.listing) << c.options[1];
        EXPECT_EQ(doc["breakeven_months"], c.months) << c.options[1];
    }
}

TEST_F(FlipCommand, PanelShowsTheFiguresOfANameWithItsTld) {
    auto r = dq_test::run_cli({"flip", "Example", "--price", "100"}, 80);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* part : {"Flip Calculator", "Domain:             example.com",
                             "Purchase Price:     $100.00", "Estimated Value:    $1,600 (estimate)",
                             "Profit:             $1,500", "ROI:                1500.0%",
                             "Suggested Listing:  $2,080", "Breakeven:          100.0 years"}) {
        EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
    }
    auto loss = dq_test::run_cli({"flip", "example.com", "-p", "200", "-v", "150"}, 80);
    EXPECT_TRUE(contains(loss.out, "Profit:             $-50")) << loss.out;
    EXPECT_TRUE(contains(loss.out, "Breakeven:          never")) << loss.out;
    EXPECT_TRUE(contains(loss.out, "Estimated Value:    $150 "))
        << "the user's value is no estimate";
    auto gift = dq_test::run_cli({"flip", "example.com", "-p", "$0", "-v", "$1,200"}, 80);
    EXPECT_TRUE(contains(gift.out, "ROI:                no cost")) << gift.out;
    EXPECT_TRUE(contains(gift.out, "Breakeven:          80.0 years")) << gift.out;
    auto soon = dq_test::run_cli({"flip", "example.com", "-p", "100", "-v", "120"}, 80);
    EXPECT_TRUE(contains(soon.out, "Breakeven:          16 months")) << soon.out;
}

TEST_F(FlipCommand, BadPricesAreUsageErrors) {
    const std::vector<std::string> flip{"flip", "example.com"};
    auto with = [&](std::vector<std::string> options) {
        options.insert(options.begin(), flip.begin(), flip.end());
        return options;
    };
    for (const FailureCase& c : std::vector<FailureCase>{
             {with({"--price", "abc"}), 2,
              "Invalid value for '--price' / '-p': 'abc' is not a price in dollars (such as "
              "1200, $1,200 or 1,000.50)."},
             {with({"--price", ""}), 2, "'' is not a price in dollars"},
             {with({"--price", "inf"}), 2, "'inf' is not a price in dollars"},
             {with({"--price", "1e400"}), 2, "'1e400' is not a price in dollars"},
             {with({"--price", "1,00"}), 2, "'1,00' is not a price in dollars"},
             {with({"--price", "-5"}), 2, "Invalid value for '--price' / '-p': '-5' is below 0."},
             {with({"--price", "10", "--value", "-1"}), 2,
              "Invalid value for '--value': '-1' is below 0."},
             {with({}), 2, "Missing option '--price' / '-p'."},
             {with({"--price"}), 2, "requires an argument"},
         }) {
        const std::string err = expect_failure(c.args, c.status, c.message);
        EXPECT_TRUE(contains(err, "Usage: domainquorvel flip [OPTIONS] NAME")) << err;
    }
    // A name that is none is the command's own error.
    expect_failure({"flip", "bad name", "-p", "10"}, 1, "Not a valid domain name: bad name.com");
}

// ---- report --------------------------------------------------------------------------

const char* REGISTERED =
    "Domain Name: EXAMPLE.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\r\n"
    "Name Server: A.IANA-SERVERS.NET\r\n";

class ReportCommand : public ::testing::Test {
protected:
    ReportCommand()
        : whois_env_("DOMAIN_QUORVEL_WHOIS_SERVER", whois_.address()),
          rdap_env_("DOMAIN_QUORVEL_RDAP_URL", rdap_.url()),
          zones_env_("DOMAIN_QUORVEL_DNSBL_ZONES", ""),
          opr_env_("DOMAIN_QUORVEL_OPR_URL", web_.url()),
          crawl_env_("DOMAIN_QUORVEL_COMMONCRAWL_URL", web_.url()),
          godaddy_env_("DOMAIN_QUORVEL_GODADDY_URL", web_.url()),
          sedo_env_("DOMAIN_QUORVEL_SEDO_URL", web_.url()),
          afternic_env_("DOMAIN_QUORVEL_AFTERNIC_URL", web_.url()) {
        config::initialize_at(home_.path());
        domain_quorvel::intelligence::clear_aftermarket_cache();
        whois_.set_default_reply("No match for domain.\r\n");
        rdap_.set_default({500, ""});
    }
    ~ReportCommand() override { domain_quorvel::intelligence::clear_aftermarket_cache(); }

    // Every service answers: registered, ranked, listed for sale, with a stored snapshot.
    void all_services_answer() {
        whois_.reply("example.com", REGISTERED);
        web_.set("/api/v1.0/getPageRank",
                 {200, R"({"response":[{"page_rank_decimal":5}]})", "application/json"});
        web_.set("/domainsearch/find", {200, R"(<script>{"listPrice": 2499}</script>)"});
        domain_quorvel::portfolio::WhoisTracker tracker;
        tracker.record_snapshot(
            "example.com", {{"registrar", "Old Registrar LLC"}, {"expiry_date", "2029-08-13"}});
        tracker.close();
    }

    TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    dq_fakes::FakeWebServer web_;
    ScopedEnv whois_env_, rdap_env_, zones_env_, opr_env_, crawl_env_, godaddy_env_, sedo_env_,
        afternic_env_;
};

TEST_F(ReportCommand, ReportHoldsWhatEveryServiceSaid) {
    if (!have_pdftotext()) GTEST_SKIP() << "poppler-utils not installed";
    all_services_answer();
    const fs::path pdf = home_.path() / "example.pdf";
    auto r = dq_test::run_cli({"report", "https://Example.com/", "-o", pdf.string()}, 200);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(contains(r.out, "Writing report for: example.com\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Report saved: " + pdf.string() + "\n")) << r.out;
    const std::string text = pdf_text(pdf);
    for (const char* fact : {"Domain Intelligence Report", "example.com", "Total Score: 64/100",
                             "Estimated Value: $1,600", "Registrar: Example Registrar, Inc.",
                             "Domain Authority: 50/100", "GoDaddy: $2,499 (buy_now)",
                             "Registrar=Old Registrar LLC, Expiry=2029-08-13"}) {
        EXPECT_TRUE(contains(text, fact)) << fact << "\n" << text;
    }
}

TEST_F(ReportCommand, FailingServicesLeaveTheirSectionsOutWithWarnings) {
    if (!have_pdftotext()) GTEST_SKIP() << "poppler-utils not installed";
    whois_.set_close_immediately(true);
    web_.set_default({500, "down"});
    auto r = dq_test::run_cli({"report", "example.com", "--json"}, 200);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path pdf = json::parse(r.out)["path"].get<std::string>();
    EXPECT_EQ(pdf.parent_path(), config::paths().EXPORT_DIR);
    EXPECT_TRUE(pdf.filename().string().starts_with("report_example.com_")) << pdf;
    EXPECT_TRUE(contains(r.err, "Registration lookup failed: ")) << r.err;
    EXPECT_TRUE(contains(r.err, "No SEO service had figures for this name")) << r.err;
    const std::string text = pdf_text(pdf);
    EXPECT_TRUE(contains(text, "Total Score: 64/100")) << text;
    EXPECT_FALSE(contains(text, "Registration Info")) << text;
    EXPECT_FALSE(contains(text, "Aftermarket Prices")) << text;
    EXPECT_TRUE(contains(text, "SEO Metrics")) << "the estimate from the name stays";
}

TEST_F(ReportCommand, RefusedNameOrUnwritableTargetFails) {
    const std::string blocker = (home_.path() / "file").string();
    std::ofstream(blocker) << "x";
    const std::string missing = (home_.path() / "no" / "such").string();
    for (const FailureCase& c : std::vector<FailureCase>{
             {{"report", "bad name"}, 1, "Not a valid domain name: bad name.com"},
             {{"report", "example.com", "-o", blocker + "/r.pdf"},
              1,
              "Cannot write " + blocker + "/r.pdf: " + blocker + " is not a folder"},
             {{"report", "example.com", "-o", missing + "/r.pdf"},
              1,
              "Cannot write " + missing + "/r.pdf: the folder " + missing + " does not exist"},
             {{"report", "example.com", "-o", "/dev/full"},
              1,
              "Cannot write /dev/full: No space left on device"},
             {{"report"}, 2, "Missing argument 'NAME'."},
         }) {
        expect_failure(c.args, c.status, c.message);
    }
}

}  // namespace

TEST_F(AppraiseCommand, ReadsZoneFilesPlainAndGzipped) {
    const std::string zone =
        "$ORIGIN COM.\n$TTL 900\n"
        "@ IN SOA A.GTLD-SERVERS.NET. NSTLD.VERISIGN-GRS.COM. ( 1 1800 900 604800 86400 )\n"
        "@ NS A.GTLD-SERVERS.NET.\n"
        "EXAMPLE NS NS1.EXAMPLE\nEXAMPLE NS NS2.EXAMPLE\n"
        "CLOUD NS NS1.CLOUD.NET.\nCLOUD NS NS2.CLOUD.NET.\n"
        "www.shop 3600 A 192.0.2.1\n"
        "example DS 1 8 2 ABCDEF\n";
    const fs::path plain = file("com.zone", zone);
    const fs::path packed = file("com.zone.gz.src", zone);
    ASSERT_EQ(
        std::system(("gzip -c '" + packed.string() + "' > '" + packed.string() + ".gz'").c_str()),
        0);
    for (const std::string path : {plain.string(), packed.string() + ".gz"}) {
        SCOPED_TRACE(path);
        auto j = dq_test::run_cli({"appraise", path, "--json", "--top", "0"});
        ASSERT_EQ(j.status, 0) << j.err;
        const json doc = json::parse(j.out);
        ASSERT_EQ(doc["total"], 3);
        std::vector<std::string> names;
        for (const auto& row : doc["results"]) names.push_back(row["domain"]);
        EXPECT_EQ(names, (std::vector<std::string>{"cloud.com", "shop.com", "example.com"}));

        auto r = dq_test::run_cli({"appraise", path}, 100);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "Appraised 3 domains.")) << r.out;
        EXPECT_TRUE(contains(r.out, "Read as a DNS zone file: 10 lines, 4 owner names.")) << r.out;
        EXPECT_TRUE(contains(r.out, "1 repeated name appraised once.")) << r.out;
    }
}

TEST_F(AppraiseCommand, LongListsOfRefusedLinesAndLowScoresAreCountedNotListed) {
    std::string text = "cloud.ai\nexample.com\nqxzvkw-3-9-1.info\n";
    for (int i = 0; i < 150; ++i) text += "bad name " + std::to_string(i) + "\n";
    const std::string path = file("many.txt", text).string();
    const fs::path csv = home_.path() / "all.csv";

    auto r = dq_test::run_cli(
        {"appraise", path, "--min-score", "50", "--top", "200", "-o", csv.string()}, 100);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Appraised 3 domains.")) << r.out;
    EXPECT_TRUE(contains(r.out, "Under the minimum score of 50: 1 (not listed).")) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "Not valid domain names: 150 (not scored; the first 100 are "
                         "listed last)."))
        << r.out;
    EXPECT_TRUE(contains(r.out, "│ 102 │ bad name 99")) << r.out;
    EXPECT_FALSE(contains(r.out, "bad name 100")) << r.out;
    EXPECT_TRUE(contains(r.out, "… 50 more")) << r.out;
    // The export holds every row that is listed or counted as refused.
    EXPECT_TRUE(contains(r.out, "Exported 152 rows to")) << r.out;
    const std::string exported = dq_test::read_file(csv);
    EXPECT_TRUE(contains(exported, "\r\ncloud.ai,")) << exported;
    EXPECT_TRUE(contains(exported, "bad name 149,,,,,,,,,Line 153: ")) << exported;
    EXPECT_FALSE(contains(exported, "qxzvkw")) << exported;

    auto j = dq_test::run_cli({"appraise", path, "--json", "--min-score", "50", "-n", "1"});
    ASSERT_EQ(j.status, 0) << j.err;
    const json doc = json::parse(j.out);
    EXPECT_EQ(doc["total"], 152);
    EXPECT_EQ(doc["shown"], 1);
    EXPECT_EQ(doc["results"][0]["domain"], "cloud.ai");
}
