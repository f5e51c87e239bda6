// The watchlist store, analytics and expiry scan on a database of 100,000 names.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/portfolio/analytics.hpp"
#include "core/portfolio/notifications.hpp"
#include "core/portfolio/watchlist.hpp"

namespace fs = std::filesystem;
namespace pf = domain_quorvel::portfolio;

namespace {

constexpr int NAMES = 100000;

// A database of NAMES names filled once per process, removed at exit.
class Portfolio {
public:
    static Portfolio& get() {
        static Portfolio p;
        return p;
    }
    const fs::path& db() const { return db_; }
    const fs::path& dir() const { return dir_; }

private:
    Portfolio() {
        char tmpl[] = "/tmp/dq-bench-portfolio-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        db_ = dir_ / "watchlist.db";
        pf::WatchlistManager(db_).close();  // schema
        pf::Connection c(db_, {});
        c.exec("BEGIN");
        auto insert = c.prepare(
            "INSERT INTO domains (domain, tld, status, priority, tags, notes, estimated_value, "
            "purchase_price, added_at, updated_at, availability, expiry_date) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const char* tlds[] = {".com", ".io",   ".ai",   ".net", ".org",    ".co",    ".dev", ".app",
                              ".xyz", ".tech", ".info", ".me",  ".online", ".store", ".site"};
        const char* statuses[] = {"watching", "to_buy", "owned", "expired", "sold"};
        const char* tags[] = {"", "seo", "brand, short", "ai, tech", "webdev, seo", "premium"};
        for (int i = 0; i < NAMES; ++i) {
            std::string tld = tlds[i % 15];
            std::string added =
                fmt::format("2024-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:06d}+00:00", 1 + i % 12,
                            1 + i % 28, i / 3600 % 24, i / 60 % 60, i % 60, i);
            std::string expiry =
                i % 3 == 0 ? std::string()
                           : fmt::format("{}-{:02d}-{:02d}", 2025 + i % 3, 1 + i % 12, 1 + i % 28);
            insert.bind(1, fmt::format("name{}{}", i, tld))
                .bind(2, tld)
                .bind(3, statuses[i % 5])
                .bind(4, 1 + i % 5)
                .bind(5, tags[i % 6])
                .bind(6, i % 10 == 0 ? "bought at auction, renew early" : "")
                .bind(7, static_cast<double>(i % 5000) * 1.5)
                .bind(8, static_cast<double>(i % 700))
                .bind(9, added)
                .bind(10, added)
                .bind(11, i % 4 == 0 ? "registered" : "")
                .bind(12, expiry);
            insert.run();
            insert.reset();
        }
        c.exec("COMMIT");
    }
    ~Portfolio() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path db_;
};

void BM_OpenStore(benchmark::State& state) {
    auto& p = Portfolio::get();
    for (auto _ : state) {
        pf::WatchlistManager wm(p.db());
        benchmark::DoNotOptimize(&wm);
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);

void BM_ListDomainsByStatus(benchmark::State& state) {
    auto& p = Portfolio::get();
    pf::WatchlistManager wm(p.db());
    for (auto _ : state) {
        auto rows = wm.list_domains({.status = "owned", .sort_by = "priority"});
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ListDomainsByStatus)->Unit(benchmark::kMillisecond);

void BM_SearchDomains(benchmark::State& state) {
    auto& p = Portfolio::get();
    pf::WatchlistManager wm(p.db());
    for (auto _ : state) {
        auto rows = wm.search_domains("auction");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SearchDomains)->Unit(benchmark::kMillisecond);

void BM_GetStats(benchmark::State& state) {
    auto& p = Portfolio::get();
    pf::WatchlistManager wm(p.db());
    for (auto _ : state) {
        auto stats = wm.get_stats();
        benchmark::DoNotOptimize(stats.total);
    }
}
BENCHMARK(BM_GetStats)->Unit(benchmark::kMillisecond);

void BM_PortfolioSummary(benchmark::State& state) {
    auto& p = Portfolio::get();
    pf::PortfolioAnalytics analytics(p.db());
    for (auto _ : state) {
        auto summary = analytics.get_portfolio_summary();
        benchmark::DoNotOptimize(summary.total_value);
    }
}
BENCHMARK(BM_PortfolioSummary)->Unit(benchmark::kMillisecond);

void BM_GetExpiringDomains(benchmark::State& state) {
    auto& p = Portfolio::get();
    for (auto _ : state) {
        auto items = pf::get_expiring_domains(30, {.db_path = p.db()});
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_GetExpiringDomains)->Unit(benchmark::kMillisecond);

void BM_ExportCsv10k(benchmark::State& state) {
    auto& p = Portfolio::get();
    pf::WatchlistManager wm(p.db());
    auto out = p.dir() / "export.csv";
    int rows = 0;
    for (auto _ : state) rows = wm.export_csv(out);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ExportCsv10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
