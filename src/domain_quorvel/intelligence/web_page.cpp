#include "domain_quorvel/intelligence/web_page.hpp"

namespace domain_quorvel::intelligence {

std::string url_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string join_url(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    std::string out(base);
    out += path;
    return out;
}

net::HttpResponse fetch(const std::string& url, std::chrono::milliseconds timeout,
                        std::vector<std::pair<std::string, std::string>> headers) {
    net::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.headers = std::move(headers);
    request.follow_redirects = true;
    request.max_body_bytes = MAX_PAGE_BYTES;
    return net::send(request);
}

}  // namespace domain_quorvel::intelligence
