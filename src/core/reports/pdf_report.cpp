#include "core/reports/pdf_report.hpp"

#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/foundation/config.hpp"
#include "core/foundation/export_text.hpp"
#include "core/foundation/file_output.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/money.hpp"
#include "core/foundation/platform/platform.hpp"

namespace domain_quorvel::reports {
namespace {

using platform::path_text;
using platform::utf8_path;

namespace fs = std::filesystem;

constexpr auto logger = &log::named<"domain_quorvel.pdf_report">;

// ---- libharu, loaded on first use ---------------------------------------------------

struct HaruLibrary {
    decltype(&HPDF_New) New = nullptr;
    decltype(&HPDF_Free) Free = nullptr;
    decltype(&HPDF_SetCompressionMode) SetCompressionMode = nullptr;
    decltype(&HPDF_SetInfoAttr) SetInfoAttr = nullptr;
    decltype(&HPDF_AddPage) AddPage = nullptr;
    decltype(&HPDF_Page_SetWidth) Page_SetWidth = nullptr;
    decltype(&HPDF_Page_SetHeight) Page_SetHeight = nullptr;
    decltype(&HPDF_GetFont) GetFont = nullptr;
    decltype(&HPDF_Page_SetFontAndSize) Page_SetFontAndSize = nullptr;
    decltype(&HPDF_Page_TextWidth) Page_TextWidth = nullptr;
    decltype(&HPDF_Page_BeginText) Page_BeginText = nullptr;
    decltype(&HPDF_Page_EndText) Page_EndText = nullptr;
    decltype(&HPDF_Page_TextOut) Page_TextOut = nullptr;
    decltype(&HPDF_Page_SetRGBFill) Page_SetRGBFill = nullptr;
    decltype(&HPDF_Page_SetRGBStroke) Page_SetRGBStroke = nullptr;
    decltype(&HPDF_Page_SetLineWidth) Page_SetLineWidth = nullptr;
    decltype(&HPDF_Page_Rectangle) Page_Rectangle = nullptr;
    decltype(&HPDF_Page_Fill) Page_Fill = nullptr;
    decltype(&HPDF_Page_Stroke) Page_Stroke = nullptr;
    decltype(&HPDF_Page_MoveTo) Page_MoveTo = nullptr;
    decltype(&HPDF_Page_LineTo) Page_LineTo = nullptr;
    decltype(&HPDF_SaveToStream) SaveToStream = nullptr;
    decltype(&HPDF_GetStreamSize) GetStreamSize = nullptr;
    decltype(&HPDF_ReadFromStream) ReadFromStream = nullptr;
    bool loaded = false;
};

template <class Fn>
bool bind(void* library, Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(platform::library_symbol(library, name));
    return fn != nullptr;
}

const HaruLibrary* load_haru() {
    static const HaruLibrary lib = [] {
        HaruLibrary l;
        void* h = platform::load_library(
            {"libhpdf-2.3.0.so", "libhpdf.so", "libhpdf.so.2", "libhpdf.dll", "hpdf.dll"});
        l.loaded =
            h && bind(h, l.New, "HPDF_New") && bind(h, l.Free, "HPDF_Free") &&
            bind(h, l.SetCompressionMode, "HPDF_SetCompressionMode") &&
            bind(h, l.SetInfoAttr, "HPDF_SetInfoAttr") && bind(h, l.AddPage, "HPDF_AddPage") &&
            bind(h, l.Page_SetWidth, "HPDF_Page_SetWidth") &&
            bind(h, l.Page_SetHeight, "HPDF_Page_SetHeight") &&
            bind(h, l.GetFont, "HPDF_GetFont") &&
            bind(h, l.Page_SetFontAndSize, "HPDF_Page_SetFontAndSize") &&
            bind(h, l.Page_TextWidth, "HPDF_Page_TextWidth") &&
            bind(h, l.Page_BeginText, "HPDF_Page_BeginText") &&
            bind(h, l.Page_EndText, "HPDF_Page_EndText") &&
            bind(h, l.Page_TextOut, "HPDF_Page_TextOut") &&
            bind(h, l.Page_SetRGBFill, "HPDF_Page_SetRGBFill") &&
            bind(h, l.Page_SetRGBStroke, "HPDF_Page_SetRGBStroke") &&
            bind(h, l.Page_SetLineWidth, "HPDF_Page_SetLineWidth") &&
            bind(h, l.Page_Rectangle, "HPDF_Page_Rectangle") &&
            bind(h, l.Page_Fill, "HPDF_Page_Fill") && bind(h, l.Page_Stroke, "HPDF_Page_Stroke") &&
            bind(h, l.Page_MoveTo, "HPDF_Page_MoveTo") &&
            bind(h, l.Page_LineTo, "HPDF_Page_LineTo") &&
            bind(h, l.SaveToStream, "HPDF_SaveToStream") &&
            bind(h, l.GetStreamSize, "HPDF_GetStreamSize") &&
            bind(h, l.ReadFromStream, "HPDF_ReadFromStream");
        return l;
    }();
    return lib.loaded ? &lib : nullptr;
}

const HaruLibrary& haru() {
    const HaruLibrary* lib = load_haru();
    if (!lib) {
        throw PdfWriterUnavailable(
            "The PDF component (libharu) is not installed; install it to export PDF reports");
    }
    return *lib;
}

// ---- Text --------------------------------------------------------------------------------

// The text in the fonts' single-byte encoding. The standard fonts show Latin-1
// only (WinAnsi agrees with it from 0x20 to 0x7E and from 0xA0 to 0xFF); any
// other character, or text that is not UTF-8, refuses the whole report.
std::string to_latin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto b0 = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        size_t len = 0;
        if (b0 < 0x80) {
            cp = b0;
            len = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            len = 4;
        }
        bool valid = len > 0 && i + len <= utf8.size();
        for (size_t k = 1; valid && k < len; ++k) {
            auto b = static_cast<unsigned char>(utf8[i + k]);
            if ((b & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms decode to a smaller length than they use.
        if (valid &&
            ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000))) {
            valid = false;
        }
        if (!valid) {
            throw PdfError(fmt::format(
                "Cannot write the PDF report: a text is not valid UTF-8 (byte {} of \"{}\")", i + 1,
                std::string(utf8.substr(0, std::min<size_t>(utf8.size(), 60)))));
        }
        if (cp > 0xFF) {
            throw PdfError(fmt::format(
                "Cannot write the PDF report: the standard PDF font cannot show the character "
                "U+{:04X} ({}) in \"{}\"",
                static_cast<unsigned>(cp), utf8.substr(i, len), utf8));
        }
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            throw PdfError(fmt::format(
                "Cannot write the PDF report: a text holds the control character U+{:04X}",
                static_cast<unsigned>(cp)));
        }
        out += static_cast<char>(static_cast<unsigned char>(cp));
        i += len;
    }
    return out;
}

