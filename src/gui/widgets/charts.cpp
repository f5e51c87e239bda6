/*
 * Draws the four chart widgets on a shared canvas. ChartCanvas::paintEvent clears the widget to
 * the card colour, asks the subclass's draw() to paint, and draws the subclass's empty message
 * instead when draw() returns false. Each subclass keeps its own data; update_data replaces it,
 * rebuilds the accessible description through describe_data() and schedules a repaint, so the
 * description and the picture always come from the same data. Text is placed by draw_text_at
 * relative to a single anchor point, and every colour comes from theme tokens or from
 * chart_color's repeating sequence.
 */
#include "gui/widgets/charts.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/foundation/money.hpp"
#include "core/i18n/i18n.hpp"
#include "gui/accessible.hpp"
#include "gui/ui.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

// Chart texts are smaller than the page fonts: 9 points, 8 for the line
// chart's axis.
constexpr theme::Font CHART_TEXT{9};
constexpr theme::Font CHART_TEXT_BOLD{9, true};
constexpr theme::Font AXIS_TEXT{8};

// Which point of the text the x passed to draw_text_at names: its left edge, its middle or its
// right edge.
enum class Anchor { start, centre, end };

// `text` on one line, vertically centred on y; x is where it starts, its
// middle or where it ends.
void draw_text_at(QPainter& painter, double x, double y, const QString& text, Anchor anchor) {
    // The text is laid out in a 2000-pixel box around the anchor point, so short chart texts fit
    // without wrapping, and TextDontClip lets longer ones spill past it. Because the box is
    // centred on y, AlignVCenter puts the text's middle on y.
    constexpr double REACH = 2000;
    QRectF box;
    // AlignAbsolute keeps AlignLeft and AlignRight meaning the physical sides even when the layout
    // direction is right to left.
    Qt::Alignment align = Qt::AlignVCenter | Qt::AlignAbsolute;
    switch (anchor) {
        case Anchor::start:
            // For Anchor::start the box begins at x, so left-aligned text starts there. For
            // Anchor::end the box ends at x, so the bar chart's labels drawn at 75 end 5 pixels
            // before the bars at 80.
            box = QRectF(x, y - REACH / 2, REACH, REACH);
            align |= Qt::AlignLeft;
            break;
        case Anchor::centre:
            box = QRectF(x - REACH / 2, y - REACH / 2, REACH, REACH);
            align |= Qt::AlignHCenter;
            break;
        case Anchor::end:
            box = QRectF(x - REACH, y - REACH / 2, REACH, REACH);
            align |= Qt::AlignRight;
            break;
    }
    painter.drawText(box, static_cast<int>(align) | Qt::TextSingleLine | Qt::TextDontClip, text);
}

// Sets both the font and the pen, because drawText takes its text colour from the pen.
void use_font(QPainter& painter, const theme::Font& token, std::string_view colour_token) {
    painter.setFont(token_font(token));
    painter.setPen(colour(colour_token));
}

// A 1-pixel line along a pixel row (or column) covers that row exactly.
constexpr double HALF_PIXEL = 0.5;

// nearbyint rounds halves to the even neighbour under the default rounding mode, so a slice of 1
// in 8 (12.5%) is labelled "12%" and a value of 2.5 is shown as 2.
double rounded(double value) { return std::nearbyint(value); }

// "label: value", the way a legend reads in both languages.
QString pair_text(const QString& label, const QString& value) {
    return label + QStringLiteral(": ") + value;
}

}  // namespace

// The index wraps, so any index is valid: index 15 takes the first colour again.
std::string_view chart_color(std::size_t index) { return CHART_COLORS[index % CHART_COLORS.size()]; }

QString _blend(std::string_view fg, std::string_view bg, double alpha) {
    const QColor f = colour(fg), b = colour(bg);
    const auto mix = [alpha](int top, int bottom) {
        // Each channel is a weighted mix cut toward zero. For example, 200 over 26 at alpha 0.12
        // gives 24 + 22.88 = 46.88, which becomes 46 and is written as "2e".
        return static_cast<int>(top * alpha + bottom * (1.0 - alpha));
    };
    return QStringLiteral("#%1%2%3")
        .arg(mix(f.red(), b.red()), 2, 16, QLatin1Char('0'))
        .arg(mix(f.green(), b.green()), 2, 16, QLatin1Char('0'))
        .arg(mix(f.blue(), b.blue()), 2, 16, QLatin1Char('0'));
}

