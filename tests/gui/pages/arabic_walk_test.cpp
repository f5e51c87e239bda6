// Every page in Arabic after its main flow: no text the window shows is an
// English text of the catalogue (filled or not), and Qt's own buttons read Arabic.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/i18n/i18n.hpp"
#include "core/intelligence/expired_scanner.hpp"
#include "core/portfolio/watchlist.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/no_wait_clock.hpp"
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
#include "gui/shell/toast.hpp"
#include "gui/words.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// An English text as a pattern: each {placeholder} stands for any filling. Texts
// with fewer than two letters outside their placeholders ("{count}d") say nothing.
std::optional<QRegularExpression> english_pattern(std::string_view text) {
    // A string_view need not be null-terminated, so its length is passed explicitly.
    const QString english = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Matches lower-case names with underscores in braces. It is static, so it is compiled once.
    static const QRegularExpression placeholder(QStringLiteral("\\{[a-z_]+\\}"));
    QString bare = english;
    bare.remove(placeholder);
    // Letters are counted after the placeholders are removed. "{count}d" leaves the single "d", so
    // it yields no pattern.
    if (bare.count(QRegularExpression(QStringLiteral("[A-Za-z]"))) < 2) return std::nullopt;
    QString pattern;
    qsizetype from = 0;
    // Literal runs between placeholders are escaped, and each placeholder becomes ".+", which
    // needs at least one character. For example, "Removed {domain}" becomes the escaped "Removed "
    // followed by .+, which matches "Removed owned.com".
    for (auto it = placeholder.globalMatch(english); it.hasNext();) {
        const auto match = it.next();
        pattern += QRegularExpression::escape(english.mid(from, match.capturedStart() - from)) +
                   QStringLiteral(".+");
        from = match.capturedEnd();
    }
    pattern += QRegularExpression::escape(english.mid(from));
    // The \A and \z anchors make the whole shown text match, not a part of it.
    // DotMatchesEverything lets a filling span line breaks.
    return QRegularExpression(QStringLiteral("\\A") + pattern + QStringLiteral("\\z"),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The English texts and counted forms whose Arabic differs.
const std::vector<QRegularExpression>& english_texts() {
    // Built on first use and kept for the process, since the catalogue is read-only here.
    static const std::vector<QRegularExpression> all = [] {
        std::vector<QRegularExpression> out;
        // Rows with identical English and Arabic are left out; they would otherwise flag correct
        // Arabic screens.
        for (const auto& row : i18n::catalogue())
            if (row.en != row.ar)
                if (auto pattern = english_pattern(row.en)) out.push_back(*pattern);
        // Every English plural form is added, without comparing it to an Arabic form.
        for (const auto& row : i18n::plural_catalogue())
            for (auto form : row.en)
                if (auto pattern = english_pattern(form)) out.push_back(*pattern);
        return out;
    }();
    return all;
}

// Every text the open windows show: labels, buttons, placeholders, menu items,
// table cells and headers, tool tips and window titles.
QStringList shown_texts() {
    QStringList out;
    const auto tip = [&out](const QWidget* w) {
        if (!w->toolTip().isEmpty()) out << w->toolTip();
    };
    // Only visible top-level windows count, so hidden dialogs and closed windows report nothing.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        out << top->windowTitle();
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        // The top-level widget itself is added so that its own tooltip, label or button text is
        // read too.
        widgets.prepend(top);
        for (QWidget* w : widgets) {
            tip(w);
            if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
            if (auto* line = qobject_cast<QLineEdit*>(w)) out << line->placeholderText();
            if (auto* box = qobject_cast<QPlainTextEdit*>(w)) out << box->placeholderText();
            if (auto* menu = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < menu->count(); ++i) out << menu->itemText(i);
            // For item views, this reads each column header and the display and tooltip text of
            // every cell the model holds, including cells scrolled out of view.
            if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
                const QAbstractItemModel* model = view->model();
                for (int c = 0; c < model->columnCount(); ++c) {
                    out << model->headerData(c, Qt::Horizontal).toString();
                    for (int r = 0; r < model->rowCount(); ++r)
                        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                            out << model->index(r, c).data(role).toString();
                }
            }
        }
    }
    // Drops empty entries: most widgets contribute a blank tooltip, placeholder or header.
    out.removeAll(QString());
    return out;
}

