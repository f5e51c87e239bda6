#include "core/foundation/platform/sockets.hpp"

#include <gtest/gtest.h>

namespace platform = domain_quorvel::platform;

// Numeric addresses never reach a name server, so these stay on this machine.
TEST(SocketLookup, GivesIpv4OctetsInWrittenOrderAndNoneForIpv6) {
    auto v4 = platform::lookup_host("192.0.2.7", std::nullopt, platform::AddressFamily::Ipv4);
    ASSERT_FALSE(v4.error) << v4.error->message;
    ASSERT_EQ(v4.addresses.size(), 1u);
    EXPECT_EQ(v4.addresses[0].ipv4(), (std::array<std::uint8_t, 4>{192, 0, 2, 7}));

    auto v6 = platform::lookup_host("::1", 43, platform::AddressFamily::Any);
    ASSERT_FALSE(v6.error) << v6.error->message;
    ASSERT_EQ(v6.addresses.size(), 1u);
    EXPECT_FALSE(v6.addresses[0].ipv4());
}
