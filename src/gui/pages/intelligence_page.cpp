/*
 * Reads one typed domain name, analyses it on a worker thread and builds a column of result cards
 * from what comes back. analyze() checks the name, clears the earlier cards, locks the Analyze
 * button and hands run_analysis to run_in_background; show_results or fail then runs, and each
 * first calls finish_button to unlock the page. show_results keeps the analysis in the last_*
 * members for export_pdf, then builds either an availability card or a registration and valuation
 * row with detail cards, and add_tail ends both layouts. Every card carries a panel name property,
 * so panel() can find a card of the current run among hidden ones left from earlier runs.
 */
#include "gui/pages/intelligence_page.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/foundation/log.hpp"
#include "core/foundation/money.hpp"
#include "core/name_input.hpp"
#include "core/purchase/providers.hpp"
#include "core/reports/pdf_report.hpp"
#include "core/whois/whois_client.hpp"
#include "gui/app.hpp"
#include "gui/name_entry.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/widgets/flip_panel.hpp"
#include "gui/widgets/score_bar.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

// Reads the application's direction, not a widget's, so every helper below makes the same choice.
bool layout_rtl() { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }

// Fixed pixel sizes of inputs, captions and buttons; the *_CHARS values are character counts
// passed to QString::left.
constexpr int INPUT_HEIGHT = 40;
constexpr int ANALYZE_WIDTH = 120;
constexpr int SCORE_BAR_WIDTH = 150;
constexpr int SCORE_CAPTION_WIDTH = 120;
constexpr int REGISTRATION_CAPTION_WIDTH = 100;
constexpr int TIMELINE_CAPTION_WIDTH = 120;
// Timeline values longer than this are cut, so a long raw date text cannot widen the card.
constexpr int TIMELINE_VALUE_CHARS = 40;
constexpr int SEO_CAPTION_WIDTH = 140;
constexpr int MARKET_NAME_WIDTH = 100;
constexpr int MARKET_PRICE_WIDTH = 80;
constexpr int CHANGE_FIELD_WIDTH = 100;
constexpr int SNAPSHOT_TIME_WIDTH = 130;
// Keeps the first 16 characters of a snapshot time; for a text like "2030-08-13 04:00:00+00:00"
// that leaves "2030-08-13 04:00".
constexpr int SNAPSHOT_TIME_CHARS = 16;
// Only this many snapshots are listed, in the order given; the PDF export receives all of them.
constexpr int SNAPSHOTS_SHOWN = 5;
constexpr int PANEL_BUTTON_HEIGHT = 36;
constexpr int BUY_WIDTH = 160;
constexpr int EXPORT_WIDTH = 180;
constexpr int VIEW_WIDTH = 50;
constexpr int VIEW_HEIGHT = 24;
// Dynamic property that add_card and add_tail set on each panel and that panel() compares against.
constexpr const char* PANEL_PROPERTY = "dq_panel";

// A pointer to the named-logger function; it is called as logger() at each use.
constexpr auto logger = &log::named<"domain_quorvel.gui">;

// Converts as UTF-8, the encoding QString::fromStdString assumes.
QString q(const std::string& value) { return QString::fromStdString(value); }

// Keeps two cards of a row side by side where the row has room for both, else
// puts the second under the first, so that neither runs past the page's edge
// (in Arabic, under its scroll bar).
class SideBySide : public QObject {
public:
    // Parented to the row, so the filter is deleted with it. The second card starts at column 1,
    // which matches side_by_side_ starting true, so only a too-narrow row triggers a move.
    SideBySide(QWidget* row, QGridLayout* grid, QWidget* first, QWidget* second)
        : QObject(row), row_(row), grid_(grid), first_(first), second_(second) {
        // The row decides the cards' widths, so that their own least widths do not
        // widen the page.
        for (QWidget* card : {first, second})
            card->setSizePolicy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
        grid_->addWidget(second_, 0, 1);
        // Every resize of the row re-checks whether both cards still fit.
        row->installEventFilter(this);
    }

    bool side_by_side() const { return side_by_side_; }

protected:
    // Returns the base result, so the resize event still reaches the row as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == row_ && event->type() == QEvent::Resize) arrange();
        return QObject::eventFilter(watched, event);
    }

private:
    // Both cards fit when their minimum size hints plus the grid spacing do not exceed the row
    // width; for hints of 300 and 280 with 16 spacing, 596 is needed, so a 560-wide row stacks
    // them.
    void arrange() {
        const int needed = first_->minimumSizeHint().width() + grid_->horizontalSpacing() +
                           second_->minimumSizeHint().width();
        const bool fits = needed <= row_->width();
        // The layout is only touched on a change, so repeated resizes within one mode cost
        // nothing.
        if (fits == side_by_side_) return;
        side_by_side_ = fits;
        // The widget must be removed before it is re-added; otherwise the grid would hold it at
        // two positions.
        grid_->removeWidget(second_);
        grid_->addWidget(second_, fits ? 0 : 1, fits ? 1 : 0);
        // When stacked, column 1 is empty and its stretch drops to 0, so column 0 takes the whole
        // width.
        grid_->setColumnStretch(1, fits ? 1 : 0);
        // Vertical spacing only matters between stacked cards; side by side it stays 0.
        grid_->setVerticalSpacing(fits ? 0 : theme::PAD_MD);
    }

    QWidget* row_;
    QGridLayout* grid_;
    QWidget* first_;
    QWidget* second_;
    bool side_by_side_ = true;
};
// A whole number (zero decimal places) for counts such as backlinks.
QString grouped(double value) { return q(money::format_number(value, 0, true)); }

