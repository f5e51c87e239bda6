// The terminal from scripts: --json on the lookup, valuation, history,
// suggestion and purchase commands, several names to `check`, `batch -`.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <functional>
#include <set>
#include <sstream>

#include "core/foundation/config.hpp"
#include "fakes/fake_llm_server.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/cli_runner.hpp"
#include "support/test_support.hpp"

namespace config = domain_quorvel::config;
using dq_fakes::FakeLlmServer;
using dq_test::contains;
using dq_test::TempDir;
using nlohmann::json;

namespace {

const char* REGISTERED =
    "Domain Name: EXAMPLE.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\r\n"
    "Name Server: A.IANA-SERVERS.NET\r\n"
    "DNSSEC: unsigned\r\n";

class Scripting : public ::testing::Test {
protected:
    void SetUp() override {
        config::initialize_at(home_.path());
        auto& s = config::settings();
        s.WHOIS_SERVER = whois_.address();
        s.RDAP_BOOTSTRAP_URL = rdap_.url();
        s.DNSBL_ZONES.clear();
        s.AI_PROVIDER = "claude";
        s.ANTHROPIC_API_KEY = "sk-ant-scripting-test";
        s.ANTHROPIC_BASE_URL = claude_.base_url();
        s.HOSTINGER_AFFILIATE_TAG.clear();
        s.HOSTINGER_SEARCH_URL = "https://www.hostinger.com/domain-name-search";
        whois_.set_default_reply("No match for domain.\r\n");
        whois_.reply("example.com", REGISTERED);
    }
    void TearDown() override { config::initialize_at(home_.path()); }

    static dq_test::CliRun run(const std::vector<std::string>& args, std::string input = {}) {
        return dq_test::run_cli(args, 100, std::move(input));
    }

    TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    FakeLlmServer claude_{FakeLlmServer::Vendor::Anthropic};
};

// The objects of a JSON-lines stream; fails the test on a line that is not one.
std::vector<json> json_lines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        json object = json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << line;
        lines.push_back(std::move(object));
    }
    return lines;
}

}  // namespace

