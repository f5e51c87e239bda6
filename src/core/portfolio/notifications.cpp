/*
 * Reads the watched names from the store, keeps those whose stored expiry lies within a threshold,
 * grades them by urgency and turns them into a one-line summary. get_expiring_domains opens a
 * read-only WatchlistManager, lists three columns of up to SCAN_LIMIT rows and closes the store
 * before any date work. It then counts days left against the options' clock and sorts by them.
 * format_expiry_message groups the items by urgency text, names only the first NAMES_SHOWN of the
 * two most urgent groups and counts the rest.
 */
#include "core/portfolio/notifications.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/portfolio/database.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::portfolio {
namespace {

// Only this many rows, in the list's order, are scanned; names beyond them are never reported.
constexpr std::int64_t SCAN_LIMIT = 10000;
constexpr size_t NAMES_SHOWN = 3;

// Joins at most NAMES_SHOWN names with ", " and adds " +N" for the rest: five items give "a, b, c
// +2".
std::string name_list(const std::vector<const ExpiringDomain*>& items) {
    std::string out;
    for (size_t i = 0; i < items.size() && i < NAMES_SHOWN; ++i) {
        if (i) out += ", ";
        out += items[i]->domain;
    }
    if (items.size() > NAMES_SHOWN) out += fmt::format(" +{}", items.size() - NAMES_SHOWN);
    return out;
}

}  // namespace

std::string expiry_urgency(std::int64_t days_left) {
    if (days_left < 0) return "expired";
    if (days_left <= 7) return "critical";
    if (days_left <= 14) return "high";
    return "warning";
}

std::vector<ExpiringDomain> get_expiring_domains(int threshold_days, const ExpiryOptions& options) {
    std::vector<Record> records;
    {
        WatchlistManager manager(options.db_path,
                                 StoreContext{options.clock, StoreAccess::ReadOnly});
        ListOptions list;
        list.limit = SCAN_LIMIT;
        list.columns = {"domain", "status", "expiry_date"};
        records = manager.list_domains(list);
        manager.close();
    }
    // An empty clock in the options falls back to the system clock.
    auto now = options.clock ? options.clock() : std::chrono::system_clock::now();
    std::vector<ExpiringDomain> items;
    for (const auto& record : records) {
        const std::string stored = record.text("expiry_date");
        const auto days_left = expiry_days_left(stored, now);
        // Rows whose expiry text yields no day count are skipped, as are those further than the
        // threshold: with 30, a name 30 days out is kept and one 31 days out is dropped.
        if (!days_left || *days_left > threshold_days) continue;
        items.push_back({record.text("domain"), std::string(unicode::prefix(stored, 10)),
                         *days_left, expiry_urgency(*days_left), record.text("status")});
    }
    // A stable sort keeps the watchlist order among names with the same days left.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.days_left < b.days_left; });
    return items;
}

std::string format_expiry_message(const std::vector<ExpiringDomain>& items) {
    std::vector<const ExpiringDomain*> expired, critical, high, warning;
    for (const auto& item : items) {
        // An item whose urgency is none of the four texts is left out of the message.
        if (item.urgency == "expired")
            expired.push_back(&item);
        else if (item.urgency == "critical")
            critical.push_back(&item);
        else if (item.urgency == "high")
            high.push_back(&item);
        else if (item.urgency == "warning")
            warning.push_back(&item);
    }
    std::vector<std::string> parts;
    if (!expired.empty()) parts.push_back("EXPIRED: " + name_list(expired));
    if (!critical.empty()) parts.push_back("<7 days: " + name_list(critical));
    // The two milder groups are counted only; their names are not shown.
    if (!high.empty())
        parts.push_back(fmt::format("{} domain(s) expiring in <14 days", high.size()));
    if (!warning.empty()) {
        parts.push_back(fmt::format("{} domain(s) expiring in <30 days", warning.size()));
    }
    // With no items there are no parts, and the result is "".
    return fmt::format("{}", fmt::join(parts, " | "));
}

}  // namespace domain_quorvel::portfolio
