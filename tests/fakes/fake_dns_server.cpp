#include "fakes/fake_dns_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace dq_fakes {
namespace {

// Writes the low 16 bits in network (big-endian) order; 300 becomes the bytes 0x01, 0x2C.
void put16(std::string& out, unsigned value) {
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

// Each dot-separated label is written as a length byte followed by its text, and a zero byte ends
// the name: "ns.host.net" becomes 2 "ns" 4 "host" 3 "net" 0. An empty name gives only the zero
// byte.
void put_name(std::string& out, const std::string& name) {
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        out += static_cast<char>(dot - start);
        out += name.substr(start, dot - start);
        start = dot + 1;
    }
    out += '\0';
}

void put_record(std::string& out, const DnsRecord& r, const std::string& question) {
    // 0xC00C is a compression pointer to offset 12, where dns_message writes the question's name
    // right after the 12-byte header; the comparison is exact, so an owner spelled in another case
    // is written out in full.
    if (r.owner == question) {
        put16(out, 0xC00C);  // the question's name, right after the header
    } else {
        put_name(out, r.owner);
    }
    put16(out, r.type);
    put16(out, 1);  // IN
    // Together with the next call this writes the 32-bit TTL as the halves 0 and 300, a TTL of 300
    // seconds.
    put16(out, 0);
    put16(out, 300);  // TTL
    std::string data;
    // Record data comes from raw when set; otherwise types 1 (A) and 28 (AAAA) hold 4 or 16
    // address bytes from inet_pton, and every other type holds a name, prefixed by the 16-bit
    // preference for type 15 (MX).
    if (r.raw) {
        data = *r.raw;
    } else if (r.type == 1 || r.type == 28) {
        unsigned char bytes[16] = {};
        if (::inet_pton(r.type == 1 ? AF_INET : AF_INET6, r.target.c_str(), bytes) != 1) {
            // Text that is not an address of the record's family throws, so a misspelled test
            // address fails loudly instead of sending zeros.
            throw std::invalid_argument("fake DNS server: not an address: " + r.target);
        }
        data.assign(reinterpret_cast<const char*>(bytes), r.type == 1 ? 4 : 16);
    } else {
        if (r.type == 15) put16(data, r.preference);
        put_name(data, r.target);
    }
    // RDLENGTH is the data's byte count, written before the data itself.
    put16(out, static_cast<unsigned>(data.size()));
    out += data;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The question's name and type and the query's ID; false for a message that is no query.
bool read_query(const std::string& q, std::string& name, std::uint16_t& type, std::uint16_t& id) {
    // The header is 12 bytes, the ID is its first two, and the question name starts right after
    // it; the header's question count is not read.
    if (q.size() < 12) return false;
    id = static_cast<std::uint16_t>((static_cast<unsigned char>(q[0]) << 8) | static_cast<unsigned char>(q[1]));
    size_t p = 12;
    name.clear();
    while (p < q.size()) {
        const auto len = static_cast<unsigned char>(q[p++]);
        if (len == 0) {
            // The two bytes after the terminating zero are the question type, and the class after
            // them is not read; a name that runs to the end without a terminator falls out of the
            // loop and returns false.
            if (p + 2 > q.size()) return false;
            type = static_cast<std::uint16_t>((static_cast<unsigned char>(q[p]) << 8) |
                                              static_cast<unsigned char>(q[p + 1]));
            return true;
        }
        // A length over 63 is no plain label (compression pointers have the top two bits set), so
        // such a query is rejected, as is a label that runs past the end of the message.
        if (len > 63 || p + len > q.size()) return false;
        if (!name.empty()) name += '.';
        name += q.substr(p, len);
        p += len;
    }
    return false;
}

}  // namespace

std::string dns_message(std::uint16_t id, std::uint16_t flags, const std::string& question,
                        const std::vector<DnsRecord>& answers,
                        const std::vector<DnsRecord>& authority, std::uint16_t question_type) {
    std::string out;
    put16(out, id);
    // QR (0x8000) is always set; the counts that follow are one question, the answers, the
    // authority records and no additional records.
    put16(out, flags | 0x8000u);
    put16(out, 1);
    put16(out, static_cast<unsigned>(answers.size()));
    put16(out, static_cast<unsigned>(authority.size()));
    put16(out, 0);
    put_name(out, question);
    put16(out, question_type);
    put16(out, 1);  // IN
    for (const auto& r : answers) put_record(out, r, question);
    for (const auto& r : authority) put_record(out, r, question);
    return out;
}

FakeDnsServer::FakeDnsServer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("fake DNS server: socket() failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        throw std::runtime_error("fake DNS server: cannot bind 127.0.0.1");
    }
    // sin_port was left zero, so bind took a free port chosen by the system; getsockname reads it
    // back for port() and address().
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The pipe serves only to wake serve() out of poll() when stop() writes a byte into it.
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ::close(fd_);
        throw std::runtime_error("fake DNS server: pipe() failed");
    }
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    // The thread starts last, once fd_ and the pipe are open, because serve() polls both at once.
    thread_ = std::thread([this] { serve(); });
}

FakeDnsServer::~FakeDnsServer() { stop(); }

void FakeDnsServer::delegate(const std::string& name, std::vector<std::string> name_servers,
                             std::vector<std::string> addresses, std::vector<MailExchanger> mail) {
    std::lock_guard lock(mutex_);
    // Keys are lower-cased, so configuration ignores case; the name gets Delegated mode with these
    // NS targets, and its earlier addresses and mail are replaced.
    names_[lower(name)] = {Mode::Delegated, std::move(name_servers)};
    records_[lower(name)] = {std::move(addresses), std::move(mail)};
}

