/*
 * Tests the expired-domain scanner page against a fake web site on loopback, with the WHOIS fakes
 * behind the window. ScannerWindow points the configured EXPIRED_URL at that site before opening
 * the page, and wraps scanning, reading rows, and clicking headers or row buttons each in one
 * call. The tests cover how typed filters become listing requests and visible rows, sorting, the
 * watchlist fallback when the site fails, value formatting, errors, the Check and Watch row
 * actions, and a right-to-left layout checked down to drawn pixels. first_ink and last_ink find
 * where drawn text begins by comparing pixels with a theme fill colour.
 */
#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/foundation/config.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/valuation/estimator.hpp"
#include "fakes/fake_web_server.hpp"
#include "gui/pages/expired_scanner_page.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;
using Page = ExpiredScannerPage;
using Names = std::vector<std::string>;

namespace {

// The path the fake site answers; each listing request carries its keyword in the q parameter.
const char* const SEARCH_PATH = "/domain-name-search/";

// A listing page as the site writes it: one table row per name.
std::string listing(const Names& names) {
    // Names go into the markup unescaped, so test names must hold no HTML special characters.
    std::string page = "<html><table>";
    for (const auto& name : names)
        page += "<tr><td class=\"field_domain\"><a href=\"/goto/" + name + "\">" + name + "</a></td></tr>\n";
    return page + "</table></html>";
}

// The window over the WHOIS fakes, and the listing site on loopback as its EXPIRED_URL.
struct ScannerWindow {
    // Members are built in declaration order, so site exists before its URL is read here. The URL
    // is set before the page is opened and before any scan.
    explicit ScannerWindow(const std::string& language = "en") : w(language) {
        config::settings().EXPIRED_URL = site.url();
        w.window->navigate_to(QStringLiteral("expired_scanner"));
        page = static_cast<Page*>(w.window->page(QStringLiteral("expired_scanner")));
    }

    // Runs a scan and waits for its end.
    void scan() {
        page->scan();
        // Polls for up to 15000 ms for the page to leave its scanning state.
        ASSERT_TRUE(dq_test::wait_until([&] { return !page->scanning(); }, 15000));
    }
    // Reads cells in the model's current row order, by default the DOMAIN column.
    Names rows(Page::Column column = Page::DOMAIN) const {
        Names out;
        for (int r = 0; r < page->results_model()->rowCount(); ++r)
            out.push_back(page->cell(r, column).toStdString());
        return out;
    }
    void click_header(Page::Column column) {
        QHeaderView* header = page->results_table()->horizontalHeader();
        // Clicks the middle of the section, clear of the resize handles at its edges.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    void click_button(int row, Page::RowAction action) {
        // action_rect gives the button's area in viewport coordinates, and its centre is clicked.
        QTest::mouseClick(page->results_table()->viewport(), Qt::LeftButton, {},
                          page->action_rect(row, action).center());
    }

    // Destroyed last, after the window, so the site stays up while the window is torn down.
    dq_fakes::FakeWebServer site;
    dq_test::WindowOverFakes w;
    Page* page = nullptr;
};

// The leftmost column of `area` with a pixel that is not the `fill` token.
int first_ink(const QImage& image, const QRect& area, std::string_view fill) {
    const QColor background = colour(fill);
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue()) > 90)
                return x;
        }
    return area.right() + 1;
}

// The same from the right: the x of the rightmost pixel that is not the fill.
int last_ink(const QImage& image, const QRect& area, std::string_view fill) {
    // Mirrors the image and the area, then maps back. Worked case: width 100 and area x 10..19
    // become x 80..89; ink first found at 82 maps back to 99 - 82 = 17. With no ink the result is
    // area.left() - 1.
    const QImage mirrored = image.mirrored(true, false);
    const QRect flipped(image.width() - 1 - area.right(), area.top(), area.width(), area.height());
    return image.width() - 1 - first_ink(mirrored, flipped, fill);
}

