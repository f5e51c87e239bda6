#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string_view>

#include "core/foundation/config.hpp"
#include "core/generation/ai_suggest.hpp"
#include "fakes/fake_llm_server.hpp"
#include "gui/pages/ai_suggestions_page.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/bulk_dialog.hpp"
#include "gui/widgets/score_bar.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "gui/words.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;
using dq_fakes::FakeLlmServer;

namespace {

constexpr const char* KEY = "sk-ant-gui-test-SECRET";

// Every reading is a minute after the one before, so the WHOIS rate limit never
// has to hold a lookup back.
class LeapingClock : public WaitClock {
public:
    time_point now() const override { return time_point(std::chrono::minutes(readings_.fetch_add(1) + 1)); }
    void wait_for(std::condition_variable&, std::unique_lock<std::mutex>&, duration) const override {}

private:
    mutable std::atomic<long long> readings_{0};
};

// The window over fake WHOIS and the two fake language-model services, with
// the AI page on show and retries that do not wait.
class AiWindow {
public:
    explicit AiWindow(const std::string& language = "en") : w(language) {
        auto& s = config::settings();
        s.AI_PROVIDER = "claude";
        s.ANTHROPIC_API_KEY = KEY;
        s.OPENAI_API_KEY = KEY;
        s.ANTHROPIC_BASE_URL = claude.base_url();
        s.OPENAI_BASE_URL = openai.base_url();
        w.window->navigate_to(QStringLiteral("ai_suggest"));
        page = static_cast<AISuggestionsPage*>(w.window->page(QStringLiteral("ai_suggest")));
        generation::AISuggesterOptions options;
        options.sleep = [](std::chrono::milliseconds) {};
        page->set_suggester_options(options);
        checker::CheckerOptions lookups;
        lookups.clock = std::make_shared<LeapingClock>();
        page->set_checker_options(lookups);
    }

    QString status() const { return w.status(); }
    QString level() const { return w.window->status_bar->level(); }
    bool wait_ai() { return dq_test::wait_until([&] { return !page->ai_running(); }, 15000); }
    bool wait_algo() { return dq_test::wait_until([&] { return !page->algo_running(); }, 15000); }
    // The last request's user prompt.
    std::string prompt(const FakeLlmServer& server) const {
        const auto request = server.requests().back().json();
        return server.port() == claude.port() ? request["messages"][0]["content"].get<std::string>()
                                               : request["messages"][1]["content"].get<std::string>();
    }

    dq_test::WindowOverFakes w;
    FakeLlmServer claude{FakeLlmServer::Vendor::Anthropic};
    FakeLlmServer openai{FakeLlmServer::Vendor::OpenAI};
    AISuggestionsPage* page = nullptr;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void expect_best_first(const std::vector<SuggestionCard*>& cards) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_TRUE(cards[i]->title_text().startsWith(QStringLiteral("%1. ").arg(i + 1))) << cards[i]->title_text().toStdString();
        if (i > 0) { EXPECT_GE(cards[i - 1]->score_bar()->value(), cards[i]->score_bar()->value()); }
    }
}

const char* const THREE_NAMES =
    "Here you go:\n```json\n[{\"domain\": \" HostAI.com \", \"reasoning\": \"Hosting meets <b>AI</b>.\"},\n"
    " {\"domain\": \"aihost.io\", \"reasoning\": \"Short and clear.\"},\n"
    " {\"domain\": \"cloudkeeper.net\"}]\n```";

}  // namespace

