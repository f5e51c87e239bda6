/*
 * Builds the page that makes domain names from keywords in two modes: a service-backed suggester
 * and an algorithmic generator. Each mode is a settings card above a column of result cards, and
 * the tabs switch between them by showing one frame and hiding the other. Enter in a keywords
 * entry, or the mode's button, starts a run as a background task, and its finish callback turns
 * the results into SuggestionCard widgets. In AI mode the run can also look up availability as a
 * batch and post progress to the status bar. ai_running_ and algo_running_ stop a second run from
 * starting while one is in flight.
 */
#include "gui/pages/ai_suggestions_page.hpp"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "core/domain_name.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/money.hpp"
#include "core/foundation/strings.hpp"
#include "core/i18n/i18n.hpp"
#include "gui/app.hpp"
#include "gui/long_run.hpp"
#include "gui/name_entry.hpp"
#include "gui/pages/card_actions.hpp"
#include "gui/pages/card_column.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/bulk_dialog.hpp"
#include "gui/widgets/score_bar.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

// as written: the values the model is sent; the menus show their catalogue texts
const QStringList INDUSTRIES = {
    QStringLiteral("Technology"),  QStringLiteral("Finance"),         QStringLiteral("Health"),
    QStringLiteral("Education"),   QStringLiteral("E-commerce"),      QStringLiteral("Gaming"),
    QStringLiteral("SaaS"),        QStringLiteral("Marketing"),       QStringLiteral("Real Estate"),
    QStringLiteral("Food & Beverage"), QStringLiteral("Travel"),      QStringLiteral("Media"),
    QStringLiteral("Security"),    QStringLiteral("AI / Machine Learning"),
};
// as written: as above
const QStringList STYLES = {QStringLiteral("Modern"), QStringLiteral("Classic"), QStringLiteral("Creative"),
                            QStringLiteral("Short"), QStringLiteral("Brandable")};
namespace {
// The catalogue keys of INDUSTRIES and STYLES, in the same order: the menus show
// these texts and send the English values.
constexpr const char* INDUSTRY_KEYS[] = {
    "ai_suggest.industry_technology",  "ai_suggest.industry_finance",
    "ai_suggest.industry_health",      "ai_suggest.industry_education",
    "ai_suggest.industry_ecommerce",   "ai_suggest.industry_gaming",
    "ai_suggest.industry_saas",        "ai_suggest.industry_marketing",
    "ai_suggest.industry_real_estate", "ai_suggest.industry_food",
    "ai_suggest.industry_travel",      "ai_suggest.industry_media",
    "ai_suggest.industry_security",    "ai_suggest.industry_ai",
};
// half() builds each menu from these keys and stores STYLES or INDUSTRIES by the same index, so
// adding a style means adding it to both lists at the same position.
constexpr const char* STYLE_KEYS[] = {"ai_suggest.style_modern", "ai_suggest.style_classic",
                                      "ai_suggest.style_creative", "ai_suggest.style_short",
                                      "ai_suggest.style_brandable"};
}  // namespace
// Filled once, when statics are initialised, from the core's generation::ALGORITHMIC_STYLES. The
// style menu's item codes therefore follow whatever the core lists.
const QStringList ALGORITHMIC_STYLES = [] {
    QStringList styles;
    for (std::string_view style : generation::ALGORITHMIC_STYLES) styles << qs(style);
    return styles;
}();