TEST_F(Scripting, JsonIsOneDocumentWithTheRecordsFieldsAndNothingElse) {
    claude_.set_default(claude_.reply(
        R"([{"domain": "Example.com", "reasoning": "Taken."}, {"domain": "cloudpay.io", "reasoning": "Short."}])"));
    struct Case {
        std::vector<std::string> args;
        std::function<void(const json&)> expect;
        int status = 0;
    };
    const std::vector<Case> cases{
        {{"check", "example.com", "--json"},
         [](const json& d) {
             ASSERT_TRUE(d.is_object());
             EXPECT_EQ(d["domain"], "example.com");
             EXPECT_EQ(d["status"], "registered");
             EXPECT_EQ(d["registrar"], "Example Registrar, Inc.");
             EXPECT_EQ(d["creation_date"], "1995-08-14 04:00:00+00:00");
             EXPECT_EQ(d["name_servers"], json::array({"a.iana-servers.net"}));
             EXPECT_EQ(d["source"], "whois");
             EXPECT_FALSE(d.contains("raw_whois"));
         }},
        // Several names: an array in input order, a refused name in its place, and
        // a bare label with ".com" as a single name gets it.
        {{"check", "free.io", "--json", "exa_mple.com", "example"},
         [](const json& d) {
             ASSERT_TRUE(d.is_array());
             ASSERT_EQ(d.size(), 3u);
             EXPECT_EQ(d[0]["domain"], "free.io");
             EXPECT_EQ(d[0]["status"], "available");
             EXPECT_EQ(d[1]["domain"], "exa_mple.com");
             EXPECT_EQ(d[1]["status"], "error");
             EXPECT_EQ(d[1]["source"], "");
             EXPECT_TRUE(contains(d[1]["error_message"], "Not a valid domain name"));
             EXPECT_EQ(d[2]["domain"], "example.com");
             EXPECT_EQ(d[2]["status"], "registered");
         },
         1},  // a name was left without a verdict
        {{"check", "example", "-v", "--json"},
         [](const json& d) {
             ASSERT_TRUE(d.is_array());
             std::vector<std::string> names;
             for (const auto& r : d) names.push_back(r["domain"]);
             EXPECT_EQ(names, (std::vector<std::string>{"example.com", "example.ai", "example.net",
                                                        "example.org", "example.io"}));
         }},
        {{"estimate", "cloudpay", "--json"},
         [](const json& d) {
             EXPECT_EQ(d["domain"], "cloudpay.com");
             EXPECT_EQ(d["total_score"], 77.8);
             EXPECT_EQ(d["estimated_value_usd"], 4000.0);
             EXPECT_EQ(d["investment_rating"], 8);
             EXPECT_EQ(d["tld_score"], 100.0);
             EXPECT_EQ(d["breakdown"]["Keywords"], "80/100 - contains: cloud, pay");
             EXPECT_EQ(d["breakdown"].size(), 5u);
         }},
        {{"compare", "zzqxv.info,cloudpay.com", "--json"},
         [](const json& d) {
             ASSERT_EQ(d.size(), 2u);
             EXPECT_EQ(d[0]["domain"], "cloudpay.com");  // best first
             EXPECT_EQ(d[1]["domain"], "zzqxv.info");
             EXPECT_GT(d[0]["total_score"].get<double>(), d[1]["total_score"].get<double>());
         }},
        {{"history", "example.com", "--json"},
         [](const json& d) {
             EXPECT_EQ(d["domain"], "example.com");
             EXPECT_EQ(d["is_registered"], true);
             EXPECT_TRUE(d["age_days"].is_number_integer());
             EXPECT_EQ(d["dnssec"], "unsigned");
             EXPECT_EQ(d["blacklist"]["verdict"], "turned off");
             EXPECT_EQ(d["error_message"], "");
             EXPECT_FALSE(d.contains("raw_whois"));
         }},
        {{"history", "free.io", "--json"},
         [](const json& d) {
             EXPECT_EQ(d["is_registered"], false);
             EXPECT_TRUE(d["age_days"].is_null());
             EXPECT_EQ(d["error_message"], "Domain is not currently registered.");
         }},
        {{"buy", "example", "--json"},
         [](const json& d) {
             EXPECT_EQ(d["domain"], "example.com");
             EXPECT_EQ(d["tld"], ".com");
             EXPECT_EQ(d["is_available"], false);
             EXPECT_EQ(d["registrar"], "Hostinger");
             EXPECT_EQ(d["purchase_link"],
                       "https://www.hostinger.com/domain-name-search?domain=example.com");
             EXPECT_EQ(d["estimated_price"]["registration"], 9.99);
             EXPECT_EQ(d["estimated_price"]["renew"], 14.99);
             EXPECT_EQ(d["check"]["status"], "registered");
         }},
        {{"suggest", "cloud,pay", "--check", "--json"},
         [](const json& d) {
             ASSERT_TRUE(d.is_array());
             ASSERT_EQ(d.size(), 2u);
             std::map<std::string, json> by_name;
             for (const auto& s : d) by_name[s["domain"]] = s;
             EXPECT_EQ(by_name["example.com"]["is_available"], false);
             EXPECT_EQ(by_name["cloudpay.io"]["is_available"], true);
             EXPECT_EQ(by_name["cloudpay.io"]["reasoning"], "Short.");
             EXPECT_EQ(by_name["cloudpay.io"]["score"]["domain"], "cloudpay.io");
         }},
        {{"suggest", "cloud", "--json"},
         [](const json& d) {
             ASSERT_EQ(d.size(), 2u);
             EXPECT_TRUE(d[0]["is_available"].is_null());  // not looked up
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // parse refuses anything after the document but white space.
        const json document = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
        c.expect(document);
        // Progress and notices stay off standard output.
        EXPECT_FALSE(contains(r.out, "Checking")) << r.out;
    }
}

// Keys in alphabetical order in every object of `value`, at any depth.
void expect_keys_in_order(const nlohmann::ordered_json& value, const std::string& where) {
    if (value.is_object()) {
        std::string previous;
        for (auto it = value.begin(); it != value.end(); ++it) {
            EXPECT_LT(previous, it.key()) << where << " (after '" << previous << "')";
            previous = it.key();
            expect_keys_in_order(it.value(), where + "." + it.key());
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            expect_keys_in_order(value[i], where + "[" + std::to_string(i) + "]");
        }
    }
}

TEST_F(Scripting, EveryJsonDocumentHasItsKeysInAlphabeticalOrder) {
    claude_.set_default(claude_.reply(R"([{"domain": "cloudpay.io", "reasoning": "Short."}])"));
    const std::string list =
        home_.write("names.txt", "example.com\ncloudpay.io\nfree.io\n").string();
    ASSERT_EQ(run({"watchlist", "add", "example.com", "--tags", "seo"}).status, 0);
    const std::vector<std::vector<std::string>> commands{
        {"check", "example.com"},
        {"check", "example.com", "free.io"},
        {"check", "example", "-v"},
        {"batch", list},  // one object per line
        {"estimate", "cloudpay.com"},
        {"compare", "cloudpay.com,free.io"},
        {"history", "example.com"},
        {"suggest", "cloud", "--check"},
        {"buy", "example.com"},
        {"appraise", list},
        {"appraise", list, "--top", "1", "-o", (home_ / "ranked.csv").string()},
        {"flip", "example.com", "--price", "100"},
        {"brand", "acme"},
        {"generate", "cloud,pay"},
        {"watchlist", "update", "example.com", "--notes", "n"},
        {"watchlist", "refresh", "--all"},
        {"watchlist", "list"},
        {"watchlist", "stats"},
        {"watchlist", "expiring"},
    };
    for (auto args : commands) {
        args.push_back("--json");
        const std::string where = fmt::format("{}", fmt::join(args, " "));
        auto r = run(args);
        EXPECT_EQ(r.status, 0) << where << "\n" << r.err;
        if (args[0] == "batch") {
            std::istringstream lines(r.out);
            for (std::string line; std::getline(lines, line);) {
                expect_keys_in_order(nlohmann::ordered_json::parse(line), where);
            }
        } else {
            const auto document = nlohmann::ordered_json::parse(r.out, nullptr, false);
            ASSERT_FALSE(document.is_discarded()) << where << "\n" << r.out;
            expect_keys_in_order(document, where);
        }
    }
}

TEST_F(Scripting, JsonFailuresSayWhyOnStandardErrorWithTheUsualStatus) {
    claude_.set_default(claude_.error(401, "authentication_error", "invalid x-api-key"));
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    for (const auto& c : std::vector<Case>{
             {{"check", "exa_mple.com", "--json"}, "", "Not a valid domain name: exa_mple.com"},
             {{"check", "a_b", "x.com", "-v", "--json"}, "", "Not a valid domain name: a_b"},
             {{"batch", (home_ / "missing.txt").string(), "--json"}, "", "File not found"},
             {{"batch", "-", "--json"}, "# nothing here\n\n", "No domains found on standard input."},
             {{"estimate", "exa_mple.com", "--json"}, "", "Not a valid domain name"},
             {{"compare", "a.com", "--json"}, "", "Please provide at least 2 domains to compare."},
             {{"compare", "a.com,b_c.com", "--json"}, "", "Not a valid domain name: b_c.com"},
             {{"history", "exa_mple.com", "--json"}, "", "Not a valid domain name"},
             {{"buy", "exa_mple.com", "--json"}, "", "Not a valid domain name"},
             {{"suggest", " , ", "--json"}, "", "Please provide at least one keyword."},
             {{"suggest", "ai", "--json"}, "", "AI suggestion failed"},
         }) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto r = run(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    EXPECT_EQ(whois_.query_count(), 0u);  // refused names cost no lookup
}

TEST_F(Scripting, BatchJsonStreamsOneLinePerNameFromStandardInput) {
    auto r = run({"batch", "-", "--json"},
                 "# my list\n\nexample.com\n  https://Free.io/  \nbad_name.com\nexample.com\n");
    EXPECT_EQ(r.status, 1) << r.err;  // the refused name has no verdict
    EXPECT_EQ(r.err, "");
    const auto lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;  // the repeated name is looked up once
    // A refused name is known before any lookup, so its line comes first.
    EXPECT_EQ(lines[0]["domain"], "bad_name.com");
    EXPECT_EQ(lines[0]["status"], "error");
    std::multiset<std::string> looked_up;
    for (size_t i = 1; i < lines.size(); ++i) {
        looked_up.insert(lines[i]["domain"].get<std::string>() + " " +
                         lines[i]["status"].get<std::string>());
    }
    EXPECT_EQ(looked_up,
              (std::multiset<std::string>{"example.com registered", "free.io available"}));
    EXPECT_EQ(whois_.query_count(), 2u);
}

TEST_F(Scripting, BatchDashReadsStandardInputAsItReadsAFile) {
    auto r = run({"batch", "-"}, "\xEF\xBB\xBF# list\n\nexample.com\r\n  https://example.io/  \n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Batch checking 2 domains...")) << r.out;
    EXPECT_TRUE(contains(r.out, "│ 1    │ example.com")) << r.out;
    EXPECT_TRUE(contains(r.out, "│ 2    │ example.io")) << r.out;
    EXPECT_TRUE(contains(r.out, "Results: 1 available, 1 taken")) << r.out;

    auto not_text = run({"batch", "-"}, "example.com\n\xFF\xFE\n");
    EXPECT_EQ(not_text.status, 1);
    EXPECT_TRUE(contains(not_text.out, "Cannot read '-': it is not UTF-8 text")) << not_text.out;
    EXPECT_FALSE(contains(not_text.err, "Unhandled")) << not_text.err;
    EXPECT_EQ(whois_.query_count(), 2u);
}

TEST_F(Scripting, CheckWithSeveralNamesPrintsOneTable) {
    auto r = run({"check", "example.com", "free.io", "exa_mple.com", "fresh"});
    EXPECT_EQ(r.status, 1) << r.err;  // one name could not be checked
    EXPECT_TRUE(contains(r.out, "Checking 4 domains...")) << r.out;
    for (const char* row : {"│ example.com  │ REGISTERED │ Example Registrar, Inc.",
                            "│ free.io      │ AVAILABLE  │ -", "│ exa_mple.com │   ERROR    │ Not a valid domain name",
                            "│ fresh.com    │ AVAILABLE  │"}) {
        EXPECT_TRUE(contains(r.out, row)) << row << "\n" << r.out;
    }
    EXPECT_LT(r.out.find("example.com"), r.out.find("free.io"));  // input order
    EXPECT_LT(r.out.find("exa_mple.com"), r.out.find("fresh.com"));
    EXPECT_TRUE(contains(r.out, "Results: 2 available, 1 taken, 1 could not be checked")) << r.out;
    EXPECT_FALSE(contains(r.out, "No TLD specified"));
    EXPECT_EQ(whois_.query_count(), 3u);  // the refused name costs no lookup

    // --variants checks the variants of each name, in one table.
    auto variants = run({"check", "example", "fresh.net", "--variants"});
    EXPECT_EQ(variants.status, 0) << variants.err;
    EXPECT_TRUE(contains(variants.out, "Checking variants for: example, fresh.net")) << variants.out;
    for (const char* name : {"example.io", "fresh.com", "fresh.io"}) {
        EXPECT_TRUE(contains(variants.out, std::string("│ ") + name + " ")) << name;
    }
    EXPECT_EQ(whois_.query_count(), 13u);
}
