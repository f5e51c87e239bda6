// The expired-name listing page, served over loopback HTTP as the site would send it,
// then valued as the scanner values what it found.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/intelligence/expired_scanner.hpp"
#include "core/valuation/estimator.hpp"
#include "fuzz_common.hpp"
#include "local_web_server.hpp"

using namespace domain_quorvel;
using namespace std::chrono_literals;

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    auto& server = dq_fuzz::LocalWebServer::get();
    server.serve(page);

    intelligence::ScannerOptions options;
    options.listing_url = server.url();
    options.timeout = 5s;
    const intelligence::ExpiredDomainScanner scanner(options);
    std::vector<intelligence::ExpiredDomain> found;
    try {
        found = scanner._scrape_expireddomains(std::nullopt, std::nullopt);
    } catch (const std::exception&) {
        return 0;  // a transport failure; the scan reports it
    }
    dq_fuzz::require(found.size() <= intelligence::EXPIRED_LISTING_LIMIT,
                     "no more names than one listing page may give");
    const std::string lower_page = lower(page);
    const valuation::DomainEstimator estimator;
    for (const auto& d : found) {
        dq_fuzz::require(lower_page.find(lower(d.domain)) != std::string::npos,
                         "every name comes from the page");
        dq_fuzz::require(d.domain.find('.') != std::string::npos, "every name has a TLD");
        dq_fuzz::require(d.length == static_cast<int64_t>(d.domain.find('.')),
                         "the length is the first label's");
        const double value = estimator.score_domain(d.domain).estimated_value_usd;
        dq_fuzz::require(std::isfinite(value) && value >= 0, "a listed name gets a value");
    }
    return 0;
}
