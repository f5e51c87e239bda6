#pragma once
// Proposes new names in two modes under two tabs: names from a language-model
// service that fit keywords, an industry and a style, and names built from the
// keywords by fixed patterns. Every proposal is a numbered card with its score;
// from a card the name can be copied, watched or (AI mode) bought. Each mode
// runs on a worker thread of its own, so both can run at once.

#include <QFrame>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/generation/ai_suggest.hpp"
#include "core/generation/algorithmic.hpp"
#include "core/generation/generator.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/base_page.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace domain_quorvel::gui {

class CardColumn;
class DomainQuorvelApp;
class RunControl;
class ScoreBar;
class TLDSelector;

// The industries and styles offered to the language model, and the algorithmic styles.
extern const QStringList INDUSTRIES;
extern const QStringList STYLES;
extern const QStringList ALGORITHMIC_STYLES;

// What an AI run gives the page: the proposals that are domain names, how many
// were dropped as none, and how far their availability was looked up.
struct AIRunResult {
    std::vector<generation::AISuggestion> suggestions;
    std::size_t dropped = 0;
    bool looked_up = false;  // availability was asked for
    int checked = 0;         // names answered
    int total = 0;           // names to look up
};

// What one proposal card shows.
struct SuggestionCardInput {
    int number = 1;  // from 1
    QString domain;
    std::optional<valuation::DomainScore> score;
    // AI cards: the badge (absent: availability not looked up) and the reasoning.
    std::optional<bool> is_available;
    QString reasoning;
    // Algorithmic cards: how the name was made, shown in brackets at the right.
    QString method;
    // The caption before the investment rating: "Investment: " or "Inv. ".
    const char* rating_key = "words.investment_long";  // "Investment: {rating}/10"
    // The buttons' actions, each taking the name; no Buy Domain button without on_buy.
    std::function<void(const QString&)> on_copy;
    std::function<void(const QString&)> on_add_watchlist;
    std::function<void(const QString&)> on_buy;
};

// A numbered proposal: name and badge or method, score bar and value, the
// model's reasoning, and the Copy / Add to Watchlist / Buy Domain buttons.
class SuggestionCard : public QFrame {
    Q_OBJECT
public:
    SuggestionCard(QWidget* parent, SuggestionCardInput input);

    const QString& domain() const { return domain_; }
    QString title_text() const;      // "1. example.com"
    QString badge_text() const;      // empty without a badge
    QString method_text() const;     // empty on AI cards
    QString value_text() const;      // empty without a score
    QString reasoning_text() const;  // empty when there is none
    ScoreBar* score_bar() const { return bar_; }
    QPushButton* copy_button() const { return copy_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* buy_button() const { return buy_; }

private:
    QString domain_;
    QLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* method_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* reasoning_ = nullptr;
    ScoreBar* bar_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* buy_ = nullptr;
};

// One algorithmic proposal with its full score, and the algorithmic run (the core's).
using generation::ScoredName;
using generation::make_algorithmic_names;

class AISuggestionsPage : public BasePage {
    Q_OBJECT
public:
    AISuggestionsPage(QWidget* parent, DomainQuorvelApp* app);

    QWidget* main_entry() override;

    // "ai" or "algo".
    void set_mode(const QString& mode);
    const QString& mode() const { return mode_; }

    // The two Generate buttons.
    void generate_ai();
    void generate_algorithmic();
    // Appraise All: the bulk appraisal dialog over the window.
    void open_bulk_appraisal();
    // Copy on a card.
    void copy_name(const QString& domain);

    // The keywords as typed: split at commas, trimmed, blanks dropped.
    static std::vector<std::string> split_keywords(const QString& text);

    // How availability is looked up (the checker's defaults unless set).
    void set_checker_options(checker::CheckerOptions options) { checker_options_ = std::move(options); }
    // The suggester's retry waits, jitter and time limit (its defaults unless set);
    // progress, cancellation and the lookups are the page's own.
    void set_suggester_options(generation::AISuggesterOptions options) { suggester_options_ = std::move(options); }
    // Random names that repeat for a seed (a new sequence on every start unless set).
    void set_generator_seed(std::optional<std::uint64_t> seed) { generator_seed_ = seed; }

