/*
 * Checks the GUI widgets through their accessors rather than their pixels: result cards built from
 * a DomainCardInput, the score bar and colour helpers, tag chips, the TLD selector and the
 * add-to-watchlist dialog. Most tests first create a dq_test::GuiHome, which takes an optional
 * language code, and keep it for the whole test body. The two Arabic card tests check
 * bidirectional layout, and the first of them sets the application layout direction itself and
 * restores it. Parameterised suites pair a case struct with a PrintTo that prints only the case
 * name, and that name also names each test instance. Dialog tests send real key and mouse events,
 * then use a QPointer to wait until the dialog is destroyed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/widgets/domain_card.hpp"
#include "gui/widgets/score_bar.hpp"
#include "gui/widgets/tag_chip.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// Searches only the widget's own style sheet, after converting the token with qs. Styles inherited
// from a parent or the application are not seen.
bool styled_with(const QWidget* widget, std::string_view token) { return widget->styleSheet().contains(qs(token)); }

// ---- result card ---------------------------------------------------------

DomainCardInput card_of(const char* domain, const char* status, std::optional<double> score = std::nullopt,
                        std::optional<double> value = std::nullopt) {
    // Builds the smallest card input the tests vary. Domain and status are read as UTF-8. Score
    // and value default to empty, so no score chip and no value text are expected. Every other
    // field keeps DomainCardInput's default.
    DomainCardInput input;
    input.domain = QString::fromUtf8(domain);
    input.status = QString::fromUtf8(status);
    input.score = score;
    input.estimated_value = value;
    return input;
}

// One detail-row scenario: the registrar, dates, source and check time given to the card, the
// exact detail text expected, and where the estimated value should sit.
struct DetailCase {
    const char* name;
    QString registrar, created, expires, source;
    double ms;
    QString detail;  // empty: no detail row
    bool value_in_top_row;
};

// Without this, gtest would print a failing case's QString fields as raw bytes, so only the case
// name is printed.
void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.name; }

class CardDetails : public ::testing::TestWithParam<DetailCase> {};

// Every case uses score 42 and value 1234567.6. The value text is therefore always the rounded,
// comma-grouped "Est. $1,234,568", and only the detail row and the value's placement change
// between cases.
TEST_P(CardDetails, ShowOnlyWhatIsKnownAndPlaceTheValueByIt) {
    dq_test::GuiHome home;
    const DetailCase& c = GetParam();
    DomainCardInput input = card_of("example.com", "registered", 42, 1234567.6);
    input.registrar = c.registrar;
    input.creation_date = c.created;
    input.expiry_date = c.expires;
    input.source = c.source;
    input.check_time_ms = c.ms;
    DomainCard card(nullptr, input);
    EXPECT_EQ(card.detail_text(), c.detail);
    EXPECT_EQ(card.value_text(), QStringLiteral("Est. $1,234,568"));
    // In the cases, the value stays in the top row exactly when there is no registrar and no
    // usable created date. expiry_only keeps it up top, while created_only_no_source and
    // created_none move it down.
    EXPECT_EQ(card.value_in_top_row(), c.value_in_top_row);
}

// The expected texts show the format. ISO timestamps are cut to their date, parts are joined by
// two spaces, a pipe and two spaces, and source and time form one last part with the time rounded:
// 123.6 gives 124ms and 0.4 gives 0ms. A "None" date is dropped. A source and time alone, as in
// nothing_known, never make a detail row.
INSTANTIATE_TEST_SUITE_P(
    Widgets, CardDetails,
    ::testing::Values(
        DetailCase{"nothing_known", {}, {}, {}, QStringLiteral("whois"), 80, {}, true},
        DetailCase{"expiry_only", {}, {}, QStringLiteral("2031-05-01T00:00:00Z"), QStringLiteral("rdap"), 123.6,
                   QStringLiteral("Expires: 2031-05-01  |  rdap | 124ms"), true},
        DetailCase{"everything", QStringLiteral("Reg Inc"), QStringLiteral("2001-02-03 04:05:06"),
                   QStringLiteral("2030-02-03 04:05:06+00:00"), QStringLiteral("whois"), 0.4,
                   QStringLiteral("Registrar: Reg Inc  |  Created: 2001-02-03  |  Expires: 2030-02-03  |  whois | 0ms"),
                   false},
        DetailCase{"created_none", QStringLiteral("Reg Inc"), QStringLiteral("None"), {}, {}, 0,
                   QStringLiteral("Registrar: Reg Inc"), false},
        DetailCase{"created_only_no_source", {}, QStringLiteral("2001-02-03"), {}, {}, 0,
                   QStringLiteral("Created: 2001-02-03"), false},
        // "None" is no date: a card with nothing else shows no empty detail row.
        DetailCase{"none_alone", {}, QStringLiteral("None"), QStringLiteral("None"), QStringLiteral("whois"), 5, {},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// A status string, the badge text expected (upper-cased and padded with one space each side), and
// the two theme tokens the badge style sheet must contain.
struct BadgeCase {
    const char* name;
    const char* status;
    QString badge;
    std::string_view ink, fill;
};

void PrintTo(const BadgeCase& c, std::ostream* os) { *os << c.name; }

class CardBadge : public ::testing::TestWithParam<BadgeCase> {};

// No score or value is given, so both texts must be empty. The "Registered" case shows that the
// status is matched whatever its letter case.
TEST_P(CardBadge, NamesTheStatusInItsColours) {
    dq_test::GuiHome home;
    const BadgeCase& c = GetParam();
    DomainCard card(nullptr, card_of("x.io", c.status));
    EXPECT_EQ(card.badge_text(), c.badge);
    EXPECT_TRUE(styled_with(card.badge_label(), c.ink));
    EXPECT_TRUE(styled_with(card.badge_label(), c.fill));
    EXPECT_TRUE(card.score_text().isEmpty());
    EXPECT_TRUE(card.value_text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, CardBadge,
    ::testing::Values(
        BadgeCase{"available", "available", QStringLiteral(" AVAILABLE "), theme::SUCCESS, theme::SUCCESS_BG},
        BadgeCase{"registered_any_case", "Registered", QStringLiteral(" REGISTERED "), theme::DANGER,
                  theme::DANGER_BG},
        BadgeCase{"error", "error", QStringLiteral(" ERROR "), theme::WARNING, theme::WARNING_BG},
        BadgeCase{"unknown", "unknown", QStringLiteral(" UNKNOWN "), theme::WARNING, theme::WARNING_BG}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Widgets, CardScoreChipRoundsAndColoursByThreshold) {
    dq_test::GuiHome home;
    // Returns copies of the text and the style sheet, because the card is destroyed when the
    // lambda returns.
    const auto chip = [](double score) {
        DomainCard card(nullptr, card_of("a.ai", "available", score));
        return std::pair{card.score_text(), card.score_label()->styleSheet()};
    };
    // The chip rounds the score for display but picks its colour from the unrounded score. 69.9
    // shows "Score: 70" yet stays medium, exactly 70 is high, and 49.9 is still low.
    const auto [below_text, below_sheet] = chip(69.9);
    EXPECT_EQ(below_text, QStringLiteral(" Score: 70 "));
    EXPECT_TRUE(below_sheet.contains(qs(theme::SCORE_MED)));
    const auto [at_text, at_sheet] = chip(70);
    EXPECT_EQ(at_text, QStringLiteral(" Score: 70 "));
    EXPECT_TRUE(at_sheet.contains(qs(theme::SCORE_HIGH)));
    EXPECT_TRUE(chip(49.9).second.contains(qs(theme::SCORE_LOW)));
}

// A card creates a button only for a callback it was given, so the bare card has neither button.
TEST(Widgets, CardButtonsOnlyForGivenCallbacksAndTheyPassTheDomain) {
    dq_test::GuiHome home;
    DomainCard bare(nullptr, card_of("a.io", "available"));
    EXPECT_EQ(bare.add_button(), nullptr);
    EXPECT_EQ(bare.buy_button(), nullptr);

    QStringList calls;
    DomainCardInput input = card_of("b.io", "available");
    // The lambdas capture calls by reference, which is valid because the card they belong to dies
    // in this same scope.
    input.on_add_watchlist = [&](const QString& d) { calls << QStringLiteral("add ") + d; };
    input.on_buy = [&](const QString& d) { calls << QStringLiteral("buy ") + d; };
    DomainCard card(nullptr, input);
    ASSERT_NE(card.add_button(), nullptr);
    ASSERT_NE(card.buy_button(), nullptr);
    EXPECT_EQ(card.add_button()->text(), QStringLiteral("Add to Watchlist"));
    EXPECT_EQ(card.buy_button()->text(), QStringLiteral("Buy Domain"));
    card.buy_button()->click();
    card.add_button()->click();
    // The recorded order follows the clicks (buy, then add), and each button passes the card's own
    // domain.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("buy b.io"), QStringLiteral("add b.io")}));
    EXPECT_TRUE(card.domain_label()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// No GuiHome is needed, because card_input only builds data and no widget is made.
TEST(Widgets, CardInputTakesTheLookupAndTheScore) {
    checker::DomainCheckResult result;
    result.domain = "shop.net";
    result.status = checker::DomainStatus::REGISTERED;
    result.registrar = "Reg Inc";
    result.creation_date = "2001-02-03";
    result.expiry_date = "2030-02-03";
    result.source = "rdap";
    result.check_time_ms = 12.5;
    valuation::DomainScore score;
    score.total_score = 71.5;
    score.estimated_value_usd = 2500;

    // card_input copies the lookup fields, writes REGISTERED as lower-case "registered", takes
    // total_score and estimated_value_usd from the score, and leaves on_add_watchlist unset.
    const DomainCardInput scored = card_input(result, &score);
    EXPECT_EQ(scored.domain, QStringLiteral("shop.net"));
    EXPECT_EQ(scored.status, QStringLiteral("registered"));
    EXPECT_EQ(scored.registrar, QStringLiteral("Reg Inc"));
    EXPECT_EQ(scored.creation_date, QStringLiteral("2001-02-03"));
    EXPECT_EQ(scored.expiry_date, QStringLiteral("2030-02-03"));
    EXPECT_EQ(scored.source, QStringLiteral("rdap"));
    EXPECT_EQ(scored.check_time_ms, 12.5);
    EXPECT_EQ(scored.score, 71.5);
    EXPECT_EQ(scored.estimated_value, 2500.0);
    EXPECT_FALSE(scored.on_add_watchlist);

    // A null score pointer leaves both optionals empty rather than set to zero.
    const DomainCardInput unscored = card_input(result, nullptr);
    EXPECT_FALSE(unscored.score.has_value());
    EXPECT_FALSE(unscored.estimated_value.has_value());
}

TEST(Widgets, CardRowsFollowTheReadingDirectionInArabic) {
    dq_test::GuiHome home("ar");
    // The direction is set by hand here and restored at the end. The card lives in the inner
    // scope, so it is destroyed before the direction flips back. Every check is an EXPECT, so the
    // restore is reached even when a check fails.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        DomainCardInput input = card_of("example.com", "available", 80, 900);
        input.expiry_date = QStringLiteral("2031-08-13T04:00:00Z");
        input.registrar = QStringLiteral("Reg Inc.");
        DomainCard card(nullptr, input);
        // The card gets a 600 width and is shown, and pump() lets the layout settle, so mapTo
        // reports real positions.
        card.resize(600, card.sizeHint().height());
        card.show();
        dq_test::pump();
        // Gives a child's left edge in card coordinates. A larger x means further right.
        const auto x = [&](QWidget* w) { return w->mapTo(&card, QPoint(0, 0)).x(); };
        EXPECT_EQ(card.badge_text(), QStringLiteral(" متاح "));
        // Dates, names and amounts are isolated so the Arabic line keeps them in order.
        const QChar lri(0x2066), pdi(0x2069);
        // U+2066 and U+2069 are the Unicode left-to-right isolate and pop-directional-isolate
        // marks.
        EXPECT_TRUE(card.detail_text().contains(lri + QStringLiteral("2031-08-13") + pdi));
        EXPECT_TRUE(card.detail_text().contains(lri + QStringLiteral("Reg Inc.") + pdi));
        // The amount is the last thing in the value text, wrapped as one isolated run.
        EXPECT_TRUE(card.value_text().endsWith(lri + QStringLiteral("$900") + pdi));
        // The name comes first, at the right, as the line reads.
        EXPECT_GT(x(card.domain_label()), x(card.score_label()));
        // The badge is leftmost, so the order in x is domain, then score, then badge.
        EXPECT_GT(x(card.score_label()), x(card.badge_label()));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Where each character of `value`, set at `at` in `line`, stands when the line
// is drawn right to left: the x of the cursor after it.
std::vector<qreal> drawn_positions(const QString& line, qsizetype at, qsizetype length) {
    // Lays out the whole line once, right to left, 2000 wide so that it never wraps. For a value
    // of n characters it returns n-1 positions: the cursor after each character except the last. A
    // one-character value therefore gives an empty, trivially ordered result.
    QTextLayout layout(line, token_font(theme::FONT_BODY));
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine text_line = layout.createLine();
    text_line.setLineWidth(2000);
    layout.endLayout();
    std::vector<qreal> out;
    // Starting at i = 1 skips the cursor before the value's first character, which would sit at
    // its boundary with the Arabic text.
    for (qsizetype i = 1; i < length; ++i)
        out.push_back(text_line.cursorToX(static_cast<int>(at + i)));
    return out;
}

TEST(Widgets, IsolatedValuesKeepTheirOrderInsideArabicText) {
    dq_test::GuiHome home("ar");
    // Each value reads left to right as a whole, its punctuation where it was
    // typed: "Example Registrar, Inc." never becomes ".Example Registrar, Inc".
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("جهة التسجيل: "), QStringLiteral("Example Registrar, Inc.")},
        {QStringLiteral("السعر "), QStringLiteral("-$1,200.50")},
        {QStringLiteral("الامتداد "), QStringLiteral(".com")},
        {QStringLiteral("الموقع "), QStringLiteral("https://example.com/path/")},
        {QStringLiteral("تاريخ الانتهاء: "), QStringLiteral("2031-08-13")},
        {QStringLiteral("تمت إضافة "), QStringLiteral("example.com!")},
    };
    for (const auto& [arabic, value] : cases) {
        SCOPED_TRACE(value.toStdString());
        // isolated wraps the value in the left-to-right isolate marks while the language is
        // Arabic.
        const QString shown = isolated(value);
        EXPECT_EQ(shown, QChar(0x2066) + value + QChar(0x2069));
        const std::vector<qreal> x =
            drawn_positions(arabic + shown, arabic.size() + 1, value.size());
        // Each value's cursor positions must run left to right, even with its punctuation at
        // either end.
        EXPECT_TRUE(std::is_sorted(x.begin(), x.end(), std::less_equal<>())) << "out of order";
    }
    // A text that may run either way keeps the direction of its first letter:
    // an English error reads left to right, an Arabic one right to left.
    const QString error = QStringLiteral("Connection refused (port 43).");
    const QString shown = in_own_direction(error);
    // U+2068 is the first-strong isolate, not a forced left-to-right one, so one wrapper serves
    // both the English error and the Arabic reason below.
    EXPECT_EQ(shown, QChar(0x2068) + error + QChar(0x2069));
    const QString arabic = QString::fromUtf8("خطأ: ");
    const std::vector<qreal> x = drawn_positions(arabic + shown, arabic.size() + 1, error.size());
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end(), std::less_equal<>()));
    const QString reason = QString::fromUtf8("يحتوي على فراغ.");
    const std::vector<qreal> back =
        drawn_positions(arabic + in_own_direction(reason), arabic.size() + 1, reason.size());
    // With the same wrapper, an Arabic reason's cursor positions must run the other way.
    EXPECT_TRUE(std::is_sorted(back.begin(), back.end(), std::greater_equal<>()))
        << "an Arabic reason reads right to left";

    // After switching to English, both helpers return the text unchanged, so the marks are added
    // for Arabic but not for English.
    domain_quorvel::i18n::set_language("en");
    EXPECT_EQ(isolated(QStringLiteral("Example Registrar, Inc.")),
              QStringLiteral("Example Registrar, Inc."));
    EXPECT_EQ(in_own_direction(error), error);
}

// ---- score bar and colours -----------------------------------------------

struct BarCase {
    // maximum and value set the bar. fill is the expected filled width, shown the expected label,
    // and colour the expected theme token.
    const char* name;
    double maximum, value;
    int fill;
    QString shown;
    std::string_view colour;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class ScoreBarValue : public ::testing::TestWithParam<BarCase> {};

TEST_P(ScoreBarValue, ClampsFillsAndColours) {
    const BarCase& c = GetParam();
    // With no width argument, the bar is 200 wide, as the fills below show.
    ScoreBar bar(nullptr, QStringLiteral("Length"), 0, c.maximum);
    bar.set_value(c.value);
    EXPECT_EQ(bar.fill_width(), c.fill);
    EXPECT_EQ(bar.value_text(), c.shown);
    // The fill maps value/maximum onto the width: 55.5 of 100 gives 111 and shows "56". Values are
    // clamped to 0..maximum first, so 150 shows "100" and fills 200. An empty bar still draws 1,
    // and a zero maximum also gives 1 rather than dividing by zero. 8 of 10 is low because the
    // colour follows the raw value, not the fraction.
    EXPECT_EQ(bar.fill_colour(), qs(c.colour));
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, ScoreBarValue,
    ::testing::Values(BarCase{"above_maximum", 100, 150, 200, QStringLiteral("100"), theme::SCORE_HIGH},
                      BarCase{"below_zero", 100, -5, 1, QStringLiteral("0"), theme::SCORE_LOW},
                      BarCase{"maximum_zero", 0, 50, 1, QStringLiteral("0"), theme::SCORE_LOW},
                      BarCase{"medium", 100, 55.5, 111, QStringLiteral("56"), theme::SCORE_MED},
                      BarCase{"threshold_on_value_not_fraction", 10, 8, 160, QStringLiteral("8"), theme::SCORE_LOW}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Widgets, ScoreBarStartsAtItsInitialValue) {
    // The constructor's value is used at once, with no set_value call: 75 of 100 on a 120 bar
    // fills 90.
    ScoreBar bar(nullptr, {}, 75, 100, 120);
    EXPECT_EQ(bar.fill_width(), 90);
    EXPECT_EQ(bar.value_text(), QStringLiteral("75"));
    // Built with the trailing arguments 14, true and false, the bar shows no value text but still
    // fills 20 of 200 for 10 of 100.
    ScoreBar quiet(nullptr, {}, 10, 100, 200, 14, true, false);
    EXPECT_TRUE(quiet.value_text().isEmpty());
    EXPECT_EQ(quiet.fill_width(), 20);
}

TEST(Widgets, TagColoursAndBlending) {
    // " AI " matching shows that surrounding spaces are ignored. An unlisted tag gets the fallback
    // colour.
    EXPECT_EQ(_get_tag_color(" AI "), "#8b5cf6");
    EXPECT_EQ(_get_tag_color("Premium"), "#f59e0b");
    EXPECT_EQ(_get_tag_color("unlisted"), "#0ea5e9");
    EXPECT_EQ(_hex_with_alpha("#0ea5e9", 0.19), "#173451");
    EXPECT_EQ(_hex_with_alpha("#abc", 0.19), "#173451");               // short colour: the accent
    // An accent without its leading # is still read, which is why this result matches the plain
    // case.
    EXPECT_EQ(_hex_with_alpha("0ea5e9", 0.19, "nope"), "#173451");     // bad background: the default
    // At alpha 1.0 the result is the accent itself, written with lower-case digits.
    EXPECT_EQ(_hex_with_alpha("#FFFFFF", 1.0, "#000000"), "#ffffff");  // lower-case digits
    // These bounds match the score chip: the colour uses the unrounded score.
    EXPECT_EQ(_score_color(69.9), theme::SCORE_MED);
    EXPECT_EQ(_score_color(70), theme::SCORE_HIGH);
    EXPECT_EQ(_score_color(49.99), theme::SCORE_LOW);
}

// ---- tag chip --------------------------------------------------------------

TEST(Widgets, TagChipColoursAndCallbacks) {
    dq_test::GuiHome home;
    // With no colour given, a chip takes _get_tag_color's colour and fills with it blended at
    // 0.19. It has no delete label and is 24 high.
    TagChip plain(nullptr, QStringLiteral("AI"));
    EXPECT_EQ(plain.tag_name(), QStringLiteral("AI"));
    EXPECT_EQ(plain.colour(), QStringLiteral("#8b5cf6"));
    EXPECT_TRUE(plain.styleSheet().contains(qs(_hex_with_alpha("#8b5cf6", 0.19))));
    EXPECT_EQ(plain.delete_label(), nullptr);
    EXPECT_EQ(plain.height(), 24);

    QStringList calls;
    TagChip chip(
        nullptr, QStringLiteral("brand"), QStringLiteral("#123456"),
        [&](const QString& t) { calls << QStringLiteral("delete ") + t; },
        [&](const QString& t) { calls << QStringLiteral("click ") + t; });
    EXPECT_EQ(chip.colour(), QStringLiteral("#123456"));
    ASSERT_NE(chip.delete_label(), nullptr);
    // A right click on the name calls nothing, so only the left click and the delete click are
    // recorded, in that order, each with the tag name.
    QTest::mouseClick(chip.name_label(), Qt::RightButton);
    QTest::mouseClick(chip.name_label(), Qt::LeftButton);
    QTest::mouseClick(chip.delete_label(), Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("click brand"), QStringLiteral("delete brand")}));
}

// ---- TLD selector ----------------------------------------------------------

TEST(Widgets, TldSelectorSelectionInDisplayOrder) {
    // The defaults start all checked, in a fixed display order.
    TLDSelector defaults(nullptr);
    EXPECT_EQ(defaults.tlds(), (std::vector<QString>{QStringLiteral(".com"), QStringLiteral(".ai"), QStringLiteral(".net"),
                                                     QStringLiteral(".org"), QStringLiteral(".io")}));
    defaults.box(QStringLiteral(".io"))->setChecked(false);
    // get_selected returns checked boxes in display order, not in the order they were changed.
    EXPECT_EQ(defaults.get_selected(), (std::vector<QString>{QStringLiteral(".com"), QStringLiteral(".ai"),
                                                             QStringLiteral(".net"), QStringLiteral(".org")}));
    defaults.set_all(false);
    EXPECT_TRUE(defaults.get_selected().empty());
    defaults.set_all(true);
    EXPECT_EQ(defaults.get_selected(), defaults.tlds());
    // box returns null for a TLD that is not in the list.
    EXPECT_EQ(defaults.box(QStringLiteral(".xyz")), nullptr);

    // Built with its own list and false, the selector starts with nothing selected.
    TLDSelector own(nullptr, {QStringLiteral(".dev"), QStringLiteral(".app")}, false);
    EXPECT_TRUE(own.get_selected().empty());
    own.box(QStringLiteral(".app"))->setChecked(true);
    EXPECT_EQ(own.get_selected(), std::vector<QString>{QStringLiteral(".app")});
}

// ---- add-to-watchlist dialog -----------------------------------------------

struct DialogRun {
    // Holds one opened dialog per test. saved collects each result the dialog passes to its
    // callback, and the QPointer turns null once the dialog is destroyed.
    std::vector<WatchlistDialogResult> saved;
    QPointer<AddToWatchlistDialog> dialog;

    DialogRun() {
        dialog = new AddToWatchlistDialog(nullptr, QStringLiteral("pick.ai"),
                                          [this](const WatchlistDialogResult& r) { saved.push_back(r); });
        // pump() lets the open dialog process its events before the test inspects or drives it.
        dialog->open();
        dq_test::pump();
    }
    // If the dialog already destroyed itself, data() is null and delete does nothing, so the
    // destructor works either way.
    ~DialogRun() { delete dialog.data(); }
    // Waits, with a 2000 limit, for the dialog to be destroyed, which every closing path is
    // expected to do.
    bool closed() { return dq_test::wait_until([&] { return dialog.isNull(); }, 2000); }
};

// Saving without touching anything gives the construction domain, priority 3, and empty tags and
// notes. The dialog is application-modal with a fixed 420x450 size.
TEST(Widgets, DialogSavedUntouchedGivesTheDefaults) {
    dq_test::GuiHome home("en", 0.01);
    DialogRun run;
    EXPECT_EQ(run.dialog->windowTitle(), QStringLiteral("Add to Watchlist"));
    EXPECT_EQ(run.dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(run.dialog->size(), QSize(420, 450));
    EXPECT_EQ(run.dialog->minimumSize(), run.dialog->maximumSize());
    EXPECT_EQ(run.dialog->priority_slider()->minimum(), 1);
    EXPECT_EQ(run.dialog->priority_slider()->maximum(), 5);
    // The slider shows its value beside it, and follows it.
    const auto value_shown = [&] {
        for (const QLabel* label : run.dialog->findChildren<QLabel*>())
            if (label->accessibleName() == text("a11y.priority_value")) return label->text();
        return QString();
    };
    EXPECT_EQ(value_shown(), QStringLiteral("3"));
    run.dialog->priority_slider()->setValue(5);
    EXPECT_EQ(value_shown(), QStringLiteral("5"));
    // Reset to 3 so that the save below still checks the default priority.
    run.dialog->priority_slider()->setValue(3);
    EXPECT_EQ(run.dialog->tags_entry()->placeholderText(), QStringLiteral("e.g. ai, premium"));
    EXPECT_FALSE(run.dialog->tags_entry()->accessibleName().isEmpty());
    // Keyboard focus must land in the tags entry.
    EXPECT_TRUE(dq_test::wait_until([&] { return run.dialog->focusWidget() == run.dialog->tags_entry(); }, 2000));

    run.dialog->save_button()->click();
    ASSERT_EQ(run.saved.size(), 1u);
    EXPECT_EQ(run.saved[0].domain, QStringLiteral("pick.ai"));
    EXPECT_EQ(run.saved[0].priority, 3);
    EXPECT_TRUE(run.saved[0].tags.isEmpty());
    EXPECT_TRUE(run.saved[0].notes.isEmpty());
    EXPECT_TRUE(run.closed());
}

// Return in the notes entry saves just as the save button does. Both texts lose leading and
// trailing spaces, tabs and newlines but keep inner spacing such as "ai, premium".
TEST(Widgets, DialogEnterInAnEntrySavesTrimmedTexts) {
    dq_test::GuiHome home("en", 0.01);
    DialogRun run;
    run.dialog->priority_slider()->setValue(1);
    run.dialog->tags_entry()->setText(QStringLiteral("  ai, premium  "));
    run.dialog->notes_entry()->setText(QStringLiteral("\tfor later \n"));
    QTest::keyClick(run.dialog->notes_entry(), Qt::Key_Return);
    ASSERT_EQ(run.saved.size(), 1u);
    EXPECT_EQ(run.saved[0].priority, 1);
    EXPECT_EQ(run.saved[0].tags, QStringLiteral("ai, premium"));
    EXPECT_EQ(run.saved[0].notes, QStringLiteral("for later"));
    EXPECT_TRUE(run.closed());
}

TEST(Widgets, DialogCancelEscapeAndCloseNeverSave) {
    dq_test::GuiHome home("en", 0.01);
    // Each way runs on a fresh dialog with tags typed in. All three must close it, and none may
    // reach the save callback.
    const std::vector<std::pair<const char*, std::function<void(AddToWatchlistDialog*)>>> ways = {
        {"cancel", [](AddToWatchlistDialog* d) { d->cancel_button()->click(); }},
        {"escape", [](AddToWatchlistDialog* d) { QTest::keyClick(d->tags_entry(), Qt::Key_Escape); }},
        {"close", [](AddToWatchlistDialog* d) { d->close(); }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        DialogRun run;
        run.dialog->tags_entry()->setText(QStringLiteral("ai"));
        way(run.dialog);
        EXPECT_TRUE(run.closed());
        EXPECT_TRUE(run.saved.empty());
    }
}

}  // namespace

// Opened without a name, the dialog asks for it and reads it as every entry does.
TEST(Widgets, DialogWithoutANameReadsTheTypedNameAndKeepsRefusedOnesInTheDialog) {
    // Uses its own dialog instead of DialogRun because it opens with an empty name. Nothing here
    // deletes it, so the final wait relies on the dialog destroying itself after the save.
    dq_test::GuiHome home("en", 0.01);
    std::vector<WatchlistDialogResult> saved;
    QPointer<AddToWatchlistDialog> dialog =
        new AddToWatchlistDialog(nullptr, QString(), [&](const WatchlistDialogResult& r) { saved.push_back(r); });
    dialog->open();
    dq_test::pump();
    ASSERT_NE(dialog->domain_entry(), nullptr);
    EXPECT_EQ(dialog->domain_entry()->accessibleName(), QStringLiteral("Domain:"));
    // Without a name, the dialog shows a domain entry, and focus goes there instead of the tags
    // entry.
    EXPECT_TRUE(dq_test::wait_until([&] { return dialog->focusWidget() == dialog->domain_entry(); }, 2000));

    struct Refused {
        QString typed;
        QString starts;
    };
    // Empty and blank input ask for a name. A space or "!", an empty label ("a..b") and a
    // 308-character name are each refused as not valid. Each refusal keeps the dialog open, shows
    // the error line and calls nothing.
    for (const Refused& c : {Refused{QString(), QStringLiteral("Enter a domain name")},
                             Refused{QStringLiteral("   "), QStringLiteral("Enter a domain name")},
                             Refused{QStringLiteral("bad name!.com"), QStringLiteral("Not a valid domain name: ")},
                             Refused{QStringLiteral("a..b"), QStringLiteral("Not a valid domain name: ")},
                             Refused{QString(304, QLatin1Char('a')) + QStringLiteral(".com"),
                                     QStringLiteral("Not a valid domain name: ")}}) {
        SCOPED_TRACE(c.typed.toStdString());
        dialog->domain_entry()->setText(c.typed);
        QTest::keyClick(dialog->domain_entry(), Qt::Key_Return);
        EXPECT_TRUE(dialog->error_text().startsWith(c.starts)) << dialog->error_text().toStdString();
        EXPECT_TRUE(dialog->error_line()->isVisible());
        EXPECT_TRUE(saved.empty());
        ASSERT_FALSE(dialog.isNull());
    }
    // Typing clears the error; a pasted address gives its host name.
    QTest::keyClick(dialog->domain_entry(), Qt::Key_Backspace);
    EXPECT_TRUE(dialog->error_text().isEmpty());
    dialog->domain_entry()->setText(QStringLiteral(" https://www.Example.COM/path?q=1 "));
    dialog->save_button()->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].domain, QStringLiteral("example.com"));
    EXPECT_TRUE(dq_test::wait_until([&] { return dialog.isNull(); }, 2000));
}
