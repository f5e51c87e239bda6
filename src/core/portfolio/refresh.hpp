#pragma once
// Network work on watched names, above the store and the WHOIS tracker: one
// availability check of a name, the refresh that writes its outcome into the
// name's row and records a WHOIS snapshot, and the drop-alert scan for watched
// names that were registered and have become free.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/portfolio/calendar.hpp"

namespace domain_quorvel::portfolio {

// One availability lookup; the real one asks WHOIS, then RDAP.
using Lookup = std::function<checker::DomainCheckResult(const std::string& domain)>;

// A lookup through one DomainChecker, created at the first call.
Lookup default_lookup();

// The outcome of one check in the texts the watchlist stores.
struct DomainInfo {
    std::string availability;
    std::string domain_age;
    std::string expiry_date;
};

class WatchlistRefresher {
public:
    // Works on the database at `db_path` (DB_PATH when absent); an empty
    // `lookup` means default_lookup(). Opens nothing until an operation needs it.
    explicit WatchlistRefresher(std::optional<std::filesystem::path> db_path = std::nullopt,
                                Clock clock = system_clock(), Lookup lookup = {});

    // One availability check of the name; no database access.
    DomainInfo check_domain_info(const std::string& domain);
    // Checks the name, writes the outcome into its row, logs the check and
    // records a WHOIS snapshot of the expiry date (a failed snapshot is only
    // logged). `refreshed` when the row now holds the outcome; `not_stored`
    // when the name has no row (removed while it was looked up): the check is
    // logged, nothing else is kept; `failed` when the check or the write failed;
    // `not_checked` when the lookup was stopped or abandoned before it could
    // tell (its result is not checked): the row and the check log stay as they
    // were.
    enum class Outcome { refreshed, not_stored, failed, not_checked };
    Outcome refresh(const std::string& domain);
    // True when refresh() stored the outcome.
    bool refresh_domain(const std::string& domain) { return refresh(domain) == Outcome::refreshed; }
    // Watched names last seen registered that are now free, in watchlist
    // order; each is stored as available. Never throws.
    std::vector<std::string> check_drop_alerts();

private:
    const Lookup& lookup();
    DomainInfo info_of(const checker::DomainCheckResult& result);

    std::optional<std::filesystem::path> db_path_;
    Clock clock_;
    Lookup lookup_;
};

}  // namespace domain_quorvel::portfolio
