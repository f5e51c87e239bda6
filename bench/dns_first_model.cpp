// A batch of N names through the real checker (real DNS and WHOIS queries to the
// servers in DOMAIN_QUORVEL_DNS_SERVER and DOMAIN_QUORVEL_WHOIS_SERVER, the real
// rate limits), with a clock that records the rate limiter's waits instead of
// sleeping through them. The wall time of the same batch in real time is then
// the measured time plus the recorded waits.
//
//   dq_dns_first_model NAMES DELEGATED_PERCENT [--dns-first] [--real]
//
// Names "takenN.com" (DELEGATED_PERCENT of them, spread evenly) and "freeN.com".
// --real waits for real instead (for a small run that checks the model).
// Prints one line: key=value pairs.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/checker/checker.hpp"
#include "core/foundation/config.hpp"
#include "fakes/no_wait_clock.hpp"  // records the waits instead of sleeping
#include "model_names.hpp"

using namespace domain_quorvel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NAMES DELEGATED_PERCENT [--dns-first] [--real]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const int percent = std::atoi(argv[2]);
    bool dns_first = false, real = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        dns_first = dns_first || a == "--dns-first";
        real = real || a == "--real";
    }
    config::initialize();

    const auto [names, delegated] = model_names(count, percent, {"com"});

    auto clock = std::make_shared<dq_fakes::NoWaitClock>();
    checker::CheckerOptions options;
    options.dns_first = dns_first;
    if (!real) options.clock = clock;
    checker::DomainChecker checker(options);

    const auto start = std::chrono::steady_clock::now();
    int by_dns = 0, errors = 0;
    for (const auto& r : checker.check_batch(names)) {
        by_dns += r.source == "dns";
        errors += r.status == checker::DomainStatus::ERROR || !r.checked;
    }
    const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double waits = real ? 0.0 : clock->waited_seconds();
    std::printf("names=%d delegated=%d dns_first=%d mode=%s answered_by_dns=%d whois_lookups=%d errors=%d "
                "measured_s=%.3f recorded_waits_s=%.3f wall_s=%.3f floor_s=%.1f\n",
                count, delegated, dns_first ? 1 : 0, real ? "real" : "model", by_dns, count - by_dns, errors,
                measured, waits, measured + waits,
                checker::batch_minimum_seconds(static_cast<size_t>(count - by_dns)));
    return 0;
}
