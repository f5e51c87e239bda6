/*
 * Tests the PDF report generator by writing real PDF files and reading them back with
 * poppler-utils. pdfinfo gives page counts, pdftotext the text, pdffonts the embedded fonts, and
 * pdftoppm a raster whose pixels are checked by millimetre position. Every external tool runs
 * through run_tool, and tests needing poppler skip themselves when neither pdfinfo nor pdftotext
 * runs. The generator is built with a clock fixed at one instant, so cover dates and file names
 * are predictable. Formatting helpers are checked without poppler; the single-domain report is
 * checked section by section, and the bulk report by its cover count and result table.
 */
#include "core/reports/pdf_report.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

// The process environment, passed unchanged to every spawned tool.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace domain_quorvel;
using reports::PDFReportGenerator;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- Reading the PDFs back with poppler-utils --------------------------------------------

// Runs a program with arguments (no shell) and returns its standard output, or
// nothing when it could not run or failed.
std::optional<std::string> run_tool(const std::vector<std::string>& args) {
    // posix_spawnp takes a null-terminated array of non-const char pointers. The strings stay
    // owned by args and are only read.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // fds[0] is the read end kept by this process; fds[1] is the write end that becomes the
    // child's standard output.
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // The child closes its copy of the read end and sends standard error to /dev/null, so tool
    // messages stay out of the test output.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]. A non-zero rc means the tool could not be started,
    // for example when it is not installed.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end was closed just above, so read returns 0 once the child has exited.
    // Otherwise the loop would wait on a pipe that still has a writer.
    std::string out;
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // When the spawn failed there is no child to wait for.
    if (rc != 0) return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Output from a tool that was killed or exited non-zero is thrown away.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

bool have_poppler() {
    // Either tool answering its version flag counts as installed; pdftoppm and pdffonts are not
    // probed.
    return run_tool({"pdfinfo", "-v"}).has_value() || run_tool({"pdftotext", "-v"}).has_value();
}

#define REQUIRE_POPPLER() \
    if (!have_poppler())  \
    GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdftoppm) not installed"

// Returns the number after "Pages:" in pdfinfo's output, or -1 if the tool failed or printed no
// such line. stoi skips the spaces after the colon.
int page_count(const fs::path& pdf) {
    auto info = run_tool({"pdfinfo", pdf.string()});
    if (!info) return -1;
    std::istringstream in(*info);
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    }
    return -1;
}