namespace {

// Texts of a card stand at the left of their rows in both languages.
// The end of the line in the reading direction (the right in English).
Qt::Alignment at_end() {
    // AlignAbsolute makes Left and Right mean screen sides, not sides that flip with the layout
    // direction. A right-to-left language therefore gets AlignLeft explicitly, and English gets
    // AlignRight.
    return Qt::AlignAbsolute | (i18n::is_rtl() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

// Formats the value with zero decimal places, for the estimated-value text on a card.
QString whole(double value) { return QString::fromStdString(money::format_number(value, 0, true)); }

// The line under an entry that says why its text cannot be used; hidden while empty.
QLabel* error_line(QWidget* parent) {
    QLabel* line = make_label(QString(), theme::FONT_SMALL, theme::DANGER, parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->hide();
    return line;
}

void show_error(QLabel* line, const QString& message) {
    line->setText(message);
    // An empty message both clears the line and hides it, so show_error(line, {}) is how a warning
    // is withdrawn.
    line->setVisible(!message.isEmpty());
}


// A row of controls in `column`, packed in the reading direction.
QHBoxLayout* ltr_row(QWidget* parent, QVBoxLayout* column, int left, int top, int right, int bottom) {
    // Each row is a widget of its own holding the layout; the margins come in left, top, right,
    // bottom order.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(theme::PAD_SM);
    column->addWidget(row);
    return layout;
}

// A label showing outside text (a name, the model's reasoning) exactly as given.
QLabel* plain_label(const QString& value, const theme::Font& font, std::string_view ink, QWidget* parent) {
    QLabel* label = make_label(value, font, ink, parent);
    label->setTextFormat(Qt::PlainText);
    // Plain text keeps markup-like characters in a name or in the model's reasoning from being
    // read as rich text. Being selectable lets the user copy the text with the mouse.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// One mode's frame: its settings card, opened with the keywords label and
// entry, and the column that the card's further rows go into.
struct ModeFrame {
    QWidget* frame = nullptr;
    QWidget* card = nullptr;
    QVBoxLayout* rows = nullptr;
    QLineEdit* keywords = nullptr;
    QLabel* error = nullptr;
};

// Builds only the top of the card and gives the frame no layout. The caller adds its own rows to
// mode.rows and must then call close_mode_frame, which lays out the frame and adds the Generate
// row.
ModeFrame open_mode_frame(QWidget* page, const char* label_key, const char* placeholder_key) {
    ModeFrame mode;
    mode.frame = new QWidget(page);
    mode.card = make_card(mode.frame);
    mode.rows = new QVBoxLayout(mode.card);
    mode.rows->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_LG);
    // Spacing is zero, so the gaps between rows come only from the explicit addSpacing calls.
    mode.rows->setSpacing(0);
    mode.rows->addWidget(make_label(text(label_key), theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, mode.card));
    mode.rows->addSpacing(theme::PAD_SM);
    mode.keywords = new QLineEdit(mode.card);
    mode.keywords->setPlaceholderText(text(placeholder_key));
    mode.keywords->setFont(token_font(theme::FONT_BODY));
    mode.keywords->setFixedHeight(40);
    // The caption is a separate label, so the entry carries the same text as its accessible name.
    mode.keywords->setAccessibleName(text(label_key));
    mode.rows->addWidget(mode.keywords);
    mode.error = error_line(mode.card);
    mode.rows->addWidget(mode.error);
    mode.rows->addSpacing(theme::PAD_MD);
    return mode;
}

// Ends the card with its Generate button at the west edge and puts the
// results column below the card (after `note` when given); returns the button.
QPushButton* close_mode_frame(const ModeFrame& mode, const QString& label, CardColumn** results,
                              QLabel* note = nullptr) {
    // The Generate row goes in last, after every row the caller added since open_mode_frame.
    QHBoxLayout* row = ltr_row(mode.card, mode.rows, 0, 0, 0, 0);
    QPushButton* generate = make_button(label, ButtonKind::primary, theme::FONT_BODY_BOLD, mode.card);
    // The design's width, or wider where a language's text needs it.
    generate->setMinimumWidth(200);
    generate->setFixedHeight(42);
    generate->setAccessibleName(label);
    row->addWidget(generate);
    row->addStretch(1);
    auto* column = new QVBoxLayout(mode.frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mode.card);
    column->addSpacing(theme::PAD_LG);
    // The note is re-parented to the frame and placed between the card and the results column.
    if (note) {
        note->setParent(mode.frame);
        column->addWidget(note);
    }
    *results = new CardColumn(mode.frame, theme::PAD_SM);
    column->addWidget(*results);
    return generate;
}

// Builds a combo box with the given items, font, fixed height and accessible name. Callers attach
// item data themselves.
QComboBox* option_menu(const QStringList& items, const QString& name, int height, QWidget* parent) {
    auto* menu = new QComboBox(parent);
    menu->addItems(items);
    menu->setFont(token_font(theme::FONT_BODY));
    menu->setFixedHeight(height);
    menu->setAccessibleName(name);
    return menu;
}

}  // namespace

// ---- Card --------------------------------------------------------------------

SuggestionCard::SuggestionCard(QWidget* parent, SuggestionCardInput input)
    : QFrame(parent), domain_(input.domain) {
    // domain_ keeps the plain domain; the title adds the number in front of it.
    style_as_card(this);
    setAccessibleName(input.domain);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Number and name; the badge or the method at the right.
    QHBoxLayout* top = ltr_row(this, column, theme::PAD_LG, theme::PAD_MD, theme::PAD_LG, theme::PAD_SM);
    // For number 3 and domain "example.com" the title reads "3. example.com".
    title_ =
        plain_label(isolated(QString::number(input.number) + QStringLiteral(". ") + input.domain),
                    theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, this);
    title_->setAlignment(anchor());
    top->addWidget(title_, 1);
    // The badge appears only when availability is known. An empty optional, from no lookup or from
    // a name not reached before a Stop, leaves no badge.
    if (input.is_available) {
        const bool free = *input.is_available;
        // The spaces pad the text inside the coloured background; badge_text trims them off again.
        badge_ = make_label(QLatin1Char(' ') + text(free ? "ai_suggest.available" : "ai_suggest.taken") +
                                QLatin1Char(' '),
                            theme::FONT_SMALL, free ? theme::SUCCESS : theme::DANGER, this);
        style_only(badge_, QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 2px;")
                               .arg(qs(free ? theme::SUCCESS : theme::DANGER),
                                    qs(free ? theme::SUCCESS_BG : theme::DANGER_BG)));
        top->addWidget(badge_);
    }
    // Only show_algo_results sets a method, so AI cards have no bracketed tag.
    if (!input.method.isEmpty()) {
        method_ = plain_label(QLatin1Char('[') + input.method + QLatin1Char(']'), theme::FONT_SMALL,
                              theme::TEXT_MUTED, this);
        method_->setAlignment(at_end());
        top->addWidget(method_);
    }

    // Score bar and value.
    if (input.score) {
        const valuation::DomainScore& score = *input.score;
        QHBoxLayout* row = ltr_row(this, column, theme::PAD_LG, 0, theme::PAD_LG, theme::PAD_SM);
        // The bar shows total_score against a maximum of 100.
        bar_ = new ScoreBar(this, text("domain_card.score"), score.total_score, 100, 180);
        row->addWidget(bar_, 1);
        // The line joins the estimated value, formatted by whole(), with the rating text filled
        // from rating_key with its {rating} placeholder.
        value_ =
            plain_label(text("domain_card.est_value") + QLatin1Char(' ') +
                            isolated(QLatin1Char('$') + whole(score.estimated_value_usd)) +
                            QStringLiteral("  |  ") +
                            filled_text(input.rating_key,
                                        {{"rating", QString::number(score.investment_rating)}}),
                        theme::FONT_SMALL, theme::TEXT_SECONDARY, this);
        value_->setAlignment(at_end());
        row->addWidget(value_);
    }

    // The model's reasoning, wrapped.
    if (!input.reasoning.isEmpty()) {
        QHBoxLayout* row = ltr_row(this, column, theme::PAD_LG, 0, theme::PAD_LG, theme::PAD_SM);
        reasoning_ = plain_label(in_own_direction(input.reasoning), theme::FONT_SMALL,
                                 theme::TEXT_MUTED, this);
        reasoning_->setAlignment(anchor());
        reasoning_->setWordWrap(true);
        // A cap of 700 pixels keeps long reasoning wrapping instead of widening the card.
        reasoning_->setMaximumWidth(700);
        row->addWidget(reasoning_, 1);
        row->addStretch(0);
    }

    // Copy, Add to Watchlist and (when it can be bought) Buy Domain.
    QHBoxLayout* buttons = ltr_row(this, column, theme::PAD_LG, 0, theme::PAD_LG, theme::PAD_MD);
    // Each button's accessible name ends with the domain, so a screen reader can tell the same
    // button on different cards apart.
    const auto action = [&](const char* key, int width) {
        QPushButton* button = make_button(text(key), ButtonKind::plain, theme::FONT_SMALL, this);
        button->setFixedHeight(28);
        button->setMinimumWidth(width);
        button->setAccessibleName(button->text() + QLatin1Char(' ') + input.domain);
        buttons->addWidget(button);
        return button;
    };
    // A null callback leaves the button unconnected. The domain is captured by value, so the click
    // still works after input's callbacks have been moved away.
    const auto wire = [this, domain = input.domain](QPushButton* button, std::function<void(const QString&)> act) {
        if (act) connect(button, &QPushButton::clicked, this, [act = std::move(act), domain] { act(domain); });
    };
    copy_ = action("ai_suggest.copy", 70);
    wire(copy_, std::move(input.on_copy));
    add_ = action("ai_suggest.add_watchlist", 130);
    wire(add_, std::move(input.on_add_watchlist));
    // Buy exists only when on_buy is set. show_ai_results clears it for names known to be taken,
    // and show_algo_results clears it always.
    if (input.on_buy) {
        buy_ = action("ai_suggest.buy_domain", 130);
        wire(buy_, std::move(input.on_buy));
    }
    buttons->addStretch(1);
}

QString SuggestionCard::title_text() const { return title_->text(); }
// Each accessor returns an empty string when its part of the card was not built.
QString SuggestionCard::badge_text() const { return badge_ != nullptr ? badge_->text().trimmed() : QString(); }
QString SuggestionCard::method_text() const { return method_ != nullptr ? method_->text() : QString(); }
QString SuggestionCard::value_text() const { return value_ != nullptr ? value_->text() : QString(); }
QString SuggestionCard::reasoning_text() const { return reasoning_ != nullptr ? reasoning_->text() : QString(); }

// ---- Algorithmic names -------------------------------------------------------

// ---- Page --------------------------------------------------------------------

AISuggestionsPage::AISuggestionsPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("ai_suggest"), text("sidebar.ai_suggest")) {
    QVBoxLayout* column = scrolling_column(this);
    column->addWidget(make_label(text("ai_suggest.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_LG);

    // Tab row: the two tabs at the left, Appraise All at the right end.
    QHBoxLayout* tab_row = ltr_row(this, column, 0, 0, 0, theme::PAD_MD);
    const auto tab = [&](const char* key) {
        auto* button = new QPushButton(text(key), this);
        button->setCheckable(true);
        button->setFont(token_font(theme::FONT_BODY_BOLD));
        button->setFixedHeight(36);
        button->setMinimumWidth(140);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(button->text());
        tab_row->addWidget(button);
        return button;
    };
    // The tabs are checkable, but their checked state and look are set only by style_tabs, through
    // set_mode.
    ai_tab_ = tab("generator.tab_ai");
    algo_tab_ = tab("generator.tab_algo");
    connect(ai_tab_, &QPushButton::clicked, this, [this] { set_mode(QStringLiteral("ai")); });
    connect(algo_tab_, &QPushButton::clicked, this, [this] { set_mode(QStringLiteral("algo")); });
    tab_row->addStretch(1);
    appraise_ = make_button(text("bulk.appraise_all"), ButtonKind::plain, theme::FONT_SMALL, this);
    appraise_->setFixedHeight(34);
    appraise_->setMinimumWidth(130);
    appraise_->setAccessibleName(appraise_->text());
    // Appraise All opens its own dialog and does not depend on the current mode.
    connect(appraise_, &QPushButton::clicked, this, &AISuggestionsPage::open_bulk_appraisal);
    tab_row->addWidget(appraise_);

    ai_frame_ = build_ai_frame();
    column->addWidget(ai_frame_);
    algo_frame_ = build_algo_frame();
    column->addWidget(algo_frame_);
    column->addStretch(1);

    // Called only after both frames exist, because set_mode shows one frame and hides the other.
    set_mode(QStringLiteral("ai"));
    setTabOrder(ai_tab_, algo_tab_);
    setTabOrder(algo_tab_, appraise_);
}

QWidget* AISuggestionsPage::build_ai_frame() {
    const ModeFrame mode = open_mode_frame(this, "ai_suggest.keywords", "ai_suggest.keywords_placeholder");
    ai_keywords_ = mode.keywords;
    ai_error_ = mode.error;
    // Enter is ignored while a run is in flight, so only Stop can interrupt it.
    connect(ai_keywords_, &QLineEdit::returnPressed, this, [this] {
        if (!ai_running_) generate_ai();
    });

    // Industry and style, two equal halves.
    QHBoxLayout* halves = ltr_row(mode.card, mode.rows, 0, 0, 0, theme::PAD_MD);
    halves->setSpacing(theme::PAD_MD);
    // stacked adds a vertical block to the current halves row with the given stretch. The block
    // copies the page's layout direction.
    const auto stacked = [&](int stretch) {
        auto* block = new QWidget(mode.card);
        block->setLayoutDirection(layoutDirection());
        auto* stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(theme::PAD_SM);
        halves->addWidget(block, stretch);
        return stack;
    };
    // The menu shows the translated texts of keys, and each item's data holds the English value
    // from values at the same index. generate_ai reads that data, not the shown text.
    const auto half = [&](const char* caption_key, const QStringList& values, const auto& keys) {
        QVBoxLayout* stack = stacked(1);
        stack->addWidget(make_label(text(caption_key), theme::FONT_SMALL, theme::TEXT_SECONDARY, mode.card));
        QStringList shown;
        for (const char* key : keys) shown << text(key);
        QComboBox* menu = option_menu(shown, text(caption_key), 36, mode.card);
        for (qsizetype i = 0; i < values.size(); ++i)
            menu->setItemData(static_cast<int>(i), values[i]);
        stack->addWidget(menu);
        return menu;
    };
    industry_ = half("ai_suggest.industry", INDUSTRIES, INDUSTRY_KEYS);
    style_ = half("ai_suggest.style", STYLES, STYLE_KEYS);

    // Count slider at the left, the availability box at the right.
    halves = ltr_row(mode.card, mode.rows, 0, 0, 0, theme::PAD_MD);
    halves->setSpacing(theme::PAD_MD);
    QVBoxLayout* count_stack = stacked(1);
    count_caption_ = make_label(QString(), theme::FONT_SMALL, theme::TEXT_SECONDARY, mode.card);
    count_stack->addWidget(count_caption_);
    count_ = new QSlider(Qt::Horizontal, mode.card);
    // From 5 to 30 suggestions, starting at 10. Page step 1 makes a click in the groove move one
    // step.
    count_->setRange(5, 30);
    count_->setSingleStep(1);
    count_->setPageStep(1);
    count_->setValue(10);
    count_->setAccessibleName(text("ai_suggest.suggestions_count"));
    count_stack->addWidget(count_);
    // The caption follows every move of the slider; at value 12 it reads the catalogue caption
    // followed by ": 12".
    const auto show_count = [this](int value) {
        count_caption_->setText(text("ai_suggest.suggestions_count") + QStringLiteral(": ") + QString::number(value));
    };
    show_count(count_->value());
    connect(count_, &QSlider::valueChanged, this, show_count);
    QVBoxLayout* check_stack = stacked(0);
    // This spacing takes the place a caption would fill, so the checkbox sits lower in its block,
    // next to the slider rather than its caption.
    check_stack->addSpacing(theme::PAD_LG);
    check_ = new QCheckBox(text("ai_suggest.check_availability"), mode.card);
    check_->setFont(token_font(theme::FONT_SMALL));
    style_only(check_, QStringLiteral("color: %1;").arg(qs(theme::TEXT_SECONDARY)));
    check_stack->addWidget(check_);

    // The note says how many suggestions were dropped. generate_ai clears it, and show_ai_results
    // fills it only when any were dropped.
    ai_note_ = make_label(QString(), theme::FONT_SMALL, theme::WARNING, mode.frame);
    ai_note_->setWordWrap(true);
    ai_note_->setContentsMargins(0, 0, 0, theme::PAD_SM);
    ai_note_->hide();
    ai_generate_ = close_mode_frame(mode, text("ai_suggest.generate"), &ai_results_, ai_note_);
    // Generate turns into Stop while the service is asked and the names looked up.
    ai_run_ = new RunControl(ai_generate_, this, text("ai_suggest.generate"));
    connect(ai_run_, &RunControl::start_requested, this, &AISuggestionsPage::generate_ai);
    setTabOrder(ai_keywords_, industry_);
    setTabOrder(industry_, style_);
    setTabOrder(style_, count_);
    setTabOrder(count_, check_);
    setTabOrder(check_, ai_generate_);
    return mode.frame;
}

QWidget* AISuggestionsPage::build_algo_frame() {
    const ModeFrame mode = open_mode_frame(this, "generator.keywords", "generator.keywords_placeholder");
    algo_keywords_ = mode.keywords;
    algo_error_ = mode.error;
    // No running check here, because generate_algorithmic returns early itself while algo_running_
    // is set.
    connect(algo_keywords_, &QLineEdit::returnPressed, this, &AISuggestionsPage::generate_algorithmic);

    QHBoxLayout* option_row = ltr_row(mode.card, mode.rows, 0, 0, 0, theme::PAD_MD);
    option_row->addWidget(make_label(text("generator.style"), theme::FONT_SMALL, theme::TEXT_SECONDARY, mode.card));
    // The styles by their names in the current language; each item keeps its code.
    algo_style_ = option_menu({}, text("generator.style"), 34, mode.card);
    for (const QString& style : ALGORITHMIC_STYLES)
        algo_style_->addItem(text(("generator." + style.toStdString()).c_str()), style);
    algo_style_->setMinimumWidth(150);
    option_row->addWidget(algo_style_);
    option_row->addStretch(1);

    tlds_ = new TLDSelector(mode.card);
    tlds_->caption()->setText(text("generator.tlds"));
    mode.rows->addWidget(tlds_);
    mode.rows->addSpacing(theme::PAD_MD);

    algo_generate_ = close_mode_frame(mode, text("generator.generate"), &algo_results_);
    connect(algo_generate_, &QPushButton::clicked, this, &AISuggestionsPage::generate_algorithmic);
    setTabOrder(algo_keywords_, algo_style_);
    setTabOrder(algo_style_, tlds_);
    setTabOrder(tlds_, algo_generate_);
    return mode.frame;
}

// Returns the keywords entry of whichever mode is showing.
QWidget* AISuggestionsPage::main_entry() { return mode_ == QLatin1String("algo") ? algo_keywords_ : ai_keywords_; }

void AISuggestionsPage::set_mode(const QString& mode) {
    // Any value other than "algo" falls back to "ai", so mode_ only ever holds one of the two.
    mode_ = mode == QLatin1String("algo") ? QStringLiteral("algo") : QStringLiteral("ai");
    const bool algo = mode_ == QLatin1String("algo");
    ai_frame_->setVisible(!algo);
    algo_frame_->setVisible(algo);
    style_tabs();
}

void AISuggestionsPage::style_tabs() {
    const bool algo = mode_ == QLatin1String("algo");
    for (QPushButton* button : {ai_tab_, algo_tab_}) {
        // A tab is selected when it is the algo tab in algo mode or the AI tab in AI mode.
        const bool selected = (button == algo_tab_) == algo;
        button->setChecked(selected);
        style_only(button,
                   QStringLiteral("background: %1; color: %2; border: 1px solid %1; border-radius: %3px;"
                                  " padding: 0 %4px;")
                       .arg(qs(selected ? theme::PRIMARY : theme::BG_ELEVATED),
                            qs(selected ? theme::WHITE : theme::TEXT_SECONDARY))
                       .arg(theme::RADIUS_SM)
                       .arg(theme::PAD_MD),
                   QStringLiteral("#self:hover { background: %1; border-color: %1; }\n"
                                  "#self:focus { border-color: %2; }")
                       .arg(qs(selected ? theme::PRIMARY_HOVER : theme::BG_CARD), qs(theme::BORDER_FOCUS)));
    }
}

// " seo, ,cloud " gives {"seo", "cloud"}. Only commas split the text, so blanks inside a keyword
// and its letter case are kept.
std::vector<std::string> AISuggestionsPage::split_keywords(const QString& text) {
    std::vector<std::string> keywords;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString keyword = part.trimmed();
        if (!keyword.isEmpty()) keywords.push_back(keyword.toStdString());
    }
    return keywords;
}

// Guards against a second start, such as an Enter press arriving while a run is in flight.
void AISuggestionsPage::generate_ai() {
    if (ai_running_) return;
    std::vector<std::string> keywords = keywords_or_warning(ai_keywords_, ai_error_);
    if (keywords.empty()) return;
    // The English item data is lower-cased before it is sent, so "Real Estate" goes out as "real
    // estate".
    const std::string industry = industry_->currentData().toString().toLower().toStdString();
    const std::string style = style_->currentData().toString().toLower().toStdString();
    const int count = count_->value();
    const bool check = check_->isChecked();

    // Old cards and any dropped note are cleared before the background work starts.
    ai_results_->clear();
    show_error(ai_note_, {});
    ai_running_ = true;
    app->status_bar->set_status(text("ai_suggest.generating_msg"), QStringLiteral("active"));

    ai_run_->started(run_in_background(
        this,
        [this, keywords = std::move(keywords), industry, style, count, check,
         checker_options = checker_options_,
         options = suggester_options_](const BackgroundTask& task) mutable {
            options.progress = nullptr;
            options.cancel = task.token();
            options.check_batch = nullptr;
            // check_batch is cleared in the options; the lookups run below instead, where each
            // answer can be reported to the status bar.
            generation::AIDomainSuggester suggester(valuation::DomainEstimator(), nullptr, std::move(options));
            AIRunResult run;
            run.suggestions =
                suggester.suggest(keywords, industry, style, std::nullopt, count, false);
            run.dropped = suggester.dropped();
            // With the box unchecked or nothing suggested, looked_up stays false, so
            // show_ai_results reports no unchecked names.
            if (!check || run.suggestions.empty()) return run;

            // The lookups report each answer, so the status bar can count them; a
            // Stop leaves the names not reached without a badge.
            std::vector<std::string> domains;
            for (const auto& suggestion : run.suggestions) domains.push_back(suggestion.domain);
            run.looked_up = true;
            run.total = static_cast<int>(domains.size());
            checker::DomainChecker checker(checker_options);
            // The names left per WHOIS server: the busiest sets the pace.
            checker::BatchLoad load(checker, domains);
            // The first post, with zero done, lets availability_progress announce the run before
            // any answer arrives.
            post_to(task, this,
                    [this, total = run.total, busiest = static_cast<int>(load.busiest())] {
                        availability_progress(0, total, busiest);
                    });
            int done = 0;  // one writer: the batch's coordinating thread
            const auto results = checker.check_batch(
                domains,
                [this, &task, &done, &load,
                 total = run.total](const checker::DomainCheckResult& r) {
                    // Each answer increments done and marks its name in load, then posts the new
                    // count together with the busiest server's remaining names.
                    ++done;
                    load.answered(r.domain);
                    post_to(task, this,
                            [this, done, total, busiest = static_cast<int>(load.busiest())] {
                                availability_progress(done, total, busiest);
                            });
                },
                task.token());
            // Only results marked checked are indexed, so names the lookups did not reach keep an
            // empty is_available. The pointers point into results, which outlives the loop below.
            std::unordered_map<std::string, const checker::DomainCheckResult*> by_domain;
            for (const auto& result : results)
                if (result.checked) by_domain[result.domain] = &result;
            // The number of distinct names answered; show_ai_results compares it with total to
            // report names left unchecked.
            run.checked = static_cast<int>(by_domain.size());
            for (auto& suggestion : run.suggestions)
                if (auto found = by_domain.find(suggestion.domain); found != by_domain.end())
                    suggestion.is_available =
                        found->second->status == checker::DomainStatus::AVAILABLE;
            return run;
        },
        [this](AIRunResult run) {
            end_ai_run();
            show_ai_results(run);
        },
        [this](const std::string& message) {
            // A Stop ends the task through this error path and is reported as a warning. Any other
            // failure shows its message as an error.
            const bool stopped = ai_run_->stopped();
            end_ai_run();
            if (stopped)
                app->status_bar->set_status(text("ai_suggest.stopped"), QStringLiteral("warning"));
            else
                app->status_bar->set_status(error_text(QString::fromStdString(message)),
                                            QStringLiteral("error"));
        }));
}

void AISuggestionsPage::availability_progress(long long done, long long total, int busiest_left) {
    // Posts that arrive after the run has ended or been stopped are ignored, so a late count
    // cannot overwrite the final status.
    if (!ai_running_ || ai_run_->stopped()) return;
    const int left = static_cast<int>(total - done);
    if (done == 0) {
        // A run longer than a minute says so before its first answer.
        const QString announcement = run_announcement(static_cast<int>(total), busiest_left);
        app->status_bar->set_status(
            announcement.isEmpty() ? text("ai_suggest.checking_availability") : announcement,
            QStringLiteral("active"));
    } else if (total > config::WHOIS_RATE_LIMIT && left > 0) {
        app->status_bar->set_status(time_left_text(busiest_left), QStringLiteral("active"));
    }
    app->status_bar->show_progress(done, total);
}

// Every end of an AI run, whether success, error or Stop, passes through here, which resets
// ai_running_, hands the button back and hides the bar.
void AISuggestionsPage::end_ai_run() {
    ai_running_ = false;
    ai_run_->finished();
    app->status_bar->hide_progress();
}

std::vector<std::string> AISuggestionsPage::keywords_or_warning(const QLineEdit* entry,
                                                                QLabel* error) {
    // Commas and blanks alone name no keyword either.
    std::vector<std::string> keywords = split_keywords(entry->text());
    // An empty list warns both under the entry and in the status bar; callers return when they get
    // an empty result.
    if (keywords.empty()) {
        show_error(error, text("ai_suggest.enter_keyword"));
        app->status_bar->set_status(text("ai_suggest.enter_keyword"), QStringLiteral("warning"));
        return keywords;
    }
    show_error(error, {});
    return keywords;
}

// Used only by the algorithmic mode: the button is disabled and shows the generating text until
// the run's finish or error callback resets it.
void AISuggestionsPage::set_running(QPushButton* button, bool& running, bool now, const char* idle_key) {
    running = now;
    button->setEnabled(!now);
    button->setText(text(now ? "ai_suggest.generating" : idle_key));
}

void AISuggestionsPage::show_ai_results(const AIRunResult& run) {
    const auto& suggestions = run.suggestions;
    // With 10 names looked up and 7 checked, the status adds stopped_text(3, 10) and turns into a
    // warning.
    if (run.looked_up && run.checked < run.total)
        app->status_bar->set_status(
            counted_text("ai_suggest.generated", static_cast<long long>(suggestions.size())) +
                QStringLiteral(" · ") + stopped_text(run.total - run.checked, run.total),
            QStringLiteral("warning"));
    else
        app->status_bar->set_status(
            counted_text("ai_suggest.generated", static_cast<long long>(suggestions.size())),
            QStringLiteral("success"));
    if (run.dropped > 0)
        show_error(ai_note_,
                   counted_text("ai_suggest.dropped", static_cast<long long>(run.dropped)));
    int number = 0;
    for (const generation::AISuggestion& suggestion : suggestions) {
        SuggestionCardInput input;
        input.number = ++number;
        input.domain = QString::fromStdString(suggestion.domain);
        input.score = suggestion.score;
        input.is_available = suggestion.is_available;
        input.reasoning = QString::fromStdString(suggestion.reasoning);
        attach_actions(input);
        // A name known to be taken cannot be bought.
        if (suggestion.is_available == std::optional<bool>(false)) input.on_buy = nullptr;
        ai_results_->add(new SuggestionCard(ai_results_, std::move(input)));
    }
}

void AISuggestionsPage::generate_algorithmic() {
    if (algo_running_) return;
    std::vector<std::string> keywords = keywords_or_warning(algo_keywords_, algo_error_);
    if (keywords.empty()) return;
    // The keywords become parts of names: each must do as a label of one, as
    // the terminal's generator asks.
    for (std::string& keyword : keywords) {
        // Lowered in place, so the generator receives the lowered keywords as well.
        keyword = strings::ascii_lower(keyword);
        // A keyword stands as a single label, so no dot is required. The first refused keyword
        // ends the call before the old results are cleared.
        if (auto why = domain_name::refusal(keyword, {.require_dot = false})) {
            show_error(algo_error_, text("generator.invalid_keyword")
                                        .replace(QStringLiteral("{keyword}"),
                                                 isolated(qs(domain_name::excerpt(keyword))))
                                        .replace(QStringLiteral("{reason}"), reason_text(*why)));
            return;
        }
    }
    // The style's code comes from the item data, not from its translated text.
    const std::string style = algo_style_->currentData().toString().toStdString();
    std::vector<std::string> tlds;
    for (const QString& tld : tlds_->get_selected()) tlds.push_back(tld.toStdString());

    algo_results_->clear();
    set_running(algo_generate_, algo_running_, true, "generator.generate");

    run_in_background(
        this,
        [keywords = std::move(keywords), style, tlds = std::move(tlds), seed = generator_seed_](const BackgroundTask&) {
            std::optional<generation::DomainGenerator> generator;
            if (seed) generator.emplace(*seed);
            else generator.emplace();
            return make_algorithmic_names(*generator, style, keywords, tlds);
        },
        [this](std::vector<ScoredName> names) {
            // Both the finish path and the error path reset the button and algo_running_.
            set_running(algo_generate_, algo_running_, false, "generator.generate");
            show_algo_results(names);
        },
        [this](const std::string& message) {
            set_running(algo_generate_, algo_running_, false, "generator.generate");
            app->status_bar->set_status(error_text(QString::fromStdString(message)),
                                        QStringLiteral("error"));
        });
}

void AISuggestionsPage::show_algo_results(const std::vector<ScoredName>& names) {
    app->status_bar->set_status(
        counted_text("generator.generated", static_cast<long long>(names.size())),
        QStringLiteral("success"));
    int number = 0;
    for (const ScoredName& name : names) {
        SuggestionCardInput input;
        input.number = ++number;
        input.domain = QString::fromStdString(name.name.domain);
        input.score = name.score;
        input.method = QString::fromStdString(name.name.method);
        // Algorithmic cards fill the rating from "words.investment"; AI cards keep the
        // SuggestionCardInput default.
        input.rating_key = "words.investment";
        attach_actions(input);
        // Algorithmic names never get a Buy button.
        input.on_buy = nullptr;
        algo_results_->add(new SuggestionCard(algo_results_, std::move(input)));
    }
}

// Sets all three callbacks; callers may clear on_buy afterwards.
void AISuggestionsPage::attach_actions(SuggestionCardInput& input) {
    input.on_copy = [this](const QString& domain) { copy_name(domain); };
    // Captures the app pointer, not the page.
    input.on_add_watchlist = [app = app](const QString& domain) { open_add_to_watchlist(app, domain); };
    input.on_buy = [](const QString& domain) { buy_domain(domain); };
}

void AISuggestionsPage::open_bulk_appraisal() {
    auto* dialog = new BulkAppraisalDialog(app);
    dialog->show();
}

void AISuggestionsPage::copy_name(const QString& domain) {
    // The plain domain goes to the clipboard, and the status bar confirms it.
    QGuiApplication::clipboard()->setText(domain);
    app->status_bar->set_status(filled_text("ai_suggest.copied", {{"domain", isolated(domain)}}),
                                QStringLiteral("success"));
}

namespace {
// qobject_cast skips any widget in the column that is not a SuggestionCard.
std::vector<SuggestionCard*> cards_of(const CardColumn* column) {
    std::vector<SuggestionCard*> out;
    for (QWidget* widget : column->cards())
        if (auto* card = qobject_cast<SuggestionCard*>(widget)) out.push_back(card);
    return out;
}
}  // namespace

// The cards currently in each mode's results column, in column order.
std::vector<SuggestionCard*> AISuggestionsPage::ai_cards() const { return cards_of(ai_results_); }
std::vector<SuggestionCard*> AISuggestionsPage::algo_cards() const { return cards_of(algo_results_); }

}  // namespace domain_quorvel::gui