// No margins or spacing; each helper below sets its own margins, so rows stay evenly spaced.
QVBoxLayout* card_column(QWidget* card) {
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// The bold title at the top of a panel.
void add_title(QVBoxLayout* column, QWidget* card, const QString& title) {
    QLabel* label = make_label(title, theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, card);
    // Small bottom margin so the first row sits close under the title.
    label->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_SM);
    column->addWidget(label);
}

// A result text: selectable, in a token font and colour, with outer margins.
QLabel* result_label(const QString& value, const theme::Font& font, std::string_view colour_token, QWidget* parent,
                     QMargins margins = {}) {
    QLabel* label = make_label(value, font, colour_token, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setContentsMargins(margins);
    return label;
}

// A transparent row with the given outer margins.
QHBoxLayout* add_row(QVBoxLayout* column, QWidget* parent, int side, int above_below) {
    auto* row_widget = new QWidget(parent);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(side, above_below, side, above_below);
    // Uses the XS spacing between the parts of one row.
    row->setSpacing(theme::PAD_XS);
    column->addWidget(row_widget);
    return row;
}

// "Caption:" of a fixed width and its value; the value takes the spare width
// unless `stretch_value` is false.
// A caption of at least `width` pixels, wider when its text needs it (a long
// caption or a translation is never cut).
QLabel* caption_label(const QString& caption, int width, std::string_view colour_token, QWidget* parent) {
    // The fixed minimum width with a Minimum policy lets a caption grow past it but never shrink
    // below it; the dq_caption property marks the label for even_captions.
    QLabel* c = make_label(caption, theme::FONT_SMALL, colour_token, parent);
    c->setMinimumWidth(width);
    c->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    c->setProperty("dq_caption", true);
    return c;
}

// Gives the captions of a card one width, the widest one's, so that the values
// (and bars) beside them line up.
void even_captions(QWidget* card) {
    // findChildren searches recursively, so captions inside row widgets are found too; each
    // label's minimum width and its size hint are both considered. Captions with hints 90 and 130
    // and a 100 minimum all end up 130 wide.
    int width = 0;
    const auto labels = card->findChildren<QLabel*>();
    for (QLabel* label : labels)
        if (label->property("dq_caption").toBool()) width = std::max({width, label->minimumWidth(), label->sizeHint().width()});
    for (QLabel* label : labels)
        if (label->property("dq_caption").toBool()) label->setMinimumWidth(width);
}

// "Caption:" with the colon at the end of the line's direction, also for a Latin
// caption ("DNSSEC") in Arabic.
QString with_colon(const QString& caption) {
    // U+200F is the right-to-left mark; leading with it makes the line right-to-left even when the
    // caption is Latin, so the colon ends up on the left.
    return (layout_rtl() ? QString(QChar(0x200F)) : QString()) + caption + QLatin1Char(':');
}

QLabel* add_caption_row(QVBoxLayout* column, QWidget* card, const QString& caption, const QString& value,
                        int caption_width, bool stretch_value = true) {
    // Side margins match the title; 2 pixels above and below keep rows compact.
    QHBoxLayout* row = add_row(column, card, theme::PAD_LG, 2);
    row->addWidget(caption_label(with_colon(caption), caption_width, theme::TEXT_SECONDARY, card));
    QLabel* v = result_label(isolated(value), theme::FONT_SMALL, theme::TEXT_PRIMARY, card);
    // Without stretch, the value keeps its natural width and the stretch added after it pushes it
    // against the caption; the timeline uses this.
    row->addWidget(v, stretch_value ? 1 : 0);
    if (!stretch_value) row->addStretch(1);
    return v;
}

// A score bar with a caption of its own, so that a long caption is not cut.
void add_score_bar(QVBoxLayout* column, QWidget* card, const QString& label, double value) {
    QHBoxLayout* row = add_row(column, card, theme::PAD_LG, 2);
    row->addWidget(caption_label(label, SCORE_CAPTION_WIDTH, theme::TEXT_PRIMARY, card));
    // The bar's width is fixed at SCORE_BAR_WIDTH, so bars of one card line up once even_captions
    // has run.
    row->addWidget(new ScoreBar(card, label, value, 100, SCORE_BAR_WIDTH, 14, false));
    // The trailing stretch keeps the bar next to its caption rather than spread across the row.
    row->addStretch(1);
}

QLabel* add_list_line(QVBoxLayout* column, QWidget* card, const QString& value, std::string_view colour_token) {
    // Side margins match the title; only 1 pixel above and below, so list lines read as one block.
    QLabel* line = result_label(value, theme::FONT_SMALL, colour_token, card, {theme::PAD_LG, 1, theme::PAD_LG, 1});
    column->addWidget(line);
    return line;
}

// A date as registries write it, in the one form the page shows
// ("2030-08-13 04:00:00+00:00"); a text that is not a date as it came.
std::string one_date_form(const std::string& value) {
    // An empty value stays empty instead of being parsed, so or_text later shows its fallback.
    if (value.empty()) return value;
    return whois::format_date(whois::parse_date_value(value));
}

QString or_text(const std::string& value, const QString& fallback) {
    // Used for optional registry fields: an empty string shows the given fallback text.
    return value.empty() ? fallback : q(value);
}

// The blacklist verdict as the card shows it: border colour and lines.
struct BlacklistLook {
    // The theme colour token for the card's border.
    std::string_view border;
    std::vector<std::pair<QString, std::string_view>> lines;  // text, colour
};

// Cases are checked in order: a history flag or a LISTED verdict wins over everything, then CLEAN,
// TURNED_OFF and UNKNOWN; any other verdict shows the not-asked line.
BlacklistLook blacklist_look(const intelligence::DomainHistory& h) {
    using intelligence::BlacklistVerdict;
    const intelligence::BlacklistCheck& check = h.blacklist;
    const QString pad = QStringLiteral("  ");
    if (h.is_blacklisted || check.verdict == BlacklistVerdict::LISTED) {
        BlacklistLook look{theme::DANGER, {{pad + text("intelligence.blacklist_flagged"), theme::DANGER}}};
        // The history's own source list is preferred; the check's listed zones are used only when
        // that list is empty.
        const auto& zones = h.blacklist_sources.empty() ? check.listed_on : h.blacklist_sources;
        for (const auto& zone : zones) look.lines.emplace_back(QStringLiteral("    - ") + isolated(q(zone)), theme::DANGER);
        return look;
    }
    if (check.verdict == BlacklistVerdict::CLEAN) {
        BlacklistLook look{theme::SUCCESS, {{pad + text("intelligence.blacklist_clean"), theme::SUCCESS}}};
        // A clean verdict from part of the zones gets a muted note, for example 3 of 5 answered
        // with the problem text as reason.
        if (check.zones_answered < check.zones_asked)
            look.lines.emplace_back(
                pad + filled_text("intelligence.blacklist_partial",
                                  {{"answered", QString::number(check.zones_answered)},
                                   {"asked", QString::number(check.zones_asked)},
                                   {"reason", q(check.problem)}}),
                theme::TEXT_MUTED);
        return look;
    }
    // No zone answered (or none was asked): nothing is known, so no clean verdict.
    if (check.verdict == BlacklistVerdict::TURNED_OFF)
        return {theme::WARNING,
                {{pad + text("intelligence.blacklist_off"), theme::WARNING},
                 {pad + text("intelligence.blacklist_off_hint"), theme::TEXT_MUTED}}};
    if (check.verdict == BlacklistVerdict::UNKNOWN)
        return {theme::WARNING,
                {{pad + text("intelligence.blacklist_unknown"), theme::WARNING},
                 {pad + filled_text("intelligence.blacklist_reason",
                                    {{"reason", check.problem.empty()
                                                    ? text("intelligence.no_zone_answered")
                                                    : q(check.problem)}}),
                  theme::TEXT_MUTED}}};
    // Reached by any verdict not handled above.
    return {theme::WARNING, {{pad + text("intelligence.blacklist_not_asked"), theme::WARNING}}};
}

// The analysis itself, on the worker thread.
IntelligenceAnalysis run_analysis(const std::string& name, const checker::CheckerOptions& options,
                                  const CancelToken& cancel) {
    IntelligenceAnalysis a;
    // One checker built from the page's options and shared with the history analyzer.
    auto checker = std::make_shared<checker::DomainChecker>(options);
    a.history = intelligence::DomainHistoryAnalyzer(checker).analyze(name, cancel);
    a.score = valuation::DomainEstimator().score_domain(name);
    a.prices = purchase::estimate_price(name);
    a.purchase_link = purchase::get_purchase_link(name);
    // The extras never fail the analysis: a failure leaves their data out.
    if (cancel.stop_requested()) throw Cancelled();
    try {
        intelligence::SeoOptions seo;
        // The token goes into the SEO options so the provider can see a stop request.
        seo.cancel = cancel;
        a.seo = intelligence::SEOMetricsProvider(std::move(seo)).get_metrics(name);
    } catch (const std::exception& e) {
        logger().debug("SEO metrics failed for {}: {}", name, e.what());
    }
    if (cancel.stop_requested()) throw Cancelled();
    try {
        a.listings = intelligence::get_aftermarket_prices(name, cancel);
    } catch (const std::exception& e) {
        logger().debug("Aftermarket lookup failed for {}: {}", name, e.what());
    }
    if (cancel.stop_requested()) throw Cancelled();
    try {
        // Snapshots and detected changes come from the same tracker instance.
        portfolio::WhoisTracker tracker;
        a.snapshots = tracker.get_history(name);
        a.changes = tracker.detect_changes(name);
        tracker.close();
    } catch (const std::exception& e) {
        logger().debug("WHOIS history failed for {}: {}", name, e.what());
    }
    return a;
}

}  // namespace