// --- canvas -----------------------------------------------------------------

ChartCanvas::ChartCanvas(QWidget* parent, int width, int height) : QWidget(parent) {
    // A fixed size and no focus, so the chart never takes part in layout growth or keyboard
    // navigation.
    setFixedSize(width, height);
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::LeftToRight);
    // WA_OpaquePaintEvent lets Qt skip erasing the background, which is only correct because
    // paintEvent fills the whole rect before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    expose_with_role(this, QAccessible::Chart);
}

void ChartCanvas::describe_data() {
    const QStringList lines = describe();
    // With no data the screen reader hears the empty message. Otherwise it hears the lines joined
    // by list_separator().
    setAccessibleDescription(lines.isEmpty() ? empty_message() : lines.join(list_separator()));
}

void ChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The painter is set left to right as well, so text alignment is never mirrored in a
    // right-to-left language.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.fillRect(rect(), colour(theme::BG_CARD));
    // save and restore keep the pen, brush and font a subclass set from leaking into the
    // empty-state drawing.
    painter.save();
    const bool drawn = draw(painter);
    painter.restore();
    if (drawn) return;
    // Clears again so that nothing a subclass drew before returning false is left behind the empty
    // message.
    painter.fillRect(rect(), colour(theme::BG_CARD));
    use_font(painter, theme::FONT_SMALL, theme::TEXT_MUTED);
    draw_text_at(painter, width() / 2, height() / 2, empty_message(), Anchor::centre);
}

// --- pie --------------------------------------------------------------------

PieChart::PieChart(QWidget* parent, ChartEntries<std::int64_t> data, int size)
    : ChartCanvas(parent, size, size), data_(std::move(data)), size_(size) {
    // Called here so the accessible description exists before the first update_data.
    describe_data();
}

void PieChart::update_data(ChartEntries<std::int64_t> data) {
    data_ = std::move(data);
    describe_data();
    // update() only schedules a repaint; the new data is drawn on the next paint event.
    update();
}

QStringList PieChart::describe() const {
    QStringList out;
    // labels() is empty exactly when the counts sum to zero, which is the same test draw() uses,
    // so the description and the picture agree on when the chart counts as empty.
    if (labels().isEmpty()) return out;
    for (const auto& [label, count] : data_)
        out << fill_in(counted_text("a11y.chart_names", count), {{"label", isolated(label)}});
    return out;
}

QString PieChart::empty_message() const { return text("analytics.chart_no_data"); }

// Each percentage is rounded on its own, so the labels need not sum to 100: three equal slices
// each read "33%".
QStringList PieChart::labels() const {
    double total = 0;
    for (const auto& entry : data_) total += static_cast<double>(entry.second);
    QStringList out;
    if (total == 0) return out;
    for (const auto& entry : data_)
        out << QString::number(rounded(static_cast<double>(entry.second) / total * 100)) + QLatin1Char('%');
    return out;
}

bool PieChart::draw(QPainter& painter) {
    const QStringList percent = labels();
    if (percent.isEmpty()) return false;
    double total = 0;
    for (const auto& entry : data_) total += static_cast<double>(entry.second);
    constexpr int MARGIN = 10;
    const double s = size_;
    // The disc is inset 10 pixels on every side. Percent labels sit at 0.35 of its diameter from
    // the centre, which is 70% of the way to its rim: for size 200 the disc is 180 wide and the
    // labels sit 63 pixels out.
    const QRectF disc(MARGIN, MARGIN, s - 2 * MARGIN, s - 2 * MARGIN);
    const double radius = (s - 2 * MARGIN) * 0.35;
    double start = 0;
    // Each slice is outlined in the card colour, which draws a 2-pixel gap between neighbouring
    // slices; MiterJoin keeps the slice corners sharp.
    QPen gap(colour(theme::BG_CARD), 2);
    gap.setJoinStyle(Qt::MiterJoin);
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const double extent = static_cast<double>(data_[i].second) / total * 360.0;
        if (extent > 0) {
            painter.setPen(gap);
            painter.setBrush(colour(chart_color(i)));
            // Reached only when one entry holds the whole total and every other entry is zero.
            if (extent >= 360.0) {
                painter.drawEllipse(disc);  // a whole disc, without a seam from the centre
            } else {
                // Qt's angles are sixteenths of a degree, counter-clockwise from three o'clock.
                painter.drawPie(disc, static_cast<int>(std::lround(start * 16)),
                                static_cast<int>(std::lround(extent * 16)));
            }
        }
        // This is the slice's middle angle in radians. y is subtracted because screen y grows
        // downward while Qt's angles turn counter-clockwise. For example, a first slice of 90
        // degrees on a 200-pixel pie puts its label at about (144.5, 55.5).
        const double middle = (start + extent / 2) * M_PI / 180.0;
        use_font(painter, CHART_TEXT_BOLD, theme::WHITE);
        draw_text_at(painter, s / 2 + radius * std::cos(middle), s / 2 - radius * std::sin(middle),
                     percent[static_cast<qsizetype>(i)], Anchor::centre);
        // Slices follow one another in entry order, each starting where the previous one ended.
        start += extent;
    }
    return true;
}

