// `brand`, `expired` and `generate` run in-process against loopback fakes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/config.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "fakes/no_wait_clock.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"
#include "terminal/finding_commands.hpp"
#include "terminal/menu.hpp"

namespace config = domain_quorvel::config;
namespace commands = domain_quorvel::cli::commands;
using dq_test::contains;
using nlohmann::json;

namespace {

const char* REGISTERED =
    "Domain Name: TESLA.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1992-11-04T05:00:00Z\r\n"
    "Registry Expiry Date: 2030-11-03T05:00:00Z\r\n";

std::string listing_row(const std::string& name) {
    return "<tr><td class=\"field_domain\"><a href=\"/goto/" + name + "\">" + name + "</a></td></tr>\n";
}

std::string listing(const std::vector<std::string>& names) {
    std::string page = "<html><table>";
    for (const auto& n : names) page += listing_row(n);
    return page + "</table></html>";
}

class FindingCommands : public ::testing::Test {
protected:
    void SetUp() override {
        config::initialize_at(home_.path());
        auto& s = config::settings();
        s.WHOIS_SERVER = whois_.address();
        s.RDAP_BOOTSTRAP_URL = rdap_.url();
        s.EXPIRED_URL = web_.url();
        whois_.set_default_reply("No match for domain.\r\n");
        // The look-ups wait for the rate limit without minutes going by.
        commands::set_lookup_clock(std::make_shared<dq_fakes::NoWaitClock>());
    }
    void TearDown() override {
        commands::set_lookup_clock(nullptr);
        config::initialize_at(home_.path());
    }

    // --json output: exactly one document on standard output.
    json document(const std::vector<std::string>& args, int expected_status = 0) {
        auto r = dq_test::run_cli(args);
        EXPECT_EQ(r.status, expected_status) << r.err;
        return json::parse(r.out);
    }

    dq_test::TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    dq_fakes::FakeWebServer web_;
};

struct Case {
    std::vector<std::string> args;
    int status;
    std::string shown;  // in standard output or standard error
};

void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        auto r = dq_test::run_cli(c.args, 200);  // wide enough that no message wraps
        const std::string where = fmt::format("{}", fmt::join(c.args, " "));
        EXPECT_EQ(r.status, c.status) << where << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.out + r.err, c.shown)) << where << "\n" << r.out << r.err;
    }
}

}  // namespace

// ---- brand ----------------------------------------------------------------------

TEST_F(FindingCommands, BrandListsVariantsAndRefusesBadInput) {
    expect_cases({
        {{"brand", "tesla"}, 0, "Found 210 variants"},
        {{"brand", " Tes la "}, 0, "Monitoring brand: tesla"},  // as the monitor takes it
        {{"brand", "tesla.com"}, 1, "Not a brand name: tesla.com (give the name without a TLD, such as tesla)"},
        {{"brand", "https://www.tesla.com/"}, 1, "Not a brand name: https://www.tesla.com/"},
        {{"brand", std::string(64, 'a')}, 1, "label longer than 63 characters"},
        {{"brand", "tesla", "--tlds", ".com, io,,"}, 0, "Found 90 variants"},
        {{"brand", "tesla", "--tlds", " , "}, 2, "Invalid value for '--tlds': no TLD given."},
        {{"brand", "tesla", "--tlds", ".com,c_m"}, 2, "'c_m' is not a TLD."},
        {{"brand", "tesla", "--tlds", "https://x.com/"}, 2, "is not a TLD."},
        {{"brand", "  "}, 1, "Enter a brand name."},
        {{"brand", "tes\x1bla"}, 1, "Not a brand name: tes\\x1bla (contains a control character)"},
        {{"brand", "te$la"}, 1, "Not a brand name: te$la ("},
        {{"brand"}, 2, "Missing argument 'BRAND'."},
    });
    // Without --check nothing is looked up.
    EXPECT_EQ(whois_.query_count(), 0u);
}

