#pragma once
// NS-record lookups for --dns-first: is a name delegated (has name servers in its
// TLD's zone)? Many names are asked at once over one c-ares channel, each with a
// short time limit. The checker takes any NsLookup, so tests can give it a fake.
//
// Only NS records owned by the name itself, in the answer section, count as a
// delegation: a referral (NS records in the authority section), records of a
// parent zone or of a CNAME target say nothing about the name. And no answer of
// any kind ever makes a name free: the caller looks such names up in WHOIS.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/cancellation.hpp"

namespace domain_quorvel::checker {

enum class NsVerdict {
    Delegated,      // NS records for the name in the answer section
    NoNameServers,  // NXDOMAIN, or an answer without NS records for the name (NODATA, referral)
    NoAnswer,       // time-out, SERVFAIL, REFUSED, an unreadable reply, DNS unusable
};

struct NsAnswer {
    NsVerdict verdict = NsVerdict::NoAnswer;
    std::vector<std::string> name_servers;  // lower case, no final dot (Delegated only)
    std::string detail;                     // why, in a few words ("NXDOMAIN", "timeout", ...)
    double elapsed_ms = 0.0;
};

class NsLookup {
public:
    virtual ~NsLookup() = default;
    // One answer per name, in the order given. Never throws for a failing lookup
    // (that is NoAnswer); throws Cancelled once `cancel` is cancelled.
    virtual std::vector<NsAnswer> lookup(const std::vector<std::string>& names,
                                         const CancelToken& cancel) = 0;
};

struct NsLookupOptions {
    // host[:port] ("127.0.0.1:5353", "[::1]:53") that answers every query over UDP;
    // empty: the system's resolvers.
    std::string server;
    std::size_t max_outstanding = 64;             // queries in flight at once
    std::chrono::milliseconds try_timeout{1000};  // the first try; each later round doubles it
    // Tries per server. With one server, two tries (1 s + 2 s) end a silent query
    // after about 3 s; with several servers each is tried once.
    int tries = 2;
};

// The c-ares lookup. A server address that cannot be used, or a channel that
// cannot be made, gives NoAnswer for every name (logged once as a warning).
std::unique_ptr<NsLookup> make_ns_lookup(NsLookupOptions options);

// The answer that a DNS reply (the whole message, as received) gives for the NS
// query of `name` (ASCII form, no final dot).
NsAnswer read_ns_reply(std::string_view name, const unsigned char* reply, std::size_t size);

// ---- Questions of any type, many in flight (the look-alike resolver) ----------

enum class RecordType : int { A = 1, NS = 2, CNAME = 5, MX = 15, AAAA = 28 };

// What a reply says about the records of one type that a name has.
struct RecordsAnswer {
    // The server answered readably: NOERROR (with or without records) or NXDOMAIN.
    // Time-outs, SERVFAIL, REFUSED and unreadable replies leave it false.
    bool answered = false;
    // A: "192.0.2.1"; AAAA: "2001:db8::1"; NS: name servers; MX: the mail exchangers
    // by preference (equal ones in reply order). Names lower case, no final dot; each once.
    std::vector<std::string> records;
    std::string detail;  // "NXDOMAIN", "no records", "timeout", ...
};

// The records of `type` owned by `name` in the answer section of a reply. For A,
// AAAA and MX a CNAME chain that starts at the name is followed (as a resolver
// does); NS records count only when the name itself owns them.
RecordsAnswer read_records_reply(std::string_view name, RecordType type, const unsigned char* reply,
                                 std::size_t size);

// Questions asked over one c-ares channel, at most `options.max_outstanding` in
// flight. Each question's callback runs on the thread that calls run(), and may
// ask further questions. Like the NS lookup, it stops asking once a whole window
// of questions in a row got no answer (the server is not there): the questions
// not yet asked then hear "DNS gave no answers".
class DnsQuestions {
public:
    // The whole reply (nullptr and 0 when there is none) and, without one, why.
    using Reply =
        std::function<void(const unsigned char* reply, std::size_t size, std::string_view failure)>;

    // Throws std::runtime_error when c-ares cannot be loaded, no resolver is
    // configured, or `options.server` is no usable address (the message names
    // DOMAIN_QUORVEL_DNS_SERVER).
    explicit DnsQuestions(const NsLookupOptions& options);
    ~DnsQuestions();
    DnsQuestions(const DnsQuestions&) = delete;
    DnsQuestions& operator=(const DnsQuestions&) = delete;

    // Queues a question (`name` in UTF-8 or ASCII form); `first` puts it before
    // the others waiting (after earlier `first` ones), so that the questions a
    // reply leads to go out next.
    void ask(std::string name, RecordType type, Reply reply, bool first = false);
    // Asks and waits until every question has its reply. Throws Cancelled once
    // `cancel` is cancelled (the questions still out get no callback).
    void run(const CancelToken& cancel);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace domain_quorvel::checker
