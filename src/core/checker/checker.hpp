#pragma once
// Availability checking: is a name free, taken, or could that not be told?
// WHOIS is asked first; RDAP only when WHOIS fails. Batches run a few lookups
// at once per server, each WHOIS server and each RDAP service under its own
// leaky-bucket rate limit. With dns_first, DNS is asked for every name's NS
// records before any of that (see CheckerOptions).

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/foundation/cancellation.hpp"
#include "core/checker/rate_limiter.hpp"

namespace domain_quorvel::whois {
struct WhoisOptions;
}

namespace domain_quorvel::checker {

class NsLookup;
class RdapBootstrapSource;

// The most lookups a batch runs at once over all its servers (each server gets at
// most BATCH_CONCURRENCY of them).
inline constexpr int BATCH_TOTAL_CONCURRENCY = 16;

// An RDAP reply larger than this fails the lookup as it arrives; real records are a
// few kilobytes.
inline constexpr std::size_t MAX_RDAP_REPLY_BYTES = 4u << 20;

enum class DomainStatus { AVAILABLE, REGISTERED, ERROR, UNKNOWN };

// "available", "registered", "error", "unknown".
std::string_view to_string(DomainStatus status);
// The status with the given text value; nullopt for any other text.
std::optional<DomainStatus> status_from_string(std::string_view text);

// The outcome of one lookup.
struct DomainCheckResult {
    std::string domain;  // exactly as the caller passed it
    DomainStatus status = DomainStatus::ERROR;
    std::string registrar;
    std::string creation_date;  // "YYYY-MM-DD HH:MM:SS[.ffffff][+HH:MM]" (WHOIS) or RFC 3339 (RDAP)
    std::string expiry_date;
    std::vector<std::string> name_servers;
    std::string raw_whois;  // registered names answered by WHOIS only
    std::string source;     // "whois", "rdap" or "dns" (dns_first: NS records found, nothing else filled)
    std::string error_message;
    double check_time_ms = 0.0;
    // False when the lookup was cancelled before it gave an answer: status UNKNOWN,
    // error_message "not checked".
    bool checked = true;
};

// The result of a name whose lookup was cancelled before it gave an answer.
DomainCheckResult not_checked(const std::string& domain);

// The answer of a lookup where WHOIS failed and RDAP was asked: RDAP's result when
// it gave a verdict (or was cancelled), else the WHOIS failure with both reasons,
// "WHOIS: {whois_error} | RDAP: {rdap_error}".
DomainCheckResult after_rdap(DomainCheckResult whois_failure, DomainCheckResult rdap);

struct CheckerOptions {
    // Where RDAP is asked. An address template with {domain}, set here or in
    // DOMAIN_QUORVEL_RDAP_URL (other than the built-in one), is asked about every
    // name. Otherwise a name is asked at its registry's own RDAP server, as the
    // bootstrap registry (rdap_bootstrap) names it; a name whose TLD it does not
    // list is asked at the built-in bootstrap service (DEFAULT_RDAP_BOOTSTRAP_URL).
    std::string rdap_url;  // empty: the configured address
    // Whether rdap_url is a bootstrap service, whose own 404 (no redirect) means that
    // it knows no server for the TLD. Any other server's 404 says the name is not
    // registered. Absent: only the built-in bootstrap address is one.
    std::optional<bool> rdap_is_bootstrap;
    std::shared_ptr<RdapBootstrapSource> rdap_bootstrap;  // empty: the process's one
    std::string whois_server;  // host[:port] for every query; empty: the configured override or per-TLD choice
    // WHOIS server hosts reached at another address, the server still chosen per TLD
    // (whois::WhoisOptions::connect_to); for tests, empty in normal use.
    std::map<std::string, std::string> whois_connect_to;
    // WHOIS servers of some suffixes ahead of the built-in table
    // (whois::WhoisOptions::suffix_servers); empty: the configured DOMAIN_QUORVEL_WHOIS_SERVERS.
    std::map<std::string, std::string> whois_suffix_servers;
    std::chrono::milliseconds rdap_timeout{15000};
    std::shared_ptr<const WaitClock> clock;  // for the batch rate limiters; empty: the steady clock
    // Ask DNS for each name's NS records before WHOIS: a name with NS records is
    // REGISTERED (source "dns") and costs no WHOIS query; every other name is
    // looked up exactly as without it. DNS never makes a name AVAILABLE.
    bool dns_first = false;
    std::string dns_server;  // host[:port] for every NS query; empty: the configured override or the system's resolvers
    std::shared_ptr<NsLookup> ns_lookup;  // empty: the c-ares lookup, made with dns_server
    // Called on a batch's coordinating thread as each of its lookups starts, with the
    // server's key (as in DomainChecker::whois_limiters / rdap_limiters) and the time
    // by `clock`. For measuring a batch's pace.
    std::function<void(const std::string& server, WaitClock::time_point)> on_lookup_start;
};

class DomainChecker {
public:
    using Callback = std::function<void(const DomainCheckResult&)>;

    DomainChecker();
    explicit DomainChecker(CheckerOptions options);
    ~DomainChecker();

    // One lookup; blocks until done; never throws. Once `cancel` is cancelled the
    // lookup ends soon and gives not_checked(domain).
    DomainCheckResult check_single(const std::string& domain, const CancelToken& cancel = {});

