/*
 * Runs a bulk appraisal dialog whose names come from one of two sources: the text box (typed,
 * pasted, or copied in from a small imported file), or a file with more entries than
 * options_.import_limit, which is read on the worker. appraise() picks the path. Typed names are
 * scored one by one on a background task that posts throttled progress. A file goes to
 * appraise_stream, which keeps the best options_.rows_kept rows in results_ and the whole run in
 * file_run_ for the exports. Both paths end in draw_table(), which records each tick cell in
 * ticks_; the ticks drive the Add button. Exports write results_ directly, or every row of
 * file_run_ on a worker. Add stores names in the watchlist on a worker and emits names_added.
 * run_, adding_ and exporting_ stop each kind of job from starting twice.
 */
#include "gui/widgets/bulk_dialog.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/foundation/cancellation.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/export_text.hpp"
#include "core/foundation/money.hpp"
#include "core/i18n/i18n.hpp"
#include "core/name_input.hpp"
#include "core/name_stream.hpp"
#include "core/portfolio/database.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/reports/pdf_report.hpp"
#include "gui/long_run.hpp"
#include "gui/name_entry.hpp"
#include "gui/tasks.hpp"
#include "gui/timings.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

constexpr int BIG_BUTTON_WIDTH = 160;
constexpr int BIG_BUTTON_HEIGHT = 36;
constexpr int EXPORT_BUTTON_WIDTH = 100;
constexpr int EXPORT_BUTTON_HEIGHT = 32;
constexpr int TEXT_AREA_HEIGHT = 100;
constexpr int PROGRESS_HEIGHT = 4;
// Progress is counted in thousandths, so a stopped file run divides the steps by 10 to get a
// percent: 473 steps is 47.3%.
constexpr int PROGRESS_STEPS = 1000;
constexpr int HEADER_HEIGHT = 30;
constexpr int ROW_HEIGHT = 28;
constexpr int CELL_GAP = 2;
constexpr int HEADER_GAP = 2;
constexpr int ROW_GAP = 1;
constexpr int TICK_WIDTH = 22;
// Worker loops post progress at most once per period, about ten times a second.
constexpr std::chrono::milliseconds PROGRESS_PERIOD{100};
// The number of refused lines listed before a sentence counts the rest.
constexpr std::size_t REFUSED_SHOWN = 5;
// Rows drawn in the table; a longer list is shown by its best rows (every row
// is exported and can be added), as thousands of rows of widgets would hold
// the window up for many seconds.
constexpr std::size_t ROWS_DRAWN = 200;

// `title` is a catalogue key, and `width` is the narrowest width of the column in pixels.
struct Column {
    const char* title;
    int width;
};
// These are table columns 1 to 6. Column 0 holds the ticks and is not listed, so COLUMNS[i] is
// drawn in table column i + 1.
constexpr std::array<Column, 6> COLUMNS{{{"bulk.col_domain", 180},
                                         {"bulk.col_score", 60},
                                         {"bulk.col_value", 80},
                                         {"bulk.col_rating", 50},
                                         {"bulk.col_length", 50},
                                         {"bulk.col_tld", 50}}};

QString file_open_dialog(QWidget* parent) {
    // An empty return means the chooser was cancelled, and import_file then does nothing.
    return QFileDialog::getOpenFileName(parent, text("bulk.import_csv"), QString(),
                                        text("bulk.file_filter"));
}

// A button of the given size, wider where its text needs more room.
void fit_button(QPushButton* button, int width, int height) {
    button->setFixedHeight(height);
    // Only the minimum width is fixed, so a longer translation widens the button.
    button->setMinimumWidth(width);
}

// A row of controls in the reading direction, PAD_SM apart, added to `column`.
QHBoxLayout* add_row(QVBoxLayout* column, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::PAD_SM);
    column->addWidget(row);
    return line;
}

// A primary button of the upper rows, added to `row`.
QPushButton* big_button(std::string_view key, QHBoxLayout* row) {
    auto* button =
        make_button(text(key), ButtonKind::primary, theme::FONT_BODY_BOLD, row->parentWidget());
    fit_button(button, BIG_BUTTON_WIDTH, BIG_BUTTON_HEIGHT);
    button->setAccessibleName(text(key));
    row->addWidget(button);
    return button;
}

// A small text beside a button: it starts at the button, whatever its own direction.
QLabel* text_beside(const QString& value, QHBoxLayout* row) {
    auto* label = make_label(value, theme::FONT_SMALL, theme::TEXT_SECONDARY, row->parentWidget());
    label->setAlignment(anchor());
    return label;
}

std::filesystem::path to_path(const QString& file) {
    // The path is built from UTF-16, so file names outside the local 8-bit encoding are kept.
    return std::filesystem::path(file.toStdU16String());
}

// A cell of the results table: its text anchored left (cut short with "…"
// where it does not fit, the whole text in its tool tip), in a token font and
// colour, on the row's background.
QTableWidgetItem* table_cell(const QString& value, const theme::Font& font,
                             std::string_view colour_token, std::string_view background) {
    auto* cell = new QTableWidgetItem(value);
    // There is no ItemIsEditable flag, so cells can be selected but not edited. The tool tip keeps
    // the full text of a cell that is cut short.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setFont(token_font(font));
    cell->setForeground(colour(colour_token));
    cell->setBackground(colour(background));
    cell->setTextAlignment(anchor());
    cell->setToolTip(value);
    return cell;
}

// The column widths: the table's own, or a title's width where it needs more.
std::array<int, COLUMNS.size()> column_widths() {
    const QFontMetrics title_font(token_font(theme::FONT_BODY_BOLD));
    std::array<int, COLUMNS.size()> widths{};
    // For example, a bold title 70 pixels wide needs 72 with CELL_GAP, which beats a table width
    // of 60.
    for (std::size_t i = 0; i < COLUMNS.size(); ++i)
        widths[i] = std::max(COLUMNS[i].width,
                             title_font.horizontalAdvance(text(COLUMNS[i].title)) + CELL_GAP);
    return widths;
}

