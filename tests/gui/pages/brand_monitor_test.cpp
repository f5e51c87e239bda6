#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/foundation/money.hpp"
#include "core/portfolio/watchlist.hpp"
#include "fakes/fake_dns_server.hpp"
#include "fakes/no_wait_clock.hpp"
#include "gui/pages/brand_monitor_page.hpp"
#include "gui/shell/toast.hpp"
#include "gui/tasks.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// The page, shown; its lookups wait for the rate limits only when `waits`.
BrandMonitorPage* brand_page(dq_test::WindowOverFakes& w, bool waits = false) {
    w.window->navigate_to(QStringLiteral("brand_monitor"));
    auto* page = static_cast<BrandMonitorPage*>(w.window->page(QStringLiteral("brand_monitor")));
    if (!waits) {
        checker::CheckerOptions options;
        options.clock = std::make_shared<dq_fakes::NoWaitClock>();
        page->set_checker_options(options);
    }
    return page;
}

// Runs the page on `brand` and waits for the run to end.
void run(BrandMonitorPage* page, const QString& brand, bool look_up) {
    page->brand_entry()->setText(brand);
    page->availability_box()->setChecked(look_up);
    QTest::keyClick(page->brand_entry(), Qt::Key_Return);
    ASSERT_TRUE(dq_test::wait_until([&] { return !page->running(); }, 15000));
}

QString cell(BrandMonitorPage* page, int row, int column) {
    return page->model()->index(row, column).data().toString();
}

int group(const generation::BrandVariant& v) { return !v.is_registered ? 1 : (*v.is_registered ? 0 : 2); }

}  // namespace

// "acme" under the five ticked TLDs gives 175 look-alikes; the closest 30 (the
// ten TLD swaps at 90, the twenty doubled letters at 80) are looked up.
TEST(BrandMonitorPage, LookedUpRowsComeInThreatOrder) {
    dq_test::WindowOverFakes w;
    for (const char* taken : {"acme.com", "acme.app", "accme.net", "acm.com"})
        w.whois.reply(taken, dq_test::REGISTERED_REPLY);
    BrandMonitorPage* page = brand_page(w);
    run(page, QStringLiteral("  acme "), true);

    EXPECT_EQ(w.status(), QStringLiteral("Found 175 variants"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));
    EXPECT_EQ(w.whois.query_count(), 30u);
    const auto& rows = page->model()->rows();
    ASSERT_EQ(rows.size(), 175u);
    ASSERT_EQ(page->table()->model()->rowCount(), 175);

    // Registered first, then not looked up (acm.com is taken, but 75 is past the
    // 30 closest), then free; the closest first within each group.
    const std::tuple<int, const char*, const char*, const char*, std::string_view> expected[] = {
        {0, "acme.com", "tld", "90%", theme::DANGER},
        {1, "acme.app", "tld", "90%", theme::DANGER},
        {2, "accme.net", "typo", "80%", theme::WARNING},
        {3, "4cme.com", "homoglyph", "75%", theme::WARNING},
        {148, "acme.net", "tld", "90%", theme::DANGER},
        {174, "acmee.io", "typo", "80%", theme::WARNING},
    };
    for (const auto& [row, domain, type, similarity, ink] : expected) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(page, row, BrandVariantModel::COL_DOMAIN), QString::fromLatin1(domain));
        EXPECT_EQ(cell(page, row, BrandVariantModel::COL_TYPE), QString::fromLatin1(type));
        EXPECT_EQ(cell(page, row, BrandVariantModel::COL_SIMILARITY), QString::fromLatin1(similarity));
        EXPECT_EQ(page->model()->index(row, BrandVariantModel::COL_SIMILARITY).data(Qt::ForegroundRole).value<QColor>(),
                  QColor(domain_quorvel::gui::qs(ink)));
    }
    EXPECT_EQ(cell(page, 0, BrandVariantModel::COL_STATUS), QStringLiteral("REGISTERED"));
    EXPECT_EQ(cell(page, 3, BrandVariantModel::COL_STATUS), QStringLiteral("Unchecked"));
    EXPECT_EQ(cell(page, 174, BrandVariantModel::COL_STATUS), QStringLiteral("AVAILABLE"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].domain);
        ASSERT_LE(group(rows[i - 1]), group(rows[i]));
        if (group(rows[i - 1]) == group(rows[i])) {
            ASSERT_GE(rows[i - 1].similarity_score, rows[i].similarity_score);
        }
    }
    EXPECT_FALSE(page->empty_label()->isVisible());
    EXPECT_TRUE(page->monitor_button()->isEnabled());
    EXPECT_EQ(page->monitor_button()->text(), QStringLiteral("Monitor"));
}

