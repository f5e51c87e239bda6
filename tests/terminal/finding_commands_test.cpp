// `brand`, `expired` and `generate` run in-process against loopback fakes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/foundation/config.hpp"
#include "core/generation/brand_monitor.hpp"
#include "fakes/fake_dns_server.hpp"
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

// A WHOIS reply with a registrar and dates; names given this reply read as registered, every other
// name gets the fixture's no-match default.
const char* REGISTERED =
    "Domain Name: TESLA.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1992-11-04T05:00:00Z\r\n"
    "Registry Expiry Date: 2030-11-03T05:00:00Z\r\n";

// One listing row as the expired command reads it: the name appears both in the link and as its
// text.
std::string listing_row(const std::string& name) {
    return "<tr><td class=\"field_domain\"><a href=\"/goto/" + name + "\">" + name + "</a></td></tr>\n";
}

// The names go into the page in the order given, which is the order the expired test expects back.
std::string listing(const std::vector<std::string>& names) {
    std::string page = "<html><table>";
    for (const auto& n : names) page += listing_row(n);
    return page + "</table></html>";
}

// Unlike the DNS-first fixture, the fake addresses go straight into the settings object after the
// configuration is initialized, so they apply to in-process runs.
class FindingCommands : public ::testing::Test {
protected:
    void SetUp() override {
        config::initialize_at(home_.path());
        auto& s = config::settings();
        s.WHOIS_SERVER = whois_.address();
        s.RDAP_BOOTSTRAP_URL = rdap_.url();
        s.EXPIRED_URL = web_.url();
        s.DNS_SERVER = dns_.address();
        whois_.set_default_reply("No match for domain.\r\n");
        // The look-ups wait for the rate limit without minutes going by.
        commands::set_lookup_clock(std::make_shared<dq_fakes::NoWaitClock>());
    }
    // The injected clock is removed so no later test inherits it, and the configuration is
    // initialized again at the home.
    void TearDown() override {
        commands::set_lookup_clock(nullptr);
        config::initialize_at(home_.path());
    }

    // --json output: exactly one document on standard output.
    json document(const std::vector<std::string>& args, int expected_status = 0) {
        // json::parse throws on anything after the first document, so an extra line on standard
        // output fails the test rather than passing silently.
        auto r = dq_test::run_cli(args);
        // A non-throwing check, so the parse still runs and standard error is shown with the
        // failure.
        EXPECT_EQ(r.status, expected_status) << r.err;
        return json::parse(r.out);
    }

    dq_test::TempDir home_;
    dq_fakes::FakeWhoisServer whois_;
    dq_fakes::FakeRdapServer rdap_;
    dq_fakes::FakeWebServer web_;
    dq_fakes::FakeDnsServer dns_;
};

// One command line, the status it must end with and a fragment it must print.
struct Case {
    std::vector<std::string> args;
    int status;
    std::string shown;  // in standard output or standard error
};

// Each case runs as its own process-style CLI call; the joined arguments label any failure so the
// failing case can be found in the list.
void expect_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        auto r = dq_test::run_cli(c.args, 200);  // wide enough that no message wraps
        const std::string where = fmt::format("{}", fmt::join(c.args, " "));
        EXPECT_EQ(r.status, c.status) << where << "\n" << r.out << r.err;
        EXPECT_TRUE(contains(r.out + r.err, c.shown)) << where << "\n" << r.out << r.err;
    }
}

// The table row that holds `name`, or "" when none does.
std::string row_of(const std::string& out, const std::string& name) {
    const auto at = out.find("│ " + name + " ");
    if (at == std::string::npos) return {};
    const auto start = out.rfind('\n', at) + 1;
    return out.substr(start, out.find('\n', at) - start);
}

}  // namespace

// ---- brand ----------------------------------------------------------------------