    // One result per name, in input order. Each WHOIS server and each RDAP service
    // has its own rate limit (WHOIS_RATE_LIMIT / RDAP_RATE_LIMIT per window: never
    // more within any one window) and runs at most BATCH_CONCURRENCY lookups at
    // once, BATCH_TOTAL_CONCURRENCY over all; a name whose server must wait lets
    // names of other servers go first. `callback` runs on the calling thread as
    // each name finishes (for progress). With dns_first the names that DNS finds delegated are
    // answered (and seen by `callback`) first, before any WHOIS lookup. The caller stops a batch
    // through `cancel`: once it is cancelled no further lookup starts, waits in the rate limiters
    // end, lookups in flight end soon, and the batch returns: answered names keep their results,
    // the others are not_checked (the callback does not see them). A callback that throws stops the
    // batch the same way, and its exception then reaches the caller.
    std::vector<DomainCheckResult> check_batch(const std::vector<std::string>& domains,
                                               const Callback& callback = {},
                                               const CancelToken& cancel = {});

    // base (cut at its last dot) + each TLD; DEFAULT_TLDS when none are given.
    static std::vector<std::string> generate_variants(
        std::string_view base_name, const std::optional<std::vector<std::string>>& tlds = std::nullopt);

    std::vector<DomainCheckResult> check_with_variants(
        std::string_view base_name, const std::optional<std::vector<std::string>>& tlds = std::nullopt,
        const CancelToken& cancel = {});

    DomainCheckResult _check_whois(const std::string& domain, const CancelToken& cancel = {});
    DomainCheckResult _check_rdap(const std::string& domain, const CancelToken& cancel = {});

    // The RDAP address asked about the name.
    std::string rdap_url_for(const std::string& domain) const;

    const CheckerOptions& options() const { return options_; }

    // The key of the WHOIS server that a batch asks about the name ("host:port"),
    // without asking anything: a name whose server only IANA could name counts
    // under its TLD (".xyz"), one that has none under "". For estimates.
    std::string whois_server_key(const std::string& domain) const;
    // The key of the RDAP service asked about the name: the scheme and authority of
    // its address ("https://rdap.example").
    std::string rdap_service_key(const std::string& domain) const;
    // How many of the names go to each WHOIS server (whois_server_key).
    std::map<std::string, size_t> whois_load(const std::vector<std::string>& names) const;

    using Limiters = std::map<std::string, std::shared_ptr<RateLimiter>>;
    // The limiters of the latest batch by server key (empty before the first batch).
    const Limiters& whois_limiters() const { return whois_limiters_; }
    const Limiters& rdap_limiters() const { return rdap_limiters_; }

private:
    struct RdapTarget {
        std::string url;
        bool bootstrap_service = false;  // its own 404 says nothing about the name
    };
    RdapTarget rdap_target_(const std::string& domain) const;

    // With dns_first: for each name the "dns" result when it is delegated, else
    // nothing. Throws Cancelled.
    std::vector<std::optional<DomainCheckResult>> delegated_(const std::vector<std::string>& domains,
                                                            const CancelToken& cancel);

    whois::WhoisOptions whois_options_(const CancelToken& cancel) const;

    CheckerOptions options_;
    bool rdap_url_fixed_ = false;  // options_.rdap_url answers for every name
    Limiters whois_limiters_;
    Limiters rdap_limiters_;
};

// The least time, in seconds, that `names` lookups of one WHOIS server take because
// of its rate limit: WHOIS_RATE_LIMIT start at once, and so many more once per
// WHOIS_RATE_WINDOW.
double batch_minimum_seconds(size_t names);
// The same for a batch spread over servers (names per server, as whois_load
// gives): its slowest server's time.
double batch_minimum_seconds(const std::map<std::string, size_t>& names_per_server);

// The names of a batch still to answer, counted per WHOIS server (whois_load): the
// server with the most of them sets the pace of the rest.
class BatchLoad {
public:
    BatchLoad() = default;
    BatchLoad(const DomainChecker& checker, const std::vector<std::string>& names);
    // One name fewer for its server.
    void answered(const std::string& domain);
    // The names left for the server with the most of them.
    size_t busiest() const;
    // batch_minimum_seconds of the names left.
    double minimum_seconds() const { return batch_minimum_seconds(left_); }

private:
    std::map<std::string, size_t> left_;
    std::map<std::string, std::string> server_of_;
};

// Estimated seconds left of a batch that has answered `done` of `total` names after
// `elapsed_seconds`, whose rate limits need `minimum_seconds` in all: the larger of
// the pace so far and what the rate limits still need. nullopt while there is
// nothing to go by (no name done, no rate-limit wait).
std::optional<double> batch_seconds_left(size_t done, size_t total, double elapsed_seconds,
                                         double minimum_seconds);
// The same for names that all go to one WHOIS server.
std::optional<double> batch_seconds_left(size_t done, size_t total, double elapsed_seconds);

// Fields of a parsed RDAP reply.
std::string _extract_rdap_registrar(const nlohmann::json& data);
std::string _extract_rdap_event(const nlohmann::json& data, std::string_view action);
std::vector<std::string> _extract_rdap_nameservers(const nlohmann::json& data);

}  // namespace domain_quorvel::checker