TEST(BrandMonitorPage, SimilarityColoursAtTheirBounds) {
    const std::pair<double, std::string_view> cases[] = {
        {100.0, theme::DANGER}, {85.0, theme::DANGER},   {84.9, theme::WARNING},
        {70.0, theme::WARNING}, {69.9, theme::TEXT_SECONDARY}, {0.0, theme::TEXT_SECONDARY}};
    for (const auto& [similarity, ink] : cases) EXPECT_EQ(similarity_colour(similarity), ink) << similarity;

    dq_test::GuiHome home;
    BrandVariantModel model;
    model.set_variants({{"acme.co", "tld", 69.9, std::nullopt}});
    EXPECT_EQ(model.index(0, BrandVariantModel::COL_SIMILARITY).data().toString(), QStringLiteral("70%"));
}

// Without look-up every row is Unchecked and the order is the similarity alone;
// with no TLD ticked the monitor's own list (.com .net .org .io .co) is used.
TEST(BrandMonitorPage, WithoutLookUpRowsFollowSimilarity) {
    struct Case {
        bool all_ticked;
        const char* present;
        const char* absent;
    };
    const Case cases[] = {{true, "4cme.ai", "4cme.co"}, {false, "4cme.co", "4cme.ai"}};
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        page->tld_selector()->set_all(c.all_ticked);
        run(page, QStringLiteral("acme"), false);
        const auto& rows = page->model()->rows();
        ASSERT_EQ(rows.size(), 175u);
        std::set<std::string> names;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            names.insert(rows[i].domain);
            EXPECT_FALSE(rows[i].is_registered.has_value());
            if (i > 0) {
                ASSERT_GE(rows[i - 1].similarity_score, rows[i].similarity_score);
            }
        }
        EXPECT_TRUE(names.count(c.present));
        EXPECT_FALSE(names.count(c.absent));
        EXPECT_FALSE(w.window->status_bar->progress_shown());
    }
    EXPECT_EQ(w.whois.query_count(), 0u);
}

TEST(BrandMonitorPage, EmptyBrandWarnsAndStartsNothing) {
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w);
    run(page, QStringLiteral("acme"), false);
    for (const QString& typed : {QString(), QStringLiteral("   \t ")}) {
        page->brand_entry()->setText(typed);
        page->monitor_button()->click();
        EXPECT_EQ(w.status(), QStringLiteral("Enter a brand name"));
        EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));
        EXPECT_FALSE(page->running());
        EXPECT_TRUE(page->monitor_button()->isEnabled());
        // The last rows stay.
        EXPECT_EQ(page->model()->rows().size(), 175u);
    }
    EXPECT_EQ(w.whois.query_count(), 0u);
}

// Every look-alike is made from the brand: text that cannot be the first label of
// a domain name (a pasted address, a TLD, a label's length exceeded, which would
// also keep the closeness ratings busy for hours) is refused before any run.
TEST(BrandMonitorPage, TextThatIsNoBrandNameWarnsAndStartsNothing) {
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w);
    for (const QString& typed : {QStringLiteral("https://www.tesla.com/"), QStringLiteral("tesla.com"),
                                 QString(5000, QLatin1Char('a')), QStringLiteral("te$la")}) {
        page->brand_entry()->setText(typed);
        page->monitor_button()->click();
        EXPECT_TRUE(w.status().startsWith(QStringLiteral("Not a brand name: "))) << w.status().toStdString();
        EXPECT_TRUE(page->error_line()->isVisible());
        EXPECT_EQ(page->error_line()->text(), w.status());
        EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));
        EXPECT_FALSE(page->running());
        EXPECT_TRUE(page->model()->rows().empty());
    }
    // Blanks inside are dropped, as the monitor drops them.
    run(page, QStringLiteral("Ac Me"), false);
    EXPECT_EQ(page->model()->rows().size(), 175u);
}

TEST(BrandMonitorPage, TheReasonForARefusedBrandIsInTheWindowsLanguage) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::WindowOverFakes w(language);
        BrandMonitorPage* page = brand_page(w);
        const std::vector<std::pair<QString, QString>> cases = {
            {QStringLiteral("tesla.com"), text("reason.brand_with_tld")},
            // A Cyrillic "е" among Latin letters.
            {QStringLiteral("t\u0435sla"), text("reason.brand_mixed_scripts")},
            {QStringLiteral("te$la"),
             text("reason.character")
                 .replace(QStringLiteral("{character}"), isolated(QStringLiteral("$")))},
        };
        for (const auto& [typed, reason] : cases) {
            page->brand_entry()->setText(typed);
            page->monitor_button()->click();
            EXPECT_TRUE(page->error_line()->text().contains(reason))
                << page->error_line()->text().toStdString();
        }
        // English reads as the terminal does.
        if (std::string_view(language) == "en") {
            EXPECT_TRUE(page->error_line()->text().endsWith(
                QStringLiteral("(contains the character '$')")));
        }
    }
}

