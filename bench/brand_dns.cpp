// Resolving N brand look-alikes through DNS, as `brand --dns` does, against the
// server in DOMAIN_QUORVEL_DNS_SERVER (the loopback bench/dns_server.py).
//
//   dq_brand_dns NAMES DELEGATED_PERCENT [MAX_IN_FLIGHT]
//
// Names "takenN.com" (DELEGATED_PERCENT of them, spread evenly: delegated, with an
// address, and a mail exchanger for every other one) and "freeN.com" (NXDOMAIN).
// Prints one line of key=value pairs; exits 1 when not exactly the delegated
// names were found.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/foundation/config.hpp"
#include "core/generation/brand_monitor.hpp"
#include "model_names.hpp"

using namespace domain_quorvel;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NAMES DELEGATED_PERCENT [MAX_IN_FLIGHT]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const int percent = std::atoi(argv[2]);
    config::initialize();
    const auto [names, delegated] = model_names(count, percent, {"com"});
    std::vector<generation::BrandVariant> variants;
    for (const auto& n : names) {
        generation::BrandVariant v;
        v.domain = n;
        v.family = "addition";
        variants.push_back(std::move(v));
    }
    generation::ResolveOptions options;
    if (argc > 3) options.max_in_flight = static_cast<std::size_t>(std::atoi(argv[3]));

    const auto start = std::chrono::steady_clock::now();
    generation::resolve_variants(variants, options, {});
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int resolved = 0, with_address = 0, with_mail = 0;
    for (const auto& v : variants) {
        if (!v.dns) continue;
        ++resolved;
        with_address += !v.dns->a.empty();
        with_mail += !v.dns->mx.empty();
    }
    std::printf(
        "names=%d delegated=%d in_flight=%zu resolved=%d with_address=%d with_mx=%d wall_s=%.3f\n",
        count, delegated, options.max_in_flight, resolved, with_address, with_mail, wall);
    return resolved == delegated && with_address == delegated ? 0 : 1;
}
