// Resolving brand look-alikes through DNS against the loopback DNS fake.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "core/foundation/config.hpp"
#include "core/generation/brand_monitor.hpp"
#include "fakes/fake_dns_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/test_support.hpp"

using namespace domain_quorvel;
using domain_quorvel::generation::BrandVariant;
using domain_quorvel::generation::resolve_variants;
using domain_quorvel::generation::ResolveOptions;
using domain_quorvel::generation::VariantDns;
using dq_fakes::FakeDnsServer;
using Mode = dq_fakes::FakeDnsServer::Mode;

namespace {

// Leaves is_registered, source and dns unset, so a test can tell which fields resolve_variants
// wrote. The fixed score and family let expect_same show that those fields are untouched.
BrandVariant variant(std::string domain, std::string family = "omission") {
    BrandVariant v;
    v.domain = std::move(domain);
    v.variant_type = "typo";
    v.similarity_score = 80.0;
    v.family = std::move(family);
    return v;
}

// Record lists are compared element by element, so the order and case of the resolved names are
// part of what is checked.
void expect_same(const BrandVariant& got, const BrandVariant& want) {
    EXPECT_EQ(got.domain, want.domain);
    EXPECT_EQ(got.is_registered, want.is_registered) << want.domain;
    EXPECT_EQ(got.source, want.source) << want.domain;
    EXPECT_EQ(got.family, want.family) << want.domain;
    EXPECT_EQ(got.similarity_score, want.similarity_score) << want.domain;
    // An assert rather than an expect, so the dereferences below run only when both sides hold
    // records.
    ASSERT_EQ(got.dns.has_value(), want.dns.has_value()) << want.domain;
    if (!want.dns) return;
    EXPECT_EQ(got.dns->ns, want.dns->ns) << want.domain;
    EXPECT_EQ(got.dns->a, want.dns->a) << want.domain;
    EXPECT_EQ(got.dns->mx, want.dns->mx) << want.domain;
}

class VariantDnsTest : public ::testing::Test {
protected:
    // Points every resolution at the in-process fake, so no real DNS is queried.
    ResolveOptions options(std::size_t in_flight = 64) {
        ResolveOptions o;
        o.server = dns_.address();
        o.max_in_flight = in_flight;
        o.try_timeout = std::chrono::milliseconds(50);  // the silent name gives up after 150 ms
        return o;
    }

    FakeDnsServer dns_;
};

}  // namespace