// The text of one page (0: all pages), in reading order or laid out as printed.
std::string page_text(const fs::path& pdf, int page = 0, bool layout = false) {
    // Page 0 leaves out -f and -l, and "-" as the output file sends the text to standard output. A
    // failed run gives a marker string that no assertion looks for, so the expectation fails
    // rather than the test throwing.
    std::vector<std::string> args = {"pdftotext", "-enc", "UTF-8"};
    if (layout) args.push_back("-layout");
    if (page > 0) {
        args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    args.insert(args.end(), {pdf.string(), "-"});
    return run_tool(args).value_or("<pdftotext failed>");
}

// A page rendered at 5 pixels per millimetre.
struct Raster {
    // width and height are in pixels. rgb holds width*height three-byte pixels, row by row from
    // the top.
    int width = 0, height = 0;
    std::string rgb;
    std::array<int, 3> at_mm(double x, double y) const {
        // Millimetres are scaled by 5 and truncated. For example, (50.4, 86.5) is pixel (252,
        // 432), at byte offset (432*width + 252)*3.
        int px = static_cast<int>(x * 5), py = static_cast<int>(y * 5);
        size_t i = (static_cast<size_t>(py) * width + px) * 3;
        // The casts to unsigned char keep bytes above 127 from turning negative where char is
        // signed.
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

Raster render_page(const fs::path& pdf, int page, const fs::path& dir) {
    const fs::path prefix = dir / "raster";
    // 127 dots per inch is 127/25.4, which is 5 pixels per millimetre. -singlefile makes the
    // output exactly prefix.ppm, with no page number appended.
    run_tool({"pdftoppm", "-r", "127", "-f", std::to_string(page), "-l", std::to_string(page),
              "-singlefile", pdf.string(), prefix.string()});
    std::string data = dq_test::read_file(prefix.string() + ".ppm");
    Raster r;
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> r.width >> r.height >> maxval;
    in.get();
    r.rgb = data.substr(static_cast<size_t>(in.tellg()));
    return r;
}

// Turns a colour into an array so it can be compared with a raster pixel.
std::array<int, 3> rgb(reports::PdfColor c) { return {c.r, c.g, c.b}; }

// ---- Fixtures ------------------------------------------------------------------------------

std::chrono::system_clock::time_point fixed_time() {
    return std::chrono::system_clock::from_time_t(1717245296);  // 2024-06-01 12:34:56 UTC
}

std::string local_generated_text() {
    // Formatted in the machine's local time zone to the minute, so the expected cover line matches
    // whatever zone the tests run in.
    std::time_t t = std::chrono::system_clock::to_time_t(fixed_time());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return std::string("Generated: ") + buf;
}

PDFReportGenerator generator() {
    // Every report from this generator carries the same fixed time.
    return PDFReportGenerator([] { return fixed_time(); });
}

valuation::DomainScore sample_score() {
    valuation::DomainScore s;
    s.domain = "cloudpay.com";
    // 49.6 prints as 50/100 but draws its bar in the low colour, since it is below 50.
    s.total_score = 49.6;
    s.estimated_value_usd = 15000;
    s.investment_rating = 5;
    s.length_score = 49.6;
    s.tld_score = 70;
    s.keyword_score = 0;
    s.pronounceability_score = 100;
    s.brandability_score = 50;
    return s;
}

intelligence::DomainHistory sample_history() {
    intelligence::DomainHistory h;
    h.domain = "cloudpay.com";
    h.is_registered = true;
    h.registrar = "Example Registrar, Inc.";
    h.creation_date = "2001-03-04";
    h.age_human = "23 years, 2 months";
    // Six name servers. The full-report test expects the first four joined on one line and ns5
    // left out.
    for (int i = 1; i <= 6; ++i) h.name_servers.push_back(fmt::format("ns{}.example.net", i));
    return h;
}

std::vector<portfolio::WhoisSnapshot> twelve_snapshots() {
    std::vector<portfolio::WhoisSnapshot> out;
    // Days 12 down to 1. The full-report test expects entries down to day 3 and none for days 2
    // and 1.
    for (int day = 12; day >= 1; --day) {  // newest first
        portfolio::WhoisSnapshot s;
        s.domain = "cloudpay.com";
        s.registrar = fmt::format("Registrar {}", day);
        s.expiry_date = "2030-01-01";
        s.snapshot_at = fmt::format("2024-01-{:02}T08:00:00+00:00", day);
        out.push_back(s);
    }
    return out;
}

// ---- Formatting helpers ----------------------------------------------------------------------

TEST(PdfFormatting, ThousandsAndScoreBars) {
    // Values print as whole numbers with comma groups. Halves here go to the even neighbour: 2.5
    // gives "2" and 1234567.5 gives "1,234,568".
    const std::vector<std::pair<double, std::string>> numbers = {
        {0, "0"},   {999, "999"},      {1000, "1,000"},   {1234567.5, "1,234,568"},
        {2.5, "2"}, {-1234, "-1,234"}, {15000, "15,000"},
    };
    for (const auto& [value, text] : numbers) EXPECT_EQ(reports::thousands(value), text) << value;
    EXPECT_EQ(reports::thousands(1234567890123LL), "1,234,567,890,123");

    // The width is value * 0.8, truncated and held within 1 to 80. 49.6 gives 39.68, so 39; 0.5
    // gives 0.4, raised to 1; 150 is cut to 80.
    const std::vector<std::pair<double, int>> bars = {{0, 1},    {0.5, 1},  {49.6, 39}, {70, 56},
                                                      {100, 80}, {150, 80}, {-5, 1}};
    for (const auto& [value, width] : bars)
        EXPECT_EQ(reports::score_bar_width(value), width) << value;

    // Below 50 is low, 50 up to just under 70 is medium, and 70 and above is high.
    EXPECT_EQ(rgb(reports::score_color(49.6)), rgb(reports::PDF_SCORE_LOW));
    EXPECT_EQ(rgb(reports::score_color(50)), rgb(reports::PDF_SCORE_MEDIUM));
    EXPECT_EQ(rgb(reports::score_color(69.9)), rgb(reports::PDF_SCORE_MEDIUM));
    EXPECT_EQ(rgb(reports::score_color(70)), rgb(reports::PDF_SCORE_HIGH));
}

TEST(PdfFormatting, ReportFileNamesStayInTheirDirectory) {
    fs::path dir = "/data/exports";
    // The stamp is the UTC clock time of fixed_time, 12:34:56, unlike the cover's local-time line.
    EXPECT_EQ(reports::report_file_path(dir, "example.com", fixed_time()),
              dir / "report_example.com_20240601_123456.pdf");
    // Each "/" in the domain becomes "_". The remaining dots are then part of one file name, and
    // the path stays directly under dir.
    EXPECT_EQ(reports::report_file_path(dir, "../../etc/x.com/page", fixed_time()),
              dir / "report_.._.._etc_x.com_page_20240601_123456.pdf");
    EXPECT_EQ(reports::bulk_report_file_path(dir, fixed_time()),
              dir / "bulk_appraisal_20240601_123456.pdf");
}

// ---- The single-domain report ----------------------------------------------------------------

TEST(PdfReport, ANameAloneGivesCoverAndSummaryPage) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    auto path = dir / "report.pdf";
    // generate_report returns the path it wrote. A name alone gives a cover and a summary page
    // with no valuation section.
    EXPECT_EQ(generator().generate_report(path, "example.com"), path);

    EXPECT_EQ(page_count(path), 2);
    std::string cover = page_text(path, 1);
    for (const char* text : {"Domain Quorvel", "Domain Intelligence Report", "example.com",
                             reports::PDF_CREDIT_LINE.data()}) {
        EXPECT_THAT(cover, HasSubstr(text));
    }
    EXPECT_THAT(cover, HasSubstr(local_generated_text()));
    std::string summary = page_text(path, 2);
    EXPECT_THAT(summary, HasSubstr("Domain Summary"));
    EXPECT_THAT(summary, HasSubstr("Domain: example.com"));
    EXPECT_THAT(summary, HasSubstr(reports::PDF_CLOSING_LINE.data()));
    EXPECT_THAT(summary, Not(HasSubstr("Valuation")));
}

TEST(PdfReport, EverySectionWithItsFigures) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    intelligence::SEOMetrics seo;
    seo.domain_authority = 42.5;
    seo.backlinks = 1234567;
    seo.referring_domains = 8901;
    seo.traffic_est = 0;
    std::vector<intelligence::AftermarketListing> market = {
        {"cloudpay.com", "Sedo", 2500, "USD", "offer", ""},
        {"cloudpay.com", "GoDaddy", 1234567.5, "USD", "buy_now", ""},
    };
    auto path = dir / "full.pdf";
    // Arguments in order: output path, domain, score, history, SEO metrics, aftermarket listings,
    // WHOIS snapshots.
    generator().generate_report(path, "cloudpay.com", sample_score(), sample_history(), seo, market,
                                twelve_snapshots());
    std::string text = page_text(path);

    // Figures are rounded in print: the 49.6 total becomes 50 and authority 42.5 becomes 42. The
    // history has no expiry date, so it shows as N/A.
    for (const char* expected : {
             "Valuation",
             "Total Score: 50/100",
             "Estimated Value: $15,000",
             "Investment Rating: 5/10",
             "Length:",
             "TLD Quality:",
             "Keywords:",
             "Pronounceability:",
             "Brandability:",
             "70/100",
             "0/100",
             "Registration Info",
             "Registrar: Example Registrar, Inc.",
             "Created: 2001-03-04",
             "Expires: N/A",
             "Age: 23 years, 2 months",
             "Name Servers: ns1.example.net, ns2.example.net, ns3.example.net, ns4.example.net",
             "SEO Metrics",
             "Domain Authority: 42/100",
             "Backlinks: 1,234,567",
             "Referring Domains: 8,901",
             "Est. Traffic: 0/mo",
             "Aftermarket Prices",
             "Sedo: $2,500 (offer)",
             "GoDaddy: $1,234,568 (buy_now)",
             "WHOIS History",
             "2024-01-12: Registrar=Registrar 12, Expiry=2030-01-01",
             "2024-01-03: Registrar=Registrar 3, Expiry=2030-01-01",
         }) {
        EXPECT_THAT(text, HasSubstr(expected));
    }
    EXPECT_THAT(text, Not(HasSubstr("ns5.example.net")));
    EXPECT_THAT(text, Not(HasSubstr("2024-01-02:")));
    EXPECT_THAT(text, Not(HasSubstr("2024-01-01:")));
    // The closing line ends the report, after the last section.
    EXPECT_GT(text.find(reports::PDF_CLOSING_LINE.data()), text.find("2024-01-03:"));
}

TEST(PdfReport, ScoreBarsAreDrawnInTheColourOfTheirValue) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    auto path = dir / "bars.pdf";
    generator().generate_report(path, "cloudpay.com", sample_score());
    // Page 2 holds the summary and the valuation section with its bars.
    Raster page = render_page(path, 2, dir.path());
    ASSERT_GT(page.width, 0);

    // Summary (y 10..36) and the valuation header and figures (to y 83), then
    // one 7 mm score row each; bars run from x = 50 mm, 1 mm below the row top.
    struct Row {
        double value;
        reports::PdfColor color;
    };
    // One row per score in the order length, TLD, keyword, pronounceability, brandability, with
    // sample_score's values.
    const Row rows[] = {{49.6, reports::PDF_SCORE_LOW},
                        {70, reports::PDF_SCORE_HIGH},
                        {0, reports::PDF_SCORE_LOW},
                        {100, reports::PDF_SCORE_HIGH},
                        {50, reports::PDF_SCORE_MEDIUM}};
    // Rendered pixels may differ from the colour by up to 3 per channel.
    auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 3) return false;
        return true;
    };
    for (int i = 0; i < 5; ++i) {
        // Row i spans 83 + 7i to 90 + 7i mm, and mid_y is its middle; row 0 is sampled at y =
        // 86.5.
        const double mid_y = 83 + 7 * i + 3.5;
        const int width = reports::score_bar_width(rows[i].value);
        // Samples 0.4 mm inside each end of the bar. For 49.6 the bar is 39 mm wide, so the
        // samples are at x = 50.4 and 88.6.
        EXPECT_TRUE(near(page.at_mm(50.4, mid_y), rgb(rows[i].color))) << "row " << i;
        EXPECT_TRUE(near(page.at_mm(50 + width - 0.4, mid_y), rgb(rows[i].color))) << "row " << i;
        // A full 80 mm bar leaves no track to check. Otherwise the point 0.4 mm past the end must
        // show the track colour.
        if (width < 80) {
            EXPECT_TRUE(near(page.at_mm(50 + width + 0.4, mid_y), rgb(reports::PDF_SCORE_TRACK)))
                << "row " << i;
        }
    }
    // The section rule under "Valuation" (y = 51 mm) in the primary colour.
    EXPECT_TRUE(near(page.at_mm(100, 51), rgb(reports::PDF_SECTION_RULE)));
}

