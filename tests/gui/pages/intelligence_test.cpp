/*
 * Drives the intelligence page of the main window against loopback fakes and checks what each
 * analysis shows. IntelligenceFixture points the SEO and marketplace lookups at one FakeWebServer
 * through environment variables. It also installs FakeZones as the default DNS resolver and gives
 * the page a clock that never waits. Each test types a name, starts the analysis and polls
 * running() until it ends. Panels are read back as the joined text of their labels, so assertions
 * match substrings, not widget layout. The resolver and the aftermarket cache are process-wide, so
 * the fixture resets both when it is built and when it is destroyed.
 */
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/foundation/config.hpp"
#include "core/intelligence/aftermarket.hpp"
#include "core/intelligence/dns_resolver.hpp"
#include "core/portfolio/whois_tracker.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/no_wait_clock.hpp"
#include "gui/pages/intelligence_page.hpp"
#include "gui/tasks.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;
namespace intel = domain_quorvel::intelligence;

namespace {

// A registered WHOIS reply with CRLF line ends and ISO-8601 dates. The timeline test expects these
// dates in another form, and the registration, name server and EPP panels expect its registrar,
// URL, DNSSEC, third name server and status values.
const char* const REGISTERED =
    "Domain Name: EXAMPLE.COM\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n"
    "Updated Date: 2025-03-02T08:30:00Z\r\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Registrar URL: http://www.example-registrar.com\r\n"
    "Domain Status: clientTransferProhibited https://icann.org/epp#clientTransferProhibited\r\n"
    "Name Server: NS1.EXAMPLE-DNS.NET\r\n"
    "Name Server: NS2.EXAMPLE-DNS.NET\r\n"
    "Name Server: NS3.EXAMPLE-DNS.NET\r\n"
    "DNSSEC: signedDelegation\r\n";

// Answers the blacklist questions on the machine: `listed` hosts are listed, the
// rest are unknown to the zone, or nothing answers at all when `silent`.
class FakeZones : public intel::Resolver {
public:
    // Each blacklist query arrives as one host name to resolve, and only an exact match with
    // `listed` yields an address. With listed set to example.com.spam.test, only the spam.test
    // zone reports a hit.
    std::vector<intel::Ipv4Address> resolve_ipv4(const std::string& host) const override {
        // A Failed-kind error counts as no answer, which the blacklist card turns into UNKNOWN
        // rather than CLEAN.
        if (silent) throw intel::DnsError("timed out", intel::DnsError::Kind::Failed);
        if (host == listed) return {intel::parse_ipv4("127.0.0.2")};
        // Thrown with the default kind, which the blacklist card treats as an answered "not
        // listed".
        throw intel::DnsError("Name or service not known");
    }
    // Empty by default, so no host is listed unless a test sets it.
    std::string listed;
    bool silent = false;
};

// The window over loopback WHOIS, RDAP, SEO and marketplace sites, with fake
// blacklist zones; the page's lookups never wait for the rate limit.
class IntelligenceFixture : public ::testing::Test {
protected:
    // The fixture runs in English unless a subclass passes another language code, as
    // IntelligenceInLanguage does. The cache is cleared first so no result cached by an earlier
    // test leaks in.
    explicit IntelligenceFixture(const std::string& language = "en") : w(language) {
        intel::clear_aftermarket_cache();
        // zones_ is shared with the resolver registry. Tests change listed or silent after
        // construction, and the next analysis sees the change.
        intel::set_default_resolver(zones_);
        // Two zones, so a name listed in one is shown flagged while the other stays off the card.
        config::settings().DNSBL_ZONES = {"dbl.test", "spam.test"};
        // Only example.com gets a registered reply; the free-name test relies on other names not
        // having one.
        w.whois.reply("example.com", REGISTERED);
        // The SEO response carries a decimal page rank of 7.5, enough for the SEO panel not to
        // show its unavailable message.
        web.set("/api/v1.0/getPageRank",
                {200, R"({"status_code":200,"response":[{"status_code":200,"page_rank_decimal":7.5}]})",
                 "application/json"});
        // A listPrice embedded in a script tag, and below it a formatted price string; the
        // aftermarket panel shows them as $2,499 buy_now and $1,800 offer.
        web.set("/domainsearch/find", {200, R"(<script>{"listPrice": 2499.00}</script>)"});
        web.set("/search/details/", {200, R"({"price": "$1,800"})"});
        // page() navigates first, so the page exists before its options are set; NoWaitClock
        // removes the rate-limit pauses between lookups.
        checker::CheckerOptions options;
        options.clock = std::make_shared<dq_fakes::NoWaitClock>();
        page()->set_checker_options(options);
    }
    // Restores the global resolver and empties the cache so later tests in the same process start
    // from the usual state.
    ~IntelligenceFixture() override {
        intel::set_default_resolver(nullptr);
        intel::clear_aftermarket_cache();
    }