// The status bar counts the names looked up, and once the WHOIS limit holds
// lookups back (after the first ten) it says so, with the time still needed.
TEST(BrandMonitorPage, LookUpProgressCountsNamesAndExplainsTheRateLimit) {
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w);
    struct Step {
        int checked, total;
        bool waiting;
        QString status;
        bool button_enabled;
    };
    std::vector<Step> steps;
    QObject::connect(page, &BrandMonitorPage::lookup_progress, page, [&](int checked, int total, bool waiting) {
        steps.push_back({checked, total, waiting, w.status(), page->monitor_button()->isEnabled()});
        EXPECT_EQ(w.window->status_bar->counter(), QStringLiteral("%1/%2").arg(checked).arg(total));
    });
    run(page, QStringLiteral("acme"), true);

    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().checked, 0);
    // A run of more than a minute is announced before its first lookup.
    EXPECT_TRUE(steps.front().status.startsWith(QStringLiteral("30 names to look up: about ")))
        << steps.front().status.toStdString();
    int last = 0, waits = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(step.total, 30);
        EXPECT_TRUE(step.button_enabled);  // it reads Stop
        EXPECT_GE(step.checked, last);
        last = step.checked;
        if (step.waiting) {
            ++waits;
            EXPECT_GE(step.checked, 10);
        }
    }
    EXPECT_EQ(last, 30);
    EXPECT_EQ(waits, 20);  // one wait before each lookup after the tenth
    const auto first_wait =
        std::find_if(steps.begin(), steps.end(), [](const Step& step) { return step.waiting; });
    ASSERT_NE(first_wait, steps.end());
    EXPECT_EQ(first_wait->status, QStringLiteral("About 2 min left: registries allow 10 WHOIS lookups a minute"));
    EXPECT_EQ(std::next(first_wait, 2)->status,
              QStringLiteral("About 1 min 54 s left: registries allow 10 WHOIS lookups a minute"));
    EXPECT_EQ(w.status(), QStringLiteral("Found 175 variants"));
    EXPECT_FALSE(w.window->status_bar->progress_shown());
    EXPECT_TRUE(page->monitor_button()->isEnabled());
}