// The number is shown with no decimals.
QString whole(double value) { return qs(money::format_number(value, 0, false)); }

// The text of `key` with "{count}" (and any "{domain}") filled.
QString filled(std::string_view key, const QString& count, const QString& domain = {}) {
    // Both placeholders are replaced, so an empty `domain` simply deletes "{domain}" from the
    // sentence.
    QString sentence = text(key);
    sentence.replace(QStringLiteral("{count}"), count);
    sentence.replace(QStringLiteral("{domain}"), domain);
    return sentence;
}

// A counted text in the form that suits `count`.
QString filled(std::string_view key, std::size_t count, const QString& domain = {}) {
    // counted_text chooses the wording for the count, and "{domain}" is then filled the same way
    // as in the overload above.
    return counted_text(key, static_cast<long long>(count))
        .replace(QStringLiteral("{domain}"), domain);
}

// "1 line refused", "3 lines refused".
QString lines_refused(std::size_t count) { return filled("bulk.lines_refused", count); }

// The scored names best first, as appraise_batch ranks them (a failed name
// counts as 0; equal totals keep their order).
void rank(std::vector<valuation::AppraisalResult>& results) {
    // stable_sort sorts from the highest total down. Totals of 40, a failed row and 55 end up as
    // 55, 40, then the failed row at 0.
    std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) {
        return (a.score ? a.score->total_score : 0.0) > (b.score ? b.score->total_score : 0.0);
    });
}

// A file's size in the largest unit that keeps it at 1 or more: "850.0 KB",
// "1.2 GB".
QString size_text(std::uintmax_t bytes) {
    constexpr std::array<const char*, 3> UNITS{"bulk.size_kb", "bulk.size_mb", "bulk.size_gb"};
    // The units step by 1000, starting at KB. Worked numbers: 850,000 bytes gives 850.0 KB;
    // 1,200,000,000 bytes gives 1.2 GB; 500 bytes gives 0.5 KB. Sizes past the GB unit stay in GB,
    // so 5e12 bytes gives 5000.0 GB.
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < UNITS.size()) {
        value /= 1000.0;
        ++unit;
    }
    return filled_text(UNITS[unit], {{"size", qs(money::format_number(value, 1))}});
}

// The entries of an import, read until the file ends or holds more than `limit`.
struct Import {
    name_input::NameList list;
    // This is false once more than the limit of entries has been read. The list then holds only
    // the first entries, and the caller reads the file again in full.
    bool whole = true;  // the file ended within the limit
};

// Reads `file` as a list or a zone, as an appraisal from the file does, into
// the names read_list gives: each once, in file order, refused entries by line.
Import read_import(const std::filesystem::path& file, std::size_t limit) {
    name_input::NameStream stream =
        name_input::NameStream::open(file, {.kind = name_input::ListFile::Csv, .zone_files = true});
    Import import;
    // `seen` keeps the first copy of each name and counts later copies in `repeats`. Refused
    // entries are kept with their line and are not checked for repeats.
    std::unordered_set<std::string> seen;
    name_input::EntryBatch batch;
    std::size_t entries = 0;
    for (;;) {
        // A file of exactly `limit` entries stays whole: after the last batch, the request for one
        // more entry finds nothing.
        if (entries > limit) {
            import.whole = false;
            break;
        }
        // Each request asks for at most one entry past the limit. With a limit of 10,000, two
        // batches bring 8,192 entries, the third asks for 1,809, and a total of 10,001 marks the
        // import as not whole.
        if (!stream.next(batch, std::min<std::size_t>(4096, limit + 1 - entries))) break;
        entries += batch.size();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const auto& entry = batch.entry(i);
            name_input::EntryName found =
                name_input::entry_name(batch.text(i), entry.line, entry.too_long);
            if (found.refused) {
                import.list.refused.push_back(std::move(*found.refused));
            } else if (seen.insert(found.name).second) {
                import.list.lines.push_back(static_cast<std::size_t>(entry.line));
                import.list.names.push_back(std::move(found.name));
            } else {
                ++import.list.repeats;
            }
        }
    }
    return import;
}

// A refused row of an appraisal from a file ("Line 4: Not a valid domain name
// (…)") as the line it lists, its reason in the window's words where the name
// check, asked again, gives that very reason.
name_input::RefusedLine refused_line_of(const valuation::AppraisalResult& row) {
    name_input::RefusedLine line{0, row.domain, row.error, std::nullopt};
    const std::string_view error = row.error;
    constexpr std::string_view LINE = "Line ";  // as written: the core's prefix, read back
    const std::size_t colon = error.find(": ");
    if (!error.starts_with(LINE) || colon == std::string_view::npos) return line;
    const char* end = error.data() + colon;
    const auto [at, fault] = std::from_chars(error.data() + LINE.size(), end, line.line);
    if (fault != std::errc{} || at != end) return line;
    line.reason = std::string(error.substr(colon + 2));
    name_input::EntryName again = name_input::entry_name(row.domain, line.line);
    // The window's refusal is copied only when the check gives the same reason word for word, so a
    // different fault keeps the core's text.
    if (again.refused && again.refused->reason == line.reason)
        line.refusal = std::move(again.refused->refusal);
    return line;
}

// An appraisal from a file, and how far its reading came.
struct FileAppraisal {
    valuation::StreamAppraisal found;
    valuation::StreamProgress read;
};

