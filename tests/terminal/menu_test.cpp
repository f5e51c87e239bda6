// The interactive menu, driven by scripted answers against loopback fakes, and
// once through a real pseudo-terminal for Ctrl-C.

#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <istream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/intelligence/dns_resolver.hpp"
#include "core/portfolio/watchlist.hpp"
#include "fakes/fake_llm_server.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "support/test_support.hpp"
#include "terminal/app.hpp"
#include "terminal/menu.hpp"

namespace cli = domain_quorvel::cli;
namespace config = domain_quorvel::config;
namespace console = domain_quorvel::console;
namespace dlog = domain_quorvel::log;
namespace intel = domain_quorvel::intelligence;
namespace portfolio = domain_quorvel::portfolio;
using dq_fakes::FakeLlmServer;
using dq_fakes::FakeRdapServer;
using dq_fakes::FakeWhoisServer;
using dq_test::TempDir;

namespace {

const char* REGISTERED =
    "Domain Name: EXAMPLE.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\r\n";

constexpr const char* CTRL_C = "\x03";

// Typed input as a terminal delivers it: lines, and a Ctrl-C (\x03) that cuts
// the waiting read short, as the program's standard input does inside a flow.
class KeyboardInput : public std::streambuf {
public:
    explicit KeyboardInput(std::string keys) : keys_(std::move(keys)) {}

protected:
    int_type underflow() override {
        if (pos_ >= keys_.size()) return traits_type::eof();
        if (keys_[pos_] == '\x03') {
            ++pos_;
            throw console::Interrupted();
        }
        size_t end = keys_.find('\x03', pos_);
        if (end == std::string::npos) end = keys_.size();
        chunk_ = keys_.substr(pos_, end - pos_);
        pos_ = end;
        setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string keys_;
    std::string chunk_;
    size_t pos_ = 0;
};

// Answers no blacklist question, so that no DNS query leaves the machine.
class NoDns : public intel::Resolver {
public:
    std::vector<intel::Ipv4Address> resolve_ipv4(const std::string&) const override {
        throw intel::DnsError("Name or service not known");
    }
};

// An RDAP service that presses Ctrl-C (as the signal handler would) when it is
// first asked, then answers "not found".
class InterruptingRdap {
public:
    InterruptingRdap() {
        server_.Get(R"(/domain/(.+))", [this](const httplib::Request&, httplib::Response& res) {
            if (!pressed_.exchange(true)) taken_ = cli::interruption::deliver();
            res.status = 404;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~InterruptingRdap() {
        while (!server_.is_running()) std::this_thread::yield();
        server_.stop();
        thread_.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/domain/{domain}";
    }
    bool taken() const { return taken_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> pressed_{false};
    std::atomic<bool> taken_{false};
};

struct MenuRun {
    int status;
    std::string out;
    std::string err;
};

using dq_test::contains;

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::initialize_at(home_.path());
        auto& s = config::settings();
        s.WHOIS_SERVER = whois_.address();
        s.RDAP_BOOTSTRAP_URL = rdap_.url();
        s.AI_PROVIDER = "claude";
        s.ANTHROPIC_API_KEY = "sk-ant-menu-test";
        s.ANTHROPIC_BASE_URL = claude_.base_url();
        s.HOSTINGER_AFFILIATE_TAG.clear();
        s.HOSTINGER_SEARCH_URL = "https://www.hostinger.com/domain-name-search";
        s.DNSBL_ZONES.clear();
        intel::set_default_resolver(std::make_shared<NoDns>());
        whois_.set_default_reply("No match for domain.\r\n");
        dlog::set_sink([this](std::string_view line) {
            log_ += line;
            log_ += '\n';
        });
    }
    void TearDown() override {
        dlog::set_sink({});
        intel::set_default_resolver(nullptr);
        config::initialize_at(home_.path());
    }

    // Runs `menu` with these keys typed; no colour unless asked.
    MenuRun run(const std::string& keys, bool color = false, int width = 100) {
        KeyboardInput keyboard(keys);
        std::istream input(&keyboard);
        input.exceptions(std::ios::badbit);
        auto out_text = std::make_shared<std::string>();
        console::Console out(
            {width, color, false}, [out_text](std::string_view s) { *out_text += s; }, &input);
        dq_test::CaptureConsole err(100);
        cli::Consoles io{out, err.console()};
        int status = cli::run({"menu"}, io);
        return {status, *out_text, err.text()};
    }

    std::vector<std::string> stored_names() {
        portfolio::WatchlistManager store;
        std::vector<std::string> names;
        for (const auto& r : store.list_domains()) names.push_back(r.text("domain"));
        return names;
    }

    TempDir home_;
    FakeWhoisServer whois_;
    FakeRdapServer rdap_;
    FakeLlmServer claude_{FakeLlmServer::Vendor::Anthropic};
    std::string log_;
};

// The markup's look on a colour console, to find styled lines in coloured output.
std::string styled(const std::string& markup_text) {
    std::string out;
    console::Console c({100, true, false}, [&out](std::string_view s) { out += s; });
    c.print(markup_text);
    return out;
}

}  // namespace

TEST_F(MenuTest, OpensWithBannerVersionAndMenuAndLeavesOnEnterOrEndOfInput) {
    for (const std::string keys : {"\n", "0\n", ""}) {
        auto r = run(keys);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "AI-Powered Domain Intelligence")) << r.out;
        EXPECT_TRUE(contains(r.out,
                             "v1.1.0\n\n"
                             "Main Menu\n\n"
                             "  1. Check Domain Availability\n"
                             "  2. Batch Check Domains\n"
                             "  3. Domain History & Intelligence\n"
                             "  4. AI Domain Suggestions\n"
                             "  5. Estimate Domain Value\n"
                             "  6. Compare Domains\n"
                             "  7. Hostinger Purchase Link\n"
                             "  8. Watchlist Management\n"
                             "  9. Appraise a Domain List\n"
                             "  10. Domain Report (PDF)\n"
                             "  11. Flip Calculator\n"
                             "  12. Brand Look-alike Monitor\n"
                             "  13. Expired Domain Scanner\n"
                             "  14. Generate Domain Names\n"
                             "  0. Exit\n\n"
                             "Select option (0): "))
            << r.out;
        EXPECT_TRUE(r.out.ends_with("Select option (0): \n\nGoodbye!\n\n") ||
                    r.out.ends_with("Select option (0): \nGoodbye!\n\n"))
            << r.out;
    }
}

TEST_F(MenuTest, UnknownKeysAndLeavingTheWatchlistMenu) {
    // 99 at the main menu, 8 into the sub-menu, 9 there, Enter back, 0 to leave.
    auto r = run("99\n8\n9\n\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Select option (0): Invalid option. Try again.\n\nMain Menu\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nWatchlist Management\n\n"
                         "  1. View Watchlist\n"
                         "  2. Add Domain\n"
                         "  3. Remove Domain\n"
                         "  4. Search Watchlist\n"
                         "  5. Export Watchlist\n"
                         "  6. Watchlist Stats\n"
                         "  0. Back to Main Menu\n\n"
                         "Select option (0): Invalid option.\n\nWatchlist Management\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Invalid option.\n\nMain"));
    EXPECT_EQ(count_of(r.out, "Main Menu\n\n  1. Check"), 3u)
        << r.out;  // start, after 9, after the sub-menu
    EXPECT_EQ(count_of(r.out, "Goodbye!"), 1u);
}