// The Watch link adds the name once with its tag and estimate; a second Watch
// (here from the keyboard) finds it there and says so.
TEST(BrandMonitorPage, WatchAddsOnceThenWarnsOfTheDuplicate) {
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w);
    w.window->resize(1200, 800);
    run(page, QStringLiteral("acme"), false);
    ASSERT_EQ(cell(page, 0, BrandVariantModel::COL_DOMAIN), QStringLiteral("acme.com"));
    dq_test::pump();

    QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, page->watch_button_rect(0).center());
    ASSERT_TRUE(dq_test::wait_until([&] { return w.window->toast->live().size() == 1; }));
    page->table()->setFocus();
    page->table()->setCurrentIndex(page->model()->index(0, BrandVariantModel::COL_DOMAIN));
    QTest::keyClick(page->table(), Qt::Key_Return);
    ASSERT_TRUE(dq_test::wait_until([&] { return w.window->toast->live().size() == 2; }));

    const auto toasts = w.window->toast->live();
    const std::tuple<QString, QString, QString> expected[] = {
        {QStringLiteral("Added to Watchlist"), QStringLiteral("acme.com has been added."), QStringLiteral("success")},
        {QStringLiteral("Already exists"), QStringLiteral("acme.com is already in your watchlist."),
         QStringLiteral("warning")},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(toasts[i]->title(), std::get<0>(expected[i]));
        EXPECT_EQ(toasts[i]->message(), std::get<1>(expected[i]));
        EXPECT_EQ(toasts[i]->level(), std::get<2>(expected[i]));
        EXPECT_EQ(toasts[i]->display_ms(), 4000);
    }
    EXPECT_EQ(w.status(), QStringLiteral("Done"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));

    portfolio::WatchlistManager store;
    const auto row = store.get_domain("acme.com");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->text("tags"), "brand-monitor");
    EXPECT_EQ(row->text("status"), "watching");
    EXPECT_EQ(row->integer("priority"), 3);
    EXPECT_GT(row->real("estimated_value"), 0.0);
    EXPECT_EQ(store.list_domains().size(), 1u);

    // The names of the selected rows go to the clipboard.
    page->table()->selectRow(1);
    page->table()->selectionModel()->select(page->model()->index(2, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(page->table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("acme.net\nacme.org"));
}

// A header click sorts by its column (Similarity closest first), Actions sorts
// nothing, and clearing the sort brings back the threat order.
TEST(BrandMonitorPage, HeaderSortsAndComesBackToTheThreatOrder) {
    dq_test::WindowOverFakes w;
    w.whois.reply("acmee.io", dq_test::REGISTERED_REPLY);
    BrandMonitorPage* page = brand_page(w);
    run(page, QStringLiteral("acme"), true);
    const auto threat = page->model()->rows();
    ASSERT_EQ(threat.front().domain, "acmee.io");
    QHeaderView* header = page->table()->horizontalHeader();

    header->setSortIndicator(BrandVariantModel::COL_DOMAIN, Qt::AscendingOrder);
    EXPECT_EQ(cell(page, 0, BrandVariantModel::COL_DOMAIN), QStringLiteral("4cme.ai"));
    header->setSortIndicator(BrandVariantModel::COL_ACTIONS, Qt::AscendingOrder);
    EXPECT_EQ(header->sortIndicatorSection(), BrandVariantModel::COL_DOMAIN);
    EXPECT_EQ(cell(page, 0, BrandVariantModel::COL_DOMAIN), QStringLiteral("4cme.ai"));
    header->setSortIndicator(BrandVariantModel::COL_SIMILARITY, Qt::DescendingOrder);
    EXPECT_EQ(cell(page, 0, BrandVariantModel::COL_SIMILARITY), QStringLiteral("90%"));
    EXPECT_EQ(cell(page, 0, BrandVariantModel::COL_DOMAIN), QStringLiteral("acme.com"));  // ties keep the threat order
    EXPECT_EQ(page->model()->headerData(BrandVariantModel::COL_SIMILARITY, Qt::Horizontal, Qt::InitialSortOrderRole),
              QVariant(Qt::DescendingOrder));
    header->setSortIndicator(-1, Qt::AscendingOrder);
    EXPECT_EQ(page->model()->rows().front().domain, threat.front().domain);
    EXPECT_EQ(page->model()->rows().back().domain, threat.back().domain);
}

TEST(BrandMonitorPage, ArabicPutsTheNameColumnOnTheReadingSide) {
    // As the running window has it: painters take the application's direction.
    struct RightToLeft {
        RightToLeft() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
        ~RightToLeft() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
    } application;
    dq_test::WindowOverFakes w("ar");
    BrandMonitorPage* page = brand_page(w);
    run(page, QStringLiteral("acme"), false);
    EXPECT_EQ(page->table()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(cell(page, 0, BrandVariantModel::COL_STATUS), QString::fromUtf8("لم يُفحص"));
    EXPECT_EQ(page->model()->headerData(BrandVariantModel::COL_DOMAIN, Qt::Horizontal).toString(),
              QString::fromUtf8("النطاق"));
    // Anchored east, where Arabic starts, whatever the painter's direction.
    EXPECT_EQ(
        page->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
            Qt::AlignHorizontal_Mask,
        Qt::AlignAbsolute | Qt::AlignRight);

    // Drawn as well: the first name's column is the rightmost, its ink ending at
    // the right of its cell.
    dq_test::pump();
    const QImage shot = page->table()->viewport()->grab().toImage();
    const QRect domain = page->table()->visualRect(page->model()->index(0, BrandVariantModel::COL_DOMAIN));
    const QRect type =
        page->table()->visualRect(page->model()->index(0, BrandVariantModel::COL_TYPE));
    EXPECT_GT(domain.left(), type.left());
    const QColor fill(domain_quorvel::gui::qs(theme::BG_CARD));
    int last_ink = -1;
    for (int x = domain.right(); x >= domain.left() && last_ink < 0; --x)
        for (int y = domain.top() + 2; y < domain.bottom() - 2; ++y)
            if (shot.pixelColor(x, y) != fill) {
                last_ink = x;
                break;
            }
    ASSERT_GE(last_ink, domain.left());
    EXPECT_GT(last_ink, domain.right() - 10);
}

// Closing the window ends a run that waits for the WHOIS limit (the real clock
// here: the eleventh lookup would wait 6 seconds).
TEST(BrandMonitorPage, ClosingTheWindowStopsARunWaitingForTheRateLimit) {
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w, true);
    bool waiting = false;
    QObject::connect(page, &BrandMonitorPage::lookup_progress, page,
                     [&](int, int, bool wait) { waiting = waiting || wait; });
    page->brand_entry()->setText(QStringLiteral("acme"));
    page->monitor();
    ASSERT_TRUE(dq_test::wait_until([&] { return waiting; }));
    EXPECT_TRUE(page->running());
    EXPECT_EQ(page->monitor_button()->text(), QStringLiteral("Stop"));
    w.window.reset();
    EXPECT_TRUE(tasks().shutdown(std::chrono::milliseconds(3000)));
    EXPECT_EQ(w.whois.query_count(), 10u);
    dq_test::pump();
}

// Stop while the WHOIS limit holds the eleventh lookup back (the real clock):
// the token fires, no lookup starts after it, and the rows found so far stay,
// the names not reached Unchecked.
TEST(BrandMonitorPage, StopKeepsWhatWasFoundAndStartsNoFurtherLookup) {
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w, true);
    EXPECT_TRUE(page->empty_label()->isVisible());
    EXPECT_EQ(page->empty_label()->text(), text("brand.empty_state"));
    bool waiting = false;
    QObject::connect(page, &BrandMonitorPage::lookup_progress, page,
                     [&](int, int, bool wait) { waiting = waiting || wait; });
    page->brand_entry()->setText(QStringLiteral("acme"));
    page->monitor_button()->click();
    ASSERT_TRUE(dq_test::wait_until([&] { return waiting; }));
    page->monitor_button()->click();
    ASSERT_TRUE(dq_test::wait_until([&] { return !page->running(); }, 3000));
    dq_test::pump(50);
    EXPECT_EQ(w.whois.query_count(), 10u);
    EXPECT_EQ(w.status(),
              QStringLiteral("Found 175 variants · Stopped: 20 of 30 names not checked"));
    EXPECT_EQ(page->model()->rows().size(), 175u);
    EXPECT_FALSE(page->empty_label()->isVisible());
    EXPECT_EQ(page->monitor_button()->text(), QStringLiteral("Monitor"));
    EXPECT_TRUE(page->monitor_button()->isEnabled());
}