TEST_F(VariantDnsTest, ExactlyTheDelegatedVariantsAreMarkedWithTheirRecords) {
    std::vector<BrandVariant> list;
    std::vector<BrandVariant> expected;
    // Stores the variant as given in the list to resolve, and records the expected outcome. A
    // variant with records becomes registered with source "dns"; one without records must come
    // back unchanged.
    const auto add = [&](BrandVariant v, std::optional<VariantDns> dns = std::nullopt) {
        list.push_back(v);
        if (dns) {
            v.dns = std::move(dns);
            v.is_registered = true;
            v.source = "dns";
        }
        expected.push_back(std::move(v));
    };
    // Delegated, with every kind of record, some kinds, or none at all.
    dns_.delegate("tesla.net", {"ns1.host.net", "NS2.Host.net"},
                  {"192.0.2.10", "2001:db8::a", "192.0.2.11"},
                  {{20, "mx2.tesla.net"}, {10, "MX1.tesla.net"}});
    // The expected NS and MX names are lowercased, and MX hosts lose their preferences. IPv4 and
    // IPv6 answers share one address list in sorted order.
    add(variant("tesla.net", "tld-swap"), VariantDns{{"ns1.host.net", "ns2.host.net"},
                                                     {"192.0.2.10", "192.0.2.11", "2001:db8::a"},
                                                     {"mx1.tesla.net", "mx2.tesla.net"}});
    dns_.delegate("tesia.com", {"ns.parking.net"}, {"203.0.113.5"});
    add(variant("tesia.com", "homoglyph"), VariantDns{{"ns.parking.net"}, {"203.0.113.5"}, {}});
    // Delegated with only an MX record, so the expected address list is empty while the mail list
    // is filled.
    dns_.delegate("teslla.com", {"ns.mail-only.net"}, {}, {{5, "inbound.mail-only.net"}});
    add(variant("teslla.com", "repetition"),
        VariantDns{{"ns.mail-only.net"}, {}, {"inbound.mail-only.net"}});
    dns_.delegate("tsela.com", {"ns.bare.net"});
    add(variant("tsela.com", "transposition"), VariantDns{{"ns.bare.net"}, {}, {}});
    // WHOIS said free, DNS finds it delegated: it exists.
    dns_.delegate("tesl.com", {"ns.host.net"}, {"192.0.2.99"});
    // A DNS delegation overrides an earlier WHOIS answer of "free", and the source becomes "dns".
    BrandVariant whois_free = variant("tesl.com");
    whois_free.is_registered = false;
    whois_free.source = "whois";
    add(whois_free, VariantDns{{"ns.host.net"}, {"192.0.2.99"}, {}});
    // A subdomain split exists when its registrable part is delegated; its
    // addresses are those of the whole name.
    dns_.delegate("esla.com", {"ns1.esla-dns.net"}, {"192.0.2.1"}, {{10, "mx.esla.com"}});
    // The A record is set on the full subdomain name, while the delegation and its MX belong to
    // the registrable name. So the expected MX list for the subdomain is empty.
    dns_.set_records("t.esla.com", {"198.51.100.7"});
    add(variant("t.esla.com", "subdomain"), VariantDns{{"ns1.esla-dns.net"}, {"198.51.100.7"}, {}});
    add(variant("te.sla.com", "subdomain"));  // sla.com is not delegated
    // NXDOMAIN for most; WHOIS's "registered" stays when DNS knows nothing.
    BrandVariant whois_taken = variant("tezla.com", "replacement");
    whois_taken.is_registered = true;
    whois_taken.source = "whois";
    add(whois_taken);
    // These names get no answer from the fake beyond NXDOMAIN, so each must stay exactly as built.
    for (int i = 0; i < 36; ++i) add(variant("tesla" + std::to_string(i) + ".com", "addition"));
    // A referral, a server failure, an empty answer and a silent server are each treated like "not
    // found", not as errors, and the variant is left alone.
    dns_.answer("tesla-app.com", Mode::Referral);
    add(variant("tesla-app.com", "suffix"));
    dns_.answer("teslaa.com", Mode::ServFail);
    add(variant("teslaa.com", "repetition"));
    dns_.answer("tessla.com", Mode::NoData);
    add(variant("tessla.com", "insertion"));
    dns_.answer("tdsla.com", Mode::Silent);
    add(variant("tdsla.com", "replacement"));

    std::vector<std::pair<size_t, size_t>> progress;
    auto o = options();
    o.progress = [&](size_t done, size_t total) { progress.emplace_back(done, total); };
    // An empty token means the run cannot be cancelled.
    resolve_variants(list, o, {});

    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i) expect_same(list[i], expected[i]);
    // Progress is reported once per variant, failures included, with done counting 1, 2, … n in
    // list order and total always n.
    ASSERT_EQ(progress.size(), list.size());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i], std::make_pair(i + 1, list.size()));
    }
    // Every name is asked for its delegation once (the subdomain split for its
    // registrable part); only delegated ones for their records.
    std::map<std::string, int> asked;
    // The fake logs each question as "TYPE name", so counting entries shows how often each was
    // asked.
    for (const auto& q : dns_.typed_queries()) ++asked[q];
    EXPECT_EQ(asked["NS esla.com"], 1);
    EXPECT_EQ(asked["NS t.esla.com"], 0);
    EXPECT_EQ(asked["A t.esla.com"], 1);
    EXPECT_EQ(asked["MX t.esla.com"], 1);
    EXPECT_EQ(asked["AAAA tesla.net"], 1);
    int record_questions = 0;
    for (const auto& [q, n] : asked) {
        if (q.rfind("NS ", 0) != 0) record_questions += n;
    }
    // Six variants are delegated, and each gets an A, an AAAA and an MX question: 6 × 3 = 18
    // questions that are not NS lookups.
    EXPECT_EQ(record_questions, 6 * 3);
}

