/*
 * Tests SEOMetricsProvider::get_metrics against two FakeWebServer instances standing in for the
 * Open PageRank and CommonCrawl endpoints. The fixture's provider() points a fresh SeoOptions at
 * both servers and applies one timeout to all three requests. The tests follow the fallback order:
 * a usable Open PageRank figure wins and CommonCrawl is not asked; otherwise the CommonCrawl index
 * reply is counted; when both give nothing, a heuristic result named "heuristic" comes back. They
 * also cover unreachable hosts, slow and oversized replies, and query encoding.
 */
#include "core/intelligence/seo_metrics.hpp"

#include <gtest/gtest.h>

#include "core/intelligence/web_page.hpp"
#include "fakes/fake_web_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "intelligence/intelligence_fakes.hpp"

namespace intel = domain_quorvel::intelligence;
using dq_fakes::FakeWebServer;
using dq_intel_test::LogCapture;

namespace {

const char* OPR_PATH = "/api/v1.0/getPageRank";

// Splices a raw JSON token in as page_rank_decimal, so callers pass "4.56", "null" or "\"7.5\"" to
// test numbers, nulls and quoted strings.
std::string opr_body(const std::string& rank_json) {
    return R"({"status_code":200,"response":[{"status_code":200,"page_rank_decimal":)" + rank_json +
           R"(,"domain":"example.com"}]})";
}

class SeoMetrics : public ::testing::Test {
protected:
    intel::SEOMetricsProvider provider(
        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        intel::SeoOptions o;
        o.opr_url = opr_.url();
        o.commoncrawl_url = cc_.url();
        o.opr_timeout = o.index_list_timeout = o.index_timeout = timeout;
        return intel::SEOMetricsProvider(o);
    }
    FakeWebServer opr_, cc_;
};

}  // namespace

TEST_F(SeoMetrics, OpenPageRankFigureWins) {
    opr_.set(OPR_PATH, {200, opr_body("4.56"), "application/json"});
    auto m = provider().get_metrics("example.com");
    EXPECT_EQ(m.source, "openpagerank");
    // Authority is the rank times ten: 4.56 gives 45.6.
    EXPECT_DOUBLE_EQ(m.domain_authority, 4.56 * 10);
    EXPECT_EQ(m.backlinks, 0);
    EXPECT_EQ(m.traffic_est, 0);
    EXPECT_EQ(cc_.request_count(), 0u);

    auto requests = opr_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, OPR_PATH);
    EXPECT_EQ(requests[0].param("domains[]"), "example.com");

    // A rank of 12 would give 120 and is capped at 100; a quoted "7.5" is still read as a number
    // and gives 75.
    for (const auto& [rank, authority] : std::vector<std::pair<std::string, double>>{
             {"12", 100.0}, {"\"7.5\"", 75.0}, {"10", 100.0}}) {
        opr_.set(OPR_PATH, {200, opr_body(rank), "application/json"});
        auto capped = provider().get_metrics("example.com");
        EXPECT_EQ(capped.source, "openpagerank") << rank;
        EXPECT_DOUBLE_EQ(capped.domain_authority, authority) << rank;
    }
}

TEST_F(SeoMetrics, NoOpenPageRankFigureMovesOnToCommonCrawl) {
    cc_.set("/collinfo.json",
            {200, R"([{"id":"CC-MAIN-2025-08","name":"February 2025"}])", "application/json"});
    cc_.set("/CC-MAIN-2025-08-index", {200,
                                       R"({"urlkey":"com,example)/","status":"200"})"
                                       "\n",
                                       "text/x-ndjson"});
    // None of these bodies yields a usable rank: an empty or missing response, zero, null, a
    // negative, empty or non-numeric strings, text that is not JSON, or JSON of the wrong shape.
    for (const std::string& body : std::vector<std::string>{
             R"({"response":[]})", opr_body("0"), opr_body("null"), R"({"response":[{}]})",
             opr_body("-3"), opr_body("\"\""), std::string("not json"), opr_body("\"abc\""),
             std::string(R"({"response":"none"})"), std::string("[1,2]")}) {
        opr_.set(OPR_PATH, {200, body, "application/json"});
        auto m = provider().get_metrics("example.com");
        EXPECT_EQ(m.source, "commoncrawl") << body;
        // One record line in the index reply gives 5 backlinks, 1 referring domain and 100
        // traffic.
        EXPECT_EQ(m.backlinks, 5) << body;
        EXPECT_EQ(m.referring_domains, 1) << body;
        EXPECT_EQ(m.traffic_est, 100) << body;
        EXPECT_DOUBLE_EQ(m.domain_authority, 0.0) << body;
    }
    auto last = cc_.requests().back();
    EXPECT_EQ(last.path, "/CC-MAIN-2025-08-index");
    // The index query asks for the domain and all its subdomains through a wildcard, as JSON, with
    // at most one record.
    EXPECT_EQ(last.param("url"), "*.example.com");
    EXPECT_EQ(last.param("output"), "json");
    EXPECT_EQ(last.param("limit"), "1");
}