// The shown texts that are English texts of the catalogue (a text that is also
// an Arabic one, the name "Quorvel", stays).
QStringList english_left(const QStringList& texts) {
    // The exact Arabic texts, built once. A shown text equal to one of them is accepted even if an
    // English pattern would also match it.
    static const QSet<QString> arabic = [] {
        QSet<QString> out;
        for (const auto& row : i18n::catalogue())
            out.insert(QString::fromUtf8(row.ar.data(), qsizetype(row.ar.size())));
        return out;
    }();
    QStringList found;
    for (const QString& shown : texts) {
        if (arabic.contains(shown)) continue;
        // Isolates around names are formatting, not text.
        QString plain = shown;
        // Removes the Unicode directional isolate marks U+2066 to U+2069, so a filled name wrapped
        // in them still matches an English pattern.
        plain.remove(QChar(0x2066))
            .remove(QChar(0x2067))
            .remove(QChar(0x2068))
            .remove(QChar(0x2069));
        // The trimmed plain text is matched, but the original shown string is recorded. The first
        // matching pattern ends the search for that text.
        for (const auto& pattern : english_texts())
            if (pattern.match(plain.trimmed()).hasMatch()) {
                found << shown;
                break;
            }
    }
    // A text shown by several widgets is reported once.
    found.removeDuplicates();
    return found;
}

class ArabicWalk : public ::testing::Test {
protected:
    // The members are built before this body runs: the fake server first, then the environment
    // variables pointing at it, then the Arabic window. The stored age, availability and expiry
    // are in their English stored form, so the walk also covers their translation on the watchlist
    // page.
    ArabicWalk() {
        // An empty zone list means no blacklist query is made during checks.
        config::settings().DNSBL_ZONES = {};  // no blacklist is asked
        w.whois.reply("example.com", dq_test::REGISTERED_REPLY);
        portfolio::WatchlistManager store;
        store.add_domain(
            "owned.com",
            {.status = "owned", .priority = 2, .tags = "ai, premium", .estimated_value = 2500.0});
        store.add_domain("watched.net", {.status = "watching", .estimated_value = 900.0});
        store.update_domain("owned.com", {{"availability", std::string("registered")},
                                          {"domain_age", std::string("25 years, 3 months")},
                                          {"expiry_date", std::string("2030-08-13")}});
    }

    // The caller must name the page type that matches name; the cast is unchecked.
    template <typename Page>
    Page* open(const char* name) {
        w.window->navigate_to(QString::fromLatin1(name));
        dq_test::pump();
        return static_cast<Page*>(w.window->page(QString::fromLatin1(name)));
    }

    // Fails with every English text the window and its status bar show.
    void expect_arabic(const char* page) {
        // Lets pending repaints, model updates and toasts settle before the texts are collected.
        dq_test::pump(50);
        QStringList texts = shown_texts();
        // The status bar text and each live toast's title and message are checked as well, since
        // they can show outside the page's widgets.
        texts << w.status();
        for (Toast* toast : w.window->toast->live()) texts << toast->title() << toast->message();
        // Joining the offenders into one string makes a failure list every English text at once,
        // tagged with the page name.
        EXPECT_EQ(english_left(texts).join(QStringLiteral(" | ")).toStdString(), "") << page;
    }

    // A clock that never waits, so rate-limited lookups run at once.
    static checker::CheckerOptions no_wait() {
        checker::CheckerOptions options;
        options.clock = std::make_shared<dq_fakes::NoWaitClock>();
        return options;
    }

    // Declared before the ScopedEnv members so that web.url() exists when they are built.
    dq_fakes::FakeWebServer web;  // answers nothing: no SEO figures, no listings
    dq_test::ScopedEnv opr{"DOMAIN_QUORVEL_OPR_URL", web.url()};
    dq_test::ScopedEnv crawl{"DOMAIN_QUORVEL_COMMONCRAWL_URL", web.url()};
    dq_test::ScopedEnv godaddy{"DOMAIN_QUORVEL_GODADDY_URL", web.url()};
    dq_test::ScopedEnv sedo{"DOMAIN_QUORVEL_SEDO_URL", web.url()};
    dq_test::ScopedEnv afternic{"DOMAIN_QUORVEL_AFTERNIC_URL", web.url()};
    // Declared last, so the window is created after every URL variable is set and destroyed before
    // they are restored.
    dq_test::WindowOverFakes w{"ar"};
};

}  // namespace

