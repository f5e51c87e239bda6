/*
 * Renders the single-domain and bulk appraisal reports as A4 PDF files through libharu, which is
 * loaded at run time together with the optional fribidi library. Document wraps one libharu
 * document and keeps a top-down millimetre cursor. It turns rows into cells that break pages, and
 * for each character it picks Helvetica, an embedded DejaVu Sans or a CJK font, shrinking or
 * shortening text that overflows its cell. libharu reports errors through a callback that stores
 * the first one, and Document throws it at its next check. The generator draws a cover page, adds
 * sections for whichever data is present, then writes the finished bytes through file_output.
 */
#include "core/reports/pdf_report.hpp"

#include <fribidi.h>
#include <hpdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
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
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::reports {
namespace {

using platform::path_text;
using platform::utf8_path;

namespace fs = std::filesystem;

constexpr auto logger = &log::named<"domain_quorvel.pdf_report">;

// ---- libharu, loaded on first use ---------------------------------------------------

struct HaruLibrary {
    // Each member has the exact type of the libharu function it is bound to, so calls through it
    // are type-checked against hpdf.h even though the library is opened by name at run time.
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
    decltype(&HPDF_UseUTFEncodings) UseUTFEncodings = nullptr;
    decltype(&HPDF_LoadTTFontFromFile) LoadTTFontFromFile = nullptr;
    decltype(&HPDF_ResetError) ResetError = nullptr;
    // True only when the library opened and every symbol above was found. A partly bound struct is
    // never handed out.
    bool loaded = false;
};

template <class Fn>
bool bind(void* library, Fn& fn, const char* name) {
    // A missing symbol leaves the pointer null and returns false. The && chain in load_haru then
    // stops at that symbol.
    fn = reinterpret_cast<Fn>(platform::library_symbol(library, name));
    return fn != nullptr;
}

const HaruLibrary* load_haru() {
    // The function-local static is initialised once, so a failed load is remembered and the
    // library is not searched again on later calls. Each name in the list is passed to
    // load_library.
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
            bind(h, l.ReadFromStream, "HPDF_ReadFromStream") &&
            bind(h, l.UseUTFEncodings, "HPDF_UseUTFEncodings") &&
            bind(h, l.LoadTTFontFromFile, "HPDF_LoadTTFontFromFile") &&
            bind(h, l.ResetError, "HPDF_ResetError");
        return l;
    }();
    // Callers get null rather than a struct with unbound pointers.
    return lib.loaded ? &lib : nullptr;
}

const HaruLibrary& haru() {
    const HaruLibrary* lib = load_haru();
    if (!lib) {
        // Raised both by the generator's constructor and by every report, so a missing library
        // surfaces before any file is touched.
        throw PdfWriterUnavailable(
            "The PDF component (libharu) is not installed; install it to export PDF reports");
    }
    return *lib;
}

// ---- fribidi, loaded on first use ----------------------------------------------------
// Without it, right-to-left text is set unshaped in logical order.

struct FribidiLibrary {
    // Bound the same way as HaruLibrary. Only visual_order uses these.
    decltype(&fribidi_get_bidi_types) get_bidi_types = nullptr;
    decltype(&fribidi_get_bracket_types) get_bracket_types = nullptr;
    decltype(&fribidi_get_par_embedding_levels_ex) get_par_embedding_levels_ex = nullptr;
    decltype(&fribidi_get_joining_types) get_joining_types = nullptr;
    decltype(&fribidi_join_arabic) join_arabic = nullptr;
    decltype(&fribidi_shape) shape = nullptr;
    decltype(&fribidi_reorder_line) reorder_line = nullptr;
    bool loaded = false;
};

const FribidiLibrary* load_fribidi() {
    static const FribidiLibrary lib = [] {
        FribidiLibrary l;
        void* h = platform::load_library({"libfribidi.so.0", "libfribidi.so", "libfribidi-0.dll",
                                          "fribidi-0.dll", "fribidi.dll"});
        l.loaded = h && bind(h, l.get_bidi_types, "fribidi_get_bidi_types") &&
                   bind(h, l.get_bracket_types, "fribidi_get_bracket_types") &&
                   bind(h, l.get_par_embedding_levels_ex, "fribidi_get_par_embedding_levels_ex") &&
                   bind(h, l.get_joining_types, "fribidi_get_joining_types") &&
                   bind(h, l.join_arabic, "fribidi_join_arabic") &&
                   bind(h, l.shape, "fribidi_shape") &&
                   bind(h, l.reorder_line, "fribidi_reorder_line");
        // Logged once, inside the one-time initialiser, not on every right-to-left string.
        if (!l.loaded) logger().debug("fribidi not found: right-to-left text is set unshaped");
        return l;
    }();
    return lib.loaded ? &lib : nullptr;
}

// ---- Text ----------------------------------------------------------------------------------
// Latin text is set in the standard Helvetica fonts (WinAnsi); every other
// character in an embedded TrueType font: DejaVu Sans, or for Chinese, Japanese
// and Korean a fallback font. A character no available font can show becomes a
// visible substitute, so no text ever refuses a report.

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t ELLIPSIS = 0x2026;

// The code points of UTF-8 text; invalid bytes and control characters become U+FFFD.
std::u32string code_points_of(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp = unicode::next_code_point(utf8, pos);
        // Tabs, newlines and the C1 range 0x7F to 0x9F all become U+FFFD, which runs_of later
        // draws as a visible substitute.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = REPLACEMENT;
        out += cp;
    }
    return out;
}

