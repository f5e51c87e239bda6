/*
 * Reads the portfolio's figures on a background task and lays them out as five fixed-size summary
 * cards and four chart cards, each group in its own flow layout. read_analytics runs on the
 * worker: it makes sure the watchlist tables exist, reads the summary, TLD, status, history and
 * expiry data, and only then records a new value snapshot. show_data runs on the GUI thread with
 * that result. It first tears down everything the previous load built, then rebuilds the cards and
 * remembers the labels and charts it made. The public accessors read those labels back in the
 * order show_data created them.
 */
#include "gui/pages/analytics_page.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "core/foundation/money.hpp"
#include "core/portfolio/analytics.hpp"
#include "core/portfolio/watchlist.hpp"
#include "gui/app.hpp"
#include "gui/flow_layout.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/charts.hpp"
#include "gui/widgets/edit_domain_dialog.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

// Everything one load reads, carried by value from the worker to show_data. Each entry in
// `statuses` pairs a status key with the number of domains in that status.
struct AnalyticsData {
    portfolio::PortfolioSummary summary;
    std::vector<portfolio::TLDDistribution> tlds;
    std::vector<std::pair<std::string, std::int64_t>> statuses;
    std::vector<portfolio::ValueSnapshot> history;
    std::vector<portfolio::ExpiryItem> expiry;
};

namespace {

// Fixed pixel sizes handed to the cards and chart constructors. SWATCH is the side of a legend's
// colour square.
constexpr int SUMMARY_CARD_WIDTH = 180;
constexpr int SUMMARY_CARD_HEIGHT = 80;
constexpr int PIE_SIZE = 200;
constexpr int BAR_WIDTH = 300, BAR_HEIGHT = 180;
constexpr int LINE_WIDTH = 350, LINE_HEIGHT = 180;
constexpr int TIMELINE_WIDTH = 350, TIMELINE_HEIGHT = 250;
constexpr int SWATCH = 10;

// A whole-dollar amount, wrapped by isolated so it keeps its own direction inside right-to-left
// text.
QString dollars(double amount) { return isolated(qs(money::format_whole_dollars(amount))); }

// "$+720", "$-80": the sign always written; an amount that rounds to 0 is "$+0".
QString signed_dollars(double amount) {
    // The amount is formatted with no decimals. A leading minus is stripped and put back after the
    // "$", so the sign always sits between the symbol and the digits. For example, -80 formats as
    // "-80", `negative` is true and the digits become "80", giving "$-80"; 720 gives "$+720".
    std::string digits = money::format_number(amount, 0, true);
    const bool negative = digits.starts_with('-');
    if (negative) digits.erase(0, 1);
    return isolated(QStringLiteral("$") + (negative ? QLatin1Char('-') : QLatin1Char('+')) +
                    qs(digits));
}

// Runs on the worker thread, never the GUI thread. It opens its own analytics handle and closes it
// before returning the copied data.
AnalyticsData read_analytics() {
    // The watchlist's tables are made when missing, so a new user sees zeros.
    portfolio::WatchlistManager(std::nullopt).close();
    portfolio::PortfolioAnalytics analytics;
    AnalyticsData data;
    data.summary = analytics.get_portfolio_summary();
    data.tlds = analytics.get_tld_distribution();
    data.statuses = analytics.get_status_distribution();
    data.history = analytics.get_value_history();
    data.expiry = analytics.get_expiry_timeline();
    // After the history was read: this visit's value shows from the next one on.
    analytics.record_snapshot();
    analytics.close();
    return data;
}

// A card of the grid with its title; the caller adds the chart or the empty text.
// Two cards share a line where both fit, else each has a line of its own.
QVBoxLayout* chart_card(QWidget* host, FlowLayout* grid, const QString& title) {
    // The card is added to the grid before its layout is filled, and the caller appends to the
    // returned layout. The bottom margin is 0 because add_chart and the empty text add their own
    // spacing below.
    QWidget* card = make_card(host);
    grid->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, 0);
    layout->setSpacing(0);
    layout->addWidget(make_label(title, theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, card));
    layout->addSpacing(theme::PAD_SM);
    return layout;
}

// The chart under the card's title (its accessible name), centred.
void add_chart(QVBoxLayout* card, QWidget* chart, int below = theme::PAD_LG) {
    // The layout's first item is the title label that chart_card added, so this only names the
    // chart when the card came from chart_card. The cast leaves the name unset if that item is not
    // a label.
    if (auto* title = qobject_cast<QLabel*>(card->itemAt(0)->widget())) chart->setAccessibleName(title->text());
    card->addWidget(chart, 0, Qt::AlignHCenter);
    // The pie passes PAD_SM here because its legend lines follow directly; the other charts keep
    // the default PAD_LG.
    card->addSpacing(below);
}

}  // namespace

