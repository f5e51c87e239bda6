// A batch of N names spread evenly over .com .io .ai .net .org through the real
// checker: real DNS and WHOIS queries to the servers that the environment names
// (DOMAIN_QUORVEL_WHOIS_SERVERS per TLD, or DOMAIN_QUORVEL_WHOIS_SERVER for all,
// DOMAIN_QUORVEL_DNS_SERVER), the real rate limits, and a clock that records the
// limiters' waits instead of sleeping through them. The wall time of the same
// batch in real time is the measured time plus the recorded waits.
//
//   dq_server_pace_model NAMES DELEGATED_PERCENT [--dns-first]
//
// Names "takenN.TLD" (DELEGATED_PERCENT of them, spread evenly) and "freeN.TLD",
// each kind taking the TLDs in turn, so that the names DNS does not answer are
// spread over the five TLDs as well. floor_s: what the WHOIS rate limits need for
// all names (without DNS).
// Each lookup's start is recorded by server on the model clock, and every
// server's busiest 60-second window is counted: the check passes when no WHOIS
// server was asked more than its limit within any window.
// Prints one line: key=value pairs.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/checker/checker.hpp"
#include "core/foundation/config.hpp"
#include "fakes/no_wait_clock.hpp"  // records the waits instead of sleeping
#include "model_names.hpp"

using namespace domain_quorvel;

namespace {

constexpr std::array<const char*, 5> TLDS = {"com", "io", "ai", "net", "org"};

// The most starts within any window of `window` seconds.
size_t busiest_window(std::vector<double> starts, double window) {
    std::sort(starts.begin(), starts.end());
    size_t most = 0;
    for (size_t first = 0, last = 0; last < starts.size(); ++last) {
        while (starts[last] - starts[first] >= window) ++first;
        most = std::max(most, last - first + 1);
    }
    return most;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NAMES DELEGATED_PERCENT [--dns-first]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const int percent = std::atoi(argv[2]);
    bool dns_first = false;
    for (int i = 3; i < argc; ++i) dns_first = dns_first || std::string(argv[i]) == "--dns-first";
    config::initialize();

    const auto [names, delegated] = model_names(count, percent, {TLDS.begin(), TLDS.end()});

    auto clock = std::make_shared<dq_fakes::NoWaitClock>();
    const auto origin = clock->now();
    std::map<std::string, std::vector<double>> starts;  // by server
    checker::CheckerOptions options;
    options.dns_first = dns_first;
    options.clock = clock;
    options.on_lookup_start = [&](const std::string& server, WaitClock::time_point at) {
        starts[server].push_back(std::chrono::duration<double>(at - origin).count());
    };
    checker::DomainChecker checker(options);
    const auto start = std::chrono::steady_clock::now();
    int by_dns = 0, errors = 0;
    std::vector<std::string> asked;  // the names that WHOIS was asked about
    for (const auto& r : checker.check_batch(names)) {
        by_dns += r.source == "dns";
        errors += r.status == checker::DomainStatus::ERROR || !r.checked;
        if (r.source != "dns") asked.push_back(r.domain);
    }
    const double measured =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double waits = clock->waited_seconds();
    const double floor_s = checker::batch_minimum_seconds(checker.whois_load(asked));

    size_t busiest = 0;
    bool within = true;
    for (const auto& [server, times] : starts) {
        const bool rdap = checker.rdap_limiters().count(server) > 0;
        const size_t most =
            busiest_window(times, rdap ? config::RDAP_RATE_WINDOW : config::WHOIS_RATE_WINDOW);
        if (!rdap) busiest = std::max(busiest, most);
        within = within && most <= static_cast<size_t>(rdap ? config::RDAP_RATE_LIMIT
                                                            : config::WHOIS_RATE_LIMIT);
    }
    std::printf(
        "names=%d delegated=%d dns_first=%d servers=%zu answered_by_dns=%d whois_lookups=%d "
        "errors=%d "
        "measured_s=%.3f recorded_waits_s=%.3f wall_s=%.3f floor_s=%.1f busiest_minute=%zu "
        "check=%s\n",
        count, delegated, dns_first ? 1 : 0, checker.whois_limiters().size(), by_dns,
        count - by_dns, errors, measured, waits, measured + waits, floor_s, busiest,
        within ? "PASS" : "FAIL");
    return within ? 0 : 1;
}
