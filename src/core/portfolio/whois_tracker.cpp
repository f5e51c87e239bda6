/*
 * Stores WHOIS snapshots as rows of whois_snapshots and reads them back per name. The constructor
 * opens the store with SCHEMA and gets the connection at once. record_snapshot writes one row
 * stamped with the clock's UTC time. get_history reads a name's newest rows, and detect_changes
 * compares the first two of them.
 */
#include "core/portfolio/whois_tracker.hpp"

#include <array>

namespace domain_quorvel::portfolio {
namespace {

// Both statements use IF NOT EXISTS, so running them on a file that already has the table and
// index leaves its snapshots in place.
constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS whois_snapshots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    domain TEXT NOT NULL,
    registrar TEXT DEFAULT '',
    name_servers TEXT DEFAULT '',
    status_codes TEXT DEFAULT '',
    expiry_date TEXT DEFAULT '',
    raw_whois TEXT DEFAULT '',
    snapshot_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_whois_domain ON whois_snapshots(domain);
)sql";

// This order must match the INSERT's column list after domain, because the parameters are bound by
// position.
constexpr std::array<std::string_view, 5> SNAPSHOT_KEYS = {
    "registrar", "name_servers", "status_codes", "expiry_date", "raw_whois"};

constexpr std::int64_t HISTORY_LIMIT = 50;

}  // namespace

WhoisTracker::WhoisTracker(std::optional<std::filesystem::path> db_path, Clock clock)
    : store_(db_path, SCHEMA), clock_(clock ? std::move(clock) : system_clock()) {
    connection();
}

WhoisTracker::~WhoisTracker() = default;

void WhoisTracker::close() { store_.close(); }

void WhoisTracker::record_snapshot(const std::string& domain,
                                   const std::map<std::string, std::string>& whois_data) {
    std::vector<Value> params{domain};
    for (auto key : SNAPSHOT_KEYS) {
        auto it = whois_data.find(std::string(key));
        params.emplace_back(it == whois_data.end() ? std::string() : it->second);
    }
    // The last parameter, snapshot_at, is the injected clock's time in iso_utc form.
    params.emplace_back(iso_utc(clock_()));
    connection().run(
        "INSERT INTO whois_snapshots (domain, registrar, name_servers, status_codes, "
        "expiry_date, raw_whois, snapshot_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
        params);
}

std::vector<WhoisSnapshot> WhoisTracker::get_history(const std::string& domain) {
    auto stmt = connection().prepare(
        "SELECT domain, registrar, name_servers, status_codes, expiry_date, raw_whois, "
        "snapshot_at FROM whois_snapshots WHERE domain = ? "
        "ORDER BY snapshot_at DESC, id DESC LIMIT ?");
    stmt.bind(1, domain).bind(2, HISTORY_LIMIT);
    std::vector<WhoisSnapshot> history;
    while (stmt.step()) {
        // NULL reads as "".
        history.push_back({stmt.column_text(0), stmt.column_text(1), stmt.column_text(2),
                           stmt.column_text(3), stmt.column_text(4), stmt.column_text(5),
                           stmt.column_text(6)});
    }
    return history;
}

std::vector<WhoisChange> WhoisTracker::detect_changes(const std::string& domain) {
    auto history = get_history(domain);
    // With zero or one snapshot there is no pair to compare, so the result is empty.
    if (history.size() < 2) return {};
    const WhoisSnapshot& newer = history[0];
    const WhoisSnapshot& older = history[1];
    std::vector<WhoisChange> changes;
    auto compare = [&](const char* field, const std::string& before, const std::string& after) {
        if (before != after) changes.push_back({field, before, after, newer.snapshot_at});
    };
    // raw_whois is never compared, so snapshots that differ only in raw text yield no change.
    compare("registrar", older.registrar, newer.registrar);
    compare("name_servers", older.name_servers, newer.name_servers);
    compare("status_codes", older.status_codes, newer.status_codes);
    compare("expiry_date", older.expiry_date, newer.expiry_date);
    return changes;
}

}  // namespace domain_quorvel::portfolio