namespace {

generation::BrandVariant variant(const char* domain, const char* family, double similarity,
                                 std::optional<bool> registered = std::nullopt,
                                 std::optional<generation::VariantDns> dns = std::nullopt) {
    generation::BrandVariant v{domain, "typo", similarity, registered};
    v.family = family;
    v.dns = std::move(dns);
    if (v.dns) v.source = "dns";
    return v;
}

std::vector<std::string> domains(const BrandVariantModel& model) {
    std::vector<std::string> names;
    for (const auto& v : model.rows()) names.push_back(v.domain);
    return names;
}

}  // namespace

// The DNS cell says what resolving found: addresses and mail (a phishing signal)
// when the name resolved, "Not resolved" when DNS was asked without an answer,
// "—" when it was not asked; its tooltip lists the records.
TEST(BrandVariantModel, DnsAndFamilyCellsSayWhatWasFound) {
    dq_test::GuiHome home;
    const generation::VariantDns mail{
        {"ns1.host.net", "ns2.host.net"}, {"192.0.2.1", "2001:db8::1"}, {"mx.host.net"}};
    const generation::VariantDns bare{{"ns1.host.net"}, {}, {}};
    struct Case {
        generation::BrandVariant v;
        bool resolved;
        const char* dns;
        std::string_view ink;
        const char* family;
    };
    const Case cases[] = {
        {variant("acme.com", "tld-swap", 90, true, mail), true, "2 A · MX", theme::DANGER,
         "tld-swap"},
        {variant("acne.com", "vowel-swap", 75, true, bare), true, "NS", theme::TEXT_PRIMARY,
         "vowel-swap"},
        {variant("acme.io", "homoglyph", 90), true, "Not resolved", theme::TEXT_MUTED, "homoglyph"},
        {variant("acme.co", "", 90), false, "—", theme::TEXT_MUTED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.domain);
        BrandVariantModel model;
        model.set_variants({c.v}, c.resolved);
        const QModelIndex dns = model.index(0, BrandVariantModel::COL_DNS);
        EXPECT_EQ(dns.data().toString(), QString::fromUtf8(c.dns));
        EXPECT_EQ(dns.data(Qt::ForegroundRole).value<QColor>(), QColor(qs(c.ink)));
        EXPECT_EQ(model.index(0, BrandVariantModel::COL_FAMILY).data().toString(),
                  QString::fromLatin1(c.family));
    }

    BrandVariantModel model;
    model.set_variants(
        {variant("acme.com", "tld-swap", 90, true, mail), variant("acme.io", "homoglyph", 90)},
        true);
    const QString tip = model.index(0, BrandVariantModel::COL_DNS).data(Qt::ToolTipRole).toString();
    for (const char* part : {"Name servers: ", "ns2.host.net", "Addresses: ", "2001:db8::1",
                             "Mail exchangers: ", "mx.host.net", "phishing"})
        EXPECT_TRUE(tip.contains(QString::fromLatin1(part))) << tip.toStdString();
    EXPECT_EQ(model.index(0, BrandVariantModel::COL_STATUS).data().toString(),
              QStringLiteral("REGISTERED"));
    EXPECT_EQ(model.index(0, BrandVariantModel::COL_STATUS).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Registered according to DNS"));
    EXPECT_EQ(model.index(1, BrandVariantModel::COL_DNS).data(Qt::ToolTipRole).toString(),
              text("brand.dns_none"));
}

TEST(BrandVariantModel, FamiliesReadInTheWindowsLanguage) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        dq_test::GuiHome home(language);
        std::set<QString> shown;
        for (std::string_view family : generation::VARIANT_FAMILIES) {
            const QString words = BrandVariantModel::family_text(std::string(family));
            EXPECT_FALSE(words.isEmpty());
            if (std::string_view(language) == "en") EXPECT_EQ(words, qs(family));
            shown.insert(words);
        }
        EXPECT_EQ(shown.size(), generation::VARIANT_FAMILIES.size());
        EXPECT_EQ(BrandVariantModel::family_text("unheard-of"), QStringLiteral("unheard-of"));
    }
}

