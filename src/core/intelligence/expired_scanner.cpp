#include "core/intelligence/expired_scanner.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>

#include "core/foundation/config.hpp"
#include "core/intelligence/web_page.hpp"
#include "core/foundation/log.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"
#include "core/valuation/estimator.hpp"

namespace domain_quorvel::intelligence {
namespace {

constexpr auto logger = &log::named<"domain_quorvel.expired_scanner">;

// A name cell of the listing table; group 1 is the name. Linear-time matching.
const RE2& listing_pattern() {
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

std::string_view label_of(std::string_view domain) { return domain.substr(0, domain.find('.')); }

ExpiredDomain candidate(const std::string& domain, std::string source) {
    ExpiredDomain d;
    d.domain = domain;
    d.tld = domain_text::extract_tld(domain);
    d.length = static_cast<std::int64_t>(unicode::length(label_of(domain)));
    d.source = std::move(source);
    return d;
}

bool passes(const ExpiredDomain& d, const std::optional<std::vector<std::string>>& keywords,
            const std::optional<std::vector<std::string>>& tlds, std::pair<int, int> length_range) {
    if (d.length < length_range.first || d.length > length_range.second) return false;
    if (tlds && !tlds->empty() && !d.tld.empty()) {
        if (std::none_of(tlds->begin(), tlds->end(),
                         [&](const std::string& t) { return strings::iequals(t, d.tld); })) {
            return false;
        }
    }
    if (keywords && !keywords->empty()) {
        const std::string label = ascii_lower(label_of(d.domain));
        if (std::none_of(keywords->begin(), keywords->end(), [&](const std::string& k) {
                return label.find(ascii_lower(k)) != std::string::npos;
            })) {
            return false;
        }
    }
    return true;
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
        candidates = read_listing(keywords, result.listing_error);
    } catch (const std::exception& e) {
        logger().debug("External expired domain scan failed: {}", e.what());
        result.listing_error = e.what();
    }
    if (candidates.empty()) candidates = _scan_watchlist_drops();

    for (auto& c : candidates) {
        if (passes(c, keywords, tlds, length_range)) result.domains.push_back(std::move(c));
    }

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
    std::string ignored;
    return read_listing(keywords, ignored);
}

std::vector<ExpiredDomain> ExpiredDomainScanner::read_listing(
    const std::optional<std::vector<std::string>>& keywords, std::string& error) const {
    const std::string query = keywords && !keywords->empty() ? keywords->front() : std::string();
    const std::string url =
        join_url(options_.listing_url, "/domain-name-search/") + "?q=" + url_encode(query);
    auto response = fetch(url, options_.timeout, {{"User-Agent", std::string(BROWSER_USER_AGENT)}});
    if (response.status != 200) {
        error = fmt::format("HTTP {}", response.status);
        return {};
    }

    std::vector<ExpiredDomain> found;
    re2::StringPiece page(response.body);
    std::string name;
    while (found.size() < EXPIRED_LISTING_LIMIT &&
           RE2::FindAndConsume(&page, listing_pattern(), &name)) {
        found.push_back(candidate(name, std::string(EXPIRED_LISTING_SOURCE)));
    }
    return found;
}

std::vector<ExpiredDomain> ExpiredDomainScanner::_scan_watchlist_drops() const {
    std::vector<ExpiredDomain> found;
    try {
        portfolio::WatchlistManager store(options_.db_path);
        portfolio::ListOptions list;
        list.sort_by = "added_at";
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
        logger().debug("Watchlist scan failed: {}", e.what());
    }
    return found;
}

}  // namespace domain_quorvel::intelligence
