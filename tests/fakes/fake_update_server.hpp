/*
 * Serves a manifest, an archive and a redirect to it over loopback HTTP for update-check tests.
 * The constructor registers three GET routes and then starts the server. Each handler takes
 * mutex_, appends the request's User-Agent and reads the current manifest or archive settings, so
 * set_manifest and set_archive affect every later request. Until set_manifest is called, the
 * manifest answers 404 with an empty body.
 */
#pragma once
// A fake update host on loopback: the manifest at /updates/version.json, an
// archive at /download/update.zip (with a Content-Length header, or streamed in
// chunked encoding without one), a redirect to it at /latest, and 404 elsewhere.
// The User-Agent of every request is recorded.
//
//   dq_fakes::FakeUpdateServer host;
//   host.set_manifest(200, R"({"version": "1.2.0"})");
//   check_for_update("1.1.0", host.manifest_url());

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/loopback_http.hpp"

namespace dq_fakes {

class FakeUpdateServer {
public:
    FakeUpdateServer() {
        server_.Get("/updates/version.json",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        std::lock_guard lock(mutex_);
                        record(req);
                        res.status = manifest_status_;
                        res.set_content(manifest_body_, "application/json");
                    });
        server_.Get("/download/update.zip",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        std::lock_guard lock(mutex_);
                        record(req);
                        res.status = archive_status_;
                        if (archive_chunked_) {
                            // Without Content-Length: the body goes out in uneven pieces.
                            auto body = std::make_shared<std::string>(archive_);
                            res.set_chunked_content_provider(
                                "application/zip", [body](size_t offset, httplib::DataSink& sink) {
                                    // Once the offset reaches the end, done() closes the chunked
                                    // body; an empty archive sends no data chunks at all.
                                    if (offset >= body->size()) {
                                        sink.done();
                                        return true;
                                    }
                                    // Chunks are at most 10007 bytes, so 25000 bytes go out as
                                    // 10007, 10007 and 4986; a false return from write stops the
                                    // transfer.
                                    size_t n = std::min<size_t>(10007, body->size() - offset);
                                    return sink.write(body->data() + offset, n);
                                });
                        } else {
                            // With set_content the response carries a Content-Length equal to the
                            // archive's size.
                            res.set_content(archive_, "application/zip");
                        }
                    });
        server_.Get("/latest", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            // The Location is a path on this host, so a client must follow the redirect to reach
            // /download/update.zip on the same server.
            res.status = 302;
            res.set_header("Location", "/download/update.zip");
        });
        server_.start();
    }

    ~FakeUpdateServer() { server_.stop_and_join(); }

    void set_manifest(int status, std::string body) {
        std::lock_guard lock(mutex_);
        manifest_status_ = status;
        manifest_body_ = std::move(body);
    }
    // The archive's bytes; `chunked` sends them without a Content-Length header.
    void set_archive(std::string bytes, bool chunked = false, int status = 200) {
        std::lock_guard lock(mutex_);
        archive_ = std::move(bytes);
        archive_chunked_ = chunked;
        archive_status_ = status;
    }

    std::string base_url() const { return server_.url(); }
    std::string manifest_url() const { return base_url() + "/updates/version.json"; }
    std::string archive_url() const { return base_url() + "/download/update.zip"; }
    std::string redirect_url() const { return base_url() + "/latest"; }

    std::vector<std::string> user_agents() const {
        std::lock_guard lock(mutex_);
        return user_agents_;
    }

private:
    // Callers hold mutex_; a request without a User-Agent is recorded as an empty string.
    void record(const httplib::Request& req) {
        user_agents_.push_back(req.get_header_value("User-Agent"));
    }

    mutable std::mutex mutex_;
    int manifest_status_ = 404;
    std::string manifest_body_;
    std::string archive_;
    bool archive_chunked_ = false;
    int archive_status_ = 200;
    std::vector<std::string> user_agents_;
    LoopbackServer server_;
};

}  // namespace dq_fakes