// "Registered only" hides the names nobody is known to hold, under any sort; the
// DNS column sorts mail first, then addresses, then bare delegations; clearing the
// sort and the filter brings back the whole list in threat order.
TEST(BrandVariantModel, RegisteredOnlyFilterAndDnsSortKeepTheThreatOrderBeneath) {
    dq_test::GuiHome home;
    const generation::VariantDns mail{{"ns.x.net"}, {"192.0.2.1"}, {"mx.x.net"}};
    const generation::VariantDns address{{"ns.x.net"}, {"192.0.2.2"}, {}};
    const generation::VariantDns bare{{"ns.x.net"}, {}, {}};
    BrandVariantModel model;
    model.set_variants(
        {variant("acme.net", "tld-swap", 90, true, bare), variant("acme.io", "tld-swap", 90),
         variant("acm.com", "omission", 75, true, address),
         variant("acme.org", "tld-swap", 90, false),
         variant("4cme.com", "homoglyph", 75, true, mail),
         variant("acmez.com", "addition", 80, true)},
        true);
    const auto threat = domains(model);
    ASSERT_EQ(threat.size(), 6u);
    EXPECT_EQ(threat.back(), "acme.org");  // free names last

    model.sort(BrandVariantModel::COL_DNS, Qt::AscendingOrder);
    EXPECT_EQ(domains(model)[0], "4cme.com");
    EXPECT_EQ(domains(model)[1], "acm.com");
    EXPECT_EQ(domains(model)[2], "acme.net");

    model.set_registered_only(true);
    EXPECT_EQ(domains(model),
              (std::vector<std::string>{"4cme.com", "acm.com", "acme.net", "acmez.com"}));
    model.sort(BrandVariantModel::COL_FAMILY,
               Qt::AscendingOrder);  // homoglyph < omission < addition < tld-swap
    EXPECT_EQ(domains(model),
              (std::vector<std::string>{"4cme.com", "acm.com", "acmez.com", "acme.net"}));
    model.sort(-1, Qt::AscendingOrder);
    for (const auto& name : domains(model)) EXPECT_NE(name, "acme.io");
    model.set_registered_only(false);
    EXPECT_EQ(domains(model), threat);
    EXPECT_EQ(model.all_rows().size(), 6u);
}

namespace {

// The page over a loopback DNS server, as DOMAIN_QUORVEL_DNS_SERVER names it.
struct PageOverDns {
    dq_fakes::FakeDnsServer dns;
    dq_test::ScopedEnv dns_env{"DOMAIN_QUORVEL_DNS_SERVER", dns.address()};
    dq_test::WindowOverFakes w;
    BrandMonitorPage* page = brand_page(w);