// Builds the heading, the input row and the hidden error label; results_column_ starts empty and
// receives the cards of each run.
IntelligencePage::IntelligencePage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("intelligence"), text("sidebar.intelligence")) {
    QVBoxLayout* column = scrolling_column(this);
    column->addWidget(make_label(text("intelligence.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_LG);

    auto* input = new QWidget(this);
    auto* input_row = new QHBoxLayout(input);
    input_row->setContentsMargins(0, 0, 0, 0);
    input_row->setSpacing(theme::PAD_SM);
    entry_ = new QLineEdit(input);
    entry_->setPlaceholderText(text("intelligence.placeholder"));
    entry_->setAccessibleName(text("a11y.domain_name"));
    entry_->setAccessibleDescription(text("intelligence.placeholder"));
    entry_->setFont(token_font(theme::FONT_BODY));
    entry_->setFixedHeight(INPUT_HEIGHT);
    input_row->addWidget(entry_, 1);
    analyze_ = make_button(text("intelligence.analyze"), ButtonKind::primary, theme::FONT_BODY_BOLD, input);
    analyze_->setFixedSize(ANALYZE_WIDTH, INPUT_HEIGHT);
    analyze_->setAccessibleName(text("intelligence.analyze"));
    input_row->addWidget(analyze_);
    column->addWidget(input);
    // Hidden until analyze finds a problem with the typed name; selectable so the message can be
    // copied.
    error_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, this);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setContentsMargins(0, theme::PAD_SM, 0, 0);
    error_->hide();
    column->addWidget(error_);
    column->addSpacing(theme::PAD_LG);
    // Enter and the button lead to the same slot, which ignores calls while a run is in progress.
    connect(entry_, &QLineEdit::returnPressed, this, &IntelligencePage::analyze);
    connect(analyze_, &QPushButton::clicked, this, &IntelligencePage::analyze);

    results_ = new QWidget(this);
    results_column_ = new QVBoxLayout(results_);
    results_column_->setContentsMargins(0, 0, 0, 0);
    results_column_->setSpacing(0);
    column->addWidget(results_);
    // The stretch keeps the cards at the top when they are shorter than the page.
    column->addStretch(1);
}

QWidget* IntelligencePage::main_entry() { return entry_; }

// Returns the first descendant of results_ tagged with this panel name that does not belong to an
// earlier run, or nullptr when there is none.
QWidget* IntelligencePage::panel(const QString& name) const {
    // Panels of an earlier run are hidden until their deletion comes round.
    auto cleared = [this](const QWidget* widget) {
        // Walks from the widget up to results_; one explicitly hidden ancestor marks a cleared
        // panel. The attribute test separates a hide() call from a widget that is merely not yet
        // shown.
        for (; widget != nullptr && widget != results_; widget = widget->parentWidget())
            if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
        return false;
    };
    for (QWidget* widget : results_->findChildren<QWidget*>())
        if (widget->property(PANEL_PROPERTY).toString() == name && !cleared(widget)) return widget;
    return nullptr;
}

void IntelligencePage::analyze() {
    // One analysis at a time; running_ is reset only in finish_button.
    if (running_) return;
    const TypedName typed = read_typed_name(entry_->text());
    // The problem text is always written, so a valid name clears and hides the message of an
    // earlier attempt.
    error_->setText(typed.problem);
    error_->setVisible(!typed.ok());
    if (!typed.ok()) {
        app->status_bar->set_status(typed.problem, QStringLiteral("warning"));
        return;
    }
    const std::string name = typed.name;
    // Stored before the run, since show_results, add_tail and export_pdf label their output with
    // it.
    current_domain_ = name;
    // Earlier cards go before the new run, so a failure leaves the results area empty.
    clear_layout(results_column_);
    running_ = true;
    analyze_->setEnabled(false);
    analyze_->setText(text("intelligence.analyzing"));
    app->status_bar->set_status(text("intelligence.analyzing") + QLatin1Char(' ') + isolated(q(name)),
                                QStringLiteral("active"));
    run_in_background(
        this,
        [name, options = checker_options_](const BackgroundTask& task) {
            return run_analysis(name, options, task.token());
        },
        [this](IntelligenceAnalysis analysis) { show_results(std::move(analysis)); },
        [this](const std::string& message) { fail(q(message)); });
}

// Must run at every end of a run; otherwise running_ stays true and analyze ignores every later
// request.
void IntelligencePage::finish_button() {
    running_ = false;
    analyze_->setEnabled(true);
    analyze_->setText(text("intelligence.analyze"));
}

void IntelligencePage::fail(const QString& message) {
    finish_button();
    app->status_bar->set_status(error_text(message), QStringLiteral("error"));
}

// An empty border keeps make_card's look; a border token replaces the card's style with a coloured
// 1-pixel border. With a null column the caller places the card itself.
QWidget* IntelligencePage::add_card(QVBoxLayout* column, const QString& name, std::string_view border) {
    QWidget* card = make_card(results_);
    if (!border.empty())
        style_only(card, QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                             .arg(qs(theme::BG_CARD), qs(border))
                             .arg(theme::RADIUS_MD));
    card->setProperty(PANEL_PROPERTY, name);
    if (column) {
        column->addWidget(card);
        column->addSpacing(theme::PAD_SM);
    }
    return card;
}

void IntelligencePage::show_results(IntelligenceAnalysis a) {
    finish_button();
    const intelligence::DomainHistory& h = a.history;
    // Neither registered nor free means the lookup gave no answer, and the page must not report
    // the name as available.
    const bool lookup_failed = !h.is_registered && !h.is_free();
    if (lookup_failed)
        app->status_bar->set_status(filled_text("intelligence.lookup_failed", {{"domain", isolated(q(h.domain))}, {"message", in_own_direction(q(h.error_message))}}),
                                    QStringLiteral("warning"));
    else
        app->status_bar->set_status(
            filled_text("intelligence.analysis_complete", {{"domain", isolated(q(h.domain))}}),
            QStringLiteral("success"));

    // Kept for export_pdf, which reports on the last analysis that reached this point.
    last_history_ = a.history;
    last_score_ = a.score;
    last_seo_ = a.seo;
    last_listings_ = a.listings;
    last_snapshots_ = a.snapshots;

    QVBoxLayout* column = results_column_;
    // This branch ends with the valuation panel and the tail; the detail cards exist only for
    // registered names.
    if (!h.is_registered) {
        // A free name, or one whose lookup failed (which must not read as free).
        QWidget* card = add_card(nullptr, QStringLiteral("available"), lookup_failed ? theme::WARNING : theme::SUCCESS);
        QVBoxLayout* inner = card_column(card);
        const QString message =
            lookup_failed ? filled_text("intelligence.registered_unknown",
                                          {{"domain", isolated(q(current_domain_))}, {"message", in_own_direction(q(h.error_message))}})
                          : text("intelligence.available_msg").replace(QStringLiteral("{domain}"), isolated(q(current_domain_)));
        inner->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_LG);
        QLabel* label = result_label(message, theme::FONT_SUBHEAD, lookup_failed ? theme::WARNING : theme::SUCCESS, card);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        inner->addWidget(label);
        column->addWidget(card);
        column->addSpacing(theme::PAD_MD);
        column->addWidget(valuation_panel(a.score));
        column->addSpacing(theme::PAD_SM);
        add_tail(column, a);
        return;
    }

    auto* top = new QWidget(results_);
    add_registration_row(top, h);
    // The cast relies on add_registration_row installing a QGridLayout on top, with the
    // registration card at (0, 0).
    auto* grid = static_cast<QGridLayout*>(top->layout());
    // The valuation panel is created here and placed by SideBySide, which is owned by top and
    // moves the panel under the registration card when the row is too narrow.
    new SideBySide(top, grid, grid->itemAtPosition(0, 0)->widget(), valuation_panel(a.score));
    column->addWidget(top);
    column->addSpacing(theme::PAD_MD);

    add_timeline(column, h);
    add_seo(column, a.seo);
    // Name-server and status cards appear only when there are entries; SEO and blacklist cards are
    // always added.
    if (!h.name_servers.empty())
        add_list_card(column, QStringLiteral("name_servers"), "intelligence.name_servers", h.name_servers);
    if (!h.status_codes.empty())
        add_list_card(column, QStringLiteral("epp_status"), "intelligence.epp_status", h.status_codes);
    add_blacklist(column, h);
    if (!a.listings.empty()) add_marketplace(column, a.listings);
    if (!a.snapshots.empty()) add_whois_history(column, a);
    add_tail(column, a);
}

QWidget* IntelligencePage::valuation_panel(const valuation::DomainScore& s) {
    QWidget* card = add_card(nullptr, QStringLiteral("valuation"));
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text("intelligence.valuation"));
    // For a score of 72.4 the summary reads "72/100", since format_number is asked for zero
    // decimals.
    const QString summary =
        text("domain_card.score") + QStringLiteral(": ") +
        isolated(q(money::format_number(s.total_score, 0, false)) + QStringLiteral("/100")) +
        QStringLiteral("  |  ") + text("domain_card.est_value") + QLatin1Char(' ') +
        isolated(q(money::format_whole_dollars(s.estimated_value_usd))) + QStringLiteral("  |  ") +
        filled_text("words.investment", {{"rating", QString::number(s.investment_rating)}});
    QLabel* summary_label =
        result_label(summary, theme::FONT_BODY_BOLD, _score_color(s.total_score), card,
                     {theme::PAD_LG, 0, theme::PAD_LG, theme::PAD_MD});
    summary_label->setWordWrap(true);  // between its parts, where the card is narrow
    inner->addWidget(summary_label);
    const std::pair<const char*, double> bars[] = {
        {"intelligence.length", s.length_score},
        {"intelligence.tld_quality", s.tld_score},
        {"intelligence.keywords", s.keyword_score},
        {"intelligence.pronounceability", s.pronounceability_score},
        {"intelligence.brandability", s.brandability_score},
    };
    // One bar per sub-score, in this fixed order; even_captions then aligns the bars.
    for (const auto& [key, value] : bars) add_score_bar(inner, card, text(key), value);
    even_captions(card);
    inner->addSpacing(theme::PAD_MD);
    return card;
}