TEST_F(SeoMetrics, CommonCrawlCountsLinesAndFallsBackToTheDefaultIndex) {
    opr_.set(OPR_PATH, {401, R"({"error":"API key missing"})", "application/json"});
    // Three records sit among blank lines, a leading blank and a CR LF; only the three records
    // count, so the totals are 3 × 5 = 15 backlinks, 3 referring domains and 3 × 100 = 300
    // traffic.
    cc_.set("/CC-MAIN-2024-10-index",
            {200, "\n  {\"a\":1}\r\n{\"a\":2}\n{\"a\":3}\n\n", "text/plain"});
    struct Case {
        FakeWebServer::Answer collinfo;
        const char* why;
    };
    // Each bad index list, including an id holding path characters, makes the provider query the
    // default index path instead.
    for (const auto& c : std::vector<Case>{
             {{503, ""}, "index list unavailable"},
             {{200, "[]"}, "empty index list"},
             {{200, "{oops"}, "index list not JSON"},
             {{200, R"([{"name":"no id"}])"}, "first entry without id"},
             {{200, R"([{"id":"../../admin?x="}])"}, "an id that would change the path"},
         }) {
        cc_.set("/collinfo.json", c.collinfo);
        // Each case gets its own capture, which also sets the log threshold to debug for that
        // iteration.
        LogCapture log;
        auto m = provider().get_metrics("example.com");
        EXPECT_EQ(m.source, "commoncrawl") << c.why;
        EXPECT_EQ(m.backlinks, 15) << c.why;
        EXPECT_EQ(m.referring_domains, 3) << c.why;
        EXPECT_EQ(m.traffic_est, 300) << c.why;
        EXPECT_EQ(cc_.requests().back().path, "/CC-MAIN-2024-10-index") << c.why;
    }
}

TEST_F(SeoMetrics, HeuristicWhenBothServicesHaveNothing) {
    opr_.set(OPR_PATH, {200, R"({"response":[]})", "application/json"});
    // A 404 from the index counts as no data, which leaves only the heuristic.
    cc_.set("/CC-MAIN-2024-10-index", {404, R"({"message":"No Captures found"})"});
    struct Case {
        const char* domain;
        double authority;
        std::int64_t traffic;
    };
    // In every case traffic_est is fifty times domain_authority, e.g. 20 gives 1000; names without
    // a dot or with non-ASCII letters expect authority 8.
    for (const auto& c : std::vector<Case>{{"ai.com", 25, 1250},
                                           {"example.com", 20, 1000},
                                           {"longername.xyz", 3, 150},
                                           {"shop.org", 22, 1100},
                                           {"abcde.io", 13, 650},
                                           {"abcdefgh.net", 10, 500},
                                           {"nodot", 8, 400},
                                           {"münchen.de", 8, 400}}) {
        auto m = provider().get_metrics(c.domain);
        EXPECT_EQ(m.source, "heuristic") << c.domain;
        EXPECT_DOUBLE_EQ(m.domain_authority, c.authority) << c.domain;
        EXPECT_EQ(m.traffic_est, c.traffic) << c.domain;
        EXPECT_EQ(m.backlinks, 0) << c.domain;
        EXPECT_EQ(m.referring_domains, 0) << c.domain;
    }
}

TEST_F(SeoMetrics, UnreachableServicesAreLoggedAndGiveTheHeuristic) {
    intel::SeoOptions o;
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(dq_fakes::FakeWhoisServer::closed_port());
    o.opr_url = closed;
    o.commoncrawl_url = closed;
    LogCapture log;
    auto m = intel::SEOMetricsProvider(o).get_metrics("example.com");
    EXPECT_EQ(m.source, "heuristic");
    EXPECT_DOUBLE_EQ(m.domain_authority, 20);
    // All three failures are logged, and example.com still gets the heuristic authority of 20.
    EXPECT_TRUE(log.contains("Open PageRank failed for example.com: ")) << log.all();
    EXPECT_TRUE(log.contains("CommonCrawl index resolution failed: ")) << log.all();
    EXPECT_TRUE(log.contains("CommonCrawl failed for example.com: ")) << log.all();
}

TEST_F(SeoMetrics, SlowAndHugeRepliesEndWithinTheLimits) {
    using namespace std::chrono_literals;
    // Open PageRank answers after 5 s, far beyond the 300 ms limit used below.
    opr_.set(OPR_PATH, {200, opr_body("5"), "application/json", 5s});
    // Every CommonCrawl path, the index list included, gets a reply one byte over MAX_PAGE_BYTES.
    cc_.set_default({200, "{}\n", "text/plain", 0ms, intel::MAX_PAGE_BYTES + 1});
    // Without the time limit the late answer would win; without the cap the huge one.
    auto m = provider(300ms).get_metrics("example.com");
    EXPECT_EQ(m.source, "heuristic");
    // The oversized index list makes the provider fall back to the default index, which is
    // requested exactly once.
    EXPECT_EQ(cc_.count("/CC-MAIN-2024-10-index"), 1u);
}

TEST_F(SeoMetrics, NamesAreEncodedInTheQuery) {
    opr_.set(OPR_PATH, {200, opr_body("3"), "application/json"});
    provider().get_metrics("a&b=c#d.com");
    // The server decodes the query, so receiving the exact name shows '&', '=' and '#' were
    // encoded rather than splitting or ending the parameter.
    EXPECT_EQ(opr_.requests().back().param("domains[]"), "a&b=c#d.com");
}
