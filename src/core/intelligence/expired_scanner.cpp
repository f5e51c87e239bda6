/*
 * Gathers recently dropped domain names, filters them and attaches estimated values. scan reads
 * the listing site once per distinct keyword, or with one empty query, through read_listing and
 * read_page. Those calls share one `seen` set, so a name found under two keywords appears once.
 * When the site yields no names at all, watched names marked available are used instead.
 * Candidates are then filtered by length, TLD and keyword, and each survivor is valued by a
 * DomainEstimator. Failures at any stage are logged and reported in listing_error instead of
 * thrown.
 */
#include "core/intelligence/expired_scanner.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/intelligence/web_page.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::intelligence {
namespace {

constexpr auto logger = &log::named<"domain_quorvel.expired_scanner">;

// A name cell of the listing table; group 1 is the name. Linear-time matching.
const RE2& listing_pattern() {
    // The lambda builds the expression once with case-insensitive matching, so TD and CLASS
    // spelled in upper case still match.
    static const RE2 re = [] {
        RE2::Options o;
        o.set_case_sensitive(false);
        o.set_log_errors(false);
        return RE2(
            R"re(<td class="field_domain"[^>]*>\s*<a[^>]*>([a-zA-Z0-9\-]+\.[a-z]{2,})</a>)re", o);
    }();
    return re;
}

using strings::ascii_lower;

// The label is the text before the first dot, or the whole name when there is none:
// "cloud.example.com" gives "cloud".
std::string_view label_of(std::string_view domain) { return domain.substr(0, domain.find('.')); }

ExpiredDomain candidate(const std::string& domain, std::string source) {
    ExpiredDomain d;
    d.domain = domain;
    d.tld = domain_text::extract_tld(domain);
    // The length counts characters with unicode::length, not bytes, so a multi-byte letter counts
    // as one.
    d.length = static_cast<std::int64_t>(unicode::length(label_of(domain)));
    d.source = std::move(source);
    return d;
}

bool passes(const ExpiredDomain& d, const std::optional<std::vector<std::string>>& keywords,
            const std::optional<std::vector<std::string>>& tlds, std::pair<int, int> length_range) {
    // Both ends of the range are inclusive: with {1, 63}, a 63-character label passes and a
    // 64-character one is dropped.
    if (d.length < length_range.first || d.length > length_range.second) return false;
    // A name without a TLD is not filtered by TLD, and an empty TLD list filters nothing.
    if (tlds && !tlds->empty() && !d.tld.empty()) {
        if (std::none_of(tlds->begin(), tlds->end(),
                         [&](const std::string& t) { return strings::iequals(t, d.tld); })) {
            return false;
        }
    }
    if (keywords && !keywords->empty()) {
        // A keyword matches anywhere in the lowercased label: "Cloud" matches "mycloudapp" but not
        // a name whose only "cloud" is after the dot.
        const std::string label = ascii_lower(label_of(d.domain));
        if (std::none_of(keywords->begin(), keywords->end(), [&](const std::string& k) {
                return label.find(ascii_lower(k)) != std::string::npos;
            })) {
            return false;
        }
    }
    return true;
}

// One listing query per keyword, each once (letter case aside); one empty query
// when there are none.
std::vector<std::string> listing_queries(const std::optional<std::vector<std::string>>& keywords) {
    // Keywords are trimmed, and the first spelling of each is kept: {"Cloud", " cloud ", "", "AI"}
    // gives the queries "Cloud" and "AI".
    std::vector<std::string> queries;
    std::unordered_set<std::string> seen;
    if (keywords) {
        for (const std::string& k : *keywords) {
            std::string_view kw = strings::strip(k);
            if (!kw.empty() && seen.insert(ascii_lower(kw)).second) queries.emplace_back(kw);
        }
    }
    if (queries.empty()) queries.emplace_back();
    return queries;
}

}  // namespace

ExpiredDomainScanner::ExpiredDomainScanner() : ExpiredDomainScanner(ScannerOptions{}) {}

ExpiredDomainScanner::ExpiredDomainScanner(ScannerOptions options) : options_(std::move(options)) {
    if (options_.listing_url.empty()) options_.listing_url = config::settings().EXPIRED_URL;
}

std::vector<ExpiredDomain> ExpiredDomainScanner::scan_expiring(
    const std::optional<std::vector<std::string>>& keywords,
    const std::optional<std::vector<std::string>>& tlds, std::pair<int, int> length_range,
    int days_back) const {
    return scan(keywords, tlds, length_range, days_back).domains;
}

