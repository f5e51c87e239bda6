/*
 * Tests the registrar table and the free functions built on it: query-string encoding, choosing a
 * provider from an explicit key or the configured DOMAIN_PROVIDER, building purchase links with
 * affiliate tags, and TLD-based price estimates. Tests that change settings use a fixture that
 * initialises the configuration under a temporary home before and after each test. The tag for the
 * active registrar is read from an environment variable set with ScopedEnv.
 */
#include "core/purchase/providers.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
namespace purchase = domain_quorvel::purchase;
using dq_test::ScopedEnv;
using dq_test::TempDir;

namespace {

class ProvidersTest : public ::testing::Test {
protected:
    void SetUp() override { config::initialize_at(home_.path()); }
    void TearDown() override { config::initialize_at(home_.path()); }
    TempDir home_;
};

}  // namespace

TEST(QueryEncodingTest, EncodesLikeAQueryString) {
    struct Case {
        std::string in, out;
    };
    // Letters, digits and "~_.-" pass through, and a space becomes "+". Every other byte becomes
    // "%" plus two upper-case hex digits, including "/" and each byte of a multi-byte UTF-8
    // character.
    for (const auto& c : std::vector<Case>{
             {"example.com", "example.com"},
             {"a~b_c.d-e", "a~b_c.d-e"},
             {"my tag", "my+tag"},
             {"a/b", "a%2Fb"},
             {"café", "caf%C3%A9"},
             {"a&b=c?d#e+f%", "a%26b%3Dc%3Fd%23e%2Bf%25"},
             {"", ""},
         }) {
        EXPECT_EQ(purchase::quote_plus(c.in), c.out) << c.in;
    }
}

TEST(ProviderTableTest, TableAndDerivedListsKeepTheirOrder) {
    std::vector<std::string_view> keys;
    for (const auto& p : purchase::PROVIDERS) {
        keys.push_back(p.key);
        EXPECT_TRUE(p.search_url_template.starts_with("https://")) << p.key;
        // Each provider has either both an affiliate environment key and a parameter name, or
        // neither.
        EXPECT_EQ(p.affiliate_env_key.empty(), p.affiliate_param.empty()) << p.key;
    }
    EXPECT_EQ(keys,
              (std::vector<std::string_view>{"hostinger", "namecheap", "godaddy", "cloudflare",
                                             "porkbun", "google_domains", "dynadot"}));
    // PROVIDER_NAMES follows table order, so index 5 is the sixth row, google_domains.
    EXPECT_EQ(purchase::PROVIDER_NAMES[0], "Hostinger");
    EXPECT_EQ(purchase::PROVIDER_NAMES[5], "Google Domains (Squarespace)");
    EXPECT_EQ(purchase::PROVIDER_KEY_BY_NAME.at("GoDaddy"), "godaddy");
    EXPECT_EQ(purchase::PROVIDER_NAME_BY_KEY.at("dynadot"), "Dynadot");
    EXPECT_EQ(purchase::PROVIDER_KEY_BY_NAME.size(), 7u);
}

TEST_F(ProvidersTest, ChoosingTheRegistrar) {
    struct Case {
        std::string configured;
        std::optional<std::string_view> key;
        std::string_view expected;
    };
    // A non-empty key that names a provider wins. An empty or unknown key, or no key at all, falls
    // back to the configured registrar. An empty or unknown configured value falls back to
    // hostinger.
    for (const auto& c : std::vector<Case>{
             {"namecheap", std::nullopt, "namecheap"},
             {"nonexistent", std::nullopt, "hostinger"},
             {"namecheap", "dynadot", "dynadot"},
             {"godaddy", "", "godaddy"},
             {"godaddy", "nosuch", "godaddy"},
             {"", std::nullopt, "hostinger"},
         }) {
        config::settings().DOMAIN_PROVIDER = c.configured;
        EXPECT_EQ(purchase::get_provider(c.key).key, c.expected) << c.configured;
    }
}

