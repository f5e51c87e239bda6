#pragma once
// What the intelligence services share when they read web services and pages:
// address building, the browser User-Agent, and a size cap on every body.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/cancellation.hpp"
#include "core/net/http_client.hpp"
#include "core/net/url.hpp"

namespace domain_quorvel::intelligence {

// Pages and replies are read up to this size; a larger one fails the request.
inline constexpr std::size_t MAX_PAGE_BYTES = 4u << 20;

// The User-Agent sent to marketplace and listing pages, which turn away obvious robots.
inline constexpr std::string_view BROWSER_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";

// Query values and path segments are percent-encoded with net::url_encode.
using net::url_encode;

// The base address without trailing slashes, then `path` (which starts with "/").
std::string join_url(std::string_view base, std::string_view path);

// One GET, following redirects, with the body capped at MAX_PAGE_BYTES.
// Throws net::HttpError for transport failures (an oversized body among them),
// Cancelled once `cancel` fires.
net::HttpResponse fetch(const std::string& url, std::chrono::milliseconds timeout,
                        std::vector<std::pair<std::string, std::string>> headers = {},
                        const CancelToken& cancel = {});

}  // namespace domain_quorvel::intelligence