// The fonts a PDF names, from pdffonts: "Helvetica", "HPDFAA+DejaVuSans,Book", ...
std::string fonts_of(const fs::path& pdf) {
    return run_tool({"pdffonts", pdf.string()}).value_or("<pdffonts failed>");
}

TEST(PdfReport, LatinTextStaysInHelveticaAndOtherScriptsGetEmbeddedFonts) {
    REQUIRE_POPPLER();
    // find_pdf_fonts looks up the sans font for non-Latin scripts and the CJK fallback; an empty
    // path means the font was not found.
    const reports::PdfFonts fonts = reports::find_pdf_fonts();
    if (fonts.sans.empty() || fonts.cjk.empty())
        GTEST_SKIP() << "DejaVu Sans or the CJK fallback font is not installed";
    dq_test::TempDir dir;

    auto latin = dir / "cafe.pdf";
    auto history = sample_history();
    history.registrar = "Société Générale d'Enregistrement";
    // Accented Latin letters and the apostrophe must come out in Helvetica alone, with no DejaVu
    // font embedded.
    generator().generate_report(latin, "café.com", std::nullopt, history);
    std::string text = page_text(latin);
    EXPECT_THAT(text, HasSubstr("Domain: café.com"));
    EXPECT_THAT(text, HasSubstr("Registrar: Société Générale d'Enregistrement"));
    EXPECT_THAT(fonts_of(latin), Not(HasSubstr("DejaVu"))) << "plain Latin needs no embedded font";

    struct Case {
        std::string domain;
        std::string registrar;
        std::string expected;  // in pdftotext's reading
        std::string font;
    };
    // Cyrillic needs DejaVu Sans, Chinese needs the CJK fallback, and the euro sign stays in
    // Helvetica.
    const std::vector<Case> cases = {
        {"жук.com", "Регистратор", "Registrar: Регистратор", "DejaVuSans"},
        {"中文域名.com", "", "Domain: 中文域名.com", "DroidSansFallback"},
        {"example.com", "Sedo €", "Registrar: Sedo €", "Helvetica"},  // WinAnsi has €
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        auto h = sample_history();
        // A case with an empty registrar keeps the sample one.
        h.registrar = c.registrar.empty() ? h.registrar : c.registrar;
        // Each case overwrites the same file.
        auto path = dir / "script.pdf";
        generator().generate_report(path, c.domain, sample_score(), h);
        EXPECT_THAT(page_text(path), HasSubstr(c.expected));
        EXPECT_THAT(fonts_of(path), HasSubstr(c.font));
    }
}

