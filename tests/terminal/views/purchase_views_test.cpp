/*
 * Checks the purchase card printed for a domain. The card is bordered and comes after a blank
 * line. It holds the domain, its TLD, an availability line for each of three states, estimated
 * registration and renewal prices, and a search link. On a colour console, the link must be a
 * terminal hyperlink. Each test runs with config set to a fresh temporary home.
 */
#include "terminal/views/purchase_views.hpp"

#include <gtest/gtest.h>

#include "core/foundation/config.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace purchase = domain_quorvel::purchase;
using dq_test::CaptureConsole;
using dq_test::contains;
using dq_test::TempDir;
using purchase::HostingerIntegration;

namespace {

class PurchaseViewTest : public ::testing::Test {
protected:
    void SetUp() override { config::initialize_at(home_.path()); }
    void TearDown() override { config::initialize_at(home_.path()); }
    TempDir home_;
};

}  // namespace

TEST_F(PurchaseViewTest, PurchaseCardShowsStatusPricesAndLink) {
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
        // Availability true, false and unknown choose the three status lines; the rest of the card
        // is expected to be the same in each case.
        purchase::print_purchase_card(HostingerIntegration(""), "example.com", c.available, out.console());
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

TEST_F(PurchaseViewTest, PurchaseLinkIsATerminalHyperlink) {
    CaptureConsole out(120, true);
    purchase::print_purchase_card(HostingerIntegration(""), "[b]x.com", true, out.console());
    // In the link, the name's square brackets are percent-encoded as %5B and %5D while the card
    // text keeps them. The OSC 8 sequence, ESC ] 8 ;; then the URL then ESC \, opens the
    // hyperlink.
    const std::string link = "https://www.hostinger.com/domain-name-search?domain=%5Bb%5Dx.com";
    EXPECT_TRUE(contains(out.text(), "\x1b]8;;" + link + "\x1b\\")) << out.text();
    EXPECT_TRUE(contains(out.text(), "[b]x.com"));  // a name from outside prints as typed
}
