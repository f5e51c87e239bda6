/*
 * Supplies test doubles for the intelligence tests: FakeResolver answers resolve_ipv4 from a host
 * table filled by answer() or fail() and records each host asked; fixed_now returns one constant
 * time point; LogCapture sends the global log sink into a list of lines for its lifetime. Both
 * classes guard their state with a mutex, so tests may read them while other threads log or
 * resolve. A LogCapture sees only logging done while it exists, because its destructor clears the
 * sink and restores the earlier threshold.
 */
#pragma once
// Test doubles shared by the intelligence tests: a scripted DNS resolver, a fixed
// clock, and a log capture.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/intelligence/dns_resolver.hpp"
#include "core/foundation/log.hpp"

namespace dq_intel_test {

namespace intel = domain_quorvel::intelligence;

// Answers host names from a table; unknown names do not exist. Every question is kept.
class FakeResolver : public intel::Resolver {
public:
    // NotFound: the DNS says no such name; NoAnswer: no DNS answered at all.
    enum class Kind { Addresses, NotFound, NoAnswer, Fault };

    void answer(const std::string& host, std::vector<std::string> addresses) {
        std::lock_guard lock(mutex_);
        // A later call for the same host replaces the earlier entry, whether that was an answer or
        // a failure.
        table_[host] = {Kind::Addresses, std::move(addresses)};
    }
    void fail(const std::string& host, Kind kind) {
        std::lock_guard lock(mutex_);
        table_[host] = {kind, {}};
    }

    std::vector<intel::Ipv4Address> resolve_ipv4(const std::string& host) const override {
        // Starts as NotFound, so a host never configured throws the same DnsError as one set to
        // fail with NotFound.
        Entry e{Kind::NotFound, {}};
        {
            // The host is recorded before the lookup, so asked() also lists hosts whose resolution
            // then throws; the lock is released before any throw or parsing.
            std::lock_guard lock(mutex_);
            asked_.push_back(host);
            if (auto it = table_.find(host); it != table_.end()) e = it->second;
        }
        if (e.kind == Kind::NotFound) throw intel::DnsError("Name or service not known");
        if (e.kind == Kind::NoAnswer) {
            // NoAnswer differs from NotFound only in passing the Failed kind; NotFound gets
            // DnsError's default kind.
            throw intel::DnsError("Temporary failure in name resolution",
                                  intel::DnsError::Kind::Failed);
        }
        // Fault throws a plain std::runtime_error rather than a DnsError.
        if (e.kind == Kind::Fault) throw std::runtime_error("socket closed");
        std::vector<intel::Ipv4Address> out;
        // Addresses are parsed only here, so a malformed string given to answer() surfaces as
        // whatever parse_ipv4 throws at resolve time.
        for (const auto& a : e.addresses) out.push_back(intel::parse_ipv4(a));
        return out;
    }

    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    struct Entry {
        Kind kind;
        std::vector<std::string> addresses;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> table_;
    // Mutable because resolve_ipv4 is const yet must append each host.
    mutable std::vector<std::string> asked_;
};

// 2025-06-15 12:00:00 UTC
inline std::chrono::system_clock::time_point fixed_now() {
    using namespace std::chrono;
    return sys_days{year{2025} / June / 15} + hours{12};
}

// Collects log lines at debug level for the scope.
class LogCapture {
public:
    LogCapture() : old_(domain_quorvel::log::threshold()) {
        domain_quorvel::log::set_threshold(domain_quorvel::log::Level::DEBUG);
        // The sink captures this, so the object must stay put; copying is deleted below, which
        // also leaves it without moves.
        domain_quorvel::log::set_sink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() {
        // The sink is cleared first so later log calls cannot reach lines_ of a destroyed object.
        domain_quorvel::log::set_sink({});
        domain_quorvel::log::set_threshold(old_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& part) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::string all() const {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& l : lines_) out += l + "\n";
        return out;
    }

private:
    domain_quorvel::log::Level old_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace dq_intel_test
