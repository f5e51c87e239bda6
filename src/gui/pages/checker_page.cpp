/*
 * Runs the domain check page: it reads one name or a list of names, checks them on a worker and
 * draws a card for each answer. check gets the entry from read_entry, draws refused names at once,
 * builds a BatchLoad to estimate the wait and starts check_batch in the background. Each answer is
 * posted to the GUI thread and queued in pending_. draw_pending empties that queue in timed slices
 * through a single-shot timer, and finish_run waits until the queue is empty, keeping the
 * unchecked count in finished_with_ until then. running_ blocks a second run, and cards_ and
 * available_ feed the summary.
 */
#include "gui/pages/checker_page.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "core/name_input.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/accessible.hpp"
#include "gui/app.hpp"
#include "gui/long_run.hpp"
#include "gui/name_entry.hpp"
#include "gui/pages/card_actions.hpp"
#include "gui/pages/card_column.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/domain_card.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

// Cards are drawn in slices of at most this long, so that a batch whose answers
// arrive all at once never holds up the event loop.
constexpr qint64 DRAW_SLICE_MS = 12;

// The card of a name that is not looked up, with the reason.
checker::DomainCheckResult refused_row(std::string name, std::string reason) {
    // Only the name, the ERROR status and the reason are set; every other field keeps its default,
    // so the card has nothing looked up to show.
    checker::DomainCheckResult row;
    row.domain = std::move(name);
    row.status = checker::DomainStatus::ERROR;
    row.error_message = std::move(reason);
    return row;
}

QPushButton* segment(const QString& label, QWidget* parent) {
    auto* button = new ChoiceButton(label, parent);  // read as a radio button
    button->setFont(token_font(theme::FONT_BODY));
    button->setFixedHeight(36);
    button->setCursor(Qt::PointingHandCursor);
    style_only(button,
               QStringLiteral("background: %1; color: %2; border: none; border-radius: %3px; padding: 0 %4px;")
                   .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_SECONDARY))
                   .arg(theme::RADIUS_SM)
                   .arg(theme::PAD_LG),
               QStringLiteral("#self:checked { background: %1; color: %2; }\n#self:hover:!checked { background: %3; }\n"
                              "#self:focus { border: 1px solid %4; }")
                   .arg(qs(theme::PRIMARY), qs(theme::WHITE), qs(theme::BG_CARD), qs(theme::BORDER_FOCUS)));
    return button;
}

}  // namespace