TEST_F(MenuTest, CheckOneNameOrItsVariants) {
    whois_.reply("example.com", REGISTERED);

    auto bare = run("1\nexample\nn\n0\n");
    EXPECT_EQ(whois_.queries(), std::vector<std::string>{"example.com"});
    EXPECT_TRUE(contains(bare.out,
                         "Enter domain name: Check all TLD variants? [y/n] (n): \n"
                         "  REGISTERED  example.com\n"
                         "  Registrar: Example Registrar, Inc.\n\n"
                         "Main Menu"))
        << bare.out;

    auto free = run("1\n  https://www.FreshName.io/ \n\n0\n");
    EXPECT_TRUE(contains(free.out, "\n  AVAILABLE  freshname.io\n\nMain Menu")) << free.out;

    auto variants = run("1\nexample\ny\n0\n");
    auto queries = whois_.queries();
    std::vector<std::string> last(queries.end() - 5, queries.end());
    std::sort(last.begin(), last.end());
    EXPECT_EQ(last, (std::vector<std::string>{"example.ai", "example.com", "example.io",
                                              "example.net", "example.org"}));
    const std::string& o = variants.out;
    EXPECT_TRUE(contains(o, "Domain") && contains(o, "Status") && contains(o, "Registrar") &&
                contains(o, "Source"));
    EXPECT_FALSE(contains(o, "Time")) << o;
    auto at = [&](const char* name) { return o.find(name); };
    EXPECT_LT(at("example.com"), at("example.ai"));
    EXPECT_LT(at("example.ai"), at("example.net"));
    EXPECT_LT(at("example.org"), at("example.io"));
    EXPECT_TRUE(contains(o, "Example Registrar, Inc.")) << o;
    EXPECT_FALSE(contains(o, "Checking:")) << o;
}

