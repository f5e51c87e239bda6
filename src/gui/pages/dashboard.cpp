/*
 * Builds the dashboard: a quick-check card whose entry and TLD menu feed a background lookup, an
 * area that holds at most one result card, a figures card filled from the watchlist, and a grid of
 * buttons that go to other pages. quick_check parses and validates the entry, stops an earlier
 * run, raises run_id_ and starts a worker that both checks availability and scores the name. Only
 * an answer whose id still equals run_id_ reaches show_result, which redraws the card and hooks
 * its actions to _load_stats. _load_stats also runs on every on_enter and writes into the stats_
 * labels made by the constructor.
 */
#include "gui/pages/dashboard.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <string>

#include "core/checker/checker.hpp"
#include "core/domain_text.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/app.hpp"
#include "gui/name_entry.hpp"
#include "gui/pages/card_actions.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/domain_card.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

// In this file it is used only when the figures fail to load, at debug level, so that failure
// never reaches the status bar.
constexpr auto logger = &log::named<"domain_quorvel.gui">;

// The first item added becomes the combo box's initial choice, so ".com" is preselected. Each item
// shows the isolated text but carries the plain suffix as its data, which quick_check appends.
constexpr std::array<std::string_view, 5> MENU_TLDS = {".com", ".ai", ".net", ".org", ".io"};

// text_key labels the button; page is the name handed to app->navigate_to when it is clicked.
struct Action {
    std::string_view text_key;
    std::string_view page;
};
// Button i goes to grid row i / 2 and column i % 2, so these four make two rows of two.
constexpr std::array<Action, 4> QUICK_ACTIONS = {{
    {"dashboard.domain_checker", "checker"},
    {"dashboard.ai_suggestions", "ai_suggest"},
    {"dashboard.compare_domains", "compare"},
    {"dashboard.watchlist", "watchlist"},
}};

// key indexes stats_; caption_key is the caption shown beside the value.
struct Stat {
    std::string_view key;
    std::string_view caption_key;
};
// These keys must match the literals in _load_stats, which indexes stats_ with operator[] and
// would otherwise insert and use a null label.
constexpr std::array<Stat, 3> STATS = {{
    {"total", "dashboard.total_domains"},
    {"avg", "dashboard.avg_value"},
    {"top_tld", "dashboard.top_tld"},
}};

// PAD_LG on three sides but only PAD_SM below, so the card's content sits close under its title.
QLabel* card_title(const QString& text, const theme::Font& token, QWidget* parent) {
    auto* title = make_label(text, token, theme::TEXT_PRIMARY, parent);
    title->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_SM);
    return title;
}

}  // namespace

// What the worker hands back: the lookup and the score of the name.
struct QuickCheck {
    // Both halves come from the same worker run, so the card always pairs a lookup with the score
    // of the same name.
    checker::DomainCheckResult result;
    valuation::DomainScore score;
};

