// Resolving brand look-alikes through DNS: which of them exist, where they point
// and whether they can receive mail.
//
// Each name is asked as --dns-first asks it: its NS records first, and only a name
// that has them (it is delegated) is asked for its addresses and mail exchangers.
// All names go through one c-ares channel, `max_in_flight` questions at a time; the
// questions a delegation leads to go out before further NS questions, so names are
// finished in about the order they were started.

#include <memory>
#include <stdexcept>

#include "core/checker/ns_lookup.hpp"
#include "core/foundation/config.hpp"
#include "core/generation/brand_monitor.hpp"

namespace domain_quorvel::generation {
namespace {

using checker::DnsQuestions;
using checker::RecordType;

// The name whose delegation decides whether `variant` exists. A subdomain split
// ("t.esla.com") exists once its registrable part ("esla.com", the name without
// the label the split made) is delegated; every other variant is asked itself.
std::string delegation_name(const BrandVariant& variant) {
    if (variant.family == "subdomain") {
        const auto dot = variant.domain.find('.');
        const auto rest = variant.domain.substr(dot + 1);
        if (dot != std::string::npos && rest.find('.') != std::string::npos) return rest;
    }
    return variant.domain;
}

// One variant on its way: its NS answer, then its three record answers.
struct Pending {
    std::size_t index = 0;
    VariantDns dns;
    std::vector<std::string> ipv6;
    int answers_left = 0;
};

}  // namespace

void resolve_variants(std::vector<BrandVariant>& variants, const ResolveOptions& options,
                      const CancelToken& stop) {
    if (variants.empty()) return;
    checker::NsLookupOptions lookup;
    lookup.server = options.server.empty() ? config::settings().DNS_SERVER : options.server;
    lookup.max_outstanding = options.max_in_flight;
    lookup.try_timeout = options.try_timeout;
    // Throws, naming DOMAIN_QUORVEL_DNS_SERVER, for a server that cannot be used.
    DnsQuestions questions(lookup);

    const std::size_t total = variants.size();
    std::size_t done = 0;
    auto finish = [&] {
        ++done;
        if (options.progress) options.progress(done, total);
    };
    auto record = [&](Pending& p) {
        if (--p.answers_left > 0) return;
        BrandVariant& v = variants[p.index];
        p.dns.a.insert(p.dns.a.end(), p.ipv6.begin(), p.ipv6.end());
        v.dns = std::move(p.dns);
        v.is_registered = true;  // DNS evidence that the name exists outweighs a WHOIS "available"
        v.source = "dns";
        finish();
    };

    // Asks for the records of one type of a delegated variant's whole name.
    auto ask_records = [&](Pending* p, RecordType type, std::vector<std::string>* into) {
        questions.ask(
            variants[p->index].domain, type,
            [&, p, type, into](const unsigned char* reply, std::size_t size, std::string_view) {
                *into = checker::read_records_reply(variants[p->index].domain, type, reply, size)
                            .records;
                record(*p);
            },
            true);
    };
    std::vector<std::unique_ptr<Pending>> pending;
    pending.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        Pending* p = pending.emplace_back(std::make_unique<Pending>()).get();
        p->index = i;
        const std::string asked = delegation_name(variants[i]);
        questions.ask(
            asked, RecordType::NS,
            [&, p, asked](const unsigned char* reply, std::size_t size, std::string_view) {
                const auto ns = checker::read_ns_reply(asked, reply, size);
                if (ns.verdict != checker::NsVerdict::Delegated) return finish();
                p->dns.ns = ns.name_servers;
                p->answers_left = 3;
                ask_records(p, RecordType::A, &p->dns.a);
                ask_records(p, RecordType::AAAA, &p->ipv6);
                ask_records(p, RecordType::MX, &p->dns.mx);
            });
    }
    questions.run(stop);
}

}  // namespace domain_quorvel::generation