// The share of the file read, 0 to PROGRESS_STEPS; none without a size.
std::optional<int> steps_read(const valuation::StreamProgress& read) {
    // Without a size there is no share, so the bar keeps its value. min() caps a read that passed
    // the size at 1000 steps; for example, 250 MB read of 1000 MB gives 250.
    if (!read.size || *read.size == 0) return std::nullopt;
    return static_cast<int>(PROGRESS_STEPS * std::min(read.bytes_read, *read.size) / *read.size);
}

struct Appraisal {
    std::vector<valuation::AppraisalResult> results;
    // This is compared with the number of names sent, to tell a finished run from a stopped one.
    std::size_t done = 0;  // names scored before the run ended
};

struct AddOutcome {
    QStringList added;
    std::size_t already = 0;
    std::string failure;  // why the rest was not added
};

// Stores each (name, estimate) in the watchlist, in order, until one fails for
// another reason than being stored already or the task is asked to stop.
AddOutcome store_names(const std::vector<std::pair<std::string, double>>& names,
                       const BackgroundTask& task) {
    AddOutcome outcome;
    try {
        // The store is opened on the worker. A DuplicateDomainError is counted and the loop goes
        // on. Any other exception ends the loop at that name, and the names stored before it stay
        // added.
        portfolio::WatchlistManager store;
        for (const auto& [name, value] : names) {
            if (task.stop_requested()) break;
            portfolio::AddOptions options;
            options.estimated_value = value;
            try {
                store.add_domain(name, options);
                outcome.added << QString::fromStdString(name);
            } catch (const portfolio::DuplicateDomainError&) {
                ++outcome.already;
            }
        }
        store.close();
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    return outcome;
}

}  // namespace

