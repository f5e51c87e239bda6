// `appraise` a list of names, `report` one name as a PDF, `flip` one name at a price.

#include "terminal/appraisal_commands.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "core/domain_name.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/export_text.hpp"
#include "core/foundation/file_output.hpp"
#include "core/foundation/money.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"
#include "core/intelligence/aftermarket.hpp"
#include "core/intelligence/history.hpp"
#include "core/intelligence/seo_metrics.hpp"
#include "core/name_input.hpp"
#include "core/portfolio/whois_tracker.hpp"
#include "core/reports/pdf_report.hpp"
#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/flipper.hpp"
#include "terminal/app.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/console/console.hpp"
#include "terminal/help.hpp"
#include "terminal/json_output.hpp"
#include "terminal/views/valuation_views.hpp"

namespace domain_quorvel::cli::commands {
namespace {

namespace fs = std::filesystem;
using console::markup;
using valuation::AppraisalResult;

constexpr std::string_view PDF_MISSING =
    "[error]The PDF component (libharu) is missing; install it to export reports.[/error]";

// A usage error of the running command (help.hpp): usage line, hint and message, status 2.
int usage_error(const Invocation& inv, Consoles& io, const std::string& message) {
    return cli::usage_error(io.err, inv.path, message);
}

// ---- appraise -------------------------------------------------------------------------

enum class ExportFormat { None, Csv, Json, Pdf };

std::optional<ExportFormat> format_named(std::string_view word) {
    const std::string lower = strings::ascii_lower(word);
    if (lower == "csv") return ExportFormat::Csv;
    if (lower == "json") return ExportFormat::Json;
    if (lower == "pdf") return ExportFormat::Pdf;
    return std::nullopt;
}

std::string_view extension_of(ExportFormat f) {
    switch (f) {
        case ExportFormat::Csv:
            return "csv";
        case ExportFormat::Json:
            return "json";
        case ExportFormat::Pdf:
            return "pdf";
        case ExportFormat::None:
            break;
    }
    return "";
}

// The whole of standard input.
std::string read_standard_input() {
    std::string data;
    char chunk[1 << 16];
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
        data.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
    }
    std::cin.clear();
    return data;
}

// The names to appraise, as the bulk appraiser reads a list file; nullopt after
// the error message when the file cannot be read.
std::optional<name_input::NameList> read_names(const std::string& file, console::Console& msg) {
    try {
        if (file == "-") {
            return name_input::read_list_text(read_standard_input(), name_input::ListFile::Csv,
                                              "-");
        }
        const fs::path path = fs::u8path(file);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            msg.print(markup("[error]File not found: {}[/error]", file));
            return std::nullopt;
        }
        return valuation::BulkAppraiser().import_csv(path);
    } catch (const name_input::ListError& e) {
        msg.print(markup("[error]{}[/error]", e.what()));
        return std::nullopt;
    }
}

// The results written to `path` in `format`; the number of rows written.
std::size_t export_results(const std::vector<AppraisalResult>& results, const fs::path& path,
                           ExportFormat format) {
    if (format == ExportFormat::Pdf) {
        reports::PDFReportGenerator().generate_bulk_report(path, results);
        return results.size();
    }
    return valuation::BulkAppraiser().export_report(results, path, extension_of(format));
}

// The ranked rows as one document, written a row at a time so that a list of a
// million names never becomes one tree in memory. Its keys come in alphabetical
// order, as in every other document: export_path, results, shown, total.
void print_appraisal_document(console::Console& out, const std::vector<AppraisalResult>& results,
                              std::size_t shown, const std::optional<fs::path>& export_path) {
    const std::size_t rows = shown == 0 ? results.size() : std::min(shown, results.size());
    const nlohmann::json path =
        export_path ? nlohmann::json(platform::path_text(*export_path)) : nlohmann::json(nullptr);
    std::string text = "{\n  \"export_path\": " +
                       path.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                       ",\n  \"results\": [";
    if (rows > 0) text += "\n";
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string row = json_output::appraisal_result(results[i], i + 1)
                                    .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        text += "    ";
        for (char c : row) {
            text += c;
            if (c == '\n') text += "    ";
        }
        text += i + 1 < rows ? ",\n" : "\n  ";
        if (text.size() >= (1u << 20)) {
            out.write(text);
            text.clear();
        }
    }
    text += fmt::format("],\n  \"shown\": {},\n  \"total\": {}\n}}\n", rows, results.size());
    out.write(text);
}

}  // namespace