TEST_F(MenuTest, BatchChecksTheFileInOrderOrSaysWhatIsWrong) {
    auto list = home_.write("names.txt", "# list\n\nexample.com\n  https://Example.io/  \n");
    auto empty = home_.write("empty.txt", "# nothing here\n");
    whois_.reply("example.com", REGISTERED);

    auto r = run("2\n" + list.string() + "\n0\n");
    EXPECT_TRUE(contains(r.out, "\nChecking 2 domains...\n\n")) << r.out;
    EXPECT_LT(r.out.find("example.com"), r.out.find("example.io"));
    EXPECT_TRUE(contains(r.out, "REGISTERED") && contains(r.out, "AVAILABLE")) << r.out;
    EXPECT_FALSE(contains(r.out, "Time") || contains(r.out, "Results:")) << r.out;

    auto none = run("2\n" + empty.string() + "\n0\n");
    EXPECT_TRUE(contains(none.out, "\nChecking 0 domains...\n\n")) << none.out;
    EXPECT_TRUE(contains(none.out, "Registrar")) << none.out;  // the table, without rows

    auto missing = run("2\n/no/such/list.txt\n0\n");
    EXPECT_TRUE(contains(missing.out, "File not found: /no/such/list.txt\n\nMain Menu"))
        << missing.out;
    EXPECT_EQ(missing.status, 0);
}

TEST_F(MenuTest, NamesThatAreNotDomainNamesAreRefusedAndTheMenuGoesOn) {
    auto r =
        run("1\nexample.com:8080\nn\n"       // check
            "1\nnot a domain\ny\n"           // check variants
            "3\nuser@example.com\n"          // history
            "5\n\n"                          // estimate an empty name
            "6\nexample.com, exa mple.io\n"  // compare
            "7\na.com..\n"                   // buy
            "8\n2\nexample.com/page\n0\n"    // watchlist add
            "0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* refusal :
         {"Enter domain name: Check all TLD variants? [y/n] (n): Not a valid domain name: "
          "example.com:8080 (contains the character ':')\n\nMain Menu",
          "Not a valid domain name: not a domain (contains a blank)\n\nMain Menu",
          "Enter domain name: Not a valid domain name: user@example.com (contains the character "
          "'@')\n\nMain Menu",
          "Enter domain name: Not a valid domain name: \"\" (empty name)\n\nMain Menu",
          "Not a valid domain name: exa mple.io (contains a blank)\n\nMain Menu",
          "Enter domain name: Not a valid domain name: a.com. (ends with a dot)\n\nMain Menu",
          "Domain to add: Not a valid domain name: example.com/page (contains the character "
          "'/')\n"}) {
        EXPECT_TRUE(contains(r.out, refusal)) << refusal << "\n" << r.out;
    }
    EXPECT_EQ(whois_.query_count(), 0u);
    EXPECT_TRUE(stored_names().empty());
    EXPECT_FALSE(contains(r.out, "Priority")) << r.out;  // refused before the other questions
}