TEST(PdfReport, ArabicIsJoinedAndSetRightToLeft) {
    REQUIRE_POPPLER();
    if (reports::find_pdf_fonts().sans.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
    dq_test::TempDir dir;
    auto path = dir / "arabic.pdf";
    generator().generate_report(path, "مثال.com");
    // Joined forms: meem (initial), theh (medial), alef (final), lam (alone, as alef
    // does not join to its left). They are drawn from the right: lam is leftmost,
    // next to ".com"; pdftotext gives them back in reading order.
    const std::string reading = "\uFEE3\uFE9C\uFE8E\uFEDD";
    std::string raw = run_tool({"pdftotext", "-raw", "-enc", "UTF-8", path.string(), "-"})
                          .value_or("<pdftotext failed>");
    // Removes the bidirectional embedding and direction marks pdftotext may insert around
    // right-to-left text, so only the letters are compared.
    for (const char* mark : {"\u202B", "\u202C", "\u202A", "\u200F", "\u200E"}) {
        for (size_t at; (at = raw.find(mark)) != std::string::npos;) raw.erase(at, strlen(mark));
    }
    EXPECT_THAT(raw, HasSubstr(reading + ".com")) << raw;
    EXPECT_THAT(fonts_of(path), HasSubstr("DejaVuSans"));
}

TEST(PdfReport, NoTextRefusesAReport) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    // Without any embedded font, what Helvetica cannot show becomes "?".
    PDFReportGenerator bare([] { return fixed_time(); }, reports::PdfFonts{});
    auto path = dir / "bare.pdf";
    bare.generate_report(path, "жук.com");
    // The three Cyrillic letters give three question marks, while ".com" is kept.
    EXPECT_THAT(page_text(path), HasSubstr("Domain: ???.com"));

    // Bytes that are not UTF-8 and control characters become visible substitutes.
    for (const char* registrar : {"Bad\xff", "Tab\there", "\xe4\xb8"}) {
        SCOPED_TRACE(registrar);
        auto h = sample_history();
        h.registrar = registrar;
        auto out = dir / "odd.pdf";
        generator().generate_report(out, "example.com", std::nullopt, h);
        EXPECT_THAT(page_text(out), HasSubstr("Registrar: "));
        bare.generate_report(out, "example.com", std::nullopt, h);
        EXPECT_THAT(page_text(out), HasSubstr("Registrar: "));
    }
}

