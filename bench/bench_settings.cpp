// Reading the settings file, which every command does at start: the time must
// grow with the number of lines, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "core/foundation/config.hpp"

using namespace domain_quorvel;

namespace {

std::string settings_text(int keys) {
    std::string text = "# generated\n";
    for (int i = 0; i < keys; ++i) {
        text += "DQ_BENCH_KEY_" + std::to_string(i) + "='value " + std::to_string(i) + "'\n";
    }
    return text;
}

void BM_ParseSettings(benchmark::State& state) {
    const std::string text = settings_text(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(config::parse_env_text(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSettings)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void BM_UpdateSettings(benchmark::State& state) {
    const std::string text = settings_text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(config::update_env_text(text, "AI_PROVIDER", "openai"));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UpdateSettings)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace

BENCHMARK_MAIN();