void IntelligencePage::add_registration_row(QWidget* top, const intelligence::DomainHistory& h) {
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2 * theme::PAD_SM);
    grid->setVerticalSpacing(0);
    // Equal stretch gives both cards half the row while they sit side by side.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    QWidget* card = add_card(nullptr, QStringLiteral("registration"));
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text("intelligence.reg_info"));
    add_caption_row(inner, card, text("intelligence.domain"), q(h.domain), REGISTRATION_CAPTION_WIDTH);
    add_caption_row(inner, card, text("intelligence.registrar"),
                    or_text(h.registrar, text("intelligence.unknown")), REGISTRATION_CAPTION_WIDTH);
    add_caption_row(inner, card, text("intelligence.registrar_url"),
                    or_text(h.registrar_url, text("words.not_available")),
                    REGISTRATION_CAPTION_WIDTH);
    add_caption_row(inner, card, text("intelligence.dnssec"),
                    or_text(h.dnssec, text("words.not_available")), REGISTRATION_CAPTION_WIDTH);
    even_captions(card);
    inner->addSpacing(theme::PAD_MD);
    inner->addStretch(1);
    grid->addWidget(card, 0, 0);
    // Replaces the earlier zero margins to leave PAD_SM below the row.
    grid->setContentsMargins(0, 0, 0, theme::PAD_SM);
}