TEST_F(MenuTest, BatchShowsInvalidLinesAsErrorRowsAndACheckErrorShowsItsReason) {
    auto list = home_.write("names.txt", "example.com\nexample.com:8080\nexample.io\n");
    auto r = run("2\n" + list.string() + "\n0\n", false, 120);
    EXPECT_TRUE(contains(r.out, "\nChecking 3 domains...\n\n")) << r.out;
    const auto at = r.out.find("│ example.com:8080 ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string row = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_TRUE(contains(row, " ERROR ")) << row;
    EXPECT_TRUE(contains(row, "│ Line 2: Not a valid domain name (contains the character ':') "))
        << row;
    EXPECT_TRUE(contains(row, "│ -  ")) << row;
    auto queries = whois_.queries();
    std::sort(queries.begin(), queries.end());
    EXPECT_EQ(queries, (std::vector<std::string>{"example.com", "example.io"}));

    whois_.reply("busy.com", "Your connection limit exceeded. Please slow down and try again later.\r\n");
    rdap_.set("busy.com", {503, "", false});
    auto busy = run("1\nbusy.com\nn\n0\n");
    EXPECT_TRUE(contains(busy.out, "  ERROR  busy.com\n  ")) << busy.out;
    EXPECT_TRUE(contains(busy.out, "RDAP returned HTTP 503")) << busy.out;
}

TEST_F(MenuTest, AFailingFlowShowsTheErrorLogsItAndTheMenuGoesOn) {
    auto r = run("2\n" + home_.path().string() + "\n5\nexample\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "\nError: Cannot read '" + home_.path().string() +
                                    "': it is a directory\n\nMain Menu"))
        << r.out;
    EXPECT_TRUE(contains(log_, "[ERROR] root: Menu error")) << log_;
    EXPECT_TRUE(contains(r.out, "example.com")) << r.out;  // the next flow ran
}

TEST_F(MenuTest, HistoryEstimateAndCompare) {
    whois_.reply("example.com", REGISTERED);
    auto history = run("3\nexample\n0\n");
    EXPECT_EQ(whois_.queries().front(), "example.com");
    EXPECT_TRUE(contains(history.out, "Example Registrar, Inc.")) << history.out;

    auto estimate = run("5\nhttps://Example.IO/\n0\n");
    EXPECT_TRUE(contains(estimate.out, "example.io")) << estimate.out;

    struct Case {
        std::string answer;
        bool compared;
    };
    for (const auto& c : std::vector<Case>{
             {"example.com, ,example.io", true}, {"example.com", false}, {",", false}}) {
        auto r = run("6\n" + c.answer + "\n0\n");
        EXPECT_EQ(contains(r.out, "Need at least 2 domains to compare.\n\nMain Menu"), !c.compared)
            << c.answer << "\n"
            << r.out;
        if (c.compared) {
            EXPECT_TRUE(contains(r.out, "example.io")) << r.out;
        }
    }
}

TEST_F(MenuTest, FlipGenerateBrandAndAppraiseAskWhatTheirCommandsTake) {
    // Flip: a price that is none is asked again; an empty value takes the estimate.
    auto flip = run("11\nexample\n1,00\n$1,200\n\n0\n");
    EXPECT_TRUE(contains(flip.out, "'1,00' is not a price in dollars")) << flip.out;
    for (const char* part :
         {"Purchase Price:     $1,200.00", "Estimated Value:    $1,600 (estimate)",
          "Breakeven:          26.7 years"}) {
        EXPECT_TRUE(contains(flip.out, part)) << part << "\n" << flip.out;
    }
    flip = run("11\nexample.com\n0\n300\n0\n");
    EXPECT_TRUE(contains(flip.out, "ROI:                no cost")) << flip.out;

    auto generate = run("14\ncloud,pay\nportmanteau\n.io\n0\n");
    EXPECT_TRUE(contains(generate.out, "Generating portmanteau names for: cloud, pay"))
        << generate.out;
    EXPECT_TRUE(contains(generate.out, ".io ")) << generate.out;
    auto bad_tld = run("14\ncloud\n\nc m\n0\n");
    EXPECT_TRUE(contains(bad_tld.out, "'c m' is not a TLD.\n\nMain Menu")) << bad_tld.out;

    auto brand = run("12\nacme\n.com\n\n\n\n0\n");
    EXPECT_TRUE(contains(brand.out, "Monitoring brand: acme")) << brand.out;
    EXPECT_TRUE(contains(brand.out, "Found 43 variants")) << brand.out;
    EXPECT_EQ(whois_.query_count(), 0u) << "no look-ups unless asked";
    auto wide = run("12\nacme\n.com\nn\ny\nn\n0\n");
    EXPECT_TRUE(
        contains(wide.out, "Wide scan? (every look-alike family, thousands of names) [y/n] (n): "))
        << wide.out;
    EXPECT_TRUE(contains(wide.out, " bitsquatting ")) << wide.out;
    EXPECT_FALSE(contains(wide.out, "Found 43 variants")) << wide.out;

    auto list = home_.write("my names.txt", "example.com\ncloud.ai\n");
    auto appraise = run("9\n" + list.string() + "\n\ncsv\n0\n");
    EXPECT_TRUE(contains(appraise.out, "Appraised 2 domains.")) << appraise.out;
    EXPECT_TRUE(contains(appraise.out, "Exported 2 rows to")) << appraise.out;
    auto stdin_list = run("9\n-\n0\n");
    EXPECT_TRUE(contains(stdin_list.out, "Enter the path of a file.\n\nMain Menu"))
        << stdin_list.out;
    EXPECT_EQ(stdin_list.status, 0);
}

