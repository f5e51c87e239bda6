// Throughput of the name generators: brand look-alike variants, similarity,
// the algorithmic generator and the parsing of a language-model reply.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/generation/ai_suggest.hpp"
#include "core/generation/brand_monitor.hpp"
#include "core/generation/generator.hpp"
#include "core/purchase/providers.hpp"

namespace gen = domain_quorvel::generation;

namespace {

gen::BrandMonitor monitor() {
    return gen::BrandMonitor([]() -> gen::BrandMonitor::Lookup { return {}; });
}

// Every variant of a 10-letter brand over the five default TLDs; items are variants.
void BM_BrandVariants10Letters(benchmark::State& state) {
    const auto m = monitor();
    size_t variants = 0;
    for (auto _ : state) {
        auto list = m.generate_variants("brandwidth");
        variants += list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(variants));
    state.counters["variants_per_brand"] =
        static_cast<double>(variants) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BrandVariants10Letters);

// The wide scan of a 6-letter brand under .com (some 2,700 variants); must stay
// within 0.1 s a brand. Items are variants.
void BM_WideVariants6Letters(benchmark::State& state) {
    const auto m = monitor();
    size_t variants = 0;
    for (auto _ : state) {
        auto list = m.wide_variants("amazon", std::vector<std::string>{".com"});
        variants += list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(variants));
    state.counters["variants_per_brand"] =
        static_cast<double>(variants) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WideVariants6Letters)->Unit(benchmark::kMillisecond);

void BM_Similarity(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(gen::BrandMonitor::_similarity("brandwidth", "brandwitdh"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Similarity);

void BM_PhoneticNames(benchmark::State& state) {
    gen::DomainGenerator g(1);
    size_t names = 0;
    for (auto _ : state) {
        auto list = g.generate_phonetic(6, 100);
        names += list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(names));
}
BENCHMARK(BM_PhoneticNames);

void BM_AlgorithmicNames(benchmark::State& state) {
    gen::DomainGenerator g(1);
    const std::vector<std::string> keywords = {"cloud", "data", "smart", "hub", "stack", "nova"};
    size_t names = 0;
    for (auto _ : state) {
        auto a = g.generate_portmanteau("cloudy", "database");
        auto b = g.generate_prefix_suffix("cloud");
        auto c = g.generate_compound(keywords);
        names += a.size() + b.size() + c.size();
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(names));
}
BENCHMARK(BM_AlgorithmicNames);

void BM_ParseModelReply(benchmark::State& state) {
    std::string reply = "Here you go:\n```json\n[\n";
    for (int i = 0; i < 20; ++i) {
        reply += "  {\"domain\": \"Name" + std::to_string(i) +
                 ".com\", \"reasoning\": \"A short, memorable name for a cloud business.\"},\n";
    }
    reply += "  {\"domain\": \"last.ai\", \"reasoning\": \"Ends the list.\"}\n]\n```";
    for (auto _ : state) {
        auto list = gen::AIDomainSuggester::_parse_response(reply);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(reply.size()) * state.iterations());
}
BENCHMARK(BM_ParseModelReply);

void BM_PurchaseLink(benchmark::State& state) {
    const auto& provider = domain_quorvel::purchase::get_provider("godaddy");
    for (auto _ : state) {
        benchmark::DoNotOptimize(provider.get_purchase_link("example-name.com", "my tag"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PurchaseLink);

}  // namespace

BENCHMARK_MAIN();