    // Runs the page on "acme" with DNS resolving and waits for the run to end.
    void resolve(bool wide = false) {
        page->wide_box()->setChecked(wide);
        page->resolve_box()->setChecked(true);
        run(page, QStringLiteral("acme"), false);
    }
};

int row_of(BrandMonitorPage* page, const std::string& domain) {
    const auto& rows = page->model()->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].domain == domain) return static_cast<int>(i);
    return -1;
}

}  // namespace

// The wide switch lists every permutation family after the monitor's own
// variants, each row naming its family; a dictionary adds its words around the
// brand, and a dictionary that cannot be read stops the run with its reason.
TEST(BrandMonitorPage, WideScanListsEveryFamilyAfterTheMonitorsOwnVariants) {
    dq_test::WindowOverFakes w;
    dq_test::TempDir dir;
    BrandMonitorPage* page = brand_page(w);
    run(page, QStringLiteral("acme"), false);
    const auto own = page->model()->rows();
    ASSERT_EQ(own.size(), 175u);

    page->wide_box()->setChecked(true);
    EXPECT_TRUE(page->dictionary_button()->isEnabled());
    page->set_dictionary(
        QString::fromStdString(dir.write("words.txt", "# words\nZebra\n\nzebra\n").string()));
    EXPECT_EQ(page->dictionary_button()->text(), QStringLiteral("words.txt"));
    run(page, QStringLiteral("acme"), false);
    const auto& rows = page->model()->rows();
    ASSERT_GT(rows.size(), 2 * own.size());
    EXPECT_EQ(w.status(), QStringLiteral("Found %1 variants")
                              .arg(qs(money::format_number(static_cast<double>(rows.size())))));
    std::set<std::string> families;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].domain);
        // The monitor's own list first, in its order.
        if (i < own.size()) {
            EXPECT_EQ(rows[i].domain, own[i].domain);
        } else {
            EXPECT_TRUE(rows[i].wide_only);
        }
        ASSERT_LT(generation::family_rank(rows[i].family), generation::VARIANT_FAMILIES.size());
        EXPECT_EQ(cell(page, static_cast<int>(i), BrandVariantModel::COL_FAMILY),
                  BrandVariantModel::family_text(rows[i].family));
        families.insert(rows[i].family);
    }
    for (const char* family :
         {"bitsquatting", "transposition", "omission", "dictionary", "vowel-swap"})
        EXPECT_TRUE(families.count(family)) << family;
    for (const char* name : {"acmezebra.com", "zebraacme.com"}) {
        const int row = row_of(page, name);
        ASSERT_GE(row, 0) << name;
        EXPECT_EQ(cell(page, row, BrandVariantModel::COL_FAMILY), QStringLiteral("dictionary"));
    }

    // A word that cannot be part of a name: the reason, and the rows stay.
    const std::size_t shown = rows.size();
    page->set_dictionary(QString::fromStdString(dir.write("bad.txt", "zebra\nno way\n").string()));
    page->monitor_button()->click();
    EXPECT_FALSE(page->running());
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("Error: "))) << w.status().toStdString();
    EXPECT_TRUE(w.status().contains(QStringLiteral("bad.txt"))) << w.status().toStdString();
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("error"));
    EXPECT_EQ(page->model()->rows().size(), shown);
    // Without the wide scan the dictionary is not read.
    page->wide_box()->setChecked(false);
    EXPECT_FALSE(page->dictionary_button()->isEnabled());
    run(page, QStringLiteral("acme"), false);
    EXPECT_EQ(page->model()->rows().size(), 175u);
}