TEST_F(MenuTest, ExpiredReadsTheListingWhileTheMenuWaits) {
    dq_fakes::FakeWebServer web;
    web.set_default({503, "busy"});
    config::settings().EXPIRED_URL = web.url();
    auto r = run("13\ncloud\n\n\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Scanning expired domains for: cloud")) << r.out;
    const auto failed = r.out.find("Could not read the expired-name listing: HTTP 503");
    EXPECT_NE(failed, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Main Menu", failed), std::string::npos) << "the menu comes back";
}

TEST_F(MenuTest, BuyShowsTheCardAndWhyAFailedLookupCountsAsTaken) {
    whois_.reply("example.com", REGISTERED);
    auto taken = run("7\nexample\n0\n");
    EXPECT_TRUE(contains(taken.out, "Status:  TAKEN - Already registered.")) << taken.out;
    EXPECT_TRUE(
        contains(taken.out, "https://www.hostinger.com/domain-name-search?domain=example.com"))
        << taken.out;
    EXPECT_FALSE(contains(taken.out, "Could not confirm availability")) << taken.out;

    whois_.set_close_immediately(true);
    rdap_.set_default({500, "", false});
    auto failed = run("7\nexample.com\n0\n");
    EXPECT_TRUE(contains(failed.out, "Could not confirm availability:")) << failed.out;
    EXPECT_TRUE(contains(failed.out, "Status:  TAKEN")) << failed.out;
}

TEST_F(MenuTest, SuggestAsksTheServiceEvenWithoutKeywords) {
    claude_.push(claude_.reply(R"([{"domain": "hostai.com", "reasoning": "Hosting meets AI."}])"));
    auto r = run("4\n\n\n\n\n\n0\n");
    EXPECT_TRUE(contains(r.out,
                         "Enter keywords (comma-separated): Industry (technology): "
                         "Style (modern/classic/creative/short/brandable) (modern): "
                         "Number of suggestions (10): Check availability? (slower) [y/n] (n): "))
        << r.out;
    ASSERT_EQ(claude_.request_count(), 1u);
    auto prompt = claude_.requests()[0].json()["messages"][0]["content"].get<std::string>();
    EXPECT_TRUE(contains(prompt, "- Keywords: \n")) << prompt;
    EXPECT_TRUE(contains(prompt, "- Industry/Niche: technology\n")) << prompt;
    EXPECT_TRUE(contains(prompt, "- Style preference: modern\n")) << prompt;
    EXPECT_TRUE(contains(prompt, "- Number of suggestions: 10")) << prompt;
    EXPECT_TRUE(contains(r.out, "Generating suggestions with Claude AI...")) << r.out;
    EXPECT_TRUE(contains(r.out, "hostai.com")) << r.out;
    EXPECT_EQ(whois_.query_count(), 0u);
}

TEST_F(MenuTest, SuggestFailuresKeepTheMenuGoing) {
    // A missing key is the caller's: its message alone. A refused call goes to
    // the loop's handler: "Error: ..." and a log line.
    config::settings().ANTHROPIC_API_KEY.clear();
    auto no_key = run("4\nai, hosting\n\n\n\n\n0\n");
    EXPECT_TRUE(contains(no_key.out, "ANTHROPIC_API_KEY is not set.")) << no_key.out;
    EXPECT_FALSE(contains(no_key.out, "Error: ANTHROPIC")) << no_key.out;
    EXPECT_EQ(count_of(no_key.out, "Main Menu\n\n  1. Check"), 2u);

    config::settings().ANTHROPIC_API_KEY = "sk-ant-menu-test";
    claude_.push(claude_.error(401, "authentication_error", "invalid x-api-key"));
    auto refused = run("4\nai\n\n\n3\ny\n0\n");
    EXPECT_TRUE(contains(refused.out,
                         "\nError: Anthropic API error 401 (authentication_error): "
                         "invalid x-api-key\n\nMain Menu"))
        << refused.out;
    EXPECT_TRUE(contains(log_, "[ERROR] root: Menu error")) << log_;
    EXPECT_FALSE(contains(refused.out + log_, "sk-ant-menu-test"));
}