void IntelligencePage::add_timeline(QVBoxLayout* column, const intelligence::DomainHistory& h) {
    QWidget* card = add_card(column, QStringLiteral("timeline"));
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text("intelligence.timeline"));
    // A negative age_days means the age is unknown and shows the not-available text.
    const QString age =
        h.age_days >= 0
            ? in_own_direction(age_text(h.age_days) + QStringLiteral(" (") +
                               counted_text("words.days", h.age_days) + QLatin1Char(')'))
            : text("words.not_available");
    const std::pair<const char*, QString> rows[] = {
        {"intelligence.created",
         or_text(one_date_form(h.creation_date), text("words.not_available"))},
        {"intelligence.updated",
         or_text(one_date_form(h.updated_date), text("words.not_available"))},
        {"intelligence.expires",
         or_text(one_date_form(h.expiry_date), text("words.not_available"))},
        {"intelligence.age", age},
    };
    for (const auto& [key, value] : rows)
        add_caption_row(inner, card, text(key), value.left(TIMELINE_VALUE_CHARS), TIMELINE_CAPTION_WIDTH, false);
    even_captions(card);
    inner->addSpacing(theme::PAD_MD);
}

void IntelligencePage::add_seo(QVBoxLayout* column, const std::optional<intelligence::SEOMetrics>& seo) {
    QWidget* card = add_card(column, QStringLiteral("seo"));
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text("seo.title"));
    // Metrics are shown only with a positive domain authority; absent metrics or an authority of 0
    // show the unavailable line.
    if (seo && seo->domain_authority > 0) {
        add_score_bar(inner, card, text("seo.domain_authority"), seo->domain_authority);
        add_caption_row(inner, card, text("seo.backlinks"), grouped(static_cast<double>(seo->backlinks)),
                        SEO_CAPTION_WIDTH);
        add_caption_row(inner, card, text("seo.referring_domains"),
                        grouped(static_cast<double>(seo->referring_domains)), SEO_CAPTION_WIDTH);
        add_caption_row(inner, card, text("seo.traffic_est"),
                        in_own_direction(filled_text(
                            "intelligence.per_month",
                            {{"value", grouped(static_cast<double>(seo->traffic_est))}})),
                        SEO_CAPTION_WIDTH);
        add_caption_row(inner, card, text("seo.source"), q(seo->source), SEO_CAPTION_WIDTH);
    } else {
        QLabel* none = result_label(text("seo.unavailable"), theme::FONT_SMALL, theme::TEXT_MUTED, card,
                                    {theme::PAD_LG, theme::PAD_SM, theme::PAD_LG, theme::PAD_SM});
        none->setAlignment(Qt::AlignCenter);
        inner->addWidget(none);
    }
    // Also aligns the score bar's caption, which caption_label marked like the others.
    even_captions(card);
    inner->addSpacing(theme::PAD_MD);
}

