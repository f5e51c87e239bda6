/*
 * Runs availability lookups on watched names and writes what they find into the store. A refresher
 * holds an optional store path, a clock and a lookup that is made on first use. Each operation
 * opens its own WatchlistManager and closes it again, so no connection stays open between calls.
 * refresh() looks the name up, turns the result into DomainInfo texts and updates the row and the
 * check log; only after that does it record a WHOIS snapshot on the same file. check_drop_alerts
 * looks up the rows stored as registered again and marks those now free as available.
 */
#include "core/portfolio/refresh.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/domain_text.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/unicode.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/portfolio/whois_tracker.hpp"

namespace domain_quorvel::portfolio {
namespace {

// A refresh reports under the watchlist's name, the drop-alert scan under the
// tracker's: where the store's and the snapshots' messages are read.
constexpr auto watchlist_logger = &log::named<"domain_quorvel.watchlist">;

constexpr auto tracker_logger = &log::named<"domain_quorvel.whois_tracker">;

// The drop-alert scan looks at no more than this many rows, in the list's order.
constexpr std::int64_t DROP_SCAN_LIMIT = 200;

}  // namespace

Lookup default_lookup() {
    // Every copy of the returned lookup shares this holder, so they share one checker, built on
    // the first call rather than when the lookup is made.
    auto holder = std::make_shared<std::unique_ptr<checker::DomainChecker>>();
    return [holder](const std::string& domain) {
        if (!*holder) *holder = std::make_unique<checker::DomainChecker>();
        return (*holder)->check_single(domain);
    };
}

// An empty clock falls back to the system clock.
WatchlistRefresher::WatchlistRefresher(std::optional<std::filesystem::path> db_path, Clock clock,
                                       Lookup lookup)
    : db_path_(std::move(db_path)),
      clock_(clock ? std::move(clock) : system_clock()),
      lookup_(std::move(lookup)) {}

const Lookup& WatchlistRefresher::lookup() {
    // Made here, at first use, so building a refresher without a lookup creates no checker.
    if (!lookup_) lookup_ = default_lookup();
    return lookup_;
}

DomainInfo WatchlistRefresher::check_domain_info(const std::string& domain) {
    return info_of(lookup()(domain));
}

// Turns a check result into the texts the watchlist stores. Each date is cut to its first 10
// characters, and the text "None" counts as no date.
DomainInfo WatchlistRefresher::info_of(const checker::DomainCheckResult& result) {
    const std::string& domain = result.domain;
    DomainInfo info;
    info.availability = std::string(checker::to_string(result.status));
    if (!result.creation_date.empty() && result.creation_date != "None") {
        std::string head(unicode::prefix(result.creation_date, 10));
        if (auto created = parse_ymd(head)) {
            // Days from the creation date to now are clamped to at least -1 before formatting, so
            // a creation date in the future reads as -1 days.
            auto days = days_since_midnight(*created, clock_());
            info.domain_age = domain_text::format_days_human(static_cast<int>(
                std::clamp<std::int64_t>(days, -1, std::numeric_limits<int>::max())));
        } else {
            watchlist_logger().debug("Age parsing failed for {}: unreadable date '{}'", domain,
                                     head);
        }
    }
    if (!result.expiry_date.empty() && result.expiry_date != "None") {
        info.expiry_date = std::string(unicode::prefix(result.expiry_date, 10));
    }
    return info;
}

WatchlistRefresher::Outcome WatchlistRefresher::refresh(const std::string& domain) {
    DomainInfo info;
    std::filesystem::path db_path;
    bool answered = false;
    bool stored = false;
    try {
        // Any exception from the lookup, like one from the store, ends up in the catch below as
        // `failed`.
        const checker::DomainCheckResult result = lookup()(domain);
        // A stopped lookup says nothing about the name: nothing is written or logged.
        if (!result.checked) {
            watchlist_logger().debug("Not refreshed {}: the lookup was stopped", domain);
            return Outcome::not_checked;
        }
        info = info_of(result);
        // A lookup that could not tell (no server answered) knows nothing of the
        // name's dates: the stored age and expiry stay, and only the failed
        // check is noted.
        answered = info.availability == checker::to_string(checker::DomainStatus::AVAILABLE) ||
                   info.availability == checker::to_string(checker::DomainStatus::REGISTERED);
        // The store is opened only after the lookup has returned, so no connection is held while
        // the network is asked.
        WatchlistManager store(db_path_, StoreContext{clock_});
        FieldUpdates fields{{"availability", info.availability}};
        // An answered lookup writes both dates even when they are empty: a name with no dates in
        // its answer clears the stored ones.
        if (answered) {
            fields.emplace_back("domain_age", info.domain_age);
            fields.emplace_back("expiry_date", info.expiry_date);
        }
        // False when no row matches either form of the name; the check is still logged on the next
        // line, which is why `not_stored` leaves a log entry.
        stored = store.update_domain(domain, fields);
        store.log_check(domain, info.availability, "watchlist_refresh", 0.0);
        // Taken before close() so that the tracker opens the very file the manager resolved.
        db_path = store.db_path();
        store.close();
    } catch (const std::exception& e) {
        watchlist_logger().warning("Failed to refresh {}: {}", domain, e.what());
        return Outcome::failed;
    }
    if (!stored) {
        watchlist_logger().debug("Not refreshed {}: no longer in the watchlist", domain);
        return Outcome::not_stored;
    }
    // A lookup that could not tell records no snapshot, since it holds no expiry date.
    if (!answered) return Outcome::refreshed;
    // A failed snapshot is only logged; the row has already been written, so the outcome stays
    // `refreshed`.
    try {
        WhoisTracker tracker(db_path, clock_);
        tracker.record_snapshot(domain, {{"expiry_date", info.expiry_date}});
        tracker.close();
    } catch (const std::exception& e) {
        watchlist_logger().debug("WHOIS snapshot failed for {}: {}", domain, e.what());
    }
    return Outcome::refreshed;
}

std::vector<std::string> WatchlistRefresher::check_drop_alerts() {
    std::vector<std::string> dropped;
    try {
        WatchlistManager store(db_path_, StoreContext{clock_});
        ListOptions options;
        options.limit = DROP_SCAN_LIMIT;
        auto records = store.list_domains(options);
        for (const auto& record : records) {
            // Only rows stored exactly as "registered" are looked up again.
            if (record.text("availability") != "registered") continue;
            std::string domain = record.text("domain");
            // Each lookup has its own try, so one failing name does not end the scan for the
            // others.
            try {
                auto result = lookup()(domain);
                // Only an AVAILABLE result counts as a drop; any other status leaves the row as it
                // is.
                if (result.status == checker::DomainStatus::AVAILABLE) {
                    dropped.push_back(domain);
                    store.update_domain(domain, {{"availability", std::string("available")}});
                }
            } catch (const std::exception& e) {
                tracker_logger().debug("Drop alert check failed for {}: {}", domain, e.what());
            }
        }
        store.close();
    } catch (const std::exception& e) {
        tracker_logger().debug("Drop alert check failed: {}", e.what());
    }
    return dropped;
}

}  // namespace domain_quorvel::portfolio