TEST_F(MenuTest, WatchlistAddStatsSearchRemoveAndExport) {
    auto r =
        run("8\n"
            "1\n"                  // view: empty
            "6\n"                  // stats: empty
            "5\n\n"                // export: nothing
            "2\nexample\n7\n1\nseo, brand\nmy note\n"  // priority 7: refused, asked again
            "2\nexample.com\n\n\n\n"  // again: already stored
            "6\n"                     // stats
            "4\nbrand\n"              // search: found
            "4\nzzz\n"                // search: nothing
            "3\nexample.org\n"        // remove a name not stored: not found
            "5\njson\n"               // export
            "1\n"                     // view
            "0\n0\n",
            false, 300);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Select option (0): \nWatchlist is empty.\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Export format [csv/json] (csv): No domains to export.\n"))
        << r.out;
    EXPECT_TRUE(
        contains(r.out,
                 "Domain to add: Priority (1=highest, 5=lowest) (3): "
                 "Priority must be between 1 and 5.\n"
                 "Priority (1=highest, 5=lowest) (3): Tags (comma-separated) (): "
                 "Notes (): Added example.com to watchlist!\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "Notes (): Added example.com to watchlist!\n")) << r.out;
    EXPECT_EQ(count_of(r.out, "Added example.com"), 1u) << r.out;
    EXPECT_TRUE(contains(r.out, "Notes (): example.com is already in the watchlist\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n  Total: 1\n  Avg Value: $1,600.00\n  watching: 1\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Search query: No matches found.\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Domain to remove: Not found: example.org\n")) << r.out;
    EXPECT_EQ(count_of(r.out, "seo, brand"), 2u) << r.out;  // search and view tables
    EXPECT_EQ(count_of(r.out, "Total: 1\n"), 3u) << r.out;  // stats and the two tables

    auto exports = std::filesystem::directory_iterator(config::paths().EXPORT_DIR);
    std::vector<std::filesystem::path> files;
    for (const auto& e : exports) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("watchlist_"));
    EXPECT_EQ(files[0].extension(), ".json");
    EXPECT_TRUE(contains(r.out, "Exported 1 domain to " + files[0].string() + "\n")) << r.out;
    EXPECT_TRUE(contains(dq_test::read_file(files[0]), "\"my note\""));
    EXPECT_EQ(stored_names(), std::vector<std::string>{"example.com"});

    // Remove takes a bare name as Add does
    auto removed = run("8\n3\nExample\n0\n0\n");
    EXPECT_TRUE(contains(removed.out, "Domain to remove: Removed example.com.\n")) << removed.out;
    EXPECT_TRUE(stored_names().empty());
}

TEST_F(MenuTest, MessagesCarryTheirStylesAndOutsideTextStaysPlain) {
    auto r = run("8\n2\nexample\n7\n\n\n\n2\n[bold]x\n0\n99\n0\n", true);
    EXPECT_TRUE(contains(r.out, styled("[error]Priority must be between 1 and 5.[/error]")))
        << r.out;
    EXPECT_TRUE(contains(r.out, styled("[success]Added example.com to watchlist![/success]")))
        << r.out;
    EXPECT_TRUE(contains(r.out, styled("[error]Not a valid domain name: \\[bold]x.com (contains "
                                       "the character '\\[')[/error]")))
        << r.out;
    EXPECT_TRUE(contains(r.out, styled("[error]Invalid option. Try again.[/error]"))) << r.out;
    EXPECT_TRUE(contains(r.out, styled("[muted]Goodbye![/muted]"))) << r.out;
    EXPECT_EQ(stored_names(), std::vector<std::string>{"example.com"});
}

TEST_F(MenuTest, AStoreThatCannotOpenIsShownInTheSubMenuWithoutLogging) {
    std::filesystem::create_directories(config::paths().DB_PATH);  // a directory in its place
    auto r = run("8\n6\n0\n0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "Select option (0): Error: ")) << r.out;
    EXPECT_EQ(count_of(r.out, "\nWatchlist Management\n"), 2u) << r.out;
    EXPECT_FALSE(contains(log_, "Menu error")) << log_;
}

TEST_F(MenuTest, EndOfInputInsideAFlowLeavesWithoutDoingIt) {
    for (const std::string keys : {"1\nexample\n", "8\n2\nexample\n3\n", "8\n"}) {
        auto r = run(keys);
        EXPECT_EQ(r.status, 0) << keys;
        EXPECT_TRUE(r.out.ends_with("\n\nGoodbye!\n\n")) << r.out;
        EXPECT_FALSE(contains(r.out, "Cancelled") || contains(r.out, "Error")) << r.out;
    }
    EXPECT_EQ(whois_.query_count(), 0u);
    EXPECT_TRUE(stored_names().empty());
}

TEST_F(MenuTest, CtrlCInsideAFlowCancelsItAndAtTheMainMenuEndsTheCommand) {
    struct Case {
        std::string keys;
        const char* where;
    };
    for (const auto& c : std::vector<Case>{
             {"1\n" + std::string(CTRL_C), "at a flow's question"},
             {"1\nexample\n" + std::string(CTRL_C), "at a flow's second question"},
             {"8\n" + std::string(CTRL_C), "at the watchlist menu's question"},
             {"8\n2\nexample\n" + std::string(CTRL_C), "inside a watchlist flow"},
         }) {
        // After the interruption the input is read on as before.
        auto r = run(c.keys + "99\n0\n");
        EXPECT_EQ(r.status, 0) << c.where;
        EXPECT_TRUE(contains(r.out, ": \n\nCancelled.\n\nMain Menu\n")) << c.where << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "Invalid option. Try again.")) << c.where << "\n" << r.out;
        EXPECT_TRUE(r.out.ends_with("Goodbye!\n\n")) << c.where;
    }
    EXPECT_EQ(whois_.query_count(), 0u);
    EXPECT_TRUE(stored_names().empty());

    auto at_menu = run("99\n" + std::string(CTRL_C) + "0\n");
    EXPECT_EQ(at_menu.status, 1);
    EXPECT_TRUE(contains(at_menu.err, "Aborted!")) << at_menu.err;
    EXPECT_FALSE(contains(at_menu.out, "Goodbye") || contains(at_menu.out, "Cancelled"))
        << at_menu.out;
}

