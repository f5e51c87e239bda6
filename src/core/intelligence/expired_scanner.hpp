#pragma once
// Recently dropped names that may be registered again: read from an
// expired-name listing site, or, when that gives nothing, the watched names that
// were last seen free. Results are filtered by length, TLD and keywords and
// valued by the estimator.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace domain_quorvel::intelligence {

struct ExpiredDomain {
    std::string domain;
    std::string tld;        // "." and the text after the last dot; "" without a dot
    std::string drop_date;  // no source gives one
    double estimated_value = 0.0;
    std::string domain_age;  // no source gives one
    std::int64_t backlinks = 0;
    std::int64_t length = 0;  // characters before the first dot
    std::string source;       // EXPIRED_LISTING_SOURCE or "watchlist"
};

// The source label of names read from the listing site.
inline constexpr std::string_view EXPIRED_LISTING_SOURCE = "expireddomains.net";
// At most this many names are taken from one listing page.
inline constexpr std::size_t EXPIRED_LISTING_LIMIT = 50;

struct ScannerOptions {
    std::string listing_url;  // empty: the configured EXPIRED_URL
    std::chrono::milliseconds timeout{15000};
    std::optional<std::filesystem::path> db_path;  // the watchlist; absent: DB_PATH
};

// A scan with what went wrong at the listing site.
struct ExpiredScan {
    std::vector<ExpiredDomain> domains;  // what scan_expiring returns
    // Why pages of the listing site could not be read ("HTTP 503", a transport
    // error; with several keywords each names its keyword); empty when every page
    // was read (with or without names).
    std::string listing_error;
};

class ExpiredDomainScanner {
public:
    ExpiredDomainScanner();
    explicit ExpiredDomainScanner(ScannerOptions options);

    // The candidates that pass the filters, in source order; never throws.
    // `tlds` are compared without regard to letter case. `days_back` is accepted
    // for the callers' look-back period, but no source gives drop dates to filter on.
    std::vector<ExpiredDomain> scan_expiring(
        const std::optional<std::vector<std::string>>& keywords = std::nullopt,
        const std::optional<std::vector<std::string>>& tlds = std::nullopt,
        std::pair<int, int> length_range = {1, 63}, int days_back = 7) const;

    // The same scan, with the reason when the listing site could not be read.
    ExpiredScan scan(const std::optional<std::vector<std::string>>& keywords = std::nullopt,
                     const std::optional<std::vector<std::string>>& tlds = std::nullopt,
                     std::pair<int, int> length_range = {1, 63}, int days_back = 7) const;

    // The listing site's names, one page per keyword (or one unfiltered page),
    // merged: lower case, valid names only, each once. Throws on the first failure.
    std::vector<ExpiredDomain> _scrape_expireddomains(
        const std::optional<std::vector<std::string>>& keywords,
        const std::optional<std::vector<std::string>>& tlds) const;
    // Watched names last seen free; never throws.
    std::vector<ExpiredDomain> _scan_watchlist_drops() const;

private:
    // The listing's names as above; never throws: pages that could not be read
    // give none, and `error` says why (naming the keyword when there are several).
    std::vector<ExpiredDomain> read_listing(const std::optional<std::vector<std::string>>& keywords,
                                            std::string& error) const;
    void read_page(const std::string& query, std::vector<ExpiredDomain>& found,
                   std::unordered_set<std::string>& seen, std::string& error) const;

    ScannerOptions options_;
};

}  // namespace domain_quorvel::intelligence
