#pragma once
// Watched names whose registration runs out soon or has run out, graded by
// urgency, and a one-line summary of them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/portfolio/calendar.hpp"

namespace domain_quorvel::portfolio {

struct ExpiringDomain {
    std::string domain;
    std::string expiry_date;     // YYYY-MM-DD, the first 10 characters of the stored text
    std::int64_t days_left = 0;  // calendar days from today; negative once passed
    std::string urgency;         // "expired", "critical", "high" or "warning"
    std::string status;          // the watchlist status, or ""
    bool operator==(const ExpiringDomain&) const = default;
};

struct ExpiryOptions {
    std::optional<std::filesystem::path> db_path;  // DB_PATH when absent
    Clock clock = system_clock();
};

// "expired" below 0 days, "critical" 0-7, "high" 8-14, "warning" beyond.
std::string expiry_urgency(std::int64_t days_left);

// The watched names whose expiry is at most `threshold_days` calendar days
// away (passed ones included), most urgent first; ties keep watchlist order.
std::vector<ExpiringDomain> get_expiring_domains(int threshold_days = 30,
                                                 const ExpiryOptions& options = {});

// "EXPIRED: a.com, b.com | <7 days: c.com +2 | 1 domain(s) expiring in <14 days";
// "" for no items.
std::string format_expiry_message(const std::vector<ExpiringDomain>& items);

}  // namespace domain_quorvel::portfolio