TEST(AISuggestionsPage, AiRunGoesFromKeywordsToRankedCards) {
    struct Case {
        const char* provider;
        QString industry, style;
        int slider;     // set on the slider
        int count;      // what the slider yields
        const char* industry_sent;
        const char* style_sent;
    };
    for (const Case& c : {Case{"claude", "Food & Beverage", "Short", 7, 7, "food & beverage", "short"},
                          Case{"openai", "AI / Machine Learning", "Brandable", 31, 30, "ai / machine learning", "brandable"},
                          Case{"claude", "Technology", "Modern", 4, 5, "technology", "modern"}}) {
        SCOPED_TRACE(c.industry.toStdString());
        AiWindow a;
        config::settings().AI_PROVIDER = c.provider;
        FakeLlmServer& server = std::string(c.provider) == "openai" ? a.openai : a.claude;
        server.push(server.reply(THREE_NAMES));
        EXPECT_EQ(a.page->count_caption()->text(), QStringLiteral("Suggestions: 10"));
        a.page->ai_keywords()->setText(QStringLiteral(" ai, hosting ,, "));
        a.page->industry_menu()->setCurrentText(c.industry);
        a.page->style_menu()->setCurrentText(c.style);
        a.page->count_slider()->setValue(c.slider);
        EXPECT_EQ(a.page->count_caption()->text(), QStringLiteral("Suggestions: %1").arg(c.count));

        a.page->generate_ai();
        // While the service is asked, Generate reads Stop.
        EXPECT_TRUE(a.page->ai_generate_button()->isEnabled());
        EXPECT_EQ(a.page->ai_generate_button()->text(), QStringLiteral("Stop"));
        EXPECT_EQ(a.status(), QStringLiteral("Generating AI suggestions (this may take a moment)..."));
        EXPECT_EQ(a.level(), QStringLiteral("active"));
        ASSERT_TRUE(a.wait_ai());

        ASSERT_EQ(server.request_count(), 1u);
        const std::string prompt = a.prompt(server);
        EXPECT_TRUE(contains(prompt, "- Keywords: ai, hosting\n")) << prompt;
        EXPECT_TRUE(contains(prompt, std::string("- Industry/Niche: ") + c.industry_sent + "\n")) << prompt;
        EXPECT_TRUE(contains(prompt, std::string("- Style preference: ") + c.style_sent + "\n")) << prompt;
        EXPECT_TRUE(contains(prompt, "- Number of suggestions: " + std::to_string(c.count))) << prompt;

        EXPECT_TRUE(a.page->ai_generate_button()->isEnabled());
        EXPECT_EQ(a.page->ai_generate_button()->text(), QStringLiteral("Generate Suggestions"));
        EXPECT_EQ(a.status(), QStringLiteral("Generated 3 suggestions"));
        EXPECT_EQ(a.level(), QStringLiteral("success"));
        const auto cards = a.page->ai_cards();
        ASSERT_EQ(cards.size(), 3u);
        expect_best_first(cards);
        std::set<QString> names;
        for (SuggestionCard* card : cards) {
            names.insert(card->domain());
            // Availability was not looked up: no badge, and every name can be bought.
            EXPECT_TRUE(card->badge_text().isEmpty());
            EXPECT_NE(card->buy_button(), nullptr);
            EXPECT_TRUE(card->value_text().startsWith(QStringLiteral("Est. $"))) << card->value_text().toStdString();
            EXPECT_TRUE(card->value_text().contains(QStringLiteral("  |  Investment: "))) << card->value_text().toStdString();
            if (card->domain() == QStringLiteral("hostai.com")) {  // shown as written, never as markup
                EXPECT_EQ(card->reasoning_text(), QStringLiteral("Hosting meets <b>AI</b>."));
            }
            if (card->domain() == QStringLiteral("cloudkeeper.net")) { EXPECT_TRUE(card->reasoning_text().isEmpty()); }
        }
        EXPECT_EQ(names, (std::set<QString>{"hostai.com", "aihost.io", "cloudkeeper.net"}));
        EXPECT_EQ(a.w.whois.query_count(), 0u);

        // Copy puts the name on the clipboard.
        cards[0]->copy_button()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), cards[0]->domain());
        EXPECT_EQ(a.status(), QStringLiteral("Copied '%1'").arg(cards[0]->domain()));
    }
}

