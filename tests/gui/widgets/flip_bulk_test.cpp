/*
 * Tests the flip calculator panel and the bulk appraisal dialog through their widgets. Each test
 * sets up a GuiHome, drives the widget with QTest clicks, key presses or direct calls, and then
 * checks label texts, the status line, table texts, files in the export directory or the watchlist
 * contents. Dialogs come from open_dialog or open_dialog_on, which inject a file chooser that
 * returns a fixed path and a clock frozen at one instant. Appraisals run on a worker, so tests
 * poll with dq_test::wait_until before reading results, and pump the event loop afterwards to
 * check that nothing arrives late. The file-source tests compare the dialog's ranking with
 * valuation::appraise_stream run over the same file.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>


#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/gzip.hpp"
#include "core/foundation/config.hpp"
#include "core/name_stream.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/valuation/bulk_stream.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/long_run.hpp"
#include "gui/name_entry.hpp"
#include "gui/tasks.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/bulk_dialog.hpp"
#include "gui/widgets/flip_panel.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;
namespace fs = std::filesystem;

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// The colour a label is drawn in.
QColor shown_colour(QLabel* label) {
    // Polishing first applies the style, so the palette read next is the one the label is actually
    // drawn with and not a default.
    label->ensurePolished();
    // WindowText is the palette role a QLabel paints its text in.
    return label->palette().color(QPalette::WindowText);
}

// 2025-03-01 14:22:33 UTC.
Clock fixed_clock() {
    using namespace std::chrono;
    // Every call returns the same instant. That keeps the export file names expected below fixed,
    // and two exports of one format made in one test share a name.
    return [] { return sys_days{year{2025} / March / 1} + hours{14} + minutes{22} + seconds{33}; };
}

// A missing export directory yields an empty list rather than an error, because directory_iterator
// would throw on a path that does not exist.
std::vector<fs::path> exported_files() {
    std::vector<fs::path> files;
    if (fs::exists(config::paths().EXPORT_DIR))
        for (const auto& entry : fs::directory_iterator(config::paths().EXPORT_DIR))
            files.push_back(entry.path());
    return files;
}

}  // namespace

// ---- Flip calculator panel --------------------------------------------------------------

TEST(FlipPanel, ReadsPricesAsPlainDecimalNumbers) {
    // A typed text and the value parse_price should return for it; nullopt means the text is
    // refused.
    struct Case {
        const char* typed;
        std::optional<double> price;
    };
    // Accepted: surrounding spaces, a leading dollar sign with or without a following space, a
    // leading plus, and comma grouping in threes ("1,000.50" gives 1000.5). Refused: negatives,
    // exponent form, inf and nan, a lone "$", trailing letters, two signs, a group of two digits
    // ("1,00") and a space used as a group separator ("1 000").
    const Case cases[] = {
        {" $1,250.50 ", 1250.5}, {"$ 100", 100.0},      {"0", 0.0},
        {"-20", std::nullopt},   {"+5", 5.0},           {"", std::nullopt},
        {"1,00", std::nullopt},  {"1e3", std::nullopt}, {"1,000.50", 1000.5},
        {"$", std::nullopt},     {"abc", std::nullopt}, {"12abc", std::nullopt},
        {"inf", std::nullopt},   {"nan", std::nullopt}, {"+-5", std::nullopt},
        {"1 000", std::nullopt},
    };
    // The typed text is streamed into any failure message so the failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(parse_price(QString::fromUtf8(c.typed)), c.price) << c.typed;
}

TEST(FlipPanel, ShowsTheFiguresInTheColourOfTheReturn) {
    dq_test::GuiHome home;
    // The typed price, the estimated value handed to the panel, and the text expected in each
    // figure label, plus the theme colour expected for both profit and ROI.
    struct Case {
        const char* price;
        double value;
        const char* value_text;
        const char* profit;
        const char* roi;
        std::string_view colour;
        const char* listing;
        const char* breakeven;
    };
    // Worked rows: price 1250 and value 2500 give profit 1250 and ROI 1250/1250 = 100.0%. Price
    // 100 and value 1600 give 1500 and 1500.0%. A zero price shows "no cost" in place of a ratio.
    // Value 150 under price 200 gives -50, -25.0% and a breakeven of "never". In every row the
    // suggested listing is 1.3 times the value, e.g. 120 → 156.
    const Case cases[] = {
        {"$1,250", 2500.0, "$2,500", "$1,250", "100.0%", theme::WARNING, "$3,250", "83.3 years"},
        {"100", 1600.0, "$1,600", "$1,500", "1500.0%", theme::SUCCESS, "$2,080", "100.0 years"},
        {"0", 300.0, "$300", "$300", "no cost", theme::SUCCESS, "$390", "20.0 years"},
        {"100", 120.0, "$120", "$20", "20.0%", theme::DANGER, "$156", "16 months"},
        {"200", 150.0, "$150", "$-50", "-25.0%", theme::DANGER, "$195", "never"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        // A fresh panel per case, so labels from an earlier case cannot satisfy this one.
        FlipCalculatorPanel panel(nullptr, QStringLiteral("example.com"), c.value);
        panel.price_entry()->setText(QString::fromUtf8(c.price));
        // The figures are read straight after the click with no wait, so the calculation has to
        // finish synchronously.
        QTest::mouseClick(panel.calculate_button(), Qt::LeftButton);
        // ASSERT stops the case before the dereferences below if no figures were drawn.
        ASSERT_NE(panel.value_label("flip.profit"), nullptr);
        EXPECT_EQ(panel.value_label("flip.estimated_value")->text(),
                  QString::fromUtf8(c.value_text));
        EXPECT_EQ(panel.value_label("flip.profit")->text(), QString::fromUtf8(c.profit));
        EXPECT_EQ(panel.value_label("flip.roi")->text(), QString::fromUtf8(c.roi));
        EXPECT_EQ(panel.value_label("flip.suggested_listing")->text(),
                  QString::fromUtf8(c.listing));
        EXPECT_EQ(panel.value_label("flip.breakeven")->text(), QString::fromUtf8(c.breakeven));
        EXPECT_EQ(shown_colour(panel.value_label("flip.profit")), colour(c.colour));
        EXPECT_EQ(shown_colour(panel.value_label("flip.roi")), colour(c.colour));
        // After a valid price there is no message label at all, not merely an empty one.
        EXPECT_EQ(panel.message_label(), nullptr);
    }
}

TEST(FlipPanel, AnUnreadablePriceShowsTheMessageInPlaceOfEarlierFigures) {
    dq_test::GuiHome home;
    FlipCalculatorPanel panel(nullptr, QStringLiteral("example.com"), 1600.0);
    panel.price_entry()->setText(QStringLiteral("100"));
    // Return in the price entry takes the same path as the Calculate button.
    QTest::keyClick(panel.price_entry(), Qt::Key_Return);  // Enter calculates
    ASSERT_NE(panel.value_label("flip.roi"), nullptr);
    // A QPointer goes null when its QLabel is destroyed. This lets the test tell removed figure
    // labels from ones that are only hidden.
    QPointer<QLabel> earlier = panel.value_label("flip.roi");

    panel.price_entry()->setText(QStringLiteral("ten dollars"));
    QTest::keyClick(panel.price_entry(), Qt::Key_Return);
    ASSERT_NE(panel.message_label(), nullptr);
    EXPECT_EQ(panel.message_label()->text(), text("flip.enter_valid_price"));
    EXPECT_EQ(shown_colour(panel.message_label()), colour(theme::DANGER));
    // value_label no longer finds the figure once the message has taken its place.
    EXPECT_EQ(panel.value_label("flip.roi"), nullptr);
    // Polled rather than checked once, so the old label may be deleted later in the event loop.
    EXPECT_TRUE(dq_test::wait_until([&] { return earlier.isNull(); }));

    // A valid price afterwards removes the message again.
    panel.price_entry()->setText(QStringLiteral("100"));
    // calculate() is the routine the button and Enter reach; calling it directly gives the same
    // result.
    panel.calculate();
    EXPECT_EQ(panel.message_label(), nullptr);
    EXPECT_EQ(panel.value_label("flip.roi")->text(), QStringLiteral("1500.0%"));
}

// ---- Bulk appraisal dialog ----------------------------------------------------------------

namespace {

// A dialog that never opens a real file dialog and stamps exports with a fixed time.
QPointer<BulkAppraisalDialog> open_dialog(QString import_file = {}) {
    BulkDialogOptions options;
    // The chooser ignores its parent widget and returns the captured path. The empty default
    // behaves as a cancelled file dialog, as the import test shows.
    options.choose_import_file = [import_file](QWidget*) { return import_file; };
    options.clock = fixed_clock();
    // Created with no parent. The dialog is expected to delete itself when closed, and
    // close_dialog waits for that.
    return new BulkAppraisalDialog(nullptr, options);
}

void close_dialog(QPointer<BulkAppraisalDialog>& dialog) {
    // A dialog that has already gone, for example after Escape, is not touched.
    if (dialog) dialog->close();
    // Fails if the dialog stays alive after closing.
    EXPECT_TRUE(dq_test::wait_until([&] { return dialog.isNull(); }));
}

bool appraise_text(BulkAppraisalDialog& dialog, const QString& typed) {
    dialog.text_area()->setPlainText(typed);
    QTest::mouseClick(dialog.appraise_button(), Qt::LeftButton);
    // True once any "Appraised" status appears, false if wait_until times out. It does not check
    // counts or refused lines.
    return dq_test::wait_until(
        [&] { return dialog.status_text().startsWith(QStringLiteral("Appraised")); });
}

}  // namespace

TEST(BulkDialog, AppraisesPastedNamesOnAWorkerAndDrawsTheRankedTable) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    dialog->text_area()->setPlainText(QStringLiteral("example.com, cloud.ai"));
    // The click starts the worker and returns at once. The same button stays enabled and turns
    // into Stop, so it can cancel the run.
    QTest::mouseClick(dialog->appraise_button(), Qt::LeftButton);
    EXPECT_TRUE(dialog->appraise_button()->isEnabled());
    EXPECT_EQ(dialog->appraise_button()->text(), text("run.stop"));

    // ASSERT so the table is not read if the run never finished.
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return dialog->status_text() == QStringLiteral("Appraised 2 domains"); }));
    EXPECT_TRUE(dialog->appraise_button()->isEnabled());
    EXPECT_EQ(dialog->appraise_button()->text(), text("bulk.appraise_all"));
    // A finished run leaves the progress bar full.
    EXPECT_EQ(dialog->progress_bar()->value(), dialog->progress_bar()->maximum());
    const std::vector<QStringList> table = dialog->table_texts();
    // One header row and one row per scored name.
    ASSERT_EQ(table.size(), 3u);
    // Six titles, while the accessibility test counts seven columns with the tick first, so
    // table_texts leaves the tick column out.
    EXPECT_EQ(table[0], (QStringList{"Domain", "Score", "Value", "Inv.", "Length", "TLD"}));
    // cloud.ai comes before example.com, so rows are drawn in rank order, highest first.
    EXPECT_EQ(table[1], (QStringList{"cloud.ai", "90", "$27,000", "9/10", "90", "90"}));
    EXPECT_EQ(table[2].first(), QStringLiteral("example.com"));
    close_dialog(dialog);
}

TEST(BulkDialog, PastedListsSplitAtEverySeparatorAndRefusedPiecesComeLast) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    dialog->text_area()->setPlainText(
        QStringLiteral("example.com\tcloud.ai;fresh,\nexample.io bad_one.com; cloud.ai"));
    // appraise() is what the Appraise button runs; calling it directly skips the click.
    dialog->appraise();
    ASSERT_TRUE(dq_test::wait_until([&] {
        return dialog->status_text() == QStringLiteral("Appraised 4 domains; 1 line refused");
    })) << dialog->status_text().toStdString();
    EXPECT_EQ(dialog->refused_text(),
              QStringLiteral("Line 2: Not a valid domain name (contains the character '_')"));
    const std::vector<QStringList> table = dialog->table_texts();
    // Header, four scored rows and the refused row.
    ASSERT_EQ(table.size(), 6u);
    QStringList scored;
    // The order among the four scored rows depends on their scores, so only the set of names is
    // compared.
    for (std::size_t i = 1; i <= 4; ++i) scored << table[i].first();
    scored.sort();
    EXPECT_EQ(scored, (QStringList{"cloud.ai", "example.com", "example.io", "fresh.com"}));
    // Refused pieces follow all scored rows, and their reason is written into the row.
    EXPECT_EQ(table[5].first(), QStringLiteral("bad_one.com"));
    EXPECT_TRUE(
        table[5].join(' ').contains("Line 2: Not a valid domain name (contains the character '_')"))
        << table[5].join(' ').toStdString();
    close_dialog(dialog);
}

TEST(BulkDialog, TextWithoutNamesIsNotAppraised) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    // Whitespace only, and a "#" comment line with bare separators. Both give the no-domains
    // status synchronously and start no run, so the button keeps its usual state.
    for (const QString& typed : {QStringLiteral("  \n "), QStringLiteral("# a note\n\t;,\n")}) {
        dialog->text_area()->setPlainText(typed);
        dialog->appraise();
        EXPECT_EQ(dialog->status_text(), text("bulk.no_domains")) << typed.toStdString();
        EXPECT_TRUE(dialog->appraise_button()->isEnabled());
    }
    close_dialog(dialog);
}

TEST(BulkDialog, ImportsAFileAndReportsOneThatCannotBeRead) {
    dq_test::GuiHome home;
    const fs::path csv = home.dir().write(
        "names.csv", "domain,price\nexample.com,10\nexample.io,20\nexample.com,30\n");
    auto dialog = open_dialog(QString::fromStdString(csv.string()));
    dialog->text_area()->setPlainText(QStringLiteral("old.com"));
    // The button calls the injected chooser, which returns the CSV path without any real file
    // dialog.
    QTest::mouseClick(dialog->import_button(), Qt::LeftButton);
    // The import replaces the earlier text "old.com" rather than appending to it.
    EXPECT_EQ(dialog->text_area()->toPlainText(), QStringLiteral("example.com\nexample.io"));
    EXPECT_EQ(dialog->status_text(), QStringLiteral("Loaded 2 domains"));
    close_dialog(dialog);

    // Cancelling the file dialog changes nothing.
    dialog = open_dialog();
    dialog->text_area()->setPlainText(QStringLiteral("old.com"));
    // The default chooser returns an empty path, which counts as cancelled: the text and the
    // status are left as they were.
    dialog->import_file();
    EXPECT_EQ(dialog->text_area()->toPlainText(), QStringLiteral("old.com"));
    EXPECT_EQ(dialog->status_text(), QString());
    close_dialog(dialog);

    // Refused lines are counted and the first named; text that is not UTF-8 is refused whole.
    const fs::path mixed = home.dir().write("mixed.csv", "domain\nexample.com\nbad_one.com\n");
    dialog = open_dialog(QString::fromStdString(mixed.string()));
    dialog->import_file();
    EXPECT_EQ(dialog->text_area()->toPlainText(), QStringLiteral("example.com"));
    EXPECT_EQ(dialog->status_text(), QStringLiteral("Loaded 1 domain; 1 line refused"));
    EXPECT_EQ(dialog->refused_text(),
              QStringLiteral("Line 3: Not a valid domain name (contains the character '_')"));
    // Appraising the imported names unchanged lists the file's refused line too.
    dialog->appraise();
    ASSERT_TRUE(dq_test::wait_until([&] {
        return dialog->status_text() == QStringLiteral("Appraised 1 domain; 1 line refused");
    })) << dialog->status_text().toStdString();
    EXPECT_TRUE(dialog->table_texts().back().join(' ').contains(QStringLiteral("Line 3: ")));
    close_dialog(dialog);
    // The file holds a byte sequence that is not valid UTF-8, so the whole import is refused and
    // the old text stays.
    const fs::path latin = home.dir().write("latin.csv", "domain\ncaf\xe9.com\n");
    dialog = open_dialog(QString::fromStdString(latin.string()));
    dialog->text_area()->setPlainText(QStringLiteral("old.com"));
    dialog->import_file();
    EXPECT_EQ(dialog->status_text(),
              QString::fromStdString("Error: Cannot read '" + latin.string() +
                                     "': it is not UTF-8 text"));
    EXPECT_EQ(dialog->text_area()->toPlainText(), QStringLiteral("old.com"));
    close_dialog(dialog);

    // A missing file gives an "Error: " status and also leaves the text alone. Only the prefix is
    // checked.
    dialog = open_dialog(QString::fromStdString((home.dir() / "missing.csv").string()));
    dialog->text_area()->setPlainText(QStringLiteral("old.com"));
    dialog->import_file();
    EXPECT_TRUE(dialog->status_text().startsWith(QStringLiteral("Error: ")))
        << dialog->status_text().toStdString();
    EXPECT_EQ(dialog->text_area()->toPlainText(), QStringLiteral("old.com"));
    close_dialog(dialog);
}

TEST(BulkDialog, ExportsIntoTheExportDirectoryUnderTheTimeStamp) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    // With no results, every format refuses with no_results and writes nothing. The open-folder
    // button stays hidden until a file exists.
    for (const char* fmt : {"csv", "json", "pdf"}) dialog->export_results(fmt);
    EXPECT_EQ(dialog->status_text(), text("bulk.no_results"));
    EXPECT_TRUE(exported_files().empty());
    EXPECT_TRUE(dialog->open_folder_button()->isHidden()) << "no file written yet";

    ASSERT_TRUE(appraise_text(*dialog, QStringLiteral("example.com cloud.ai")));
    QTest::mouseClick(dialog->export_button("csv"), Qt::LeftButton);
    // The name is "bulk_appraisal_" plus the stamp from the fixed clock plus the format's
    // extension.
    const fs::path csv = config::paths().EXPORT_DIR / "bulk_appraisal_20250301_142233.csv";
    EXPECT_EQ(dialog->status_text(),
              QStringLiteral("Exported 2 domains to: ") + QString::fromStdString(csv.string()));
    ASSERT_TRUE(fs::exists(csv));
    // The CSV starts with its header row, whose first column is domain.
    EXPECT_EQ(dq_test::read_file(csv).substr(0, 7), "domain,");
    EXPECT_FALSE(dialog->open_folder_button()->isHidden());
    // exported_folder reports the export directory as a cleaned path, so the comparison ignores
    // separators and trailing slashes.
    EXPECT_EQ(dialog->exported_folder(),
              QDir::cleanPath(QString::fromStdString(config::paths().EXPORT_DIR.string())));

    // A second export in the same second replaces the first.
    dialog->export_results("csv");
    dialog->export_results("json");
    EXPECT_TRUE(
        dialog->status_text().endsWith(QStringLiteral("/bulk_appraisal_20250301_142233.json")));
    EXPECT_EQ(exported_files().size(), 2u);
    // The PDF status names the file but gives no domain count.
    QTest::mouseClick(dialog->export_button("pdf"), Qt::LeftButton);
    EXPECT_EQ(
        dialog->status_text(),
        QStringLiteral("Exported to: ") +
            QString::fromStdString(
                (config::paths().EXPORT_DIR / "bulk_appraisal_20250301_142233.pdf").string()));
    EXPECT_EQ(exported_files().size(), 3u);
    close_dialog(dialog);
}

TEST(BulkDialog, AnExportThatCannotBeWrittenSaysWhy) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    // A result with no score and an error is drawn as two cells: the name and "Error: " plus the
    // reason.
    dialog->show_results({{"example.com", std::nullopt, "boom"}});
    EXPECT_EQ(dialog->table_texts().back(), (QStringList{"example.com", "Error: boom"}));

    // The export directory is a file: nothing can be written below it.
    fs::remove_all(config::paths().EXPORT_DIR);
    // Writing a plain file named "exports" into the home directory puts a file where the export
    // directory should be, as the expected failures below rely on.
    home.dir().write("exports", "not a directory");
    dialog->export_results("csv");
    EXPECT_TRUE(dialog->status_text().startsWith(QStringLiteral("Error: ")))
        << dialog->status_text().toStdString();
    dialog->export_results("pdf");
    // PDF failures have their own "PDF Error: " prefix, separate from the CSV and JSON one.
    EXPECT_TRUE(dialog->status_text().startsWith(QStringLiteral("PDF Error: ")))
        << dialog->status_text().toStdString();
    close_dialog(dialog);
}

TEST(BulkDialog, ClosingWhileAnAppraisalRunsDeliversNothing) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    QString names;
    // 5000 names so the run lasts long enough to be closed mid-way.
    for (int i = 0; i < 5000; ++i) names += QStringLiteral("name%1.com\n").arg(i);
    dialog->text_area()->setPlainText(names);
    dialog->appraise();
    ASSERT_TRUE(
        dq_test::wait_until([&] { return dialog->status_text().contains(QLatin1Char('/')); }));
    close_dialog(dialog);
    // The worker must finish even though the dialog it reports to is gone.
    EXPECT_TRUE(dq_test::wait_until([] { return tasks().running() == 0; }));
    // Pumping lets any queued delivery run now, so one aimed at the deleted dialog would show up
    // inside this test.
    dq_test::pump(10);
}

TEST(BulkDialog, StopOrEscapeEndsTheAppraisalAndShowsWhatWasScored) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    dialog->show();
    QString names;
    const int total = 2000;
    for (int i = 0; i < total; ++i) names += QStringLiteral("name%1.com\n").arg(i);
    dialog->text_area()->setPlainText(names);
    // The same dialog and text are run twice, stopped first by the button and then by Escape.
    // Escape during a run stops it instead of closing the dialog.
    for (const bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Escape" : "Stop");
        // Stopped at once: the worker scores at most the names it began before it saw the stop.
        dialog->appraise();
        EXPECT_EQ(dialog->appraise_button()->text(), text("run.stop"));
        if (by_escape) {
            QTest::keyClick(dialog->text_area(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->appraise_button(), Qt::LeftButton);
        }
        // stopped() is true right after the request, before the worker has wound down.
        EXPECT_TRUE(dialog->run_control()->stopped());
        ASSERT_TRUE(dq_test::wait_until([&] { return !dialog->run_control()->running(); }));
        const std::size_t scored = dialog->results().size();
        ASSERT_LT(scored, static_cast<std::size_t>(total));
        // For example, if 37 names were scored, the status must equal stopped_text(1963, 2000).
        EXPECT_EQ(dialog->status_text(), stopped_text(total - static_cast<int>(scored), total));
        // Partial results are still drawn: one row per scored name plus the header.
        EXPECT_EQ(dialog->table_texts().size(), scored + 1);
        EXPECT_EQ(dialog->appraise_button()->text(), text("bulk.appraise_all"));
        // Nothing arrives after the stop, and the dialog is still open.
        dq_test::pump(20);
        EXPECT_EQ(dialog->status_text(), stopped_text(total - static_cast<int>(scored), total));
        ASSERT_FALSE(dialog.isNull());
    }
    close_dialog(dialog);
}

TEST(BulkDialog, AddsTheTickedRowsOrAllToTheWatchlistInTheBackground) {
    dq_test::GuiHome home;
    {
        portfolio::WatchlistManager store;
        store.add_domain("cloud.ai");
        // The store is closed in its own scope before the dialog opens one of its own.
        store.close();
    }
    auto dialog = open_dialog();
    QStringList signalled;
    QObject::connect(dialog.data(), &BulkAppraisalDialog::names_added,
                     [&](const QStringList& names) { signalled << names; });
    // There is nothing to add before any results exist.
    EXPECT_FALSE(dialog->add_button()->isEnabled());
    dialog->text_area()->setPlainText(QStringLiteral("example.com\ncloud.ai\nfresh.io\nbad!.com"));
    dialog->appraise();
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return dialog->status_text().startsWith(QStringLiteral("Appraised")); }));
    // Only scored rows get a tick, so bad!.com has none.
    ASSERT_EQ(dialog->row_ticks().size(), 3u);  // the refused line has none
    EXPECT_TRUE(dialog->add_button()->isEnabled());
    EXPECT_EQ(dialog->add_button()->text(), QStringLiteral("Add All to Watchlist"));

    // The ticked row only (the second: cloud.ai, stored already, ranks first).
    dialog->row_ticks().at(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog->add_button()->text(), QStringLiteral("Add 1 Ticked to Watchlist"));
    const std::string ticked = dialog->results().at(1).domain;
    const double ticked_value = dialog->results().at(1).score->estimated_value_usd;
    QTest::mouseClick(dialog->add_button(), Qt::LeftButton);
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return dialog->status_text().startsWith(QStringLiteral("Added")); }));
    EXPECT_EQ(dialog->status_text(), QStringLiteral("Added 1 to the watchlist"));
    // names_added carries only the names this click newly stored.
    EXPECT_EQ(signalled, QStringList{QString::fromStdString(ticked)});

    // Nothing ticked: every scored row, those stored already counted.
    dialog->row_ticks().at(1)->setCheckState(Qt::Unchecked);
    // With nothing ticked, the button adds every scored row. cloud.ai was stored at the start and
    // the ticked name by the last click, so 1 is added and 2 are already there.
    QTest::mouseClick(dialog->add_button(), Qt::LeftButton);
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return dialog->status_text().contains(QStringLiteral("already")); }));
    EXPECT_EQ(dialog->status_text(),
              QStringLiteral("Added 1 to the watchlist; 2 already in the watchlist"));
    // One name from each click: cloud.ai never triggers the signal.
    EXPECT_EQ(signalled.size(), 2);
    portfolio::WatchlistManager store;
    std::vector<std::string> stored;
    for (const auto& row : store.list_domains()) stored.push_back(row.text("domain"));
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"cloud.ai", "example.com", "fresh.io"}));
    // The stored estimated value is the one the appraisal gave for that name.
    EXPECT_DOUBLE_EQ(store.get_domain(ticked)->real("estimated_value"), ticked_value);
    store.close();
    close_dialog(dialog);
}

TEST(BulkDialog, ALongListDrawsItsBestRowsAndAddAllTakesEveryRow) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    std::vector<valuation::AppraisalResult> results;
    const valuation::DomainEstimator estimator;
    for (int i = 0; i < 230; ++i) {
        const std::string name = "name" + std::to_string(i) + ".com";
        results.push_back({name, estimator.score_domain(name), {}});
    }
    results.push_back({"bad!.com", std::nullopt, "Line 9: Not a valid domain name"});
    dialog->show_results(results);
    const auto table = dialog->table_texts();
    // 230 scored plus one refused result. Only the best 200 scored rows are drawn, then the
    // refused row, then a note row.
    ASSERT_EQ(table.size(),
              1u + 200u + 1u + 1u);  // header, the best rows, the refused row, the note
    EXPECT_EQ(table[201].first(), QStringLiteral("bad!.com"));
    // Ticks exist only for drawn rows.
    EXPECT_EQ(dialog->row_ticks().size(), 200u);
    dialog->add_to_watchlist();
    ASSERT_TRUE(dq_test::wait_until(
        [&] { return dialog->status_text().startsWith(QStringLiteral("Added")); }, 60000));
    EXPECT_EQ(dialog->status_text(), QStringLiteral("Added 230 to the watchlist"));
    close_dialog(dialog);
}

TEST(BulkDialog, FocusesTheTextAreaAndClosesOnEscape) {
    dq_test::GuiHome home("en", 0.01);
    auto dialog = open_dialog();
    dialog->show();
    // Showing the dialog puts focus in the text area.
    EXPECT_TRUE(dq_test::wait_until([&] { return dialog->text_area()->hasFocus(); }));
    EXPECT_TRUE(dialog->isModal());
    // Escape with no run going closes the modal dialog, which then deletes itself.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    EXPECT_TRUE(dq_test::wait_until([&] { return dialog.isNull(); }));
}

TEST(BulkDialog, ItsRowsFollowTheReadingDirectionInArabic) {
    // Arabic is right-to-left, so the layout mirrors.
    dq_test::GuiHome home("ar");
    auto dialog = open_dialog();
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog->windowTitle(), text("bulk.title"));
    dialog->show();
    dq_test::pump();
    // Maps the widget's origin into dialog coordinates so positions of widgets in different
    // layouts can be compared.
    const auto x_of = [&](QWidget* w) { return w->mapTo(dialog.data(), QPoint(0, 0)).x(); };
    const auto right_of = [&](QWidget* w) { return x_of(w) + w->width(); };
    // In the mirrored layout the import button sits at the right edge, one PAD_XL margin in.
    EXPECT_EQ(right_of(dialog->import_button()), dialog->width() - theme::PAD_XL);
    // The export buttons run right to left, CSV first.
    EXPECT_GT(x_of(dialog->export_button("csv")), x_of(dialog->export_button("json")));
    // The results' columns too: the tick, then the name, from the right.
    QHeaderView* header = dialog->results_table()->horizontalHeader();
    // Column 0 is the tick, so it sits furthest right, then the name.
    EXPECT_GT(header->sectionViewportPosition(0), header->sectionViewportPosition(1));
    EXPECT_GT(header->sectionViewportPosition(1), header->sectionViewportPosition(2));
    close_dialog(dialog);
}

// The results are a table to a screen reader: rows and columns with the titles
// as headers, each scored row's tick a check box it can toggle.
TEST(BulkDialog, ResultsAreATableWithHeadersAndTickableRows) {
    dq_test::GuiHome home;
    auto dialog = open_dialog();
    const valuation::DomainEstimator estimator;
    dialog->show_results({{"cloud.ai", estimator.score_domain("cloud.ai"), {}},
                          {"bad!.com", std::nullopt, "Line 2: Not a valid domain name"}});
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(dialog->results_table());
    ASSERT_NE(table, nullptr);
    // The table is exposed to assistive tools as a Table with its own accessible name.
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), text("a11y.bulk_results"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    // Two rows, the header excluded, and seven columns, including the tick column at 0.
    EXPECT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->columnCount(), 7);
    EXPECT_EQ(cells->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("cloud.ai"));
    // Column 3 is Value, so cell (0,3) is cloud.ai's value text.
    EXPECT_EQ(cells->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("$27,000"));
    EXPECT_EQ(cells->columnDescription(3), QStringLiteral("Value"));
    // The refused row's reason is in column 2 with the "Error: " prefix.
    EXPECT_EQ(cells->cellAt(1, 2)->text(QAccessible::Name),
              QStringLiteral("Error: Line 2: Not a valid domain name"));

    QAccessibleInterface* tick = cells->cellAt(0, 0);
    EXPECT_EQ(tick->text(QAccessible::Name), QStringLiteral("Add cloud.ai to the watchlist"));
    EXPECT_TRUE(tick->state().checkable);
    // A refused row has no tick, so its first cell is not checkable.
    EXPECT_FALSE(cells->cellAt(1, 0)->state().checkable);  // a refused row has no tick
    ASSERT_EQ(dialog->row_ticks().size(), 1u);
    dialog->row_ticks().front()->setCheckState(Qt::Checked);
    // The accessible state follows the check box, and ticking relabels the add button.
    EXPECT_TRUE(tick->state().checked);
    EXPECT_EQ(dialog->add_button()->text(), QStringLiteral("Add 1 Ticked to Watchlist"));
    close_dialog(dialog);
}

// ---- Appraising straight from a file ---------------------------------------------------

namespace {

// The chooser always returns the given file. import_limit decides when the file itself stays the
// source, and rows_kept how many best rows are kept.
QPointer<BulkAppraisalDialog> open_dialog_on(const fs::path& file, std::size_t import_limit,
                                             std::size_t rows_kept = 10'000) {
    BulkDialogOptions options;
    options.choose_import_file = [file](QWidget*) { return QString::fromStdString(file.string()); };
    options.clock = fixed_clock();
    options.import_limit = import_limit;
    options.rows_kept = rows_kept;
    return new BulkAppraisalDialog(nullptr, options);
}

using Ranked = std::vector<std::pair<std::string, double>>;

// The scored rows as name and total, in their order.
Ranked ranked(const std::vector<valuation::AppraisalResult>& rows) {
    Ranked out;
    for (const auto& row : rows)
        if (row.score) out.emplace_back(row.domain, row.score->total_score);
    return out;
}

// The best `top` rows of `file` as the terminal's appraise ranks them.
Ranked ranked_by_stream(const fs::path& file, std::size_t top) {
    // zone_files is on so zone files are read as zones, as the dialog reads them. `top` keeps only
    // the best rows.
    auto stream = name_input::NameStream::open(file, {.zone_files = true});
    return ranked(valuation::appraise_stream(stream, {.top = top}).best);
}

bool appraised(BulkAppraisalDialog& dialog) {
    dialog.appraise();
    // True once the run has stopped within 60 s, whatever its outcome.
    return dq_test::wait_until([&] { return !dialog.run_control()->running(); }, 60000);
}

using dq_test::gzip;

std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    // The search resumes one character past each match, so overlapping matches would be counted
    // too.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

TEST(BulkDialogFile, AFileOfMoreNamesThanTheLimitIsAppraisedStraightFromIt) {
    dq_test::GuiHome home;
    // 300 names of varied worth, two repeats and a refused line: 303 entries.
    std::string list = "domain,note\n";
    const char* words[] = {"cloud", "x", "shop", "qzv", "bestdeals", "ai", "data", "kq9"};
    const char* tlds[] = {".com", ".io", ".ai", ".xyz", ".net"};
    for (int i = 0; i < 300; ++i)
        list += std::string(words[i % 8]) + std::to_string(i) + tlds[i % 5] + ",n\n";
    list += "cloud0.com\nbad_one.com\nx1.io\n";
    const fs::path file = home.dir().write("names.csv", list);

    // Up to the limit the names go into the text area; past it the file stays the source.
    struct Case {
        std::size_t limit;
        bool from_file;
    };
    // The file has 303 entries, counting repeats and the refused line. A limit of 303 loads them
    // into the text area; 302 is one short, so the file stays the source.
    for (const Case c : {Case{303, false}, Case{302, true}}) {
        SCOPED_TRACE(c.limit);
        // Only the best 50 rows are kept.
        auto dialog = open_dialog_on(file, c.limit, 50);
        dialog->import_file();
        EXPECT_EQ(!dialog->source_file().empty(), c.from_file);
        EXPECT_EQ(dialog->text_area()->toPlainText().isEmpty(), c.from_file);
        if (!c.from_file) {
            EXPECT_EQ(dialog->status_text(), QStringLiteral("Loaded 300 domains; 1 line refused"));
            close_dialog(dialog);
            continue;
        }
        // In place of the names, the placeholder gives the file's name and size.
        EXPECT_TRUE(dialog->text_area()->placeholderText().startsWith(
            QStringLiteral("names.csv, 4.0 KB: too many names to show here")))
            << dialog->text_area()->placeholderText().toStdString();

        ASSERT_TRUE(appraised(*dialog));
        // 300 distinct names scored, the two repeats dropped and counted, and bad_one.com refused.
        EXPECT_EQ(dialog->status_text(),
                  QStringLiteral("Appraised 300 domains; 2 repeats dropped; 1 line refused"));
        EXPECT_EQ(dialog->progress_bar()->value(), dialog->progress_bar()->maximum());
        // The best 50 rows, ranked as the terminal ranks them, then the refused line.
        EXPECT_EQ(ranked(dialog->results()), ranked_by_stream(file, 50));
        // The 50 kept rows plus the refused line.
        ASSERT_EQ(dialog->results().size(), 51u);
        EXPECT_EQ(dialog->results().back().domain, "bad_one.com");
        EXPECT_EQ(dialog->refused_text(),
                  QStringLiteral("Line 303: Not a valid domain name (contains the character '_')"));
        EXPECT_EQ(dialog->table_texts().back(),
                  QStringList{QStringLiteral("The best 50 rows are shown; Add All and the PDF take "
                                             "the best 50, the CSV and JSON exports every row")});

        // CSV and JSON hold every row; the PDF the rows kept, and says so.
        for (const char* fmt : {"csv", "json"}) {
            dialog->export_results(fmt);
            const fs::path target =
                config::paths().EXPORT_DIR / ("bulk_appraisal_20250301_142233." + std::string(fmt));
            // The status is polled, so an export from a file source may finish after
            // export_results returns.
            ASSERT_TRUE(dq_test::wait_until([&] {
                return dialog->status_text().startsWith(QStringLiteral("Exported"));
            })) << dialog->status_text().toStdString();
            EXPECT_EQ(dialog->status_text(), QStringLiteral("Exported 301 domains to: ") +
                                                 QString::fromStdString(target.string()));
            const std::string written = dq_test::read_file(target);
            EXPECT_EQ(count_of(written, fmt == std::string("csv") ? "\r\n" : "\"domain\""),
                      fmt == std::string("csv") ? 302u : 301u);
            EXPECT_NE(written.find("bad_one.com"), std::string::npos);
        }
        // The PDF takes only the 51 kept rows and says so in its status.
        dialog->export_results("pdf");
        EXPECT_TRUE(dialog->status_text().endsWith(
            QStringLiteral("; the PDF holds the best 51 rows of 301")))
            << dialog->status_text().toStdString();

        // Typed names are the source again.
        dialog->text_area()->setPlainText(QStringLiteral("example.com"));
        EXPECT_TRUE(dialog->source_file().empty());
        EXPECT_TRUE(dialog->text_area()->placeholderText().isEmpty());
        ASSERT_TRUE(appraised(*dialog));
        EXPECT_EQ(dialog->status_text(), QStringLiteral("Appraised 1 domain"));
        close_dialog(dialog);
    }
}

TEST(BulkDialogFile, AGzippedZoneFileGivesTheNamesOfItsRecords) {
    dq_test::GuiHome home;
    const char* labels[] = {"cloud", "qx7z", "bestshop", "ai", "zz9q", "travel", "kq", "mydata"};
    std::string zone =
        "$ORIGIN com.\n$TTL 900\n"
        "@ IN SOA a.gtld-servers.net. nstld.verisign-grs.com. 1 1800 900 604800 86400\n"
        "@ NS a.gtld-servers.net.\n";
    for (const char* label : labels)
        zone += std::string(label) + " NS ns1." + label + "\n" + label + " NS ns2." + label +
                "\nns1." + label + " A 192.0.2.1\n";
    // An absolute name outside com., which counts as skipped along with the SOA and NS records at
    // the apex: 3 in all.
    zone += "a.gtld-servers.net. A 192.5.6.30\n";
    // The zone is gzip-compressed before writing, so the name stream has to decompress it.
    const fs::path file = home.dir().write("com.zone.gz", gzip(zone));

    // Within the limit: the names, in the zone's order.
    auto dialog = open_dialog_on(file, 20'000);
    dialog->import_file();
    EXPECT_EQ(dialog->text_area()->toPlainText(),
              QStringLiteral("cloud.com\nqx7z.com\nbestshop.com\nai.com\nzz9q.com\ntravel.com\n"
                             "kq.com\nmydata.com"));
    EXPECT_EQ(dialog->status_text(), QStringLiteral("Loaded 8 domains"));
    close_dialog(dialog);

    // Past it: appraised from the file, ranked as the terminal ranks it.
    dialog = open_dialog_on(file, 3);
    dialog->import_file();
    EXPECT_TRUE(dialog->text_area()->placeholderText().startsWith(QStringLiteral("com.zone.gz, ")));
    ASSERT_TRUE(appraised(*dialog));
    EXPECT_EQ(dialog->status_text(),
              QStringLiteral(
                  "Appraised 8 domains; 3 zone records skipped (the apex or outside the zone)"));
    // A top of 10,000 keeps all 8 names, so the whole ranking must match the stream's.
    EXPECT_EQ(ranked(dialog->results()), ranked_by_stream(file, 10'000));
    EXPECT_EQ(dialog->results().size(), 8u);
    close_dialog(dialog);
}

TEST(BulkDialogFile, StopKeepsTheRankingOfWhatWasRead) {
    dq_test::GuiHome home;
    std::string list;
    const int total = 400'000;
    for (long long i = 0; i < total; ++i)
        list += "n" + std::to_string(i * 7919 % 100'003) + "q.com\n";
    const fs::path file = home.dir().write("drop.txt", list);
    // A limit of 10 makes the file the source.
    auto dialog = open_dialog_on(file, 10);
    dialog->show();
    dialog->import_file();
    ASSERT_FALSE(dialog->source_file().empty());
    dialog->appraise();
    // Stopped once the reading is under way.
    ASSERT_TRUE(dq_test::wait_until([&] { return dialog->progress_bar()->value() > 0; }, 30000));
    QTest::keyClick(dialog->text_area(), Qt::Key_Escape);
    ASSERT_TRUE(dq_test::wait_until([&] { return !dialog->run_control()->running(); }, 30000));
    const QString status = dialog->status_text();
    // A stop on a file source reports how far through the file the read got, as a percentage.
    EXPECT_TRUE(status.startsWith(QStringLiteral("Stopped: ")) &&
                status.endsWith(QStringLiteral("% of the file")))
        << status.toStdString();
    const Ranked kept = ranked(dialog->results());
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), static_cast<std::size_t>(total));
    // What was read before the stop stays ranked: scores are non-increasing from the first row.
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                               [](const auto& a, const auto& b) { return a.second > b.second; }));
    EXPECT_TRUE(dialog->source_file() == file) << "the file is still the source";
    // Nothing arrives after the stop.
    dq_test::pump(20);
    EXPECT_EQ(dialog->status_text(), status);
    close_dialog(dialog);
}

TEST(BulkDialogFile, ItsRefusedLinesAreWordedAsAnImportWordsThem) {
    // A right-to-left language, so the refused text has to be translated.
    dq_test::GuiHome home("ar");
    const fs::path file = home.dir().write("names.txt", "a1.com\nbad_one.com\nb2.com\n");
    // A limit of 1 makes this three-line file the source.
    auto dialog = open_dialog_on(file, 1);
    dialog->import_file();
    ASSERT_FALSE(dialog->source_file().empty());
    ASSERT_TRUE(appraised(*dialog));
    // Reading the same file as a list gives the refused entries independently of the dialog.
    const auto refused = name_input::read_list(file, name_input::ListFile::Csv).refused;
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(dialog->refused_text(), refused_line_text(refused.front()));
    // The dialog's text must differ from line_reason's text, which shows it is not passing that
    // text through unchanged.
    EXPECT_NE(dialog->refused_text(),
              QString::fromStdString(name_input::NameList::line_reason(refused.front())))
        << "in the window's language";
    close_dialog(dialog);
}
