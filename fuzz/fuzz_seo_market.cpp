// The replies of the SEO services (Open PageRank's JSON, the Common Crawl index list
// and index) and the marketplace pages, served over loopback HTTP as they come from
// the web.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/intelligence/aftermarket.hpp"
#include "core/intelligence/seo_metrics.hpp"
#include "fuzz_common.hpp"
#include "local_web_server.hpp"

using namespace domain_quorvel::intelligence;
using namespace std::chrono_literals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& server = dq_fuzz::LocalWebServer::get();
    server.serve(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string domain = "example.com";

    SeoOptions seo;
    seo.opr_url = server.url();
    seo.commoncrawl_url = server.url();
    seo.opr_timeout = seo.index_list_timeout = seo.index_timeout = 5s;
    const SEOMetrics m = SEOMetricsProvider(seo).get_metrics(domain);
    dq_fuzz::require(m.domain == domain, "the metrics name the domain asked for");
    dq_fuzz::require(
        std::isfinite(m.domain_authority) && m.domain_authority >= 0 && m.domain_authority <= 100,
        "domain authority is within 0-100");
    dq_fuzz::require(m.backlinks >= 0 && m.referring_domains >= 0 && m.traffic_est >= 0,
                     "counts are never negative");
    dq_fuzz::require(
        m.source == "openpagerank" || m.source == "commoncrawl" || m.source == "heuristic",
        "the source is one of the three");

    MarketplaceOptions market{server.url(), 5s};
    const GoDaddyAuctions godaddy(market);
    const SedoProvider sedo(market);
    const AfternicProvider afternic(market);
    for (const MarketplacePageProvider* p :
         {static_cast<const MarketplacePageProvider*>(&godaddy),
          static_cast<const MarketplacePageProvider*>(&sedo),
          static_cast<const MarketplacePageProvider*>(&afternic)}) {
        if (auto listing = p->get_listing(domain)) {
            dq_fuzz::require(std::isfinite(listing->price) && listing->price >= 0,
                             "a listed price is a number, not below zero");
            dq_fuzz::require(listing->marketplace == p->name(),
                             "the listing names its marketplace");
        }
    }
    return 0;
}
