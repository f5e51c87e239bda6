#pragma once
// A dated series of WHOIS snapshots per name in the watchlist database, and what
// changed between a name's two newest snapshots.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/portfolio/calendar.hpp"
#include "core/portfolio/database.hpp"

namespace domain_quorvel::portfolio {

struct WhoisSnapshot {
    std::string domain;
    std::string registrar;
    std::string name_servers;
    std::string status_codes;
    std::string expiry_date;
    std::string raw_whois;
    std::string snapshot_at;
};

struct WhoisChange {
    std::string field;
    std::string old_value;
    std::string new_value;
    std::string changed_at;  // snapshot_at of the newer snapshot
    bool operator==(const WhoisChange&) const = default;
};

class WhoisTracker {
public:
    // Opens the database at `db_path` (DB_PATH when absent) and creates the
    // snapshot table when missing.
    explicit WhoisTracker(std::optional<std::filesystem::path> db_path = std::nullopt,
                          Clock clock = system_clock());
    ~WhoisTracker();
    WhoisTracker(const WhoisTracker&) = delete;
    WhoisTracker& operator=(const WhoisTracker&) = delete;

    // `whois_data` may hold registrar, name_servers, status_codes, expiry_date,
    // raw_whois; missing keys are stored as "".
    void record_snapshot(const std::string& domain,
                         const std::map<std::string, std::string>& whois_data);
    // At most 50, newest first.
    std::vector<WhoisSnapshot> get_history(const std::string& domain);
    // Differences between the two newest snapshots.
    std::vector<WhoisChange> detect_changes(const std::string& domain);
    void close();

private:
    Connection& connection() { return store_.get(); }

    StoreConnection store_;
    Clock clock_;
};

}  // namespace domain_quorvel::portfolio