TEST(ArabicWalkPatterns, FilledEnglishTextsAreRecognisedAndArabicOnesPass) {
    const QStringList shown = {QStringLiteral("Removed owned.com"),
                               QStringLiteral("Checking 3 domains..."),
                               QStringLiteral("1 line refused"),
                               QStringLiteral("تم حذف owned.com"),
                               QStringLiteral("example.com"),
                               QStringLiteral("DNSSEC"),
                               QStringLiteral("Example Registrar, Inc.")};
    // Only the three filled English texts are reported. The Arabic text, the bare domain and the
    // names that match no English pattern pass.
    EXPECT_EQ(english_left(shown), QStringList(shown.mid(0, 3)));
}

TEST_F(ArabicWalk, EveryPageAfterItsMainFlowShowsNoEnglishCatalogueText) {
    // The fixture's window is Arabic, so the layout must be right-to-left before anything else is
    // checked.
    ASSERT_TRUE(i18n::is_rtl());

    auto* dashboard = open<DashboardPage>("dashboard");
    dashboard->entry()->setText(QStringLiteral("example.com"));
    dashboard->quick_check();
    // A long timeout, because the quick check runs a real WHOIS exchange with the fake.
    ASSERT_TRUE(dq_test::wait_until([&] { return dashboard->result_card() != nullptr; }, 15000));
    expect_arabic("dashboard");

    auto* checker = open<CheckerPage>("checker");
    checker->set_checker_options(no_wait());
    checker->single_entry()->setText(QStringLiteral("example.com"));
    checker->check();
    ASSERT_TRUE(dq_test::wait_until([&] { return !checker->running(); }, 15000));
    expect_arabic("checker");

    auto* ideas = open<AISuggestionsPage>("ai_suggest");
    // The AI tab is checked as first shown, before switching to algorithmic mode.
    expect_arabic("ai_suggest (AI tab)");
    ideas->set_mode(QStringLiteral("algo"));
    ideas->algo_keywords()->setText(QStringLiteral("cloud"));
    ideas->generate_algorithmic();
    ASSERT_TRUE(dq_test::wait_until([&] { return !ideas->algo_running(); }, 15000));
    expect_arabic("ai_suggest (algorithmic)");

    auto* intelligence = open<IntelligencePage>("intelligence");
    intelligence->set_checker_options(no_wait());
    intelligence->entry()->setText(QStringLiteral("example.com"));
    intelligence->analyze();
    ASSERT_TRUE(dq_test::wait_until([&] { return !intelligence->running(); }, 20000));
    expect_arabic("intelligence");

    auto* watchlist = open<WatchlistPage>("watchlist");
    watchlist->refresh();
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return !watchlist->busy() && watchlist->table()->model()->rowCount() == 2; }));
    expect_arabic("watchlist");
    watchlist->remove(QStringLiteral("watched.net"));
    // Removal shows an undo toast, and the toast's title and message must be Arabic too.
    ASSERT_TRUE(dq_test::wait_until([&] { return !w.window->toast->live().empty(); }));
    expect_arabic("watchlist (removed, undo toast)");

    auto* compare = open<ComparePage>("compare");
    // Two names, comma-separated, must give two ranking rows.
    compare->entry()->setText(QStringLiteral("example.com, cloudly.io"));
    compare->add_from_entry();
    compare->compare();
    ASSERT_TRUE(
        dq_test::wait_until([&] { return compare->ranking_table()->model()->rowCount() == 2; }));
    expect_arabic("compare");

    auto* analytics = open<AnalyticsPage>("analytics");
    ASSERT_TRUE(dq_test::wait_until([&] { return analytics->loads_shown() > 0; }));
    expect_arabic("analytics");

    auto* expired = open<ExpiredScannerPage>("expired_scanner");
    // Replaces the scan with one that returns a single fixed domain, so the results table has
    // known content without any network.
    expired->set_scan([](const ExpiredScanFilters&) {
        intelligence::ExpiredDomain d;
        // Comma-separated assignments set the fields of the single result.
        d.domain = "cloudly.io", d.tld = ".io", d.length = 7, d.estimated_value = 1200.0,
        d.source = "watchlist";
        return std::vector<intelligence::ExpiredDomain>{d};
    });
    expired->keywords_entry()->setText(QStringLiteral("cloud"));
    expired->scan();
    ASSERT_TRUE(dq_test::wait_until([&] { return !expired->scanning(); }));
    expect_arabic("expired_scanner");

    auto* brand = open<BrandMonitorPage>("brand_monitor");
    // Unchecking availability means no WHOIS lookups run for the variants.
    brand->availability_box()->setChecked(false);
    brand->brand_entry()->setText(QStringLiteral("acme"));
    brand->monitor();
    ASSERT_TRUE(dq_test::wait_until([&] { return !brand->running(); }));
    expect_arabic("brand_monitor");

    auto* settings = open<SettingsPage>("settings");
    // A non-numeric day count, so that saving shows its message and the message is checked for
    // English.
    settings->warn_days_entry()->setText(QStringLiteral("soon"));
    settings->save_notifications();
    expect_arabic("settings");
}

