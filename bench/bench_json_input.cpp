// Reading outside JSON (json_input::parse) in the shapes that used to take quadratic
// time: many small objects in an array, many small objects in a map, many numbers.
// Each shape at 300 KB, 1 MiB and 8 MiB; the time per byte should stay flat.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "core/foundation/json_input.hpp"

namespace json_input = domain_quorvel::json_input;

namespace {

enum Shape { OBJECTS_IN_ARRAY, OBJECTS_IN_MAP, NUMBERS };

// A text of about `bytes` bytes: [{},{},...], {"0":{},"1":{},...} or [0,0,...].
std::string document(Shape shape, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 32);
    text += shape == OBJECTS_IN_MAP ? '{' : '[';
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        if (i > 0) text += ',';
        switch (shape) {
            case OBJECTS_IN_ARRAY:
                text += "{}";
                break;
            case OBJECTS_IN_MAP:
                text += '"';
                text += std::to_string(i);
                text += "\":{}";
                break;
            case NUMBERS:
                text += '0';
                break;
        }
    }
    text += shape == OBJECTS_IN_MAP ? '}' : ']';
    return text;
}

void parse(benchmark::State& state) {
    const std::string text =
        document(static_cast<Shape>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        auto value = json_input::parse(text, "the reply");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

constexpr int64_t SIZES[] = {300 * 1000, 1 << 20, 8 << 20};

void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"shape", "bytes"});
    for (int64_t shape : {OBJECTS_IN_ARRAY, OBJECTS_IN_MAP, NUMBERS}) {
        for (int64_t bytes : SIZES) b->Args({shape, bytes});
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

// shape 0: [{},{},...]   shape 1: {"0":{},"1":{},...}   shape 2: [0,0,...]
BENCHMARK(parse)->Apply(shapes);

BENCHMARK_MAIN();