BulkAppraisalDialog::BulkAppraisalDialog(QWidget* parent, BulkDialogOptions options)
    : QDialog(parent), options_(std::move(options)) {
    // Either default can be supplied through the options in their place: a file chooser, or a
    // clock for the export timestamps.
    if (!options_.choose_import_file) options_.choose_import_file = file_open_dialog;
    if (!options_.clock) options_.clock = system_clock();

    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(text("bulk.title"));
    // The dialog takes the direction of the current language; some children set left-to-right
    // themselves below.
    setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    resize(700, 600);
    // No taller or wider than the screen with the window's frame (600 at twice
    // the scale is more than many screens hold): the export row stays within reach.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        resize(size().boundedTo(screen->availableGeometry().size() - QSize(0, 40)));
    style_only(this, QStringLiteral("background: %1;").arg(qs(theme::BG_CARD)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_XL, theme::PAD_XL, theme::PAD_XL);
    column->setSpacing(0);

    column->addWidget(
        make_label(text("bulk.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_MD);

    QHBoxLayout* import_row = add_row(column, this);
    import_ = big_button("bulk.import_csv", import_row);
    import_row->addWidget(text_beside(text("bulk.or_paste"), import_row), 1);
    column->addSpacing(theme::PAD_MD);

    text_ = new QPlainTextEdit(this);
    text_->setFont(token_font(theme::FONT_BODY));
    text_->setFixedHeight(TEXT_AREA_HEIGHT);
    // Tab moves focus out of the box instead of typing a tab.
    text_->setTabChangesFocus(true);
    // The box reads left to right in both languages, because it holds domain names.
    text_->setLayoutDirection(Qt::LeftToRight);
    text_->setAccessibleName(text("bulk.or_paste"));
    style_only(text_,
               QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px;")
                   .arg(qs(theme::BG_ELEVATED), qs(theme::BORDER))
                   .arg(theme::RADIUS_SM),
               QStringLiteral("#self:focus { border-color: %1; }").arg(qs(theme::BORDER_FOCUS)));
    // Typing or pasting names makes them the source again in place of an imported file.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (!text_->document()->isEmpty()) leave_file();
    });
    column->addWidget(text_);
    // The entries the name check refused, by line, in the entry's own error line.
    refused_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, this);
    refused_->setWordWrap(true);
    refused_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The horizontal anchor is kept, and the vertical part is replaced by top alignment for a
    // label that wraps.
    refused_->setAlignment((anchor() & ~Qt::AlignVertical_Mask) | Qt::AlignTop);
    refused_->setContentsMargins(0, theme::PAD_XS, 0, 0);
    refused_->hide();
    column->addWidget(refused_);
    column->addSpacing(theme::PAD_MD);

    QHBoxLayout* action_row = add_row(column, this);
    appraise_ = big_button("bulk.appraise_all", action_row);
    status_ = text_beside(QString(), action_row);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setWordWrap(true);
    status_->setAccessibleName(text("a11y.status"));
    action_row->addWidget(status_, 1);
    column->addSpacing(theme::PAD_MD);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, PROGRESS_STEPS);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(PROGRESS_HEIGHT);
    progress_->setAccessibleName(text("bulk.appraising"));
    style_only(progress_,
               QStringLiteral("background: %1; border: none; border-radius: 2px;")
                   .arg(qs(theme::BG_ELEVATED)),
               QStringLiteral("#self::chunk { background: %1; border-radius: 2px; }")
                   .arg(qs(theme::PRIMARY)));
    // The bar fills from the left in Arabic too.
    keep_left_to_right(progress_);
    column->addWidget(progress_);
    column->addSpacing(theme::PAD_SM);

    // The results as a table: a screen reader reads it by rows and columns, with
    // the titles as column headers; the keyboard moves through its cells.
    table_ = new QTableWidget(0, static_cast<int>(COLUMNS.size()) + 1, this);
    table_->setAccessibleName(text("a11y.bulk_results"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setFrameShape(QFrame::NoFrame);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT + ROW_GAP);
    QHeaderView* header = table_->horizontalHeader();
    header->setFixedHeight(HEADER_HEIGHT + HEADER_GAP);
    header->setFont(token_font(theme::FONT_BODY_BOLD));
    header->setDefaultAlignment(anchor());
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    // The last column, the TLD, takes whatever width is left.
    header->setStretchLastSection(true);
    const auto widths = column_widths();
    table_->setColumnWidth(0, TICK_WIDTH);
    // The tick column header shows no text but keeps an accessible name for screen readers.
    table_->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
    table_->horizontalHeaderItem(0)->setData(Qt::AccessibleTextRole, text("a11y.tick"));
    for (std::size_t i = 0; i < COLUMNS.size(); ++i) {
        table_->setHorizontalHeaderItem(
            static_cast<int>(i) + 1, new QTableWidgetItem(text(COLUMNS[i].title)));
        table_->setColumnWidth(static_cast<int>(i) + 1, widths[i] + CELL_GAP);
    }
    style_only(
        table_,
        QStringLiteral("background: %1; border: none; border-radius: 0;")
            .arg(qs(theme::BG_DARKEST)),
        QStringLiteral("#self QHeaderView::section { background: %1; color: %2; border: none;"
                       " border-bottom: %3px solid %4; padding-left: 0; }\n"
                       "#self::item:selected { background: %5; }\n"
                       "#self::indicator { width: 14px; height: 14px; border: 1px solid %6;"
                       " border-radius: %7px; background: %8; }\n"
                       "#self::indicator:checked { background: %9; border-color: %9; }")
            .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_PRIMARY))
            .arg(HEADER_GAP)
            .arg(qs(theme::BG_DARKEST), qs(theme::PRIMARY_DARK), qs(theme::BORDER))
            .arg(theme::RADIUS_SM)
            .arg(qs(theme::BG_ELEVATED), qs(theme::PRIMARY)));
    // A tick changes what Add adds.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
        // Edits in other columns are ignored. draw_table() blocks these signals while it builds
        // the rows.
        if (cell->column() == 0) update_add_button();
    });
    column->addWidget(table_, 1);
    more_ = make_label(QString(), theme::FONT_SMALL, theme::TEXT_MUTED, this);
    more_->setContentsMargins(theme::PAD_SM, theme::PAD_SM, theme::PAD_SM, theme::PAD_SM);
    more_->setWordWrap(true);  // a long note wraps rather than widening the dialog
    more_->hide();
    column->addWidget(more_);
    column->addSpacing(theme::PAD_MD);

    QHBoxLayout* export_row = add_row(column, this);
    // `fmt` is captured as a view of the literals below, which live for the whole program.
    const auto export_button = [&](std::string_view key, std::string_view fmt) {
        auto* button = make_button(text(key), ButtonKind::plain, theme::FONT_SMALL,
                                   export_row->parentWidget());
        fit_button(button, EXPORT_BUTTON_WIDTH, EXPORT_BUTTON_HEIGHT);
        button->setAccessibleName(text(key));
        export_row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, fmt] { export_results(fmt); });
        return button;
    };
    export_csv_ = export_button("bulk.export_csv", "csv");
    export_json_ = export_button("bulk.export_json", "json");
    export_pdf_ = export_button("bulk.export_pdf", "pdf");
    // Shown once a file is written: opens the folder that holds it.
    open_folder_ = make_button(text("pdf.open_folder"), ButtonKind::quiet, theme::FONT_SMALL,
                               export_row->parentWidget());
    fit_button(open_folder_, EXPORT_BUTTON_WIDTH, EXPORT_BUTTON_HEIGHT);
    // The button stays hidden until show_open_folder() records a folder.
    open_folder_->hide();
    export_row->addWidget(open_folder_);
    connect(open_folder_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(exported_folder_)); });
    export_row->addStretch(1);
    add_ = make_button(text("bulk.add_all"), ButtonKind::primary, theme::FONT_SMALL,
                       export_row->parentWidget());
    fit_button(add_, EXPORT_BUTTON_WIDTH, EXPORT_BUTTON_HEIGHT);
    // Add stays disabled until draw_table() creates tick cells.
    add_->setEnabled(false);
    export_row->addWidget(add_);

    connect(import_, &QPushButton::clicked, this, [this] { import_file(); });
    // The RunControl drives the Appraise button and asks for a start through start_requested.
    // run_->running() tells whether a run is under way.
    run_ = new RunControl(appraise_, this, text("bulk.appraise_all"));
    connect(run_, &RunControl::start_requested, this, [this] { appraise(); });
    connect(add_, &QPushButton::clicked, this, [this] { add_to_watchlist(); });
    // Ctrl+Enter appraises from the text area, where Enter starts a new line.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(Qt::CTRL | key), this), &QShortcut::activated, this,
                [this] {
                    if (!run_->running()) appraise();
                });
}

void BulkAppraisalDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is scheduled on the first show only, so showing the dialog again does not pull focus
    // back to the text box.
    if (focus_scheduled_) return;
    focus_scheduled_ = true;
    QTimer::singleShot(delay_ms(DIALOG_FOCUS_MS), this, [this] {
        activateWindow();
        text_->setFocus(Qt::OtherFocusReason);
    });
}