CheckerPage::CheckerPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("checker"), text("sidebar.checker")) {
    QVBoxLayout* column = scrolling_column(this);
    column->addWidget(make_label(text("checker.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_LG);

    QWidget* input = make_card(this);
    auto* input_column = new QVBoxLayout(input);
    input_column->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_LG);
    input_column->setSpacing(theme::PAD_SM);

    // Mode row: the two-segment switch and the variants box.
    auto* mode_row_widget = new QWidget(input);
    mode_row_widget->setAccessibleName(text("a11y.check_mode"));
    auto* mode_row = new QHBoxLayout(mode_row_widget);
    mode_row->setContentsMargins(0, 0, 0, 0);
    mode_row->setSpacing(2);
    single_segment_ = segment(text("checker.single"), mode_row_widget);
    batch_segment_ = segment(text("checker.batch"), mode_row_widget);
    // The exclusive group unchecks one segment when the other is clicked, so only one mode ever
    // shows as checked.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(single_segment_);
    group->addButton(batch_segment_);
    single_segment_->setChecked(true);
    connect(group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        // Told by the button itself, never by its translated caption.
        set_mode(button == batch_segment_ ? QStringLiteral("batch") : QStringLiteral("single"));
    });
    mode_row->addWidget(single_segment_);
    mode_row->addWidget(batch_segment_);
    mode_row->addStretch(1);
    variants_ = new QCheckBox(text("checker.check_variants"), mode_row_widget);
    variants_->setFont(token_font(theme::FONT_SMALL));
    style_only(variants_, QStringLiteral("color: %1;").arg(qs(theme::TEXT_SECONDARY)));
    mode_row->addWidget(variants_);
    input_column->addWidget(mode_row_widget);

    // Single-name entry.
    single_frame_ = new QWidget(input);
    auto* single_row = new QHBoxLayout(single_frame_);
    single_row->setContentsMargins(0, 0, 0, 0);
    single_ = new QLineEdit(single_frame_);
    single_->setPlaceholderText(text("checker.placeholder_single"));
    single_->setFont(token_font(theme::FONT_BODY));
    single_->setFixedHeight(40);
    single_->setAccessibleName(text("a11y.domain_name"));
    single_->setAccessibleDescription(text("checker.placeholder_single"));
    single_row->addWidget(single_, 1);
    connect(single_, &QLineEdit::returnPressed, this, &CheckerPage::check);
    input_column->addWidget(single_frame_);

    // Batch text box.
    batch_frame_ = new QWidget(input);
    auto* batch_column = new QVBoxLayout(batch_frame_);
    batch_column->setContentsMargins(0, 0, 0, 0);
    batch_column->setSpacing(theme::PAD_SM);
    batch_ = new QPlainTextEdit(batch_frame_);
    batch_->setFont(token_font(theme::FONT_BODY));
    batch_->setFixedHeight(120);
    batch_->setTabChangesFocus(true);
    batch_->installEventFilter(this);  // Ctrl+Enter starts the check; Enter adds a line
    batch_->setAccessibleName(text("a11y.domain_names"));
    batch_->setAccessibleDescription(text("checker.placeholder_batch"));
    style_only(batch_, QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                           .arg(qs(theme::BG_ELEVATED), qs(theme::BORDER))
                           .arg(theme::RADIUS_SM),
               QStringLiteral("#self:focus { border-color: %1; }").arg(qs(theme::BORDER_FOCUS)));
    batch_column->addWidget(batch_);
    batch_column->addWidget(make_label(text("checker.placeholder_batch"), theme::FONT_SMALL, theme::TEXT_SECONDARY,
                                       batch_frame_));
    // Hidden at the start because the single segment is checked above; set_mode swaps the two
    // frames later.
    batch_frame_->hide();
    input_column->addWidget(batch_frame_);

    error_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, input);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->hide();
    input_column->addWidget(error_);

    tlds_ = new TLDSelector(input);
    input_column->addWidget(tlds_);

    auto* buttons_widget = new QWidget(input);
    auto* buttons = new QHBoxLayout(buttons_widget);
    buttons->setContentsMargins(0, theme::PAD_SM, 0, 0);
    buttons->setSpacing(theme::PAD_SM);
    check_ = make_button(text("checker.check_domain"), ButtonKind::primary, theme::FONT_BODY_BOLD, buttons_widget);
    // The design's widths, or wider where a language's text needs it.
    check_->setMinimumWidth(160);
    check_->setFixedHeight(42);
    clear_ = make_button(text("checker.clear_results"), ButtonKind::quiet, theme::FONT_BODY, buttons_widget);
    clear_->setMinimumWidth(120);
    clear_->setFixedHeight(42);
    buttons->addWidget(check_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    // The check button is handed to a RunControl, whose start request calls check; check and the
    // finish paths report to it through started and finished.
    run_ = new RunControl(check_, this, text("checker.check_domain"));
    connect(run_, &RunControl::start_requested, this, &CheckerPage::check);
    connect(clear_, &QPushButton::clicked, this, &CheckerPage::clear_results);
    input_column->addWidget(buttons_widget);
    column->addWidget(input);
    column->addSpacing(theme::PAD_LG);

    summary_ = make_label(QString(), theme::FONT_BODY, theme::TEXT_SECONDARY, this);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(summary_);
    column->addSpacing(theme::PAD_SM);

    results_ = new CardColumn(this, theme::PAD_SM);
    column->addWidget(results_);
    column->addStretch(1);

    // A zero-interval single-shot timer, so draw_pending runs on a later pass of the event loop
    // and restarts the timer while cards remain.
    drawer_ = new QTimer(this);
    drawer_->setSingleShot(true);
    drawer_->setInterval(0);
    connect(drawer_, &QTimer::timeout, this, &CheckerPage::draw_pending);

    setTabOrder(single_, batch_);
}

QWidget* CheckerPage::main_entry() {
    // Any mode other than "batch" gives the single-line entry.
    return mode_ == QLatin1String("batch") ? static_cast<QWidget*>(batch_) : static_cast<QWidget*>(single_);
}

void CheckerPage::set_mode(const QString& mode) {
    // Any other text is taken as single, so mode_ only ever holds these two values.
    mode_ = mode == QLatin1String("batch") ? QStringLiteral("batch") : QStringLiteral("single");
    const bool batch = mode_ == QLatin1String("batch");
    (batch ? batch_segment_ : single_segment_)->setChecked(true);
    single_frame_->setVisible(!batch);
    batch_frame_->setVisible(batch);
    main_entry()->setFocus(Qt::OtherFocusReason);
}

CheckerEntry CheckerPage::read_entry() const {
    CheckerEntry entry;
    if (mode_ == QLatin1String("single")) {
        const TypedName typed = read_typed_name(single_->text());
        if (!typed.ok()) {
            entry.problem = typed.problem;
            return entry;
        }
        // A bare name goes under each ticked TLD; with "all variants" so does a
        // name typed with its TLD.
        const bool bare =
            domain_text::parse_domain(single_->text().trimmed().toStdString()).find('.') ==
            std::string::npos;
        std::vector<std::string> tlds;
        for (const QString& tld : tlds_->get_selected()) tlds.push_back(tld.toStdString());
        // Variants need at least one ticked TLD to go under, so having none is a problem and
        // nothing is looked up.
        if (variants_->isChecked() && tlds.empty()) {
            entry.problem = text("checker.no_tld");
            return entry;
        }
        // Typed "shop.com" with variants off gives that one name, and "shop" with no TLD ticked is
        // also looked up as typed; otherwise the name goes through generate_variants with the
        // ticked TLDs.
        if (!(bare || variants_->isChecked()) || tlds.empty()) {
            entry.names.push_back(typed.name);
            return entry;
        }
        for (std::string& name : checker::DomainChecker::generate_variants(typed.name, tlds)) {
            // Generated names are screened as well; a refused one becomes an ERROR card with its
            // reason and is never looked up.
            if (auto why = domain_name::refusal(name)) {
                entry.refused.push_back(
                    refused_row(name, refused_name_text(name, *why).toStdString()));
            } else {
                entry.names.push_back(std::move(name));
            }
        }
        return entry;
    }
    // Each refused line keeps its own text and reason as an ERROR card. The problem is set only
    // when the box yields neither names nor refused lines, so a box of only bad lines still runs
    // and shows them.
    const name_input::NameList list = read_typed_names(batch_->toPlainText());
    entry.names = list.names;
    for (const auto& refused : list.refused)
        entry.refused.push_back(
            refused_row(refused.text, refused_line_text(refused).toStdString()));
    if (entry.names.empty() && entry.refused.empty()) entry.problem = text("entry.empty_names");
    return entry;
}

void CheckerPage::clear_results() {
    // Dropping pending_ discards answers that have not been drawn yet, and the counters restart so
    // the next summary counts only new cards.
    pending_.clear();
    results_->clear();
    summary_->clear();
    available_ = 0;
    cards_ = 0;
}

void CheckerPage::show_problem(const QString& problem) {
    error_->setText(problem);
    // An empty problem hides the line.
    error_->setVisible(!problem.isEmpty());
}

bool CheckerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == batch_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            // Ctrl+Enter is consumed even during a run, so it never adds a line to the box.
            if (!running_) check();
            return true;
        }
    }
    return BasePage::eventFilter(watched, event);
}