TEST(AISuggestionsPage, AvailabilityRunCountsLookupsAndMarksTakenNames) {
    AiWindow a;
    a.w.whois.reply("example.com", dq_test::REGISTERED_REPLY);
    a.w.whois.set_delay(std::chrono::milliseconds(40));
    std::string reply = R"([{"domain": "example.com", "reasoning": "taken"})";
    for (int i = 1; i <= 11; ++i) reply += ", {\"domain\": \"freshname" + std::to_string(i) + ".com\"}";
    a.claude.push(a.claude.reply(reply + "]"));
    a.page->ai_keywords()->setText(QStringLiteral("fresh"));
    a.page->check_box()->setChecked(true);

    // The run is held up by the rate limit beyond ten names: the status bar says so
    // and counts the answers. Every message and step is recorded as it is shown.
    std::set<QString> messages, counters;
    StatusBar* bar = a.w.window->status_bar;
    QObject::connect(bar, &StatusBar::status_changed, bar,
                     [&](const QString& text, const QString&) { messages.insert(text); });
    QObject::connect(bar, &StatusBar::progress_changed, bar,
                     [&](long long current, long long total) { counters.insert(QStringLiteral("%1/%2").arg(current).arg(total)); });
    a.page->generate_ai();
    ASSERT_TRUE(dq_test::wait_until(
        [&] {
            EXPECT_TRUE(a.page->ai_generate_button()->isEnabled());
            return !a.page->ai_running();
        },
        20000));
    // A run whose last lookup waits a minute for the WHOIS pace is announced before it starts.
    EXPECT_TRUE(messages.count(
        QStringLiteral("12 names to look up: about 1 min at 10 WHOIS lookups a minute")))
        << messages.size();
    // Past the tenth name the rate limit holds lookups back: the time left is told.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("About ")) &&
               m.endsWith(QStringLiteral(" left: registries allow 10 WHOIS lookups a minute"));
    })) << messages.size();
    EXPECT_TRUE(counters.count(QStringLiteral("0/12")));
    EXPECT_TRUE(counters.count(QStringLiteral("12/12")));
    EXPECT_FALSE(a.w.window->status_bar->progress_shown());
    EXPECT_EQ(a.w.window->status_bar->counter(), QStringLiteral("12/12"));
    EXPECT_EQ(a.w.whois.query_count(), 12u);
    EXPECT_EQ(a.status(), QStringLiteral("Generated 12 suggestions"));

    const auto cards = a.page->ai_cards();
    ASSERT_EQ(cards.size(), 12u);
    for (SuggestionCard* card : cards) {
        const bool taken = card->domain() == QStringLiteral("example.com");
        EXPECT_EQ(card->badge_text(), taken ? QStringLiteral("TAKEN") : QStringLiteral("AVAILABLE"));
        EXPECT_EQ(card->buy_button() == nullptr, taken) << card->domain().toStdString();
        EXPECT_NE(card->add_button(), nullptr);
    }
}

TEST(AISuggestionsPage, FailuresReachTheStatusBarUnchangedAndLeaveThePageUsable) {
    struct Case {
        const char* name;
        const char* provider;
        bool keys;
        int http_status;  // 0: the reply below; else an error answer
        const char* reply;
        const char* status_start;
    };
    for (const Case& c : {
             Case{"no Anthropic key", "claude", false, 0, "", "Error: ANTHROPIC_API_KEY is not set.\nAdd it to your .env file:\n"},
             Case{"no OpenAI key", "openai", false, 0, "", "Error: OPENAI_API_KEY is not set.\nAdd it to your .env file:\n"},
             Case{"refused", "claude", true, 401, "invalid x-api-key", "Error: "},
             Case{"unreadable reply", "openai", true, 0, "Sorry, I cannot help with that.", "Generated 0 suggestions"},
         }) {
        SCOPED_TRACE(c.name);
        AiWindow a;
        auto& s = config::settings();
        s.AI_PROVIDER = c.provider;
        if (!c.keys) s.ANTHROPIC_API_KEY.clear(), s.OPENAI_API_KEY.clear();
        FakeLlmServer& server = std::string(c.provider) == "openai" ? a.openai : a.claude;
        const auto answer = [&] {
            return c.http_status != 0 ? server.error(c.http_status, "authentication_error", c.reply) : server.reply(c.reply);
        };
        // What the service itself says, asked directly.
        std::string expected;
        server.push(answer());
        try {
            generation::AIDomainSuggester suggester;
            suggester.suggest({"ai"});
        } catch (const std::exception& error) {
            expected = std::string("Error: ") + error.what();
        }
        const std::size_t asked = server.request_count();

        a.page->ai_keywords()->setText(QStringLiteral("ai"));
        server.push(answer());
        a.page->generate_ai();
        ASSERT_TRUE(a.wait_ai());
        EXPECT_TRUE(a.status().startsWith(QString::fromUtf8(c.status_start))) << a.status().toStdString();
        if (!expected.empty()) {
            EXPECT_EQ(a.status().toStdString(), expected);
            EXPECT_EQ(a.level(), QStringLiteral("error"));
        } else {
            EXPECT_EQ(a.level(), QStringLiteral("success"));
        }
        EXPECT_EQ(server.request_count(), c.keys ? asked + 1 : 0u);
        EXPECT_TRUE(a.page->ai_cards().empty());
        EXPECT_TRUE(a.page->ai_generate_button()->isEnabled());
        EXPECT_EQ(a.page->ai_generate_button()->text(), QStringLiteral("Generate Suggestions"));
    }

    // Keywords that are only blanks and commas start nothing.
    AiWindow a;
    for (QString typed : {QString(), QStringLiteral("  "), QStringLiteral(" , ,")}) {
        a.page->ai_keywords()->setText(typed);
        a.page->generate_ai();
        EXPECT_EQ(a.status(), QStringLiteral("Please enter at least one keyword"));
        EXPECT_EQ(a.level(), QStringLiteral("warning"));
        a.page->algo_keywords()->setText(typed);
        a.page->generate_algorithmic();
        EXPECT_EQ(a.status(), QStringLiteral("Please enter at least one keyword"));
        EXPECT_FALSE(a.page->ai_running() || a.page->algo_running());
    }
    EXPECT_EQ(a.claude.request_count(), 0u);
}