TEST_F(MenuTest, CtrlCDuringLookupsCancelsThemAndTheMenuComesBack) {
    // WHOIS fails at once, so each name goes on to RDAP, where the first request
    // presses Ctrl-C. The lookups would finish, but the flow is already cancelled.
    whois_.set_close_immediately(true);
    auto list = home_.write("names.txt", "a-name.com\nb-name.com\nc-name.com\n");

    struct Case {
        std::string keys;
        const char* flow;
    };
    for (const auto& c : std::vector<Case>{
             {"2\n" + list.string() + "\n", "batch"},
             {"1\nexample.com\nn\n", "check"},
             {"7\nexample.com\n", "buy"},
         }) {
        InterruptingRdap fresh;
        config::settings().RDAP_BOOTSTRAP_URL = fresh.url();
        auto r = run(c.keys + "0\n");
        EXPECT_TRUE(fresh.taken()) << c.flow;
        EXPECT_EQ(r.status, 0) << c.flow;
        EXPECT_TRUE(contains(r.out, "\nCancelled.\n\nMain Menu\n")) << c.flow << "\n" << r.out;
        EXPECT_FALSE(contains(r.out, "AVAILABLE") || contains(r.out, "Status:")) << c.flow << "\n"
                                                                                 << r.out;
        EXPECT_TRUE(r.out.ends_with("Goodbye!\n\n")) << c.flow;
    }
}

