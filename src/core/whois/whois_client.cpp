// The WHOIS client: which server to ask, in which form, and the exchange itself.

#include "core/whois/whois_client.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "core/foundation/config.hpp"
#include "core/foundation/idn2_library.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/whois/tcp_query.hpp"
#include "core/whois/whois_referrals.hpp"

namespace domain_quorvel::whois {
namespace {

constexpr int WHOIS_PORT = 43;

constexpr auto logger = &log::named<"domain_quorvel.whois">;

struct HostPort {
    std::string host;
    int port = WHOIS_PORT;
};

// "host", "host:port", "[v6::addr]:port", "v6::addr".
HostPort split_host_port(std::string_view text) {
    HostPort hp;
    std::string_view s = strings::strip(text);
    std::string_view port_text;
    if (!s.empty() && s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string_view::npos)
            throw WhoisError(fmt::format("invalid WHOIS server address '{}'", text));
        hp.host = std::string(s.substr(1, close - 1));
        std::string_view rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                throw WhoisError(fmt::format("invalid WHOIS server address '{}'", text));
            port_text = rest.substr(1);
        }
    } else if (size_t colon = s.rfind(':');
               colon != std::string_view::npos && s.find(':') == colon) {
        hp.host = std::string(s.substr(0, colon));
        port_text = s.substr(colon + 1);
    } else {
        hp.host = std::string(s);  // a name, or an IPv6 address without port
    }
    if (!port_text.empty()) {
        int port = 0;
        for (char c : port_text) {
            if (c < '0' || c > '9' || port > 65535) {
                throw WhoisError(fmt::format("invalid port in WHOIS server address '{}'", text));
            }
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) {
            throw WhoisError(fmt::format("invalid port in WHOIS server address '{}'", text));
        }
        hp.port = port;
    }
    if (hp.host.empty()) throw WhoisError(fmt::format("invalid WHOIS server address '{}'", text));
    return hp;
}

std::string join_host_port(const HostPort& hp) {
    if (hp.host.find(':') != std::string::npos) return fmt::format("[{}]:{}", hp.host, hp.port);
    return fmt::format("{}:{}", hp.host, hp.port);
}

TcpQueryLimits limits_of(const WhoisOptions& o) {
    return TcpQueryLimits{o.connect_timeout, o.reply_timeout, o.max_reply_bytes, o.cancel};
}

// IANA's answers, per IANA server and TLD, as this process knows them. An empty
// server records that IANA names no WHOIS server for the TLD.
std::mutex referral_mutex;
std::map<std::pair<std::string, std::string>, Referral>& referral_cache() {
    static std::map<std::pair<std::string, std::string>, Referral> cache;
    return cache;
}

std::filesystem::path referral_file_of(const WhoisOptions& options) {
    if (options.referral_file) return *options.referral_file;
    return config::paths().DB_DIR / "whois-servers.json";
}

// An answer dated in the future (a clock that was set back) counts as old.
bool fresh(const Referral& r, std::chrono::system_clock::time_point now) {
    return r.asked <= now + std::chrono::hours(24) && now - r.asked < IANA_ANSWER_MAX_AGE;
}

std::optional<std::string> known_referral(const WhoisOptions& options, const std::string& tld) {
    std::lock_guard lock(referral_mutex);
    auto it = referral_cache().find({options.iana_server, tld});
    if (it == referral_cache().end()) return std::nullopt;
    return it->second.server;
}

std::string ask_iana(const WhoisOptions& options, const std::string& tld) {
    const std::pair<std::string, std::string> key{options.iana_server, tld};
    const auto now = options.clock ? options.clock() : std::chrono::system_clock::now();
    const std::filesystem::path file = referral_file_of(options);
    std::optional<Referral> known;
    {
        std::lock_guard lock(referral_mutex);
        auto it = referral_cache().find(key);
        if (it != referral_cache().end()) known = it->second;
    }
    if (known && fresh(*known, now)) return known->server;
    if (!file.empty()) {
        if (std::optional<Referral> stored = read_referral(file, options.iana_server, tld)) {
            if (!known || stored->asked > known->asked) known = stored;
        }
        if (known && fresh(*known, now)) {
            std::lock_guard lock(referral_mutex);
            referral_cache()[key] = *known;
            return known->server;
        }
    }
    // Asked outside the lock: a slow IANA must not hold up lookups of known TLDs.
    // Two threads may both ask for a new TLD; both get the same answer.
    HostPort iana = split_host_port(options.iana_server);
    logger().debug("asking {} for the WHOIS server of .{}", join_host_port(iana), tld);
    std::string reply;
    try {
        reply = tcp_query(iana.host, iana.port, tld + "\r\n", limits_of(options));
    } catch (const WhoisError& e) {
        if (known) {
            // An old answer is better than none while IANA cannot be reached.
            logger().debug("IANA did not answer about .{} ({}); keeping its answer of {:%Y-%m-%d}",
                           tld, e.what(), std::chrono::floor<std::chrono::days>(known->asked));
            return known->server;
        }
        throw WhoisError(neutralise_verdict_phrases(
            fmt::format("cannot find the WHOIS server of .{}: {}", tld, e.what())));
    }
    Referral answer{parse_iana_referral(decode_reply(reply)), now};
    logger().debug("IANA names '{}' for .{}", answer.server, tld);
    if (!file.empty()) write_referral(file, options.iana_server, tld, answer);
    std::lock_guard lock(referral_mutex);
    referral_cache()[key] = answer;
    return answer.server;
}

