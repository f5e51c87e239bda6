/*
 * Tests the Hostinger purchase link and price estimate against the configured search URL and
 * affiliate tag. The configuration is initialised under a temporary home before and after each
 * test.
 */
#include "core/purchase/hostinger.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace purchase = domain_quorvel::purchase;
using dq_test::TempDir;
using purchase::HostingerIntegration;

namespace {

class HostingerTest : public ::testing::Test {
protected:
    void SetUp() override { config::initialize_at(home_.path()); }
    void TearDown() override { config::initialize_at(home_.path()); }
    TempDir home_;
};

using dq_test::contains;

}  // namespace

TEST_F(HostingerTest, LinksCarryTheTagOfTheConfigurationOrTheArgument) {
    auto& s = config::settings();
    s.HOSTINGER_SEARCH_URL = "https://www.hostinger.com/domain-name-search";
    s.HOSTINGER_AFFILIATE_TAG = "conf tag";
    // Without an argument the tag comes from the configuration, and a tag given to the constructor
    // takes its place. Spaces in both the domain and the tag are encoded as "+".
    EXPECT_EQ(HostingerIntegration().get_purchase_link("example.com"),
              "https://www.hostinger.com/domain-name-search?domain=example.com&ref=conf+tag");
    EXPECT_EQ(HostingerIntegration("mine").get_purchase_link("a b.com"),
              "https://www.hostinger.com/domain-name-search?domain=a+b.com&ref=mine");
    s.HOSTINGER_AFFILIATE_TAG.clear();
    HostingerIntegration untagged;
    // With an empty configured tag and no argument, the ref parameter is left off entirely, not
    // sent empty.
    EXPECT_EQ(untagged.get_purchase_link("example.com"),
              "https://www.hostinger.com/domain-name-search?domain=example.com");
    // Same link as the registrar table's Hostinger row.
    EXPECT_EQ(untagged.get_purchase_link("x.io"),
              purchase::get_provider("hostinger").get_purchase_link("x.io"));
    EXPECT_EQ(untagged.estimate_price("x.io").registration, 39.99);
}