TEST(AISuggestionsPage, AlgorithmicStylesAndTheirFallBacks) {
    struct Case {
        const char* style;
        const char* keywords;
        std::vector<QString> ticked;  // empty: none
        std::size_t cards;
        std::set<QString> methods;
        std::set<QString> names;  // empty: not checked name by name
    };
    const std::vector<QString> three = {".com", ".io", ".ai"};
    for (const Case& c : std::vector<Case>{
             {"phonetic", "cloud", three, 30, {"[phonetic]"}, {}},
             {"portmanteau", "cloud", {".com"}, 20, {"[phonetic]"}, {}},  // one keyword: phonetic names
             {"portmanteau", "cloud, data", {".com"}, 9, {"[portmanteau]"},
              {"cldata.com", "clata.com", "clta.com", "clodata.com", "cloata.com", "clota.com", "cloudata.com",
               "clouata.com", "clouta.com"}},
             {"prefix_suffix", "cloud", {".com", ".io"}, 30, {"[prefix]", "[suffix]"}, {}},
             {"compound", "cloud", three, 0, {}, {}},  // one keyword: nothing to join
             {"compound", "cloud, data", {}, 2, {"[compound]"}, {"clouddata.com", "datacloud.com"}},  // no TLD: .com
         }) {
        SCOPED_TRACE(std::string(c.style) + " / " + c.keywords);
        AiWindow a;
        a.page->set_generator_seed(7);
        a.page->set_mode(QStringLiteral("algo"));
        a.page->algo_keywords()->setText(QString::fromUtf8(c.keywords));
        a.page->algo_style_menu()->setCurrentIndex(
            a.page->algo_style_menu()->findData(QString::fromUtf8(c.style)));
        a.page->tld_selector()->set_all(false);
        for (const QString& tld : c.ticked) a.page->tld_selector()->box(tld)->setChecked(true);

        a.page->generate_algorithmic();
        EXPECT_FALSE(a.page->algo_generate_button()->isEnabled());
        EXPECT_EQ(a.page->algo_generate_button()->text(), QStringLiteral("Generating..."));
        ASSERT_TRUE(a.wait_algo());
        EXPECT_EQ(a.page->algo_generate_button()->text(), QStringLiteral("Generate"));
        EXPECT_EQ(a.status(), QStringLiteral("Generated %1 domains").arg(c.cards));
        EXPECT_EQ(a.level(), QStringLiteral("success"));

        const auto cards = a.page->algo_cards();
        ASSERT_EQ(cards.size(), c.cards);
        expect_best_first(cards);
        std::set<QString> methods, names;
        for (SuggestionCard* card : cards) {
            methods.insert(card->method_text());
            names.insert(card->domain());
            const QString tld = card->domain().mid(card->domain().indexOf(QLatin1Char('.')));
            EXPECT_TRUE(c.ticked.empty() ? tld == QStringLiteral(".com")
                                         : std::count(c.ticked.begin(), c.ticked.end(), tld) == 1);
            EXPECT_TRUE(card->badge_text().isEmpty());
            EXPECT_TRUE(card->reasoning_text().isEmpty());
            EXPECT_EQ(card->buy_button(), nullptr);
            EXPECT_TRUE(card->value_text().contains(QStringLiteral("  |  Inv. "))) << card->value_text().toStdString();
        }
        EXPECT_EQ(names.size(), cards.size());
        if (!c.names.empty()) { EXPECT_EQ(names, c.names); }
        if (c.cards > 0) { EXPECT_EQ(methods, c.methods); }
    }
}