    // Navigating each time makes the page current before it is fetched; the cast assumes the
    // window holds an IntelligencePage under this key.
    IntelligencePage* page() {
        w.window->navigate_to(QStringLiteral("intelligence"));
        return static_cast<IntelligencePage*>(w.window->page(QStringLiteral("intelligence")));
    }

    // Types `typed`, presses Enter and waits for the analysis to end.
    IntelligencePage* analyze(const QString& typed) {
        IntelligencePage* p = page();
        p->entry()->setText(typed);
        // returnPressed is emitted instead of calling analyze(), so the entry's Enter wiring is
        // tested too. The wait allows 15 s and records a failure, without stopping the test, if it
        // times out.
        Q_EMIT p->entry()->returnPressed();
        EXPECT_TRUE(dq_test::wait_until([p] { return !p->running(); }, 15000));
        return p;
    }

    // Every text shown in a panel, one per line.
    static QString texts(QWidget* panel) {
        QStringList out;
        // A null panel yields an empty string, so a test can check the text of a panel that was
        // never built without crashing.
        if (!panel) return {};
        for (QLabel* label : panel->findChildren<QLabel*>()) out << label->text();
        return out.join(QLatin1Char('\n'));
    }

    dq_fakes::FakeWebServer web;
    // Each ScopedEnv points one service at the fake server for the fixture's lifetime. They are
    // declared after web so web.url() is ready, and before w so the window is built with them set.
    dq_test::ScopedEnv opr{"DOMAIN_QUORVEL_OPR_URL", web.url()};
    dq_test::ScopedEnv crawl{"DOMAIN_QUORVEL_COMMONCRAWL_URL", web.url()};
    dq_test::ScopedEnv godaddy{"DOMAIN_QUORVEL_GODADDY_URL", web.url()};
    dq_test::ScopedEnv sedo{"DOMAIN_QUORVEL_SEDO_URL", web.url()};
    dq_test::ScopedEnv afternic{"DOMAIN_QUORVEL_AFTERNIC_URL", web.url()};
    std::shared_ptr<FakeZones> zones_ = std::make_shared<FakeZones>();
    // Declared last, so the window is built after the environment and resolver are in place and
    // destroyed before them.
    dq_test::WindowOverFakes w;
};

// Every panel key the page can build; tests compare the set actually built against this list.
const QStringList ALL_PANELS = {"registration", "valuation",   "timeline",  "seo",       "name_servers",
                                "epp_status",   "blacklist",   "aftermarket", "whois_history", "flip",
                                "purchase",     "export",      "available"};

}  // namespace