void CheckerPage::stop() { run_->stop(); }

void CheckerPage::check() {
    // A call made while a run is under way is ignored.
    if (running_) return;
    CheckerEntry entry = read_entry();
    if (!entry.problem.isEmpty()) {
        show_problem(entry.problem);
        app->status_bar->set_status(entry.problem, QStringLiteral("warning"));
        main_entry()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The old cards are cleared before the refused ones are drawn, and finished_with_ is reset, so
    // a finish held by an earlier run cannot fire for this one.
    show_problem({});
    clear_results();
    finished_with_.reset();
    // Refused names show at once, as ERROR cards that cost no lookup.
    for (const checker::DomainCheckResult& row : entry.refused) draw_refused(row);
    total_ = static_cast<int>(entry.names.size());
    // With nothing to look up, the run ends at once with only the refused cards; running_ is set
    // first so that finish_run ends it the same way as a real run.
    if (entry.names.empty()) {
        running_ = true;
        finish_run(0);
        return;
    }
    running_ = true;
    {
        // A copy, so the worker's options keep dns_first as it was set; the load's busiest() feeds
        // the announcement and the time-left text.
        checker::CheckerOptions plain = checker_options_;
        plain.dns_first = false;  // only to count the names per WHOIS server
        load_ = checker::BatchLoad(checker::DomainChecker(plain), entry.names);
    }
    const int busiest = static_cast<int>(load_.busiest());
    summary_->setText(run_announcement(total_, busiest));
    app->status_bar->set_status(time_left_text(busiest), QStringLiteral("active"));
    app->status_bar->show_progress(0, total_);

    // total is copied so that the worker never reads total_, which belongs to the GUI thread.
    const int total = total_;
    auto task = run_in_background(
        this,
        [this, names = std::move(entry.names), total,
         options = checker_options_](const BackgroundTask& task) {
            // The done count has one writer: this thread, which runs the callback.
            int done = 0;
            // Each answer increments done on the worker, and the posted lambda carries copies of
            // the result and of the count. With 40 names, the 12th answer sets the progress to 12
            // of 40 and refreshes the time left; the 40th answer, and any answer after a stop,
            // leaves the status for finish_run.
            auto results = checker::DomainChecker(options).check_batch(
                names,
                [this, &task, &done, total](const checker::DomainCheckResult& result) {
                    ++done;
                    post_to(task, this, [this, result, done, total]() mutable {
                        load_.answered(result.domain);
                        enqueue_card(std::move(result));
                        app->status_bar->show_progress(done, total);
                        if (done < total && !run_->stopped())
                            app->status_bar->set_status(
                                time_left_text(static_cast<int>(load_.busiest())),
                                QStringLiteral("active"));
                    });
                },
                task.token());
            // Results not checked because of a stop are counted here, and finish_run reports that
            // count.
            std::size_t not_checked = 0;
            for (const auto& result : results)
                if (!result.checked) ++not_checked;
            return not_checked;
        },
        [this](std::size_t not_checked) { finish_run(not_checked); },
        [this](const std::string& message) { fail_run(QString::fromStdString(message)); });
    // run_ is given the task; stop() acts through run_.
    run_->started(task);
}

void CheckerPage::enqueue_card(checker::DomainCheckResult result) {
    // The timer is started only when it is idle, so a burst of answers costs one draw_pending call
    // rather than one per answer.
    pending_.push_back(std::move(result));
    if (!drawer_->isActive()) drawer_->start();
}

void CheckerPage::draw_pending() {
    QElapsedTimer slice;
    slice.start();
    // Draws until the queue is empty or 12 ms have passed; 500 answers arriving together are drawn
    // over several passes, with the event loop running in between.
    while (!pending_.empty() && slice.elapsed() < DRAW_SLICE_MS) {
        const checker::DomainCheckResult result = std::move(pending_.front());
        pending_.pop_front();
        draw_card(result);
    }
    if (!pending_.empty()) {
        drawer_->start();
        return;
    }
    // A finish that was held back runs only after the last queued card is drawn, so the summary
    // counts every card.
    if (finished_with_) {
        const std::size_t results = *finished_with_;
        finished_with_.reset();
        finish_run(results);
    }
}

void CheckerPage::draw_refused(const checker::DomainCheckResult& row) {
    // Its reason, no score and nothing to add or buy.
    ++cards_;
    // A null score leaves the card without a value, and no actions are attached to it.
    results_->add(new DomainCard(results_, card_input(row, nullptr)));
}

void CheckerPage::draw_card(const checker::DomainCheckResult& result) {
    ++cards_;
    // Each card is scored here on the GUI thread, inside the draw slice.
    const valuation::DomainScore score = valuation::DomainEstimator().score_domain(result.domain);
    if (result.status == checker::DomainStatus::AVAILABLE) ++available_;
    DomainCardInput input = card_input(result, &score);
    // No added callback is passed, so an add from this page changes nothing else on it.
    attach_card_actions(input, app);
    results_->add(new DomainCard(results_, std::move(input)));
}

void CheckerPage::finish_run(std::size_t not_checked) {
    if (!pending_.empty()) {
        // The summary follows the last card.
        finished_with_ = not_checked;
        return;
    }
    running_ = false;
    // A run counts as stopped only when names were left unchecked, so a stop pressed after the
    // last answer still gives the normal summary; 10 of 40 unchecked gives the stopped sentence
    // for 10 and 40.
    const bool stopped = run_->stopped() && not_checked > 0;
    run_->finished();
    app->status_bar->hide_progress();
    if (stopped) {
        const QString sentence = stopped_text(static_cast<int>(not_checked), total_);
        summary_->setText(sentence);
        app->status_bar->set_status(sentence, QStringLiteral("warning"));
        return;
    }
    // Refused cards count toward n but never toward a, so 3 available out of 10 cards reads "3
    // available, 7 taken" out of 10.
    const long long n = cards_;
    const long long a = available_;
    const QString counts = QStringLiteral("%1 %2, %3 %4")
                               .arg(a)
                               .arg(text("checker.available"))
                               .arg(n - a)
                               .arg(text("checker.taken"));
    summary_->setText(QStringLiteral("%1: %2 %3 %4")
                          .arg(text("checker.results"), counts, text("checker.out_of"))
                          .arg(n));
    app->status_bar->set_status(text("checker.done") + QStringLiteral(": ") + counts,
                                QStringLiteral("success"));
}

void CheckerPage::fail_run(const QString& message) {
    running_ = false;
    // Answers that were queued but not yet drawn are dropped; cards already drawn stay on the
    // page.
    pending_.clear();
    run_->finished();
    app->status_bar->hide_progress();
    app->status_bar->set_status(error_text(message), QStringLiteral("error"));
}

std::vector<DomainCard*> CheckerPage::cards() const {
    std::vector<DomainCard*> out;
    // Only the column's children that are DomainCards are returned, in the order they were added.
    for (QWidget* widget : results_->cards())
        if (auto* card = qobject_cast<DomainCard*>(widget)) out.push_back(card);
    return out;
}

}  // namespace domain_quorvel::gui