void FakeDnsServer::set_records(const std::string& name, std::vector<std::string> addresses,
                                std::vector<MailExchanger> mail) {
    std::lock_guard lock(mutex_);
    // Only records_ changes; without a names_ entry serve() answers this name in Delegated mode,
    // which gives NODATA to NS queries.
    records_[lower(name)] = {std::move(addresses), std::move(mail)};
}

void FakeDnsServer::answer(const std::string& name, Mode mode) {
    std::lock_guard lock(mutex_);
    // The NS list is fixed: it is sent as answers when the mode is Delegated and an NS query
    // arrives, while Referral builds its own authority records.
    names_[lower(name)] = {mode, {"ns1.example.net", "ns2.example.net"}};
}

void FakeDnsServer::set_default(Mode mode) {
    std::lock_guard lock(mutex_);
    default_ = mode;
}

std::vector<std::string> FakeDnsServer::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

std::vector<std::string> FakeDnsServer::typed_queries() const {
    std::lock_guard lock(mutex_);
    return typed_queries_;
}

std::size_t FakeDnsServer::query_count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // queries_ holds lower-cased names, so the argument is lowered before counting.
    return static_cast<std::size_t>(std::count(queries_.begin(), queries_.end(), lower(name)));
}

void FakeDnsServer::stop() {
    {
        std::lock_guard lock(mutex_);
        // stopped_ makes a second stop(), such as the destructor's after an explicit call, return
        // at once.
        if (stopped_) return;
        stopped_ = true;
    }
    char byte = 1;
    (void)!::write(wake_write_, &byte, 1);
    // Joining before closing keeps serve() from polling or reading descriptors that are already
    // closed.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::close(wake_read_);
    ::close(wake_write_);
}

void FakeDnsServer::serve() {
    for (;;) {
        pollfd p[2] = {{wake_read_, POLLIN, 0}, {fd_, POLLIN, 0}};
        // With an infinite timeout the thread sleeps until a datagram arrives or stop() writes to
        // the pipe.
        const int n = ::poll(p, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // A readable wake pipe or a poll error other than EINTR ends the thread; the pipe wins, so
        // a query still pending when stop() is called is dropped.
        if (n <= 0 || p[0].revents) return;
        char buffer[1500];
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        const ssize_t got =
            ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        // A failed or empty receive is skipped, and so is a message that read_query rejects;
        // neither gets a reply.
        if (got <= 0) continue;
        std::string name;
        std::uint16_t type = 0;
        std::uint16_t id = 0;
        if (!read_query(std::string(buffer, static_cast<size_t>(got)), name, type, id)) continue;
        // The question is echoed as asked (its case kept); the records use the same spelling.
        Mode mode;
        std::vector<DnsRecord> records;
        {
            std::lock_guard lock(mutex_);
            const std::string key = lower(name);
            // The query is logged before its mode is known, so names answered Silent or NXDOMAIN
            // are counted too.
            queries_.push_back(key);
            const char* type_name = type == 2    ? "NS"
                                    : type == 1  ? "A"
                                    : type == 28 ? "AAAA"
                                    : type == 15 ? "MX"
                                                 : "?";
            typed_queries_.push_back(std::string(type_name) + " " + key);
            // Mode comes from names_ when the name has an entry there, else Delegated when it has
            // records_, else default_; a name given only set_records therefore answers an NS query
            // with rcode 0 and no records.
            auto it = names_.find(key);
            auto own = records_.find(key);
            // A name with records but no delegation of its own answers NODATA to NS.
            mode = it != names_.end()      ? it->second.first
                   : own != records_.end() ? Mode::Delegated
                                           : default_;
            // NS queries list the names_ servers; other types draw on records_, where an address
            // counts as IPv6 when it contains ':' and is sent only for the matching type, and MX
            // queries add the mail exchangers. Owners use the name as asked, so put_record can
            // compress them.
            if (type == 2 && it != names_.end()) {
                for (const auto& s : it->second.second) records.push_back({name, 2, s});
            } else if (own != records_.end() && type != 2) {
                for (const auto& a : own->second.addresses) {
                    const bool v6 = a.find(':') != std::string::npos;
                    if (type == (v6 ? 28 : 1)) records.push_back({name, type, a});
                }
                if (type == 15) {
                    for (const auto& m : own->second.mail)
                        records.push_back({name, 15, m.name, m.preference});
                }
            }
        }
        std::string reply;
        switch (mode) {
            // Silent sends nothing, though the query stays logged.
            case Mode::Silent: continue;
            case Mode::Delegated:
                // 0x0180 sets RD and RA with rcode 0: an answer when records were found, NODATA
                // when none were.
                reply = dns_message(id, 0x0180, name, records, {}, type);
                break;
            case Mode::Referral: {
                std::vector<DnsRecord> servers;
                for (const auto& s : {"ns1.example.net", "ns2.example.net"})
                    servers.push_back({name, 2, s});
                // 0x0100 lacks RA; the two NS records go in the authority section with no answers,
                // which is what makes the reply a referral.
                reply = dns_message(id, 0x0100, name, {}, servers, type);
                break;
            }
            case Mode::NxDomain:
                // The low four bits carry the rcode: 3 here, 2 for ServFail below, 0 for NoData.
                reply = dns_message(id, 0x0183, name, {}, {}, type);
                break;
            case Mode::NoData:
                reply = dns_message(id, 0x0180, name, {}, {}, type);
                break;
            case Mode::ServFail:
                reply = dns_message(id, 0x0182, name, {}, {}, type);
                break;
        }
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
    }
}

}  // namespace dq_fakes