void IntelligencePage::add_list_card(QVBoxLayout* column, const QString& name, std::string_view title_key,
                                     const std::vector<std::string>& items) {
    QWidget* card = add_card(column, name);
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text(title_key));
    // One line per item, indented two spaces, in the order given.
    for (const auto& item : items) add_list_line(inner, card, QStringLiteral("  ") + isolated(q(item)), theme::TEXT_SECONDARY);
    inner->addSpacing(theme::PAD_MD);
}

void IntelligencePage::add_blacklist(QVBoxLayout* column, const intelligence::DomainHistory& h) {
    const BlacklistLook look = blacklist_look(h);
    QWidget* card = add_card(column, QStringLiteral("blacklist"), look.border);
    // Records the verdict's name as a "verdict" property on the card.
    card->setProperty("verdict", QString::fromLatin1(intelligence::to_string(h.blacklist.verdict).data()));
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text("intelligence.blacklist"));
    for (const auto& [line, colour_token] : look.lines) add_list_line(inner, card, line, colour_token);
    inner->addSpacing(theme::PAD_MD);
}

void IntelligencePage::add_marketplace(QVBoxLayout* column,
                                       const std::vector<intelligence::AftermarketListing>& listings) {
    QWidget* card = add_card(column, QStringLiteral("aftermarket"));
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text("aftermarket.title"));
    for (const auto& listing : listings) {
        QHBoxLayout* row = add_row(inner, card, theme::PAD_LG, 2);
        QLabel* market = result_label(q(listing.marketplace), theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, card);
        market->setMinimumWidth(MARKET_NAME_WIDTH);
        row->addWidget(market);
        QLabel* price = result_label(isolated(q(money::format_whole_dollars(listing.price))),
                                     theme::FONT_BODY_BOLD, theme::SUCCESS, card);
        price->setMinimumWidth(MARKET_PRICE_WIDTH);
        row->addWidget(price);
        row->addWidget(result_label(q(listing.listing_type), theme::FONT_SMALL, theme::TEXT_SECONDARY, card,
                                    {theme::PAD_SM, 0, theme::PAD_SM, 0}));
        row->addStretch(1);
        // A listing without a URL ends after the stretch, with no View button.
        if (listing.listing_url.empty()) continue;
        auto* view = new QPushButton(text("aftermarket.view"), card);
        view->setFont(token_font(theme::FONT_SMALL));
        view->setFixedHeight(VIEW_HEIGHT);
        view->setMinimumWidth(VIEW_WIDTH);
        view->setCursor(Qt::PointingHandCursor);
        view->setAccessibleName(text("aftermarket.view") + QLatin1Char(' ') + q(listing.marketplace));
        style_only(view,
                   QStringLiteral("background: transparent; color: %1; border: none; border-radius: %2px; padding: 0 %3px;")
                       .arg(qs(theme::PRIMARY))
                       .arg(theme::RADIUS_SM)
                       .arg(theme::PAD_XS),
                   QStringLiteral("#self:hover { background: %1; color: %2; }\n#self:focus { border: 1px solid %3; }")
                       .arg(qs(theme::PRIMARY), qs(theme::WHITE), qs(theme::BORDER_FOCUS)));
        // The URL is copied into the lambda, so the button does not depend on the listings vector
        // after this call.
        connect(view, &QPushButton::clicked, this, [url = listing.listing_url] { open_in_browser(url); });
        row->addWidget(view);
    }
    inner->addSpacing(theme::PAD_MD);
}