TEST(PdfReport, AFreeNameSaysSoAndEstimatedSeoFiguresAreMarked) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    intelligence::DomainHistory free;
    free.domain = "freeabc.com";
    free.error_message = std::string(intelligence::NOT_REGISTERED_MESSAGE);
    // is_free holds because error_message is exactly NOT_REGISTERED_MESSAGE.
    ASSERT_TRUE(free.is_free());
    intelligence::SEOMetrics guessed;
    guessed.domain = "freeabc.com";
    guessed.domain_authority = 20;
    guessed.traffic_est = 1000;
    guessed.source = "heuristic";
    auto path = dir / "free.pdf";
    // A free name shows "Available: not registered" in place of registration details, so no "N/A"
    // appears. A "heuristic" source marks each SEO figure and adds the estimate note.
    generator().generate_report(path, "freeabc.com", sample_score(), free, guessed);
    std::string text = page_text(path);
    EXPECT_THAT(text, HasSubstr("Registration Info"));
    EXPECT_THAT(text, HasSubstr("Available: not registered"));
    EXPECT_THAT(text, Not(HasSubstr("N/A")));
    EXPECT_THAT(text, HasSubstr(reports::PDF_SEO_ESTIMATE_NOTE.data()));
    EXPECT_THAT(text, HasSubstr("Domain Authority: 20/100 (estimate)"));
    EXPECT_THAT(text, HasSubstr("Est. Traffic: 1,000/mo (estimate)"));

    // Figures from a service carry no such mark.
    guessed.source = "openpagerank";
    // With any other source, here openpagerank, neither the marks nor the note appear.
    generator().generate_report(path, "freeabc.com", std::nullopt, std::nullopt, guessed);
    text = page_text(path);
    EXPECT_THAT(text, HasSubstr("Domain Authority: 20/100"));
    EXPECT_THAT(text, Not(HasSubstr("estimate")));
}

