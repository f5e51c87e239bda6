#pragma once
// A fake DNS server on loopback UDP (127.0.0.1, a free port) for NS queries. It
// answers NS records in the answer section for delegated names, NXDOMAIN for
// every other name, and can give a referral (NS records in the authority section
// only), SERVFAIL or no reply at all for chosen names. Every query is counted.
//
//   dq_fakes::FakeDnsServer dns;
//   dns.delegate("example.com", {"a.iana-servers.net", "b.iana-servers.net"});
//   dns.answer("down.com", dq_fakes::FakeDnsServer::Mode::Silent);
//   options.dns_server = dns.address();
//
// dns_message() builds a message by hand, for tests of the reply reader.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dq_fakes {

struct DnsRecord {
    std::string owner;
    std::uint16_t type = 2;  // NS
    std::string target;      // a name (NS, CNAME)
};

// A response to the NS query of `question` with these flags (QR is set for you;
// the low four bits are the RCODE). An owner equal to the question is written as a
// compression pointer to it, as servers do.
std::string dns_message(std::uint16_t id, std::uint16_t flags, const std::string& question,
                        const std::vector<DnsRecord>& answers, const std::vector<DnsRecord>& authority = {});

class FakeDnsServer {
public:
    enum class Mode { Delegated, Referral, NxDomain, NoData, ServFail, Silent };

    FakeDnsServer();
    ~FakeDnsServer();
    FakeDnsServer(const FakeDnsServer&) = delete;
    FakeDnsServer& operator=(const FakeDnsServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // NS records for `name` in the answer section.
    void delegate(const std::string& name, std::vector<std::string> name_servers);
    // Any other way of answering for `name` (Referral uses ns1/ns2.example.net).
    void answer(const std::string& name, Mode mode);
    // The way of answering every name without one of its own (NxDomain at first).
    void set_default(Mode mode);

    // The names asked so far (lower case), in arrival order; one per query received.
    std::vector<std::string> queries() const;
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
    std::map<std::string, std::pair<Mode, std::vector<std::string>>> names_;
    Mode default_ = Mode::NxDomain;
    std::vector<std::string> queries_;
    std::thread thread_;
};

}  // namespace dq_fakes
