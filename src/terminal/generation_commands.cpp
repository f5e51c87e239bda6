// `suggest` (new names from a language-model service) and `buy` (the Hostinger
// purchase card for one name).

#include <optional>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "terminal/command_bodies.hpp"
#include "terminal/console/console.hpp"
#include "core/generation/ai_suggest.hpp"
#include "terminal/views/generation_views.hpp"
#include "core/generation/code_points.hpp"
#include "core/foundation/unicode.hpp"
#include "core/foundation/log.hpp"
#include "core/purchase/hostinger.hpp"
#include "terminal/views/purchase_views.hpp"
#include "core/foundation/strings.hpp"
#include "core/domain_text.hpp"
#include "core/valuation/estimator.hpp"
#include "terminal/json_output.hpp"

namespace domain_quorvel::cli::commands {
namespace {

using console::markup;

// A pointer to the named-logger function, called as root_logger() wherever the error is logged.
constexpr auto root_logger = &log::named<"root">;

using strings::join;

}  // namespace

// Prints only for ERROR or UNKNOWN results; every other status prints nothing.
void warn_unconfirmed_availability(const checker::DomainCheckResult& result,
                                   console::Console& out) {
    if (result.status != checker::DomainStatus::ERROR &&
        result.status != checker::DomainStatus::UNKNOWN) {
        return;
    }
    // The card counts an unanswered lookup as taken; say why it could not be told.
    std::string reason =
        result.error_message.empty() ? "no clear answer from WHOIS or RDAP" : result.error_message;
    out.print(markup("[warning]Could not confirm availability: {}[/warning]", reason));
}

int suggest(const Invocation& inv, Consoles& io) {
    // With --json the messages and the service's progress go to standard error.
    const bool json = inv.flag("--json");
    // In JSON mode `out` is standard error, and io.out is kept for the document alone.
    auto& out = json ? io.err : io.out;
    const std::vector<std::string> keywords = name_input::split_keywords(inv.argument("KEYWORDS"));
    if (keywords.empty()) {
        out.print("[error]Please provide at least one keyword.[/error]");
        return 1;
    }
    const int count = inv.integer("--count");
    // Checked before the suggester is built, so a bad count sends no request.
    if (count < 1) {
        out.print("[error]--count must be at least 1.[/error]");
        return 1;
    }
    const std::string industry = inv.text("--industry").value_or("technology");
    const std::string style = inv.text("--style").value_or("modern");
    const bool check = inv.flag("--check");

    if (!json) {
        out.print();
        out.print(markup("[info]Generating {} for:[/info] [bold]{}[/bold]",
                         console::count_noun(count, "domain suggestion"), join(keywords, ", ")));
        out.print(markup("[muted]Industry: {} | Style: {}[/muted]", industry, style));
        out.print();
    }

    std::optional<checker::DomainChecker> checker;
    // The checker is built only with --check; otherwise the suggester gets a null checker.
    if (check) checker.emplace();
    generation::AISuggesterOptions options;
    // The service's progress is printed on `out`, so with --json it does not mix into the
    // document.
    options.progress = generation::suggest_progress_printer(out);
    generation::AIDomainSuggester suggester(valuation::DomainEstimator{},
                                            checker ? &*checker : nullptr, std::move(options));
    try {
        auto suggestions = suggester.suggest(keywords, industry, style, std::nullopt, count, check);
        // With --json this goes to standard error with the other messages.
        if (const std::size_t dropped = suggester.dropped(); dropped > 0) {
            out.print(markup("[warning]{}[/warning]", generation::dropped_text(dropped)));
        }
        if (json) {
            json_output::print_document(io.out, json_output::suggestions(suggestions));
            return 0;
        }
        generation::print_suggestions(suggestions, out);
        return 0;
    } catch (const std::invalid_argument& e) {
        out.print(markup("[error]{}[/error]", e.what()));
        return 1;
    } catch (const std::exception& e) {
        out.print(markup("[error]AI suggestion failed: {}[/error]", e.what()));
        root_logger().error("AI suggest error: {}", e.what());
        root_logger().debug("AI suggest error type: {}", log::exception_type_name(e));
        return 1;
    }
}

int buy(const Invocation& inv, Consoles& io) {
    auto& out = io.out;
    const bool json = inv.flag("--json");
    // Validation messages go to standard error in JSON mode; io.err is also passed as the second
    // console.
    const std::optional<std::string> valid =
        valid_domain_with_tld(inv.argument("DOMAIN"), json ? io.err : out, &io.err);
    if (!valid) return 1;
    const std::string domain = *valid;

    checker::DomainChecker checker;
    const purchase::HostingerIntegration hostinger;
    // The JSON path checks without a spinner, and its warning goes to standard error so the
    // document stays alone on standard output.
    if (json) {
        const checker::DomainCheckResult result = checker.check_single(domain);
        warn_unconfirmed_availability(result, io.err);
        json_output::print_document(out, json_output::purchase_info(hostinger, result));
        return 0;
    }

    out.print();
    out.print(markup("[info]Getting purchase info for:[/info] [bold]{}[/bold]", domain));
    checker::DomainCheckResult result;
    {
        // The spinner lives only for the lookup, so it is gone before the warning and card print.
        console::Status spinner(out, "[muted]Checking availability...[/muted]");
        result = checker.check_single(domain);
    }
    // Only AVAILABLE counts as available; ERROR and UNKNOWN count as taken, which the warning
    // explains.
    const bool available = result.status == checker::DomainStatus::AVAILABLE;
    warn_unconfirmed_availability(result, out);
    purchase::print_purchase_card(hostinger, domain, available, out);
    out.print();
    return 0;
}

}  // namespace domain_quorvel::cli::commands