TEST_F(FindingCommands, BrandTableOfTheDefaultTldsWithoutLookups) {
    auto r = dq_test::run_cli({"brand", "tesla", "--tlds", "io"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "tesla.com")) << r.out;  // the TLD swaps, whatever was asked
    EXPECT_TRUE(contains(r.out, "t3sla.io"));
    EXPECT_FALSE(contains(r.out, "t3sla.com"));
    EXPECT_TRUE(contains(r.out, "Unchecked"));
    EXPECT_FALSE(contains(r.out, "REGISTERED"));
    auto doc = document({"brand", "tesla", "--json"});
    EXPECT_EQ(doc["brand"], "tesla");
    EXPECT_EQ(doc["tlds"], json({".com", ".net", ".org", ".io", ".co"}));
    EXPECT_EQ(doc["checked"], false);
    ASSERT_EQ(doc["variants"].size(), 210u);
    EXPECT_EQ(doc["variants"][0]["domain"], "tesla.com");
    EXPECT_EQ(doc["variants"][0]["variant_type"], "tld");
    EXPECT_EQ(doc["variants"][0]["similarity_score"], 90.0);
    EXPECT_TRUE(doc["variants"][0]["is_registered"].is_null());
    EXPECT_TRUE(doc["variants"][0]["lookup"].is_null());
}