int appraise(const Invocation& inv, Consoles& given) {
    Consoles io = beside_file_output(given, inv.text("--output"));
    const bool json = inv.flag("--json");
    console::Console& msg = json ? io.err : io.out;
    const std::string& file = inv.argument("FILE");
    const auto shown = static_cast<std::size_t>(inv.integer("--top"));

    // Where an export goes and in which format, checked before any work.
    ExportFormat format = ExportFormat::None;
    std::optional<fs::path> target;
    if (auto word = inv.text("--export")) {
        auto named = format_named(*word);
        if (!named) {
            return usage_error(inv, io,
                               fmt::format("Invalid value for '--export': '{}' is not one "
                                           "of 'csv', 'json', 'pdf'.",
                                           *word));
        }
        format = *named;
    }
    if (auto output = inv.text("--output")) {
        if (output->empty())
            return usage_error(inv, io, "Invalid value for '--output' / '-o': the path is empty.");
        target = fs::u8path(*output);
        if (format == ExportFormat::None) {
            const std::string ext = target->extension().string();
            auto named = ext.empty() ? std::nullopt : format_named(std::string_view(ext).substr(1));
            if (!named) {
                return usage_error(inv, io,
                                   fmt::format("Cannot tell the export format of '{}': "
                                               "add --export csv, json or pdf.",
                                               *output));
            }
            format = *named;
        }
    }

    auto list = read_names(file, msg);
    if (!list) return 1;
    if (list->names.empty() && list->refused.empty()) {
        msg.print(file == "-" ? "[error]No domains found on standard input.[/error]"
                              : "[error]No domains found in file.[/error]");
        return 1;
    }

    // Lines that hold no domain name are not scored: they come last, with their
    // line and the reason.
    std::vector<std::string> valid = std::move(list->names);
    std::vector<AppraisalResult> refused;
    refused.reserve(list->refused.size());
    for (const auto& line : list->refused) {
        refused.push_back(valuation::BulkAppraiser::refused_result(line));
    }
    const std::size_t repeats = list->repeats;
    list.reset();
    warn_mixed_scripts(valid, io.err);
    if (valid.empty()) {
        msg.print(markup("[error]{}: {}[/error]", refused.front().domain, refused.front().error));
        msg.print(markup("[error]No valid domain names to appraise ({} refused).[/error]",
                         refused.size()));
        return 1;
    }

    std::vector<AppraisalResult> results;
    {
        std::optional<console::Progress> progress;
        valuation::BulkAppraiser::ProgressCallback advance;
        if (!json && io.out.is_terminal()) {
            progress.emplace(io.out, "Appraising domains", static_cast<int>(valid.size()));
            // Each advance redraws the line: a long list moves it in steps of
            // a fraction of a percent rather than a million times.
            const std::size_t step = std::max<std::size_t>(1, valid.size() / 500);
            advance = [&progress, step, shown = std::size_t{0}](std::size_t done,
                                                                std::size_t total) mutable {
                if (done % step != 0 && done != total) return;
                progress->advance(static_cast<int>(done - shown));
                shown = done;
            };
        }
        results = valuation::BulkAppraiser().appraise_batch(valid, advance);
        if (progress) progress->stop();
    }
    valid = {};
    results.insert(results.end(), std::make_move_iterator(refused.begin()),
                   std::make_move_iterator(refused.end()));
    const std::size_t refused_count = refused.size();
    refused = {};

    // The export holds every row, whatever --top shows.
    std::optional<fs::path> written;
    std::string export_problem;
    if (format != ExportFormat::None) {
        const fs::path path =
            target ? *target
                   : config::paths().EXPORT_DIR /
                         fmt::format("bulk_appraisal_{}.{}",
                                     export_text::file_timestamp(std::chrono::system_clock::now()),
                                     extension_of(format));
        try {
            export_results(results, path, format);
            written = path;
        } catch (const reports::PdfWriterUnavailable&) {
            export_problem = std::string(PDF_MISSING);
        } catch (const file_output::FileWriteError& e) {
            export_problem = markup("[error]{}[/error]", std::string(e.what()));
        } catch (const fs::filesystem_error& e) {
            export_problem = markup("[error]Cannot write '{}': {}[/error]",
                                    platform::path_text(path), e.code().message());
        } catch (const std::exception& e) {
            export_problem = markup("[error]Export failed: {}[/error]", e.what());
        }
    }

    if (json) {
        if (!export_problem.empty()) {
            io.err.print(export_problem);
            return 1;
        }
        print_appraisal_document(io.out, results, shown, written);
        return 0;
    }

    valuation::print_appraisal_table(results, shown, io.out);
    io.out.print();
    io.out.print(fmt::format(
        "[info]Appraised {}.[/info]",
        console::count_noun(static_cast<std::int64_t>(results.size() - refused_count), "domain")));
    if (repeats > 0) {
        io.out.print(
            fmt::format("[muted]{} appraised once.[/muted]",
                        console::count_noun(static_cast<std::int64_t>(repeats), "repeated name")));
    }
    if (refused_count > 0) {
        io.out.print(
            fmt::format("[warning]Not valid domain names: {} (not scored, listed last).[/warning]",
                        refused_count));
    }
    if (!export_problem.empty()) {
        io.out.print(export_problem);
        io.out.print();
        return 1;
    }
    if (written) {
        io.out.print(markup("[success]Exported {} to[/success] {}",
                            console::count_noun(std::ssize(results), "row"),
                            platform::path_text(*written)));
    }
    io.out.print();
    return 0;
}

