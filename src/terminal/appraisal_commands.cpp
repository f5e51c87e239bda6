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
#include "core/name_stream.hpp"
#include "core/portfolio/whois_tracker.hpp"
#include "core/reports/pdf_report.hpp"
#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/bulk_stream.hpp"
#include "core/valuation/flipper.hpp"
#include "terminal/app.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/console/console.hpp"
#include "terminal/help.hpp"
#include "terminal/json_output.hpp"
#include "terminal/menu.hpp"
#include "terminal/views/valuation_views.hpp"

namespace domain_quorvel::cli::commands {
namespace {

namespace fs = std::filesystem;
using console::markup;
using valuation::AppraisalResult;
namespace views_rows = valuation;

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

// The whole of standard input, when it is not read from its descriptor.
std::string read_standard_input() {
    std::string data;
    char chunk[1 << 16];
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
        data.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
    }
    std::cin.clear();
    return data;
}

// Rows of an appraisal held in memory beyond which they go to a temporary file;
// a PDF, which lays out every row at once, takes no more.
constexpr std::size_t MEMORY_ROWS = 1'000'000;

// The list to appraise, read as the bulk appraiser reads a list file, zone files
// and gzip included; nullopt after the error message when it cannot be read.
// `held` keeps standard input when it must be read whole.
std::optional<name_input::NameStream> open_names(const std::string& file, std::string& held,
                                                 console::Console& msg) {
    const name_input::StreamOptions options{.kind = name_input::ListFile::Csv, .zone_files = true};
    try {
        if (file == "-") {
            if (interruption::stdin_is_descriptor()) {
                return name_input::NameStream::from_descriptor(0, "-", options);
            }
            held = read_standard_input();
            return name_input::NameStream::from_text(held, "-", options);
        }
        const fs::path path = fs::u8path(file);
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            msg.print(markup("[error]File not found: {}[/error]", file));
            return std::nullopt;
        }
        return name_input::NameStream::open(path, options);
    } catch (const name_input::ListError& e) {
        msg.print(markup("[error]{}[/error]", e.what()));
        return std::nullopt;
    }
}

// Every row of an appraisal, in rank order: the scored rows and every refused entry.
views_rows::AppraisalRows every_row(const valuation::StreamAppraisal& found) {
    return [all = found.all](const std::function<void(const AppraisalResult&)>& row) {
        all->for_each(row);
    };
}

// The rows an appraisal shows with --top: the best kept, then the refused
// entries kept after them.
views_rows::AppraisalRows kept_rows(const valuation::StreamAppraisal& found) {
    return [&found](const std::function<void(const AppraisalResult&)>& row) {
        for (const auto& r : found.best) row(r);
        for (const auto& r : found.refused) row(r);
    };
}

// The rows written to `path` in `format`; the number of rows written.
std::size_t export_results(const valuation::StreamAppraisal& found, const fs::path& path,
                           ExportFormat format) {
    if (format == ExportFormat::Pdf) {
        std::vector<AppraisalResult> results;
        results.reserve(found.all->size());
        found.all->for_each([&](const AppraisalResult& r) { results.push_back(r); });
        reports::PDFReportGenerator().generate_bulk_report(path, results);
        return results.size();
    }
    return valuation::BulkAppraiser().export_rows(valuation::export_rows_of(found), path,
                                                  extension_of(format));
}