// The 30 closest are looked up: registered first, then unchecked, then free;
// the most similar first within each group.
TEST_F(FindingCommands, BrandCheckOrdersByThreat) {
    whois_.reply("tesla.com", REGISTERED);
    whois_.reply("ttesla.net", REGISTERED);

    auto doc = document({"brand", "tesla", "--check", "--json"});
    EXPECT_EQ(whois_.query_count(), 30u);
    EXPECT_EQ(doc["checked"], true);
    const json& v = doc["variants"];
    ASSERT_EQ(v.size(), 210u);
    EXPECT_EQ(v[0]["domain"], "tesla.com");
    EXPECT_EQ(v[0]["is_registered"], true);
    EXPECT_EQ(v[0]["lookup"]["status"], "registered");
    EXPECT_EQ(v[0]["lookup"]["registrar"], "Example Registrar, Inc.");
    EXPECT_EQ(v[0]["lookup"]["source"], "whois");
    EXPECT_EQ(v[1]["domain"], "ttesla.net");  // 83.3, after the 90 of tesla.com
    // Then the 180 never looked up, then the 28 free ones, each group most similar first.
    int group_of_previous = 0;
    double previous_similarity = 101.0;
    size_t unchecked = 0;
    for (const auto& row : v) {
        const int group = row["is_registered"].is_null() ? 1 : row["is_registered"].get<bool>() ? 0 : 2;
        EXPECT_EQ(row["lookup"].is_null(), group == 1) << row;
        if (group == 1) ++unchecked;
        ASSERT_GE(group, group_of_previous) << row;
        if (group == group_of_previous) {
            EXPECT_LE(row["similarity_score"].get<double>(), previous_similarity) << row;
        }
        group_of_previous = group;
        previous_similarity = row["similarity_score"];
    }
    EXPECT_EQ(unchecked, 180u);
    EXPECT_EQ(v[2 + 180]["domain"], "tesla.net");
    EXPECT_EQ(v[2 + 180]["lookup"]["status"], "available");

    // The table says the same, and why the run waited (the limit allows 10 a minute).
    auto r = dq_test::run_cli({"brand", "tesla", "--check"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Found 210 variants: 2 registered, 28 available, 180 unchecked")) << r.out;
    EXPECT_TRUE(contains(r.out, "About 2 min left: registries allow 10 WHOIS lookups a minute")) << r.out;
    EXPECT_LT(r.out.find("tesla.com"), r.out.find("ttesla.net"));
    EXPECT_LT(r.out.find("ttesla.net"), r.out.find("Unchecked"));
    EXPECT_LT(r.out.find("Unchecked"), r.out.find("AVAILABLE"));

    // With --json that note goes to standard error.
    auto quiet = dq_test::run_cli({"brand", "tesla", "--check", "--json"});
    EXPECT_TRUE(contains(quiet.err, "About 2 min left")) << quiet.err;
    EXPECT_TRUE(json::accept(quiet.out)) << quiet.out;
}

TEST_F(FindingCommands, BrandCheckStoppedByCtrlCSaysHowManyWereNotChecked) {
    // Ctrl-C (as the signal handler delivers it) comes with the fifth lookup; the
    // lookups that were answered before the stop took hold vary.
    std::atomic<bool> taken{false};
    std::atomic<size_t> before{0};
    whois_.on_query([&](const std::string&, size_t number) {
        if (number == before + 5) taken = domain_quorvel::cli::interruption::deliver();
    });
    for (const bool as_json : {false, true}) {
        std::vector<std::string> args{"brand", "tesla", "--check"};
        if (as_json) args.push_back("--json");
        before = whois_.query_count();
        taken = false;
        auto r = dq_test::run_cli(args);
        EXPECT_TRUE(taken);
        if (r.status == 0 && as_json) {
            // On a loaded machine the last lookups can all be answered before the
            // stop is seen (it is polled); then the run is simply complete.
            int looked_up = 0;
            const json doc = json::parse(r.out);
            for (const auto& v : doc["variants"]) looked_up += v["lookup"].is_null() ? 0 : 1;
            EXPECT_EQ(looked_up, 30) << r.err;
            continue;
        }
        if (r.status == 0 && contains(r.out, "210 variants: ") && !contains(r.out, "Interrupted")) {
            EXPECT_TRUE(contains(r.out, "180 unchecked")) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        // The same line as `batch`, counting the closest 30 that were not looked up.
        const std::string& said = as_json ? r.err : r.out;
        const auto at = said.find("Interrupted: ");
        ASSERT_NE(at, std::string::npos) << said;
        int skipped = 0;
        char rest[32] = {};
        ASSERT_EQ(std::sscanf(said.c_str() + at, "Interrupted: %d %31[^\n]", &skipped, rest), 2);
        EXPECT_EQ(std::string(rest), "domains not checked.") << said;
        EXPECT_TRUE(skipped >= 1 && skipped <= 26) << said;
        if (as_json) {
            int looked_up = 0;
            const json doc = json::parse(r.out);
            for (const auto& v : doc["variants"]) looked_up += v["lookup"].is_null() ? 0 : 1;
            EXPECT_EQ(looked_up + skipped, 30) << said;
        } else {
            EXPECT_TRUE(contains(r.out, fmt::format("{} unchecked", 180 + skipped))) << r.out;
        }
    }
}

// ---- expired --------------------------------------------------------------------

TEST_F(FindingCommands, ExpiredListsTheListingFilteredAndScored) {
    web_.set("/domain-name-search/", {200, listing({"clouddata.io", "cloudy.com", "example.org", "mycloud.net"})});
    expect_cases({
        {{"expired", "cloud"}, 0, "3 domains found"},
        {{"expired", "cloud", "--tld", "io,.NET"}, 0, "2 domains found"},
        {{"expired", "cloud", "--min-score", "100"}, 0, "No expired domains found"},
        {{"expired", "cloud", "--min-score", "101"}, 2, "101 is not in the range 0<=x<=100."},
        {{"expired", "cloud", "--min-score", "high"}, 2, "'high' is not a valid integer."},
        {{"expired", "cloud", "--tld", "c m"}, 2, "'c m' is not a TLD."},
        {{"expired", " , "}, 1, "Please provide at least one keyword."},
    });
    auto r = dq_test::run_cli({"expired", "cloud,data", "--tld", ".io"});
    EXPECT_TRUE(contains(r.out, "clouddata.io")) << r.out;
    EXPECT_TRUE(contains(r.out, "expireddomains.net"));
    EXPECT_FALSE(contains(r.out, "cloudy.com"));
    const auto asked = web_.requests();
    ASSERT_GE(asked.size(), 2u);  // one page per keyword
    EXPECT_EQ(asked[asked.size() - 2].param("q"), "cloud");
    EXPECT_EQ(asked.back().param("q"), "data");

    auto doc = document({"expired", "cloud", "--tld", ".com,.io", "--json"});
    EXPECT_EQ(doc["keywords"], json({"cloud"}));
    EXPECT_EQ(doc["tlds"], json({".com", ".io"}));
    EXPECT_EQ(doc["min_score"], 0);
    ASSERT_EQ(doc["domains"].size(), 2u);
    const json& first = doc["domains"][0];
    EXPECT_EQ(first["domain"], "clouddata.io");  // listing order
    EXPECT_EQ(first["tld"], ".io");
    EXPECT_EQ(first["length"], 9);
    EXPECT_EQ(first["source"], "expireddomains.net");
    EXPECT_GT(first["estimated_value"].get<double>(), 0.0);
    EXPECT_GT(first["score"].get<double>(), 0.0);
    for (const char* field : {"drop_date", "domain_age", "backlinks"}) EXPECT_TRUE(first.contains(field)) << field;
}

TEST_F(FindingCommands, ExpiredFailsWhenTheListingCannotBeRead) {
    web_.set("/domain-name-search/", {503, ""});
    expect_cases({{{"expired", "cloud"}, 1, "Could not read the expired-name listing: HTTP 503"}});
    auto r = dq_test::run_cli({"expired", "cloud", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "HTTP 503")) << r.err;

    config::settings().EXPIRED_URL = "http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    expect_cases({{{"expired", "cloud"}, 1, "Could not read the expired-name listing: "}});
}

// ---- generate -------------------------------------------------------------------

TEST_F(FindingCommands, GenerateStylesAndErrors) {
    expect_cases({
        {{"generate", "cloud,data", "--style", "portmanteau", "--tlds", "com,io"}, 0, "Generated 18 domains"},
        {{"generate", "cloud", "--style", "prefix_suffix"}, 0, "Generated 20 domains"},
        {{"generate", "cloud", "-s", "compound"}, 0, "compound names need at least two keywords"},
        {{"generate", "cloud", "--style", "portmanteau"}, 0, "showing phonetic names instead"},
        {{"generate", "cloud"}, 0, "Generating phonetic names for: cloud"},
        {{"generate", "cloud", "--style", "fancy"},
         2,
         "'fancy' is not one of 'phonetic', 'portmanteau', 'prefix_suffix', 'compound'."},
        {{"generate", " , "}, 1, "Please provide at least one keyword."},
        {{"generate", "my cloud"}, 1, "Not a valid keyword: my cloud"},
        {{"generate", "cloud", "--tlds", ""}, 2, "Invalid value for '--tlds': no TLD given."},
    });
}

TEST_F(FindingCommands, GenerateRanksByScore) {
    auto r = dq_test::run_cli({"generate", "cloud,data", "--style", "portmanteau", "--tlds", "com,io"});
    ASSERT_EQ(r.status, 0);
    EXPECT_LT(r.out.find("cloudata.com"), r.out.find("cloudata.io")) << r.out;

    auto doc = document({"generate", "Cloud,data", "--style", "compound", "--tlds", ".io,.com", "--json"});
    EXPECT_EQ(doc["keywords"], json({"cloud", "data"}));
    EXPECT_EQ(doc["style"], "compound");
    EXPECT_EQ(doc["tlds"], json({".io", ".com"}));
    const json& names = doc["domains"];
    ASSERT_EQ(names.size(), 4u);  // two pairs, two TLDs
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i]["method"], "compound");
        EXPECT_GT(names[i]["estimated_value"].get<double>(), 0.0);
        EXPECT_GE(names[i]["investment_rating"].get<int>(), 1);
        if (i > 0) {
            EXPECT_LE(names[i]["score"].get<double>(), names[i - 1]["score"].get<double>());
        }
    }

    auto phonetic = document({"generate", "anything", "--json"});
    EXPECT_EQ(phonetic["tlds"], json({".com"}));
    ASSERT_FALSE(phonetic["domains"].empty());
    for (const auto& n : phonetic["domains"]) {
        EXPECT_EQ(n["method"], "phonetic");
        EXPECT_EQ(n["domain"].get<std::string>().size(), 10u) << n;  // six letters and ".com"
    }
}
