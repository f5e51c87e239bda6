#pragma once
// Four small charts drawn with QPainter on a canvas of fixed size: a pie, a
// horizontal bar chart, a line with a filled area and a vertical timeline of
// expiry dates. They keep their data, redraw all of it on update_data, ignore
// the mouse, never resize, and read left to right in both languages.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace domain_quorvel::gui {

// The charts' colour sequence, shared with the analytics legend: entry i takes
// colour i modulo 15.
inline constexpr std::array<std::string_view, 15> CHART_COLORS = {
    "#0ea5e9", "#22c55e", "#f59e0b", "#ef4444", "#8b5cf6", "#ec4899", "#14b8a6", "#f97316",
    "#6366f1", "#84cc16", "#06b6d4", "#a855f7", "#e11d48", "#10b981", "#fbbf24"};
std::string_view chart_color(std::size_t index);

// `fg` laid over `bg` at `alpha` (both "#rrggbb"), each channel cut toward zero:
// "#rrggbb" in lower case.
QString _blend(std::string_view fg, std::string_view bg, double alpha);

// Entries keep the order they are given in (slices, bars).
template <class V>
using ChartEntries = std::vector<std::pair<QString, V>>;

// The common canvas: BG_CARD, fixed size, no focus, left to right.
class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    ChartCanvas(QWidget* parent, int width, int height);

    // Drawn centred, alone, when there is nothing to chart.
    virtual QString empty_message() const = 0;
    // What a screen reader is told: one line per slice, bar, point or item
    // ("owned: 19 names"); empty when there is nothing to chart.
    virtual QStringList describe() const = 0;

protected:
    // Gives the accessible description the chart's data (or its empty message);
    // called whenever the data changes.
    void describe_data();
    void paintEvent(QPaintEvent* event) final;
    // Draws the chart on a cleared canvas; false when there is nothing to draw,
    // and the empty-state message is drawn instead.
    virtual bool draw(class QPainter& painter) = 0;
};

class PieChart : public ChartCanvas {
    Q_OBJECT
public:
    explicit PieChart(QWidget* parent, ChartEntries<std::int64_t> data = {}, int size = 200);
    QString empty_message() const override;
    QStringList describe() const override;
    void update_data(ChartEntries<std::int64_t> data);
    const ChartEntries<std::int64_t>& data() const { return data_; }
    // The percentage label of each slice, in slice order ("33%").
    QStringList labels() const;

protected:
    bool draw(QPainter& painter) override;

private:
    ChartEntries<std::int64_t> data_;
    int size_;
};

class BarChart : public ChartCanvas {
    Q_OBJECT
public:
    explicit BarChart(QWidget* parent, ChartEntries<double> data = {}, int width = 300, int height = 200);
    QString empty_message() const override;
    QStringList describe() const override;
    void update_data(ChartEntries<double> data);
    // Values are numbers of names: described as "owned: 19 names".
    void describe_as_counts(bool counts);
    const ChartEntries<double>& data() const { return data_; }
    // The height of each bar and the width of bar i (as drawn).
    int bar_height() const;
    int bar_width(std::size_t index) const;

protected:
    bool draw(QPainter& painter) override;

private:
    ChartEntries<double> data_;
    bool counts_ = false;
};

class LineChart : public ChartCanvas {
    Q_OBJECT
public:
    explicit LineChart(QWidget* parent, std::vector<double> data = {}, QStringList labels = {}, int width = 400,
                       int height = 200);
    QString empty_message() const override;
    // Each point by its label (its number from 1 where it has none) and amount.
    QStringList describe() const override;
    void update_data(std::vector<double> data, QStringList labels = {});
    const std::vector<double>& data() const { return data_; }
    const QStringList& labels() const { return labels_; }
    // The five axis labels, top to bottom ("$12,500").
    QStringList axis_labels() const;

protected:
    bool draw(QPainter& painter) override;

private:
    std::vector<double> data_;
    QStringList labels_;  // kept, never drawn
};

struct TimelineItem {
    QString domain;
    QString expiry_date;
    std::int64_t days_left = 999;  // 999: unknown
};

class TimelineChart : public ChartCanvas {
    Q_OBJECT
public:
    // At most this many items are drawn; the rows and the axis count them all.
    static constexpr std::size_t MAX_DRAWN = 15;

    explicit TimelineChart(QWidget* parent, std::vector<TimelineItem> items = {}, int width = 350,
                           int height = 300);
    QString empty_message() const override;
    // Every item, drawn or not: its name, date and days left.
    QStringList describe() const override;
    void update_data(std::vector<TimelineItem> items);
    const std::vector<TimelineItem>& items() const { return items_; }
    int row_height() const;
    // The colour token and the text right of the axis for an item.
    static std::string_view item_colour(const TimelineItem& item);
    static QString item_label(const TimelineItem& item);

protected:
    bool draw(QPainter& painter) override;

private:
    std::vector<TimelineItem> items_;
};

}  // namespace domain_quorvel::gui