// The ranked rows as one document, written a row at a time so that a list of a
// million names never becomes one tree in memory. Its keys come in alphabetical
// order, as in every other document: export_path, results, shown, total.
void print_appraisal_document(console::Console& out, const views_rows::AppraisalRows& each_row,
                              std::size_t rows, std::size_t total,
                              const std::optional<fs::path>& export_path) {
    const nlohmann::json path =
        export_path ? nlohmann::json(platform::path_text(*export_path)) : nlohmann::json(nullptr);
    std::string text = "{\n  \"export_path\": " +
                       path.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                       ",\n  \"results\": [";
    if (rows > 0) text += "\n";
    std::size_t i = 0;
    each_row([&](const AppraisalResult& result) {
        if (i >= rows) return;
        const std::string row = json_output::appraisal_result(result, i + 1)
                                    .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        text += "    ";
        for (char c : row) {
            text += c;
            if (c == '\n') text += "    ";
        }
        ++i;
        text += i < rows ? ",\n" : "\n  ";
        if (text.size() >= (1u << 20)) {
            out.write(text);
            text.clear();
        }
    });
    text += fmt::format("],\n  \"shown\": {},\n  \"total\": {}\n}}\n", rows, total);
    out.write(text);
}

}  // namespace

int appraise(const Invocation& inv, Consoles& given) {
    Consoles io = beside_file_output(given, inv.text("--output"));
    const bool json = inv.flag("--json");
    console::Console& msg = json ? io.err : io.out;
    const std::string& file = inv.argument("FILE");
    const auto top = static_cast<std::size_t>(inv.integer("--top"));
    const int min_score = inv.integer("--min-score");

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
    std::optional<fs::path> export_path;
    if (format != ExportFormat::None) {
        export_path =
            target ? *target
                   : config::paths().EXPORT_DIR /
                         fmt::format("bulk_appraisal_{}.{}",
                                     export_text::file_timestamp(std::chrono::system_clock::now()),
                                     extension_of(format));
    }

    std::string held;
    auto stream = open_names(file, held, msg);
    if (!stream) return 1;

    // One pass over the list: the best rows kept, every row for an export.
    valuation::StreamAppraisalOptions options;
    options.top = top;
    options.min_score = min_score;
    options.keep_all = format != ExportFormat::None;
    options.memory_rows = MEMORY_ROWS;
    if (export_path) {
        std::error_code ec;
        const fs::path folder = export_path->parent_path();
        if (!folder.empty() && fs::is_directory(folder, ec)) options.spill_folder = folder;
    }
    // Names that mix scripts are pointed out as they come, in list order; a name
    // of ASCII letters alone cannot mix them.
    options.on_name = [&io](std::string_view name) {
        const bool plain =
            std::all_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
            name.find("xn--") == std::string_view::npos;
        if (!plain) warn_mixed_scripts(name, io.err);
    };
    interruption::CancelOnInterrupt ctrl_c;
    options.stop = ctrl_c.token();
    std::optional<console::Progress> progress;
    std::optional<console::Status> spinner;
    if (!json && io.out.is_terminal()) {
        // By the bytes of the file, in MiB, as the number of names is not known ahead.
        constexpr std::uint64_t MIB = 1 << 20;
        if (const auto size = stream->size()) {
            progress.emplace(io.out, "Appraising domains (MiB)",
                             static_cast<int>(std::max<std::uint64_t>(1, (*size + MIB - 1) / MIB)));
            options.progress = [&progress, shown = 0](const valuation::StreamProgress& p) mutable {
                const int done = static_cast<int>(p.bytes_read / MIB);
                if (done > shown) progress->advance(done - shown);
                shown = std::max(shown, done);
            };
        } else {
            spinner.emplace(io.out, "[muted]Appraising domains...[/muted]");
        }
    }

    valuation::StreamAppraisal found;
    try {
        found = valuation::appraise_stream(*stream, options);
    } catch (const name_input::ListError& e) {
        progress.reset();
        spinner.reset();
        msg.print(markup("[error]{}[/error]", e.what()));
        return 1;
    } catch (const std::runtime_error& e) {
        progress.reset();
        spinner.reset();
        msg.print(markup("[error]{}[/error]", e.what()));
        return 1;
    }
    if (progress) {
        // A list read to its end fills the bar; an interrupted one stays where it was.
        if (!found.stopped) progress->advance(1 << 30);
        progress->stop();
    }
    progress.reset();
    spinner.reset();
    stream.reset();

    const std::size_t valid = found.scored;
    const std::size_t refused_count = found.refused_count;
    if (valid == 0 && refused_count == 0 && !found.stopped) {
        msg.print(file == "-" ? "[error]No domains found on standard input.[/error]"
                              : "[error]No domains found in file.[/error]");
        return 1;
    }
    if (valid == 0 && refused_count > 0 && !found.stopped) {
        const AppraisalResult& first = found.refused.front();
        msg.print(markup("[error]{}: {}[/error]", first.domain, first.error));
        msg.print(markup("[error]No valid domain names to appraise ({} refused).[/error]",
                         refused_count));
        return 1;
    }

    // The export holds every row, whatever --top shows.
    const std::size_t total = found.rows();
    std::optional<fs::path> written;
    std::string export_problem;
    if (export_path) {
        const fs::path& path = *export_path;
        try {
            if (format == ExportFormat::Pdf && !found.all->in_memory()) {
                export_problem = markup(
                    "[error]A PDF report holds at most {} rows and this list has {}: export it "
                    "as CSV or JSON instead.[/error]",
                    money::format_number(static_cast<double>(MEMORY_ROWS)),
                    money::format_number(static_cast<double>(total)));
            } else if (total > 0 || format != ExportFormat::Csv) {
                export_results(found, path, format);
                written = path;
            }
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

    // What is shown: the first --top rows (all of them with --top 0).
    const views_rows::AppraisalRows rows = top == 0 ? every_row(found) : kept_rows(found);
    const std::size_t listed =
        top == 0 ? total : std::min(top, found.best.size() + found.refused.size());
    const std::string interrupted =
        found.stopped
            ? fmt::format(
                  "[warning]Interrupted at line {}: the names read so far are ranked.[/warning]",
                  found.lines)
            : std::string();

    if (json) {
        if (!export_problem.empty()) {
            io.err.print(export_problem);
            return 1;
        }
        print_appraisal_document(io.out, rows, listed, total, written);
        if (found.stopped) {
            io.err.print(interrupted);
            return 1;
        }
        return 0;
    }

    valuation::print_appraisal_table(rows, listed, total, io.out);
    io.out.print();
    io.out.print(fmt::format("[info]Appraised {}.[/info]",
                             console::count_noun(static_cast<std::int64_t>(valid), "domain")));
    if (found.format == name_input::StreamFormat::Zone) {
        io.out.print(fmt::format(
            "[muted]Read as a DNS zone file: {} lines, {} owner names.[/muted]",
            money::format_number(static_cast<double>(found.lines)),
            money::format_number(
                static_cast<double>(found.scored + found.repeats + found.refused_count))));
    }
    if (found.repeats > 0) {
        io.out.print(fmt::format(
            "[muted]{} appraised once.[/muted]",
            console::count_noun(static_cast<std::int64_t>(found.repeats), "repeated name")));
    }
    if (found.below_min_score > 0) {
        io.out.print(fmt::format("[muted]Under the minimum score of {}: {} (not listed).[/muted]",
                                 min_score,
                                 money::format_number(static_cast<double>(found.below_min_score))));
    }
    if (refused_count > 0) {
        if (top != 0 && found.refused.size() < refused_count) {
            io.out.print(fmt::format(
                "[warning]Not valid domain names: {} (not scored; the first {} are listed "
                "last).[/warning]",
                refused_count, found.refused.size()));
        } else {
            io.out.print(fmt::format(
                "[warning]Not valid domain names: {} (not scored, listed last).[/warning]",
                refused_count));
        }
    }
    if (found.stopped) io.out.print(interrupted);
    if (!export_problem.empty()) {
        io.out.print(export_problem);
        io.out.print();
        return 1;
    }
    if (written) {
        io.out.print(markup("[success]Exported {} to[/success] {}",
                            console::count_noun(static_cast<std::int64_t>(total), "row"),
                            platform::path_text(*written)));
    } else if (export_path) {
        io.out.print("[warning]No rows to export.[/warning]");  // all under --min-score
    }
    io.out.print();
    return found.stopped ? 1 : 0;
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
