#pragma once
// What can be learned about a registered name from one availability lookup and
// a few DNS queries: registrar, dates and age, name servers, EPP status codes,
// DNSSEC, and whether DNS blacklists list it.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/checker/checker.hpp"
#include "core/foundation/clock.hpp"
#include "core/foundation/cancellation.hpp"
#include "core/foundation/config.hpp"
#include "core/intelligence/dns_resolver.hpp"

namespace domain_quorvel::intelligence {

// One availability lookup (WHOIS, then RDAP, for the real one); once `cancel` is
// cancelled it ends soon.
using Lookup = std::function<checker::DomainCheckResult(const std::string& domain,
                                                        const CancelToken& cancel)>;

// The error message of a name that the lookup found free.
inline constexpr std::string_view NOT_REGISTERED_MESSAGE = "Domain is not currently registered.";

// What the blacklist check found out. CLEAN needs at least one zone that
// answered; when none did, the verdict says so instead of claiming a clean name.
enum class BlacklistVerdict {
    NOT_CHECKED,  // the analysis stopped before the check (free name, failed lookup)
    TURNED_OFF,   // no zones are configured (DOMAIN_QUORVEL_DNSBL_ZONES is empty)
    UNKNOWN,      // no zone answered; blacklist_problem says why
    CLEAN,        // at least one zone answered and none lists the name
    LISTED,       // at least one zone lists the name
};

// "not checked", "turned off", "unknown", "clean", "listed".
std::string_view to_string(BlacklistVerdict verdict);

// The outcome of one blacklist check.
struct BlacklistCheck {
    BlacklistVerdict verdict = BlacklistVerdict::NOT_CHECKED;
    std::vector<std::string> listed_on;  // listing zones, in zone order
    int zones_asked = 0;
    int zones_answered = 0;        // zones that gave a blacklist answer (listed or not)
    std::string problem;           // why zones did not answer (empty when all did)
};

struct DomainHistory {
    std::string domain;
    bool is_registered = false;
    std::int64_t age_days = -1;  // whole days since creation; -1 when unknown
    std::string age_human = "N/A";
    std::string creation_date;  // as the lookup gave it
    std::string updated_date;   // from the WHOIS text
    std::string expiry_date;    // as the lookup gave it
    std::string registrar;
    std::string registrar_url;  // from the WHOIS text
    std::vector<std::string> name_servers;
    std::vector<std::string> status_codes;  // EPP codes, first-seen order, no repeats
    std::string dnssec;
    bool is_blacklisted = false;
    std::vector<std::string> blacklist_sources;  // listing zones, in zone order
    // The whole verdict: listed, clean, turned off, or unknown with the reason.
    BlacklistCheck blacklist;
    std::string raw_whois;
    std::string error_message;  // why the analysis stopped early

    // The name was looked up and found free (as against a lookup that failed).
    bool is_free() const { return !is_registered && error_message == NOT_REGISTERED_MESSAGE; }
};

struct HistoryOptions {
    Lookup lookup;                             // empty: check_single of a new DomainChecker
    std::shared_ptr<const Resolver> resolver;  // empty: default_resolver()
    std::optional<std::vector<std::string>> blacklists;  // absent: the configured DNSBL_ZONES
    Clock clock;                                         // empty: the system clock
};

class DomainHistoryAnalyzer {
public:
    // The built-in blacklist zones (Spamhaus, SpamCop, Barracuda, SORBS); the
    // zones actually asked come from the settings unless given.
    static constexpr const std::array<std::string_view, 4>& BLACKLISTS =
        config::DEFAULT_DNSBL_ZONES;

    DomainHistoryAnalyzer();
    explicit DomainHistoryAnalyzer(std::shared_ptr<checker::DomainChecker> checker);
    explicit DomainHistoryAnalyzer(HistoryOptions options);

    // Problems end up in the record's error_message. Once `cancel` is cancelled no
    // further step starts (the lookup in flight ends soon) and analyze throws Cancelled.
    DomainHistory analyze(const std::string& domain, const CancelToken& cancel = {}) const;

    const std::vector<std::string>& blacklists() const { return blacklists_; }

    // (days, words) since a creation date; (-1, "N/A") when it cannot be read.
    std::pair<std::int64_t, std::string> _calculate_age(const std::string& creation_date) const;
    // Status codes, DNSSEC, updated date and registrar address from the WHOIS text.
    static void _parse_whois_extras(DomainHistory& history, std::string_view raw);
    // Asks every configured zone about the name, one after the other; throws
    // Cancelled before the next zone once `cancel` is cancelled.
    BlacklistCheck check_blacklists(const std::string& domain, const CancelToken& cancel = {}) const;
    // (listed anywhere, the listing zones in order).
    std::pair<bool, std::vector<std::string>> _check_blacklists(const std::string& domain) const;

private:
    Lookup lookup_;
    std::shared_ptr<const Resolver> resolver_;
    std::vector<std::string> blacklists_;
    Clock clock_;
};

}  // namespace domain_quorvel::intelligence