TEST_F(IntelligenceFixture, RegisteredNameGetsEveryPanelWithItsData) {
    // Only the spam.test query matches, so the card must name spam.test and not dbl.test.
    zones_->listed = "example.com.spam.test";
    {
        // Two recorded snapshots: the WHOIS panel shows what changed between them.
        std::int64_t seconds = 1'700'000'000;
        // Each clock call adds 3600 s to the running counter, so later calls always return later
        // times and the two snapshots have a definite order.
        portfolio::WhoisTracker tracker(std::nullopt, [&seconds] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(seconds += 3600));
        });
        tracker.record_snapshot("example.com", {{"registrar", "Old Registrar LLC"}});
        tracker.record_snapshot("example.com", {{"registrar", "Example Registrar, Inc."}});
    }
    IntelligencePage* p = page();
    // Leading spaces, scheme, www, path and mixed case all go in; current_domain() later proves
    // they were reduced to example.com.
    p->entry()->setText(QStringLiteral("  https://www.Example.com/ "));
    // analyze() is called directly so the running state can be checked before waiting.
    p->analyze();
    // While it runs: the button is off and says so; the status bar names the name.
    EXPECT_FALSE(p->analyze_button()->isEnabled());
    EXPECT_EQ(p->analyze_button()->text(), QStringLiteral("Analyzing..."));
    EXPECT_EQ(w.status(), QStringLiteral("Analyzing... example.com"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("active"));
    ASSERT_TRUE(dq_test::wait_until([p] { return !p->running(); }, 15000));

    EXPECT_EQ(p->current_domain(), "example.com");
    EXPECT_TRUE(p->analyze_button()->isEnabled());
    EXPECT_EQ(p->analyze_button()->text(), QStringLiteral("Analyze"));
    EXPECT_EQ(w.status(), QStringLiteral("Analysis complete for example.com"));
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));
    // For a registered name every panel but available is built.
    for (const QString& name : ALL_PANELS)
        EXPECT_EQ(p->panel(name) != nullptr, name != QLatin1String("available")) << name.toStdString();

    const QString registration = texts(p->panel("registration"));
    EXPECT_TRUE(registration.contains("Example Registrar, Inc.")) << registration.toStdString();
    EXPECT_TRUE(registration.contains("http://www.example-registrar.com"));
    EXPECT_TRUE(registration.contains("signedDelegation"));
    const QString timeline = texts(p->panel("timeline"));
    // The domain's age as a day count, possibly with thousands separators.
    EXPECT_TRUE(timeline.contains(QRegularExpression(R"(\([\d,]+ days\))")))
        << timeline.toStdString();
    // One date form, whatever form the registry wrote.
    EXPECT_TRUE(timeline.contains("1995-08-14 04:00:00+00:00")) << timeline.toStdString();
    EXPECT_TRUE(timeline.contains("2030-08-13 04:00:00+00:00"));
    EXPECT_FALSE(timeline.contains("T04:00:00Z"));
    const QString seo = texts(p->panel("seo"));
    EXPECT_TRUE(seo.contains("openpagerank")) << seo.toStdString();
    EXPECT_FALSE(seo.contains("SEO data unavailable"));
    EXPECT_TRUE(texts(p->panel("name_servers")).contains("  ns3.example-dns.net", Qt::CaseInsensitive));
    EXPECT_TRUE(texts(p->panel("epp_status")).contains("  clientTransferProhibited"));
    const QString blacklist = texts(p->panel("blacklist"));
    EXPECT_TRUE(blacklist.contains("  FLAGGED - Found on blacklists:")) << blacklist.toStdString();
    EXPECT_TRUE(blacklist.contains("    - spam.test"));
    EXPECT_FALSE(blacklist.contains("dbl.test"));
    const QString market = texts(p->panel("aftermarket"));
    EXPECT_TRUE(market.contains("GoDaddy") && market.contains("$2,499") && market.contains("buy_now"))
        << market.toStdString();
    EXPECT_TRUE(market.contains("Sedo") && market.contains("$1,800") && market.contains("offer"));
    // Two buttons, one per priced listing.
    EXPECT_EQ(p->panel("aftermarket")->findChildren<QPushButton*>().size(), 2);
    const QString whois = texts(p->panel("whois_history"));
    EXPECT_TRUE(whois.contains("Recent Changes")) << whois.toStdString();
    EXPECT_TRUE(whois.contains("registrar:"));
    // The arrow joins the older and newer registrar from the two recorded snapshots.
    EXPECT_TRUE(whois.contains("Old Registrar LLC → Example Registrar, Inc."));
    EXPECT_TRUE(whois.contains("Registrar: Old Registrar LLC"));
    const QString valuation = texts(p->panel("valuation"));
    // Only the shape is fixed here; the score, estimate and investment figures depend on the
    // valuation.
    EXPECT_TRUE(valuation.contains(QRegularExpression(R"(Score: \d+/100  \|  Est\. \$[\d,]+  \|  Inv\. \d+/10)")))
        << valuation.toStdString();
    EXPECT_TRUE(texts(p->panel("purchase")).contains(QRegularExpression(R"(Register: \$\d+\.\d\d/yr  \|  Renew: \$\d+\.\d\d/yr)")));
}

// A clean verdict needs a zone that answered; otherwise the card says what is known.
TEST_F(IntelligenceFixture, BlacklistCardClaimsCleanOnlyWhenAZoneAnswered) {
    // border is the theme color the card's style sheet must contain, and shown is the line the
    // card must show.
    struct Case {
        const char* what;
        bool silent;
        std::vector<std::string> zones;
        const char* border;
        const char* shown;
    };
    const Case cases[] = {
        {"answered, not listed", false, {"dbl.test", "spam.test"}, theme::SUCCESS.data(),
         "  CLEAN - Not found on any checked blacklists"},
        {"no zone answered", true, {"dbl.test", "spam.test"}, theme::WARNING.data(),
         "  UNKNOWN - no blacklist could be asked"},
        {"turned off", false, {}, theme::WARNING.data(), "  NOT CHECKED - The blacklist check is turned off."},
    };
    // All three cases run in one fixture, so each sets both silent and the zone list before
    // analyzing.
    for (const Case& c : cases) {
        zones_->silent = c.silent;
        config::settings().DNSBL_ZONES = c.zones;
        IntelligencePage* p = analyze(QStringLiteral("example.com"));
        QWidget* card = p->panel("blacklist");
        ASSERT_NE(card, nullptr) << c.what;
        const QString shown = texts(card);
        EXPECT_TRUE(shown.contains(QLatin1String(c.shown))) << c.what << ": " << shown.toStdString();
        // CLEAN is allowed only when a zone answered and at least one zone is configured.
        EXPECT_EQ(shown.contains("CLEAN"), !c.silent && !c.zones.empty()) << c.what;
        EXPECT_TRUE(card->styleSheet().contains(QLatin1String(c.border))) << c.what;
    }
}