// Writes a watchlist row straight into the store with the given status, marked available, to seed
// the fallback used when the site fails.
void watch(const std::string& name, const std::string& status) {
    portfolio::WatchlistManager store;
    portfolio::AddOptions options;
    options.status = status;
    options.availability = "available";
    store.add_domain(name, options);
}

}  // namespace

// Checks the typed filters against the site. Defaults are lengths 3 to 20, 7 days back and all
// five TLDs ticked.
TEST(ExpiredScannerPage, FiltersAsTypedDecideWhatTheSiteIsAskedAndWhichRowsShow) {
    ScannerWindow s;
    s.site.set(SEARCH_PATH, {200, listing({"cloudhub.com", "bigdatacloud.io", "tradedata.ai", "cloudy.net", "ab.com",
                                           "megacloudplatform.com", "shop.xyz", "clouds.org"})});
    EXPECT_EQ(s.page->min_length_entry()->text(), QStringLiteral("3"));
    EXPECT_EQ(s.page->max_length_entry()->text(), QStringLiteral("20"));
    EXPECT_EQ(s.page->days_back_entry()->text(), QStringLiteral("7"));
    EXPECT_EQ(s.page->tld_selector()->get_selected().size(), 5u);  // all ticked

    struct Case {
        const char* why;
        QString keywords;
        std::vector<QString> ticked;  // empty: none
        QString min, max, days;
        std::optional<Names> keywords_read;
        int min_read, max_read, days_read;
        // An entry of "" means one request with an empty q. keywords_read of nullopt means no
        // keyword filter was read.
        std::vector<std::string> queries;  // one listing request each
        Names shown;
    };
    const std::vector<QString> all = {".com", ".ai", ".net", ".org", ".io"};
    // The fake sends the same listing for every q, yet the first case asks twice and still shows
    // each name once. With no TLD ticked there is no TLD filter, so shop.xyz shows. A bad shortest
    // length resets max and days to defaults too. Keywords match regardless of case.
    const std::vector<Case> cases = {
        {"keywords, some TLDs, a narrower length", "cloud, data", {".io", ".com", ".ai"}, "3", "12", "7",
         Names{"cloud", "data"}, 3, 12, 7, {"cloud", "data"}, {"cloudhub.com", "bigdatacloud.io", "tradedata.ai"}},
        {"no keywords and no TLD ticked: only the length range", "  ", {}, "3", "12", "7", std::nullopt, 3, 12, 7, {""},
         {"cloudhub.com", "bigdatacloud.io", "tradedata.ai", "cloudy.net", "shop.xyz", "clouds.org"}},
        {"letters for the shortest length: all three defaults", "", all, "abc", "10", "3", std::nullopt, 3, 20, 7, {""},
         {"cloudhub.com", "bigdatacloud.io", "tradedata.ai", "cloudy.net", "megacloudplatform.com", "clouds.org"}},
        {"a decimal shortest length: all three defaults", "", all, "2.5", "10", "3", std::nullopt, 3, 20, 7, {""},
         {"cloudhub.com", "bigdatacloud.io", "tradedata.ai", "cloudy.net", "megacloudplatform.com", "clouds.org"}},
        {"blank parts dropped, letter case sent as typed", " , DATA ,", all, " 4 ", "15", "30", Names{"DATA"}, 4, 15,
         30, {"DATA"}, {"bigdatacloud.io", "tradedata.ai"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        s.page->keywords_entry()->setText(c.keywords);
        s.page->tld_selector()->set_all(false);
        for (const QString& tld : c.ticked) s.page->tld_selector()->box(tld)->setChecked(true);
        s.page->min_length_entry()->setText(c.min);
        s.page->max_length_entry()->setText(c.max);
        s.page->days_back_entry()->setText(c.days);

        // Filters are read before scanning, so parsing is checked apart from what the scan then
        // sends.
        const ExpiredScanFilters filters = s.page->read_filters();
        EXPECT_EQ(filters.keywords, c.keywords_read);
        EXPECT_EQ(filters.min_length, c.min_read);
        EXPECT_EQ(filters.max_length, c.max_read);
        EXPECT_EQ(filters.days_back, c.days_read);
        // The ticked TLDs in the selector's order, whatever order they were ticked in.
        std::vector<std::string> ticked;
        for (const QString& tld : all)
            if (std::find(c.ticked.begin(), c.ticked.end(), tld) != c.ticked.end()) ticked.push_back(tld.toStdString());
        EXPECT_EQ(filters.tlds, ticked);

        // The request count is taken first, so each case counts only its own requests.
        const size_t asked = s.site.request_count();
        s.scan();
        ASSERT_EQ(s.site.request_count(), asked + c.queries.size());
        for (size_t k = 0; k < c.queries.size(); ++k)
            EXPECT_EQ(s.site.requests()[asked + k].param("q"), c.queries[k]);
        EXPECT_EQ(s.rows(), c.shown);
        EXPECT_EQ(s.page->scan_status_label()->text(), QStringLiteral("%1 domains found").arg(c.shown.size()));
        // The entries keep what was typed.
        EXPECT_EQ(s.page->min_length_entry()->text(), c.min);
    }
    // The scan status never goes to the status bar.
    EXPECT_EQ(s.w.status(), QStringLiteral("Ready"));
}

// The 150 ms delay on the reply keeps the scan running long enough to see its busy state and to
// try a second start.
TEST(ExpiredScannerPage, ScanShowsRowsSortsThemAndFallsBackToTheWatchlist) {
    ScannerWindow s;
    s.site.set(SEARCH_PATH, {200, listing({"tradedata.ai", "cloudhub.com", "bigdatacloud.io"}),
                             "text/html; charset=utf-8", std::chrono::milliseconds(150)});
    s.page->scan();
    // While it runs: the button is off and both it and the label say so.
    EXPECT_FALSE(s.page->scan_button()->isEnabled());
    EXPECT_EQ(s.page->scan_button()->text(), QStringLiteral("Scanning..."));
    EXPECT_EQ(s.page->scan_status_label()->text(), QStringLiteral("Scanning..."));
    s.page->scan();  // a second start while one runs does nothing
    ASSERT_TRUE(dq_test::wait_until([&] { return !s.page->scanning(); }, 15000));
    // Only one request went out, so the second scan() call during the first was ignored.
    EXPECT_EQ(s.site.request_count(), 1u);
    EXPECT_TRUE(s.page->scan_button()->isEnabled());
    EXPECT_EQ(s.page->scan_button()->text(), QStringLiteral("Scan"));
    EXPECT_EQ(s.page->scan_status_label()->text(), QStringLiteral("3 domains found"));
    EXPECT_FALSE(s.page->empty_label()->isVisible());

    // Rows in the scanner's order, each cell as the design has it.
    EXPECT_EQ(s.rows(), (Names{"tradedata.ai", "cloudhub.com", "bigdatacloud.io"}));
    EXPECT_EQ(s.rows(Page::TLD), (Names{".ai", ".com", ".io"}));
    // Lengths count the name without its TLD: "tradedata" is 9, "cloudhub" 8, "bigdatacloud" 12.
    EXPECT_EQ(s.rows(Page::LENGTH), (Names{"9", "8", "12"}));
    EXPECT_EQ(s.rows(Page::SOURCE), (Names(3, std::string(intelligence::EXPIRED_LISTING_SOURCE))));
    const double value = valuation::DomainEstimator().score_domain("cloudhub.com").estimated_value_usd;
    EXPECT_EQ(s.page->cell(1, Page::VALUE).toStdString(), money::format_whole_dollars(value));

    // A header sorts by its column, again reverses it; Actions brings back the scan's order.
    s.click_header(Page::LENGTH);
    EXPECT_EQ(s.rows(), (Names{"cloudhub.com", "tradedata.ai", "bigdatacloud.io"}));
    s.click_header(Page::LENGTH);
    EXPECT_EQ(s.rows(), (Names{"bigdatacloud.io", "tradedata.ai", "cloudhub.com"}));
    s.click_header(Page::DOMAIN);
    EXPECT_EQ(s.rows(), (Names{"bigdatacloud.io", "cloudhub.com", "tradedata.ai"}));
    s.click_header(Page::ACTIONS);
    EXPECT_EQ(s.rows(), (Names{"tradedata.ai", "cloudhub.com", "bigdatacloud.io"}));
    EXPECT_EQ(s.page->results_table()->horizontalHeader()->sortIndicatorSection(), -1);

    // The site fails: the watched names last seen free, if still watched or expired.
    s.site.set(SEARCH_PATH, {503, listing({"never.com"})});
    watch("clouddrop.com", "watching");
    watch("cloudowned.com", "owned");
    s.scan();
    EXPECT_EQ(s.rows(), Names{"clouddrop.com"});
    EXPECT_EQ(s.rows(Page::SOURCE), Names{"watchlist"});
    EXPECT_EQ(s.page->scan_status_label()->text(), QStringLiteral("1 domain found"));

    // Nothing anywhere: told beside the button and in the results area.
    s.page->keywords_entry()->setText(QStringLiteral("zzz"));
    s.scan();
    EXPECT_EQ(s.page->results_model()->rowCount(), 0);
    EXPECT_EQ(s.page->scan_status_label()->text(), QStringLiteral("No expired domains found"));
    EXPECT_TRUE(s.page->empty_label()->isVisible());
    EXPECT_EQ(s.page->empty_label()->text(), QStringLiteral("No expired domains found"));
    EXPECT_EQ(s.w.status(), QStringLiteral("Ready"));
}

TEST(ExpiredScannerPage, ValuesAsShownAndAFailedScanReachesLabelAndStatusBar) {
    ScannerWindow s;
    const auto record = [](const char* name, const char* tld, std::int64_t length, double value) {
        intelligence::ExpiredDomain d;
        d.domain = name, d.tld = tld, d.length = length, d.estimated_value = value, d.source = "watchlist";
        return d;
    };
    // set_scan replaces the page's scan function, so these rows come straight from the lambda and
    // the site is not asked.
    s.page->set_scan([&](const ExpiredScanFilters&) {
        return std::vector<intelligence::ExpiredDomain>{record("nothing.com", ".com", 7, 0.0),
                                                        record("grand.io", ".io", 5, 12500.4),
                                                        record("mid.ai", ".ai", 3, 999.5),
                                                        record("intranet", "", 8, 1234567.0)};
    });
    s.scan();
    // Zero shows as "-", and values round to whole dollars: 999.5 becomes $1,000 and 12500.4
    // becomes $12,500.
    EXPECT_EQ(s.rows(Page::VALUE), (Names{"-", "$12,500", "$1,000", "$1,234,567"}));
    EXPECT_EQ(s.rows(Page::TLD), (Names{".com", ".io", ".ai", ""}));
    s.click_header(Page::VALUE);
    // The sort is by number, not text: 0, 999.5, 12500.4, 1234567. Sorted as text, "$1,234,567"
    // would come before "$12,500".
    EXPECT_EQ(s.rows(), (Names{"nothing.com", "mid.ai", "grand.io", "intranet"}));

    // A thrown error reaches both the label and the status bar as "Error: " plus its message, at
    // level error, and the old rows are cleared.
    s.page->set_scan([](const ExpiredScanFilters&) -> std::vector<intelligence::ExpiredDomain> {
        throw std::runtime_error("listing unreachable");
    });
    s.scan();
    EXPECT_EQ(s.page->scan_status_label()->text(), QStringLiteral("Error: listing unreachable"));
    EXPECT_EQ(s.w.status(), QStringLiteral("Error: listing unreachable"));
    EXPECT_EQ(s.w.window->status_bar->level(), QStringLiteral("error"));
    EXPECT_EQ(s.page->results_model()->rowCount(), 0);
    EXPECT_FALSE(s.page->empty_label()->isVisible());
    // The page stays usable.
    EXPECT_TRUE(s.page->scan_button()->isEnabled());
    EXPECT_EQ(s.page->scan_button()->text(), QStringLiteral("Scan"));
}

TEST(ExpiredScannerPage, RowButtonsWatchAndCheckTheRowsName) {
    ScannerWindow s;
    // Only takenname.io has a registered reply; freename.com has none and comes back available.
    s.w.whois.reply("takenname.io", dq_test::REGISTERED_REPLY);
    s.site.set(SEARCH_PATH, {200, listing({"freename.com", "takenname.io"})});
    s.scan();
    ASSERT_EQ(s.rows(), (Names{"freename.com", "takenname.io"}));
    dq_test::pump();

    // Check: whatever the answer, the status value in lower case at level success.
    struct CheckCase {
        int row;
        QString shown;
    };
    for (const CheckCase& c : std::vector<CheckCase>{{0, QStringLiteral("freename.com: available")},
                                                     {1, QStringLiteral("takenname.io: registered")}}) {
        // Each check first shows "Checking <name>..." at level active, then "<name>: <status>" in
        // lower case at level success, whether the name is taken or not.
        s.click_button(c.row, Page::RowAction::check);
        EXPECT_EQ(s.w.status(), QStringLiteral("Checking %1...").arg(s.page->cell(c.row, Page::DOMAIN)));
        EXPECT_EQ(s.w.window->status_bar->level(), QStringLiteral("active"));
        ASSERT_TRUE(dq_test::wait_until([&] { return s.w.status() == c.shown; }, 15000)) << s.w.status().toStdString();
        EXPECT_EQ(s.w.window->status_bar->level(), QStringLiteral("success"));
    }
    EXPECT_EQ(s.rows(), (Names{"freename.com", "takenname.io"}));  // rows stay as they were

    // Enter on the current row checks it too; Copy takes the current cell's text.
    s.page->results_table()->setFocus();
    s.page->results_table()->setCurrentIndex(s.page->results_model()->index(1, Page::DOMAIN));
    QTest::keyClick(s.page->results_table(), Qt::Key_Return);
    EXPECT_EQ(s.w.status(), QStringLiteral("Checking takenname.io..."));
    ASSERT_TRUE(dq_test::wait_until([&] { return s.w.status() == QStringLiteral("takenname.io: registered"); }));
    QTest::keySequence(s.page->results_table(), QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("takenname.io"));

    // Watch: the add dialog, then the insert; a second time the store refuses
    // the name, and the dialog stays open with the reason.
    const auto watch_row = [&](int row, bool stored) {
        s.click_button(row, Page::RowAction::watch);
        AddToWatchlistDialog* dialog = nullptr;
        EXPECT_TRUE(dq_test::wait_until([&] {
            dialog = s.w.window->findChild<AddToWatchlistDialog*>();
            return dialog != nullptr && dialog->isVisible();
        }));
        // The wait above has already failed when no dialog appeared, so the rest is skipped.
        if (!dialog) return;
        dialog->tags_entry()->setText(QStringLiteral("expired"));
        dialog->save_button()->click();
        dq_test::pump();
        if (stored) {
            EXPECT_TRUE(dq_test::wait_until([&] { return s.w.window->findChild<AddToWatchlistDialog*>() == nullptr; }));
            return;
        }
        // QPointer becomes null if the dialog is deleted, so the checks below see a deleted dialog
        // and never use a dangling pointer.
        const QPointer<AddToWatchlistDialog> open(dialog);
        EXPECT_TRUE(dq_test::wait_until([&] { return s.w.status().startsWith(QStringLiteral("Error: ")); }));
        ASSERT_TRUE(open);
        EXPECT_TRUE(open->isVisible());
        open->reject();
        EXPECT_TRUE(dq_test::wait_until([&] { return s.w.window->findChild<AddToWatchlistDialog*>() == nullptr; }));
    };
    watch_row(0, true);
    EXPECT_EQ(s.w.status(), QStringLiteral("Added freename.com to watchlist"));
    EXPECT_EQ(s.w.window->status_bar->level(), QStringLiteral("success"));
    {
        // A separate manager reads the store back: exactly one row, with the tag typed in the
        // dialog.
        portfolio::WatchlistManager store;
        const auto listed = store.list_domains();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].text("domain"), "freename.com");
        EXPECT_EQ(listed[0].text("tags"), "expired");
    }
    // The same name a second time is refused by the store.
    watch_row(0, false);
    EXPECT_TRUE(s.w.status().startsWith(QStringLiteral("Error: "))) << s.w.status().toStdString();
    EXPECT_EQ(s.w.window->status_bar->level(), QStringLiteral("error"));
}