void IntelligencePage::add_whois_history(QVBoxLayout* column, const IntelligenceAnalysis& a) {
    QWidget* card = add_card(column, QStringLiteral("whois_history"));
    QVBoxLayout* inner = card_column(card);
    add_title(inner, card, text("whois_history.title"));
    // The changes section appears only when detect_changes found any.
    if (!a.changes.empty()) {
        inner->addWidget(result_label(text("whois_history.changes"), theme::FONT_SMALL, theme::PRIMARY, card,
                                      {theme::PAD_LG, 0, theme::PAD_LG, theme::PAD_SM}));
        for (const auto& change : a.changes) {
            QHBoxLayout* row = add_row(inner, card, theme::PAD_LG, 1);
            row->addWidget(caption_label(with_colon(q(change.field)), CHANGE_FIELD_WIDTH, theme::TEXT_SECONDARY, card));
            row->addWidget(result_label(isolated(q(change.old_value) + QStringLiteral(" → ") + q(change.new_value)),
                                        theme::FONT_SMALL, theme::TEXT_PRIMARY, card),
                           1);
        }
    }
    inner->addWidget(result_label(text("whois_history.snapshots"), theme::FONT_SMALL, theme::TEXT_SECONDARY, card,
                                  {theme::PAD_LG, theme::PAD_SM, theme::PAD_LG, theme::PAD_SM}));
    // At most SNAPSHOTS_SHOWN rows; fewer when there are fewer snapshots.
    const std::size_t shown = std::min<std::size_t>(a.snapshots.size(), SNAPSHOTS_SHOWN);
    for (std::size_t i = 0; i < shown; ++i) {
        const portfolio::WhoisSnapshot& snapshot = a.snapshots[i];
        QHBoxLayout* row = add_row(inner, card, theme::PAD_LG, 1);
        QLabel* when = result_label(isolated(q(snapshot.snapshot_at).left(SNAPSHOT_TIME_CHARS)), theme::FONT_SMALL,
                                    theme::TEXT_MUTED, card);
        when->setMinimumWidth(SNAPSHOT_TIME_WIDTH);
        row->addWidget(when);
        row->addWidget(
            result_label(
                filled_text(
                    "intelligence.snapshot_registrar",
                    {{"registrar", isolated(or_text(snapshot.registrar, QStringLiteral("-")))}}),
                theme::FONT_SMALL, theme::TEXT_SECONDARY, card),
            1);
    }
    even_captions(card);
    inner->addSpacing(theme::PAD_MD);
}