DashboardPage::DashboardPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("dashboard"), text("sidebar.dashboard")) {
    // Every section below is stacked into this column in reading order, with PAD_XL between them.
    QVBoxLayout* column = scrolling_column(this);

    column->addWidget(make_label(text("dashboard.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_XL);

    // Quick check.
    QWidget* quick = make_card(this);
    auto* quick_column = new QVBoxLayout(quick);
    // Only a bottom margin: the title and the input row bring their own side margins.
    quick_column->setContentsMargins(0, 0, 0, theme::PAD_LG);
    quick_column->setSpacing(0);
    quick_column->addWidget(card_title(text("dashboard.quick_check"), theme::FONT_SUBHEAD, quick));
    auto* input = new QWidget(quick);
    auto* input_row = new QHBoxLayout(input);
    input_row->setContentsMargins(theme::PAD_LG, 0, theme::PAD_LG, 0);
    input_row->setSpacing(theme::PAD_SM);
    entry_ = new QLineEdit(input);
    entry_->setPlaceholderText(text("dashboard.placeholder"));
    entry_->setFont(token_font(theme::FONT_BODY));
    // Entry, menu and button share the fixed height of 40, so the row lines up.
    entry_->setFixedHeight(40);
    entry_->setAccessibleName(text("dashboard.quick_check"));
    tld_ = new QComboBox(input);
    // Shown text is isolated for display; the item data stays the bare suffix used in the name.
    for (std::string_view tld : MENU_TLDS) tld_->addItem(isolated(qs(tld)), qs(tld));
    tld_->setFont(token_font(theme::FONT_BODY));
    // At least the 80 pixels of the design; wider where the font needs it.
    tld_->setMinimumWidth(80);
    tld_->setFixedHeight(40);
    tld_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tld_->setLayoutDirection(Qt::LeftToRight);  // ".com" reads as typed in both languages
    tld_->setAccessibleName(text("a11y.tld"));
    check_ = make_button(text("dashboard.check"), ButtonKind::primary, theme::FONT_BODY_BOLD, input);
    check_->setMinimumWidth(100);
    check_->setFixedHeight(40);
    // Stretch 1 lets the entry take the row's spare width while the menu and button keep their
    // sizes.
    input_row->addWidget(entry_, 1);
    input_row->addWidget(tld_);
    input_row->addWidget(check_);
    quick_column->addWidget(input);
    // Hidden until show_problem gets a non-empty reason; selectable so the reason can be copied.
    error_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, quick);
    error_->setContentsMargins(theme::PAD_LG, theme::PAD_SM, theme::PAD_LG, 0);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->hide();
    quick_column->addWidget(error_);
    column->addWidget(quick);
    column->addSpacing(theme::PAD_XL);
    // Both the button and Enter in the entry run the same check.
    connect(check_, &QPushButton::clicked, this, &DashboardPage::quick_check);
    connect(entry_, &QLineEdit::returnPressed, this, &DashboardPage::quick_check);

    // Result area: at most one card.
    result_area_ = new QVBoxLayout;
    result_area_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(result_area_);
    column->addSpacing(theme::PAD_XL);

    // Statistics and quick actions, in the reading direction.
    auto* grid_row = new QWidget(this);
    auto* grid = new QGridLayout(grid_row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme::PAD_SM * 2);
    // Three equal columns: the figures card takes one and the actions card spans two, so the
    // actions get two thirds of the width.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);

    QWidget* stats = make_card(grid_row);
    auto* stats_column = new QVBoxLayout(stats);
    stats_column->setContentsMargins(0, 0, 0, theme::PAD_LG);
    stats_column->setSpacing(2 * 2);
    stats_column->addWidget(card_title(text("dashboard.stats_title"), theme::FONT_BODY_BOLD, stats));
    for (const Stat& stat : STATS) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(theme::PAD_LG, 0, theme::PAD_LG, 0);
        row->addWidget(make_label(text(stat.caption_key), theme::FONT_SMALL, theme::TEXT_SECONDARY, stats));
        // "--" stays until _load_stats answers, and also when loading fails.
        auto* value = make_label(QStringLiteral("--"), theme::FONT_BODY_BOLD, theme::PRIMARY, stats);
        // At the far end of the row from its caption.
        value->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                            (layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(value, 1);
        // stat_label and _load_stats find each value label by this key.
        stats_[qs(stat.key)] = value;
        stats_column->addLayout(row);
    }
    stats_column->addStretch(1);
    grid->addWidget(stats, 0, 0);

    QWidget* actions = make_card(grid_row);
    auto* actions_column = new QVBoxLayout(actions);
    actions_column->setContentsMargins(0, 0, 0, theme::PAD_LG);
    actions_column->setSpacing(0);
    actions_column->addWidget(card_title(text("dashboard.quick_actions"), theme::FONT_BODY_BOLD, actions));
    auto* buttons = new QGridLayout;
    buttons->setContentsMargins(theme::PAD_LG, 0, theme::PAD_LG, 0);
    buttons->setSpacing(theme::PAD_SM * 2);
    // Two equal columns for the action buttons.
    buttons->setColumnStretch(0, 1);
    buttons->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < QUICK_ACTIONS.size(); ++i) {
        auto* button = make_button(text(QUICK_ACTIONS[i].text_key), ButtonKind::plain, theme::FONT_BODY, actions);
        button->setFixedHeight(40);
        const QString page = qs(QUICK_ACTIONS[i].page);
        // The page name is captured by value, so each button keeps its own target.
        connect(button, &QPushButton::clicked, this, [this, page] { this->app->navigate_to(page); });
        buttons->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    actions_column->addLayout(buttons);
    grid->addWidget(actions, 0, 1, 1, 2);
    column->addWidget(grid_row);
    column->addStretch(1);
}

QWidget* DashboardPage::main_entry() { return entry_; }

// find rather than operator[], so an unknown key gives null without adding an entry.
QLabel* DashboardPage::stat_label(const QString& key) const {
    auto it = stats_.find(key);
    return it == stats_.end() ? nullptr : it->second;
}

// The figures are reloaded each time the page is entered, so changes made on other pages show.
void DashboardPage::on_enter() { _load_stats(); }

// An empty text hides the line, so show_problem({}) clears an earlier reason.
void DashboardPage::show_problem(const QString& problem) {
    error_->setText(problem);
    error_->setVisible(!problem.isEmpty());
}

void DashboardPage::quick_check() {
    // A bare name takes the menu's TLD; a pasted address gives its host.
    std::string parsed = domain_text::parse_domain(entry_->text().trimmed().toStdString());
    if (!parsed.empty() && parsed.find('.') == std::string::npos)
        parsed += tld_->currentData().toString().toStdString();
    const TypedName typed = read_typed_name(QString::fromStdString(parsed), false);
    // A rejected name shows its reason under the entry and as a warning; no lookup starts and a
    // check already running is left alone.
    if (!typed.ok()) {
        show_problem(typed.problem);
        app->status_bar->set_status(typed.problem, QStringLiteral("warning"));
        return;
    }
    show_problem({});
    const std::string name = typed.name;

    // The newest check wins: an older one still under way is stopped.
    if (auto older = running_.lock()) older->stop();
    // Example: the first check gets id 1, the second 2; when the first's answer or failure arrives
    // run_id_ is 2, so it is dropped and the button stays with the newer run.
    const unsigned id = ++run_id_;
    // Disabled and relabelled until show_result or the failure handler restores it.
    check_->setEnabled(false);
    check_->setText(text("dashboard.checking"));
    app->status_bar->set_status(
        text("dashboard.checking") + QLatin1Char(' ') + isolated(QString::fromStdString(name)),
        QStringLiteral("active"));
    // running_ is a weak pointer, so the page can stop the task without keeping it alive.
    running_ = run_in_background(
        this,
        [name](const BackgroundTask& task) {
            QuickCheck check;
            // The availability lookup takes the task's token so it can be stopped; scoring follows
            // in the same worker.
            check.result = checker::DomainChecker().check_single(name, task.token());
            check.score = valuation::DomainEstimator().score_domain(name);
            return check;
        },
        [this, id](QuickCheck check) {
            if (id == run_id_) show_result(check);
        },
        [this, id](const std::string& message) {
            // A stale failure must not re-enable the button that the newer check still owns.
            if (id != run_id_) return;
            check_->setEnabled(true);
            check_->setText(text("dashboard.check"));
            app->status_bar->set_status(error_text(QString::fromStdString(message)),
                                        QStringLiteral("error"));
        });
}

void DashboardPage::show_result(const QuickCheck& check) {
    // The task has answered, so there is nothing left for a later check to stop.
    running_.reset();
    check_->setEnabled(true);
    check_->setText(text("dashboard.check"));
    const auto status = check.result.status;
    // Available and registered use the card's own words; any other status uses its availability
    // text in capitals.
    const QString status_word = status == checker::DomainStatus::AVAILABLE
                                    ? text("domain_card.available")
                                : status == checker::DomainStatus::REGISTERED
                                    ? text("domain_card.registered")
                                    : availability_text(qs(checker::to_string(status))).toUpper();
    app->status_bar->set_status(
        isolated(QString::fromStdString(check.result.domain)) + QStringLiteral(": ") + status_word,
        check.result.status == checker::DomainStatus::AVAILABLE ? QStringLiteral("success")
                                                                : QStringLiteral("info"));
    // The previous card is removed before the new one is added, so card_ always points at the card
    // on show.
    clear_layout(result_area_);
    DomainCardInput input = card_input(check.result, &check.score);
    // Card actions that change the watchlist call back into _load_stats, so the figures follow at
    // once.
    attach_card_actions(input, app, [this] { _load_stats(); });
    card_ = new DomainCard(this, std::move(input));
    result_area_->addWidget(card_);
}

void DashboardPage::_load_stats() {
    // The store is created, read and closed inside the worker. Loads are not tracked or stopped;
    // each answer writes the labels when it arrives.
    run_in_background(
        this,
        [](const BackgroundTask&) {
            portfolio::WatchlistManager store;
            auto stats = store.get_stats();
            store.close();
            return stats;
        },
        [this](portfolio::WatchlistStats stats) {
            stats_[QStringLiteral("total")]->setText(QString::number(stats.total));
            stats_[QStringLiteral("avg")]->setText(isolated(
                QString::fromStdString(money::format_whole_dollars(stats.avg_estimated_value))));
            // The TLD with the largest count wins; because the comparison is strict, ties keep the
            // first met in by_tld's order. Starting best at -1 lets a count of 0 still win; an
            // empty by_tld leaves "--".
            QString top = QStringLiteral("--");
            std::int64_t best = -1;
            for (const auto& [tld, count] : stats.by_tld)
                if (count > best) best = count, top = QString::fromStdString(tld);
            stats_[QStringLiteral("top_tld")]->setText(isolated(top));
        },
        [](const std::string& message) { logger().debug("Stats loading failed: {}", message); });
}

}  // namespace domain_quorvel::gui