// --- bars -------------------------------------------------------------------

namespace {
// Bars start at x = 80, and their labels end 5 pixels to the left of that. BAR_GAP is the vertical
// space between bars.
constexpr int LABEL_COLUMN = 80;
constexpr int BAR_GAP = 4;
}  // namespace

BarChart::BarChart(QWidget* parent, ChartEntries<double> data, int width, int height)
    : ChartCanvas(parent, width, height), data_(std::move(data)) {
    describe_data();
}

void BarChart::update_data(ChartEntries<double> data) {
    data_ = std::move(data);
    describe_data();
    update();
}

void BarChart::describe_as_counts(bool counts) {
    counts_ = counts;
    // The description is rebuilt at once; the drawing does not depend on this flag, so no repaint
    // is needed.
    describe_data();
}

QStringList BarChart::describe() const {
    QStringList out;
    for (const auto& [label, value] : data_) {
        // Values are rounded before they are described, so both the count text and the number text
        // show whole numbers.
        const double whole = rounded(value);
        out << (counts_
                    ? fill_in(counted_text("a11y.chart_names", static_cast<std::int64_t>(whole)),
                              {{"label", label}})
                    : pair_text(label,
                                QString::fromStdString(money::format_number(whole, 0, false))));
    }
    return out;
}

QString BarChart::empty_message() const { return text("analytics.chart_no_data"); }

int BarChart::bar_height() const {
    if (data_.empty()) return 0;
    // The height is divided evenly among the bars, then clamped to 12–25 pixels. With height 200,
    // 4 bars give 45, clamped to 25; 20 bars give 9, raised to 12, and the later rows then fall
    // off the bottom.
    return std::clamp((height() - 20) / static_cast<int>(data_.size()), 12, 25);
}

int BarChart::bar_width(std::size_t index) const {
    double largest = 0;
    for (const auto& entry : data_) largest = std::max(largest, entry.second);
    // Guards against dividing by zero when every value is zero; every bar then gets the 2-pixel
    // minimum.
    if (largest == 0) largest = 1;
    // The largest bar ends 50 pixels short of the right edge, which leaves room for its value
    // text. For width 300 the longest bar is 170 pixels, and a value half the largest gets 85.
    const int longest = width() - LABEL_COLUMN - 50;
    // at() throws std::out_of_range for an index past the last entry.
    return std::max(2, static_cast<int>(longest * data_.at(index).second / largest));
}

bool BarChart::draw(QPainter& painter) {
    if (data_.empty()) return false;
    const int b = bar_height();
    for (std::size_t i = 0; i < data_.size(); ++i) {
        // Each bar's top: 10 pixels of margin plus one bar height and gap per earlier bar. With b
        // = 12, bar 12 starts at 202.
        const int y = 10 + static_cast<int>(i) * (b + BAR_GAP);
        // Bars whose top lies below the canvas are not drawn, though describe() still lists every
        // one of them.
        if (y > height()) break;  // past the bottom edge
        const double middle = y + b / 2;
        use_font(painter, CHART_TEXT, theme::TEXT_SECONDARY);
        // Labels are cut to their first 10 characters and end at x = 75.
        draw_text_at(painter, 75, middle, data_[i].first.left(10), Anchor::end);
        const int w = bar_width(i);
        painter.fillRect(QRect(LABEL_COLUMN, y, w, b), colour(chart_color(i)));
        use_font(painter, CHART_TEXT, theme::TEXT_PRIMARY);
        // The rounded value is drawn 5 pixels past the end of its bar.
        draw_text_at(painter, LABEL_COLUMN + w + 5, middle,
                     QString::fromStdString(money::format_number(rounded(data_[i].second), 0, false)), Anchor::start);
    }
    return true;
}