void BulkAppraisalDialog::import_file() {
    const QString file = options_.choose_import_file(this);
    if (file.isEmpty()) return;
    // Only the first entries are read here: a file that holds more is read by
    // the appraisal, on its worker.
    Import import;
    std::uintmax_t size = 0;
    try {
        import = read_import(to_path(file), options_.import_limit);
        std::error_code unknown;
        // A size that cannot be read counts as 0 and is shown as "0.0 KB" in use_file().
        size = std::filesystem::file_size(to_path(file), unknown);
        if (unknown) size = 0;
    } catch (const std::exception& error) {
        // Any exception from reading leaves the box and the current source as they were.
        set_status(error_text(QString::fromStdString(error.what())));
        return;
    }
    if (!import.whole) {
        use_file(to_path(file), size);
        return;
    }
    const name_input::NameList& list = import.list;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(list.names.size()));
    for (const auto& name : list.names) lines << QString::fromStdString(name);
    // leave_file() is called here because a file with no accepted names leaves the box empty, and
    // the textChanged handler would then not drop an earlier file.
    leave_file();
    text_->setPlainText(lines.join(QLatin1Char('\n')));
    // The box's text is stored after setPlainText, so that appraise() can compare exactly and tell
    // whether the imported names were left unchanged.
    imported_text_ = text_->toPlainText();
    import_refused_ = list.refused;
    QString status = filled("bulk.loaded", list.names.size());
    // The box holds only the names; the file's refused lines are listed below it.
    if (!list.refused.empty()) status += QStringLiteral("; ") + lines_refused(list.refused.size());
    set_status(status);
    show_refused(list.refused);
}

void BulkAppraisalDialog::use_file(const std::filesystem::path& file, std::uintmax_t size) {
    // The box and the memory of the last import are cleared, so the names from an earlier small
    // import are neither appraised nor merged with this file.
    imported_text_.clear();
    import_refused_.clear();
    text_->clear();
    source_file_ = file;
    // Where the names would be: what Appraise reads instead.
    const QString line =
        filled_text("bulk.file_source",
                    {{"source", isolated(QString::fromStdU16String(file.filename().u16string()))},
                     {"size", size_text(size)}});
    text_->setPlaceholderText(line);
    text_->setAccessibleDescription(line);
    set_status(QString());
    show_refused({});
}

void BulkAppraisalDialog::leave_file() {
    if (source_file_.empty()) return;
    source_file_.clear();
    text_->setPlaceholderText(QString());
    text_->setAccessibleDescription(QString());
}

void BulkAppraisalDialog::appraise() {
    // A file chosen as the source takes the file path, whatever the box holds.
    if (run_->running()) return;
    if (!source_file_.empty()) {
        appraise_file();
        return;
    }
    const QString typed = text_->toPlainText().trimmed();
    if (typed.isEmpty()) {
        set_status(text("bulk.no_domains"));
        show_refused({});
        return;
    }
    name_input::NameList list = read_typed_names(typed);
    // The box holds only the accepted names, so the import's refused lines come back only while
    // the text still matches the import exactly.
    if (text_->toPlainText() == imported_text_)
        list.refused.insert(list.refused.begin(), import_refused_.begin(), import_refused_.end());
    show_refused(list.refused);
    // With no accepted names but some refused lines, the table lists just the refused rows and no
    // background task is started.
    if (list.names.empty()) {
        set_status(list.refused.empty() ? text("bulk.no_domains")
                                        : lines_refused(list.refused.size()));
        if (!list.refused.empty()) {
            std::vector<valuation::AppraisalResult> refused;
            for (const auto& line : list.refused)
                refused.push_back(valuation::BulkAppraiser::refused_result(line));
            show_results(std::move(refused));
        }
        return;
    }
    // Entries that are no domain name are listed after the scored ones, with the reason.
    std::vector<valuation::AppraisalResult> refused;
    for (const auto& line : list.refused)
        refused.push_back(valuation::BulkAppraiser::refused_result(line));
    std::vector<std::string> names = std::move(list.names);
    const std::size_t total = names.size();

    set_status(filled("bulk.appraising_count", total));
    clear_results();

    run_->started(run_in_background(
        this,
        [this, names = std::move(names)](const BackgroundTask& task) {
            const valuation::BulkAppraiser appraiser;
            Appraisal appraisal;
            const std::size_t count = names.size();
            // The first timestamp is set one period back, so the first name posts its progress at
            // once.
            auto last_shown = std::chrono::steady_clock::now() - PROGRESS_PERIOD;
            // Each name is appraised alone, so Stop is checked between names and `done` counts
            // exactly the names scored.
            for (const std::string& name : names) {
                // Stop (or the dialog closing): the names scored so far are shown.
                if (task.stop_requested()) break;
                auto one = appraiser.appraise_batch({name});
                appraisal.results.push_back(std::move(one.front()));
                const std::size_t done = ++appraisal.done;
                // A few progress steps a second: a flood of them would keep the
                // event loop from seeing Stop.
                const auto now = std::chrono::steady_clock::now();
                if (now - last_shown < PROGRESS_PERIOD) continue;
                last_shown = now;
                post_to(task, this, [this, done, count] {
                    // Example: 37 of 120 names gives 1000 × 37 / 120 = 308 steps, shown as
                    // "37/120".
                    progress_->setValue(static_cast<int>(PROGRESS_STEPS * done / count));
                    set_status(filled("bulk.appraising_progress",
                                      QStringLiteral("%1/%2").arg(done).arg(count)));
                });
            }
            // Ranking happens on the worker, so the window thread only takes the finished list.
            rank(appraisal.results);
            return appraisal;
        },
        [this, total, refused = std::move(refused)](Appraisal appraisal) {
            run_->finished();
            QString status;
            // Fewer scored names than were sent means the run was stopped. The bar then keeps the
            // share it had reached.
            if (appraisal.done < total) {
                status =
                    stopped_text(static_cast<int>(total - appraisal.done), static_cast<int>(total));
            } else {
                progress_->setValue(PROGRESS_STEPS);
                status = filled("bulk.appraised", appraisal.results.size());
            }
            if (!refused.empty()) status += QStringLiteral("; ") + lines_refused(refused.size());
            set_status(status);
            // Refused rows go after the ranked ones, so draw_table() finds them at the end.
            appraisal.results.insert(appraisal.results.end(), refused.begin(), refused.end());
            show_results(std::move(appraisal.results));
        },
        [this](const std::string& message) {
            run_->finished();
            set_status(error_text(QString::fromStdString(message)));
        }));
}