TEST_F(FindingCommands, BrandListsVariantsAndRefusesBadInput) {
    // Status 2 goes with option-parsing messages (Invalid value, not a TLD, Missing argument) and
    // 1 with names the command itself refuses; ".com, io,," leaves two TLDs after empty entries
    // go, hence 90 variants against the 210 of the default five.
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
    // Only io is asked, yet the output still carries a .com row, while a homoglyph row appears
    // under io and not under .com.
    auto r = dq_test::run_cli({"brand", "tesla", "--tlds", "io"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "tesla.com")) << r.out;  // the TLD swaps, whatever was asked
    EXPECT_TRUE(contains(r.out, "t3sla.io"));
    EXPECT_FALSE(contains(r.out, "t3sla.com"));
    EXPECT_TRUE(contains(r.out, "Unchecked"));
    EXPECT_FALSE(contains(r.out, "REGISTERED"));
    auto doc = document({"brand", "tesla", "--json"});
    EXPECT_EQ(doc["brand"], "tesla");
    // With no --tlds the five default TLDs are used, in this order.
    EXPECT_EQ(doc["tlds"], json({".com", ".net", ".org", ".io", ".co"}));
    EXPECT_EQ(doc["checked"], false);
    ASSERT_EQ(doc["variants"].size(), 210u);
    EXPECT_EQ(doc["variants"][0]["domain"], "tesla.com");
    EXPECT_EQ(doc["variants"][0]["variant_type"], "tld");
    EXPECT_EQ(doc["variants"][0]["similarity_score"], 90.0);
    // Without --check the registration and lookup fields are null rather than false.
    EXPECT_TRUE(doc["variants"][0]["is_registered"].is_null());
    EXPECT_TRUE(doc["variants"][0]["lookup"].is_null());
}