// The first `n` characters (code points) of UTF-8 text.
std::string first_chars(std::string_view text, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < n; ++count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(text.substr(0, i));
}

std::string rounded(double value) {
    return fmt::format("{:.0f}", valuation::round_half_even(value, 0) + 0.0);
}

// "2025-03-10 16:00" in local time.
std::string local_time_text(std::chrono::system_clock::time_point when) {
    const std::tm tm = platform::local_time(std::chrono::system_clock::to_time_t(when));
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

// ---- The page model ------------------------------------------------------------------------
// Rows are laid out top-down in millimetres from the top-left corner of an A4
// page: 10 mm margins left, top and right, and a new page when a row would
// pass 15 mm above the bottom edge.

constexpr double PAGE_W = 210.0;
constexpr double PAGE_H = 297.0;
constexpr double MARGIN = 10.0;
constexpr double BREAK_MARGIN = 15.0;
constexpr double CELL_PADDING = 1.0;  // text starts this far inside a row
constexpr double PT_PER_MM = 72.0 / 25.4;
constexpr double LINE_WIDTH = 0.2;    // rules and cell borders
constexpr double MIN_FIT_SIZE = 5.0;  // smallest font size a too-long text shrinks to

enum class Style { Regular, Bold, Italic };
enum class Align { Left, Center };

class Document {
public:
    explicit Document(const HaruLibrary& lib) : lib_(lib) {
        pdf_ = lib_.New(&Document::on_error, this);
        if (!pdf_) throw PdfError("The PDF writer could not start a document");
        lib_.SetCompressionMode(pdf_, HPDF_COMP_ALL);
        regular_ = lib_.GetFont(pdf_, "Helvetica", "WinAnsiEncoding");
        bold_ = lib_.GetFont(pdf_, "Helvetica-Bold", "WinAnsiEncoding");
        italic_ = lib_.GetFont(pdf_, "Helvetica-Oblique", "WinAnsiEncoding");
        check();
    }
    ~Document() {
        if (pdf_) lib_.Free(pdf_);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void set_info(HPDF_InfoType type, std::string_view text) {
        std::string latin = to_latin1(text);
        lib_.SetInfoAttr(pdf_, type, latin.c_str());
        check();
    }

    void add_page() {
        page_ = lib_.AddPage(pdf_);
        check();
        lib_.Page_SetWidth(page_, static_cast<HPDF_REAL>(PAGE_W * PT_PER_MM));
        lib_.Page_SetHeight(page_, static_cast<HPDF_REAL>(PAGE_H * PT_PER_MM));
        lib_.Page_SetLineWidth(page_, static_cast<HPDF_REAL>(LINE_WIDTH * PT_PER_MM));
        ++pages_;
        x_ = MARGIN;
        y_ = MARGIN;
        apply_font(size_);
        check();
    }

    void set_font(Style style, double size) {
        style_ = style;
        size_ = size;
        if (page_) apply_font(size_);
    }

    double y() const { return y_; }
    double x() const { return x_; }
    int pages() const { return pages_; }

    // Starts a new page when `height` more millimetres would pass the break line.
    void keep_space(double height) {
        if (y_ + height > PAGE_H - BREAK_MARGIN && y_ > MARGIN) add_page();
    }

    // A row of `w` mm (0: to the right margin) and `h` mm. The text sits
    // vertically centred, 1 mm in from the left or centred. `line_break` moves to
    // the left margin below the row; otherwise the next row starts beside it.
    void cell(double w, double h, std::string_view text, bool border = false,
              bool line_break = false, Align align = Align::Left) {
        std::string latin = to_latin1(text);  // refuses unprintable text before drawing
        if (y_ + h > PAGE_H - BREAK_MARGIN && y_ > MARGIN) {
            double x = x_;
            add_page();
            x_ = x;
        }
        if (w <= 0) w = PAGE_W - MARGIN - x_;
        if (border) {
            lib_.Page_SetRGBStroke(page_, 0, 0, 0);
            lib_.Page_Rectangle(page_, pt(x_), page_y(y_ + h), pt(w), pt(h));
            lib_.Page_Stroke(page_);
        }
        if (!latin.empty()) draw_text(latin, w, h, align);
        check();
        last_h_ = h;
        if (line_break) {
            x_ = MARGIN;
            y_ += h;
        } else {
            x_ += w;
        }
    }

    // A row that only adds vertical space.
    void space(double h) {
        x_ = MARGIN;
        y_ += h;
        last_h_ = h;
    }

    // Moves to the left margin below the last row.
    void line_break() { space(last_h_); }

    void rule(double x1, double x2, double y, PdfColor color) {
        lib_.Page_SetRGBStroke(page_, channel(color.r), channel(color.g), channel(color.b));
        lib_.Page_MoveTo(page_, pt(x1), page_y(y));
        lib_.Page_LineTo(page_, pt(x2), page_y(y));
        lib_.Page_Stroke(page_);
        lib_.Page_SetRGBStroke(page_, 0, 0, 0);
        check();
    }

    void filled_rect(double x, double y, double w, double h, PdfColor color) {
        lib_.Page_SetRGBFill(page_, channel(color.r), channel(color.g), channel(color.b));
        lib_.Page_Rectangle(page_, pt(x), page_y(y + h), pt(w), pt(h));
        lib_.Page_Fill(page_);
        lib_.Page_SetRGBFill(page_, 0, 0, 0);
        check();
    }

    std::string bytes() {
        lib_.SaveToStream(pdf_);
        check();
        HPDF_UINT32 size = lib_.GetStreamSize(pdf_);
        std::string out(size, '\0');
        HPDF_UINT32 read = size;
        if (size > 0) lib_.ReadFromStream(pdf_, reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
        check();
        out.resize(read);
        return out;
    }

private:
    static void HPDF_STDCALL on_error(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
        auto* self = static_cast<Document*>(user);
        if (self->error_ == 0) {
            self->error_ = error;
            self->detail_ = detail;
        }
    }

    void check() {
        if (error_ != 0) {
            throw PdfError(fmt::format("The PDF writer failed (error 0x{:04X}, detail {})",
                                       static_cast<unsigned>(error_),
                                       static_cast<unsigned>(detail_)));
        }
    }

    HPDF_Font font() const {
        switch (style_) {
            case Style::Bold:
                return bold_;
            case Style::Italic:
                return italic_;
            default:
                return regular_;
        }
    }

    void apply_font(double size) {
        lib_.Page_SetFontAndSize(page_, font(), static_cast<HPDF_REAL>(size));
    }

    double text_width_mm(const std::string& latin) {
        return lib_.Page_TextWidth(page_, latin.c_str()) / PT_PER_MM;
    }

    void draw_text(std::string latin, double w, double h, Align align) {
        const double room = w - 2 * CELL_PADDING;
        double size = size_;
        double width = text_width_mm(latin);
        // A text too long for its row is set smaller rather than run over the edge;
        // at the smallest size it is cut with "...".
        if (width > room && room > 0) {
            size = std::max(MIN_FIT_SIZE, size_ * room / width);
            apply_font(size);
            width = text_width_mm(latin);
            if (width > room) {
                while (!latin.empty() && text_width_mm(latin + "...") > room) latin.pop_back();
                latin += "...";
                width = text_width_mm(latin);
            }
        }
        double dx = align == Align::Center ? (w - width) / 2 : CELL_PADDING;
        double baseline = y_ + h / 2 + 0.3 * (size / PT_PER_MM);
        lib_.Page_BeginText(page_);
        lib_.Page_TextOut(page_, pt(x_ + dx), page_y(baseline), latin.c_str());
        lib_.Page_EndText(page_);
        if (size != size_) apply_font(size_);
    }

    static HPDF_REAL pt(double mm) { return static_cast<HPDF_REAL>(mm * PT_PER_MM); }
    static HPDF_REAL page_y(double mm_from_top) { return pt(PAGE_H - mm_from_top); }
    static HPDF_REAL channel(int v) { return static_cast<HPDF_REAL>(v / 255.0); }

    const HaruLibrary& lib_;
    HPDF_Doc pdf_ = nullptr;
    HPDF_Page page_ = nullptr;
    HPDF_Font regular_ = nullptr;
    HPDF_Font bold_ = nullptr;
    HPDF_Font italic_ = nullptr;
    HPDF_STATUS error_ = 0;
    HPDF_STATUS detail_ = 0;
    Style style_ = Style::Regular;
    double size_ = 12;
    double x_ = MARGIN;
    double y_ = MARGIN;
    double last_h_ = 0;
    int pages_ = 0;
};

// ---- Building blocks of the reports -------------------------------------------------------

// Space for a section's header and its first row, so that a title never ends a page.
constexpr double SECTION_HEADER_SPACE = 5 + 10 + 3 + 8;

void section_header(Document& doc, std::string_view title) {
    doc.keep_space(SECTION_HEADER_SPACE);
    doc.space(5);
    doc.set_font(Style::Bold, 14);
    doc.cell(0, 10, title, false, true);
    doc.rule(MARGIN, PAGE_W - MARGIN, doc.y(), PDF_SECTION_RULE);
    doc.space(3);
}

void score_row(Document& doc, std::string_view label, double value) {
    doc.set_font(Style::Regular, 10);
    doc.cell(40, 7, fmt::format("{}:", label));
    const double x = doc.x();
    const double y = doc.y();
    doc.filled_rect(x, y + 1, 80, 5, PDF_SCORE_TRACK);
    doc.filled_rect(x, y + 1, score_bar_width(value), 5, score_color(value));
    doc.cell(85, 7, "");
    doc.cell(20, 7, rounded(value) + "/100");
    doc.line_break();
}

void text_row(Document& doc, double h, std::string_view text) { doc.cell(0, h, text, false, true); }

std::string or_na(const std::string& value) { return value.empty() ? "N/A" : value; }

// Through file_output: a device or pipe is written through, a file replaced whole.
void write_atomically(const fs::path& filepath, const std::string& bytes) {
    file_output::write_file(filepath, bytes);
}

std::string creator() { return fmt::format("Domain Quorvel {}", VERSION); }

// The document's title and creator, and its cover page: `heading` centred in bold
// `heading_size` 40 mm down, the font then regular `text_size`.
void start_cover(Document& doc, std::string_view title, std::string_view heading,
                 double heading_size, double text_size) {
    doc.set_info(HPDF_INFO_TITLE, title);
    doc.set_info(HPDF_INFO_CREATOR, creator());
    doc.add_page();
    doc.set_font(Style::Bold, heading_size);
    doc.space(40);
    doc.cell(0, 15, heading, false, true, Align::Center);
    doc.set_font(Style::Regular, text_size);
}

}  // namespace

// ---- Public helpers -------------------------------------------------------------------------

PdfColor score_color(double value) {
    if (value >= 70) return PDF_SCORE_HIGH;
    if (value >= 50) return PDF_SCORE_MEDIUM;
    return PDF_SCORE_LOW;
}

int score_bar_width(double value) {
    double v = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 100.0);
    return std::max(1, static_cast<int>(std::floor(80.0 * v / 100.0)));
}

std::string thousands(double value) { return money::format_number(value); }

std::string thousands(long long value) { return money::group_digits(std::to_string(value)); }

fs::path report_file_path(const fs::path& dir, std::string_view domain,
                          std::chrono::system_clock::time_point now) {
    std::string safe;
    for (char c : domain) {
        auto u = static_cast<unsigned char>(c);
        bool bad = u < 0x20 || u == 0x7f ||
                   std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        safe += bad ? '_' : c;
    }
    return dir / utf8_path(fmt::format("report_{}_{}.pdf", safe, export_text::file_timestamp(now)));
}

fs::path bulk_report_file_path(const fs::path& dir, std::chrono::system_clock::time_point now) {
    return dir / fmt::format("bulk_appraisal_{}.pdf", export_text::file_timestamp(now));
}

// ---- The generator ------------------------------------------------------------------------

PDFReportGenerator::PDFReportGenerator(Clock clock) : clock_(std::move(clock)) {
    haru();  // throws PdfWriterUnavailable
    if (!clock_) clock_ = system_clock();
}

fs::path PDFReportGenerator::generate_report(
    const fs::path& filepath, const std::string& domain,
    const std::optional<valuation::DomainScore>& score,
    const std::optional<intelligence::DomainHistory>& history,
    const std::optional<intelligence::SEOMetrics>& seo_metrics,
    const std::vector<intelligence::AftermarketListing>& aftermarket,
    const std::vector<portfolio::WhoisSnapshot>& whois_history) const {
    Document doc(haru());
    start_cover(doc, "Domain Intelligence Report - " + domain, "Domain Quorvel", 28, 14);
    doc.cell(0, 10, "Domain Intelligence Report", false, true, Align::Center);
    doc.space(20);
    doc.set_font(Style::Bold, 22);
    doc.cell(0, 15, domain, false, true, Align::Center);
    doc.set_font(Style::Regular, 10);
    doc.cell(0, 10, "Generated: " + local_time_text(clock_()), false, true, Align::Center);
    doc.cell(0, 5, PDF_CREDIT_LINE, false, true, Align::Center);

    doc.add_page();
    section_header(doc, "Domain Summary");
    doc.set_font(Style::Regular, 11);
    text_row(doc, 8, "Domain: " + domain);

    if (score) {
        section_header(doc, "Valuation");
        doc.set_font(Style::Regular, 11);
        text_row(doc, 8, "Total Score: " + rounded(score->total_score) + "/100");
        text_row(doc, 8,
                 "Estimated Value: " + money::format_whole_dollars(score->estimated_value_usd));
        text_row(doc, 8, fmt::format("Investment Rating: {}/10", score->investment_rating));
        doc.space(5);
        score_row(doc, "Length", score->length_score);
        score_row(doc, "TLD Quality", score->tld_score);
        score_row(doc, "Keywords", score->keyword_score);
        score_row(doc, "Pronounceability", score->pronounceability_score);
        score_row(doc, "Brandability", score->brandability_score);
    }

    if (history) {
        section_header(doc, "Registration Info");
        doc.set_font(Style::Regular, 11);
        text_row(doc, 8, "Registrar: " + or_na(history->registrar));
        text_row(doc, 8, "Created: " + or_na(history->creation_date));
        text_row(doc, 8, "Expires: " + or_na(history->expiry_date));
        text_row(doc, 8, "Age: " + or_na(history->age_human));
        if (!history->name_servers.empty()) {
            std::string servers;
            for (size_t i = 0; i < history->name_servers.size() && i < 4; ++i) {
                if (i > 0) servers += ", ";
                servers += history->name_servers[i];
            }
            text_row(doc, 8, "Name Servers: " + servers);
        }
    }

    if (seo_metrics) {
        section_header(doc, "SEO Metrics");
        doc.set_font(Style::Regular, 11);
        text_row(doc, 8, "Domain Authority: " + rounded(seo_metrics->domain_authority) + "/100");
        text_row(doc, 8, "Backlinks: " + thousands(static_cast<long long>(seo_metrics->backlinks)));
        text_row(doc, 8,
                 "Referring Domains: " +
                     thousands(static_cast<long long>(seo_metrics->referring_domains)));
        text_row(
            doc, 8,
            "Est. Traffic: " + thousands(static_cast<long long>(seo_metrics->traffic_est)) + "/mo");
    }

    if (!aftermarket.empty()) {
        section_header(doc, "Aftermarket Prices");
        doc.set_font(Style::Regular, 11);
        for (const auto& listing : aftermarket) {
            text_row(doc, 8,
                     fmt::format("{}: {} ({})", listing.marketplace, money::format_whole_dollars(listing.price),
                                 listing.listing_type));
        }
    }

    if (!whois_history.empty()) {
        section_header(doc, "WHOIS History");
        doc.set_font(Style::Regular, 10);
        for (size_t i = 0; i < whois_history.size() && i < 10; ++i) {
            const auto& snap = whois_history[i];
            text_row(doc, 7,
                     fmt::format("{}: Registrar={}, Expiry={}", first_chars(snap.snapshot_at, 10),
                                 snap.registrar, snap.expiry_date));
        }
    }

    doc.space(15);
    doc.set_font(Style::Italic, 9);
    doc.cell(0, 8, PDF_CLOSING_LINE, false, true, Align::Center);

    write_atomically(filepath, doc.bytes());
    logger().debug("PDF report written: {} ({} pages)", path_text(filepath), doc.pages());
    return filepath;
}

fs::path PDFReportGenerator::generate_bulk_report(
    const fs::path& filepath, const std::vector<valuation::AppraisalResult>& results) const {
    Document doc(haru());
    start_cover(doc, "Bulk Domain Appraisal Report", "Bulk Domain Appraisal Report", 24, 12);
    doc.cell(0, 10, fmt::format("{} Domains Analyzed", results.size()), false, true, Align::Center);
    doc.cell(0, 8, "Generated: " + local_time_text(clock_()), false, true, Align::Center);

    doc.add_page();
    section_header(doc, "Appraisal Results");

    struct Column {
        std::string_view title;
        double width;
        Align align;
    };
    static constexpr Column columns[] = {
        {"Domain", 60, Align::Left}, {"Score", 25, Align::Center},  {"Value", 30, Align::Center},
        {"Inv.", 20, Align::Center}, {"Length", 25, Align::Center}, {"TLD", 25, Align::Center},
    };
    doc.set_font(Style::Bold, 10);
    for (const auto& c : columns) doc.cell(c.width, 8, c.title, true, false, c.align);
    doc.line_break();

    doc.set_font(Style::Regular, 9);
    for (const auto& result : results) {
        if (!result.score) continue;
        const auto& s = *result.score;
        const std::string cells[] = {
            first_chars(result.domain, 30),
            rounded(s.total_score),
            money::format_whole_dollars(s.estimated_value_usd),
            fmt::format("{}/10", s.investment_rating),
            rounded(s.length_score),
            rounded(s.tld_score),
        };
        for (size_t i = 0; i < std::size(columns); ++i) {
            doc.cell(columns[i].width, 7, cells[i], true, false, columns[i].align);
        }
        doc.line_break();
    }

    write_atomically(filepath, doc.bytes());
    logger().debug("Bulk PDF report written: {} ({} pages)", path_text(filepath), doc.pages());
    return filepath;
}

}  // namespace domain_quorvel::reports