TEST(AISuggestionsPage, TabsRunAtOnceAndKeepTheirInputsAndCards) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        AiWindow a(language);
        AISuggestionsPage* page = a.page;
        EXPECT_EQ(page->mode(), QStringLiteral("ai"));
        EXPECT_TRUE(page->ai_frame()->isVisible());
        EXPECT_FALSE(page->algo_frame()->isVisible());
        EXPECT_TRUE(page->ai_tab()->isChecked());
        // The tab row follows the reading direction: from the right in Arabic.
        const bool rtl = std::string_view(language) == "ar";
        EXPECT_EQ(page->ai_tab()->x() < page->algo_tab()->x(), !rtl);
        EXPECT_EQ(page->algo_tab()->x() < page->appraise_button()->x(), !rtl);

        a.claude.push(a.claude.reply(THREE_NAMES));
        page->ai_keywords()->setText(QStringLiteral("ai, hosting"));
        page->generate_ai();
        page->algo_keywords()->setText(QStringLiteral("cloud, data"));
        page->generate_algorithmic();
        EXPECT_TRUE(page->ai_running());
        EXPECT_TRUE(page->algo_running());
        EXPECT_FALSE(page->algo_generate_button()->isEnabled());
        ASSERT_TRUE(a.wait_ai());
        ASSERT_TRUE(a.wait_algo());
        EXPECT_EQ(page->ai_cards().size(), 3u);
        EXPECT_EQ(page->algo_cards().size(), 30u);

        page->algo_tab()->click();
        EXPECT_EQ(page->mode(), QStringLiteral("algo"));
        EXPECT_FALSE(page->ai_frame()->isVisible());
        EXPECT_TRUE(page->algo_frame()->isVisible());
        EXPECT_TRUE(page->algo_tab()->isChecked());
        EXPECT_FALSE(page->ai_tab()->isChecked());
        EXPECT_EQ(page->main_entry(), page->algo_keywords());
        page->ai_tab()->click();
        EXPECT_EQ(page->ai_keywords()->text(), QStringLiteral("ai, hosting"));
        EXPECT_EQ(page->algo_keywords()->text(), QStringLiteral("cloud, data"));
        EXPECT_EQ(page->ai_cards().size(), 3u);
        EXPECT_EQ(page->algo_cards().size(), 30u);

        // Card rows too: Copy comes before Add in the reading direction.
        SuggestionCard* card = page->ai_cards().front();
        EXPECT_EQ(card->copy_button()->x() < card->add_button()->x(), !rtl);

        // Appraise All opens the bulk appraisal dialog over the window.
        page->appraise_button()->click();
        dq_test::pump();
        const auto dialogs = a.w.window->findChildren<BulkAppraisalDialog*>();
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_TRUE(dialogs.front()->isVisible());
        dialogs.front()->close();
        dq_test::pump();
    }
}

TEST(AISuggestionsPage, ClosingTheWindowStopsAnAvailabilityRun) {
    AiWindow a;
    a.w.whois.set_silent(true);  // every lookup would wait for its time limit
    a.claude.push(a.claude.reply(R"([{"domain": "one.com"}, {"domain": "two.com"}, {"domain": "three.com"}])"));
    a.page->ai_keywords()->setText(QStringLiteral("ai"));
    a.page->check_box()->setChecked(true);
    a.page->generate_ai();
    ASSERT_TRUE(dq_test::wait_until([&] { return a.w.whois.query_count() > 0; }));
    EXPECT_EQ(a.page->ai_generate_button()->text(), QStringLiteral("Stop"));
    a.w.window.reset();
    EXPECT_TRUE(tasks().shutdown(std::chrono::milliseconds(3000)));
    dq_test::pump();
}