// Flip panel, purchase panel and the export button: the end of both layouts.
void IntelligencePage::add_tail(QVBoxLayout* column, const IntelligenceAnalysis& a) {
    // Not made through add_card, so the panel property is set here for panel() to find it.
    auto* flip = new FlipCalculatorPanel(results_, q(current_domain_), a.score.estimated_value_usd);
    flip->setProperty(PANEL_PROPERTY, QStringLiteral("flip"));
    column->addWidget(flip);
    column->addSpacing(theme::PAD_SM);

    QWidget* purchase = add_card(column, QStringLiteral("purchase"));
    QVBoxLayout* inner = card_column(purchase);
    QHBoxLayout* row = add_row(inner, purchase, theme::PAD_LG, theme::PAD_LG);
    row->addWidget(
        result_label(
            filled_text(
                "intelligence.prices",
                {{"register", isolated(q(money::format_dollars(a.prices.registration, 2, true)))},
                 {"renew", isolated(q(money::format_dollars(a.prices.renew, 2, true)))}}),
            theme::FONT_BODY, theme::TEXT_SECONDARY, purchase),
        1);
    QPushButton* buy = make_button(text("intelligence.buy_domain"), ButtonKind::primary, theme::FONT_BODY_BOLD, purchase);
    buy->setFixedHeight(PANEL_BUTTON_HEIGHT);
    buy->setMinimumWidth(BUY_WIDTH);
    buy->setAccessibleName(text("intelligence.buy_domain"));
    // The purchase link is copied into the lambda for later clicks.
    connect(buy, &QPushButton::clicked, this, [link = a.purchase_link] { open_in_browser(link); });
    row->addWidget(buy);

    auto* export_row = new QWidget(results_);
    export_row->setProperty(PANEL_PROPERTY, QStringLiteral("export"));
    auto* export_layout = new QHBoxLayout(export_row);
    export_layout->setContentsMargins(0, 0, 0, 0);
    QPushButton* pdf = make_button(text("pdf.export_report"), ButtonKind::plain, theme::FONT_BODY_BOLD, export_row);
    pdf->setFixedHeight(PANEL_BUTTON_HEIGHT);
    pdf->setMinimumWidth(EXPORT_WIDTH);
    pdf->setAccessibleName(text("pdf.export_report"));
    connect(pdf, &QPushButton::clicked, this, &IntelligencePage::export_pdf);
    export_layout->addWidget(pdf);
    // Once a report is written: where it is, and a way to its folder.
    saved_ = make_label(QString(), theme::FONT_SMALL, theme::SUCCESS, export_row);
    saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saved_->setWordWrap(true);
    saved_->hide();
    export_layout->addWidget(saved_, 1);
    open_folder_ =
        make_button(text("pdf.open_folder"), ButtonKind::quiet, theme::FONT_BODY, export_row);
    open_folder_->setFixedHeight(PANEL_BUTTON_HEIGHT);
    open_folder_->hide();
    connect(open_folder_, &QPushButton::clicked, this, [this] {
        // Opens the folder holding the last written report, not the file; does nothing before the
        // first export.
        if (!last_report_.empty())
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(last_report_.parent_path().string())));
    });
    export_layout->addWidget(open_folder_);
    export_layout->addStretch(1);
    column->addWidget(export_row);
    column->addSpacing(theme::PAD_SM);
}

void IntelligencePage::export_pdf() {
    // Nothing to export before any analysis has been shown.
    if (!last_history_) return;
    try {
        // The file name is derived from the export folder, the current domain and the current
        // time.
        const std::filesystem::path path = reports::report_file_path(
            config::paths().EXPORT_DIR, current_domain_, std::chrono::system_clock::now());
        reports::PDFReportGenerator generator;
        generator.generate_report(path, current_domain_, last_score_, last_history_, last_seo_, last_listings_,
                                  last_snapshots_);
        // Remembered so the Open folder button knows where the report is.
        last_report_ = path;
        const QString where =
            isolated(QDir::toNativeSeparators(QString::fromStdString(path.string())));
        app->status_bar->set_status(filled_text("intelligence.pdf_saved", {{"path", where}}),
                                    QStringLiteral("success"));
        // Guards the case where no tail, and so no saved_ label, has been built yet.
        if (saved_ != nullptr) {
            saved_->setText(text("pdf.saved") + QStringLiteral(": ") + where);
            saved_->show();
            open_folder_->show();
        }
    } catch (const reports::PdfWriterUnavailable&) {
        app->status_bar->set_status(text("intelligence.pdf_missing"), QStringLiteral("error"));
    } catch (const std::exception& e) {
        app->status_bar->set_status(filled_text("intelligence.pdf_error", {{"message", in_own_direction(q(e.what()))}}), QStringLiteral("error"));
    }
}

}  // namespace domain_quorvel::gui