// ---- report --------------------------------------------------------------------------

namespace {

// What the report shows besides the score: what the services could say. A
// service that fails leaves its section out and says so on `warn`.
struct ReportData {
    std::optional<intelligence::DomainHistory> history;
    std::optional<intelligence::SEOMetrics> seo;
    std::vector<intelligence::AftermarketListing> aftermarket;
    std::vector<portfolio::WhoisSnapshot> snapshots;
};

ReportData gather_report_data(const std::string& domain, console::Console& warn) {
    ReportData data;
    try {
        intelligence::DomainHistory history = intelligence::DomainHistoryAnalyzer().analyze(domain);
        if (history.is_registered || history.is_free()) {
            data.history = std::move(history);
        } else {
            warn.print(
                markup("[warning]Registration lookup failed: {}. The report has no "
                       "registration section.[/warning]",
                       history.error_message.empty() ? "no answer" : history.error_message));
        }
    } catch (const std::exception& e) {
        warn.print(
            markup("[warning]Registration lookup failed: {}. The report has no "
                   "registration section.[/warning]",
                   e.what()));
    }
    data.seo = intelligence::SEOMetricsProvider().get_metrics(domain);
    if (data.seo->source == "heuristic") {
        warn.print(
            "[warning]No SEO service had figures for this name: the SEO section is an "
            "estimate from the name alone.[/warning]");
    }
    data.aftermarket = intelligence::get_aftermarket_prices(domain);
    try {
        portfolio::WhoisTracker tracker;
        data.snapshots = tracker.get_history(domain);
        tracker.close();
    } catch (const std::exception& e) {
        warn.print(
            markup("[warning]WHOIS snapshots could not be read: {}. The report has no "
                   "WHOIS history section.[/warning]",
                   e.what()));
    }
    return data;
}

}  // namespace