// Stop during the availability lookups fires the task's token: the lookups in
// flight end, none starts after it, and the cards come without badges, the
// status bar saying how many names were not checked.
TEST(AISuggestionsPage, StopEndsTheLookupsAndShowsTheNamesUnchecked) {
    AiWindow a;
    a.w.whois.set_silent(true);  // every lookup hangs until it is stopped
    std::string reply = "[";
    for (int i = 1; i <= 8; ++i)
        reply += (i > 1 ? ", " : "") + ("{\"domain\": \"name" + std::to_string(i) + ".com\"}");
    a.claude.push(a.claude.reply(reply + "]"));
    a.page->ai_keywords()->setText(QStringLiteral("name"));
    a.page->check_box()->setChecked(true);
    a.page->ai_generate_button()->click();
    // Five lookups at once; the other three wait for a free place.
    ASSERT_TRUE(dq_test::wait_until([&] { return a.w.whois.query_count() == 5; }));
    a.page->ai_generate_button()->click();
    EXPECT_EQ(a.page->ai_generate_button()->text(), QStringLiteral("Stopping..."));
    ASSERT_TRUE(a.wait_ai());
    dq_test::pump(50);
    EXPECT_EQ(a.w.whois.query_count(), 5u);
    EXPECT_EQ(a.status(),
              QStringLiteral("Generated 8 suggestions · Stopped: 8 of 8 names not checked"));
    EXPECT_EQ(a.level(), QStringLiteral("warning"));
    const auto cards = a.page->ai_cards();
    ASSERT_EQ(cards.size(), 8u);
    for (SuggestionCard* card : cards) EXPECT_TRUE(card->badge_text().isEmpty());
    EXPECT_EQ(a.page->ai_generate_button()->text(), QStringLiteral("Generate Suggestions"));
    EXPECT_TRUE(a.page->ai_generate_button()->isEnabled());
}

// A proposal that is no domain name never becomes a card: it is not valued nor
// looked up, and the page says how many were dropped.
TEST(AISuggestionsPage, ProposalsThatAreNoDomainNamesAreDroppedAndCounted) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        AiWindow a(language);
        a.claude.push(a.claude.reply(
            "[{\"domain\": \"" + std::string(70, 'x') +
            ".com\"}, {\"domain\": \"bad name!.io\"}, {\"domain\": \"cloudpay.io\"}]"));
        a.page->ai_keywords()->setText(QStringLiteral("cloud"));
        a.page->check_box()->setChecked(true);
        a.page->generate_ai();
        ASSERT_TRUE(a.wait_ai());
        const auto cards = a.page->ai_cards();
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0]->domain(), QStringLiteral("cloudpay.io"));
        EXPECT_EQ(a.w.whois.query_count(), 1u);
        EXPECT_TRUE(a.page->ai_note()->isVisible());
        EXPECT_EQ(a.page->ai_note()->text(), counted_text("ai_suggest.dropped", 2));
    }
}

// Keywords of the algorithmic tab become parts of names: text that cannot be a
// label is refused on the entry's error line, and nothing is generated.
TEST(AISuggestionsPage, AlgorithmicKeywordsThatCannotBeLabelsAreRefused) {
    AiWindow a;
    a.page->set_mode(QStringLiteral("algo"));
    for (const QString& typed : {QStringLiteral("cloud, bad name!"), QString(64, QLatin1Char('a')),
                                 QStringLiteral("a..b"), QStringLiteral(" , ")}) {
        SCOPED_TRACE(typed.toStdString());
        a.page->algo_keywords()->setText(typed);
        QTest::keyClick(a.page->algo_keywords(), Qt::Key_Return);
        EXPECT_FALSE(a.page->algo_running());
        EXPECT_TRUE(a.page->algo_error_line()->isVisible());
        EXPECT_FALSE(a.page->algo_error_line()->text().isEmpty());
        EXPECT_TRUE(a.page->algo_cards().empty());
    }
    EXPECT_TRUE(a.page->algo_error_line()->text().startsWith(QStringLiteral("Please enter")));
    a.page->algo_keywords()->setText(QStringLiteral("cloud, data"));
    a.page->generate_algorithmic();
    ASSERT_TRUE(a.wait_algo());
    EXPECT_FALSE(a.page->algo_error_line()->isVisible());
    EXPECT_FALSE(a.page->algo_cards().empty());
    // The styles are offered by their names, each keeping its code.
    EXPECT_EQ(a.page->algo_style_menu()->itemText(0), QStringLiteral("Phonetic (CVCV)"));
    EXPECT_EQ(a.page->algo_style_menu()->itemData(2).toString(), QStringLiteral("prefix_suffix"));
}