    bool ai_running() const { return ai_running_; }
    bool algo_running() const { return algo_running_; }
    std::vector<SuggestionCard*> ai_cards() const;
    std::vector<SuggestionCard*> algo_cards() const;

    QPushButton* ai_tab() const { return ai_tab_; }
    QPushButton* algo_tab() const { return algo_tab_; }
    QPushButton* appraise_button() const { return appraise_; }
    QWidget* ai_frame() const { return ai_frame_; }
    QWidget* algo_frame() const { return algo_frame_; }
    QLineEdit* ai_keywords() const { return ai_keywords_; }
    QComboBox* industry_menu() const { return industry_; }
    QComboBox* style_menu() const { return style_; }
    QSlider* count_slider() const { return count_; }
    QLabel* count_caption() const { return count_caption_; }
    QCheckBox* check_box() const { return check_; }
    QPushButton* ai_generate_button() const { return ai_generate_; }
    QLineEdit* algo_keywords() const { return algo_keywords_; }
    QComboBox* algo_style_menu() const { return algo_style_; }
    TLDSelector* tld_selector() const { return tlds_; }
    QPushButton* algo_generate_button() const { return algo_generate_; }
    // Under each keywords entry: why the keywords cannot be used; hidden when they can.
    QLabel* ai_error_line() const { return ai_error_; }
    QLabel* algo_error_line() const { return algo_error_; }
    // Above the AI cards: how many proposals were dropped as no domain names.
    QLabel* ai_note() const { return ai_note_; }
    RunControl* ai_run() const { return ai_run_; }

private:
    QWidget* build_ai_frame();
    QWidget* build_algo_frame();
    void style_tabs();
    // A run's button: disabled with "Generating..." while it runs, else its own text.
    void set_running(QPushButton* button, bool& running, bool now, const char* idle_key);
    // The keywords typed in `entry`; with none, the warning on `error_line` (and an empty list).
    std::vector<std::string> keywords_or_warning(const QLineEdit* entry, QLabel* error_line);
    void end_ai_run();
    void show_ai_results(const AIRunResult& run);
    void show_algo_results(const std::vector<ScoredName>& names);
    // `busiest_left`: the names still to answer for the busiest WHOIS server.
    void availability_progress(long long done, long long total, int busiest_left);
    void attach_actions(SuggestionCardInput& input);

    QString mode_ = QStringLiteral("ai");
    bool ai_running_ = false;
    bool algo_running_ = false;
    checker::CheckerOptions checker_options_;
    generation::AISuggesterOptions suggester_options_;
    std::optional<std::uint64_t> generator_seed_;

    QPushButton* ai_tab_ = nullptr;
    QPushButton* algo_tab_ = nullptr;
    QPushButton* appraise_ = nullptr;

    QWidget* ai_frame_ = nullptr;
    QLineEdit* ai_keywords_ = nullptr;
    QComboBox* industry_ = nullptr;
    QComboBox* style_ = nullptr;
    QSlider* count_ = nullptr;
    QLabel* count_caption_ = nullptr;
    QCheckBox* check_ = nullptr;
    QPushButton* ai_generate_ = nullptr;
    RunControl* ai_run_ = nullptr;
    QLabel* ai_error_ = nullptr;
    QLabel* ai_note_ = nullptr;
    CardColumn* ai_results_ = nullptr;

    QWidget* algo_frame_ = nullptr;
    QLineEdit* algo_keywords_ = nullptr;
    QComboBox* algo_style_ = nullptr;
    TLDSelector* tlds_ = nullptr;
    QPushButton* algo_generate_ = nullptr;
    QLabel* algo_error_ = nullptr;
    CardColumn* algo_results_ = nullptr;
};

}  // namespace domain_quorvel::gui
