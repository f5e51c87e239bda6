/*
 * Renders each chart widget into an image and checks single pixels against theme tokens, so the
 * drawn geometry is tested through its colours. The helpers sample by coordinates, by angle around
 * a pie, or over the whole image. They also detect stray colours in the empty state. The tests
 * cover colour blending and the repeating palette, empty messages, pie shares and labels, bar
 * sizes, the line plot's axis and fill, timeline rows and colours, right-to-left layout and the
 * accessible descriptions.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/charts.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;

namespace {

// The chart as drawn at a device pixel ratio of 1.
QImage rendered(QWidget& chart) {
    // A device pixel ratio of 1 makes one image pixel one widget pixel. The black fill means any
    // spot the chart leaves unpainted counts as foreign rather than passing as card colour.
    QImage image(chart.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    image.fill(Qt::black);
    chart.render(&image);
    return image;
}

// name() gives the lower-case "#rrggbb" form. token() turns a theme constant into a std::string so
// both sides of EXPECT_EQ share a type.
std::string at(const QImage& image, int x, int y) { return image.pixelColor(x, y).name().toStdString(); }
std::string token(std::string_view t) { return std::string(t); }

// Within a few steps of `t` on every channel (edges of antialiased shapes).
bool near(const QImage& image, int x, int y, std::string_view t) {
    // Allows 24 steps per channel for antialiased edges.
    const QColor c = image.pixelColor(x, y), want = colour(t);
    return std::abs(c.red() - want.red()) <= 24 && std::abs(c.green() - want.green()) <= 24 &&
           std::abs(c.blue() - want.blue()) <= 24;
}

// The pixel at `radius` from the disc's centre in the direction `degrees`
// (counter-clockwise from three o'clock).
std::string on_pie(const QImage& image, double degrees, double radius) {
    // Uses width / 2 for both axes, so it assumes a square chart. y is subtracted because image
    // rows grow downward. On a 200-pixel image, 90° at radius 80 lands on (100, 20).
    const double c = image.width() / 2.0, a = degrees * M_PI / 180;
    return at(image, static_cast<int>(c + radius * std::cos(a)), static_cast<int>(c - radius * std::sin(a)));
}

// Pixels that are neither the card nor (within `slack`) `ink`.
int foreign_pixels(const QImage& image, std::string_view ink) {
    // A pixel is allowed if it equals the card colour or lies, channel by channel, between card
    // and ink with 2 steps of slack on each side.
    const QColor card = colour(theme::BG_CARD), want = colour(ink);
    int foreign = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == card) continue;
            // Antialiased text lies between the card and the ink.
            const auto between = [](int v, int a, int b) { return v >= std::min(a, b) - 2 && v <= std::max(a, b) + 2; };
            if (!between(c.red(), card.red(), want.red()) || !between(c.green(), card.green(), want.green()) ||
                !between(c.blue(), card.blue(), want.blue()))
                ++foreign;
        }
    return foreign;
}

// Looks for an exact ink pixel in the 17 rows around the vertical centre, across the full width.
bool has_ink_near_centre(const QImage& image, std::string_view ink) {
    const QColor want = colour(ink);
    for (int y = image.height() / 2 - 8; y <= image.height() / 2 + 8; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == want) return true;
    return false;
}

}  // namespace

// White and black at 0.5 give 127.5 per channel, which comes out as 7f, so the fraction is cut
// rather than rounded. A weight of 1.0 returns the first colour unchanged. The palette has 15
// entries, so indexes 15 and 31 wrap to 0 and 1.
TEST(Charts, ColourSequenceRepeatsAndBlendCutsTowardZero) {
    EXPECT_EQ(_blend(theme::PRIMARY, theme::BG_CARD, 0.12), QStringLiteral("#1f3157"));
    EXPECT_EQ(_blend("#ffffff", "#000000", 0.5), QStringLiteral("#7f7f7f"));
    EXPECT_EQ(_blend("#0a0b0c", "#000000", 1.0), QStringLiteral("#0a0b0c"));
    EXPECT_EQ(chart_color(0), "#0ea5e9");
    EXPECT_EQ(chart_color(14), "#fbbf24");
    EXPECT_EQ(chart_color(15), chart_color(0));
    EXPECT_EQ(chart_color(31), chart_color(1));
}

// A pie whose values are all zero counts as empty like one with no entries. A line needs more than
// one value. Each empty chart must draw only card and muted text, with the text near the middle.
TEST(Charts, EmptyChartsDrawOnlyTheirMessageCentred) {
    PieChart pie(nullptr, {{QStringLiteral(".com"), 0}, {QStringLiteral(".net"), 0}});
    PieChart no_pie(nullptr);
    BarChart bars(nullptr);
    LineChart line(nullptr, {42.0});
    TimelineChart timeline(nullptr);
    struct Case {
        ChartCanvas* chart;
        const char* message;
    };
    for (const Case& c : {Case{&pie, "No data"}, Case{&no_pie, "No data"}, Case{&bars, "No data"},
                          Case{&line, "Not enough data"}, Case{&timeline, "No expiry data"}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.chart->empty_message(), QString::fromLatin1(c.message));
        const QImage image = rendered(*c.chart);
        EXPECT_EQ(foreign_pixels(image, theme::TEXT_MUTED), 0);
        EXPECT_TRUE(has_ink_near_centre(image, theme::TEXT_MUTED));
        EXPECT_EQ(at(image, 2, 2), token(theme::BG_CARD));
    }
    // Data given later replaces the message.
    bars.update_data({{QStringLiteral("a"), 1.0}});
    // Once data is given, x = 81 on the first bar's row is expected to hold the first palette
    // colour.
    EXPECT_EQ(at(rendered(bars), 81, 20), token(CHART_COLORS[0]));
}

// The default pie is 200 × 200. With a single entry the whole disc is the first colour out to
// radius 80, and radius 95 at 45° lies outside it. The label for a slice centred at 180° sits
// about 63 pixels left of centre, so x 15–59 and y 92–107 bracket it.
TEST(Charts, PieSlicesTakeTheirShareAndLabelItRounded) {
    PieChart one(nullptr, {{QStringLiteral("com"), 7}});
    EXPECT_EQ(one.size(), QSize(200, 200));
    EXPECT_EQ(one.labels(), QStringList{QStringLiteral("100%")});
    QImage image = rendered(one);
    // A full disc: every direction near the rim is the first colour; outside it the card.
    for (double degrees : {0.0, 45.0, 90.0, 135.0, 180.0, 225.0, 270.0, 315.0})
        EXPECT_EQ(on_pie(image, degrees, 80), token(CHART_COLORS[0])) << degrees;
    EXPECT_EQ(at(image, 5, 5), token(theme::BG_CARD));
    EXPECT_EQ(on_pie(image, 45, 95), token(theme::BG_CARD));
    // The white percentage sits in the middle of the slice (180 degrees), 63 pixels left of the centre.
    bool white = false;
    for (int x = 15; x < 60 && !white; ++x)
        for (int y = 92; y < 108 && !white; ++y) white = at(image, x, y) == token(theme::WHITE);
    EXPECT_TRUE(white);

    // At size 160 the centre is (80, 80). The slices are sampled so that the first covers 0°–120°
    // counter-clockwise, the second 120°–240° and the third the rest.
    PieChart thirds(nullptr, {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), 1}}, 160);
    EXPECT_EQ(thirds.labels(), (QStringList{QStringLiteral("33%"), QStringLiteral("33%"), QStringLiteral("33%")}));
    image = rendered(thirds);
    EXPECT_EQ(on_pie(image, 20, 65), token(CHART_COLORS[0]));
    EXPECT_EQ(on_pie(image, 100, 65), token(CHART_COLORS[0]));
    EXPECT_EQ(on_pie(image, 140, 65), token(CHART_COLORS[1]));
    EXPECT_EQ(on_pie(image, 230, 65), token(CHART_COLORS[1]));
    EXPECT_EQ(on_pie(image, 260, 65), token(CHART_COLORS[2]));
    EXPECT_EQ(on_pie(image, 340, 65), token(CHART_COLORS[2]));
    // The slices are parted by a line of the card's colour.
    const int gap_x = 80 - 25, gap_y = 80 - 43;  // 50 pixels out at 120 degrees
    // 50·cos 120° = −25 and 50·sin 120° ≈ 43, giving (55, 37). The neighbours one pixel either
    // side absorb antialiasing.
    EXPECT_TRUE(near(image, gap_x - 1, gap_y, theme::BG_CARD) || near(image, gap_x, gap_y, theme::BG_CARD) ||
                near(image, gap_x + 1, gap_y, theme::BG_CARD));

    // A zero entry keeps its 0% label; the sixteenth entry reuses the first colour.
    ChartEntries<std::int64_t> many;
    // Fifteen entries of 1 and one of 0 total 15, so each 1 is 1/15 ≈ 6.7%, shown as "7%". Entry
    // 15 is the last slice and takes palette index 15, which wraps to colour 0.
    for (int i = 0; i < 16; ++i) many.emplace_back(QString::number(i), i == 2 ? 0 : 1);
    PieChart sixteen(nullptr, many);
    EXPECT_EQ(sixteen.labels().at(2), QStringLiteral("0%"));
    EXPECT_EQ(sixteen.labels().at(0), QStringLiteral("7%"));
    image = rendered(sixteen);
    EXPECT_EQ(on_pie(image, 359, 85), token(CHART_COLORS[0]));  // the last slice ends at 360
}

// Bar i starts at row 10 + i·(25 + 4), and +12 reaches its middle. Zero values still draw 2
// pixels, at x 80 and 81, with card colour on either side.
TEST(Charts, BarsShareTheLongestLengthAndStayAtLeastTwoPixels) {
    BarChart zeros(nullptr, {{QStringLiteral("available"), 0.0}, {QStringLiteral("registered"), 0.0}});
    EXPECT_EQ(zeros.bar_height(), 25);  // 180 / 2 capped at 25
    QImage image = rendered(zeros);
    for (int i = 0; i < 2; ++i) {
        const int middle = 10 + i * 29 + 12;
        EXPECT_EQ(zeros.bar_width(static_cast<std::size_t>(i)), 2);
        EXPECT_EQ(at(image, 80, middle), token(CHART_COLORS[static_cast<std::size_t>(i)]));
        EXPECT_EQ(at(image, 81, middle), token(CHART_COLORS[static_cast<std::size_t>(i)]));
        EXPECT_EQ(at(image, 82, middle), token(theme::BG_CARD));
        EXPECT_EQ(at(image, 79, middle), token(theme::BG_CARD));
    }

    ChartEntries<double> twenty;
    for (int i = 0; i < 20; ++i) twenty.emplace_back(QStringLiteral("status-number-%1").arg(i), i + 1.0);
    // Twenty bars of height 12 repeat every 16 rows, so bar 10 starts at 10 + 160 = 170 and is
    // clipped at the 180-pixel height.
    BarChart tall(nullptr, twenty, 300, 180);
    EXPECT_EQ(tall.bar_height(), 12);  // 160 / 20 = 8, raised to 12
    image = rendered(tall);
    // Bar 0 covers rows 10..21, then a 4-pixel gap; bar 10 starts at 170 and is cut at 180.
    EXPECT_EQ(at(image, 80, 10), token(CHART_COLORS[0]));
    EXPECT_EQ(at(image, 80, 21), token(CHART_COLORS[0]));
    EXPECT_EQ(at(image, 80, 22), token(theme::BG_CARD));
    EXPECT_EQ(at(image, 80, 26), token(CHART_COLORS[1]));
    EXPECT_EQ(at(image, 80, 179), token(CHART_COLORS[10]));
    // The largest value spans 300 - 130 = 170 pixels; others in proportion.
    EXPECT_EQ(tall.bar_width(19), 170);
    EXPECT_EQ(tall.bar_width(9), 85);
    // Bar 6 starts at 10 + 96 = 106, and +6 is its middle. 170·7/20 = 59.5 is cut to 59, so x
    // 80–138 is coloured and 139 is not.
    const int row6 = 10 + 6 * 16 + 6;  // value 7: 170 * 7 / 20 = 59 pixels
    EXPECT_EQ(at(image, 80 + 58, row6), token(CHART_COLORS[6]));
    EXPECT_EQ(at(image, 80 + 59, row6), token(theme::BG_CARD));
}

// The application direction is restored right after rendering, so later tests run left to right
// whatever these checks find.
TEST(Charts, ChartsDoNotMirrorInRightToLeft) {
    const Qt::LayoutDirection before = QApplication::layoutDirection();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QWidget parent;
    BarChart bars(&parent, {{QStringLiteral("x"), 4.0}});
    TimelineChart timeline(&parent, {{QStringLiteral("a.com"), QStringLiteral("2031-01-01"), 400}});
    const QImage bar_image = rendered(bars);
    const QImage timeline_image = rendered(timeline);
    QApplication::setLayoutDirection(before);
    // The bar still starts near x 80 and reaches 249, with the left label area at x 20 in card
    // colour. A timeline item with 400 days left draws in the success colour on the left side.
    EXPECT_EQ(at(bar_image, 81, 20), token(CHART_COLORS[0]));
    EXPECT_EQ(at(bar_image, 249, 20), token(CHART_COLORS[0]));
    EXPECT_EQ(at(bar_image, 20, 20), token(theme::BG_CARD));
    EXPECT_EQ(at(timeline_image, 123, 15 + 17), token(theme::SUCCESS));
}

TEST(Charts, FlatLineLiesOnTheBottomGridLine) {
    // With equal values, every label lies between $5 and $4 and is shown without cents, and the
    // line falls on the bottom grid line at y = 170.
    LineChart flat(nullptr, {5.0, 5.0}, {QStringLiteral("mon"), QStringLiteral("tue")});
    EXPECT_EQ(flat.labels().size(), 2);
    // A range of 0 counts as 1: the labels step down a quarter dollar each.
    EXPECT_EQ(flat.axis_labels(), (QStringList{QStringLiteral("$5"), QStringLiteral("$5"), QStringLiteral("$4"),
                                               QStringLiteral("$4"), QStringLiteral("$4")}));
    QImage image = rendered(flat);
    const int bottom = 20 + 150;  // 200 - 50 high plot under a 20-pixel top margin
    for (int x : {60, 200, 370}) {
        // The line is 2 pixels thick (rows 169 and 170), and 4 pixels above is card again.
        EXPECT_EQ(at(image, x, bottom), token(theme::PRIMARY)) << x;
        EXPECT_EQ(at(image, x, bottom - 1), token(theme::PRIMARY)) << x;
        EXPECT_EQ(at(image, x, bottom - 4), token(theme::BG_CARD)) << x;
    }
    // A dot of radius 3 on each end point.
    EXPECT_TRUE(near(image, 50, bottom + 2, theme::PRIMARY));
    EXPECT_TRUE(near(image, 380, bottom + 2, theme::PRIMARY));
    EXPECT_EQ(at(image, 50, bottom + 5), token(theme::BG_CARD));

    // The axis runs from the maximum 12500 down to 0 in quarters, so the second label is 12500 ·
    // 3/4 = 9375.
    LineChart rising(nullptr, {0.0, 12500.0, 10000.0}, {}, 400, 200);
    EXPECT_EQ(rising.axis_labels().front(), QStringLiteral("$12,500"));
    EXPECT_EQ(rising.axis_labels().at(1), QStringLiteral("$9,375"));
    EXPECT_EQ(rising.axis_labels().back(), QStringLiteral("$0"));
    image = rendered(rising);
    // The peak touches the top grid line; under the line the blended fill.
    EXPECT_EQ(at(image, 215, 20), token(theme::PRIMARY));
    EXPECT_EQ(at(image, 215, 120), "#1f3157");
    EXPECT_EQ(at(image, 215, 10), token(theme::BG_CARD));
    // The dashed grid line between the left edge and the first point (2 on, 4 off).
    int dash = 0;
    // A 2-on, 4-off dash over ten pixels lights a few of them depending on where the pattern
    // starts, hence the range from 3 to 5.
    for (int x = 50; x < 60; ++x) dash += at(image, x, 20) == token(theme::BG_ELEVATED) ? 1 : 0;
    EXPECT_GE(dash, 3);
    EXPECT_LE(dash, 5);
}

TEST(Charts, TimelineCutsAtFifteenAndColoursByDaysLeft) {
    std::vector<TimelineItem> items;
    for (int i = 0; i < 20; ++i)
        items.push_back({QStringLiteral("name%1.com").arg(i), QStringLiteral("2031-01-%1T00:00:00").arg(i + 10), 40 + i});
    // Twenty rows in 220 pixels give 11 each, starting at y = 15, and +5 reaches a row's centre.
    // All days left are 40 or more, so drawn rows use the success colour.
    TimelineChart chart(nullptr, items, 350, 250);
    EXPECT_EQ(chart.row_height(), 11);  // 220 / 20
    QImage image = rendered(chart);
    const auto centre = [](int i) { return 15 + i * 11 + 5; };
    EXPECT_EQ(at(image, 123, centre(0)), token(theme::SUCCESS));
    EXPECT_EQ(at(image, 123, centre(14)), token(theme::SUCCESS));
    EXPECT_EQ(at(image, 123, centre(15)), token(theme::BG_CARD));  // not drawn
    // The axis (x 119 and 120) runs on to 15 + 20 rows.
    EXPECT_EQ(at(image, 120, centre(17)), token(theme::BG_ELEVATED));
    EXPECT_EQ(at(image, 119, 15 + 220 - 1), token(theme::BG_ELEVATED));
    EXPECT_EQ(at(image, 120, 15 + 220 + 1), token(theme::BG_CARD));
    EXPECT_EQ(at(image, 121, centre(17)), token(theme::BG_CARD));

    // Few items: rows of at most 35 pixels.
    TimelineChart few(nullptr, {{QStringLiteral("late.com"), QStringLiteral("2025-03-01"), -3}});
    EXPECT_EQ(few.row_height(), 35);
    image = rendered(few);
    EXPECT_EQ(at(image, 123, 15 + 17), token(theme::DANGER));

    struct Case {
        std::int64_t days_left;
        std::string_view colour;
        const char* label;
    };
    // The cases show 7 days as danger, 8 and 30 as warning, and 31 as success. Only the date part
    // of the timestamp goes into the label, and the 999 case has no day count.
    for (const Case& c : {Case{-3, theme::DANGER, "2025-03-01 (-3d)"}, Case{0, theme::DANGER, "2025-03-01 (0d)"},
                          Case{7, theme::DANGER, "2025-03-01 (7d)"}, Case{8, theme::WARNING, "2025-03-01 (8d)"},
                          Case{30, theme::WARNING, "2025-03-01 (30d)"}, Case{31, theme::SUCCESS, "2025-03-01 (31d)"},
                          Case{999, theme::SUCCESS, "2025-03-01"}}) {
        const TimelineItem item{QStringLiteral("x.com"), QStringLiteral("2025-03-01 10:00:00"), c.days_left};
        EXPECT_EQ(TimelineChart::item_colour(item), c.colour) << c.days_left;
        EXPECT_EQ(TimelineChart::item_label(item), QString::fromLatin1(c.label));
    }
}

// A screen reader reads a chart as a chart whose description lists its data:
// every slice, bar, point and timeline item, also those not drawn.
TEST(Charts, AccessibleDescriptionListsTheData) {
    // The GUI home is set up before any chart is built.
    dq_test::GuiHome home;
    PieChart pie(nullptr, {{"owned", 19}, {"watching", 1}, {"sold", 0}});
    BarChart bars(nullptr, {{".com", 12.4}, {".ai", 3}});
    BarChart counts(nullptr, {{"owned", 19}, {"to_buy", 1}});
    counts.describe_as_counts(true);
    LineChart line(nullptr, {1000, 12500}, {"2026-01-01", "2026-02-01"});
    LineChart unlabelled(nullptr, {5, 7});
    std::vector<TimelineItem> items{{"soon.com", "2026-03-01T00:00:00", 1},
                                    {"late.com", "2026-09-01", 120},
                                    {"gone.com", "2026-01-01", -3},
                                    {"when.com", "2027-01-01", 999}};
    for (int i = 0; i < 14; ++i)
        items.push_back({QStringLiteral("n%1.com").arg(i), "2027-02-02", 40});
    TimelineChart timeline(nullptr, items);
    PieChart empty_pie(nullptr, {});
    const struct {
        ChartCanvas* chart;
        QString description;
    } cases[] = {
        {&pie, "owned: 19 names, watching: 1 name, sold: 0 names"},
        {&bars, ".com: 12, .ai: 3"},
        {&counts, "owned: 19 names, to_buy: 1 name"},
        {&line, "2026-01-01: $1,000, 2026-02-01: $12,500"},
        {&unlabelled, "1: $5, 2: $7"},
        {&empty_pie, "No data"},
    };
    // Values are rounded in the text, so 12.4 reads as 12. Counts use "name" or "names". Line
    // points are named by their label or, without labels, by a 1-based index.
    for (const auto& c : cases) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.chart)->role(), QAccessible::Chart);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.chart)->text(QAccessible::Description),
                  c.description);
    }
    // Every item, though 15 are drawn.
    const QString told = QAccessible::queryAccessibleInterface(&timeline)->text(QAccessible::Description);
    for (const char* item : {"soon.com: 2026-03-01, 1 day left", "late.com: 2026-09-01, 120 days left",
                             "gone.com: 2026-01-01, expired 3 days ago", "when.com: 2027-01-01", "n13.com: 2027-02-02"})
        EXPECT_TRUE(told.contains(QString::fromLatin1(item))) << item;

    // New data, new description; in Arabic the counts take their forms.
    pie.update_data({{".com", 2}});
    // update_data rebuilds the description, so it is read again right after.
    EXPECT_EQ(pie.accessibleDescription(), ".com: 2 names");
    domain_quorvel::i18n::set_language("ar");
    pie.update_data({{"owned", 2}, {"sold", 11}});
    EXPECT_EQ(pie.accessibleDescription(), isolated("owned") + QString::fromUtf8(": اسمان، ") +
                                               isolated("sold") + QString::fromUtf8(": 11 اسمًا"));
    // Sets the language back so later code in the process gets English text.
    domain_quorvel::i18n::set_language("en");
}
