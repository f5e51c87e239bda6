#pragma once
// Portfolio figures straight from the watchlist database: money totals and
// profit, the spread over TLDs and statuses, upcoming expiry dates, and the
// history of the portfolio's total value.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/portfolio/calendar.hpp"
#include "core/portfolio/database.hpp"

namespace domain_quorvel::portfolio {

struct PortfolioSummary {
    std::int64_t total_domains = 0;
    double total_value = 0.0;
    double total_invested = 0.0;
    double total_sold = 0.0;
    double profit_loss = 0.0;
    double avg_value = 0.0;
};

struct TLDDistribution {
    std::string tld;
    std::int64_t count = 0;
    double total_value = 0.0;
};

struct ExpiryItem {
    std::string domain;
    std::string expiry_date;       // first 10 characters of the stored text
    std::int64_t days_left = 999;  // 999 when the date cannot be read
};

struct ValueSnapshot {
    double total_value = 0.0;
    std::int64_t domain_count = 0;
    std::string snapshot_at;
};

class PortfolioAnalytics {
public:
    // Opens the database at `db_path` (DB_PATH when absent) and creates the
    // snapshot table when missing. Expects the watchlist table to exist.
    explicit PortfolioAnalytics(std::optional<std::filesystem::path> db_path = std::nullopt,
                                Clock clock = system_clock());
    ~PortfolioAnalytics();
    PortfolioAnalytics(const PortfolioAnalytics&) = delete;
    PortfolioAnalytics& operator=(const PortfolioAnalytics&) = delete;

    PortfolioSummary get_portfolio_summary();
    // At most 15 groups, largest count first.
    std::vector<TLDDistribution> get_tld_distribution();
    // Ascending status text.
    std::vector<std::pair<std::string, std::int64_t>> get_status_distribution();
    // The newest `days` snapshots (a count of snapshots, not of days), oldest first.
    std::vector<ValueSnapshot> get_value_history(std::int64_t days = 90);
    // Earliest stored date first; `days_left` as expiry_days_left counts them
    // (expiring today gives 0).
    std::vector<ExpiryItem> get_expiry_timeline(std::int64_t limit = 20);
    void record_snapshot();
    void close();

private:
    Connection& connection() { return store_.get(); }

    StoreConnection store_;
    Clock clock_;
};

}  // namespace domain_quorvel::portfolio
