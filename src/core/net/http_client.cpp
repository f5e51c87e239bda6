/*
 * Sends one HTTP request through libcurl, which is loaded at run time on the first call to curl()
 * and kept in a function-local static for the rest of the process. send() makes a new easy handle
 * for each request and points libcurl's body, header and progress callbacks at state owned by that
 * call: a Sink, the response's header map and the request's CancelToken. After the transfer, the
 * flags those callbacks set and libcurl's result code become Cancelled, HttpError or a filled
 * HttpResponse. The body either builds up in the response, up to max_body_bytes, or goes piece by
 * piece to on_chunk. get() fills a GET request and hands it to send().
 */
#include "core/net/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "core/foundation/config.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"

namespace domain_quorvel::net {
namespace {

// libcurl is loaded on first use: it brings some thirty libraries with it, and
// most commands never speak HTTP.
struct CurlLibrary {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    bool loaded = false;
};

const CurlLibrary& curl() {
    // The lambda runs once, and its result is kept whether loading worked or not, so a failed load
    // is never retried and every later call throws again.
    static const CurlLibrary lib = [] {
        CurlLibrary l;
        void* h = platform::load_library({"libcurl.so.4", "libcurl.so", "libcurl.dll", "libcurl-x64.dll"});
        auto sym = [h](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(platform::library_symbol(h, name));
            return fn != nullptr;
        };
        // && stops at the first missing symbol, leaving loaded false; a null handle skips every
        // lookup.
        l.loaded = h && sym(l.global_init, "curl_global_init") && sym(l.easy_init, "curl_easy_init") &&
                   sym(l.easy_cleanup, "curl_easy_cleanup") && sym(l.easy_setopt, "curl_easy_setopt") &&
                   sym(l.easy_perform, "curl_easy_perform") && sym(l.easy_getinfo, "curl_easy_getinfo") &&
                   sym(l.easy_strerror, "curl_easy_strerror") && sym(l.slist_append, "curl_slist_append") &&
                   sym(l.slist_free_all, "curl_slist_free_all");
        // curl_global_init runs once, before any easy handle exists, as libcurl requires.
        if (l.loaded) l.global_init(CURL_GLOBAL_DEFAULT);
        return l;
    }();
    if (!lib.loaded) throw HttpError("HTTP is unavailable: the libcurl library could not be loaded");
    return lib;
}

// Where the body goes: collected in the response, or handed to the request's
// receiver together with the response so far.
struct Sink {
    const HttpRequest& request;
    HttpResponse& response;
    const CurlLibrary& lib;
    CURL* handle;
    // libcurl reports any short return from on_body as a write error, so these flags record why it
    // happened; send() reads them after the transfer to choose the message.
    bool overflow = false;
    bool stopped = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->request.on_chunk) {
        // The status is fetched for each piece, so on_chunk sees the code of the response that
        // piece belongs to.
        sink->lib.easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &sink->response.status);
        if (!sink->request.on_chunk(std::string_view(data, n), sink->response)) {
            sink->stopped = true;
            return 0;  // aborts the transfer
        }
        return n;
    }
    // Example: with a 4 MiB cap and 4 MiB minus 10 bytes already collected, a 16-byte piece sets
    // overflow and none of it is appended.
    if (sink->response.body.size() + n > sink->request.max_body_bytes) {
        sink->overflow = true;
        return 0;  // aborts the transfer
    }
    sink->response.body.append(data, n);
    return n;
}

// Collects the headers of each response; a new status line (after a redirect or
// an interim 100 Continue) starts over.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Clearing on every status line keeps only the final response's headers, so after a followed
    // 301 its Location header is gone.
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();
        return n;
    }
    auto colon = line.find(':');
    // Lines with no name before a colon, such as the blank line that ends the headers, are
    // ignored.
    if (colon == std::string_view::npos || colon == 0) return n;
    std::string name = strings::ascii_lower(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Names are lower-cased but values are not: "Vary: A" then "vary: B" gives vary = "A, B".
    auto [it, inserted] = headers->try_emplace(name, value);
    if (!inserted) {
        it->second += ", ";
        it->second += value;
    }
    return n;
}

// libcurl's progress callback: a non-zero answer aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // user points to the request's own cancel field, passed as XFERINFODATA in send().
    return static_cast<const CancelToken*>(user)->stop_requested() ? 1 : 0;
}

// "4 MiB", "300 KiB", "1000 bytes".
std::string size_text(size_t bytes) {
    // Only exact multiples get a unit: 307200 gives "300 KiB", while 1536 stays "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return fmt::format("{} KiB", bytes >> 10);
    return fmt::format("{} bytes", bytes);
}

}  // namespace

std::string user_agent() { return fmt::format("DomainQuorvel/{}", VERSION); }