TEST(PdfReport, AnExistingFileIsReplaced) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    // A 500000-byte file that is not a PDF already sits at the target path.
    auto path = dir.write("report.pdf", std::string(500000, 'x'));
    generator().generate_report(path, "example.com");
    std::string bytes = dq_test::read_file(path);
    // The file now starts with the PDF header and is smaller than the old content, so it was
    // replaced rather than appended to.
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_LT(bytes.size(), 500000u);
    EXPECT_EQ(page_count(path), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file stays behind";
}

TEST(PdfReport, AVeryLongNameStaysOnThePage) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    // 201 characters: 100 w, a dot, 96 m and ".com".
    std::string name = std::string(100, 'w') + "." + std::string(96, 'm') + ".com";
    auto path = dir / "long.pdf";
    generator().generate_report(path, name);
    // Shortened with an ellipsis at the smallest size.
    EXPECT_THAT(page_text(path, 1), HasSubstr(name.substr(0, 40)));
    EXPECT_THAT(page_text(path, 1), HasSubstr("\u2026"));
    EXPECT_THAT(page_text(path, 1), Not(HasSubstr(name)));
    // Nothing is drawn beyond the right margin of the cover.
    Raster cover = render_page(path, 1, dir.path());
    // Scans x = 205 mm from y 40 to 140 mm in 0.2 mm steps, and every pixel must be white. The
    // loop stops at the first pixel that is not, so one failure is reported instead of hundreds.
    for (double y = 40; y < 140; y += 0.2) {
        auto px = cover.at_mm(205, y);
        EXPECT_EQ(px, (std::array<int, 3>{255, 255, 255})) << "y=" << y;
        if (px != std::array<int, 3>{255, 255, 255}) break;
    }
}

// ---- The bulk report
// ------------------------------------------------------------------------------

valuation::AppraisalResult scored(std::string name, double total, double value, int rating,
                                  double length, double tld) {
    // Builds a successful result with only the scores the table shows; the other scores keep their
    // defaults.
    valuation::DomainScore s;
    s.domain = name;
    s.total_score = total;
    s.estimated_value_usd = value;
    s.investment_rating = rating;
    s.length_score = length;
    s.tld_score = tld;
    // The result holds the name, the score and an empty error.
    return {std::move(name), s, ""};
}

