/*
 * Answers portfolio questions with SQL aggregates over the domains table and keeps a log of totals
 * in the snapshot table. Every query goes through connection(), which hands back the Connection
 * held by store_. record_snapshot reuses get_portfolio_summary, so a logged total and count are
 * the same rounded figures a summary shows, and get_value_history reads those rows back. All times
 * come from clock_, so a fixed clock given to the constructor fixes both snapshot stamps and
 * expiry day counts.
 */
#include "core/portfolio/analytics.hpp"

#include <algorithm>

#include "core/foundation/unicode.hpp"

namespace domain_quorvel::portfolio {
namespace {

// Row cap for get_tld_distribution: TLDs beyond the 15 largest groups are left out, not merged
// into another row.
constexpr std::int64_t TLD_GROUPS = 15;
// days_left given when expiry_days_left cannot read the stored date; it equals ExpiryItem's
// default.
constexpr std::int64_t UNREADABLE_DAYS = 999;

// The rows of `sql`, whose one parameter is the row limit, each made into a T by `make`.
template <class T, class Make>
std::vector<T> limited_rows(Connection& conn, std::string_view sql, std::int64_t limit, Make make) {
    // The limit is bound as parameter 1, so `sql` must have exactly one placeholder, at its LIMIT;
    // a negative limit makes SQLite return every row.
    auto stmt = conn.prepare(sql);
    stmt.bind(1, limit);
    std::vector<T> out;
    while (stmt.step()) out.push_back(make(stmt));
    return out;
}

}  // namespace

PortfolioAnalytics::PortfolioAnalytics(std::optional<std::filesystem::path> db_path, Clock clock)
    : store_(db_path, PORTFOLIO_SNAPSHOTS_TABLE), clock_(clock ? std::move(clock) : system_clock()) {
    // Touching the connection here makes the opening work described in the header happen at
    // construction rather than at the first query.
    connection();
}

PortfolioAnalytics::~PortfolioAnalytics() = default;

void PortfolioAnalytics::close() { store_.close(); }

PortfolioSummary PortfolioAnalytics::get_portfolio_summary() {
    auto stmt = connection().prepare(
        "SELECT count(*), coalesce(sum(estimated_value), 0), coalesce(sum(purchase_price), 0), "
        "coalesce(sum(sale_price), 0), coalesce(avg(estimated_value), 0) FROM domains");
    PortfolioSummary s;
    // An aggregate without GROUP BY yields one row even on an empty table, where coalesce turns
    // the null sums into 0, so this return gives zeros only if no row comes back at all.
    if (!stmt.step()) return s;
    double value = stmt.column_double(1);
    double invested = stmt.column_double(2);
    double sold = stmt.column_double(3);
    s.total_domains = stmt.column_int(0);
    s.total_value = round_places(value, 2);
    s.total_invested = round_places(invested, 2);
    s.total_sold = round_places(sold, 2);
    // Profit is computed from the unrounded sums and rounded once: value 1500 plus sold 200 minus
    // invested 1000 gives 700.
    s.profit_loss = round_places(value + sold - invested, 2);
    s.avg_value = round_places(stmt.column_double(4), 2);
    return s;
}

std::vector<TLDDistribution> PortfolioAnalytics::get_tld_distribution() {
    // Ties in count are broken by TLD name, so which groups survive the 15-row cut is the same on
    // every call.
    return limited_rows<TLDDistribution>(
        connection(),
        "SELECT tld, count(*) AS n, coalesce(sum(estimated_value), 0) FROM domains "
        "GROUP BY tld ORDER BY n DESC, tld ASC LIMIT ?",
        TLD_GROUPS, [](Statement& row) {
            return TLDDistribution{row.column_text(0), row.column_int(1), row.column_double(2)};
        });
}

// No limit here: one row per distinct status, with a null status read as empty text by
// column_text.
std::vector<std::pair<std::string, std::int64_t>> PortfolioAnalytics::get_status_distribution() {
    auto stmt = connection().prepare(
        "SELECT status, count(*) FROM domains GROUP BY status ORDER BY status ASC");
    std::vector<std::pair<std::string, std::int64_t>> out;
    while (stmt.step()) out.emplace_back(stmt.column_text(0), stmt.column_int(1));
    return out;
}

std::vector<ValueSnapshot> PortfolioAnalytics::get_value_history(std::int64_t days) {
    // DESC with LIMIT takes the newest rows, then the reverse makes them oldest first; id DESC
    // orders snapshots sharing a timestamp, so after the reverse they read in insertion order.
    auto out = limited_rows<ValueSnapshot>(
        connection(),
        "SELECT total_value, domain_count, snapshot_at FROM portfolio_snapshots "
        "ORDER BY snapshot_at DESC, id DESC LIMIT ?",
        days, [](Statement& row) {
            return ValueSnapshot{row.column_double(0), row.column_int(1), row.column_text(2)};
        });
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<ExpiryItem> PortfolioAnalytics::get_expiry_timeline(std::int64_t limit) {
    // Null and empty dates are dropped in SQL; rows are ordered by stored text, which follows date
    // order only for zero-padded YYYY-MM-DD texts.
    auto stmt = connection().prepare(
        "SELECT domain, expiry_date FROM domains "
        "WHERE expiry_date IS NOT NULL AND expiry_date != '' "
        "ORDER BY expiry_date ASC, id ASC LIMIT ?");
    stmt.bind(1, limit);
    // Read once, so every row counts from the same instant even if the loop crosses midnight.
    auto now = clock_();
    std::vector<ExpiryItem> out;
    while (stmt.step()) {
        std::string stored = stmt.column_text(1);
        const std::int64_t days_left = expiry_days_left(stored, now).value_or(UNREADABLE_DAYS);
        // The shown date is the first 10 characters of the raw text, leading blanks included,
        // while expiry_days_left skips those blanks before reading.
        out.push_back({stmt.column_text(0), std::string(unicode::prefix(stored, 10)), days_left});
    }
    return out;
}

void PortfolioAnalytics::record_snapshot() {
    auto summary = get_portfolio_summary();
    // snapshot_at is iso_utc text, which sorts chronologically as text: within one second the
    // whole-second form's "+" sorts before the "." of a later fraction.
    connection().run(
        "INSERT INTO portfolio_snapshots (total_value, domain_count, snapshot_at) "
        "VALUES (?, ?, ?)",
        {summary.total_value, summary.total_domains, iso_utc(clock_())});
}

}  // namespace domain_quorvel::portfolio