TEST(QtTexts, AMessageBoxReadsArabicWithQtsOwnTranslation) {
    const QString file = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                             .filePath(QStringLiteral("qtbase_ar.qm"));
    // Skips, rather than fails, when Qt's Arabic translation is not installed.
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << file.toStdString()
                     << " is missing: scripts/setup.sh installs qt6-translations-l10n";
    dq_test::GuiHome home("ar");
    ASSERT_TRUE(load_qt_texts());
    QMessageBox box(QMessageBox::Question, QStringLiteral("-"), QStringLiteral("-"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    // Each standard button's text, with its & mnemonic markers removed, must contain a letter in
    // the Arabic range U+0621 to U+064A.
    for (auto which : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No}) {
        const QString label = box.button(which)->text().remove(QLatin1Char('&'));
        EXPECT_TRUE(label.contains(QRegularExpression(QStringLiteral("[\\x{0621}-\\x{064A}]"))))
            << label.toStdString();
    }
    // Back in English, Qt's texts are its own English ones again.
    domain_quorvel::i18n::set_language("en");
    // After switching languages, the Qt texts must be loaded again before a new message box takes
    // English labels.
    ASSERT_TRUE(load_qt_texts());
    QMessageBox english(QMessageBox::Question, QStringLiteral("-"), QStringLiteral("-"),
                        QMessageBox::Cancel);
    EXPECT_EQ(english.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancel"));
}

TEST(Words, AgesAndAnswersReadInTheCurrentLanguage) {
    struct Case {
        const char* language;
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"en", "25 years, 3 months", "25 years, 3 months"},
        {"en", "1 year, 1 month", "1 year, 1 month"},
        {"ar", "25 years, 3 months", "25 سنة و3 أشهر"},
        {"ar", "2 years, 1 month", "سنتان وشهر واحد"},
        {"ar", "12 days", "12 يومًا"},
        {"ar", "less than a day", "أقل من يوم"},
        {"ar", "N/A", "غير متوفر"},
        {"ar", "", ""},                        // nothing stored yet
        {"ar", "soon, maybe", "soon, maybe"},  // another shape is shown as stored
    };
    for (const auto& c : cases) {
        // The language is set before each case, so the cases can alternate languages freely.
        domain_quorvel::i18n::set_language(c.language);
        EXPECT_EQ(stored_age_text(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown))
            << c.stored;
    }
    // A new age is worded the way the stored ones are.
    domain_quorvel::i18n::set_language("ar");
    EXPECT_EQ(age_text(9226), QStringLiteral("25 سنة و3 أشهر"));  // 25 * 365 + 3 * 30 + 11
    EXPECT_EQ(age_text(0), QStringLiteral("أقل من يوم"));
    EXPECT_EQ(availability_text(QStringLiteral("registered")), QStringLiteral("مسجل"));
    // An availability word with no translation is shown unchanged.
    EXPECT_EQ(availability_text(QStringLiteral("pending")), QStringLiteral("pending"));
    domain_quorvel::i18n::set_language("en");
    EXPECT_EQ(age_text(9226), QStringLiteral("25 years, 3 months"));
}