TEST_F(ProvidersTest, PurchaseLinks) {
    auto link = [](std::string_view key, std::string_view tag) {
        return purchase::get_provider(key).get_purchase_link("example.com", tag);
    };
    struct Case {
        std::string_view key, tag, ending;
    };
    // Each provider uses its own tag parameter name. Cloudflare's link carries neither domain nor
    // tag, and porkbun's gets no tag even when one is given.
    for (const auto& c : std::vector<Case>{
             {"godaddy", "my tag", "/domainsearch/find?domainToCheck=example.com&isc=my+tag"},
             {"namecheap", "", "/domains/registration/results/?domain=example.com"},
             {"namecheap", "t1", "/domains/registration/results/?domain=example.com&aff=t1"},
             {"cloudflare", "", "/products/registrar/"},
             {"cloudflare", "t1", "/products/registrar/"},
             {"porkbun", "t1", "/checkout/search?q=example.com"},
             {"hostinger", "a/b", "/domain-name-search?domain=example.com&ref=a%2Fb"},
             {"dynadot", "x", "/domain/search?domain=example.com&drefid=x"},
             {"google_domains", "", "/?channel=bd&subchannel=google-domain&domain=example.com"},
         }) {
        EXPECT_TRUE(link(c.key, c.tag).ends_with(c.ending)) << link(c.key, c.tag);
    }
    // With no tag argument, porkbun's domain is encoded as quote_plus does: a space becomes "+"
    // and "/" becomes "%2F".
    EXPECT_EQ(purchase::get_provider("porkbun").get_purchase_link("a b/c"),
              "https://porkbun.com/checkout/search?q=a+b%2Fc");
    // A template without a "?" gets one before the tag.
    purchase::Provider bare{"x", "X", "https://x.example/search/{domain}", "X_TAG", "ref"};
    EXPECT_EQ(bare.get_purchase_link("a.com", "t"), "https://x.example/search/a.com?ref=t");
}

TEST_F(ProvidersTest, ActiveRegistrarLinkReadsTheTagNow) {
    config::settings().DOMAIN_PROVIDER = "namecheap";
    {
        ScopedEnv tag("NAMECHEAP_AFFILIATE_TAG", "nc tag");
        // The one-argument form uses the configured registrar and reads its tag variable at call
        // time, so setting or unsetting NAMECHEAP_AFFILIATE_TAG in each scope changes the very
        // next link.
        EXPECT_TRUE(purchase::get_purchase_link("example.com").ends_with("&aff=nc+tag"));
    }
    {
        ScopedEnv tag("NAMECHEAP_AFFILIATE_TAG", std::nullopt);
        EXPECT_TRUE(purchase::get_purchase_link("example.com").ends_with("?domain=example.com"));
    }
    ScopedEnv tag("DYNADOT_AFFILIATE_TAG", "d1");
    // A second argument picks the registrar, and that registrar's own variable supplies the tag.
    EXPECT_TRUE(purchase::get_purchase_link("example.com", "dynadot").ends_with("&drefid=d1"));
}

TEST_F(ProvidersTest, PriceEstimates) {
    struct Case {
        std::string domain;
        double registration, renew;
    };
    // The TLD is the text after the last dot, so sub.example.site is priced as "site". A name with
    // no dot, an unlisted TLD or an upper-case TLD gets the default 12.99 and 19.99.
    for (const auto& c : std::vector<Case>{
             {"example.ai", 69.99, 79.99},
             {"example.com", 9.99, 14.99},
             {"sub.example.site", 1.99, 34.99},
             {"example.biz", 12.99, 19.99},
             {"localhost", 12.99, 19.99},
             {"example.COM", 12.99, 19.99},  // the table is keyed by lower-case TLDs
         }) {
        // Both registrar keys must give the same figures for every case.
        for (auto key : {"hostinger", "cloudflare"}) {
            auto p = purchase::estimate_price(c.domain, key);
            EXPECT_EQ(p.registration, c.registration) << c.domain;
            EXPECT_EQ(p.renew, c.renew) << c.domain;
        }
    }
    // The estimate is the caller's own copy.
    auto p = purchase::estimate_price("example.com");
    p.registration = 1;
    EXPECT_NE(purchase::estimate_price("example.com").registration, p.registration);
}