// Resolve all marks exactly the delegated names registered, by DNS, with what
// they resolve to; the others read "Not resolved" and stay unchecked. No WHOIS
// lookup is made. "Registered only" then lists the two.
TEST(BrandMonitorPage, ResolveAllMarksTheDelegatedNamesRegistered) {
    PageOverDns p;
    p.dns.delegate("acme.com", {"ns1.host.net", "ns2.host.net"}, {"192.0.2.7", "2001:db8::7"},
                   {{10, "mx.acme.com"}});
    p.dns.delegate("accme.net", {"ns1.host.net"});
    std::vector<std::pair<int, int>> steps;
    QObject::connect(p.page, &BrandMonitorPage::resolve_progress, p.page,
                     [&](int done, int total) { steps.emplace_back(done, total); });
    p.resolve();

    EXPECT_EQ(p.w.status(), QStringLiteral("Found 175 variants · Registered in DNS: 2"));
    EXPECT_EQ(p.w.window->status_bar->level(), QStringLiteral("success"));
    EXPECT_EQ(p.w.whois.query_count(), 0u);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), std::make_pair(0, 175));
    EXPECT_EQ(steps.back(), std::make_pair(175, 175));
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));

    const std::tuple<int, const char*, const char*, const char*> expected[] = {
        {0, "acme.com", "REGISTERED", "2 A · MX"},
        {1, "accme.net", "REGISTERED", "NS"},
        {2, "acme.net", "Unchecked", "Not resolved"},
    };
    for (const auto& [row, domain, status, dns] : expected) {
        SCOPED_TRACE(domain);
        EXPECT_EQ(cell(p.page, row, BrandVariantModel::COL_DOMAIN), QString::fromLatin1(domain));
        EXPECT_EQ(cell(p.page, row, BrandVariantModel::COL_STATUS), QString::fromLatin1(status));
        EXPECT_EQ(cell(p.page, row, BrandVariantModel::COL_DNS), QString::fromUtf8(dns));
    }
    EXPECT_EQ(
        p.page->model()->index(0, BrandVariantModel::COL_STATUS).data(Qt::ToolTipRole).toString(),
        QStringLiteral("Registered according to DNS"));
    EXPECT_TRUE(p.page->model()
                    ->index(0, BrandVariantModel::COL_DNS)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("mx.acme.com")));

    p.page->registered_only_box()->setChecked(true);
    ASSERT_EQ(p.page->model()->rows().size(), 2u);
    EXPECT_FALSE(p.page->empty_label()->isVisible());
    // Sorting by DNS keeps the filter; clearing the sort brings back the threat order.
    QHeaderView* header = p.page->table()->horizontalHeader();
    header->setSortIndicator(BrandVariantModel::COL_DNS, Qt::DescendingOrder);
    EXPECT_EQ(cell(p.page, 0, BrandVariantModel::COL_DOMAIN), QStringLiteral("accme.net"));
    header->setSortIndicator(-1, Qt::AscendingOrder);
    EXPECT_EQ(cell(p.page, 0, BrandVariantModel::COL_DOMAIN), QStringLiteral("acme.com"));
    // Watch takes the name of the row shown.
    p.page->table()->setFocus();
    p.page->table()->setCurrentIndex(p.page->model()->index(1, BrandVariantModel::COL_DOMAIN));
    QTest::keyClick(p.page->table(), Qt::Key_Return);
    ASSERT_TRUE(dq_test::wait_until([&] { return p.w.window->toast->live().size() == 1; }));
    EXPECT_TRUE(portfolio::WatchlistManager().get_domain("accme.net").has_value());
    p.page->registered_only_box()->setChecked(false);
    EXPECT_EQ(p.page->model()->rows().size(), 175u);
}

// Stop while names wait for a DNS server that does not answer: the run ends at
// once and keeps the names resolved so far.
TEST(BrandMonitorPage, StopWhileResolvingKeepsWhatWasResolved) {
    PageOverDns p;
    p.dns.set_default(dq_fakes::FakeDnsServer::Mode::Silent);
    p.dns.delegate("acme.com", {"ns1.host.net"});
    QObject::connect(p.page, &BrandMonitorPage::resolve_progress, p.page, [&](int done, int) {
        if (done >= 1 && p.page->monitor_button()->text() == QStringLiteral("Stop"))
            p.page->monitor_button()->click();
    });
    p.page->resolve_box()->setChecked(true);
    p.page->brand_entry()->setText(QStringLiteral("acme"));
    p.page->monitor_button()->click();
    ASSERT_TRUE(dq_test::wait_until([&] { return !p.page->running(); }, 3000));

    EXPECT_TRUE(p.w.status().startsWith(QStringLiteral("Found 175 variants · Stopped: ")))
        << p.w.status().toStdString();
    EXPECT_TRUE(p.w.status().endsWith(QStringLiteral(" of 175 names not resolved")))
        << p.w.status().toStdString();
    EXPECT_EQ(p.w.window->status_bar->level(), QStringLiteral("warning"));
    ASSERT_EQ(p.page->model()->rows().size(), 175u);
    EXPECT_EQ(cell(p.page, 0, BrandVariantModel::COL_DOMAIN), QStringLiteral("acme.com"));
    EXPECT_EQ(cell(p.page, 0, BrandVariantModel::COL_STATUS), QStringLiteral("REGISTERED"));
    EXPECT_EQ(cell(p.page, 1, BrandVariantModel::COL_STATUS), QStringLiteral("Unchecked"));
    EXPECT_EQ(p.page->monitor_button()->text(), QStringLiteral("Monitor"));
}