TEST(ExpiredScannerPage, ArabicPutsTheNameColumnOnTheReadingSide) {
    ScannerWindow s("ar");
    // As in the program, where the application itself runs right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Restores left-to-right when the test ends, even on an early return, so later tests in the
    // process start in the usual direction.
    struct Restore {
        ~Restore() { QApplication::setLayoutDirection(Qt::LeftToRight); }
    } restore;
    s.site.set(SEARCH_PATH, {200, listing({"cloudhub.com"})});
    s.scan();
    EXPECT_EQ(s.page->layoutDirection(), Qt::RightToLeft);
    QTableView* table = s.page->results_table();
    EXPECT_EQ(table->layoutDirection(), Qt::RightToLeft);
    QHeaderView* header = table->horizontalHeader();
    // The name at the right, the actions at the left.
    EXPECT_EQ(header->sectionViewportPosition(Page::DOMAIN) + header->sectionSize(Page::DOMAIN),
              table->viewport()->width());
    EXPECT_LT(header->sectionViewportPosition(Page::ACTIONS),
              header->sectionViewportPosition(Page::SOURCE));
    EXPECT_EQ(s.page->results_model()->headerData(Page::DOMAIN, Qt::Horizontal).toString(),
              QString::fromStdString(i18n::t("expired.col_domain")));
    // Each header has room for its (longer) Arabic text.
    const QFontMetrics metrics(header->font());
    // Every column from TLD up to COLUMNS must be at least as wide as its header text in the
    // header's font.
    for (int c = Page::TLD; c < Page::COLUMNS; ++c)
        EXPECT_GE(header->sectionSize(c),
                  metrics.horizontalAdvance(s.page->results_model()->headerData(c, Qt::Horizontal).toString()))
            << c;
    // The length and days options read from the right, each entry left of its caption.
    const auto x_of = [&](QWidget* widget) { return widget->mapTo(s.page, QPoint()).x(); };
    // In Arabic the options read from the right: min length, then max length, then days back.
    EXPECT_GT(x_of(s.page->min_length_entry()), x_of(s.page->max_length_entry()));
    EXPECT_GT(x_of(s.page->max_length_entry()), x_of(s.page->days_back_entry()));
    EXPECT_EQ(s.page->cell(0, Page::DOMAIN), QStringLiteral("cloudhub.com"));

    // Texts are drawn from the right edge of their cells, headers and rows alike,
    // each value in its own order (".com", not "com.").
    dq_test::pump();
    const QImage rows = table->viewport()->grab().toImage();
    const QImage strip = header->grab().toImage();
    for (int c : {int(Page::DOMAIN), int(Page::TLD), int(Page::VALUE)}) {
        const QRect cell = table->visualRect(s.page->results_model()->index(0, c));
        // The rightmost drawn pixel lies within 8 px of the cell's right edge, so the text is
        // aligned to the right; the header is checked the same way against its own fill.
        EXPECT_LT(cell.right() - last_ink(rows, cell, theme::BG_CARD), 8) << c;
        const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height());
        EXPECT_LT(section.right() - last_ink(strip, section, theme::BG_ELEVATED), 8) << c;
    }
}
