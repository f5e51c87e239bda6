/*
 * Shared HTTP helpers: join_url trims trailing slashes before appending a path, and fetch sends
 * one GET through net::send that follows redirects and caps the body at MAX_PAGE_BYTES.
 */
#include "core/intelligence/web_page.hpp"

namespace domain_quorvel::intelligence {

std::string join_url(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string out(base);
    out += path;
    return out;
}

net::HttpResponse fetch(const std::string& url, std::chrono::milliseconds timeout,
                        std::vector<std::pair<std::string, std::string>> headers,
                        const CancelToken& cancel) {
    net::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.headers = std::move(headers);
    request.follow_redirects = true;
    request.max_body_bytes = MAX_PAGE_BYTES;
    request.what = "the reply";
    request.cancel = cancel;
    return net::send(request);
}

}  // namespace domain_quorvel::intelligence
