#pragma once
// A minimal HTTP server on loopback for the targets that read web replies: every
// request, whatever its path, gets status 200 and the body last given to serve().
// The readers are then fuzzed as they run, HTTP client and size cap included.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace dq_fuzz {

class LocalWebServer {
public:
    // The one server of the process, started on first use.
    static LocalWebServer& get() {
        static LocalWebServer* server = new LocalWebServer();  // never stopped
        return *server;
    }

    // "http://127.0.0.1:PORT"
    const std::string& url() const { return url_; }

    void serve(std::string_view body) {
        std::lock_guard lock(mutex_);
        body_.assign(body);
    }

private:
    LocalWebServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("local web server");
            std::abort();
        }
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        std::thread([this] { run(); }).detach();
    }

    void run() {
        while (true) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            reply =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                "Content-Length: " +
                std::to_string(body_.size()) + "\r\n\r\n" + body_;
        }
        for (std::string_view rest = reply; !rest.empty();) {
            ssize_t n = ::send(client, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            rest.remove_prefix(static_cast<size_t>(n));
        }
    }

    int listener_ = -1;
    std::string url_;
    std::mutex mutex_;
    std::string body_;
};

}  // namespace dq_fuzz