TEST_F(MenuTest, CtrlCReachesTheBatchItself) {
    // Every WHOIS query hangs, and Ctrl-C comes with the first one. The cancelled
    // batch starts no further lookup, the five in flight end (without falling back
    // to RDAP) instead of waiting for their time limit, and leaving the menu waits
    // only for them to end.
    whois_.set_silent(true);
    rdap_.set_default({404, "", true});
    std::atomic<bool> taken{false};
    whois_.on_query([&](const std::string&, size_t number) {
        if (number == 1) taken = cli::interruption::deliver();
    });
    std::string list;
    for (int i = 0; i < 12; ++i) list += "hang" + std::to_string(i) + ".com\n";
    auto r = run("2\n" + home_.write("hang.txt", list).string() + "\n0\n");
    EXPECT_TRUE(taken);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "\nCancelled.\n\nMain Menu\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("Goodbye!\n\n")) << r.out;
    EXPECT_LE(whois_.query_count(), 5u);
    EXPECT_EQ(rdap_.requests(), 0);
}

TEST_F(MenuTest, OutsideAFlowNothingTakesAnInterruption) {
    EXPECT_FALSE(cli::interruption::deliver());
}

// ---- A real terminal -----------------------------------------------------------

namespace {

// The program under a pseudo-terminal: keys go in, the screen text comes out.
class Terminal {
public:
    explicit Terminal(const std::vector<std::string>& env) {
        std::vector<std::string> strings = env;
        std::vector<char*> envp;
        for (auto& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = DQ_PROGRAM;
        char* argv[] = {program.data(), const_cast<char*>("menu"), nullptr};
        winsize size{40, 100, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) error_ = std::strerror(errno);
        if (pid_ == 0) {
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    bool started() const { return pid_ > 0; }
    // Why no pseudo-terminal could be opened, when started() is false.
    const std::string& error() const { return error_; }

    void type(std::string_view keys) {
        [[maybe_unused]] auto n = ::write(master_, keys.data(), keys.size());
    }

    // Reads the screen until `text` appears after position `from`; false after
    // the time limit or when the program ends first.
    bool wait_for(const std::string& text, size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (screen_.find(text, from) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[4096];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return false;
            screen_.append(buf, static_cast<size_t>(n));
        }
        return true;
    }

    // The exit status once the program has ended.
    int wait_exit() {
        while (wait_for("\x01never\x01")) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& screen() const { return screen_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool exited_ = false;
    std::string error_;
    std::string screen_;
};

}  // namespace

TEST_F(MenuTest, CtrlCOnARealTerminal) {
    FakeWhoisServer silent;  // takes the query and never answers: the lookup hangs
    silent.set_silent(true);
    Terminal term({"DOMAIN_QUORVEL_HOME=" + home_.path().string(),
                   "DOMAIN_QUORVEL_WHOIS_SERVER=" + silent.address(),
                   "DOMAIN_QUORVEL_RDAP_URL=http://127.0.0.1:" +
                       std::to_string(FakeWhoisServer::closed_port()) + "/domain/{domain}",
                   "TERM=dumb", "NO_COLOR=1", "PATH=/usr/bin:/bin"});
    // A minimal container may have no /dev/pts: nothing to test there.
    if (!term.started()) GTEST_SKIP() << "no pseudo-terminal can be opened here: " << term.error();
    ASSERT_TRUE(term.wait_for("Select option (0): ")) << term.screen();

    // Ctrl-C while a lookup hangs: the flow is cancelled and the menu is back.
    term.type("1\n");
    ASSERT_TRUE(term.wait_for("Enter domain name: ")) << term.screen();
    term.type("example.com\n\n");
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         silent.query_count() == 0 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::yield();
    }
    ASSERT_EQ(silent.query_count(), 1u);
    size_t mark = term.screen().size();
    term.type(CTRL_C);
    ASSERT_TRUE(term.wait_for("Cancelled.", mark)) << term.screen();
    ASSERT_TRUE(term.wait_for("Select option (0): ", mark)) << term.screen();

    // Ctrl-C at a flow's question.
    mark = term.screen().size();
    term.type("5\n");
    ASSERT_TRUE(term.wait_for("Enter domain name: ", mark)) << term.screen();
    term.type(CTRL_C);
    ASSERT_TRUE(term.wait_for("Cancelled.", mark)) << term.screen();
    ASSERT_TRUE(term.wait_for("Select option (0): ", mark)) << term.screen();

    // Ctrl-C at the main menu's question ends the program as interrupted.
    mark = term.screen().size();
    term.type(CTRL_C);
    EXPECT_TRUE(term.wait_for("Aborted!", mark)) << term.screen();
    EXPECT_EQ(term.wait_exit(), 1) << term.screen();
}