// The 30 closest are looked up: registered first, then unchecked, then free;
// the most similar first within each group.
TEST_F(FindingCommands, BrandCheckOrdersByThreat) {
    // Only these two names are registered in WHOIS; every other looked-up name gets the no-match
    // default and counts as available.
    whois_.reply("tesla.com", REGISTERED);
    whois_.reply("ttesla.net", REGISTERED);

    auto doc = document({"brand", "tesla", "--check", "--json"});
    // Of the 210 variants, only the 30 closest are looked up.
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
    // Starts above every score so the first row always passes the within-group check.
    double previous_similarity = 101.0;
    size_t unchecked = 0;
    for (const auto& row : v) {
        // Registered maps to 0, never looked up (null) to 1 and free to 2, so sorting by threat
        // means the group number never goes down along the list.
        const int group = row["is_registered"].is_null() ? 1 : row["is_registered"].get<bool>() ? 0 : 2;
        EXPECT_EQ(row["lookup"].is_null(), group == 1) << row;
        if (group == 1) ++unchecked;
        ASSERT_GE(group, group_of_previous) << row;
        // Scores are compared only inside one group; at a group change the score may rise again.
        if (group == group_of_previous) {
            EXPECT_LE(row["similarity_score"].get<double>(), previous_similarity) << row;
        }
        group_of_previous = group;
        previous_similarity = row["similarity_score"];
    }
    // 210 variants minus the 30 looked up leaves 180.
    EXPECT_EQ(unchecked, 180u);
    // Index 182 is the first free row: 2 registered plus 180 unchecked come before it, and
    // tesla.net is the most similar of the free names.
    EXPECT_EQ(v[2 + 180]["domain"], "tesla.net");
    EXPECT_EQ(v[2 + 180]["lookup"]["status"], "available");

    // The table says the same, and why the run waited (the limit allows 10 a minute).
    auto r = dq_test::run_cli({"brand", "tesla", "--check"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Found 210 variants: 2 registered, 28 available, 180 unchecked")) << r.out;
    // The NoWaitClock set in SetUp lets the run pass its rate-limit waits at once, yet the
    // estimate based on 10 lookups a minute is still printed.
    EXPECT_TRUE(contains(r.out, "About 2 min left: registries allow 10 WHOIS lookups a minute")) << r.out;
    EXPECT_LT(r.out.find("tesla.com"), r.out.find("ttesla.net"));
    EXPECT_LT(r.out.find("ttesla.net"), r.out.find("Unchecked"));
    EXPECT_LT(r.out.find("Unchecked"), r.out.find("AVAILABLE"));

    // With --json that note goes to standard error.
    auto quiet = dq_test::run_cli({"brand", "tesla", "--check", "--json"});
    EXPECT_TRUE(contains(quiet.err, "About 2 min left")) << quiet.err;
    // The note on standard error leaves standard output a single valid document.
    EXPECT_TRUE(json::accept(quiet.out)) << quiet.out;
}

TEST_F(FindingCommands, BrandCheckStoppedByCtrlCSaysHowManyWereNotChecked) {
    // Ctrl-C (as the signal handler delivers it) comes with the fifth lookup; the
    // lookups that were answered before the stop took hold vary.
    std::atomic<bool> taken{false};
    // query_count keeps growing across both runs of the loop, so the trigger is counted from the
    // queries made before each run.
    std::atomic<size_t> before{0};
    whois_.on_query([&](const std::string&, size_t number) {
        // deliver's result is kept so the test can check the interruption was actually handed
        // over.
        if (number == before + 5) taken = domain_quorvel::cli::interruption::deliver();
    });
    for (const bool as_json : {false, true}) {
        std::vector<std::string> args{"brand", "tesla", "--check"};
        if (as_json) args.push_back("--json");
        before = whois_.query_count();
        taken = false;
        auto r = dq_test::run_cli(args);
        EXPECT_TRUE(taken);
        // If every lookup finished before the polled stop was seen, the run is complete: all 30
        // looked up and status 0.
        if (r.status == 0 && as_json) {
            // On a loaded machine the last lookups can all be answered before the
            // stop is seen (it is polled); then the run is simply complete.
            int looked_up = 0;
            const json doc = json::parse(r.out);
            for (const auto& v : doc["variants"]) looked_up += v["lookup"].is_null() ? 0 : 1;
            EXPECT_EQ(looked_up, 30) << r.err;
            continue;
        }
        // The same complete outcome for the table: 180 unchecked and no Interrupted line.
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
        // %31[^\n] reads the rest of the line into the 32-byte buffer, leaving room for the
        // terminator.
        ASSERT_EQ(std::sscanf(said.c_str() + at, "Interrupted: %d %31[^\n]", &skipped, rest), 2);
        EXPECT_EQ(std::string(rest), skipped == 1 ? "domain not checked." : "domains not checked.") << said;
        // The stop comes with the fifth lookup, so at least four were answered: at most 30 - 4 =
        // 26 skipped, and at least 1 since the run was interrupted.
        EXPECT_TRUE(skipped >= 1 && skipped <= 26) << said;
        if (as_json) {
            int looked_up = 0;
            const json doc = json::parse(r.out);
            for (const auto& v : doc["variants"]) looked_up += v["lookup"].is_null() ? 0 : 1;
            // Every one of the closest 30 is either looked up or counted as skipped.
            EXPECT_EQ(looked_up + skipped, 30) << said;
        } else {
            // The table's unchecked count is the 180 never planned plus those the stop cut off.
            EXPECT_TRUE(contains(r.out, fmt::format("{} unchecked", 180 + skipped))) << r.out;
        }
    }
}

// ---- brand: the wide scan, DNS and the export --------------------------------------

TEST_F(FindingCommands, BrandOptionsRefuseBadInput) {
    // The words file holds a blank line, a comment and an entry with a space; the run using it
    // with --json ends with status 1 and names the file.
    const auto words = home_.write("words.txt", "shop\n\n# a comment\nfree gift\n");
    const std::string missing = (home_ / "none.txt").string();
    expect_cases({
        {{"brand", "tesla", "--export", "pdf"},
         2,
         "Invalid value for '--export' / '-e': 'pdf' is not 'csv'."},
        {{"brand", "tesla", "--registered-only"}, 2, "'--registered-only' needs --dns or --check"},
        {{"brand", "tesla", "--dictionary", missing}, 1, "Cannot use the dictionary: " + missing},
        {{"brand", "tesla", "--dictionary", words.string(), "--json"}, 1, words.string()},
        // A Cyrillic "е" among Latin letters: a look-alike itself, not a brand.
        {{"brand", "t\xd0\xb5sla"}, 1, "Not a brand name: t\xd0\xb5sla ("},
    });
    // None of these runs asked for --dns, and none reached DNS.
    EXPECT_EQ(dns_.queries().size(), 0u);
}

// The wide scan lists the monitor's own variants first, then every other family;
// a dictionary (which implies the wide scan) adds its words around the brand.
TEST_F(FindingCommands, BrandWideListsEveryFamily) {
    // Zebra is capitalized here and appears lowercased in the domains below; the comment line adds
    // no word.
    const auto words = home_.write("words.txt", "# words around the brand\nZebra\nkiwi\n");
    const json plain = document({"brand", "tesla", "--tlds", ".com", "--json"});
    EXPECT_EQ(plain["wide"], false);
    const json doc =
        document({"brand", "tesla", "--tlds", ".com", "--dictionary", words.string(), "--json"});
    EXPECT_EQ(doc["wide"], true);
    EXPECT_EQ(doc["resolved"], false);
    const json& v = doc["variants"];
    // The wide scan with a dictionary lists more than five times as many rows as the plain run.
    ASSERT_GT(v.size(), 5 * plain["variants"].size());
    // The wide list begins with exactly the plain run's rows, in the same order.
    for (size_t i = 0; i < plain["variants"].size(); ++i) {
        ASSERT_EQ(v[i]["domain"], plain["variants"][i]["domain"]) << i;  // the monitor's own first
    }
    std::set<std::string> families, domains;
    for (const auto& row : v) {
        families.insert(row["family"].get<std::string>());
        // insert's second is false for a name already seen, so each domain appears once.
        EXPECT_TRUE(domains.insert(row["domain"].get<std::string>()).second) << row;
        EXPECT_TRUE(row["dns"].is_null() && row["source"].is_null()) << row;
    }
    // Every family in VARIANT_FAMILIES shows up at least once in the wide list.
    for (auto family : domain_quorvel::generation::VARIANT_FAMILIES) {
        EXPECT_TRUE(families.count(std::string(family))) << family;
    }
    // Dictionary words go before the brand and, with a hyphen, after it; the wide scan also yields
    // an internationalized name in its xn-- form.
    for (const std::string name : {"zebratesla.com", "tesla-kiwi.com", "xn--tsla-bpa.com"}) {
        EXPECT_TRUE(domains.count(name)) << name;
    }

    // The table names each family and counts every row, through a pipe too.
    auto r = dq_test::run_cli({"brand", "tesla", "--tlds", ".com", "--wide"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "┃ Family ")) << r.out;
    EXPECT_TRUE(contains(r.out, " bitsquatting ")) << r.out;
    // The DNS column is shown only when names were resolved.
    EXPECT_FALSE(contains(r.out, "┃ DNS ")) << "no DNS column unless resolved";
    EXPECT_FALSE(contains(r.out, "Resolving"));
}

// Every variant is asked of DNS: exactly the delegated ones become registered
// (source dns, with their records), ahead of the rest, which stay not looked up.
TEST_F(FindingCommands, BrandDnsMarksExactlyTheDelegatedVariants) {
    // Four names are delegated; the three below answer with ServFail, a referral or no data, and
    // none of them may count as registered.
    const std::vector<std::string> name_servers{"ns1.host.net", "ns2.host.net"};
    dns_.delegate("tesla.com", name_servers, {"192.0.2.7", "2001:db8::7"}, {{10, "mx.tesla.com"}});
    dns_.delegate("t3sla.com", name_servers, {"192.0.2.8"});
    dns_.delegate("tesla.net", name_servers);
    dns_.delegate("tes-la.com", name_servers);  // only the wide scan lists it
    const std::set<std::string> delegated{"tesla.com", "t3sla.com", "tesla.net", "tes-la.com"};
    dns_.answer("tsla.com", dq_fakes::FakeDnsServer::Mode::ServFail);
    dns_.answer("tesia.com", dq_fakes::FakeDnsServer::Mode::Referral);
    dns_.answer("tesl.com", dq_fakes::FakeDnsServer::Mode::NoData);

    const json doc = document({"brand", "tesla", "--tlds", ".com", "--wide", "--dns", "--json"});
    EXPECT_EQ(doc["resolved"], true);
    EXPECT_EQ(doc["checked"], false);
    const json& v = doc["variants"];
    std::set<std::string> registered;
    for (size_t i = 0; i < v.size(); ++i) {
        const json& row = v[i];
        if (row["is_registered"].is_null()) {
            EXPECT_TRUE(row["dns"].is_null() && row["source"].is_null()) << row;
            continue;
        }
        // Every registered row sits among the first four, ahead of every unresolved one.
        EXPECT_LT(i, delegated.size()) << "registered first: " << row;
        registered.insert(row["domain"].get<std::string>());
        EXPECT_EQ(row["is_registered"], true);
        EXPECT_EQ(row["source"], "dns");
        EXPECT_EQ(row["dns"]["ns"], json(name_servers)) << row;
    }
    EXPECT_EQ(registered, delegated);
    ASSERT_EQ(v[0]["domain"], "tesla.com");
    EXPECT_EQ(v[0]["dns"], json::parse(R"({"ns": ["ns1.host.net", "ns2.host.net"],
        "a": ["192.0.2.7", "2001:db8::7"], "mx": ["mx.tesla.com"]})"));
    std::set<std::string> asked;
    for (const auto& q : dns_.queries()) asked.insert(q);
    // tsla.com is asked even though its answer is a failure, and teslq.com though it has no
    // delegation: every variant goes to DNS.
    EXPECT_TRUE(asked.count("tsla.com") && asked.count("teslq.com")) << "every variant is asked";

    // The table: each name's records, and how many can receive mail.
    auto r = dq_test::run_cli({"brand", "tesla", "--tlds", ".com", "--dns"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "┃ DNS ")) << r.out;
    // The records cell counts addresses: tesla.com has one IPv4 and one IPv6 address and shows "2
    // A"; a name with only NS records shows "NS".
    for (const auto& [name, registered, records] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"tesla.com", "REGISTERED", "│ 2 A, MX "},
             {"t3sla.com", "REGISTERED", "│ 1 A "},
             {"tesla.net", "REGISTERED", "│ NS "},
             {"tsla.com", "Unchecked", "│ not resolved"},
             {"tesl.com", "Unchecked", "│ not resolved"}}) {
        const std::string row = row_of(r.out, name);
        EXPECT_TRUE(contains(row, registered) && contains(row, records)) << name << "\n" << r.out;
    }
    // Without --wide, tes-la.com is not listed, so 3 of the 4 delegated names resolve, and only
    // tesla.com has an MX record.
    EXPECT_TRUE(contains(r.out, "Found 50 variants: 3 resolved in DNS, 1 receives mail (MX)"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Resolving look-alikes")) << "no live line through a pipe";

    const json only =
        document({"brand", "tesla", "--tlds", ".com", "--dns", "--registered-only", "--json"});
    // --registered-only keeps only the three DNS-registered rows.
    EXPECT_EQ(only["variants"].size(), 3u);
    r = dq_test::run_cli({"brand", "tesla", "--tlds", ".com", "--dns", "--registered-only"});
    EXPECT_TRUE(contains(r.out, "Showing the 3 registered.")) << r.out;
    EXPECT_FALSE(contains(r.out, "tsla.com")) << r.out;
}

// --check and --dns together: a name DNS finds delegated stays registered
// whatever WHOIS says; WHOIS answers the others of the closest 30.
TEST_F(FindingCommands, BrandCheckAndDnsTogetherRegisteredWins) {
    // DNS and WHOIS disagree on both names, to show which answer decides registration.
    dns_.delegate("tesla.net", {"ns1.host.net"});  // WHOIS says it is free
    whois_.reply("tesla.com", REGISTERED);         // DNS does not know it
    const json doc = document({"brand", "tesla", "--check", "--dns", "--json"});
    EXPECT_EQ(whois_.query_count(), 30u);
    const json& v = doc["variants"];
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0]["domain"], "tesla.com");
    EXPECT_EQ(v[0]["source"], "whois");
    EXPECT_TRUE(v[0]["dns"].is_null());
    EXPECT_EQ(v[1]["domain"], "tesla.net");
    EXPECT_EQ(v[1]["is_registered"], true);
    EXPECT_EQ(v[1]["source"], "dns");
    // WHOIS's verdict is kept in lookup while is_registered follows DNS.
    EXPECT_EQ(v[1]["lookup"]["status"], "available");   // what WHOIS said, kept
    // No other name is registered in WHOIS, so the third row is already unchecked.
    EXPECT_EQ(v[2]["is_registered"], nullptr) << v[2];  // then the unchecked
}

