// Reading WHOIS replies: a typical registered record, a "not found" answer, a long
// reply full of notices, and the date reader.

#include <benchmark/benchmark.h>

#include <string>

#include "core/whois/whois_client.hpp"

namespace {

using namespace domain_quorvel::whois;

const std::string NOTICE =
    "The data in this record is provided for information purposes only and does not "
    "guarantee its accuracy. By submitting a WHOIS query you agree to use this data only for "
    "lawful purposes and not to enable high volume, automated, electronic processes.\r\n";

std::string registered_reply() {
    std::string r =
        "   Domain Name: GOOGLE.COM\r\n"
        "   Registry Domain ID: 2138514_DOMAIN_COM-VRSN\r\n"
        "   Registrar WHOIS Server: whois.markmonitor.com\r\n"
        "   Registrar URL: http://www.markmonitor.com\r\n"
        "   Updated Date: 2019-09-09T15:39:04Z\r\n"
        "   Creation Date: 1997-09-15T04:00:00Z\r\n"
        "   Registry Expiry Date: 2028-09-14T04:00:00Z\r\n"
        "   Registrar: MarkMonitor Inc.\r\n"
        "   Registrar IANA ID: 292\r\n"
        "   Domain Status: clientDeleteProhibited https://icann.org/epp#clientDeleteProhibited\r\n"
        "   Domain Status: clientTransferProhibited "
        "https://icann.org/epp#clientTransferProhibited\r\n"
        "   Name Server: NS1.GOOGLE.COM\r\n"
        "   Name Server: NS2.GOOGLE.COM\r\n"
        "   Name Server: NS3.GOOGLE.COM\r\n"
        "   Name Server: NS4.GOOGLE.COM\r\n"
        "   DNSSEC: unsigned\r\n"
        ">>> Last update of whois database: 2024-01-01T00:00:00Z <<<\r\n\r\n";
    for (int i = 0; i < 12; ++i) r += NOTICE;
    return r;
}

void BM_ParseRegistered(benchmark::State& state) {
    const std::string reply = registered_reply();
    for (auto _ : state) {
        WhoisRecord r = parse_reply("google.com", reply, "whois.verisign-grs.com");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ParseRegistered);

void BM_ParseNotFound(benchmark::State& state) {
    std::string reply = "No match for \"EXAMPLE-FREE.COM\".\r\n";
    for (int i = 0; i < 12; ++i) reply += NOTICE;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(parse_reply("example-free.com", reply));
        } catch (const WhoisError& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_ParseNotFound);

// Replies are cut at 1 MiB; the reader should stay linear up to there.
void BM_ParseLongReply(benchmark::State& state) {
    std::string reply = registered_reply();
    while (reply.size() < static_cast<size_t>(state.range(0))) reply += NOTICE;
    for (auto _ : state) {
        WhoisRecord r = parse_reply("google.com", reply);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ParseLongReply)->Arg(64 << 10)->Arg(1 << 20);

// Hostile replies of the maximum size (1 MiB): the reader must stay linear whatever the
// server sends. Each kind repeats one troublesome line up to the size.
enum WorstCase : int64_t {
    SLASHED_LABELS,  // "a\t/\t/...: x": a label of many " / " parts
    NAME_SERVERS,    // a different name server on every line
    DATE_WORDS,      // a date field of "1 1 1 ...": a date looked for after every blank
    ONE_LINE,        // the whole reply on one line
};

std::string worst_case_reply(int64_t kind, size_t size) {
    std::string reply = "example.com\n";
    std::string line;
    for (size_t n = 0; reply.size() < size; ++n) {
        switch (kind) {
            case SLASHED_LABELS:
                line = "a";
                for (int k = 0; k < 29; ++k) line += "\t/";
                line += ": x\n";
                break;
            case NAME_SERVERS:
                line = "Name Server: ns" + std::to_string(n) + ".example.net\n";
                break;
            case DATE_WORDS:
                line = "Creation Date:";
                while (line.size() < 4000) line += " 1";
                line += '\n';
                break;
            default:
                line = "Domain Name: example.com / ";
                break;
        }
        reply += line;
    }
    reply.resize(size);
    return reply;
}

void BM_ParseWorstCase(benchmark::State& state) {
    const std::string reply = worst_case_reply(state.range(0), 1 << 20);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(parse_reply("example.com", reply));
        } catch (const WhoisError& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ParseWorstCase)
    ->ArgName("kind")
    ->Arg(SLASHED_LABELS)
    ->Arg(NAME_SERVERS)
    ->Arg(DATE_WORDS)
    ->Arg(ONE_LINE)
    ->Unit(benchmark::kMillisecond);

// One 74-byte line of the slashed kind: the unit of the first worst case.
void BM_ParseSlashedLabel(benchmark::State& state) {
    std::string reply = "example.com\na";
    for (int k = 0; k < 29; ++k) reply += "\t/";
    reply += ": x\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_reply("example.com", reply));
    }
}
BENCHMARK(BM_ParseSlashedLabel)->Unit(benchmark::kMillisecond);

void BM_ParseDate(benchmark::State& state) {
    const char* texts[] = {"2023-01-01T12:34:56.123Z", "01-Jan-2023", "Tue Feb 10 09:42:42 2004",
                           "before Aug-1996"};
    for (auto _ : state) {
        for (const char* t : texts) benchmark::DoNotOptimize(parse_date(t));
    }
}
BENCHMARK(BM_ParseDate);

}  // namespace

BENCHMARK_MAIN();