// --- line -------------------------------------------------------------------

namespace {
// These are the plot-area margins. The 50 pixels on the left hold the axis labels, which end at x
// = 45.
constexpr int LEFT = 50, RIGHT = 20, TOP = 20, BOTTOM = 30;
}  // namespace

LineChart::LineChart(QWidget* parent, std::vector<double> data, QStringList labels, int width,
                     int height)
    : ChartCanvas(parent, width, height), data_(std::move(data)), labels_(std::move(labels)) {
    describe_data();
}

void LineChart::update_data(std::vector<double> data, QStringList labels) {
    data_ = std::move(data);
    labels_ = std::move(labels);
    describe_data();
    update();
}

QStringList LineChart::describe() const {
    QStringList out;
    if (data_.size() < 2) return out;
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const auto at = static_cast<qsizetype>(i);
        const QString label =
            at < labels_.size() && !labels_[at].isEmpty() ? labels_[at] : QString::number(at + 1);
        out << pair_text(isolated(label),
                         isolated(QString::fromStdString(money::format_whole_dollars(data_[i]))));
    }
    return out;
}

QString LineChart::empty_message() const { return text("analytics.chart_not_enough"); }

QStringList LineChart::axis_labels() const {
    QStringList out;
    if (data_.size() < 2) return out;
    const auto [low, high] = std::minmax_element(data_.begin(), data_.end());
    const double range = *high - *low == 0 ? 1 : *high - *low;
    // Five values step down from the highest to the lowest in quarters. With high 12500 and low
    // 2500, k = 0..4 gives 12500, 10000, 7500, 5000, 2500.
    for (int k = 0; k <= 4; ++k) out << QString::fromStdString(money::format_whole_dollars(*high - range * k / 4));
    return out;
}

bool LineChart::draw(QPainter& painter) {
    if (data_.size() < 2) return false;
    const double w = width(), h = height();
    // These are the plot area's width and height: for 400×200 the plot is 330×150.
    const double pw = w - LEFT - RIGHT, ph = h - TOP - BOTTOM;
    const auto [low_it, high_it] = std::minmax_element(data_.begin(), data_.end());
    const double low = *low_it;
    // A flat series gets a range of 1 to avoid dividing by zero, which puts every point on the
    // bottom grid line.
    const double range = *high_it - low == 0 ? 1 : *high_it - low;

    QPen grid(colour(theme::BG_ELEVATED), 1);
    grid.setDashPattern({2, 4});
    grid.setCapStyle(Qt::FlatCap);
    const QStringList axis = axis_labels();
    for (int k = 0; k <= 4; ++k) {
        const double y = TOP + ph * k / 4;
        painter.setPen(grid);
        // The line is moved to a pixel's centre so the 1-pixel dashed line covers one pixel row
        // instead of blurring across two under antialiasing.
        const double row = std::floor(y) + HALF_PIXEL;
        painter.drawLine(QPointF(LEFT, row), QPointF(w - RIGHT, row));
        use_font(painter, AXIS_TEXT, theme::TEXT_MUTED);
        // The axis labels use the unrounded y, so each label is centred on its grid line.
        draw_text_at(painter, 45, y, axis[k], Anchor::end);
    }

    const std::size_t n = data_.size();
    QPolygonF line;
    // Points are spread evenly from LEFT to the right margin; n is at least 2 here, so n − 1 is
    // never zero. y is inverted so the highest value sits at TOP. For example, values 2500, 12500,
    // 7500 on 400×200 land at x 50, 215, 380 and y 170, 20, 95.
    for (std::size_t i = 0; i < n; ++i)
        line << QPointF(LEFT + pw * static_cast<double>(i) / static_cast<double>(n - 1),
                        TOP + ph * (1 - (data_[i] - low) / range));
    const double bottom = TOP + ph;
    QPolygonF area = line;
    // The filled area closes the line down to the plot's bottom edge, straight below the last
    // point and then the first.
    area << QPointF(line.back().x(), bottom) << QPointF(line.front().x(), bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(_blend(theme::PRIMARY, theme::BG_CARD, 0.12)));
    // The area is drawn before the stroke and the dots, so the line is painted over its fill.
    painter.drawPolygon(area);

    QPen stroke(colour(theme::PRIMARY), 2);
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(theme::PRIMARY));
    // A 3-pixel dot marks each data point; the dots are drawn last so they sit on top of the line.
    for (const QPointF& point : line) painter.drawEllipse(point, 3, 3);
    return true;
}