AnalyticsPage::AnalyticsPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("analytics"), text("sidebar.analytics")) {
    // Heading, then the summary row, then the chart grid. Both flow layouts stay empty until
    // show_data fills them.
    QVBoxLayout* column = scrolling_column(this);
    column->addWidget(make_label(text("analytics.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_LG);

    // Cards follow the reading direction and go on as many lines as the page's
    // width needs; the charts inside them never mirror.
    summary_host_ = new QWidget(this);
    summary_row_ = new FlowLayout(summary_host_, theme::PAD_SM);
    column->addWidget(summary_host_);
    column->addSpacing(theme::PAD_LG);

    grid_host_ = new QWidget(this);
    grid_ = new FlowLayout(grid_host_, 2 * theme::PAD_SM, true, 2);
    grid_->setContentsMargins(0, 0, 0, theme::PAD_SM);
    column->addWidget(grid_host_);
    // Extra height goes below the grid, so the cards stay at the top of a tall page.
    column->addStretch(1);
}

// Every visit reloads, so every visit also records one snapshot through read_analytics.
void AnalyticsPage::on_enter() { load(); }

void AnalyticsPage::load() {
    // The worker ignores its task handle. On success the data goes to show_data; on failure the
    // message is put on the status bar as an error, wrapped so it keeps its own direction.
    run_in_background(
        this, [](const BackgroundTask&) { return read_analytics(); },
        [this](AnalyticsData data) { show_data(data); },
        [this](const std::string& message) {
            app->status_bar->set_status(filled_text("analytics.error", {{"message", in_own_direction(QString::fromStdString(message))}}),
                                        QStringLiteral("error"));
        });
}

void AnalyticsPage::add_summary_card(const QString& label, const QString& value, std::string_view colour_token) {
    // Each card is a fixed 180×80. Its value label can be selected with the mouse, so a figure can
    // be copied.
    QWidget* card = make_card(summary_host_);
    card->setFixedSize(SUMMARY_CARD_WIDTH, SUMMARY_CARD_HEIGHT);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::PAD_MD, theme::PAD_MD, theme::PAD_MD, theme::PAD_MD);
    layout->setSpacing(theme::PAD_SM);
    layout->addWidget(make_label(label, theme::FONT_SMALL, theme::TEXT_SECONDARY, card));
    QLabel* shown = make_label(value, theme::FONT_SUBHEAD, colour_token, card);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown);
    summary_row_->addWidget(card);
    // The label and its colour token are pushed together, so index i of summary_values() and
    // summary_colour(i) always describe the same card.
    summary_values_.push_back(shown);
    summary_colours_.push_back(qs(colour_token));
}

void AnalyticsPage::show_data(const AnalyticsData& data) {
    // Both layouts, the label lists and the chart pointers are cleared before anything is built.
    // This stops repeated loads from stacking cards, and the accessors never hand out a widget
    // from an earlier load.
    clear_layout(summary_row_);
    clear_layout(grid_);
    summary_values_.clear();
    summary_colours_.clear();
    empty_labels_.clear();
    legend_labels_.clear();
    // A card that ends up showing its empty text leaves its chart pointer null.
    pie_ = nullptr;
    bars_ = nullptr;
    line_ = nullptr;
    timeline_ = nullptr;

    const portfolio::PortfolioSummary& s = data.summary;
    add_summary_card(text("analytics.total_value"), dollars(s.total_value), theme::PRIMARY);
    add_summary_card(text("analytics.total_invested"), dollars(s.total_invested), theme::TEXT_SECONDARY);
    // The colour is chosen from the same half-even rounding the text uses, so colour and sign
    // agree. For example, -0.4 rounds to -0, which compares >= 0; it shows as "$+0" in the success
    // colour. The same holds for -0.5.
    add_summary_card(
        text("analytics.profit_loss"), signed_dollars(s.profit_loss),
        money::round_half_even(s.profit_loss, 0) >= 0 ? theme::SUCCESS : theme::DANGER);
    add_summary_card(text("analytics.total_domains"), isolated(QString::number(s.total_domains)),
                     theme::TEXT_PRIMARY);
    add_summary_card(text("analytics.avg_value"), dollars(s.avg_value), theme::TEXT_SECONDARY);

    // Adds a muted, centred text with PAD_XL above and below. It is recorded so empty_texts()
    // returns the empty cards' texts in grid order.
    const auto empty = [this](QVBoxLayout* card, const char* key) {
        card->addSpacing(theme::PAD_XL);
        QLabel* label = make_label(text(key), theme::FONT_SMALL, theme::TEXT_MUTED, card->parentWidget());
        label->setAlignment(Qt::AlignCenter);
        card->addWidget(label);
        card->addSpacing(theme::PAD_XL);
        empty_labels_.push_back(label);
    };

    // TLDs: the pie and its legend.
    QVBoxLayout* card = chart_card(grid_host_, grid_, text("analytics.tld_distribution"));
    if (data.tlds.empty()) {
        empty(card, "analytics.no_data");
    } else {
        ChartEntries<std::int64_t> slices;
        // The slices keep the order the analytics returned.
        for (const auto& tld : data.tlds) slices.emplace_back(QString::fromStdString(tld.tld), tld.count);
        pie_ = new PieChart(card->parentWidget(), std::move(slices), PIE_SIZE);
        add_chart(card, pie_, theme::PAD_SM);
        // One legend line per TLD. Its swatch takes chart_color with the same index i as the slice
        // built from that TLD.
        for (std::size_t i = 0; i < data.tlds.size(); ++i) {
            auto* line = new QWidget(card->parentWidget());
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(theme::PAD_SM);
            auto* swatch = new QWidget(line);
            swatch->setFixedSize(SWATCH, SWATCH);
            style_only(swatch, QStringLiteral("background: %1; border-radius: 2px;").arg(qs(chart_color(i))));
            // Without this attribute a plain QWidget does not paint its stylesheet background, and
            // the swatch would show no colour.
            swatch->setAttribute(Qt::WA_StyledBackground);
            row->addWidget(swatch);
            QLabel* label =
                make_label(isolated(QString::fromStdString(data.tlds[i].tld) +
                                    QStringLiteral(": ") + QString::number(data.tlds[i].count)),
                           theme::FONT_SMALL, theme::TEXT_SECONDARY, line);
            // AlignAbsolute keeps "left" meaning left even in a right-to-left layout, so the
            // legend reads like the charts, which never mirror.
            label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
            row->addWidget(label);
            row->addStretch(1);
            card->addWidget(line);
            legend_labels_.push_back(label);
        }
        card->addSpacing(theme::PAD_LG);
    }
    // In a card taller than its content, the extra height goes below the chart or the legend.
    card->addStretch(1);

    // Statuses.
    card = chart_card(grid_host_, grid_, text("analytics.status_distribution"));
    if (data.statuses.empty()) {
        empty(card, "analytics.no_data");
    } else {
        // Status keys become words through status_label, and the counts are converted to double
        // because the bar chart takes double values.
        ChartEntries<double> counts;
        for (const auto& [status, count] : data.statuses)
            counts.emplace_back(status_label(QString::fromStdString(status)),
                                static_cast<double>(count));
        bars_ = new BarChart(card->parentWidget(), std::move(counts), BAR_WIDTH, BAR_HEIGHT);
        bars_->describe_as_counts(true);
        add_chart(card, bars_);
    }
    card->addStretch(1);

    // Value over time.
    card = chart_card(grid_host_, grid_, text("analytics.value_over_time"));
    // A line needs at least two points. With zero or one snapshot the card shows its "not enough
    // data" text instead.
    if (data.history.size() < 2) {
        empty(card, "analytics.not_enough_data");
    } else {
        std::vector<double> values;
        QStringList dates;  // read out with the values, never drawn
        for (const auto& snapshot : data.history) {
            values.push_back(snapshot.total_value);
            // Only the first ten characters of each timestamp are kept, which is the date part
            // when snapshot_at begins with a YYYY-MM-DD date. A shorter string is kept whole.
            dates << QString::fromStdString(snapshot.snapshot_at.substr(0, 10));
        }
        line_ = new LineChart(card->parentWidget(), std::move(values), std::move(dates), LINE_WIDTH,
                              LINE_HEIGHT);
        add_chart(card, line_);
    }
    card->addStretch(1);

    // Expiry dates.
    card = chart_card(grid_host_, grid_, text("analytics.expiry_timeline"));
    if (data.expiry.empty()) {
        empty(card, "analytics.no_data");
    } else {
        std::vector<TimelineItem> items;
        // Each timeline item carries the domain, its expiry date text and its days left, in the
        // order the analytics returned them.
        for (const auto& item : data.expiry)
            items.push_back({QString::fromStdString(item.domain), QString::fromStdString(item.expiry_date),
                             item.days_left});
        timeline_ = new TimelineChart(card->parentWidget(), std::move(items), TIMELINE_WIDTH, TIMELINE_HEIGHT);
        add_chart(card, timeline_);
    }
    card->addStretch(1);

    // Counted only after every card is built, so a failed load, which never reaches show_data, is
    // not counted.
    ++loads_shown_;
}

QStringList AnalyticsPage::summary_values() const {
    QStringList out;
    // The values in the order the cards were added: total value, total invested, profit/loss,
    // domain count, average value.
    for (const QLabel* label : summary_values_) out << label->text();
    return out;
}

QString AnalyticsPage::summary_colour(int index) const {
    // `at` throws std::out_of_range for an index outside 0–4, or for any index before the first
    // load has been shown.
    return summary_colours_.at(static_cast<std::size_t>(index));
}

QStringList AnalyticsPage::empty_texts() const {
    QStringList out;
    for (const QLabel* label : empty_labels_) out << label->text();
    return out;
}

QStringList AnalyticsPage::legend_lines() const {
    QStringList out;
    for (const QLabel* label : legend_labels_) out << label->text();
    return out;
}

}  // namespace domain_quorvel::gui
