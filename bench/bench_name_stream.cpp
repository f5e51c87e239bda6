// Reading name lists through NameStream, the first stage of a bulk appraisal:
// a registry zone file (relative owners under $ORIGIN, two NS lines a name), the
// same names as a registry's export (absolute owners, TTL and class on every
// line), a plain list of names, and the zone gzipped. Each text is generated in
// memory; the figure to watch is lines per second on one thread.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "core/name_stream.hpp"

namespace ni = domain_quorvel::name_input;

namespace {

constexpr std::size_t NAMES = 500'000;

// A label of 6 to 14 letters, the same for the same `i`.
std::string label(std::uint64_t i, bool upper) {
    std::uint64_t x = i * 0x9E3779B97F4A7C15ULL + 12345;
    std::string out;
    const std::size_t length = 6 + (x >> 60) % 9;
    for (std::size_t k = 0; k < length; ++k) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ULL;
        out += static_cast<char>((upper ? 'A' : 'a') + (x >> 40) % 26);
    }
    return out + std::to_string(i % 1000);
}

enum Shape { ZONE, EXPORT, PLAIN, ZONE_GZ };

std::string zone_text() {
    std::string text =
        "$ORIGIN COM.\n$TTL 900\n@ IN SOA A.GTLD-SERVERS.NET. NSTLD.VERISIGN-GRS.COM. (\n"
        "  1 1800 900 604800 86400 )\n@ NS A.GTLD-SERVERS.NET.\n";
    for (std::size_t i = 0; i < NAMES; ++i) {
        const auto name = label(i, true);
        text += name + " NS NS1." + name + "\n" + name + " NS NS2.EXAMPLE-DNS.NET.\n";
    }
    return text;
}

std::string gzipped(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string text_of(Shape shape) {
    std::string text;
    switch (shape) {
        case ZONE:
            return zone_text();
        case ZONE_GZ:
            return gzipped(zone_text());
        case EXPORT:
            text = "com.\t86400\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1 2 3 4 5\n";
            for (std::size_t i = 0; i < NAMES; ++i) {
                const auto name = label(i, false);
                text += name + ".com.\t172800\tin\tns\tns1." + name + ".com.\n";
                text += name + ".com.\t172800\tin\tns\tns2.example-dns.net.\n";
            }
            return text;
        case PLAIN:
            for (std::size_t i = 0; i < NAMES; ++i) text += label(i, false) + ".com\n";
            return text;
    }
    return text;
}

void read(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string text = text_of(shape);
    std::uint64_t lines = 0;
    std::uint64_t entries = 0;
    ni::EntryBatch batch;
    for (auto _ : state) {
        auto stream = ni::NameStream::from_text(text, "bench",
                                                {.kind = ni::ListFile::Lines, .zone_files = true});
        while (stream.next(batch)) entries += batch.size();
        lines += stream.lines_read();
    }
    benchmark::DoNotOptimize(entries);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["names/s"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadZone(benchmark::State& state) { read(state); }
BENCHMARK(BM_ReadZone)
    ->ArgName("shape")
    ->Arg(ZONE)
    ->Arg(EXPORT)
    ->Arg(ZONE_GZ)
    ->Unit(benchmark::kMillisecond);

void BM_ReadList(benchmark::State& state) { read(state); }
BENCHMARK(BM_ReadList)->ArgName("shape")->Arg(PLAIN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