// The results of the last run go, and the table waits empty for the next.
void BulkAppraisalDialog::clear_results() {
    progress_->setValue(0);
    results_.clear();
    // An empty file_run_ means the next exports write results_ alone.
    file_run_.reset();
    table_->setRowCount(0);
    table_->setProperty("drawn", false);  // an empty table until results come
    ticks_.clear();
    more_->hide();
    update_add_button();
}

void BulkAppraisalDialog::appraise_file() {
    show_refused({});
    set_status(filled("bulk.appraising_names", std::size_t{0}));
    clear_results();

    run_->started(run_in_background(
        this,
        [this, file = source_file_,
         top = std::max<std::size_t>(1, options_.rows_kept)](const BackgroundTask& task) {
            name_input::NameStream stream = name_input::NameStream::open(
                file, {.kind = name_input::ListFile::Csv, .zone_files = true});
            FileAppraisal run;
            valuation::StreamAppraisalOptions options;
            options.top = top;
            options.keep_all = true;  // for the exports
            options.stop = task.token();
            // The core reports a few times a second, so the event loop stays free for Stop.
            options.progress = [this, &task, &run](const valuation::StreamProgress& read) {
                run.read = read;
                post_to(task, this, [this, read] {
                    if (const auto steps = steps_read(read)) progress_->setValue(*steps);
                    set_status(
                        filled("bulk.appraising_names", static_cast<std::size_t>(read.names)));
                });
            };
            run.found = valuation::appraise_stream(stream, options);
            return run;
        },
        [this](FileAppraisal run) {
            run_->finished();
            valuation::StreamAppraisal& found = run.found;
            QString status;
            if (found.stopped) {
                // The percent is shown with no decimals: 473 steps gives 47.3, written as 47 or 48
                // depending on how format_number rounds.
                const int steps = steps_read(run.read).value_or(0);
                status = filled("bulk.stopped_file", found.scored)
                             .replace(QStringLiteral("{percent}"),
                                      qs(money::format_number(steps / 10.0, 0)));
            } else {
                progress_->setValue(PROGRESS_STEPS);
                status = filled("bulk.appraised", found.scored);
            }
            if (found.repeats > 0)
                status += QStringLiteral("; ") + filled("bulk.repeats", found.repeats);
            if (found.refused_count > 0)
                status += QStringLiteral("; ") + lines_refused(found.refused_count);
            // Only a zone file reports records skipped.
            if (found.format == name_input::StreamFormat::Zone)
                status +=
                    QStringLiteral("; ") +
                    filled("bulk.zone_skipped", static_cast<std::size_t>(found.records_skipped));
            set_status(status);
            std::vector<name_input::RefusedLine> refused;
            refused.reserve(found.refused.size());
            for (const auto& row : found.refused) refused.push_back(refused_line_of(row));
            // refused_count can be larger than the rows kept in `refused`, and show_refused() then
            // says the rest are in the exports.
            show_refused(refused, found.refused_count);
            // The best rows, then the first refused ones; every row stays with the run.
            results_ = std::move(found.best);
            results_.insert(results_.end(), std::make_move_iterator(found.refused.begin()),
                            std::make_move_iterator(found.refused.end()));
            // The kept rows are moved out first, so file_run_ holds only the rest of the run.
            // rows() still counts every row.
            found.best.clear();
            found.refused.clear();
            file_run_ = std::make_shared<const valuation::StreamAppraisal>(std::move(found));
            // draw_table() is called directly because show_results() would reset file_run_.
            draw_table();
        },
        [this](const std::string& message) {
            run_->finished();
            set_status(error_text(QString::fromStdString(message)));
        }));
}

void BulkAppraisalDialog::show_refused(const std::vector<name_input::RefusedLine>& refused,
                                       std::size_t total) {
    // Example: 8 lines listed gives 5 shown and "3 more". For a file with 120 refused lines and 20
    // kept, it gives 5 shown and 115 more, in the file's own wording.
    total = std::max(total, refused.size());
    QStringList lines;
    for (const auto& line : refused) lines << refused_line_text(line);
    // The tool tip is set only when the list is cut short. The accessible name always holds every
    // listed line, and refused_text() reads it from there.
    refused_->setToolTip(total > REFUSED_SHOWN ? lines.join(QLatin1Char('\n')) : QString());
    refused_->setAccessibleName(lines.join(QLatin1Char('\n')));
    if (total > REFUSED_SHOWN) {
        const std::size_t more = total - REFUSED_SHOWN;
        lines = lines.mid(0, static_cast<qsizetype>(REFUSED_SHOWN));
        // The table lists the refused lines an appraisal from a file kept; the exports all.
        lines << filled(total > refused.size() ? "bulk.more_refused_file" : "bulk.more_refused",
                        more);
    }
    refused_->setText(lines.join(QLatin1Char('\n')));
    refused_->setVisible(!lines.isEmpty());
}