ExpiredScan ExpiredDomainScanner::scan(const std::optional<std::vector<std::string>>& keywords,
                                       const std::optional<std::vector<std::string>>& tlds,
                                       std::pair<int, int> length_range, int /*days_back*/) const {
    ExpiredScan result;
    std::vector<ExpiredDomain> candidates;
    try {
        // read_listing reports failures in listing_error and should not throw; this catch also
        // records anything that escapes it.
        candidates = read_listing(keywords, result.listing_error);
    } catch (const std::exception& e) {
        logger().debug("External expired domain scan failed: {}", e.what());
        result.listing_error = e.what();
    }
    // The fallback runs whenever the site gave no names, whether or not an error was recorded.
    if (candidates.empty()) candidates = _scan_watchlist_drops();

    for (auto& c : candidates) {
        if (passes(c, keywords, tlds, length_range)) result.domains.push_back(std::move(c));
    }

    // One estimator serves every name. If scoring throws partway, the names already scored keep
    // their new values and the rest keep what they had: 0 from the listing, or the stored value
    // from the watchlist.
    try {
        const valuation::DomainEstimator estimator;
        for (auto& d : result.domains)
            d.estimated_value = estimator.score_domain(d.domain).estimated_value_usd;
    } catch (const std::exception& e) {
        logger().debug("Estimator scoring failed: {}", e.what());
    }
    return result;
}

std::vector<ExpiredDomain> ExpiredDomainScanner::_scrape_expireddomains(
    const std::optional<std::vector<std::string>>& keywords,
    const std::optional<std::vector<std::string>>& /*tlds*/) const {
    std::vector<ExpiredDomain> found;
    std::unordered_set<std::string> seen;
    // Unlike read_listing, the first page that fails ends the whole scrape by throwing its
    // message, and names gathered so far are lost.
    for (const std::string& query : listing_queries(keywords)) {
        std::string error;
        read_page(query, found, seen, error);
        if (!error.empty()) throw std::runtime_error(error);
    }
    return found;
}

std::vector<ExpiredDomain> ExpiredDomainScanner::read_listing(
    const std::optional<std::vector<std::string>>& keywords, std::string& error) const {
    const std::vector<std::string> queries = listing_queries(keywords);
    std::vector<ExpiredDomain> found;
    std::unordered_set<std::string> seen;
    std::vector<std::string> problems;
    for (const std::string& query : queries) {
        std::string problem;
        try {
            read_page(query, found, seen, problem);
        } catch (const std::exception& e) {
            logger().debug("External expired domain scan failed: {}", e.what());
            problem = e.what();
        }
        if (problem.empty()) continue;
        // With several queries, each message names its keyword, so two failures read like "HTTP
        // 503 (keyword 'cloud'); HTTP 429 (keyword 'ai')"; a single query gives the bare message.
        problems.push_back(queries.size() > 1 ? fmt::format("{} (keyword '{}')", problem, query)
                                              : problem);
    }
    error = strings::join(problems, "; ");
    return found;
}

// One listing page, for one query: its names, cleaned, added to `found` unless
// already there. An answer other than 200 adds nothing and says why in `error`.
void ExpiredDomainScanner::read_page(const std::string& query, std::vector<ExpiredDomain>& found,
                                     std::unordered_set<std::string>& seen,
                                     std::string& error) const {
    const std::string url =
        join_url(options_.listing_url, "/domain-name-search/") + "?q=" + url_encode(query);
    auto response = fetch(url, options_.timeout, {{"User-Agent", std::string(BROWSER_USER_AGENT)}});
    if (response.status != 200) {
        error = fmt::format("HTTP {}", response.status);
        return;
    }
    re2::StringPiece page(response.body);
    std::string name;
    // FindAndConsume moves `page` past each match. `taken` counts every match, including rows
    // skipped as invalid or already seen, so at most 50 rows of a page are looked at.
    for (size_t taken = 0;
         taken < EXPIRED_LISTING_LIMIT && RE2::FindAndConsume(&page, listing_pattern(), &name);
         ++taken) {
        // The site's own spelling is not a name yet: "CLOUDY.COM" is cloudy.com,
        // and a row such as "xn--cloud-.com" is no name at all.
        std::string domain = ascii_lower(name);
        if (auto reason = domain_name::invalid_reason(domain)) {
            logger().debug("Listing row {} skipped: {}", domain, *reason);
            continue;
        }
        // `seen` spans all queries of one scan, so a name found under a second keyword is not
        // added again.
        if (seen.insert(domain).second) {
            found.push_back(candidate(domain, std::string(EXPIRED_LISTING_SOURCE)));
        }
    }
}

std::vector<ExpiredDomain> ExpiredDomainScanner::_scan_watchlist_drops() const {
    std::vector<ExpiredDomain> found;
    try {
        // The watchlist is opened anew for each scan at db_path.
        portfolio::WatchlistManager store(options_.db_path);
        portfolio::ListOptions list;
        list.sort_by = "added_at";
        // Up to 500 records sorted by added_at are read. Only those marked available and with the
        // status "watching" or "expired" are kept, along with their stored value.
        list.limit = 500;
        for (const auto& record : store.list_domains(list)) {
            const std::string status = record.text("status");
            if (record.text("availability") != "available") continue;
            if (status != "watching" && status != "expired") continue;
            ExpiredDomain d = candidate(record.text("domain"), "watchlist");
            d.estimated_value = record.real("estimated_value");
            found.push_back(std::move(d));
        }
        store.close();
    } catch (const std::exception& e) {
        // Any failure here, including opening the store, is logged, and the names collected before
        // it are still returned.
        logger().debug("Watchlist scan failed: {}", e.what());
    }
    return found;
}

}  // namespace domain_quorvel::intelligence
