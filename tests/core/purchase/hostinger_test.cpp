#include "core/purchase/hostinger.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace purchase = domain_quorvel::purchase;
using dq_test::CaptureConsole;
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
    EXPECT_EQ(HostingerIntegration().get_purchase_link("example.com"),
              "https://www.hostinger.com/domain-name-search?domain=example.com&ref=conf+tag");
    EXPECT_EQ(HostingerIntegration("mine").get_purchase_link("a b.com"),
              "https://www.hostinger.com/domain-name-search?domain=a+b.com&ref=mine");
    s.HOSTINGER_AFFILIATE_TAG.clear();
    HostingerIntegration untagged;
    EXPECT_EQ(untagged.get_purchase_link("example.com"),
              "https://www.hostinger.com/domain-name-search?domain=example.com");
    // Same link as the registrar table's Hostinger row.
    EXPECT_EQ(untagged.get_purchase_link("x.io"),
              purchase::get_provider("hostinger").get_purchase_link("x.io"));
    EXPECT_EQ(untagged.estimate_price("x.io").registration, 39.99);
}

TEST_F(HostingerTest, PurchaseCardShowsStatusPricesAndLink) {
    struct Case {
        std::optional<bool> available;
        std::string status;
    };
    for (const auto& c : std::vector<Case>{
             {true, "AVAILABLE - Ready to register!"},
             {false, "TAKEN - Already registered. You may try to acquire it from the current"},
             {std::nullopt, "Status not checked"},
         }) {
        CaptureConsole out(120);
        HostingerIntegration("").print_purchase_card("example.com", c.available, out.console());
        const std::string& t = out.text();
        EXPECT_TRUE(t.starts_with("\n╭")) << t;
        EXPECT_TRUE(contains(t, "Hostinger Purchase Info"));
        EXPECT_TRUE(contains(t, "Domain:  example.com"));
        EXPECT_TRUE(contains(t, "TLD:     .com"));
        EXPECT_TRUE(contains(t, "Status:  " + c.status)) << t;
        EXPECT_TRUE(contains(t, "Estimated Pricing:"));
        EXPECT_TRUE(contains(t, "  Registration: $9.99 /yr"));
        EXPECT_TRUE(contains(t, "  Renewal:      $14.99 /yr"));
        EXPECT_TRUE(contains(t, "Purchase Link:"));
        EXPECT_TRUE(
            contains(t, "    https://www.hostinger.com/domain-name-search?domain=example.com"))
            << t;
    }
}

TEST_F(HostingerTest, PurchaseLinkIsATerminalHyperlink) {
    CaptureConsole out(120, true);
    HostingerIntegration("").print_purchase_card("[b]x.com", true, out.console());
    const std::string link = "https://www.hostinger.com/domain-name-search?domain=%5Bb%5Dx.com";
    EXPECT_TRUE(contains(out.text(), "\x1b]8;;" + link + "\x1b\\")) << out.text();
    EXPECT_TRUE(contains(out.text(), "[b]x.com"));  // a name from outside prints as typed
}

TEST_F(HostingerTest, PriceTable) {
    CaptureConsole out(200);
    HostingerIntegration("").print_price_table({"example.com", "example.biz", "localhost"},
                                               out.console());
    const std::string& t = out.text();
    EXPECT_TRUE(contains(t, "Price Estimates"));
    for (const char* h : {"Domain", "TLD", "Register", "Renew", "Purchase Link"}) {
        EXPECT_TRUE(contains(t, h)) << h;
    }
    EXPECT_TRUE(contains(t, "$12.99"));
    EXPECT_TRUE(contains(t, "$19.99"));
    // The first 60 characters of the link, then "..." even when nothing was cut.
    EXPECT_TRUE(contains(t, "https://www.hostinger.com/domain-name-search?domain=example...."))
        << t;
    EXPECT_TRUE(contains(t, "https://www.hostinger.com/domain-name-search?domain=localhos..."))
        << t;
}