HttpResponse send(const HttpRequest& request) {
    const CurlLibrary& lib = curl();
    // The unique_ptr frees the handle with the loaded cleanup function on every exit, including
    // throws.
    std::unique_ptr<CURL, void (*)(CURL*)> session(lib.easy_init(), lib.easy_cleanup);
    if (!session) throw HttpError("could not start an HTTP session");
    CURL* h = session.get();

    HttpResponse response;
    Sink sink{request, response, lib, h};
    // libcurl writes its own failure text here; zeroing the buffer first means an empty first byte
    // says nothing was written.
    char error_text[CURL_ERROR_SIZE] = {0};

    curl_slist* header_list = nullptr;
    for (const auto& [k, v] : request.headers) {
        header_list = lib.slist_append(header_list, (k + ": " + v).c_str());
    }
    // libcurl keeps the list pointer rather than copying it, so the list must live until
    // easy_perform returns; it is freed when send() exits.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(header_list, lib.slist_free_all);

    lib.easy_setopt(h, CURLOPT_URL, request.url.c_str());
    lib.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // With the default 15000 ms timeout the connect limit is min(15000, 10000) = 10000 ms; with
    // timeout 0 and a 3000 ms stall_timeout it is 3000 ms.
    const auto connect_limit =
        request.timeout.count() > 0 ? request.timeout.count() : request.stall_timeout.count();
    lib.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<long long>(connect_limit, 10000)));
    if (request.stall_timeout.count() > 0) {
        // Fewer than one byte per second for the whole period counts as stalled.
        lib.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Rounds up to whole seconds: 1500 ms becomes 2 s, so the period is never shorter than
        // requested.
        lib.easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>((request.stall_timeout.count() + 999) / 1000));
    }
    lib.easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
    lib.easy_setopt(h, CURLOPT_MAXREDIRS, request.max_redirects);
    // libcurl copies string options, so the temporary from user_agent() may end after this call.
    lib.easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str());
    // An empty string makes libcurl offer every encoding it supports and decode the body before
    // on_body sees it.
    lib.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    lib.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    lib.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    lib.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    lib.easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);
    lib.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    if (headers) lib.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // When on_chunk is set the cap does not apply, so no size limit is given to libcurl.
    if (!request.on_chunk) {
        // Refuses an announced length over the cap before any of the body comes.
        lib.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                        static_cast<curl_off_t>(request.max_body_bytes));
    }
    if (request.method == "POST") {
        lib.easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS; request.body stays alive because the request outlives
        // easy_perform.
        lib.easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
        lib.easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    } else if (request.method != "GET") {
        lib.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    if (request.cancel.stop_possible()) {
        // A token that is already cancelled fails before any connection is made.
        if (request.cancel.stop_requested()) throw Cancelled();
        // Progress callbacks are off by default in libcurl; 0 turns them on.
        lib.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        lib.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
        lib.easy_setopt(h, CURLOPT_XFERINFODATA, &request.cancel);
    }

    CURLcode rc = lib.easy_perform(h);
    // Cancellation is checked first, so it wins over the receiver and size errors; an abort by
    // callback without a stop request falls through to the checks below.
    if (rc == CURLE_ABORTED_BY_CALLBACK && request.cancel.stop_requested()) throw Cancelled();
    if (sink.stopped) {
        throw HttpError(fmt::format("transfer from {} stopped by the receiver", request.url));
    }
    // CURLE_FILESIZE_EXCEEDED is the early refusal of an announced length, and it can only come
    // from the limit set when on_chunk is empty.
    if (sink.overflow || (rc == CURLE_FILESIZE_EXCEEDED && !request.on_chunk)) {
        throw HttpError(fmt::format("{} from {} is larger than {}", request.what, request.url,
                                    size_text(request.max_body_bytes)));
    }
    if (rc != CURLE_OK) {
        // The error buffer is preferred because it usually names the host or the step that failed;
        // strerror only describes the code in general terms.
        std::string detail = error_text[0] ? error_text : lib.easy_strerror(rc);
        throw HttpError(detail);
    }
    // After redirects this is the final response's status, which overwrites any value on_body
    // stored.
    lib.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    lib.easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &response.redirect_count);
    char* effective = nullptr;
    if (lib.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        response.effective_url = effective;
    }
    char* type = nullptr;
    if (lib.easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        response.content_type = type;
    }
    return response;
}

HttpResponse get(const std::string& url, std::chrono::milliseconds timeout,
                 std::vector<std::pair<std::string, std::string>> headers) {
    // The other fields keep HttpRequest's defaults: GET, redirects followed, a 32 MiB cap and no
    // stall limit.
    HttpRequest r;
    r.url = url;
    r.timeout = timeout;
    r.headers = std::move(headers);
    return send(r);
}

}  // namespace domain_quorvel::net
