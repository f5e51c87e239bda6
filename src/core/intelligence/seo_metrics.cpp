/*
 * Gives SEO figures for a name from the first of three sources that has one: Open PageRank, then
 * the Common Crawl URL index, then an estimate from the TLD and label length. get_metrics chains
 * them, treating zero authority or zero backlinks as no figure, so a service reply without data
 * falls through just like one that throws. The constructor fills empty service addresses from the
 * settings, and the options' cancel token goes to every fetch.
 */
#include "core/intelligence/seo_metrics.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/foundation/config.hpp"
#include "core/intelligence/web_page.hpp"
#include "core/foundation/json_input.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"
#include "core/domain_text.hpp"

namespace domain_quorvel::intelligence {
namespace {

using nlohmann::json;

constexpr auto logger = &log::named<"domain_quorvel.seo_metrics">;

using strings::strip;

// A figure that may come as a number or as a numeric text; null counts as 0.
double as_real(const json& value) {
    if (value.is_null()) return 0.0;
    // Booleans count as 1 or 0; a string must parse in full after stripping, so "4.5" gives 4.5
    // and "4.5x" throws.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const std::string_view text = strip(value.get_ref<const std::string&>());
        if (text.empty()) return 0.0;
        double out = 0.0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (ec == std::errc{} && end == text.data() + text.size()) return out;
    }
    throw std::runtime_error(fmt::format("page_rank_decimal is not a number: {}", value.dump()));
}

// Index names look like "CC-MAIN-2024-10"; anything else could change the path asked.
bool is_index_name(std::string_view id) {
    // Letters, digits, '-' and '_' only, at most 64 characters, so no '/', '?' or '.' can reach
    // the path.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// A result holding only the name and an empty source, used as the "no figure" answer.
SEOMetrics metrics_for(const std::string& domain) {
    SEOMetrics m;
    m.domain = domain;
    return m;
}

}  // namespace

SEOMetricsProvider::SEOMetricsProvider() : SEOMetricsProvider(SeoOptions{}) {}

SEOMetricsProvider::SEOMetricsProvider(SeoOptions options) : options_(std::move(options)) {
    if (options_.opr_url.empty()) options_.opr_url = config::settings().OPR_URL;
    if (options_.commoncrawl_url.empty())
        options_.commoncrawl_url = config::settings().COMMONCRAWL_URL;
}

SEOMetrics SEOMetricsProvider::get_metrics(const std::string& domain) const {
    try {
        auto m = _try_open_pagerank(domain);
        // A zero authority counts as no figure, so Common Crawl is tried next.
        if (m.domain_authority > 0) return m;
    } catch (const Cancelled&) {
        // A cancelled PageRank fetch skips Common Crawl and answers with the heuristic.
        return _heuristic_estimate(domain);
    } catch (const std::exception& e) {
        logger().debug("Open PageRank failed for {}: {}", domain, e.what());
    }
    try {
        auto m = _try_commoncrawl(domain);
        if (m.backlinks > 0) return m;
    } catch (const std::exception& e) {
        logger().debug("CommonCrawl failed for {}: {}", domain, e.what());
    }
    return _heuristic_estimate(domain);
}

SEOMetrics SEOMetricsProvider::_try_open_pagerank(const std::string& domain) const {
    SEOMetrics empty = metrics_for(domain);
    // "domains%5B%5D" is the percent-encoded query key "domains[]".
    const std::string url = join_url(options_.opr_url, "/api/v1.0/getPageRank") +
                            "?domains%5B%5D=" + url_encode(domain);
    // The service's key header; no key is configured, so it goes out empty.
    auto response = fetch(url, options_.opr_timeout, {{"API-OPR", ""}}, options_.cancel);
    // A non-200 status is not an error: the empty result sends get_metrics on to Common Crawl.
    if (response.status != 200) return empty;

    const json data = json_input::parse(response.body, "the Open PageRank reply");
    if (!data.is_object()) throw std::runtime_error("the reply is not a JSON object");
    const auto it = data.find("response");
    // A missing, null or empty list gives the empty result; a value of the wrong type throws.
    if (it == data.end() || it->is_null()) return empty;
    if (!it->is_array()) throw std::runtime_error("'response' is not a list");
    if (it->empty()) return empty;
    const json& first = it->front();
    if (!first.is_object()) throw std::runtime_error("the first result is not an object");
    const auto rank = first.find("page_rank_decimal");
    double value = rank == first.end() ? 0.0 : as_real(*rank);
    // A missing, NaN or infinite rank becomes 0, which get_metrics treats as no figure.
    if (!std::isfinite(value)) value = 0.0;

    SEOMetrics m = metrics_for(domain);
    // The rank is scaled by 10 and capped: 4.5 gives 45, 12 gives 100.
    m.domain_authority = std::min(value * 10, 100.0);
    m.source = "openpagerank";
    return m;
}

SEOMetrics SEOMetricsProvider::_try_commoncrawl(const std::string& domain) const {
    // The default index stays when the list fetch fails, is not 200, has an unexpected shape or
    // names an unusable index.
    std::string index(DEFAULT_COMMONCRAWL_INDEX);
    try {
        auto list = fetch(join_url(options_.commoncrawl_url, "/collinfo.json"),
                          options_.index_list_timeout, {}, options_.cancel);
        if (list.status == 200) {
            const json data = json_input::parse(list.body, "the CommonCrawl index list");
            if (data.is_array() && !data.empty()) {
                const json& first = data.front();
                if (first.is_object()) {
                    const auto id = first.find("id");
                    if (id != first.end() && id->is_string()) {
                        const auto& name = id->get_ref<const std::string&>();
                        if (is_index_name(name)) {
                            index = name;
                        } else {
                            logger().debug(
                                "CommonCrawl index resolution failed: unusable index name {}",
                                id->dump());
                        }
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        // A failure here only changes the index asked, not the outcome of the method.
        logger().debug("CommonCrawl index resolution failed: {}", e.what());
    }

    // With index "CC-MAIN-2024-10" and "example.com" this asks "/CC-MAIN-2024-10-index?url=" plus
    // the encoded "*.example.com", one result at most.
    const std::string url = join_url(options_.commoncrawl_url, "/" + index + "-index") +
                            "?url=" + url_encode("*." + domain) + "&output=json&limit=1";
    auto response = fetch(url, options_.index_timeout, {}, options_.cancel);
    const std::string_view body = strip(response.body);
    // A non-200 status or a blank body gives the empty result; transport errors throw from fetch.
    if (response.status != 200 || body.empty()) return metrics_for(domain);

    // Every figure scales with the reply's line count: one line gives 5 backlinks, 1 referring
    // domain and 100 visits.
    const auto pages = static_cast<std::int64_t>(strings::split_lines(body).size());
    SEOMetrics m = metrics_for(domain);
    m.backlinks = pages * 5;
    m.referring_domains = std::max<std::int64_t>(1, pages);
    m.traffic_est = pages * 100;
    m.source = "commoncrawl";
    return m;
}

SEOMetrics SEOMetricsProvider::_heuristic_estimate(const std::string& domain) {
    static constexpr std::pair<std::string_view, int> BASES[] = {
        {".com", 15}, {".org", 12}, {".net", 10}, {".io", 8}, {".ai", 8}, {".co", 7}, {".dev", 6}};
    const std::string tld = domain_text::extract_tld(domain);
    // Base 3 unless the TLD equals one of the entries above.
    int base = 3;
    for (const auto& [t, b] : BASES) {
        if (t == tld) base = b;
    }
    const std::string_view label = std::string_view(domain).substr(0, domain.find('.'));
    // The label is the text before the first dot, counted by unicode::length, not in bytes.
    const size_t length = unicode::length(label);
    // A 3-character label under a TLD matching ".io" gets 8 + 10 = 18 authority and 900 visits.
    if (length <= 4) {
        base += 10;
    } else if (length <= 7) {
        base += 5;
    }
    SEOMetrics m = metrics_for(domain);
    m.domain_authority = std::min(base, 100);
    m.traffic_est = static_cast<std::int64_t>(base) * 50;
    m.source = "heuristic";
    return m;
}

}  // namespace domain_quorvel::intelligence