valuation::AppraisalResult failed(std::string name) {
    // A failed result has no score, only an error.
    return {std::move(name), std::nullopt, "bad name"};
}

TEST(PdfBulkReport, CountsEveryResultAndTablesTheScoredOnes) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    const std::string long_name = "averyveryverylongdomainnamethatgoesonandon.com";
    // Five results, two of them failed. The cover counts all five, but the table lists only the
    // three scored ones.
    std::vector<valuation::AppraisalResult> results = {
        scored("cloud.ai", 90.2, 27000, 9, 90, 90),  failed("-bad-.com"),
        scored(long_name, 42.5, 1234.4, 4, 10, 100), failed("also bad"),
        scored("shop.xyz", 55.5, 800, 6, 100, 30),
    };
    auto path = dir / "bulk.pdf";
    EXPECT_EQ(generator().generate_bulk_report(path, results), path);

    EXPECT_EQ(page_count(path), 2);
    std::string cover = page_text(path, 1);
    EXPECT_THAT(cover, HasSubstr("Bulk Domain Appraisal Report"));
    EXPECT_THAT(cover, HasSubstr("5 Domains Analyzed"));
    EXPECT_THAT(cover, HasSubstr(local_generated_text()));

    std::string table = page_text(path, 2, /*layout=*/true);
    EXPECT_THAT(table, HasSubstr("Appraisal Results"));
    EXPECT_THAT(table, testing::ContainsRegex("Domain +Score +Value +Inv. +Length +TLD"));
    // Columns print as the rounded score, the value in whole dollars, the rating out of 10, and
    // the length and TLD scores. 55.5 prints as 56 and 1234.4 as $1,234.
    EXPECT_THAT(table, testing::ContainsRegex("cloud\\.ai +90 +\\$27,000 +9/10 +90 +90"));
    // Names over 30 characters are shortened with an ellipsis.
    EXPECT_THAT(table, testing::ContainsRegex(long_name.substr(0, 29) +
                                              "\u2026 +42 +\\$1,234 +4/10 +10 +100"));
    EXPECT_THAT(table, testing::ContainsRegex("shop\\.xyz +56 +\\$800 +6/10 +100 +30"));
    // The 46-character name keeps 29 characters plus the ellipsis, 30 in all, so its first 30
    // characters never appear together.
    EXPECT_THAT(table, Not(HasSubstr(long_name.substr(0, 30))));
    // Failed results leave no trace in the table.
    EXPECT_THAT(table, Not(HasSubstr("bad")));
}

TEST(PdfBulkReport, ALongTableRunsOnWithoutRepeatingItsHeader) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    std::vector<valuation::AppraisalResult> results;
    for (int i = 0; i < 60; ++i)
        results.push_back(scored(fmt::format("name{:02}.com", i), 60, 1000, 6, 80, 100));
    auto path = dir / "long.pdf";
    generator().generate_bulk_report(path, results);

    // Sixty rows fill the cover and two table pages.
    EXPECT_EQ(page_count(path), 3);
    EXPECT_THAT(page_text(path), HasSubstr("60 Domains Analyzed"));
    std::string third = page_text(path, 3);
    EXPECT_THAT(third, HasSubstr("name59.com"));
    // The column header is not repeated on the third page.
    EXPECT_THAT(third, Not(HasSubstr("Score")));
    std::string all = page_text(path);
    for (int i = 0; i < 60; ++i) EXPECT_THAT(all, HasSubstr(fmt::format("name{:02}.com", i)));
}

TEST(PdfBulkReport, AnEmptyListStillGivesCoverAndEmptyTable) {
    REQUIRE_POPPLER();
    dq_test::TempDir dir;
    auto path = dir / "empty.pdf";
    // With only failed results the table has no rows, yet its page and header are still drawn. The
    // cover count still includes the failed result.
    generator().generate_bulk_report(path, {failed("x")});
    EXPECT_EQ(page_count(path), 2);
    EXPECT_THAT(page_text(path, 1), HasSubstr("1 Domains Analyzed"));
    EXPECT_THAT(page_text(path, 2), HasSubstr("Domain"));
}

}  // namespace