using strings::ascii_lower;

// DOMAIN_QUORVEL_WHOIS_SERVERS: "suffix=host[:port]" entries separated by commas
// (from the environment or the settings file). A malformed entry is skipped, with
// a warning once per process.
std::map<std::string, std::string> configured_suffix_servers() {
    std::map<std::string, std::string> out;
    const char* value = std::getenv("DOMAIN_QUORVEL_WHOIS_SERVERS");
    std::string_view rest = value ? value : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string entry(strings::strip(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (entry.empty()) continue;
        const size_t eq = entry.find('=');
        std::string suffix =
            eq == std::string::npos ? std::string() : ascii_lower(entry.substr(0, eq));
        while (!suffix.empty() && suffix.front() == '.') suffix.erase(0, 1);
        if (suffix.empty() || eq + 1 >= entry.size()) {
            static std::mutex warned_mutex;
            static std::set<std::string> warned;
            std::lock_guard lock(warned_mutex);
            if (warned.insert(entry).second) {
                logger().warning(
                    "DOMAIN_QUORVEL_WHOIS_SERVERS: '{}' is not SUFFIX=HOST[:PORT]; ignored", entry);
            }
            continue;
        }
        out[suffix] = entry.substr(eq + 1);
    }
    return out;
}

}  // namespace

std::string to_ascii(const std::string& domain) {
    std::string name = domain;
    while (!name.empty() && name.back() == '.') name.pop_back();
    if (name.empty()) throw WhoisError("no domain name given");
    bool ascii = std::all_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x80; });
    if (ascii) return ascii_lower(name);

    for (int flags : {IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, IDN2_NFC_INPUT | IDN2_TRANSITIONAL}) {
        char* out = nullptr;
        int rc = idn2::library().to_ascii_8z(name.c_str(), &out, flags);
        if (rc == IDN2_OK && out) {
            std::string result = ascii_lower(out);
            idn2::free(out);
            return result;
        }
        idn2::free(out);
        if (flags & IDN2_TRANSITIONAL) {
            throw WhoisError(fmt::format("cannot encode '{}' as an ASCII domain name: {}", domain,
                                         idn2::library().strerror(rc)));
        }
    }
    throw WhoisError(fmt::format("cannot encode '{}' as an ASCII domain name", domain));
}

void clear_referral_cache() {
    std::lock_guard lock(referral_mutex);
    referral_cache().clear();
}

WhoisClient::WhoisClient() : WhoisClient(WhoisOptions{}) {}

WhoisClient::WhoisClient(WhoisOptions options) : options_(std::move(options)) {
    if (options_.server_override.empty())
        options_.server_override = config::settings().WHOIS_SERVER;
    if (options_.suffix_servers.empty()) options_.suffix_servers = configured_suffix_servers();
}

std::string WhoisClient::choose_server(const std::string& domain, bool ask_iana_now) {
    if (!options_.server_override.empty())
        return join_host_port(split_host_port(options_.server_override));
    const std::string ascii = to_ascii(domain);
    // The most specific suffix first: "a.co.za" tries "a.co.za", "co.za", then "za".
    for (size_t from = 0; !options_.suffix_servers.empty() && from != std::string::npos;) {
        auto it = options_.suffix_servers.find(ascii.substr(from));
        if (it != options_.suffix_servers.end()) return join_host_port(split_host_port(it->second));
        from = ascii.find('.', from);
        if (from != std::string::npos) ++from;
    }
    if (std::string host = builtin_server(ascii); !host.empty()) {
        return join_host_port(HostPort{host, WHOIS_PORT});
    }
    const size_t dot = ascii.rfind('.');
    const std::string tld = dot == std::string::npos ? ascii : ascii.substr(dot + 1);
    std::string referred;
    if (ask_iana_now) {
        referred = ask_iana(options_, tld);
    } else if (auto known = known_referral(options_, tld)) {
        referred = *known;
    } else {
        return {};
    }
    if (referred.empty()) throw WhoisError(fmt::format("no WHOIS server is known for .{}", tld));
    return join_host_port(split_host_port(referred));
}

std::string WhoisClient::server_for(const std::string& domain) {
    return choose_server(domain, true);
}

std::string WhoisClient::known_server_for(const std::string& domain) {
    return choose_server(domain, false);
}

WhoisRecord WhoisClient::lookup(const std::string& domain) {
    const std::string ascii = to_ascii(domain);
    const std::string server = server_for(domain);
    const HostPort hp = split_host_port(server);
    const std::string query =
        options_.server_override.empty() ? build_query(hp.host, ascii) : ascii;
    logger().debug("asking {} about {}: '{}'", server, domain, query);
    HostPort target = hp;
    if (auto it = options_.connect_to.find(hp.host); it != options_.connect_to.end()) {
        target = split_host_port(it->second);
    }
    std::string reply;
    try {
        reply = tcp_query(target.host, target.port, query + "\r\n", limits_of(options_));
    } catch (const WhoisError& e) {
        logger().debug("WHOIS exchange with {} failed: {}", server, e.what());
        throw WhoisError(neutralise_verdict_phrases(e.what()));
    }
    logger().debug("{} sent {} bytes about {}", server, reply.size(), domain);
    return parse_reply(domain, reply, server);
}

}  // namespace domain_quorvel::whois
