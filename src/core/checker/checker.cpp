#include "core/checker/checker.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/checker/ns_lookup.hpp"
#include "core/checker/rdap_bootstrap.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/json_input.hpp"
#include "core/foundation/log.hpp"
#include "core/net/http_client.hpp"
#include "core/foundation/strings.hpp"
#include "core/domain_text.hpp"
#include "core/whois/whois_client.hpp"

namespace domain_quorvel::checker {
namespace {

using json = nlohmann::json;

constexpr auto logger = &log::named<"domain_quorvel.checker">;

// Phrases that turn a WHOIS failure into a not-found answer; the WHOIS client keeps
// them out of the failures that are not one.
constexpr const auto& _AVAILABLE_PATTERNS = whois::VERDICT_PHRASES;

using strings::ascii_lower;

double elapsed_ms(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

using strings::replace_all;

// Members of an RDAP object: absent counts as empty, a value of the wrong kind
// makes the reply unusable.
const json* member(const json& object, const char* name, json::value_t kind) {
    if (!object.is_object()) throw std::runtime_error("unexpected RDAP reply: not a JSON object");
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    if (it->type() != kind) {
        throw std::runtime_error(fmt::format("unexpected RDAP reply: '{}' has the wrong type", name));
    }
    return &*it;
}

std::string as_text(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// The result of a WHOIS lookup that failed with `text`: a not-found answer when the
// text says so, else an error.
DomainCheckResult whois_failure(const std::string& domain, const std::string& text, double ms) {
    DomainCheckResult result;
    result.domain = domain;
    result.source = "whois";
    result.check_time_ms = ms;
    std::string lowered = ascii_lower(text);
    bool free =
        std::any_of(_AVAILABLE_PATTERNS.begin(), _AVAILABLE_PATTERNS.end(),
                    [&](std::string_view p) { return lowered.find(p) != std::string::npos; });
    if (free) {
        result.status = DomainStatus::AVAILABLE;
        logger().debug("WHOIS indicates {} is available (parsed from exception)", domain);
    } else {
        result.status = DomainStatus::ERROR;
        result.error_message = text;
        logger().debug("WHOIS lookup failed for {}: {}", domain, text);
    }
    return result;
}

}  // namespace

std::string_view to_string(DomainStatus status) {
    switch (status) {
        case DomainStatus::AVAILABLE: return "available";
        case DomainStatus::REGISTERED: return "registered";
        case DomainStatus::ERROR: return "error";
        case DomainStatus::UNKNOWN: return "unknown";
    }
    return "unknown";
}

std::optional<DomainStatus> status_from_string(std::string_view text) {
    for (auto s : {DomainStatus::AVAILABLE, DomainStatus::REGISTERED, DomainStatus::ERROR,
                   DomainStatus::UNKNOWN}) {
        if (to_string(s) == text) return s;
    }
    return std::nullopt;
}

// ---- RDAP field extraction ------------------------------------------------------

std::string _extract_rdap_registrar(const json& data) {
    const json* entities = member(data, "entities", json::value_t::array);
    if (!entities) return {};
    for (const auto& entity : *entities) {
        const json* roles = member(entity, "roles", json::value_t::array);
        if (!roles || std::find(roles->begin(), roles->end(), "registrar") == roles->end()) continue;
        const json* vcard = member(entity, "vcardArray", json::value_t::array);
        if (vcard && vcard->size() >= 2 && (*vcard)[1].is_array()) {
            for (const auto& prop : (*vcard)[1]) {
                if (prop.is_array() && !prop.empty() && prop[0] == "fn") {
                    return prop.size() > 3 ? as_text(prop[3]) : std::string();
                }
            }
        }
        const json* handle = member(entity, "handle", json::value_t::string);
        return handle ? handle->get<std::string>() : std::string();
    }
    return {};
}

std::string _extract_rdap_event(const json& data, std::string_view action) {
    const json* events = member(data, "events", json::value_t::array);
    if (!events) return {};
    for (const auto& event : *events) {
        const json* a = member(event, "eventAction", json::value_t::string);
        if (a && a->get<std::string>() == action) {
            const json* date = member(event, "eventDate", json::value_t::string);
            return date ? date->get<std::string>() : std::string();
        }
    }
    return {};
}

std::vector<std::string> _extract_rdap_nameservers(const json& data) {
    std::vector<std::string> out;
    const json* servers = member(data, "nameservers", json::value_t::array);
    if (!servers) return out;
    for (const auto& ns : *servers) {
        const json* name = member(ns, "ldhName", json::value_t::string);
        if (name && !name->get<std::string>().empty()) out.push_back(name->get<std::string>());
    }
    return out;
}

DomainCheckResult not_checked(const std::string& domain) {
    DomainCheckResult r;
    r.domain = domain;
    r.status = DomainStatus::UNKNOWN;
    r.error_message = "not checked";
    r.checked = false;
    return r;
}

DomainCheckResult after_rdap(DomainCheckResult whois_failure, DomainCheckResult rdap) {
    if (!rdap.checked || rdap.status != DomainStatus::ERROR) return rdap;
    whois_failure.error_message =
        fmt::format("WHOIS: {} | RDAP: {}", whois_failure.error_message, rdap.error_message);
    return whois_failure;
}

// ---- DomainChecker --------------------------------------------------------------

DomainChecker::DomainChecker() : DomainChecker(CheckerOptions{}) {}

DomainChecker::DomainChecker(CheckerOptions options) : options_(std::move(options)) {
    if (options_.rdap_url.empty()) options_.rdap_url = config::settings().RDAP_BOOTSTRAP_URL;
    rdap_url_fixed_ = options_.rdap_url != config::DEFAULT_RDAP_BOOTSTRAP_URL;
    if (!options_.rdap_bootstrap) options_.rdap_bootstrap = process_rdap_bootstrap();
    if (!options_.rdap_is_bootstrap) {
        options_.rdap_is_bootstrap = options_.rdap_url == config::DEFAULT_RDAP_BOOTSTRAP_URL;
    }
    if (options_.whois_server.empty()) options_.whois_server = config::settings().WHOIS_SERVER;
    if (!options_.clock) options_.clock = steady_clock();
    if (options_.dns_server.empty()) options_.dns_server = config::settings().DNS_SERVER;
    if (options_.dns_first && !options_.ns_lookup) {
        options_.ns_lookup = make_ns_lookup({.server = options_.dns_server});
    }
}

DomainChecker::~DomainChecker() = default;

DomainCheckResult DomainChecker::_check_whois(const std::string& domain,
                                               const CancelToken& cancel) {
    DomainCheckResult result;
    result.domain = domain;
    result.source = "whois";
    auto start = std::chrono::steady_clock::now();
    try {
        whois::WhoisClient client(whois_options_(cancel));
        whois::WhoisRecord record = client.lookup(domain);
        result.check_time_ms = elapsed_ms(start);
        if (record.domain_name.empty()) {
            result.status = DomainStatus::AVAILABLE;
            return result;
        }
        result.status = DomainStatus::REGISTERED;
        if (!record.registrar.empty()) result.registrar = record.registrar.front();
        if (!record.creation_date.empty()) result.creation_date = whois::format_date(record.creation_date.front());
        if (!record.expiration_date.empty()) {
            result.expiry_date = whois::format_date(record.expiration_date.front());
        }
        for (const auto& ns : record.name_servers) {
            if (!ns.empty()) result.name_servers.push_back(ascii_lower(ns));
        }
        result.raw_whois = record.text;
        return result;
    } catch (const Cancelled&) {
        return not_checked(domain);
    } catch (const std::exception& e) {
        return whois_failure(domain, e.what(), elapsed_ms(start));
    }
}

DomainChecker::RdapTarget DomainChecker::rdap_target_(const std::string& domain) const {
    if (!rdap_url_fixed_) {
        // The registry lists internationalised TLDs in their xn-- form.
        std::string ascii = domain;
        try {
            ascii = whois::to_ascii(domain);
        } catch (const std::exception&) {
        }
        if (auto base = options_.rdap_bootstrap->base_for(ascii)) {
            // The registry's own server: its 404 says that the name is not registered.
            return {*base + "domain/" + domain, false};
        }
    }
    return {replace_all(options_.rdap_url, "{domain}", domain), *options_.rdap_is_bootstrap};
}

whois::WhoisOptions DomainChecker::whois_options_(const CancelToken& cancel) const {
    whois::WhoisOptions wo;
    wo.server_override = options_.whois_server;
    wo.suffix_servers = options_.whois_suffix_servers;
    wo.connect_to = options_.whois_connect_to;
    wo.cancel = cancel;
    return wo;
}

std::string DomainChecker::whois_server_key(const std::string& domain) const {
    try {
        whois::WhoisClient client(whois_options_({}));
        std::string server = client.known_server_for(domain);
        if (!server.empty()) return server;
        return "." + std::string(domain_text::extract_tld(domain));
    } catch (const std::exception&) {
        return {};
    }
}

std::string DomainChecker::rdap_service_key(const std::string& domain) const {
    const std::string url = rdap_url_for(domain);
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t end = url.find_first_of("/?#", scheme + 3);
    return ascii_lower(url.substr(0, end));
}

std::map<std::string, size_t> DomainChecker::whois_load(
    const std::vector<std::string>& names) const {
    std::map<std::string, size_t> load;
    for (const auto& name : names) ++load[whois_server_key(name)];
    return load;
}

std::string DomainChecker::rdap_url_for(const std::string& domain) const {
    return rdap_target_(domain).url;
}

DomainCheckResult DomainChecker::_check_rdap(const std::string& domain,
                                              const CancelToken& cancel) {
    DomainCheckResult result;
    result.domain = domain;
    result.source = "rdap";
    const RdapTarget target = rdap_target_(domain);
    const std::string& url = target.url;
    logger().debug("RDAP: asking {}", url);
    auto start = std::chrono::steady_clock::now();
    try {
        net::HttpRequest request;
        request.url = url;
        request.timeout = options_.rdap_timeout;
        request.headers = {{"Accept", "application/rdap+json, application/json"}};
        request.cancel = cancel;
        request.max_body_bytes = MAX_RDAP_REPLY_BYTES;
        request.what = "the RDAP reply";
        auto response = net::send(request);
        result.check_time_ms = elapsed_ms(start);
        if (response.status == 200) {
            json data = json_input::parse(response.body, "the RDAP reply");
            if (!data.is_object()) throw std::runtime_error("unexpected RDAP reply: not a JSON object");
            result.registrar = _extract_rdap_registrar(data);
            result.creation_date = _extract_rdap_event(data, "registration");
            result.expiry_date = _extract_rdap_event(data, "expiration");
            result.name_servers = _extract_rdap_nameservers(data);
            result.status = DomainStatus::REGISTERED;
        } else if (response.status == 404 &&
                   (response.redirect_count > 0 || !target.bootstrap_service)) {
            // A registry's server (its own, the configured one, or one the bootstrap
            // redirected to) says not found.
            result.status = DomainStatus::AVAILABLE;
        } else if (response.status == 404) {
            // The bootstrap service itself knows no server for this TLD: no verdict.
            result.status = DomainStatus::ERROR;
            result.error_message = fmt::format("no RDAP service known for {}", domain_text::extract_tld(domain));
            logger().debug("RDAP lookup failed for {}: {}", domain, result.error_message);
        } else {
            result.status = DomainStatus::ERROR;
            result.error_message = fmt::format("RDAP returned HTTP {}", response.status);
        }
    } catch (const Cancelled&) {
        return not_checked(domain);
    } catch (const std::exception& e) {
        result = DomainCheckResult{};
        result.domain = domain;
        result.source = "rdap";
        result.check_time_ms = elapsed_ms(start);
        result.status = DomainStatus::ERROR;
        result.error_message = e.what();
        logger().debug("RDAP lookup failed for {}: {}", domain, e.what());
    }
    return result;
}

std::vector<std::optional<DomainCheckResult>> DomainChecker::delegated_(const std::vector<std::string>& domains,
                                                                       const CancelToken& cancel) {
    std::vector<std::optional<DomainCheckResult>> out(domains.size());
    std::vector<NsAnswer> answers = options_.ns_lookup->lookup(domains, cancel);
    for (size_t i = 0; i < domains.size() && i < answers.size(); ++i) {
        if (answers[i].verdict != NsVerdict::Delegated) {
            logger().debug("DNS gives no delegation for {} ({}); asking WHOIS", domains[i], answers[i].detail);
            continue;
        }
        DomainCheckResult r;
        r.domain = domains[i];
        r.status = DomainStatus::REGISTERED;
        r.source = "dns";
        r.name_servers = std::move(answers[i].name_servers);
        r.check_time_ms = answers[i].elapsed_ms;
        out[i] = std::move(r);
    }
    return out;
}

DomainCheckResult DomainChecker::check_single(const std::string& domain, const CancelToken& cancel) {
    if (options_.dns_first) {
        try {
            if (auto found = delegated_({domain}, cancel); found.front()) return std::move(*found.front());
        } catch (const Cancelled&) {
            return not_checked(domain);
        }
    }
    DomainCheckResult whois_result = _check_whois(domain, cancel);
    if (whois_result.status != DomainStatus::ERROR) return whois_result;
    if (cancel.stop_requested()) return not_checked(domain);
    return after_rdap(std::move(whois_result), _check_rdap(domain, cancel));
}

namespace {

// One server of a batch: its rate limit, the names waiting for it in input order,
// and its lookups under way.
struct Lane {
    std::string key;
    std::shared_ptr<RateLimiter> limiter;
    std::deque<size_t> waiting;
    int running = 0;
};

}  // namespace

std::vector<DomainCheckResult> DomainChecker::check_batch(const std::vector<std::string>& domains,
                                                          const Callback& callback,
                                                          const CancelToken& cancel) {
    // Every name counts as not checked until its lookup gives an answer.
    std::vector<DomainCheckResult> results;
    results.reserve(domains.size());
    for (const auto& d : domains) results.push_back(not_checked(d));
    whois_limiters_.clear();
    rdap_limiters_.clear();
    if (domains.empty()) return results;

    // Finished lookups travel back to this (the coordinating) thread.
    struct Done {
        size_t index;
        DomainCheckResult result;
    };
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<Done> done;

    // The batch's own stop: the caller's token, or a failing callback. Stopping
    // wakes the coordinating thread from its waits.
    CancelSource stop_source;
    std::stop_callback follow(cancel, [&stop_source] { stop_source.request_stop(); });
    const CancelToken stop = stop_source.get_token();
    std::stop_callback wake(stop, [&] {
        std::lock_guard lock(mutex);
        finished.notify_all();
    });

    // Names that DNS finds delegated are answered before any WHOIS lookup starts.
    std::vector<size_t> pending;
    std::vector<std::optional<DomainCheckResult>> found(domains.size());
    if (options_.dns_first) {
        try {
            found = delegated_(domains, stop);
        } catch (const Cancelled&) {
            return results;
        }
    }
    for (size_t i = 0; i < domains.size(); ++i) {
        if (!found[i]) {
            pending.push_back(i);
            continue;
        }
        results[i] = std::move(*found[i]);
        if (callback) callback(results[i]);  // nothing is in flight yet: a throw simply ends the batch
    }

    // One lane per WHOIS server and one per RDAP service, made as names need them.
    // std::deque keeps the lanes in place as it grows.
    std::deque<Lane> lanes;
    std::map<std::string, Lane*> whois_lanes, rdap_lanes;
    const auto lane_for = [&](std::map<std::string, Lane*>& by_key, Limiters& limiters,
                              const std::string& key, double limit, double window) -> Lane& {
        auto [it, added] = by_key.try_emplace(key, nullptr);
        if (added) {
            auto limiter =
                std::make_shared<RateLimiter>(limit, window, options_.clock, Quota::per_window);
            limiters[key] = limiter;
            it->second = &lanes.emplace_back(Lane{key, std::move(limiter), {}, 0});
        }
        return *it->second;
    };
    const auto rdap_lane = [&](size_t index) -> Lane& {
        return lane_for(rdap_lanes, rdap_limiters_, rdap_service_key(domains[index]),
                        config::RDAP_RATE_LIMIT, config::RDAP_RATE_WINDOW);
    };

    // The WHOIS failures of names that wait for RDAP; the lane each name runs in.
    std::vector<std::optional<DomainCheckResult>> whois_failed(domains.size());
    std::vector<Lane*> lane_of(domains.size(), nullptr);
    size_t open = 0;  // names neither answered nor given up
    for (size_t index : pending) {
        if (stop.stop_requested()) break;
        ++open;
        std::string server;
        try {
            server = whois::WhoisClient(whois_options_(stop)).server_for(domains[index]);
        } catch (const Cancelled&) {
            --open;
            break;
        } catch (const std::exception& e) {
            // No WHOIS server to ask: the name's WHOIS answer is this failure, and RDAP is next.
            whois_failed[index] = whois_failure(domains[index], e.what(), 0.0);
            if (whois_failed[index]->status != DomainStatus::ERROR) {
                results[index] = std::move(*whois_failed[index]);
                whois_failed[index].reset();
                --open;
                if (callback) callback(results[index]);
                continue;
            }
            rdap_lane(index).waiting.push_back(index);
            continue;
        }
        lane_for(whois_lanes, whois_limiters_, server, config::WHOIS_RATE_LIMIT,
                 config::WHOIS_RATE_WINDOW)
            .waiting.push_back(index);
    }

    const auto run = [&](size_t index, bool rdap) {
        DomainCheckResult r =
            rdap ? _check_rdap(domains[index], stop) : _check_whois(domains[index], stop);
        std::lock_guard lock(mutex);
        done.push_back({index, std::move(r)});
        finished.notify_one();
    };

    // Starts what may start: a name whose server has a free slot and room in its
    // bucket. The lanes take turns, one start each per round, so that under the
    // overall cap no server crowds out the others.
    std::vector<std::thread> workers(domains.size());
    size_t running = 0, turn = 0;
    const auto start_what_may = [&] {
        for (bool started = true;
             started && running < static_cast<size_t>(BATCH_TOTAL_CONCURRENCY);) {
            started = false;
            for (size_t n = 0;
                 n < lanes.size() && running < static_cast<size_t>(BATCH_TOTAL_CONCURRENCY); ++n) {
                Lane& lane = lanes[(turn + n) % lanes.size()];
                if (lane.waiting.empty() || lane.running >= config::BATCH_CONCURRENCY) continue;
                if (!lane.limiter->try_acquire()) continue;
                const size_t index = lane.waiting.front();
                lane.waiting.pop_front();
                ++lane.running;
                ++running;
                lane_of[index] = &lane;
                if (options_.on_lookup_start)
                    options_.on_lookup_start(lane.key, options_.clock->now());
                workers[index] = std::thread(run, index, whois_failed[index].has_value());
                started = true;
            }
            if (!lanes.empty()) turn = (turn + 1) % lanes.size();
        }
    };
    // How long until a bucket of a lane that could start has room; nullopt when none could.
    const auto next_room = [&]() -> std::optional<WaitClock::duration> {
        std::optional<WaitClock::duration> soonest;
        if (running >= static_cast<size_t>(BATCH_TOTAL_CONCURRENCY)) return soonest;
        for (Lane& lane : lanes) {
            if (lane.waiting.empty() || lane.running >= config::BATCH_CONCURRENCY) continue;
            const auto wait = lane.limiter->wait_time();
            if (!soonest || wait < *soonest) soonest = wait;
        }
        return soonest;
    };

    std::exception_ptr failure;
    while (open > 0) {
        if (!stop.stop_requested()) start_what_may();
        if (running == 0 && stop.stop_requested()) break;
        std::deque<Done> arrived;
        {
            // A finished lookup, a bucket with room, or the stop: whichever comes first.
            const auto room = stop.stop_requested() ? std::nullopt : next_room();
            std::unique_lock lock(mutex);
            if (done.empty() && !stop.stop_requested()) {
                if (room) {
                    options_.clock->wait_for(finished, lock, *room);
                } else {
                    finished.wait(lock);
                }
            }
            arrived.swap(done);
        }
        for (auto& d : arrived) {
            workers[d.index].join();
            --lane_of[d.index]->running;
            --running;
            if (failure) {  // draining the lookups still in flight
                --open;
                continue;
            }
            DomainCheckResult r = std::move(d.result);
            if (whois_failed[d.index]) {
                r = after_rdap(std::move(*whois_failed[d.index]), std::move(r));
                whois_failed[d.index].reset();
            } else if (r.status == DomainStatus::ERROR) {
                // A WHOIS failure is no answer: RDAP is next, and once the batch has
                // stopped the name stays not checked.
                if (!stop.stop_requested()) {
                    whois_failed[d.index] = std::move(r);
                    rdap_lane(d.index).waiting.push_back(d.index);
                } else {
                    --open;
                }
                continue;
            }
            --open;
            results[d.index] = std::move(r);
            if (callback && results[d.index].checked) {
                try {
                    callback(results[d.index]);
                } catch (...) {
                    // The lookups still in flight end soon; their answers are dropped.
                    failure = std::current_exception();
                    stop_source.request_stop();
                }
            }
        }
    }
    // Every lookup has ended; a stop leaves the names still waiting not checked.
    if (failure) std::rethrow_exception(failure);
    return results;
}

double batch_minimum_seconds(size_t names) {
    // The last of them starts once every earlier full set of WHOIS_RATE_LIMIT has had
    // its window.
    if (names == 0) return 0.0;
    const auto per_window = static_cast<size_t>(config::WHOIS_RATE_LIMIT);
    return static_cast<double>((names - 1) / per_window) * config::WHOIS_RATE_WINDOW;
}

double batch_minimum_seconds(const std::map<std::string, size_t>& names_per_server) {
    double slowest = 0.0;
    for (const auto& [server, names] : names_per_server) {
        if (!server.empty()) slowest = std::max(slowest, batch_minimum_seconds(names));
    }
    return slowest;
}

BatchLoad::BatchLoad(const DomainChecker& checker, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        auto [it, added] = server_of_.try_emplace(name);
        if (added) it->second = checker.whois_server_key(name);
        ++left_[it->second];
    }
}

void BatchLoad::answered(const std::string& domain) {
    auto server = server_of_.find(domain);
    if (server == server_of_.end()) return;
    auto left = left_.find(server->second);
    if (left != left_.end() && left->second > 0) --left->second;
}

size_t BatchLoad::busiest() const {
    size_t most = 0;
    for (const auto& [server, names] : left_) {
        if (!server.empty()) most = std::max(most, names);
    }
    return most;
}

std::optional<double> batch_seconds_left(size_t done, size_t total, double elapsed_seconds,
                                         double minimum_seconds) {
    if (done >= total) return 0.0;
    // The last lookup cannot start before the rate limits let it.
    const double by_limit = std::max(0.0, minimum_seconds - elapsed_seconds);
    if (done == 0) {
        if (by_limit > 0.0) return by_limit;
        return std::nullopt;
    }
    const double by_pace = elapsed_seconds / static_cast<double>(done) * static_cast<double>(total - done);
    return std::max(by_limit, by_pace);
}

std::optional<double> batch_seconds_left(size_t done, size_t total, double elapsed_seconds) {
    return batch_seconds_left(done, total, elapsed_seconds, batch_minimum_seconds(total));
}

std::vector<std::string> DomainChecker::generate_variants(
    std::string_view base_name, const std::optional<std::vector<std::string>>& tlds) {
    std::string base(base_name);
    if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    std::vector<std::string> out;
    if (tlds) {
        for (const auto& t : *tlds) out.push_back(base + t);
    } else {
        for (auto t : config::DEFAULT_TLDS) out.push_back(base + std::string(t));
    }
    return out;
}

std::vector<DomainCheckResult> DomainChecker::check_with_variants(
    std::string_view base_name, const std::optional<std::vector<std::string>>& tlds,
    const CancelToken& cancel) {
    return check_batch(generate_variants(base_name, tlds), {}, cancel);
}

}  // namespace domain_quorvel::checker