void BulkAppraisalDialog::add_to_watchlist() {
    if (adding_) return;
    std::vector<std::pair<std::string, double>> names;
    for (const QTableWidgetItem* tick : ticks_) {
        if (tick->checkState() != Qt::Checked) continue;
        // The index stored in the tick maps back to results_ even though rows past ROWS_DRAWN are
        // not drawn. Ticks exist only on scored rows, so `score` is present here.
        const auto& result = results_.at(tick->data(Qt::UserRole).toULongLong());
        names.emplace_back(result.domain, result.score->estimated_value_usd);
    }
    // Nothing ticked: every scored row, drawn or not.
    if (names.empty())
        for (const auto& result : results_)
            if (result.score) names.emplace_back(result.domain, result.score->estimated_value_usd);
    if (names.empty()) {
        set_status(text("bulk.no_results"));
        return;
    }
    // adding_ blocks a second Add until one of the two completions runs `done`.
    adding_ = true;
    update_add_button();
    set_status(text("bulk.adding"));
    const auto done = [this] {
        adding_ = false;
        update_add_button();
    };
    run_in_background(
        this,
        [names = std::move(names)](const BackgroundTask& task) { return store_names(names, task); },
        [this, done](AddOutcome outcome) {
            done();
            QString status = filled("bulk.added", static_cast<std::size_t>(outcome.added.size()));
            if (outcome.already > 0)
                status += QStringLiteral("; ") + filled("bulk.already_listed", outcome.already);
            if (!outcome.failure.empty())
                status +=
                    QStringLiteral("; ") + error_text(QString::fromStdString(outcome.failure));
            set_status(status);
            if (!outcome.added.isEmpty()) Q_EMIT names_added(outcome.added);
        },
        [this, done](const std::string& message) {
            done();
            set_status(error_text(QString::fromStdString(message)));
        });
}

void BulkAppraisalDialog::update_add_button() {
    std::size_t ticked = 0;
    for (const QTableWidgetItem* tick : ticks_) ticked += tick->checkState() == Qt::Checked ? 1 : 0;
    // Worked example: with 3 rows ticked the button offers to add the ticked ones, with none
    // ticked it offers to add all, and while adding it says so.
    add_->setText(adding_      ? text("bulk.adding")
                  : ticked > 0 ? filled("bulk.add_ticked", ticked)
                               : text("bulk.add_all"));
    add_->setAccessibleName(add_->text());
    // The button is enabled only when some scored row is drawn, because only scored rows get tick
    // cells.
    add_->setEnabled(!adding_ && !ticks_.empty());
}

// The caller receives a copy of the list. The cells themselves belong to the table and are
// replaced on each draw.
std::vector<QTableWidgetItem*> BulkAppraisalDialog::row_ticks() const { return ticks_; }

void BulkAppraisalDialog::show_results(std::vector<valuation::AppraisalResult> results) {
    results_ = std::move(results);
    // A list handed in here has no file run behind it, so the exports write this list itself.
    file_run_.reset();
    draw_table();
}

void BulkAppraisalDialog::draw_table() {
    const QSignalBlocker quiet(table_);  // no tick signals while the rows are made
    table_->setRowCount(0);
    ticks_.clear();
    // The best rows, and every refused one after them.
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < results_.size(); ++i)
        if (i < ROWS_DRAWN || !results_[i].score) drawn.push_back(i);
    table_->setRowCount(static_cast<int>(drawn.size()));
    table_->setProperty("drawn", true);
    for (std::size_t at = 0; at < drawn.size(); ++at) {
        const std::size_t i = drawn[at];
        const int row = static_cast<int>(at);
        const valuation::AppraisalResult& result = results_[i];
        // The shading follows the index in results_, not the table row, so skipped rows shift the
        // pattern.
        const std::string_view background = i % 2 == 0 ? theme::BG_CARD : theme::BG_DARKEST;
        const auto put = [&](int column, const QString& value, const theme::Font& font,
                             std::string_view tone) {
            table_->setItem(row, column, table_cell(value, font, tone, background));
        };
        put(0, QString(), theme::FONT_SMALL, theme::TEXT_PRIMARY);
        if (result.score) {
            // A checkable cell: a screen reader reads and toggles it as a check box.
            QTableWidgetItem* tick = table_->item(row, 0);
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            tick->setCheckState(Qt::Unchecked);
            // The results_ index is stored in the tick, and add_to_watchlist() reads it back.
            tick->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(i));
            const QString name =
                filled("bulk.tick_row", QString(), QString::fromStdString(result.domain));
            tick->setData(Qt::AccessibleTextRole, name);
            tick->setToolTip(name);
            ticks_.push_back(tick);
        }
        put(1, QString::fromStdString(result.domain), theme::FONT_SMALL, theme::TEXT_PRIMARY);
        if (const auto& score = result.score) {
            put(2, whole(score->total_score), theme::FONT_SMALL, _score_color(score->total_score));
            put(3, qs(money::format_whole_dollars(score->estimated_value_usd)), theme::FONT_SMALL,
                theme::TEXT_PRIMARY);
            put(4, QString::number(score->investment_rating) + QStringLiteral("/10"),
                theme::FONT_SMALL, theme::TEXT_SECONDARY);
            put(5, whole(score->length_score), theme::FONT_SMALL, theme::TEXT_SECONDARY);
            put(6, whole(score->tld_score), theme::FONT_SMALL, theme::TEXT_SECONDARY);
        } else {
            // The reason takes the rest of the row.
            put(2, error_text(QString::fromStdString(result.error)),
                theme::FONT_SMALL, theme::DANGER);
            // The reason spans table columns 2 to 6, five cells in all.
            table_->setSpan(row, 2, 1, static_cast<int>(COLUMNS.size()) - 1);
        }
    }
    std::size_t held = 0;
    for (const auto& result : results_) held += result.score ? 1 : 0;
    // `held` counts the scored rows kept. A file run with more rows than were kept sends the
    // reader to the exports for the rest.
    if (file_run_ && results_.size() < file_run_->rows()) {
        // Only the best rows of the file were kept: the exports hold the rest.
        more_->setText(filled("bulk.rows_shown_file", std::min(ROWS_DRAWN, held))
                           .replace(QStringLiteral("{held}"),
                                    qs(money::format_number(static_cast<double>(held)))));
        more_->show();
    } else if (drawn.size() < results_.size()) {
        more_->setText(filled("bulk.rows_shown", std::min(ROWS_DRAWN, results_.size())));
        more_->show();
    } else {
        more_->hide();
    }
    update_add_button();
}