TEST_F(FindingCommands, BrandExportsTheListedVariantsAsCsv) {
    dns_.delegate("t3sla.com", {"ns1.host.net", "ns2.host.net"});
    // "CSV" in capitals is accepted.
    auto r = dq_test::run_cli({"brand", "tesla", "--tlds", ".com", "--dns", "--export", "CSV"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto at = r.out.find("Exported 50 rows to ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // 20 is the length of "Exported 50 rows to ", so the rest of the line is the path.
    const std::filesystem::path path = r.out.substr(at + 20, r.out.find('\n', at) - at - 20);
    EXPECT_EQ(path.parent_path(), config::paths().EXPORT_DIR);
    EXPECT_TRUE(path.filename().string().starts_with("brand_tesla_")) << path;
    const std::string csv = dq_test::read_file(path);
    EXPECT_TRUE(csv.starts_with(
        "domain,family,variant_type,similarity_score,is_registered,source,registrar,ns,a,mx\r\n"
        "t3sla.com,homoglyph,homoglyph,80.0,true,dns,,ns1.host.net ns2.host.net,,\r\n"))
        << csv;
    EXPECT_TRUE(contains(csv, "\r\nmytesla.com,prefix,prefix,60.0,,,,,,\r\n")) << csv;
    size_t rows = 0;
    for (char c : csv) rows += c == '\n';
    // 51 line ends: the header plus 50 rows, each ending CRLF.
    EXPECT_EQ(rows, 51u);

    // With --json the document names the file; nothing listed, nothing written.
    const json doc = document({"brand", "tesla", "--tlds", ".com", "--export", "csv", "--json"});
    const std::string plain = dq_test::read_file(doc["export_path"].get<std::string>());
    // Without --dns the registration, source and record columns stay empty.
    EXPECT_TRUE(contains(plain, "\r\nt3sla.com,homoglyph,homoglyph,80.0,,,,,,\r\n")) << plain;
    // With --check and --registered-only here no row is listed, so no file is written.
    auto none = dq_test::run_cli(
        {"brand", "tesla", "--tlds", ".com", "--check", "--registered-only", "--export", "csv"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(contains(none.out, "No variants to export.")) << none.out;
}

// Ctrl-C while names are resolved: what is done stays, the rest is "not
// resolved", and the command ends with status 1 as --check does.
TEST_F(FindingCommands, BrandDnsStoppedByCtrlC) {
    // DNS never answers, so the run is still resolving when the stop arrives; all 50 names end
    // unresolved.
    dns_.set_default(dq_fakes::FakeDnsServer::Mode::Silent);
    std::atomic<bool> done{false};
    // The thread waits for the first DNS query, then retries deliver until it is taken or the run
    // has ended.
    std::thread press([&] {
        while (!done && dns_.queries().empty()) std::this_thread::yield();
        while (!done && !domain_quorvel::cli::interruption::deliver()) std::this_thread::yield();
    });
    dq_test::CaptureConsole out(100, false, {}, true), err(100);
    domain_quorvel::cli::Consoles io{out.console(), err.console()};
    // In-process run with capture consoles, so the progress line that a piped run leaves out can
    // be checked.
    const int status = domain_quorvel::cli::run({"brand", "tesla", "--tlds", ".com", "--dns"}, io);
    // Set before join so the thread ends even if deliver was never taken.
    done = true;
    press.join();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(contains(out.text(), "Resolving look-alikes... ")) << out.text();
    EXPECT_TRUE(contains(out.text(), "/50")) << out.text();
    EXPECT_TRUE(contains(out.text(), "Interrupted: 50 names not resolved.")) << out.text();
    EXPECT_TRUE(contains(row_of(out.text(), "tesla.com"), "│ not resolved")) << out.text();
}

// ---- expired --------------------------------------------------------------------

TEST_F(FindingCommands, ExpiredListsTheListingFilteredAndScored) {
    // Three of the four listed names contain "cloud"; example.org is filtered out.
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
    // Two keywords mean one listing request each, so the last two requests carry q=cloud and
    // q=data.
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
    // Length counts the name without its TLD: "clouddata" is 9.
    EXPECT_EQ(first["length"], 9);
    EXPECT_EQ(first["source"], "expireddomains.net");
    EXPECT_GT(first["estimated_value"].get<double>(), 0.0);
    EXPECT_GT(first["score"].get<double>(), 0.0);
    for (const char* field : {"drop_date", "domain_age", "backlinks"}) EXPECT_TRUE(first.contains(field)) << field;
}

TEST_F(FindingCommands, ExpiredFailsWhenTheListingCannotBeRead) {
    // A 503 from the listing ends the command with status 1; with --json nothing goes to standard
    // output and the error goes to standard error.
    web_.set("/domain-name-search/", {503, ""});
    expect_cases({{{"expired", "cloud"}, 1, "Could not read the expired-name listing: HTTP 503"}});
    auto r = dq_test::run_cli({"expired", "cloud", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "HTTP 503")) << r.err;

    // Nothing listens on a closed port, so the request fails; only the fixed start of the message
    // is checked.
    config::settings().EXPIRED_URL = "http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    expect_cases({{{"expired", "cloud"}, 1, "Could not read the expired-name listing: "}});
}

// ---- generate -------------------------------------------------------------------

TEST_F(FindingCommands, GenerateStylesAndErrors) {
    // Portmanteau with a single keyword falls back to phonetic names, and compound needs two
    // keywords; an empty --tlds is refused with status 2.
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
    // For the same name, .com ranks above .io.
    EXPECT_LT(r.out.find("cloudata.com"), r.out.find("cloudata.io")) << r.out;

    auto doc = document({"generate", "Cloud,data", "--style", "compound", "--tlds", ".io,.com", "--json"});
    // Keywords are lowercased, while the TLDs keep the order they were given in.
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
            // Scores never go up from one name to the next.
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