TEST_F(IntelligenceFixture, FreeNameGetsTheShortLayoutAndAFailedLookupIsNotCalledFree) {
    IntelligencePage* p = page();
    p->entry()->setText(QStringLiteral("   "));
    // A blank entry is refused before any task starts, so running() is false straight after
    // analyze().
    p->analyze();
    EXPECT_FALSE(p->running());  // an empty entry does nothing

    // A name with no dot gets .com appended.
    p = analyze(QStringLiteral("quorvelfreename"));
    EXPECT_EQ(p->current_domain(), "quorvelfreename.com");
    EXPECT_EQ(w.status(), QStringLiteral("Analysis complete for quorvelfreename.com"));
    // The short layout kept for a free name.
    const QStringList shown = {"available", "valuation", "flip", "purchase", "export"};
    for (const QString& name : ALL_PANELS)
        EXPECT_EQ(p->panel(name) != nullptr, shown.contains(name)) << name.toStdString();
    EXPECT_EQ(texts(p->panel("available")), QStringLiteral("quorvelfreename.com is AVAILABLE for registration!"));

    // Neither WHOIS nor RDAP answers: the short layout, but no claim that it is free.
    w.whois.set_close_immediately(true);
    // WHOIS drops the connection and RDAP returns 500, so neither source can say whether the name
    // is registered.
    w.rdap.set_default({500, "down"});
    p = analyze(QStringLiteral("quorvelunknown.com"));
    ASSERT_NE(p->panel("available"), nullptr);
    EXPECT_FALSE(texts(p->panel("available")).contains("AVAILABLE"));
    EXPECT_TRUE(texts(p->panel("available")).contains("Could not find out whether quorvelunknown.com is registered"));
    EXPECT_EQ(p->panel("registration"), nullptr);
    // An unknown registration status ends in a warning, not success.
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("warning"));
}

TEST_F(IntelligenceFixture, ExportWritesTheReportOfTheAnalysisOnShow) {
    // Listed on dbl.test this time; the report is checked only for the name, registrar and
    // marketplace text.
    zones_->listed = "example.com.dbl.test";
    IntelligencePage* p = analyze(QStringLiteral("example.com"));
    QWidget* row = p->panel("export");
    ASSERT_NE(row, nullptr);
    QPushButton* button = row->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    button->click();

    const std::filesystem::path report = p->last_report();
    // last_report() is empty when nothing was saved, hence the ASSERT before the path is used.
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.parent_path(), config::paths().EXPORT_DIR);
    EXPECT_TRUE(std::filesystem::exists(report));
    const QString file = QString::fromStdString(report.filename().string());
    // The file is named report_<domain>_ followed by eight digits, an underscore and six digits,
    // then .pdf.
    EXPECT_TRUE(file.contains(QRegularExpression(R"(^report_example\.com_\d{8}_\d{6}\.pdf$)"))) << file.toStdString();
    // The whole path, and a way to the folder.
    const QString where = QString::fromStdString(report.string());
    EXPECT_EQ(w.status(), QStringLiteral("PDF saved: ") + where);
    EXPECT_EQ(p->saved_label()->text(), QStringLiteral("PDF report saved: ") + where);
    // Visibility is checked only after the event loop has run.
    dq_test::pump();
    EXPECT_TRUE(p->saved_label()->isVisible());
    EXPECT_TRUE(p->open_folder_button()->isVisible());
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("success"));

    QProcess pdftotext;
    // The PDF is read back as text with the external pdftotext tool, which must be installed for
    // this check.
    pdftotext.start(QStringLiteral("pdftotext"), {QString::fromStdString(report.string()), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(15000));
    const QString body = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(body.contains("example.com")) << body.toStdString();
    EXPECT_TRUE(body.contains("Example Registrar, Inc."));
    EXPECT_TRUE(body.contains("GoDaddy"));

    // A file that cannot be written: an error in the status bar, the page unchanged.
    const std::filesystem::path export_dir = config::paths().EXPORT_DIR;
    // Moving the folder aside and putting a plain file at its path makes the next write fail.
    std::filesystem::rename(export_dir, export_dir.string() + ".moved");
    { std::ofstream(export_dir) << "a file where the folder was"; }
    button->click();
    // The folder is put back straight after the click and before any check, so a failed ASSERT
    // cannot leave it moved.
    std::filesystem::remove(export_dir);
    std::filesystem::rename(export_dir.string() + ".moved", export_dir);
    EXPECT_TRUE(w.status().startsWith(QStringLiteral("PDF error: "))) << w.status().toStdString();
    EXPECT_EQ(w.window->status_bar->level(), QStringLiteral("error"));
    // The export row is still there after the failure.
    EXPECT_NE(p->panel("export"), nullptr);
}