// The WinAnsi byte of a character, or 0 when Helvetica's encoding has none.
char winansi(char32_t cp) {
    // Printable ASCII and Latin-1 characters have the same byte value in WinAnsi. Characters
    // outside those ranges are looked up in the fixed table below.
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    static constexpr std::pair<char32_t, unsigned char> extra[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
        {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
        {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
        {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
        {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
        {0x017E, 0x9E}, {0x0178, 0x9F}};
    for (const auto& [u, b] : extra) {
        if (u == cp) return static_cast<char>(b);
    }
    // Zero doubles as "not encodable", because code_points_of has already turned every real U+0000
    // into U+FFFD.
    return 0;
}

// Han, kana, Hangul, CJK symbols and full-width forms: DejaVu Sans has none of them.
bool is_cjk(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x9FFF) ||
           (cp >= 0xA960 && cp <= 0xA97F) || (cp >= 0xAC00 && cp <= 0xD7FF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Hebrew, Arabic, Syriac, Thaana, N'Ko and their presentation forms.
bool is_right_to_left(char32_t cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
           (cp >= 0xFE70 && cp <= 0xFEFE) || (cp >= 0x10800 && cp <= 0x10FFF) ||
           (cp >= 0x1E800 && cp <= 0x1EFFF);
}

bool is_bidi_mark(char32_t cp) {
    return cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0x061C;
}

// The text in the order it is drawn, left to right: right-to-left runs reversed and
// Arabic letters in their joined (contextual) forms. The line's base direction is
// left to right, as the report's own text is English: "مثال.com" shows the Arabic
// label, read from the right, then ".com".
std::u32string visual_order(std::u32string text) {
    // Text with no right-to-left character skips fribidi entirely. Text over 100000 characters, or
    // text met when fribidi is missing, is also returned as given, in logical order.
    if (std::none_of(text.begin(), text.end(), is_right_to_left)) return text;
    const FribidiLibrary* fb = load_fribidi();
    if (!fb || text.size() > 100000) return text;
    const auto n = static_cast<FriBidiStrIndex>(text.size());
    // fribidi shapes and reorders the characters in place, in text's own buffer, so the string
    // returned below is the result.
    auto* str = reinterpret_cast<FriBidiChar*>(text.data());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    std::vector<FriBidiArabicProp> joining(text.size());
    fb->get_bidi_types(str, n, types.data());
    fb->get_bracket_types(str, n, types.data(), brackets.data());
    // A fixed left-to-right base. get_par_embedding_levels_ex may write the resolved direction
    // back into `base`, which reorder_line then reads.
    FriBidiParType base = FRIBIDI_PAR_LTR;
    // A zero return means failure, and the text comes back in logical order.
    if (fb->get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) ==
        0) {
        return text;
    }
    fb->get_joining_types(str, n, joining.data());
    // Joining must run before shape, which picks each Arabic letter's contextual form from the
    // joining properties.
    fb->join_arabic(types.data(), n, levels.data(), joining.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fb->shape(flags, levels.data(), n, joining.data(), str);
    // If reordering fails, the text is returned already shaped but still in logical order.
    if (fb->reorder_line(flags, types.data(), n, 0, base, levels.data(), str, nullptr) == 0) {
        return text;
    }
    // A ligature (lam-alef) leaves a filler where its second letter was.
    std::erase_if(text, [](char32_t cp) { return cp == FRIBIDI_CHAR_FILL || is_bidi_mark(cp); });
    return text;
}

// Text for the document's information entries, which take Latin-1: other
// characters become "?".
std::string info_text(std::string_view utf8) {
    std::string out;
    for (char32_t cp : code_points_of(utf8)) {
        // U+FFFD from code_points_of is above 0xFF, so control characters also end up as "?".
        // Example: "naïve €" gives "naïve ?".
        out += cp >= 0x20 && cp <= 0xFF && (cp < 0x7F || cp >= 0xA0) ? static_cast<char>(cp) : '?';
    }
    return out;
}

// The first `n` characters (code points) of UTF-8 text.
std::string first_chars(std::string_view text, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < n; ++count) {
        // Steps over one lead byte and then all continuation bytes (10xxxxxx). Example:
        // "2025-03-10T16:00:00" with n 10 gives "2025-03-10".
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(text.substr(0, i));
}

// The text cut to `n` characters, its last one "…" when it was longer.
std::string shortened(std::string_view text, size_t n) {
    // With n 30, a 40-character name becomes its first 29 characters plus "…", which is exactly
    // 30. An n of 0 returns the text unchanged.
    if (n == 0 || unicode::length(text) <= n) return std::string(text);
    return std::string(unicode::prefix(text, n - 1)) + "\u2026";
}

std::string rounded(double value) {
    // Ties go to the even neighbour, so 72.5 gives "72" and 73.5 gives "74". Adding 0.0 turns a
    // negative zero into +0, so "-0" is never printed.
    return fmt::format("{:.0f}", valuation::round_half_even(value, 0) + 0.0);
}

// "2025-03-10 16:00" in local time.
std::string local_time_text(std::chrono::system_clock::time_point when) {
    const std::tm tm = platform::local_time(std::chrono::system_clock::to_time_t(when));
    char buf[32];
    // Sixteen characters plus the terminator fit in the 32-byte buffer.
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
// About 2.835 points per millimetre. A 10 mm margin is 28.35 pt.
constexpr double PT_PER_MM = 72.0 / 25.4;
constexpr double LINE_WIDTH = 0.2;    // rules and cell borders
// draw_text never sets text smaller than this. Below it, text is cut with "…" instead.
constexpr double MIN_FIT_SIZE = 5.0;  // smallest font size a too-long text shrinks to

enum class Style { Regular, Bold, Italic };
enum class Align { Left, Center };

// One stretch of drawn text in one font: WinAnsi bytes for Helvetica, UTF-8 for
// an embedded font.
enum class Face { Latin, Sans, Cjk };
struct Run {
    Face face;
    // Bytes in the encoding of the run's face. Run widths and positions depend on drawing each run
    // with its own font.
    std::string bytes;
};

class Document {
public:
    // The error handler receives `this`. This is why copying is deleted below: the handler must
    // keep pointing at this object.
    Document(const HaruLibrary& lib, PdfFonts fonts) : lib_(lib), fonts_(std::move(fonts)) {
        pdf_ = lib_.New(&Document::on_error, this);
        if (!pdf_) throw PdfError("The PDF writer could not start a document");
        // The three Helvetica faces are built-in fonts and are fetched once here. Embedded fonts
        // load lazily in load_embedded.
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
        std::string latin = info_text(text);
        // libharu takes a C string, and the Latin-1 conversion keeps it free of non-Latin
        // characters.
        lib_.SetInfoAttr(pdf_, type, latin.c_str());
        check();
    }

    void add_page() {
        page_ = lib_.AddPage(pdf_);
        check();
        // A4 is 595.3 by 841.9 points, and the 0.2 mm line width is about 0.57 pt.
        lib_.Page_SetWidth(page_, static_cast<HPDF_REAL>(PAGE_W * PT_PER_MM));
        lib_.Page_SetHeight(page_, static_cast<HPDF_REAL>(PAGE_H * PT_PER_MM));
        lib_.Page_SetLineWidth(page_, static_cast<HPDF_REAL>(LINE_WIDTH * PT_PER_MM));
        ++pages_;
        // Each page starts at the top-left margin.
        x_ = MARGIN;
        y_ = MARGIN;
        // A fresh page has no font set, so the current style and size are applied again.
        apply_font(size_);
        check();
    }

    void set_font(Style style, double size) {
        style_ = style;
        size_ = size;
        // Before the first page only the style and size are stored. add_page applies them.
        if (page_) apply_font(size_);
    }

    double y() const { return y_; }
    double x() const { return x_; }
    int pages() const { return pages_; }

    // Starts a new page when `height` more millimetres would pass the break line.
    void keep_space(double height) {
        // The y_ > MARGIN test means a fresh page never triggers another one, so a block taller
        // than the page is drawn anyway rather than adding pages forever.
        if (y_ + height > PAGE_H - BREAK_MARGIN && y_ > MARGIN) add_page();
    }

    // A row of `w` mm (0: to the right margin) and `h` mm. The text sits
    // vertically centred, 1 mm in from the left or centred. `line_break` moves to
    // the left margin below the row; otherwise the next row starts beside it.
    void cell(double w, double h, std::string_view text, bool border = false,
              bool line_break = false, Align align = Align::Left) {
        // Same rule as keep_space. The column x_ is kept across the break, so a row of
        // side-by-side cells continues in the same column on the new page.
        if (y_ + h > PAGE_H - BREAK_MARGIN && y_ > MARGIN) {
            double x = x_;
            add_page();
            x_ = x;
        }
        // With 0 at the left margin the width is 210 − 10 − 10 = 190 mm.
        if (w <= 0) w = PAGE_W - MARGIN - x_;
        if (border) {
            lib_.Page_SetRGBStroke(page_, 0, 0, 0);
            // PDF y grows upward, so the rectangle's corner is its bottom edge, y_ + h from the
            // top.
            lib_.Page_Rectangle(page_, pt(x_), page_y(y_ + h), pt(w), pt(h));
            lib_.Page_Stroke(page_);
        }
        if (!text.empty()) draw_text(code_points_of(text), w, h, align);
        check();
        // Remembered so that line_break can move down by the height of a row drawn without a
        // break.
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
        // The stroke is restored to black so that later cell borders and rules start from a known
        // colour.
        lib_.Page_SetRGBStroke(page_, 0, 0, 0);
        check();
    }

    void filled_rect(double x, double y, double w, double h, PdfColor color) {
        lib_.Page_SetRGBFill(page_, channel(color.r), channel(color.g), channel(color.b));
        // Same bottom-corner conversion as in cell. `y` is the rectangle's top edge in mm from the
        // top of the page.
        lib_.Page_Rectangle(page_, pt(x), page_y(y + h), pt(w), pt(h));
        lib_.Page_Fill(page_);
        // Text is painted with the fill colour, so the fill is set back to black; otherwise the
        // next text would take the rectangle's colour.
        lib_.Page_SetRGBFill(page_, 0, 0, 0);
        check();
    }

    std::string bytes() {
        // The whole document is first serialised into libharu's memory stream and then copied out.
        lib_.SaveToStream(pdf_);
        check();
        HPDF_UINT32 size = lib_.GetStreamSize(pdf_);
        std::string out(size, '\0');
        HPDF_UINT32 read = size;
        if (size > 0) lib_.ReadFromStream(pdf_, reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
        check();
        // Trims the buffer to the byte count ReadFromStream reports, in case it read less than the
        // stream size.
        out.resize(read);
        return out;
    }

private:
    static void HPDF_STDCALL on_error(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
        auto* self = static_cast<Document*>(user);
        // Only the first error is kept, because later errors are often consequences of it. check()
        // raises the kept error.
        if (self->error_ == 0) {
            self->error_ = error;
            self->detail_ = detail;
        }
    }

    void check() {
        // libharu calls the handler instead of failing outright, so each batch of calls is
        // followed by check() to turn a recorded error into an exception.
        if (error_ != 0) {
            throw PdfError(fmt::format("The PDF writer failed (error 0x{:04X}, detail {})",
                                       static_cast<unsigned>(error_),
                                       static_cast<unsigned>(detail_)));
        }
    }

    HPDF_Font latin_font() const {
        switch (style_) {
            case Style::Bold:
                return bold_;
            case Style::Italic:
                return italic_;
            default:
                return regular_;
        }
    }

    // An embedded TrueType font, loaded into the document on first use; null when
    // its file is missing or cannot be read (the error is logged, not raised).
    HPDF_Font load_embedded(const fs::path& file, HPDF_Font& slot, bool& tried) {
        // The tried flag makes a missing or broken font cost only one attempt per document, even
        // though runs_of asks for it on every character.
        if (tried) return slot;
        tried = true;
        std::error_code ec;
        // An empty path from find_pdf_fonts means "not found" and is treated like a missing file.
        if (file.empty() || !fs::is_regular_file(file, ec)) return nullptr;
        if (!utf_ready_) {
            // This must run before the first TrueType font is loaded so that the "UTF-8" encoding
            // is available to GetFont.
            lib_.UseUTFEncodings(pdf_);
            utf_ready_ = true;
        }
        const std::string path = platform::path_text(file);
        const char* name = lib_.LoadTTFontFromFile(pdf_, path.c_str(), HPDF_TRUE);
        if (name && error_ == 0) slot = lib_.GetFont(pdf_, name, "UTF-8");
        if (error_ != 0 || !slot) {
            logger().warning("Cannot use the font {} in PDF reports (error 0x{:04X})", path,
                             static_cast<unsigned>(error_));
            // A bad font file must not fail the report. The library's error and the recorded one
            // are both cleared, so the next check() does not throw, and the face stays null from
            // then on.
            lib_.ResetError(pdf_);
            error_ = detail_ = 0;
            slot = nullptr;
        }
        return slot;
    }

    HPDF_Font sans_font() {
        // k indexes sans_ and sans_tried_ in the order regular, bold, oblique.
        const size_t k = style_ == Style::Bold ? 1 : style_ == Style::Italic ? 2 : 0;
        const fs::path& styled = k == 1   ? fonts_.sans_bold
                                 : k == 2 ? fonts_.sans_oblique
                                          : fonts_.sans;
        if (HPDF_Font f = load_embedded(styled, sans_[k], sans_tried_[k])) return f;
        // A missing bold or oblique file falls back to regular DejaVu Sans. A missing regular file
        // leaves no Sans face at all.
        return k == 0 ? nullptr : load_embedded(fonts_.sans, sans_[0], sans_tried_[0]);
    }

    HPDF_Font cjk_font() { return load_embedded(fonts_.cjk, cjk_, cjk_tried_); }

    HPDF_Font font_of(Face face) {
        switch (face) {
            case Face::Sans:
                return sans_font();
            case Face::Cjk:
                return cjk_font();
            default:
                return latin_font();
        }
    }

    void apply_font(double size) {
        // The page's current font is always Helvetica in the current style and size, and draw_text
        // restores it after drawing other faces.
        lib_.Page_SetFontAndSize(page_, latin_font(), static_cast<HPDF_REAL>(size));
    }

    // The runs that draw `text` (logical order), each character in the first font
    // that has it: Helvetica, DejaVu Sans, the CJK font; else U+FFFD in DejaVu Sans,
    // else "?" in Helvetica.
    std::vector<Run> runs_of(const std::u32string& text) {
        std::vector<Run> runs;
        auto add = [&](Face face, char32_t cp) {
            if (runs.empty() || runs.back().face != face) runs.push_back({face, {}});
            if (face == Face::Latin) {
                runs.back().bytes += winansi(cp);
            } else {
                unicode::append_utf8(runs.back().bytes, cp);
            }
        };
        // Runs are built from the visual order, so they are already in drawing order. Neighbouring
        // characters of the same face join one run.
        for (char32_t cp : visual_order(text)) {
            if (cp != REPLACEMENT && winansi(cp) != 0) {
                add(Face::Latin, cp);
            } else if (cp != REPLACEMENT && is_cjk(cp) && cjk_font()) {
                add(Face::Cjk, cp);
            } else if (cp != REPLACEMENT && !is_cjk(cp) && sans_font()) {
                add(Face::Sans, cp);
            } else if (sans_font()) {
                add(Face::Sans, REPLACEMENT);
            } else {
                add(Face::Latin, U'?');
            }
        }
        return runs;
    }

    // The font is switched per run because each run's width depends on its face. This leaves the
    // page font on the last run's face until apply_font.
    double runs_width_mm(const std::vector<Run>& runs, double size) {
        double width = 0;
        for (const Run& run : runs) {
            lib_.Page_SetFontAndSize(page_, font_of(run.face), static_cast<HPDF_REAL>(size));
            width += lib_.Page_TextWidth(page_, run.bytes.c_str()) / PT_PER_MM;
        }
        return width;
    }

    void draw_text(const std::u32string& text, double w, double h, Align align) {
        // The text may use the cell's width minus 1 mm padding on each side: 58 mm in a 60 mm
        // cell.
        const double room = w - 2 * CELL_PADDING;
        double size = size_;
        std::vector<Run> runs = runs_of(text);
        double width = runs_width_mm(runs, size);
        // A text too long for its row is set smaller rather than run over the edge;
        // at the smallest size it is shortened with "…".
        if (width > room && room > 0) {
            // The size scales with the overflow ratio. Example: at 10 pt, 87 mm of text in 58 mm
            // of room gives 10 × 58 / 87 ≈ 6.7 pt. With 200 mm of text the ratio gives 2.9, which
            // is raised to 5 pt.
            size = std::max(MIN_FIT_SIZE, size_ * room / width);
            width = runs_width_mm(runs, size);
            // The measured width at the new size can still exceed the room, either because of the
            // 5 pt floor or because the width does not scale exactly with size.
            if (width > room) {
                // The longest start of the text (in reading order) that fits with "…".
                size_t lo = 0, hi = text.size();
                // A binary search over the number of leading logical characters. Each probe runs
                // runs_of again because the cut can change right-to-left reordering. If even "…"
                // alone does not fit, lo ends at 0 and only "…" is drawn.
                while (lo < hi) {
                    const size_t mid = (lo + hi + 1) / 2;
                    if (runs_width_mm(runs_of(text.substr(0, mid) + ELLIPSIS), size) <= room) {
                        lo = mid;
                    } else {
                        hi = mid - 1;
                    }
                }
                runs = runs_of(text.substr(0, lo) + ELLIPSIS);
                width = runs_width_mm(runs, size);
            }
        }
        // Centred text can start left of the cell when it still overflows at the final size.
        double x = x_ + (align == Align::Center ? (w - width) / 2 : CELL_PADDING);
        const double baseline = y_ + h / 2 + 0.3 * (size / PT_PER_MM);
        for (const Run& run : runs) {
            lib_.Page_SetFontAndSize(page_, font_of(run.face), static_cast<HPDF_REAL>(size));
            lib_.Page_BeginText(page_);
            lib_.Page_TextOut(page_, pt(x), page_y(baseline), run.bytes.c_str());
            lib_.Page_EndText(page_);
            x += lib_.Page_TextWidth(page_, run.bytes.c_str()) / PT_PER_MM;
        }
        // Restores the current Helvetica font and size after the per-run font changes, as
        // apply_font is documented to keep.
        apply_font(size_);
    }

    static HPDF_REAL pt(double mm) { return static_cast<HPDF_REAL>(mm * PT_PER_MM); }
    // Converts a distance from the top in mm to PDF's bottom-up points. page_y(10) = pt(287) ≈
    // 813.5 pt.
    static HPDF_REAL page_y(double mm_from_top) { return pt(PAGE_H - mm_from_top); }
    // Maps a colour channel from 0 to 255 onto 0 to 1, so 255 gives 1.0 and 128 gives about 0.502.
    static HPDF_REAL channel(int v) { return static_cast<HPDF_REAL>(v / 255.0); }

    const HaruLibrary& lib_;
    PdfFonts fonts_;
    // Owned by this object and freed in the destructor.
    HPDF_Doc pdf_ = nullptr;
    HPDF_Page page_ = nullptr;
    HPDF_Font regular_ = nullptr;
    HPDF_Font bold_ = nullptr;
    HPDF_Font italic_ = nullptr;
    bool utf_ready_ = false;
    // Indexed by the k of sans_font. A null entry with its tried flag set means the font is
    // unavailable.
    std::array<HPDF_Font, 3> sans_{};  // regular, bold, oblique
    std::array<bool, 3> sans_tried_{};
    HPDF_Font cjk_ = nullptr;
    bool cjk_tried_ = false;
    // The first libharu error and its detail. They are zero when nothing is pending.
    HPDF_STATUS error_ = 0;
    HPDF_STATUS detail_ = 0;
    Style style_ = Style::Regular;
    double size_ = 12;
    // The cursor in mm from the page's top-left corner.
    double x_ = MARGIN;
    double y_ = MARGIN;
    double last_h_ = 0;
    int pages_ = 0;
};

// ---- Building blocks of the reports -------------------------------------------------------

// Space for a section's header and its first row, so that a title never ends a page.
constexpr double SECTION_HEADER_SPACE = 5 + 10 + 3 + 8;

// keep_space reserves 26 mm: 5 of space, the 10 mm title, 3 of space and an 8 mm first row. This
// is what keeps a title off the bottom of a page.
void section_header(Document& doc, std::string_view title) {
    doc.keep_space(SECTION_HEADER_SPACE);
    doc.space(5);
    doc.set_font(Style::Bold, 14);
    doc.cell(0, 10, title, false, true);
    // The rule is drawn at doc.y(), which after the title's line break is the title row's bottom
    // edge.
    doc.rule(MARGIN, PAGE_W - MARGIN, doc.y(), PDF_SECTION_RULE);
    doc.space(3);
}

void score_row(Document& doc, std::string_view label, double value) {
    doc.set_font(Style::Regular, 10);
    doc.cell(40, 7, fmt::format("{}:", label));
    // Read after the label cell, so the bar lands beside the label on whatever page that cell
    // ended up on.
    const double x = doc.x();
    const double y = doc.y();
    doc.filled_rect(x, y + 1, 80, 5, PDF_SCORE_TRACK);
    // A 65.5 score draws a 52 mm bar on an 80 mm track.
    doc.filled_rect(x, y + 1, score_bar_width(value), 5, score_color(value));
    // An empty cell 5 mm wider than the track advances the cursor past the bar to the value
    // column.
    doc.cell(85, 7, "");
    doc.cell(20, 7, rounded(value) + "/100");
    // Moves down by the 7 mm of the last cell.
    doc.line_break();
}

void text_row(Document& doc, double h, std::string_view text) { doc.cell(0, h, text, false, true); }

std::string or_na(const std::string& value) { return value.empty() ? "N/A" : value; }

// Through file_output: a device or pipe is written through, a file replaced whole.
void write_atomically(const fs::path& filepath, const std::string& bytes) {
    // Reached only after doc.bytes() has succeeded, so a failed render never writes the file.
    file_output::write_file(filepath, bytes);
}

std::string creator() { return fmt::format("Domain Quorvel {}", VERSION); }

// The document's title and creator, and its cover page: `heading` centred in bold
// `heading_size` 40 mm down, the font then regular `text_size`.
void start_cover(Document& doc, std::string_view title, std::string_view heading,
                 double heading_size, double text_size) {
    // The information entries are set before the first page. The font set after add_page applies
    // to that page directly.
    doc.set_info(HPDF_INFO_TITLE, title);
    doc.set_info(HPDF_INFO_CREATOR, creator());
    doc.add_page();
    doc.set_font(Style::Bold, heading_size);
    // 40 mm of space puts the heading 50 mm below the top edge, counting the 10 mm margin.
    doc.space(40);
    doc.cell(0, 15, heading, false, true, Align::Center);
    doc.set_font(Style::Regular, text_size);
}

}  // namespace

// ---- Public helpers -------------------------------------------------------------------------

PdfColor score_color(double value) {
    // Boundaries: 70 is high, 69.9 and 50 are medium, and below 50 is low. NaN fails both tests
    // and is low.
    if (value >= 70) return PDF_SCORE_HIGH;
    if (value >= 50) return PDF_SCORE_MEDIUM;
    return PDF_SCORE_LOW;
}

int score_bar_width(double value) {
    // NaN counts as 0, and values are clamped to 0 through 100. 65.5 gives floor(52.4) = 52 mm.
    // The max of 1 keeps even a score of 0 visible as a 1 mm sliver.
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
        // Control bytes and characters forbidden in file names become "_". Bytes of 0x80 and above
        // pass through, so UTF-8 names keep their characters. "a/b:c" gives
        // "report_a_b_c_<stamp>.pdf".
        bool bad = u < 0x20 || u == 0x7f ||
                   std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        safe += bad ? '_' : c;
    }
    // utf8_path makes the domain's UTF-8 bytes become the matching path characters on every
    // platform.
    return dir / utf8_path(fmt::format("report_{}_{}.pdf", safe, export_text::file_timestamp(now)));
}

fs::path bulk_report_file_path(const fs::path& dir, std::chrono::system_clock::time_point now) {
    return dir / fmt::format("bulk_appraisal_{}.pdf", export_text::file_timestamp(now));
}

// Fonts beside the program come first (the Windows build ships them in its
// resource folder), then the system's.
PdfFonts find_pdf_fonts() {
    std::vector<fs::path> dirs;
    const fs::path program = platform::executable_path().parent_path();
    // An empty executable path skips all program-relative folders.
    if (!program.empty()) {
        dirs.push_back(program / "fonts");
        dirs.push_back(program / "assets" / "fonts");
        dirs.push_back(program.parent_path() / "share" / "domainquorvel" / "fonts");
    }
    dirs.push_back(config::paths().PROJECT_DIR / "assets" / "fonts");
    for (const char* dir :
         {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
          "/usr/share/fonts/truetype/droid", "/usr/share/fonts/google-droid-sans-fonts",
          "/usr/local/share/fonts", "/Library/Fonts"}) {
        dirs.emplace_back(dir);
    }
    if (const char* windows = std::getenv("WINDIR"); windows && *windows) {
        dirs.push_back(fs::path(windows) / "Fonts");
    }
    // Folders are the outer loop, so a folder early in the list wins over a later one. Within a
    // folder the names are tried in the order given. Nothing found gives an empty path.
    auto find = [&](std::initializer_list<const char*> names) {
        std::error_code ec;
        for (const auto& dir : dirs) {
            for (const char* name : names) {
                if (fs::is_regular_file(dir / name, ec)) return dir / name;
            }
        }
        return fs::path();
    };
    PdfFonts fonts;
    fonts.sans = find({"DejaVuSans.ttf"});
    fonts.sans_bold = find({"DejaVuSans-Bold.ttf"});
    fonts.sans_oblique = find({"DejaVuSans-Oblique.ttf"});
    fonts.cjk = find({"DroidSansFallbackFull.ttf", "DroidSansFallback.ttf"});
    return fonts;
}

// ---- The generator ------------------------------------------------------------------------

PDFReportGenerator::PDFReportGenerator(Clock clock, std::optional<PdfFonts> fonts)
    : clock_(std::move(clock)) {
    // Called only for its throw, so a generator is never built without libharu.
    haru();  // throws PdfWriterUnavailable
    if (!clock_) clock_ = system_clock();
    // Fonts are searched once per generator and then reused by every report it makes.
    fonts_ = fonts ? std::move(*fonts) : find_pdf_fonts();
}

fs::path PDFReportGenerator::generate_report(
    const fs::path& filepath, const std::string& domain,
    const std::optional<valuation::DomainScore>& score,
    const std::optional<intelligence::DomainHistory>& history,
    const std::optional<intelligence::SEOMetrics>& seo_metrics,
    const std::vector<intelligence::AftermarketListing>& aftermarket,
    const std::vector<portfolio::WhoisSnapshot>& whois_history) const {
    // Every report builds a fresh Document. Nothing from earlier reports carries over.
    Document doc(haru(), fonts_);
    start_cover(doc, "Domain Intelligence Report - " + domain, "Domain Quorvel", 28, 14);
    doc.cell(0, 10, "Domain Intelligence Report", false, true, Align::Center);
    doc.space(20);
    doc.set_font(Style::Bold, 22);
    doc.cell(0, 15, domain, false, true, Align::Center);
    doc.set_font(Style::Regular, 10);
    doc.cell(0, 10, "Generated: " + local_time_text(clock_()), false, true, Align::Center);
    // This is the cover's last row. The next add_page starts the sections on page two.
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

    // A free name gets only the availability line. Registrar details appear only for registered
    // names.
    if (history && history->is_free()) {
        section_header(doc, "Registration Info");
        doc.set_font(Style::Regular, 11);
        text_row(doc, 8, PDF_AVAILABLE_LINE);
    } else if (history) {
        section_header(doc, "Registration Info");
        doc.set_font(Style::Regular, 11);
        text_row(doc, 8, "Registrar: " + or_na(history->registrar));
        text_row(doc, 8, "Created: " + or_na(history->creation_date));
        text_row(doc, 8, "Expires: " + or_na(history->expiry_date));
        text_row(doc, 8, "Age: " + or_na(history->age_human));
        if (!history->name_servers.empty()) {
            std::string servers;
            // At most the first four name servers are listed.
            for (size_t i = 0; i < history->name_servers.size() && i < 4; ++i) {
                if (i > 0) servers += ", ";
                servers += history->name_servers[i];
            }
            text_row(doc, 8, "Name Servers: " + servers);
        }
    }

    if (seo_metrics) {
        section_header(doc, "SEO Metrics");
        // Figures no SEO service gave are guesses from the name: each says so.
        const bool estimated = seo_metrics->source == "heuristic";
        // Every figure in the section gets the mark when the source is "heuristic". Any other
        // source prints the figures unmarked.
        const std::string mark = estimated ? " (estimate)" : "";
        if (estimated) {
            doc.set_font(Style::Italic, 10);
            text_row(doc, 7, PDF_SEO_ESTIMATE_NOTE);
        }
        doc.set_font(Style::Regular, 11);
        text_row(doc, 8,
                 "Domain Authority: " + rounded(seo_metrics->domain_authority) + "/100" + mark);
        text_row(doc, 8,
                 "Backlinks: " + thousands(static_cast<long long>(seo_metrics->backlinks)) + mark);
        text_row(doc, 8,
                 "Referring Domains: " +
                     thousands(static_cast<long long>(seo_metrics->referring_domains)) + mark);
        text_row(doc, 8,
                 "Est. Traffic: " + thousands(static_cast<long long>(seo_metrics->traffic_est)) +
                     "/mo" + mark);
    }

    if (!aftermarket.empty()) {
        section_header(doc, "Aftermarket Prices");
        doc.set_font(Style::Regular, 11);
        for (const auto& listing : aftermarket) {
            text_row(doc, 8,
                     fmt::format("{}: {} ({})", listing.marketplace,
                                 money::format_whole_dollars(listing.price), listing.listing_type));
        }
    }

    if (!whois_history.empty()) {
        section_header(doc, "WHOIS History");
        doc.set_font(Style::Regular, 10);
        // At most ten snapshots are listed, each dated by the first ten characters of snapshot_at.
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
    Document doc(haru(), fonts_);
    start_cover(doc, "Bulk Domain Appraisal Report", "Bulk Domain Appraisal Report", 24, 12);
    // The count includes results skipped below for having no score.
    doc.cell(0, 10, fmt::format("{} Domains Analyzed", results.size()), false, true, Align::Center);
    doc.cell(0, 8, "Generated: " + local_time_text(clock_()), false, true, Align::Center);

    doc.add_page();
    section_header(doc, "Appraisal Results");

    struct Column {
        std::string_view title;
        double width;
        Align align;
    };
    // The widths total 185 mm, within the 190 mm between the margins.
    static constexpr Column columns[] = {
        {"Domain", 60, Align::Left}, {"Score", 25, Align::Center},  {"Value", 30, Align::Center},
        {"Inv.", 20, Align::Center}, {"Length", 25, Align::Center}, {"TLD", 25, Align::Center},
    };
    doc.set_font(Style::Bold, 10);
    for (const auto& c : columns) doc.cell(c.width, 8, c.title, true, false, c.align);
    // Moves down by the 8 mm header height, taken from the last bordered cell.
    doc.line_break();

    doc.set_font(Style::Regular, 9);
    for (const auto& result : results) {
        // A result without a score gets no row.
        if (!result.score) continue;
        const auto& s = *result.score;
        // The order must match columns, since the loop below pairs them by index.
        const std::string cells[] = {
            shortened(result.domain, 30),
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
