#pragma once
// A fake DNS server on loopback UDP (127.0.0.1, a free port). It answers NS
// records in the answer section for delegated names, and A, AAAA and MX records
// for names that have them (NODATA for a type a name has none of); NXDOMAIN for
// every other name, and can give a referral (NS records in the authority section
// only), SERVFAIL or no reply at all for chosen names. Every query is counted.
//
//   dq_fakes::FakeDnsServer dns;
//   dns.delegate("example.com", {"a.iana-servers.net", "b.iana-servers.net"});
//   dns.delegate("shop.com", {"ns.host.net"}, {"192.0.2.7", "2001:db8::7"}, {{10, "mx.shop.com"}});
//   dns.answer("down.com", dq_fakes::FakeDnsServer::Mode::Silent);
//   options.dns_server = dns.address();
//
// dns_message() builds a message by hand, for tests of the reply reader.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dq_fakes {

struct DnsRecord {
    DnsRecord(std::string owner_name, std::uint16_t record_type = 2, std::string record_target = {},
              std::uint16_t mx_preference = 0)
        : owner(std::move(owner_name)),
          type(record_type),
          target(std::move(record_target)),
          preference(mx_preference) {}
    // A record whose data is written exactly as given (for malformed records).
    static DnsRecord with_data(std::string owner_name, std::uint16_t record_type,
                               std::string data) {
        DnsRecord r(std::move(owner_name), record_type);
        r.raw = std::move(data);
        return r;
    }

    std::string owner;
    std::uint16_t type = 2;          // NS
    std::string target;              // a name (NS, CNAME, MX), an address (A, AAAA)
    std::uint16_t preference = 0;    // MX
    std::optional<std::string> raw;  // the data as written, in place of `target`
};

// A mail exchanger: its preference and its name.
struct MailExchanger {
    std::uint16_t preference = 10;
    std::string name;
};

// A response to the query of `question` (NS unless `question_type` says
// otherwise) with these flags (QR is set for you; the low four bits are the RCODE).
// An owner equal to the question is written as a compression pointer to it, as
// servers do.
std::string dns_message(std::uint16_t id, std::uint16_t flags, const std::string& question,
                        const std::vector<DnsRecord>& answers,
                        const std::vector<DnsRecord>& authority = {},
                        std::uint16_t question_type = 2);

class FakeDnsServer {
public:
    enum class Mode { Delegated, Referral, NxDomain, NoData, ServFail, Silent };

    FakeDnsServer();
    ~FakeDnsServer();
    FakeDnsServer(const FakeDnsServer&) = delete;
    FakeDnsServer& operator=(const FakeDnsServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // NS records for `name` in the answer section; A and AAAA records for its
    // `addresses` (IPv4 or IPv6 text) and MX records for its `mail`.
    void delegate(const std::string& name, std::vector<std::string> name_servers,
                  std::vector<std::string> addresses = {}, std::vector<MailExchanger> mail = {});
    // A, AAAA and MX records for a name that has no NS records of its own (a host
    // in a delegated zone): NODATA to its NS query.
    void set_records(const std::string& name, std::vector<std::string> addresses,
                     std::vector<MailExchanger> mail = {});
    // Any other way of answering for `name` (Referral uses ns1/ns2.example.net).
    void answer(const std::string& name, Mode mode);
    // The way of answering every name without one of its own (NxDomain at first).
    void set_default(Mode mode);

    // The names asked so far (lower case), in arrival order; one per query received.
    std::vector<std::string> queries() const;
    // The same queries as "TYPE name" ("NS example.com", "A example.com", "MX ...").
    std::vector<std::string> typed_queries() const;
    std::size_t query_count(const std::string& name) const;

    void stop();

private:
    void serve();

    int fd_ = -1;
    int wake_read_ = -1;
    int wake_write_ = -1;
    int port_ = 0;
    bool stopped_ = false;

    mutable std::mutex mutex_;
    struct Records {
        std::vector<std::string> addresses;
        std::vector<MailExchanger> mail;
    };
    std::map<std::string, std::pair<Mode, std::vector<std::string>>> names_;
    std::map<std::string, Records> records_;
    Mode default_ = Mode::NxDomain;
    std::vector<std::string> queries_;
    std::vector<std::string> typed_queries_;
    std::thread thread_;
};

}  // namespace dq_fakes