TEST_F(IntelligenceFixture, ClosingTheWindowEndsTheExtraLookupsAtOnce) {
    // The SEO service would answer only after a minute.
    web.set("/api/v1.0/getPageRank",
            {200, "{}", "application/json", std::chrono::milliseconds(60000)});
    IntelligencePage* p = page();
    p->entry()->setText(QStringLiteral("example.com"));
    p->analyze();
    // Waits until the SEO request has reached the server, so the window closes while that lookup
    // is still waiting on its 60000 ms delay.
    ASSERT_TRUE(dq_test::wait_until(
        [&] {
            for (const auto& request : web.requests())
                if (request.path == "/api/v1.0/getPageRank") return true;
            return false;
        },
        15000));
    // Destroying the window must stop the page's pending lookups.
    w.window.reset();
    // Well within the page's own time limit of ten seconds.
    EXPECT_TRUE(tasks().shutdown(std::chrono::milliseconds(3000)));
    // Lets queued events from the closed window run before the next test.
    dq_test::pump();
}

class IntelligenceInLanguage : public IntelligenceFixture,
                               public ::testing::WithParamInterface<const char*> {
protected:
    // GetParam() supplies the language code handed to the fixture, so the window is built in that
    // language.
    IntelligenceInLanguage() : IntelligenceFixture(GetParam()) {}
};

TEST_P(IntelligenceInLanguage, AtTheWindowsLeastSizeNothingRunsPastThePageAndValuesKeepTheirOrder) {
    // The least size the window takes on a screen of 1024x640 or more.
    w.window->resize(960, 600);
    dq_test::pump();
    IntelligencePage* p = analyze(QStringLiteral("example.com"));
    dq_test::pump();
    // The page's content sits in a scroll area, and positions are measured in its viewport's
    // coordinates.
    auto* scroll = p->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* viewport = scroll->viewport();
    // Every panel and the Analyze button lie within the page's width: none under
    // the scroll bar, none past the edge.
    std::vector<std::pair<QString, QWidget*>> shown = {
        {QStringLiteral("analyze"), p->analyze_button()}};
    for (const QString& name : {QStringLiteral("registration"), QStringLiteral("valuation"),
                                QStringLiteral("timeline"), QStringLiteral("name_servers")})
        shown.emplace_back(name, p->panel(name));
    for (const auto& [name, widget] : shown) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(widget, nullptr);
        // The widget's left edge in viewport coordinates must be at least 0, and its right edge at
        // most the viewport width.
        const int left = widget->mapTo(viewport, QPoint(0, 0)).x();
        EXPECT_GE(left, 0);
        EXPECT_LE(left + widget->width(), viewport->width());
    }
    // The content itself must not be wider than the viewport, which would make it scroll sideways.
    EXPECT_LE(scroll->widget()->width(), viewport->width());

    // The registrar keeps its trailing period in Arabic: its value is isolated.
    QLabel* registrar = nullptr;
    for (QLabel* label : p->panel(QStringLiteral("registration"))->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("Example Registrar"))) registrar = label;
    ASSERT_NE(registrar, nullptr);
    // The same isolated() expectation holds for both languages the suite runs.
    EXPECT_EQ(registrar->text(), isolated(QStringLiteral("Example Registrar, Inc.")));
}

// Runs the layout test once in English and once in Arabic.
INSTANTIATE_TEST_SUITE_P(Languages, IntelligenceInLanguage, ::testing::Values("en", "ar"));
