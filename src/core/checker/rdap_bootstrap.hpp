#pragma once
// Which registry runs the RDAP service of a TLD: IANA's bootstrap registry for
// domains (RFC 9224, https://data.iana.org/rdap/dns.json), a list of TLDs and the
// base addresses of their registries' RDAP servers.
//
// A copy of it is compiled into the program. A fresher copy is fetched from IANA
// into the data folder at most once a day, at the first lookup that needs it in a
// process; when that copy is there and sound it wins over the compiled one.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/foundation/clock.hpp"

namespace domain_quorvel::checker {

// The registry's file name in the data folder, beside the database.
inline constexpr std::string_view RDAP_BOOTSTRAP_FILE = "rdap-dns.json";
// When the last refresh was tried (Unix seconds) and whether it worked.
inline constexpr std::string_view RDAP_BOOTSTRAP_ATTEMPT_FILE = "rdap-dns-refresh.json";
// A refresh is tried at most once in this time, whether it worked or not.
inline constexpr std::chrono::hours RDAP_BOOTSTRAP_REFRESH_INTERVAL{24};
// IANA's file is about 100 kB; anything far larger is not it.
inline constexpr std::size_t MAX_RDAP_BOOTSTRAP_BYTES = 8u << 20;

// The registry as shipped with the program (the text of data/tld/rdap-dns.json).
extern const std::string_view SHIPPED_RDAP_BOOTSTRAP;

// A parsed bootstrap registry.
class RdapBootstrap {
public:
    // Throws std::runtime_error naming `what` unless `text` is a registry with at
    // least one TLD: an object whose "services" are [[TLDs], [base URLs]] pairs.
    static RdapBootstrap parse(std::string_view text, std::string_view what);

    // The RDAP base address (ending with '/') for a name: that of the longest
    // suffix of whole labels that the registry lists (in practice its TLD),
    // compared without regard to ASCII case. An https address is preferred when a
    // TLD has several. nullopt when the registry lists none.
    std::optional<std::string> base_for(std::string_view domain) const;

    // The "publication" time as written in the file (RFC 3339), possibly empty.
    const std::string& publication() const { return publication_; }
    // The TLDs (entries) the registry lists, in lower case, sorted.
    std::vector<std::string> entries() const;
    std::size_t size() const { return bases_.size(); }

private:
    std::unordered_map<std::string, std::string> bases_;
    std::string publication_;
};

// The registry compiled into the program.
const RdapBootstrap& shipped_rdap_bootstrap();

struct RdapBootstrapOptions {
    // Where the refreshed copy and the attempt record live; empty: the database
    // folder. Nothing is written when the folder does not exist.
    std::filesystem::path data_dir;
    // Where the registry is downloaded from; nullopt: the RDAP_REGISTRY_URL setting.
    // Empty: never downloaded.
    std::optional<std::string> refresh_url;
    Clock clock;  // the calendar time of attempts; empty: the system clock
    std::chrono::milliseconds timeout{5000};
};

// The registry in use, loaded (and refreshed when due) at its first use.
// Safe to use from several threads; the first caller does the work, the others
// wait for it.
class RdapBootstrapSource {
public:
    explicit RdapBootstrapSource(RdapBootstrapOptions options = {});

    // The base address for the name (see RdapBootstrap::base_for).
    std::optional<std::string> base_for(std::string_view domain);

    // The registry in use: the data folder's copy when it is there, sound and not
    // older than the shipped one, else the shipped one. The first call refreshes
    // the copy first when that is due.
    std::shared_ptr<const RdapBootstrap> current();

    // Downloads the registry into the data folder when the last attempt is more
    // than RDAP_BOOTSTRAP_REFRESH_INTERVAL ago (or there is none). Returns the new
    // copy when one was written. Failures are logged at debug level; the old copy
    // stays.
    std::optional<RdapBootstrap> refresh_if_due();

private:
    std::filesystem::path data_dir() const;

    RdapBootstrapOptions options_;
    std::mutex mutex_;
    std::shared_ptr<const RdapBootstrap> loaded_;
};

// The process's source, with the default options, made at first use.
std::shared_ptr<RdapBootstrapSource> process_rdap_bootstrap();

}  // namespace domain_quorvel::checker
