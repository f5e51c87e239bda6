/*
 * Tests the DNS blacklist helpers. parse_ipv4 reads a strict dotted quad, and
 * classify_dnsbl_answer sorts a parsed address into Listed, Refused or Foreign. The process-wide
 * default resolver can be replaced by a fake and then restored to a SystemResolver.
 */
#include "core/intelligence/dns_resolver.hpp"

#include <gtest/gtest.h>

#include "intelligence/intelligence_fakes.hpp"

namespace intel = domain_quorvel::intelligence;

TEST(DnsblAnswer, ListingRefusalAndForeignAddresses) {
    using A = intel::DnsblAnswer;
    struct Case {
        const char* address;
        A meaning;
    };
    // Addresses in 127.x.x.x mean Listed, except those in 127.255.255.x, which mean Refused. An
    // address outside 127 is Foreign, even 0.0.0.0.
    for (const auto& c : std::vector<Case>{
             {"127.0.0.2", A::Listed},
             {"127.0.1.2", A::Listed},
             {"127.255.254.1", A::Listed},
             {"127.255.255.252", A::Refused},
             {"127.255.255.254", A::Refused},
             {"127.255.255.0", A::Refused},
             {"126.0.0.2", A::Foreign},
             {"128.0.0.2", A::Foreign},
             {"203.0.113.9", A::Foreign},
             {"0.0.0.0", A::Foreign},
         }) {
        EXPECT_EQ(intel::classify_dnsbl_answer(intel::parse_ipv4(c.address)), c.meaning)
            << c.address;
    }
}

TEST(Ipv4Address, ParsesDottedQuadsOnly) {
    EXPECT_EQ(intel::parse_ipv4("127.0.1.2").to_string(), "127.0.1.2");
    EXPECT_EQ(intel::parse_ipv4("255.255.255.255").octets[3], 255);
    // Rejected inputs include: too few or too many parts, a value above 255, a non-digit, an empty
    // part, a trailing blank and a leading-zero part such as 0001.
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "256.0.0.1", "1.2.3.x", "1..2.3", "1.2.3.4 ", "0001.2.3.4"}) {
        EXPECT_THROW(intel::parse_ipv4(bad), std::invalid_argument) << bad;
    }
}

TEST(DefaultResolver, CanBeReplacedAndRestored) {
    auto fake = std::make_shared<dq_intel_test::FakeResolver>();
    intel::set_default_resolver(fake);
    EXPECT_EQ(intel::default_resolver().get(), fake.get());
    // Passing nullptr restores a SystemResolver instead of leaving no default.
    intel::set_default_resolver(nullptr);
    auto system = intel::default_resolver();
    EXPECT_NE(system.get(), fake.get());
    EXPECT_NE(dynamic_cast<const intel::SystemResolver*>(system.get()), nullptr);
}
