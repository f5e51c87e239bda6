// Renders the window with realistic content into PNG files, for the README and
// for looking at each page in both languages, at the smallest window size the
// pages are laid out for (1024x640), at 100 % or 200 % scale:
//   dq_screenshot_tour <out-dir> <en|ar> [1|2]
// It runs on the offscreen platform against a WHOIS server of its own on
// loopback, in a fresh data directory (DOMAIN_QUORVEL_HOME, set by the script).
// What a page hides at that size (cut off, clipped) is told on stderr.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QTest>

#include <cstdio>
#include <string>

#include <QDate>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include "core/foundation/config.hpp"
#include "core/intelligence/dns_resolver.hpp"
#include "core/portfolio/analytics.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/portfolio/whois_tracker.hpp"
#include "core/valuation/estimator.hpp"
#include "fakes/fake_dns_server.hpp"
#include "fakes/fake_llm_server.hpp"
#include "fakes/fake_update_server.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "fakes/no_wait_clock.hpp"
#include "gui/app.hpp"
#include "gui/long_run.hpp"
#include "gui/pages/ai_suggestions_page.hpp"
#include "gui/pages/analytics_page.hpp"
#include "gui/pages/brand_monitor_page.hpp"
#include "gui/pages/checker_page.hpp"
#include "gui/pages/compare_page.hpp"
#include "gui/pages/dashboard.hpp"
#include "gui/pages/expired_scanner_page.hpp"
#include "gui/pages/intelligence_page.hpp"
#include "gui/pages/settings_page.hpp"
#include "gui/pages/watchlist_page.hpp"
#include "gui/shell/alerts.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/shell/toast.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/edit_domain_dialog.hpp"
#include "gui/widgets/bulk_dialog.hpp"
#include "gui/widgets/flip_panel.hpp"
#include "layout_audit.hpp"

namespace gui = domain_quorvel::gui;

namespace {

const char* const REGISTERED =
    "Domain Name: %s\r\n"
    "Registrar: NameCheap, Inc.\r\n"
    "Creation Date: 2011-03-22T18:04:11Z\r\n"
    "Registry Expiry Date: 2027-03-22T18:04:11Z\r\n";

std::string registered(const std::string& name) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, REGISTERED, name.c_str());
    return buffer;
}

QString out_dir;
QString language;
gui::DomainQuorvelApp* shown_window = nullptr;

void save(const QImage& image, const QString& name) {
    const QString path = out_dir + QLatin1Char('/') + name + QLatin1Char('-') + language + QStringLiteral(".png");
    image.save(path);
    std::printf("%s\n", qPrintable(path));
    if (shown_window && shown_window->current_page())
        for (const QString& problem : dq_test::hidden_content(shown_window->current_page()))
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(problem));
}

bool wait_until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

