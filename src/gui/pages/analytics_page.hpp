#pragma once
// The portfolio at a glance: five summary cards and four charts (TLDs, statuses,
// value over time, expiry dates). Every visit reads the figures on a background
// task and records one value snapshot, which is how the value chart grows.

#include <QString>
#include <QStringList>

#include <vector>

#include "gui/base_page.hpp"

class QLabel;

namespace domain_quorvel::gui {

class FlowLayout;
class BarChart;
class LineChart;
class PieChart;
class TimelineChart;
struct AnalyticsData;

class AnalyticsPage : public BasePage {
    Q_OBJECT
public:
    AnalyticsPage(QWidget* parent, DomainQuorvelApp* app);

    // Reloads everything (one background task per visit).
    void on_enter() override;
    void load();

    // Loads finished and shown since the page was made.
    int loads_shown() const { return loads_shown_; }
    // The summary cards' values, left to right, and their colour tokens.
    QStringList summary_values() const;
    QString summary_colour(int index) const;
    // The charts drawn by the last load (null where the card shows its empty text).
    PieChart* pie_chart() const { return pie_; }
    BarChart* bar_chart() const { return bars_; }
    LineChart* line_chart() const { return line_; }
    TimelineChart* timeline_chart() const { return timeline_; }
    // The empty texts shown, in grid order, and the pie legend's lines.
    QStringList empty_texts() const;
    QStringList legend_lines() const;

private:
    void show_data(const AnalyticsData& data);
    void add_summary_card(const QString& label, const QString& value, std::string_view colour_token);

    QWidget* summary_host_ = nullptr;
    FlowLayout* summary_row_ = nullptr;
    QWidget* grid_host_ = nullptr;
    FlowLayout* grid_ = nullptr;
    std::vector<QLabel*> summary_values_;
    std::vector<QString> summary_colours_;
    std::vector<QLabel*> empty_labels_;
    std::vector<QLabel*> legend_labels_;
    PieChart* pie_ = nullptr;
    BarChart* bars_ = nullptr;
    LineChart* line_ = nullptr;
    TimelineChart* timeline_ = nullptr;
    int loads_shown_ = 0;
};

}  // namespace domain_quorvel::gui
