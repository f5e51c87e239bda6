#pragma once
// HTTP over libcurl: one request, time limits, redirects, custom headers.
// Certificate verification is always on for https; only http and https are
// spoken, also after a redirect.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::net {

struct HttpResponse;

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout{15000};
    bool follow_redirects = true;
    long max_redirects = 10;
    // A body larger than this fails the transfer as it arrives (at once when the
    // server announces the length). `what` names the body in that error ("the RDAP
    // reply from https://... is larger than 4 MiB").
    size_t max_body_bytes = 32u << 20;
    std::string what = "the response";
    // When above zero, the transfer also fails once no byte has arrived for this
    // long. A `timeout` of zero then means no limit on the whole transfer, which
    // suits large downloads on slow lines.
    std::chrono::milliseconds stall_timeout{0};
    // When set, the body is handed over piece by piece as it arrives instead of being
    // collected in HttpResponse::body, and max_body_bytes does not apply. `head`
    // holds the status and headers of the response the piece belongs to (bodies of
    // redirects that are followed are never handed over). Returning false stops the
    // transfer; send() then throws HttpError.
    std::function<bool(std::string_view piece, const HttpResponse& head)> on_chunk;
    // Once cancelled, the transfer is aborted (libcurl looks at least once a second)
    // and send() throws Cancelled.
    CancelToken cancel;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    std::string effective_url;  // after redirects
    long redirect_count = 0;
    std::string content_type;
    // Headers of the final response, names lower-cased; a repeated header's values
    // are joined with ", ".
    std::map<std::string, std::string> headers;
};

// A transport failure: no connection, time limit passed, body too large, ...
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sends the request; any HTTP status is a response, transport failures throw HttpError,
// a cancelled request throws Cancelled.
HttpResponse send(const HttpRequest& request);

HttpResponse get(const std::string& url, std::chrono::milliseconds timeout,
                 std::vector<std::pair<std::string, std::string>> headers = {});

// The product's User-Agent header value.
std::string user_agent();

}  // namespace domain_quorvel::net
