// Valuation speed: score_domain throughput on a realistic mix of names, and the
// whole bulk path (CSV import, appraisal, CSV export) on a generated drop list.
//
// DQ_BULK_NAMES sets the number of lines of the generated list (default 1,000,000).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/valuation/bulk_appraisal.hpp"
#include "core/valuation/estimator.hpp"

namespace fs = std::filesystem;
using domain_quorvel::valuation::BulkAppraiser;
using domain_quorvel::valuation::DomainEstimator;

namespace {

// Names shaped like those on drop lists and zone extracts: dictionary words
// joined, with digits or hyphens now and then, mostly .com, some internationalised.
class NameMix {
public:
    explicit NameMix(std::uint64_t seed) : rng_(seed) {}

    std::string next() {
        static constexpr std::array<const char*, 64> WORDS = {
            "cloud", "data",   "shop",  "best",   "my",     "get",   "smart",  "green",
            "home",  "fast",   "tech",  "pay",    "city",   "food",  "travel", "health",
            "learn", "code",   "blue",  "sun",    "star",   "music", "photo",  "art",
            "auto",  "car",    "bike",  "pet",    "baby",   "game",  "play",   "news",
            "blog",  "web",    "app",   "hub",    "lab",    "pro",   "dev",    "one",
            "zen",   "nova",   "pixel", "bright", "quick",  "true",  "north",  "river",
            "stone", "apex",   "legal", "dental", "solar",  "wine",  "yoga",   "garden",
            "media", "crypto", "bank",  "loan",   "estate", "hotel", "tour",   "market"};
        static constexpr std::array<const char*, 12> TLDS = {".com", ".com", ".com", ".com",
                                                             ".com", ".net", ".org", ".io",
                                                             ".ai",  ".co",  ".xyz", ".de"};
        static constexpr std::array<const char*, 8> IDN = {"café",   "münchen", "東京",   "señor",
                                                           "straße", "köln",    "日本語", "élan"};
        auto word = [&] { return std::string(WORDS[pick(WORDS.size())]); };
        // A made-up brandable word of two to four syllables ("zolami").
        auto coined = [&] {
            static constexpr std::string_view ONSETS = "bcdfghjklmnprstvwz";
            static constexpr std::string_view VOWELS = "aeiou";
            std::string w;
            for (std::size_t n = 2 + pick(3) + pick(2); n > 0; --n) {
                w += ONSETS[pick(ONSETS.size())];
                w += VOWELS[pick(VOWELS.size())];
            }
            if (pick(3) == 0) w += ONSETS[pick(ONSETS.size())];
            return w;
        };
        std::string sld;
        const auto kind = pick(100);
        if (kind < 8) {
            sld = word() + word();
        } else if (kind < 30) {
            sld = word() + word() + word();
        } else if (kind < 45) {
            sld = word() + coined();
        } else if (kind < 70) {
            sld = coined();
        } else if (kind < 82) {
            sld = (pick(2) ? word() : coined()) + std::to_string(pick(2030));
        } else if (kind < 92) {
            sld = word() + "-" + (pick(2) ? word() : coined());
        } else if (kind < 98) {
            for (std::size_t n = 3 + pick(6); n > 0; --n) sld += static_cast<char>('a' + pick(26));
        } else {
            sld = std::string(IDN[pick(IDN.size())]) + coined();
        }
        return sld + TLDS[pick(TLDS.size())];
    }

private:
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    std::mt19937_64 rng_;
};

void BM_ScoreDomain(benchmark::State& state) {
    NameMix mix(7);
    std::vector<std::string> names;
    for (int i = 0; i < 16384; ++i) names.push_back(mix.next());
    const DomainEstimator estimator;
    std::size_t i = 0;
    for (auto _ : state) {
        auto score = estimator.score_domain(names[i++ & 16383]);
        benchmark::DoNotOptimize(score);
    }
    state.SetItemsProcessed(state.iterations());
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

std::size_t bulk_names() {
    const char* env = std::getenv("DQ_BULK_NAMES");
    return env ? std::strtoull(env, nullptr, 10) : 1'000'000;
}

// Import a CSV drop list, appraise every name, export the ranking as CSV.
void BM_BulkPipeline(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const fs::path dir =
        fs::temp_directory_path() / ("dq-bench-valuation-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path input = dir / "droplist.csv";
    {
        std::ofstream out(input, std::ios::binary);
        out << "domain,price\n";
        NameMix mix(42);
        for (std::size_t i = 0; i < lines; ++i) out << mix.next() << ',' << (i % 97) + 1 << '\n';
    }
    const double rss_before = peak_rss_mb();
    const BulkAppraiser appraiser;
    // Per phase: CPU time of this thread (wall time suffers on a busy machine).
    auto cpu_now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    };
    double import_s = 0, appraise_s = 0, export_s = 0;
    std::size_t names = 0;
    for (auto _ : state) {
        const double t0 = cpu_now();
        auto list = appraiser.import_csv(input).names;
        const double t1 = cpu_now();
        auto results = appraiser.appraise_batch(list);
        const double t2 = cpu_now();
        appraiser.export_report(results, dir / "appraisal.csv");
        const double t3 = cpu_now();
        names = list.size();
        import_s += t1 - t0;
        appraise_s += t2 - t1;
        export_s += t3 - t2;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["unique_names"] = static_cast<double>(names);
    state.counters["import_cpu_s"] = import_s / n;
    state.counters["appraise_cpu_s"] = appraise_s / n;
    state.counters["export_cpu_s"] = export_s / n;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    state.counters["rss_before_MB"] = rss_before;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    // Registered first so that the peak memory it reports is its own.
    benchmark::RegisterBenchmark("BM_BulkPipeline", BM_BulkPipeline)
        ->Arg(static_cast<std::int64_t>(bulk_names()))
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ScoreDomain", BM_ScoreDomain);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
