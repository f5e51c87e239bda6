#pragma once
// The WHOIS client: asks the registry's WHOIS server (TCP port 43) about a name
// and turns the reply into a registration record, or fails with the reply's text.
//
// Verdicts: a reply that says the name is registered gives a record with
// `domain_name`; a "not found" reply either throws a WhoisError whose text holds
// the registry's words, or returns a record without `domain_name`; a refusal
// (rate limit, quota, blocked, service down) always throws, with a text that can
// never be mistaken for a "not found" answer.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/foundation/cancellation.hpp"
#include "core/foundation/clock.hpp"
#include "core/foundation/dates.hpp"

namespace domain_quorvel::whois {

using dates::DateTime;

// A date field: a date-time, or the reply's text when it could not be read.
using DateValue = std::variant<DateTime, std::string>;

// "YYYY-MM-DD HH:MM:SS", then ".ffffff" only when microseconds are not zero, then
// "+HH:MM" / "-HH:MM" only with an offset (UTC gives "+00:00"); a text value unchanged.
std::string format_date(const DateValue& value);

// A date field of a reply: dates::read_date.
std::optional<DateTime> parse_date(std::string_view text);

// parse_date, or the trimmed text itself when it is not a date.
DateValue parse_date_value(std::string_view text);

struct WhoisRecord {  // every field may be empty (= absent)
    std::vector<std::string> domain_name;
    std::vector<std::string> registrar;
    std::vector<DateValue> creation_date;
    std::vector<DateValue> expiration_date;
    std::vector<DateValue> updated_date;
    std::vector<std::string> name_servers;  // as the reply writes them (case kept)
    std::vector<std::string> status;
    std::string text;  // the raw reply, decoded to UTF-8, line ends normalised to "\n"
};

// what(): the failure text. For a "not found" reply it holds the registry's reply;
// for a refusal it starts "WHOIS server ... refused the query: " and quotes the
// registry's words.
class WhoisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WhoisOptions {
    // "host[:port]" that receives every query, as the plain name. Empty: the
    // configured DOMAIN_QUORVEL_WHOIS_SERVER, else the server chosen per TLD.
    std::string server_override;
    // The servers of some suffixes ("io" → "127.0.0.1:4302"), asked ahead of the
    // built-in table; the most specific suffix wins. Empty: the configured
    // DOMAIN_QUORVEL_WHOIS_SERVERS.
    std::map<std::string, std::string> suffix_servers;
    // Asked for TLDs that the built-in tables lack; its answers are remembered
    // (in memory, and in referral_file) and asked again after IANA_ANSWER_MAX_AGE.
    std::string iana_server = "whois.iana.org:43";
    // Where IANA's answers outlive the process. Unset: "whois-servers.json" in the
    // data folder (config::paths().DB_DIR); empty: this process only.
    std::optional<std::filesystem::path> referral_file;
    Clock clock = system_clock();  // dates the answers in referral_file
    // Connects to another address in place of a server host ("whois.nic.ar" →
    // "127.0.0.1:4343"), while the server is still chosen, named and asked as
    // usual. For tests and private mirrors; empty in normal use.
    std::map<std::string, std::string> connect_to;
    std::chrono::milliseconds connect_timeout{5000};
    std::chrono::milliseconds reply_timeout{15000};  // the whole exchange after connecting
    // A longer reply is cut at this size and parsed as far as it goes.
    size_t max_reply_bytes = 1 << 20;
    // Once cancelled, a lookup ends soon with Cancelled (not a WhoisError).
    CancelToken cancel;
};

class WhoisClient {
public:
    WhoisClient();  // options from configuration
    explicit WhoisClient(WhoisOptions options);

    // The registry's record for the name, or throws WhoisError (Cancelled when
    // options().cancel is cancelled first).
    WhoisRecord lookup(const std::string& domain);

    // host:port that would be asked for the name (after the override, the table or
    // the IANA referral). Throws WhoisError when no server is known.
    std::string server_for(const std::string& domain);
    // The same without asking IANA: empty when only an IANA referral not yet
    // known to this process could tell. Throws WhoisError as server_for does.
    std::string known_server_for(const std::string& domain);

    const WhoisOptions& options() const { return options_; }

private:
    std::string choose_server(const std::string& domain, bool ask_iana);

    WhoisOptions options_;
};

// Parses one reply (no network). Throws WhoisError for an empty reply, for a refusal,
// for a reply it cannot read as a record, and for a "not found" reply that contains one
// of the phrases callers look for ("no match for", "not found", ...). Returns a record
// without domain_name for other "not found" wordings ("No match!!", "example.nl is
// free", "Status: AVAILABLE", ...). A registered record whose reply omits the name line
// gets `domain` as its domain_name.
WhoisRecord parse_reply(const std::string& domain, std::string_view reply,
                        const std::string& server = {});

// ---- Pieces that callers and tests use on their own ----------------------------------

// The reply's bytes as UTF-8 (Latin-1 when they are not valid UTF-8), with CRLF and
// lone CR turned into "\n".
std::string decode_reply(std::string_view bytes);

// The name in the ASCII form sent to servers: lower case, IDNA (xn--) labels for
// internationalised names. Throws WhoisError for a name that cannot be encoded.
std::string to_ascii(const std::string& domain);

// The built-in WHOIS server ("host", port 43) for an ASCII name: from the hand-kept
// suffix table by the most specific matching suffix ("co.za" before "za"), else from
// the per-TLD table (tld_whois_server); empty when neither has one.
std::string builtin_server(std::string_view ascii_domain);

// A TLD's registry WHOIS server and the query form it needs, from the table built
// from the registries' public data (data/tld/whois-servers.tsv, compiled in).
struct TldWhoisServer {
    std::string host;
    std::string query;  // the line to send; "{name}" stands for the ASCII name
};
// For a TLD in ASCII (xn--) form, any case; nullopt when the table lists none.
std::optional<TldWhoisServer> tld_whois_server(std::string_view tld);
// How many TLDs the table lists.
size_t tld_whois_server_count();

// The query line (without CRLF) for a server host and an ASCII name: "domain NAME" for
// Verisign's registries, "-T dn,ace NAME" for DENIC, "NAME/e" for JPRS, else the form
// the per-TLD table gives for the name's TLD when it names this host, else the name.
std::string build_query(std::string_view server_host, std::string_view ascii_domain);

// The server named by an IANA reply ("refer:" or "whois:" line); empty when none.
std::string parse_iana_referral(std::string_view reply);

// The texts by which callers (the availability checker) recognise a failed lookup as a
// "not found" answer, in lower case.
inline constexpr std::array<std::string_view, 10> VERDICT_PHRASES = {
    "no match for",      "not found",       "no entries found", "no data found",
    "domain not found",  "no object found", "nothing found",    "status: free",
    "status: available", "is available for"};

// Rewrites VERDICT_PHRASES in a text ("not found" → "not-found") so that a failure text
// quoting a registry can never be read as a "not found" answer.
std::string neutralise_verdict_phrases(std::string text);

// How long an answer of IANA about a TLD is trusted before it is asked again.
inline constexpr std::chrono::days IANA_ANSWER_MAX_AGE{30};

// Forgets the IANA answers cached by this process (not those in a referral file).
void clear_referral_cache();

}  // namespace domain_quorvel::whois
