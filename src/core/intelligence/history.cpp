/*
 * Builds a DomainHistory for one name: the lookup gives status, registrar and dates, the creation
 * date becomes an age, the raw WHOIS text yields status codes, DNSSEC, updated date and registrar
 * address, and each configured DNSBL zone is asked about the name. The constructors fill every
 * empty option (lookup, resolver, zones, clock), so analyze never meets an unset member. analyze
 * stops early with an error_message when the lookup throws, finds the name free or cannot tell.
 * Only a registered name reaches the age, WHOIS and blacklist steps, in that order. The cancel
 * token is checked before the lookup, after it and before each zone query.
 */
#include "core/intelligence/history.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "core/foundation/dates.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/domain_text.hpp"
#include "core/whois/whois_client.hpp"

namespace domain_quorvel::intelligence {
namespace {

using namespace std::chrono;

constexpr auto logger = &log::named<"domain_quorvel.history">;

using strings::ascii_lower;
using strings::is_space;
using strings::split_lines;
using strings::strip;

// A plain ASCII range test, so the locale plays no part.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ---- Creation dates ----------------------------------------------------------

// The creation-date forms (dates::read_format), tried in order; the first that
// reads the whole text counts.
constexpr std::array<std::string_view, 6> DATE_FORMATS = {
    "%Y-%m-%d %H:%M:%S",
    "%Y-%m-%dT%H:%M:%SZ",
    "%Y-%m-%dT%H:%M:%S%z",
    "%Y-%m-%d",
    "%d-%b-%Y",
    // The form the availability checker writes for a WHOIS date with a time zone
    // ("1995-08-14 04:00:00+00:00"), which would otherwise be read as a year only.
    "%Y-%m-%d %H:%M:%S%f%o",
};

// The moment a creation date names (UTC unless it carries an offset).
std::optional<sys_time<microseconds>> parse_creation_date(std::string_view text) {
    // A form that reads but gives a year below 1 or an impossible day (such as 2023-02-30) falls
    // through to the next form instead of failing the whole parse.
    for (auto format : DATE_FORMATS) {
        auto f = dates::read_format(format, text);
        if (!f || f->year < 1) continue;
        const year_month_day date{year{f->year}, month{static_cast<unsigned>(f->month)},
                                  day{static_cast<unsigned>(f->day)}};
        if (!date.ok()) continue;
        // Subtracting the offset gives UTC: 10:00 with an offset_seconds of 7200 becomes 08:00.
        return sys_days{date} + hours{f->hour} + minutes{f->minute} + seconds{f->second} +
               microseconds{f->micros} - seconds{f->offset_seconds};
    }
    // No form matched; _calculate_age then falls back to a leading year.
    return std::nullopt;
}

std::string age_words(std::int64_t days) {
    // A negative count means a creation moment in the future, shown as "N/A".
    if (days < 0) return "N/A";
    // The clamp keeps the cast to int from overflowing on very large day counts.
    return domain_text::format_days_human(
        static_cast<int>(std::min<std::int64_t>(days, std::numeric_limits<int>::max())));
}

// ---- WHOIS text ----------------------------------------------------------------

std::string_view first_word(std::string_view value) {
    value = strip(value);
    size_t end = 0;
    while (end < value.size() && !is_space(value[end])) ++end;
    return value.substr(0, end);
}

// An empty checker pointer leaves lookup empty, so the main constructor puts in a new
// DomainChecker; the lambda holds the shared_ptr, keeping the checker alive as long as the lookup.
HistoryOptions options_with(std::shared_ptr<checker::DomainChecker> checker) {
    HistoryOptions options;
    if (checker)
        options.lookup = [checker](const std::string& d, const CancelToken& cancel) {
            return checker->check_single(d, cancel);
        };
    return options;
}

}  // namespace

DomainHistoryAnalyzer::DomainHistoryAnalyzer() : DomainHistoryAnalyzer(HistoryOptions{}) {}

DomainHistoryAnalyzer::DomainHistoryAnalyzer(std::shared_ptr<checker::DomainChecker> checker)
    : DomainHistoryAnalyzer(options_with(std::move(checker))) {}

DomainHistoryAnalyzer::DomainHistoryAnalyzer(HistoryOptions options)
    : lookup_(std::move(options.lookup)),
      resolver_(std::move(options.resolver)),
      clock_(std::move(options.clock)) {
    // The lambda's captured shared_ptr is the only owner of this default checker.
    if (!lookup_) {
        auto checker = std::make_shared<checker::DomainChecker>();
        lookup_ = [checker](const std::string& d, const CancelToken& cancel) {
            return checker->check_single(d, cancel);
        };
    }
    if (!resolver_) resolver_ = default_resolver();
    // A given list is kept even when empty, which turns the blacklist check off; only an absent
    // one falls back to the settings.
    blacklists_ =
        options.blacklists ? std::move(*options.blacklists) : config::settings().DNSBL_ZONES;
    if (!clock_) clock_ = domain_quorvel::system_clock();
}

DomainHistory DomainHistoryAnalyzer::analyze(const std::string& domain,
                                             const CancelToken& cancel) const {
    DomainHistory history;
    history.domain = domain;
    // Checked first so a cancelled request never starts a lookup.
    if (cancel.stop_requested()) throw Cancelled();
    checker::DomainCheckResult result;
    try {
        result = lookup_(domain, cancel);
    } catch (const Cancelled&) {
        // Rethrown before the generic handler, which would otherwise turn cancellation into an
        // error_message.
        throw;
    } catch (const std::exception& e) {
        logger().debug("History lookup failed for {}: {}", domain, e.what());
        // Other failures are reported in the record instead of thrown; is_registered stays false
        // and the blacklist verdict stays NOT_CHECKED.
        history.error_message = e.what();
        return history;
    }
    // A cancelled lookup gave no answer to go on with.
    if (cancel.stop_requested()) throw Cancelled();

    if (result.status == checker::DomainStatus::AVAILABLE) {
        // This exact message is what is_free() tests to tell a free name from a failed lookup.
        history.error_message = std::string(NOT_REGISTERED_MESSAGE);
        return history;
    }
    // Any status other than AVAILABLE or REGISTERED ends here, with the lookup's own message or a
    // generic one.
    if (result.status != checker::DomainStatus::REGISTERED) {
        history.error_message = result.error_message.empty()
                                    ? "The registration status could not be determined."
                                    : result.error_message;
        return history;
    }

    history.is_registered = true;
    history.registrar = result.registrar;
    history.creation_date = result.creation_date;
    history.expiry_date = result.expiry_date;
    history.name_servers = result.name_servers;
    history.raw_whois = result.raw_whois;

    // Uses the creation date copied just above, so this must follow the copy.
    std::tie(history.age_days, history.age_human) = _calculate_age(history.creation_date);
    _parse_whois_extras(history, history.raw_whois);
    // May throw Cancelled; the flat fields below mirror the verdict for callers that read only
    // them.
    history.blacklist = check_blacklists(domain, cancel);
    history.is_blacklisted = history.blacklist.verdict == BlacklistVerdict::LISTED;
    history.blacklist_sources = history.blacklist.listed_on;
    return history;
}

std::pair<std::int64_t, std::string> DomainHistoryAnalyzer::_calculate_age(
    const std::string& creation_date) const {
    // The text "None" is treated like a missing date.
    if (creation_date.empty() || creation_date == "None") return {-1, "N/A"};
    try {
        // Truncated to microseconds to match the precision parse_creation_date returns.
        const auto now = time_point_cast<microseconds>(clock_());
        if (auto moment = parse_creation_date(strip(creation_date))) {
            // floor counts whole days, so 1 day 23 hours gives 1; a future creation moment gives a
            // negative count, which age_words shows as "N/A".
            const std::int64_t days = floor<std::chrono::days>(now - *moment).count();
            return {days, age_words(days)};
        }
        // Not a known form: a leading year still gives a rough age.
        const std::string_view text = creation_date;
        // The text before the first '-', or all of it when there is none: "2001-13-45" fails every
        // form (month 13) but gives "2001", so the age is (current year - 2001) * 365.
        const std::string_view first = text.substr(0, text.find('-'));
        const bool all_digits = !first.empty() && std::all_of(first.begin(), first.end(), is_digit);
        if (all_digits) {
            std::int64_t year_number = 0;
            auto [end, ec] =
                std::from_chars(first.data(), first.data() + first.size(), year_number);
            // The whole text must parse and the year cap keeps the multiplication well inside
            // int64; a failing year throws and ends as (-1, "N/A"). A year after the current one
            // gives negative days, returned as they are with "N/A" words.
            if (ec != std::errc{} || end != first.data() + first.size() ||
                year_number > 1'000'000'000) {
                throw std::out_of_range(fmt::format("year {} is out of range", first));
            }
            const int current_year = static_cast<int>(year_month_day{floor<days>(now)}.year());
            const std::int64_t days = (current_year - year_number) * 365;
            return {days, age_words(days)};
        }
    } catch (const std::exception& e) {
        // Any exception here, the out_of_range above included, is logged and gives the unknown
        // result.
        logger().debug("Age calc failed for '{}': {}", creation_date, e.what());
    }
    return {-1, "N/A"};
}

void DomainHistoryAnalyzer::_parse_whois_extras(DomainHistory& history, std::string_view raw) {
    if (raw.empty()) return;
    for (std::string_view line : split_lines(raw)) {
        // The key is the whole stripped, lowercased line, so a label is matched anywhere in it and
        // in any case ("Domain Status:" contains "status:"), while the value keeps its case.
        const std::string key = ascii_lower(strip(line));
        const auto colon = line.find(':');
        const std::string_view value =
            colon == std::string_view::npos ? std::string_view{} : strip(line.substr(colon + 1));

        // Only the first word of each status line is kept, without repeats, in first-seen order.
        if (key.find("status:") != std::string::npos) {
            const std::string code(first_word(value));
            if (!code.empty() && std::find(history.status_codes.begin(), history.status_codes.end(),
                                           code) == history.status_codes.end()) {
                history.status_codes.push_back(code);
            }
        }
        // DNSSEC and registrar URL take the last matching line, the updated date the first.
        if (key.find("dnssec:") != std::string::npos) history.dnssec = std::string(value);
        if (key.find("updated date:") != std::string::npos ||
            key.find("last updated:") != std::string::npos ||
            key.find("last modified:") != std::string::npos) {
            if (history.updated_date.empty()) history.updated_date = std::string(value);
        }
        if (key.find("registrar url:") != std::string::npos)
            history.registrar_url = std::string(value);
    }
}

std::string_view to_string(BlacklistVerdict verdict) {
    switch (verdict) {
        case BlacklistVerdict::NOT_CHECKED: return "not checked";
        case BlacklistVerdict::TURNED_OFF: return "turned off";
        case BlacklistVerdict::UNKNOWN: return "unknown";
        case BlacklistVerdict::CLEAN: return "clean";
        case BlacklistVerdict::LISTED: return "listed";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

BlacklistCheck DomainHistoryAnalyzer::check_blacklists(const std::string& domain,
                                                      const CancelToken& cancel) const {
    BlacklistCheck check;
    // With no zones no query is sent and the verdict is TURNED_OFF, not UNKNOWN.
    if (blacklists_.empty()) {
        logger().debug("Blacklist check of {} skipped: no zones are configured", domain);
        check.verdict = BlacklistVerdict::TURNED_OFF;
        return check;
    }
    // Blacklists list names in their ASCII (xn--) form.
    std::string name = domain;
    try {
        // When conversion throws, the name is queried as typed.
        name = whois::to_ascii(domain);
    } catch (const std::exception& e) {
        logger().debug("Blacklist check uses {} as typed: {}", domain, e.what());
    }
    std::vector<std::string> problems;  // distinct reasons, first-seen order
    // Keeps only the first copy of a repeated reason, so several zones failing the same way give
    // it once.
    auto note_problem = [&problems](std::string problem) {
        if (std::find(problems.begin(), problems.end(), problem) == problems.end())
            problems.push_back(std::move(problem));
    };
    for (const auto& zone : blacklists_) {
        // Cancellation drops the partly filled check and throws instead of returning it.
        if (cancel.stop_requested()) throw Cancelled();
        // The name is prefixed to the zone: "example.com" and zone "dnsbl.test" ask
        // "example.com.dnsbl.test".
        const std::string host = name + "." + zone;
        ++check.zones_asked;
        logger().debug("Blacklist query: {} (IPv4)", host);
        std::vector<Ipv4Address> addresses;
        try {
            addresses = resolver_->resolve_ipv4(host);
        } catch (const DnsError& e) {
            // A NotFound reply is the zone's "not listed" answer and counts as answered; any other
            // DNS error counts only as a problem.
            if (e.kind() == DnsError::Kind::NotFound) {
                logger().debug("Blacklist {} answered for {}: not listed ({})", zone, domain,
                               e.what());
                ++check.zones_answered;
            } else {
                logger().debug("Blacklist {} gave no answer for {}: {}", zone, domain, e.what());
                note_problem(e.what());
            }
            continue;
        } catch (const std::exception& e) {
            // Any other failure is a problem for this zone, and the loop moves to the next zone.
            logger().debug("Blacklist check network error for {} on {}: {}", domain, zone,
                           e.what());
            note_problem(e.what());
            continue;
        }
        bool listing = false;
        // Only a Listed address marks the zone as answered; Refused or Foreign addresses add a
        // problem, and an empty address list counts neither as an answer nor as a problem.
        bool answered = false;
        for (const auto& address : addresses) {
            switch (classify_dnsbl_answer(address)) {
                case DnsblAnswer::Listed:
                    listing = true;
                    answered = true;
                    break;
                case DnsblAnswer::Refused:
                    logger().debug("Blacklist {} refused the query for {} (answer {})", zone,
                                   domain, address.to_string());
                    note_problem(fmt::format("{} refused the query (answer {})", zone,
                                             address.to_string()));
                    break;
                case DnsblAnswer::Foreign:
                    logger().debug("Blacklist {} gave {} a non-blacklist answer {}", zone, domain,
                                   address.to_string());
                    note_problem(fmt::format("{} gave a non-blacklist answer ({})", zone,
                                             address.to_string()));
                    break;
            }
        }
        if (answered) {
            ++check.zones_answered;
            logger().debug("Blacklist {} answered for {}: listed", zone, domain);
        }
        if (listing) check.listed_on.push_back(zone);
    }
    // Empty when no zone reported a problem.
    check.problem = strings::join(problems, "; ");
    // LISTED beats CLEAN, and CLEAN needs one answer: three zones with one NotFound and two
    // timeouts give CLEAN, with the timeout reasons in problem.
    if (!check.listed_on.empty()) {
        check.verdict = BlacklistVerdict::LISTED;
    } else if (check.zones_answered > 0) {
        check.verdict = BlacklistVerdict::CLEAN;
    } else {
        check.verdict = BlacklistVerdict::UNKNOWN;
    }
    logger().debug("Blacklist verdict for {}: {} ({} of {} zones answered)", domain,
                   to_string(check.verdict), check.zones_answered, check.zones_asked);
    return check;
}

std::pair<bool, std::vector<std::string>> DomainHistoryAnalyzer::_check_blacklists(
    const std::string& domain) const {
    // Uses the default cancel token; TURNED_OFF, UNKNOWN and CLEAN all collapse to (false, {}).
    BlacklistCheck check = check_blacklists(domain);
    return {!check.listed_on.empty(), std::move(check.listed_on)};
}

}  // namespace domain_quorvel::intelligence
