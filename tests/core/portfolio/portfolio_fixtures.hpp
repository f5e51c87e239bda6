#pragma once
// Shared pieces of the portfolio tests: a settable clock, a pinned local time
// zone, canned availability results and the watchlist table of older files.

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/checker/checker.hpp"
#include "core/portfolio/calendar.hpp"

namespace dq_test {

using TimePoint = std::chrono::system_clock::time_point;

// A UTC instant from its parts.
inline TimePoint utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    using namespace std::chrono;
    return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + microseconds{us};
}

// A clock that stands still until the test moves it.
class ManualClock {
public:
    explicit ManualClock(TimePoint start) : now_(std::make_shared<TimePoint>(start)) {}
    domain_quorvel::Clock clock() const {
        auto now = now_;
        return [now] { return *now; };
    }
    void set(TimePoint t) { *now_ = t; }
    void advance(std::chrono::microseconds d) { *now_ += d; }
    TimePoint now() const { return *now_; }

private:
    std::shared_ptr<TimePoint> now_;
};

// Sets TZ for the scope (a POSIX rule such as "UTC0" or "XXX-10") and applies it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

inline domain_quorvel::checker::DomainCheckResult check_result(
    const std::string& domain, domain_quorvel::checker::DomainStatus status,
    std::string creation_date = {}, std::string expiry_date = {}) {
    domain_quorvel::checker::DomainCheckResult r;
    r.domain = domain;
    r.status = status;
    r.creation_date = std::move(creation_date);
    r.expiry_date = std::move(expiry_date);
    r.source = "whois";
    return r;
}

// The `domains` table as files made before the later columns existed hold it.
inline constexpr std::string_view OLD_DOMAINS_TABLE = R"(CREATE TABLE domains (
            id INTEGER PRIMARY KEY AUTOINCREMENT, domain TEXT NOT NULL UNIQUE,
            tld TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'watching',
            priority INTEGER NOT NULL DEFAULT 3, tags TEXT DEFAULT '', notes TEXT DEFAULT '',
            estimated_value REAL DEFAULT 0.0, purchase_price REAL DEFAULT 0.0,
            sale_price REAL DEFAULT 0.0, added_at TEXT NOT NULL, updated_at TEXT NOT NULL,
            whois_data TEXT DEFAULT ''))";

}  // namespace dq_test
