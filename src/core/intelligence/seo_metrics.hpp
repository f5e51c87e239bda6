#pragma once
// A rough search-engine standing for a name: domain authority, backlinks,
// referring domains and monthly traffic. The Open PageRank API is asked first,
// then the Common Crawl URL index; when neither has a figure, an estimate from
// the name alone.

#include <chrono>
#include <cstdint>
#include <string>

#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::intelligence {

struct SEOMetrics {
    std::string domain;
    double domain_authority = 0.0;  // 0 to 100
    std::int64_t backlinks = 0;
    std::int64_t referring_domains = 0;
    std::int64_t traffic_est = 0;  // monthly visits
    std::string source;            // "openpagerank", "commoncrawl", "heuristic"; "" when empty
};

// The Common Crawl index asked when the index list cannot be read.
inline constexpr std::string_view DEFAULT_COMMONCRAWL_INDEX = "CC-MAIN-2024-10";

struct SeoOptions {
    std::string opr_url;          // empty: the configured OPR_URL
    std::string commoncrawl_url;  // empty: the configured COMMONCRAWL_URL
    std::chrono::milliseconds opr_timeout{10000};
    std::chrono::milliseconds index_list_timeout{10000};
    std::chrono::milliseconds index_timeout{15000};
    CancelToken cancel;  // once it fires, the pages under way end and the heuristic answers
};

class SEOMetricsProvider {
public:
    SEOMetricsProvider();
    explicit SEOMetricsProvider(SeoOptions options);

    // Never throws; the heuristic answers when both services fail.
    SEOMetrics get_metrics(const std::string& domain) const;

    // Each source on its own. The two services throw on transport and reply
    // failures and give an empty result for a reply without a figure.
    SEOMetrics _try_open_pagerank(const std::string& domain) const;
    SEOMetrics _try_commoncrawl(const std::string& domain) const;
    static SEOMetrics _heuristic_estimate(const std::string& domain);

private:
    SeoOptions options_;
};

}  // namespace domain_quorvel::intelligence