// --- timeline ---------------------------------------------------------------

namespace {
// The axis runs at x = 120. Names end 15 pixels to its left, at 105, and labels start 15 pixels to
// its right, at 135. MARGIN is the space above the first row.
constexpr int AXIS_X = 120;
constexpr int MARGIN = 15;
}  // namespace

TimelineChart::TimelineChart(QWidget* parent, std::vector<TimelineItem> items, int width,
                             int height)
    : ChartCanvas(parent, width, height), items_(std::move(items)) {
    describe_data();
}

void TimelineChart::update_data(std::vector<TimelineItem> items) {
    items_ = std::move(items);
    describe_data();
    update();
}

QStringList TimelineChart::describe() const {
    QStringList out;
    for (const TimelineItem& item : items_) {
        const std::initializer_list<std::pair<const char*, QString>> values{
            {"domain", isolated(item.domain)}, {"date", isolated(item.expiry_date.left(10))}};
        // A days_left of 999 or more means unknown, so only the name and date are read. A past
        // date is read as a positive number of days ago.
        if (item.days_left >= 999)
            out << pair_text(isolated(item.domain), isolated(item.expiry_date.left(10)));
        else if (item.days_left < 0)
            out << fill_in(counted_text("a11y.days_ago", -item.days_left), values);
        else
            out << fill_in(counted_text("a11y.days_left", item.days_left), values);
    }
    return out;
}

QString TimelineChart::empty_message() const { return text("analytics.chart_no_expiry"); }

int TimelineChart::row_height() const {
    if (items_.empty()) return 0;
    // Rows share the height left after the two margins, at most 35 pixels each. Height 300 with 5
    // items gives 54, capped at 35; with 40 items each row gets 6.
    return std::min(35, (height() - 2 * MARGIN) / static_cast<int>(items_.size()));
}

std::string_view TimelineChart::item_colour(const TimelineItem& item) {
    // Past dates, which have negative days_left, fall in the first band too. An unknown date (999)
    // falls through to SUCCESS; 30 days gives WARNING and 31 gives SUCCESS.
    if (item.days_left <= 7) return theme::DANGER;
    if (item.days_left <= 30) return theme::WARNING;
    return theme::SUCCESS;
}

QString TimelineChart::item_label(const TimelineItem& item) {
    QString label = item.expiry_date.left(10);
    // The day count is appended only for known dates; an unknown one shows the date alone.
    if (item.days_left < 999)
        label += QStringLiteral(" (") + counted_text("words.days_short", item.days_left) +
                 QLatin1Char(')');
    return label;
}

bool TimelineChart::draw(QPainter& painter) {
    if (items_.empty()) return false;
    const int r = row_height();
    const int count = static_cast<int>(items_.size());
    // The flat cap ends the axis exactly at its two points. Its length counts every item, so with
    // more than MAX_DRAWN items it runs past the last dot.
    painter.setPen(QPen(colour(theme::BG_ELEVATED), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(AXIS_X, MARGIN), QPointF(AXIS_X, MARGIN + count * r));
    const std::size_t drawn = std::min(items_.size(), MAX_DRAWN);
    for (std::size_t i = 0; i < drawn; ++i) {
        const TimelineItem& item = items_[i];
        // This is the centre of row i: with r = 35, item 0 sits at 15 + 17 = 32 (r / 2 is integer
        // division).
        const double y = MARGIN + static_cast<int>(i) * r + r / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(item_colour(item)));
        painter.drawEllipse(QPointF(AXIS_X, y), 5, 5);
        use_font(painter, CHART_TEXT, theme::TEXT_PRIMARY);
        // Names are cut to 20 characters and end at x = 105.
        draw_text_at(painter, 105, y, item.domain.left(20), Anchor::end);
        use_font(painter, CHART_TEXT, theme::TEXT_SECONDARY);
        draw_text_at(painter, 135, y, item_label(item), Anchor::start);
    }
    return true;
}

}  // namespace domain_quorvel::gui