// The window with `dialog` over it, centred, the window dimmed behind it.
QImage with_dialog(QWidget* window, QWidget* dialog) {
    QImage shot = window->grab().toImage();
    QPainter painter(&shot);
    painter.fillRect(shot.rect(), QColor(0, 0, 0, 110));
    const QImage over = dialog->grab().toImage();
    painter.drawImage((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
    return shot;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: dq_screenshot_tour <out-dir> <en|ar> [1|2]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // At 200 % every picture has twice the pixels each way, drawn sharp, not scaled up.
    qputenv("QT_SCALE_FACTOR", argc == 4 ? argv[3] : "1");
    out_dir = QString::fromLocal8Bit(argv[1]);
    language = QString::fromLocal8Bit(argv[2]);

    dq_fakes::FakeWhoisServer whois;
    whois.set_default_reply("No match for domain.\r\n");
    for (const char* name : {"quorvel.com", "atlas.io", "getbrand.net"}) whois.reply(name, registered(name));
    whois.reply("novaroute.com", "");  // the server hangs up: an error card
    whois.set_delay(std::chrono::milliseconds(30));
    qputenv("DOMAIN_QUORVEL_WHOIS_SERVER", QByteArray::fromStdString(whois.address()));
    // The brand monitor's look-alikes resolve here: a few delegated, one that takes mail.
    dq_fakes::FakeDnsServer dns;
    dns.delegate("quorvel.net", {"ns1.parkhost.net", "ns2.parkhost.net"}, {"192.0.2.40"},
                 {{10, "mx.parkhost.net"}});
    dns.delegate("qu0rvel.com", {"ns1.parkhost.net"}, {"192.0.2.41", "192.0.2.42"});
    for (const char* name :
         {"quorvel.com", "quorvel.io", "quorvel.ai", "quoorvel.com", "quuorvel.net"})
        dns.delegate(name, {"ns1.parkhost.net"}, {"192.0.2.44"});
    dns.delegate("quorrvel.com", {"ns1.parkhost.net"});
    dns.delegate("quovrel.com", {"ns1.parkhost.net"}, {"192.0.2.43"}, {{10, "mail.quovrel.com"}});
    qputenv("DOMAIN_QUORVEL_DNS_SERVER", QByteArray::fromStdString(dns.address()));
    qputenv("DOMAIN_QUORVEL_RDAP_URL", "http://127.0.0.1:9/domain/{domain}");
    qputenv("DOMAIN_QUORVEL_LANGUAGE", argv[2]);
    domain_quorvel::config::initialize();
    domain_quorvel::config::ensure_dirs();
    domain_quorvel::config::init_language();
    {
        domain_quorvel::portfolio::WatchlistManager store;
        const std::pair<const char*, double> seeds[] = {
            {"nimbus.ai", 2450}, {"cartwheel.com", 1890}, {"pixelforge.io", 760}, {"tidy.ai", 3120}, {"orbitpay.com", 980}};
        for (const auto& [name, value] : seeds) {
            domain_quorvel::portfolio::AddOptions options;
            options.estimated_value = value;
            store.add_domain(name, options);
        }
    }

    QApplication app(argc, argv);
    domain_quorvel::gui::style_application(app);

    gui::DomainQuorvelApp window(gui::AppOptions{.start_checks = false});
    window.resize(1024, 640);
    window.show();
    shown_window = &window;
    QTest::qWait(200);

    // The dashboard after a quick check.
    auto* dashboard = static_cast<gui::DashboardPage*>(window.page(QStringLiteral("dashboard")));
    dashboard->entry()->setText(QStringLiteral("quorvelhq"));
    dashboard->quick_check();
    wait_until([&] { return dashboard->check_button()->isEnabled() && dashboard->result_card(); });
    QTest::qWait(100);
    save(window.grab().toImage(), QStringLiteral("dashboard"));

    // The checker after a five-name batch.
    window.navigate_to(QStringLiteral("checker"));
    auto* checker = static_cast<gui::CheckerPage*>(window.page(QStringLiteral("checker")));
    checker->set_mode(QStringLiteral("batch"));
    checker->batch_text()->setPlainText(
        QStringLiteral("quorvel.com\nbrightlane.ai\natlas.io\nnovaroute.com\ngetbrand.net"));
    checker->check();
    wait_until([&] { return !checker->running(); });
    QTest::qWait(100);
    save(window.grab().toImage(), QStringLiteral("checker"));

    // A long batch stopped once the registries' first burst has answered: the
    // rest would wait for the WHOIS pace.
    QString long_batch;
    for (const char* stem : {"lumen", "quill", "harbor", "sprig", "vanta"})
        for (const char* tld : {"com", "io", "ai", "net", "org"})
            long_batch += QStringLiteral("%1.%2\n").arg(QLatin1String(stem), QLatin1String(tld));
    checker->batch_text()->setPlainText(long_batch);
    checker->check();
    wait_until([&] { return checker->cards().size() >= 10; });
    checker->check_button()->click();
    wait_until([&] { return !checker->running(); });
    QTest::qWait(100);
    save(window.grab().toImage(), QStringLiteral("checker-stopped"));

    // A portfolio alert.
    gui::AlertFindings findings;
    findings.expiring.push_back({"tidy.ai", "2026-12-10", -5, "expired", "watching"});
    findings.dropped.push_back("orbitpay.com");
    for (const auto& alert : gui::alert_toasts(findings, 30))
        window.toast->show(alert.title, alert.message, alert.level, alert.display_ms);
    QTest::qWait(150);
    save(window.grab().toImage(), QStringLiteral("toast"));

    // The add-to-watchlist dialog.
    auto* dialog = new gui::AddToWatchlistDialog(&window, QStringLiteral("brightlane.ai"));
    dialog->tags_entry()->setText(QStringLiteral("ai, brand"));
    dialog->notes_entry()->setText(QStringLiteral("Short, brandable; check the .com too"));
    dialog->show();
    QTest::qWait(150);
    save(with_dialog(&window, dialog), QStringLiteral("add-dialog"));
    dialog->close();
    QTest::qWait(50);

    // The bulk appraisal dialog with its results.
    auto* bulk = new gui::BulkAppraisalDialog(&window);
    bulk->text_area()->setPlainText(QStringLiteral(
        "nimbus.ai, cartwheel.com, pixelforge.io\ntidy.ai\nquantumledger.net\nbuy-cheap-stuff-online.org\nzeta.io"));
    bulk->show();
    bulk->appraise();
    wait_until([&] { return !bulk->run_control()->running(); });
    QTest::qWait(150);
    save(with_dialog(&window, bulk), QStringLiteral("bulk-dialog"));
    bulk->close();
    QTest::qWait(50);

    // The flip calculator, as the watchlist shows it in a small window.
    QWidget holder;
    holder.setAttribute(Qt::WA_StyledBackground, true);
    gui::style_only(&holder, QStringLiteral("background: %1;").arg(gui::qs(gui::theme::BG_SURFACE)));
    auto* holder_column = new QVBoxLayout(&holder);
    holder_column->setContentsMargins(gui::theme::PAD_LG, gui::theme::PAD_LG, gui::theme::PAD_LG, gui::theme::PAD_LG);
    const double value = domain_quorvel::valuation::DomainEstimator().score_domain("nimbus.ai").estimated_value_usd;
    auto* flip = new gui::FlipCalculatorPanel(&holder, QStringLiteral("nimbus.ai"), value);
    holder_column->addWidget(flip);
    holder.resize(460, 320);
    holder.show();
    flip->price_entry()->setText(QStringLiteral("$1,250"));
    flip->calculate();
    QTest::qWait(150);
    holder.adjustSize();
    save(with_dialog(&window, &holder), QStringLiteral("flip-panel"));
    // The compare page after ranking five names.
    {
        for (auto* shown : window.findChildren<gui::Toast*>()) shown->dismiss();
        window.navigate_to(QStringLiteral("compare"));
        auto* compare = static_cast<gui::ComparePage*>(window.page(QStringLiteral("compare")));
        compare->entry()->setText(QStringLiteral("nimbus.ai, cartwheel.com pixelforge.io"));
        compare->add_from_entry();
        compare->entry()->setText(QStringLiteral("tidy.ai, quantumledger.net"));
        compare->add_from_entry();
        compare->compare();
        QTest::qWait(150);
        save(window.grab().toImage(), QStringLiteral("compare"));
    }

    // The expired scanner after a scan of a listing site on loopback.
    {
        dq_fakes::FakeWebServer listing;
        std::string rows;
        for (const char* name : {"cloudnest.com", "brightpixel.io", "datavault.ai", "swiftcart.com", "greenleaf.net",
                                 "nomadstay.com", "quantumbyte.io", "urbanbrew.co", "pixelmint.ai", "tidyhome.org",
                                 "solarpeak.net", "codeharbor.dev", "mintflow.io", "lunarlabs.ai", "fastlane.com"})
            rows += std::string("<tr><td class=\"field_domain\"><a href=\"#\">") + name + "</a></td></tr>\n";
        listing.set("/domain-name-search/", {200, "<table>" + rows + "</table>"});
        domain_quorvel::config::settings().EXPIRED_URL = listing.url();
        for (gui::Toast* toast : window.toast->live()) toast->dismiss();
        window.status_bar->set_status(gui::text("status_bar.ready"));
        window.navigate_to(QStringLiteral("expired_scanner"));
        auto* expired = static_cast<gui::ExpiredScannerPage*>(window.page(QStringLiteral("expired_scanner")));
        expired->scan();
        wait_until([&] { return !expired->scanning(); });
        QTest::qWait(400);
        save(window.grab().toImage(), QStringLiteral("expired_scanner"));
    }

    // The AI suggestions page: a run with availability checked, then the algorithmic tab.
    {
        dq_fakes::FakeLlmServer claude(dq_fakes::FakeLlmServer::Vendor::Anthropic);
        auto& settings = domain_quorvel::config::settings();
        settings.AI_PROVIDER = "claude";
        settings.ANTHROPIC_API_KEY = "sk-ant-screenshot";
        settings.ANTHROPIC_BASE_URL = claude.base_url();
        whois.reply("cloudnest.com", registered("cloudnest.com"));
        whois.reply("hostwise.io", registered("hostwise.io"));
        claude.push(claude.reply(
            R"([{"domain": "cloudnest.com", "reasoning": "Warm, familiar image of a safe home for data in the cloud."},)"
            R"( {"domain": "hostwise.io", "reasoning": "Signals expert hosting; .io reads as developer-friendly."},)"
            R"( {"domain": "nimbly.ai", "reasoning": "Suggests speed and lightness, with an AI extension."},)"
            R"( {"domain": "autohost.com", "reasoning": "Plainly says automated hosting; easy to spell and say."},)"
            R"( {"domain": "stratora.com", "reasoning": "A coined name from stratus and aura: unique and brandable."},)"
            R"( {"domain": "deployly.io", "reasoning": "A playful verb-brand for one-click deployment."}])"));
        for (gui::Toast* shown : window.toast->live()) shown->dismiss();  // the alert's toasts
        window.navigate_to(QStringLiteral("ai_suggest"));
        auto* ai = static_cast<gui::AISuggestionsPage*>(window.page(QStringLiteral("ai_suggest")));
        ai->ai_keywords()->setText(QStringLiteral("ai, hosting, cloud, automation"));
        ai->industry_menu()->setCurrentText(QStringLiteral("SaaS"));
        ai->style_menu()->setCurrentText(QStringLiteral("Brandable"));
        ai->count_slider()->setValue(6);
        ai->check_box()->setChecked(true);
        ai->generate_ai();
        wait_until([&] { return !ai->ai_running(); });
        QTest::qWait(150);
        save(window.grab().toImage(), QStringLiteral("ai_suggest"));

        ai->set_mode(QStringLiteral("algo"));
        ai->algo_keywords()->setText(QStringLiteral("cloud, data"));
        ai->algo_style_menu()->setCurrentText(QStringLiteral("portmanteau"));
        ai->generate_algorithmic();
        wait_until([&] { return !ai->algo_running(); });
        QTest::qWait(150);
        save(window.grab().toImage(), QStringLiteral("ai_suggest-algo"));
    }

    // The brand monitor after a wide run with look-up and DNS resolving: a few
    // look-alikes taken, the rest free, past the 30 closest or without a DNS
    // answer. The rate limits' waits pass at once here.
    {
        for (const char* name :
             {"quorvel.net", "quorvel.io", "quorvel.ai", "quoorvel.com", "quuorvel.net", "quorrvel.com"})
            whois.reply(name, registered(name));
        for (gui::Toast* toast : window.toast->live()) toast->dismiss();
        window.navigate_to(QStringLiteral("brand_monitor"));
        auto* brand = static_cast<gui::BrandMonitorPage*>(window.page(QStringLiteral("brand_monitor")));
        domain_quorvel::checker::CheckerOptions options;
        options.clock = std::make_shared<dq_fakes::NoWaitClock>();
        brand->set_checker_options(options);
        brand->brand_entry()->setText(QStringLiteral("quorvel"));
        brand->wide_box()->setChecked(true);
        brand->resolve_box()->setChecked(true);
        brand->monitor();
        wait_until([&] { return !brand->running(); });
        QTest::qWait(150);
        save(window.grab().toImage(), QStringLiteral("brand_monitor"));
    }
    // Analytics over a portfolio of about forty names, bought over some weeks
    // (a value snapshot after each purchase round), with expiry dates ahead.
    {
        namespace portfolio = domain_quorvel::portfolio;
        struct Seed {
            const char* name;
            const char* status;
            double value, paid, sold;
            int expires_in;  // days from today
        };
        const Seed rounds[][7] = {
            {{"brightledger.com", "owned", 4200, 850, 0, 5}, {"cloudnest.io", "owned", 1800, 320, 0, 12},
             {"mintpath.ai", "owned", 2600, 410, 0, 140}, {"harborly.com", "watching", 950, 0, 0, 26},
             {"solarloop.net", "owned", 700, 95, 0, 210}, {"quillstack.dev", "to_buy", 480, 0, 0, 61},
             {"vantapay.com", "owned", 3900, 1200, 0, 3}},
            {{"tidyframe.co", "watching", 620, 0, 0, 330}, {"lumenbay.io", "owned", 1500, 260, 0, 19},
             {"orbitcart.com", "sold", 0, 400, 2900, 400}, {"greenmesa.org", "watching", 380, 0, 0, 95},
             {"pixelharbor.ai", "owned", 2100, 300, 0, 44}, {"nomadroute.com", "to_buy", 1350, 0, 0, 150},
             {"datafjord.io", "owned", 980, 140, 0, 8}},
            {{"swiftmint.com", "owned", 2750, 600, 0, 75}, {"cobaltcraft.net", "expired", 0, 60, 0, -2},
             {"zenquarry.com", "watching", 540, 0, 0, 260}, {"hivelane.ai", "owned", 1900, 210, 0, 33},
             {"rivetly.io", "sold", 0, 150, 1200, 500}, {"amberforge.com", "owned", 3300, 900, 0, 180},
             {"northkite.co", "to_buy", 760, 0, 0, 28}},
            {{"plumline.com", "owned", 1150, 180, 0, 365}, {"velvetops.io", "watching", 430, 0, 0, 120},
             {"cedarstack.dev", "owned", 690, 90, 0, 55}, {"brisklabs.ai", "owned", 2400, 350, 0, 14},
             {"tallyroom.com", "watching", 870, 0, 0, 230}, {"emberline.net", "owned", 520, 70, 0, 300},
             {"quayside.io", "sold", 0, 220, 1650, 420}},
            {{"fableforge.com", "owned", 3600, 1100, 0, 90}, {"softmeadow.co", "watching", 310, 0, 0, 200},
             {"jetharbor.ai", "to_buy", 1700, 0, 0, 47}, {"copperleaf.org", "owned", 450, 60, 0, 275},
             {"granitepay.com", "owned", 2900, 700, 0, 160}, {"wispcloud.io", "watching", 590, 0, 0, 38},
             {"kelpwave.net", "owned", 400, 55, 0, 350}},
        };
        const auto today = std::chrono::system_clock::now();
        int round_number = 0;
        for (const auto& round : rounds) {
            {
                portfolio::WatchlistManager store;
                for (const Seed& seed : round) {
                    portfolio::AddOptions options;
                    options.status = seed.status;
                    options.estimated_value = seed.value;
                    options.expiry_date =
                        QDate::currentDate().addDays(seed.expires_in).toString(Qt::ISODate).toStdString();
                    store.add_domain(seed.name, options);
                    store.update_domain(seed.name, {{"purchase_price", seed.paid}, {"sale_price", seed.sold}});
                }
                store.close();
            }
            const auto taken = today - std::chrono::hours(24 * 7 * (5 - round_number++));
            portfolio::PortfolioAnalytics history(std::nullopt, [taken] { return taken; });
            history.record_snapshot();
            history.close();
        }
        for (gui::Toast* toast : window.toast->live()) toast->dismiss();
        window.status_bar->set_status(gui::text("status_bar.ready"));
        auto* analytics = static_cast<gui::AnalyticsPage*>(window.page(QStringLiteral("analytics")));
        const int shown = analytics->loads_shown();
        window.navigate_to(QStringLiteral("analytics"));
        wait_until([&] { return analytics->loads_shown() > shown; });
        QTest::qWait(150);
        save(window.grab().toImage(), QStringLiteral("analytics"));
    }

    // The intelligence page for a well-known registered name: SEO and marketplace
    // sites on loopback, blacklist zones answered by a fake resolver, and a few
    // recorded WHOIS snapshots.
    {
        const char* const google =
            "Domain Name: GOOGLE.COM\r\n"
            "Registrar: MarkMonitor Inc.\r\n"
            "Registrar URL: http://www.markmonitor.com\r\n"
            "Updated Date: 2019-09-09T15:39:04Z\r\n"
            "Creation Date: 1997-09-15T04:00:00Z\r\n"
            "Registry Expiry Date: 2028-09-14T04:00:00Z\r\n"
            "Domain Status: clientDeleteProhibited https://icann.org/epp#clientDeleteProhibited\r\n"
            "Domain Status: clientTransferProhibited https://icann.org/epp#clientTransferProhibited\r\n"
            "Domain Status: clientUpdateProhibited https://icann.org/epp#clientUpdateProhibited\r\n"
            "Domain Status: serverDeleteProhibited https://icann.org/epp#serverDeleteProhibited\r\n"
            "Name Server: NS1.GOOGLE.COM\r\n"
            "Name Server: NS2.GOOGLE.COM\r\n"
            "Name Server: NS3.GOOGLE.COM\r\n"
            "Name Server: NS4.GOOGLE.COM\r\n"
            "DNSSEC: unsigned\r\n";
        whois.reply("google.com", google);
        struct UnlistedEverywhere : domain_quorvel::intelligence::Resolver {
            std::vector<domain_quorvel::intelligence::Ipv4Address> resolve_ipv4(const std::string&) const override {
                throw domain_quorvel::intelligence::DnsError("Name or service not known");
            }
        };
        domain_quorvel::intelligence::set_default_resolver(std::make_shared<UnlistedEverywhere>());
        dq_fakes::FakeWebServer sites;
        sites.set("/api/v1.0/getPageRank",
                  {200, R"({"status_code":200,"response":[{"status_code":200,"page_rank_decimal":10}]})",
                   "application/json"});
        sites.set("/domainsearch/find", {200, R"({"listPrice": 250000000.00})"});
        sites.set("/search/details/", {200, R"({"price": "$180,000,000"})"});
        auto& settings = domain_quorvel::config::settings();
        settings.OPR_URL = settings.COMMONCRAWL_URL = settings.GODADDY_URL = settings.SEDO_URL = settings.AFTERNIC_URL =
            sites.url();
        {
            std::int64_t at = 1'735'689'600;  // 2025-01-01
            domain_quorvel::portfolio::WhoisTracker tracker(std::nullopt, [&at] {
                return std::chrono::system_clock::time_point(std::chrono::seconds(at += 86400 * 31));
            });
            tracker.record_snapshot("google.com", {{"registrar", "MarkMonitor Inc."}, {"expiry_date", "2028-09-13"}});
            tracker.record_snapshot("google.com", {{"registrar", "MarkMonitor Inc."}, {"expiry_date", "2028-09-14"}});
        }
        for (gui::Toast* toast : window.toast->live()) toast->dismiss();
        window.navigate_to(QStringLiteral("intelligence"));
        auto* intelligence = static_cast<gui::IntelligencePage*>(window.page(QStringLiteral("intelligence")));
        domain_quorvel::checker::CheckerOptions options;
        options.clock = std::make_shared<dq_fakes::NoWaitClock>();
        intelligence->set_checker_options(options);
        intelligence->entry()->setText(QStringLiteral("google.com"));
        intelligence->analyze();
        wait_until([&] { return !intelligence->running(); });
        QTest::qWait(150);
        save(window.grab().toImage(), QStringLiteral("intelligence"));
        domain_quorvel::intelligence::set_default_resolver(nullptr);
    }

    // Settings after a check that found an update, scrolled to the update card;
    // the two service keys typed in, masked.
    {
        dq_fakes::FakeUpdateServer updates;
        updates.set_manifest(200, R"({"version": "1.2.0", "size_mb": 48.6, "download_url": ")" +
                                      updates.archive_url() +
                                      R"(", "release_notes": "Faster WHOIS look-ups with fewer time-outs.\nWatchlist exports keep tags and notes.\nArabic layout fixes on the analytics page."})");
        domain_quorvel::config::settings().UPDATE_CHECK_URL = updates.manifest_url();
        for (gui::Toast* toast : window.toast->live()) toast->dismiss();
        window.navigate_to(QStringLiteral("settings"));
        auto* settings = static_cast<gui::SettingsPage*>(window.page(QStringLiteral("settings")));
        settings->anthropic_entry()->setText(QStringLiteral("sk-ant-api03-tour-example-key"));
        settings->openai_entry()->setText(QStringLiteral("sk-proj-tour-example-key"));
        settings->check_for_updates();
        wait_until([&] { return settings->update_info()->isVisible(); });
        QTest::qWait(150);
        if (auto* scroll = settings->findChild<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(settings->update_info()->parentWidget()->y() - 16);
        }
        QTest::qWait(100);
        save(window.grab().toImage(), QStringLiteral("settings"));
    }

    // The watchlist: about twenty names with tags, statuses and the outcome of
    // earlier checks, highest priority first.
    {
        namespace pf = domain_quorvel::portfolio;
        struct Seed {
            const char* name; const char* status; int priority; const char* tags; double value;
            const char* availability; const char* age; const char* expiry;
        };
        const Seed seeds[] = {
            {"voltcart.com", "owned", 1, "ecommerce, premium", 5400, "registered", "6 years", "2027-04-18"},
            {"medisync.ai", "to_buy", 1, "ai, health", 3800, "available", "", ""},
            {"lumora.io", "watching", 2, "brand", 1250, "registered", "3 years", "2026-02-09"},
            {"quickdeed.com", "owned", 2, "finance", 2900, "registered", "11 years", "2028-11-30"},
            {"greenloop.net", "watching", 3, "eco, brand", 640, "available", "", ""},
            {"tradepilot.ai", "to_buy", 2, "ai, finance, tools", 4100, "available", "", ""},
            {"stayhub.co", "watching", 4, "travel", 380, "registered", "2 years", "2026-07-01"},
            {"codewave.dev", "watching", 3, "tech", 720, "unknown", "", ""},
            {"fitforge.com", "expired", 5, "health", 0, "error", "", ""},
            {"homenest.io", "sold", 4, "realestate", 1600, "registered", "5 years", "2027-09-12"},
            {"ledgerly.com", "owned", 1, "finance, premium", 8800, "registered", "9 years", "2029-01-05"},
            {"petpal.ai", "watching", 3, "ai, pets", 950, "available", "", ""},
            {"skyroute.net", "watching", 5, "", 210, "", "", ""},
            {"brightbox.io", "to_buy", 3, "brand", 1340, "registered", "4 years", "2026-05-23"},
            {"farmlink.com", "watching", 4, "agri", 560, "registered", "14 years", "2026-12-14"},
        };
        pf::WatchlistManager store;
        for (const Seed& seed : seeds) {
            pf::AddOptions options;
            options.status = seed.status;
            options.priority = seed.priority;
            options.tags = seed.tags;
            options.estimated_value = seed.value;
            options.availability = seed.availability;
            options.domain_age = seed.age;
            options.expiry_date = seed.expiry;
            store.add_domain(seed.name, options);
        }
        store.update_domain("nimbus.ai", {{"tags", std::string("ai, premium")}, {"status", std::string("owned")}});
        store.update_domain("tidy.ai", {{"tags", std::string("ai")}, {"availability", std::string("registered")}});
        store.close();
        for (gui::Toast* toast : window.toast->live()) toast->dismiss();
        auto* watchlist = static_cast<gui::WatchlistPage*>(window.page(QStringLiteral("watchlist")));
        const int before = watchlist->refreshes_done();
        window.status_bar->set_status(QString());
        // Wide enough for every column of the table.
        window.navigate_to(QStringLiteral("watchlist"));
        wait_until([&] { return watchlist->refreshes_done() > before; });
        QTest::qWait(150);
        save(window.grab().toImage(), QStringLiteral("watchlist"));

        // The edit dialog of an owned name, with a price that cannot be read.
        pf::WatchlistManager().update_domain("nimbus.ai", {{"purchase_price", 1250.0}});
        const int edited = watchlist->refreshes_done();
        watchlist->refresh();
        wait_until([&] { return watchlist->refreshes_done() > edited; });
        if (auto* edit = watchlist->open_edit_dialog(QStringLiteral("nimbus.ai"))) {
            edit->sale_entry()->setText(QStringLiteral("4.000,00"));
            edit->save_button()->click();
            QTest::qWait(150);
            save(with_dialog(&window, edit), QStringLiteral("edit-dialog"));
            edit->close();
            QTest::qWait(50);
        }
    }
    return 0;
}