TEST_F(VariantDnsTest, WithOneInFlightEachNameIsFinishedBeforeTheNextIsAsked) {
    dns_.delegate("a.com", {"ns.a.com"}, {"192.0.2.1"});
    dns_.delegate("c.com", {"ns.c.com"});
    std::vector<BrandVariant> list = {variant("a.com"), variant("b.com"), variant("c.com")};
    resolve_variants(list, options(1), {});
    // With one name in flight, the order is strict: NS first, then A, AAAA and MX only if the name
    // is delegated, and only then the next name.
    EXPECT_EQ(dns_.typed_queries(),
              (std::vector<std::string>{"NS a.com", "A a.com", "AAAA a.com", "MX a.com", "NS b.com",
                                        "NS c.com", "A c.com", "AAAA c.com", "MX c.com"}));
    EXPECT_TRUE(list[0].dns && list[2].dns);
    EXPECT_FALSE(list[1].dns);
}

TEST_F(VariantDnsTest, CancellingKeepsTheNamesResolvedSoFar) {
    std::vector<BrandVariant> list;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "name" + std::to_string(i) + ".com";
        dns_.delegate(name, {"ns.host.net"});
        list.push_back(variant(name));
    }
    CancelSource stop;
    auto o = options(1);
    o.progress = [&](size_t done, size_t) {
        // Stop is requested from inside the progress callback after the fourth name completes, so
        // resolution throws Cancelled instead of returning.
        if (done == 4) stop.request_stop();
    };
    EXPECT_THROW(resolve_variants(list, o, stop.get_token()), Cancelled);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].is_registered.has_value(), i < 4) << list[i].domain;
        EXPECT_EQ(list[i].dns.has_value(), i < 4) << list[i].domain;
    }
    // Four finished names at four questions each, plus at most the NS question already sent for
    // the fifth name.
    EXPECT_LE(dns_.typed_queries().size(), 4u * 4 + 1);
}

TEST_F(VariantDnsTest, TheServerComesFromTheOptionsElseTheSetting) {
    dq_test::TempDir home;
    // The variable must be set before initialize_at reads the settings. An empty server in the
    // options then falls back to this setting.
    dq_test::ScopedEnv env("DOMAIN_QUORVEL_DNS_SERVER", dns_.address());
    config::initialize_at(home.path());
    dns_.delegate("taken.com", {"ns.host.net"});
    std::vector<BrandVariant> list = {variant("taken.com")};
    auto o = options();
    o.server.clear();
    resolve_variants(list, o, {});
    EXPECT_EQ(list[0].source, "dns");

    // A server that cannot be used is an error that names the setting; one that
    // is not there leaves every variant as it was.
    for (const std::string server : {"127.0.0.1:abc", "127.0.0.1:70000", "[::1", "127.0.0.1:"}) {
        o.server = server;
        try {
            resolve_variants(list, o, {});
            ADD_FAILURE() << server << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("DOMAIN_QUORVEL_DNS_SERVER"), std::string::npos)
                << e.what();
        }
    }
    // A well-formed address where nothing listens is not an error: resolution finishes and every
    // variant stays unregistered.
    o.server = "127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    std::vector<BrandVariant> untouched = {variant("taken.com"), variant("other.com")};
    resolve_variants(untouched, o, {});
    for (const auto& v : untouched) EXPECT_FALSE(v.is_registered.has_value()) << v.domain;
}