void BulkAppraisalDialog::export_results(std::string_view fmt) {
    if (results_.empty()) {
        set_status(text("bulk.no_results"));
        return;
    }
    // The empty check comes first, so an empty dialog reports no results even while an export is
    // running.
    if (exporting_) return;  // its status says so
    const std::string name =
        "bulk_appraisal_" + export_text::file_timestamp(options_.clock()) + "." + std::string(fmt);
    const std::filesystem::path target = config::paths().EXPORT_DIR / name;
    if (fmt == "pdf") {
        try {
            // The PDF is written on the window thread, from results_ only, which is the kept rows
            // of a file run.
            reports::PDFReportGenerator(options_.clock).generate_bulk_report(target, results_);
            QString status = text("bulk.exported_pdf") + QLatin1Char(' ') + qs(target.string());
            // The PDF holds the rows kept of an appraisal from a file.
            if (file_run_ && results_.size() < file_run_->rows())
                status +=
                    QStringLiteral("; ") +
                    filled("bulk.pdf_best", results_.size())
                        .replace(QStringLiteral("{total}"),
                                 qs(money::format_number(static_cast<double>(file_run_->rows()))));
            set_status(status);
            show_open_folder(target);
        } catch (const std::exception& error) {
            set_status(filled_text("bulk.pdf_error", {{"message", in_own_direction(QString::fromStdString(error.what()))}}));
        }
        return;
    }
    if (file_run_) {
        export_every_row(fmt, target);
        return;
    }
    try {
        // export_report returns the number of rows it wrote, and that number goes into the status.
        const std::size_t rows = valuation::BulkAppraiser().export_report(results_, target, fmt);
        set_status(filled("bulk.exported", rows) + QLatin1Char(' ') + qs(target.string()));
        show_open_folder(target);
    } catch (const std::exception& error) {
        set_status(error_text(QString::fromStdString(error.what())));
    }
}

void BulkAppraisalDialog::export_every_row(std::string_view fmt,
                                           const std::filesystem::path& target) {
    // Every row of a file may be millions: they are written on a worker.
    exporting_ = true;
    set_status(text("bulk.exporting"));
    progress_->setValue(0);
    // The rows are taken from file_run_ here, on the window thread, before the worker starts.
    valuation::BulkAppraiser::ExportRows rows = valuation::export_rows_of(*file_run_);
    run_in_background(
        this,
        [this, rows, target, fmt = std::string(fmt)](const BackgroundTask& task) {
            valuation::BulkAppraiser::ExportRows counted = rows;
            // The core's row loop is wrapped so that each written row is counted and progress is
            // posted once per PROGRESS_PERIOD. `rows` refers to the copy that the worker lambda
            // holds.
            counted.for_each = [this, &task, &rows](const auto& write) {
                std::size_t done = 0;
                auto last_shown = std::chrono::steady_clock::now();
                rows.for_each([&](const valuation::AppraisalResult& row) {
                    write(row);
                    ++done;
                    const auto now = std::chrono::steady_clock::now();
                    if (now - last_shown < PROGRESS_PERIOD) return;
                    last_shown = now;
                    // Example: 400,000 of 2,000,000 rows written gives 200 steps.
                    const int steps = static_cast<int>(PROGRESS_STEPS * done / rows.count);
                    post_to(task, this, [this, steps] { progress_->setValue(steps); });
                });
            };
            return valuation::BulkAppraiser().export_rows(counted, target, fmt);
        },
        [this, target](std::size_t written) {
            // exporting_ is cleared by both completions, so a failed export does not block later
            // ones.
            exporting_ = false;
            progress_->setValue(PROGRESS_STEPS);
            set_status(filled("bulk.exported", written) + QLatin1Char(' ') + qs(target.string()));
            show_open_folder(target);
        },
        [this](const std::string& message) {
            exporting_ = false;
            set_status(error_text(QString::fromStdString(message)));
        });
}

void BulkAppraisalDialog::show_open_folder(const std::filesystem::path& written) {
    // The folder of the written file is kept for the Open folder button. Its tool tip shows the
    // path with the system's separators.
    exported_folder_ = QFileInfo(qs(written.string())).absolutePath();
    open_folder_->setToolTip(QDir::toNativeSeparators(exported_folder_));
    open_folder_->show();
}

void BulkAppraisalDialog::set_status(const QString& text) { status_->setText(text); }

QString BulkAppraisalDialog::status_text() const { return status_->text(); }

QString BulkAppraisalDialog::refused_text() const { return refused_->accessibleName(); }

std::vector<QStringList> BulkAppraisalDialog::table_texts() const {
    std::vector<QStringList> rows;
    // Nothing is returned between clear_results() and the next draw.
    if (!table_->property("drawn").toBool()) return rows;
    QStringList titles;
    // Column 0 is skipped, and empty cells are dropped, so a refused row yields its name and
    // reason only.
    for (int column = 1; column < table_->columnCount(); ++column)
        titles << table_->horizontalHeaderItem(column)->text();
    rows.push_back(titles);
    for (int row = 0; row < table_->rowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column < table_->columnCount(); ++column)
            if (const QTableWidgetItem* cell = table_->item(row, column))
                if (!cell->text().isEmpty()) cells << cell->text();
        rows.push_back(std::move(cells));
    }
    // The note on rows not shown comes last, as its own row.
    if (!more_->isHidden()) rows.push_back({more_->text()});
    return rows;
}

QPushButton* BulkAppraisalDialog::export_button(std::string_view fmt) const {
    if (fmt == "csv") return export_csv_;
    if (fmt == "json") return export_json_;
    if (fmt == "pdf") return export_pdf_;
    // Any other format returns null.
    return nullptr;
}

}  // namespace domain_quorvel::gui