int report(const Invocation& inv, Consoles& given) {
    Consoles io = beside_file_output(given, inv.text("--output"));
    const bool json = inv.flag("--json");
    console::Console& msg = json ? io.err : io.out;
    const std::optional<std::string> domain =
        valid_domain_with_tld(inv.argument("NAME"), msg, &io.err);
    if (!domain) return 1;
    fs::path path;
    if (auto output = inv.text("--output")) {
        if (output->empty())
            return usage_error(inv, io, "Invalid value for '--output' / '-o': the path is empty.");
        path = fs::u8path(*output);
    } else {
        path = reports::report_file_path(config::paths().EXPORT_DIR, *domain,
                                         std::chrono::system_clock::now());
    }

    std::optional<reports::PDFReportGenerator> generator;
    try {
        generator.emplace();
    } catch (const reports::PdfWriterUnavailable&) {
        msg.print(PDF_MISSING);
        return 1;
    }

    if (!json) {
        io.out.print();
        io.out.print(markup("[info]Writing report for:[/info] [bold]{}[/bold]", *domain));
    }
    ReportData data;
    {
        std::optional<console::Status> spinner;
        if (!json) spinner.emplace(io.out, "[muted]Gathering domain intelligence...[/muted]");
        data = gather_report_data(*domain, io.err);
    }
    try {
        generator->generate_report(path, *domain,
                                   valuation::DomainEstimator().score_domain(*domain), data.history,
                                   data.seo, data.aftermarket, data.snapshots);
    } catch (const file_output::FileWriteError& e) {
        msg.print(markup("[error]{}[/error]", std::string(e.what())));
        return 1;
    } catch (const fs::filesystem_error& e) {
        msg.print(markup("[error]Cannot write '{}': {}[/error]", platform::path_text(path),
                         e.code().message()));
        return 1;
    } catch (const reports::PdfError& e) {
        msg.print(markup("[error]PDF error: {}[/error]", e.what()));
        return 1;
    }
    if (json) {
        json_output::print_document(io.out, {{"path", platform::path_text(path)}});
    } else {
        io.out.print(markup("[success]Report saved:[/success] {}", platform::path_text(path)));
        io.out.print();
    }
    return 0;
}

// ---- flip ----------------------------------------------------------------------------

std::variant<double, std::string> read_price(std::string_view typed) {
    auto read = money::parse_amount(typed);
    if (auto* reason = std::get_if<std::string>(&read)) {
        return fmt::format("'{}' is {}.", domain_name::printable(typed), *reason);
    }
    return read;
}

int flip(const Invocation& inv, Consoles& io) {
    const bool json = inv.flag("--json");
    console::Console& msg = json ? io.err : io.out;
    const auto price_text = inv.text("--price");
    if (!price_text) return usage_error(inv, io, "Missing option '--price' / '-p'.");
    const auto price = read_price(*price_text);
    if (const auto* problem = std::get_if<std::string>(&price)) {
        return usage_error(inv, io,
                           fmt::format("Invalid value for '--price' / '-p': {}", *problem));
    }
    std::optional<double> value;
    if (const auto value_text = inv.text("--value")) {
        const auto parsed = read_price(*value_text);
        if (const auto* problem = std::get_if<std::string>(&parsed)) {
            return usage_error(inv, io, fmt::format("Invalid value for '--value': {}", *problem));
        }
        value = std::get<double>(parsed);
    }
    const std::optional<std::string> domain =
        valid_domain_with_tld(inv.argument("NAME"), msg, &io.err);
    if (!domain) return 1;

    const valuation::FlipAnalysis analysis =
        valuation::FlipCalculator().calculate_roi(*domain, std::get<double>(price), value);
    if (json) {
        json_output::print_document(io.out, json_output::flip_analysis(*domain, analysis));
        return 0;
    }
    valuation::print_flip_analysis(*domain, analysis, !value, io.out);
    io.out.print();
    return 0;
}

}  // namespace domain_quorvel::cli::commands
