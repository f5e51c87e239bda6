#include "core/checker/ns_lookup.hpp"

#include <ares.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <deque>
#include <optional>

#include <fmt/format.h>

#include "core/foundation/idn2_library.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/platform/sockets.hpp"
#include "core/foundation/strings.hpp"

namespace domain_quorvel::checker {
namespace {

constexpr auto logger = &log::named<"domain_quorvel.checker">;

constexpr int TYPE_NS = 2;
constexpr int CLASS_IN = 1;
constexpr int RCODE_NOERROR = 0;
constexpr int RCODE_SERVFAIL = 2;
constexpr int RCODE_NXDOMAIN = 3;
constexpr int RCODE_REFUSED = 5;
// How often the wait for replies looks at the cancel token.
constexpr std::chrono::milliseconds CANCEL_POLL{100};

// c-ares, loaded on first use like libcurl: only --dns-first needs it, and every
// other command starts without it.
struct CaresLibrary {
    decltype(&ares_library_init) library_init = nullptr;
    decltype(&ares_init_options) init_options = nullptr;
    decltype(&ares_destroy) destroy = nullptr;
    decltype(&ares_cancel) cancel = nullptr;
    decltype(&ares_get_servers_ports) get_servers_ports = nullptr;
    decltype(&ares_set_servers_ports_csv) set_servers_ports_csv = nullptr;
    decltype(&ares_free_data) free_data = nullptr;
    decltype(&ares_query) query = nullptr;
    decltype(&ares_getsock) getsock = nullptr;
    decltype(&ares_timeout) timeout = nullptr;
    decltype(&ares_process_fd) process_fd = nullptr;
    decltype(&ares_expand_name) expand_name = nullptr;
    decltype(&ares_free_string) free_string = nullptr;
    decltype(&ares_strerror) strerror = nullptr;
    bool loaded = false;
    int init_status = ARES_SUCCESS;
};

template <class Fn>
bool bind(void* library, Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(platform::library_symbol(library, name));
    return fn != nullptr;
}

// Throws std::runtime_error when the library cannot be loaded or started.
const CaresLibrary& cares() {
    static const CaresLibrary lib = [] {
        CaresLibrary l;
        void* h = platform::load_library({"libcares.so.2", "libcares.so", "cares.dll", "libcares-2.dll"});
        l.loaded = h && bind(h, l.library_init, "ares_library_init") &&
                   bind(h, l.init_options, "ares_init_options") && bind(h, l.destroy, "ares_destroy") &&
                   bind(h, l.cancel, "ares_cancel") && bind(h, l.get_servers_ports, "ares_get_servers_ports") &&
                   bind(h, l.set_servers_ports_csv, "ares_set_servers_ports_csv") &&
                   bind(h, l.free_data, "ares_free_data") && bind(h, l.query, "ares_query") &&
                   bind(h, l.getsock, "ares_getsock") && bind(h, l.timeout, "ares_timeout") &&
                   bind(h, l.process_fd, "ares_process_fd") && bind(h, l.expand_name, "ares_expand_name") &&
                   bind(h, l.free_string, "ares_free_string") && bind(h, l.strerror, "ares_strerror");
        if (l.loaded) l.init_status = l.library_init(ARES_LIB_INIT_ALL);
        return l;
    }();
    if (!lib.loaded) throw std::runtime_error("the c-ares library could not be loaded");
    if (lib.init_status != ARES_SUCCESS) throw std::runtime_error(lib.strerror(lib.init_status));
    return lib;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

NsAnswer no_answer(std::string detail) {
    NsAnswer a;
    a.verdict = NsVerdict::NoAnswer;
    a.detail = std::move(detail);
    return a;
}

std::string without_final_dot(std::string name) {
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// A name at `at` in the message, expanded (compression followed); the offset of
// what follows it in `next`. Nothing for a name that runs out of the message.
std::optional<std::string> expand_name(const unsigned char* at, const unsigned char* reply, std::size_t size,
                                       const unsigned char** next) {
    if (at >= reply + size) return std::nullopt;
    char* text = nullptr;
    long used = 0;
    if (cares().expand_name(at, reply, static_cast<int>(size), &text, &used) != ARES_SUCCESS) return std::nullopt;
    std::string name(text);
    cares().free_string(text);
    *next = at + used;
    return without_final_dot(strings::ascii_lower(name));
}

unsigned read16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// The name as it is asked: the ASCII form of an internationalised name.
std::optional<std::string> ascii_name(const std::string& name) {
    if (std::all_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x80; })) {
        return without_final_dot(strings::ascii_lower(name));
    }
    char* out = nullptr;
    if (idn2::library().to_ascii_8z(name.c_str(), &out, IDN2_NONTRANSITIONAL) != IDN2_OK) {
        idn2::free(out);
        return std::nullopt;
    }
    std::string ascii(out);
    idn2::free(out);
    return without_final_dot(strings::ascii_lower(ascii));
}

// host[:port] as c-ares reads a server list: "1.2.3.4:53", "[::1]:53", "::1".
// A host name is looked up (IPv4) first.
std::string server_csv(const std::string& server) {
    std::string host = server;
    std::string port;
    if (server.empty()) throw std::runtime_error("no address");
    if (server.front() == '[') {
        const auto close = server.find(']');
        if (close == std::string::npos) throw std::runtime_error("missing ']'");
        host = server.substr(1, close - 1);
        if (close + 1 < server.size()) {
            if (server[close + 1] != ':') throw std::runtime_error("text after ']' is not ':port'");
            port = server.substr(close + 2);
        }
    } else if (std::count(server.begin(), server.end(), ':') == 1) {
        host = server.substr(0, server.find(':'));
        port = server.substr(server.find(':') + 1);
    }
    if (host.empty()) throw std::runtime_error("no host");
    if (!port.empty() || server.back() == ':') {
        int number = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (ec != std::errc{} || end != port.data() + port.size() || number < 1 || number > 65535) {
            throw std::runtime_error(fmt::format("'{}' is not a port number", port));
        }
    }
    const bool ipv6 = host.find(':') != std::string::npos;
    const bool literal = ipv6 || std::all_of(host.begin(), host.end(), [](char c) {
                             return (c >= '0' && c <= '9') || c == '.';
                         });
    if (!literal) {
        auto found = platform::lookup_host(host, std::nullopt, platform::AddressFamily::Ipv4);
        if (found.error || found.addresses.empty() || !found.addresses.front().ipv4()) {
            throw std::runtime_error(fmt::format("cannot resolve {}", host));
        }
        const auto o = *found.addresses.front().ipv4();
        host = fmt::format("{}.{}.{}.{}", o[0], o[1], o[2], o[3]);
    }
    std::string csv = ipv6 ? "[" + host + "]" : host;
    if (!port.empty()) csv += ":" + port;
    return csv;
}

class Channel {
public:
    Channel(const NsLookupOptions& options, int tries) {
        ares_options o{};
        o.timeout = static_cast<int>(options.try_timeout.count());
        o.tries = tries;
        const int rc = cares().init_options(&channel_, &o, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES);
        if (rc != ARES_SUCCESS) throw std::runtime_error(cares().strerror(rc));
    }
    ~Channel() { cares().destroy(channel_); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    ares_channel get() const { return channel_; }

    int server_count() const {
        ares_addr_port_node* list = nullptr;
        if (cares().get_servers_ports(channel_, &list) != ARES_SUCCESS) return 0;
        int n = 0;
        for (auto* node = list; node; node = node->next) ++n;
        cares().free_data(list);
        return n;
    }

private:
    ares_channel channel_ = nullptr;
};

// A channel that asks `options.server`, or else the system's resolvers. Throws
// std::runtime_error when the server cannot be used or no resolver is configured.
std::unique_ptr<Channel> open_channel(const NsLookupOptions& options) {
    auto channel = std::make_unique<Channel>(options, options.tries);
    if (!options.server.empty()) {
        std::string csv;
        try {
            csv = server_csv(options.server);
        } catch (const std::exception& e) {
            throw std::runtime_error(
                fmt::format("DOMAIN_QUORVEL_DNS_SERVER '{}': {}", options.server, e.what()));
        }
        const int rc = cares().set_servers_ports_csv(channel->get(), csv.c_str());
        if (rc != ARES_SUCCESS) {
            throw std::runtime_error(fmt::format("DOMAIN_QUORVEL_DNS_SERVER '{}': {}",
                                                 options.server, cares().strerror(rc)));
        }
    } else if (const int servers = channel->server_count(); servers > 1 && options.tries > 1) {
        // Several resolvers: each is asked once, so a silent query still ends soon.
        channel = std::make_unique<Channel>(options, 1);
    } else if (servers == 0) {
        throw std::runtime_error("no DNS resolver configured");
    }
    return channel;
}

// Waits up to CANCEL_POLL (or the next time-out) for the channel's sockets, then
// lets c-ares read what arrived or give up on queries that timed out.
void pump(Channel& channel, std::vector<platform::PolledSocket>& polled) {
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    const int bits = cares().getsock(channel.get(), sockets, ARES_GETSOCK_MAXNUM);
    polled.clear();
    for (int s = 0; s < ARES_GETSOCK_MAXNUM; ++s) {
        const bool r = ARES_GETSOCK_READABLE(bits, s);
        const bool w = ARES_GETSOCK_WRITABLE(bits, s);
        if (!r && !w) continue;
        polled.push_back({static_cast<std::intptr_t>(sockets[s]), r, w});
    }
    timeval limit{};
    limit.tv_usec = static_cast<decltype(limit.tv_usec)>(CANCEL_POLL.count() * 1000);
    timeval wait{};
    const timeval* t = cares().timeout(channel.get(), &limit, &wait);
    const auto timeout = std::chrono::milliseconds(t->tv_sec * 1000 + (t->tv_usec + 999) / 1000);
    if (platform::poll_sockets(polled, timeout) == 0) {
        cares().process_fd(channel.get(), ARES_SOCKET_BAD, ARES_SOCKET_BAD);  // time-outs
        return;
    }
    for (const auto& p : polled) {
        if (!p.readable && !p.writable) continue;
        cares().process_fd(channel.get(),
                           p.readable ? static_cast<ares_socket_t>(p.handle) : ARES_SOCKET_BAD,
                           p.writable ? static_cast<ares_socket_t>(p.handle) : ARES_SOCKET_BAD);
    }
}

class CaresNsLookup : public NsLookup {
public:
    explicit CaresNsLookup(NsLookupOptions options) : options_(std::move(options)) {
        options_.max_outstanding = std::max<std::size_t>(1, options_.max_outstanding);
    }

    std::vector<NsAnswer> lookup(const std::vector<std::string>& names, const CancelToken& cancel) override {
        std::vector<NsAnswer> answers(names.size());
        if (names.empty()) return answers;
        std::unique_ptr<Channel> channel;
        try {
            channel = open_channel(options_);
        } catch (const std::exception& e) {
            warn_unusable(e.what());
            for (auto& a : answers) a = no_answer(fmt::format("DNS unusable: {}", e.what()));
            return answers;
        }
        run(*channel, names, answers, cancel);
        return answers;
    }

private:
    // The state of one lookup() call (a lookup may run on several threads at once).
    struct Run {
        std::vector<NsAnswer>* answers;
        std::size_t outstanding = 0;
        std::size_t silent_in_a_row = 0;
        bool any_reply = false;  // the server has answered something
    };
    struct Query {
        Run* run;
        std::size_t index;
        std::string name;
        std::chrono::steady_clock::time_point start;
    };

    void warn_unusable(const std::string& why) {
        if (warned_.exchange(true)) return;
        logger().warning("DNS cannot be used ({}); every name is looked up in WHOIS", why);
    }

    static void on_reply(void* arg, int status, int /*timeouts*/, unsigned char* reply, int size) {
        auto* q = static_cast<Query*>(arg);
        Run& run = *q->run;
        --run.outstanding;
        NsAnswer answer;
        if (reply && size > 0) {
            answer = read_ns_reply(q->name, reply, static_cast<std::size_t>(size));
        } else {
            answer = no_answer(status == ARES_ETIMEOUT ? "timeout" : cares().strerror(status));
        }
        // Silence (time-outs, refused connections) in a row means the server is not there.
        const bool silent = status == ARES_ETIMEOUT || status == ARES_ECONNREFUSED;
        if (status == ARES_ECANCELLED || status == ARES_EDESTRUCTION) return;
        run.silent_in_a_row = silent ? run.silent_in_a_row + 1 : 0;
        run.any_reply = run.any_reply || !silent;
        answer.elapsed_ms = ms_since(q->start);
        (*run.answers)[q->index] = std::move(answer);
    }

    void run(Channel& channel, const std::vector<std::string>& names, std::vector<NsAnswer>& answers,
             const CancelToken& cancel) {
        Run state{&answers};
        std::vector<Query> queries;
        queries.reserve(names.size());  // the queries' addresses stay put
        bool unusable = false;
        std::size_t next = 0;
        std::vector<platform::PolledSocket> polled;
        for (;;) {
            if (cancel.stop_requested()) {
                cares().cancel(channel.get());
                throw Cancelled();
            }
            if (!unusable && state.silent_in_a_row >= options_.max_outstanding) {
                unusable = true;
                warn_unusable(fmt::format("{} queries in a row got no answer", state.silent_in_a_row));
            }
            // Until the server has answered once, a time-out holds back further queries:
            // a server that is not there costs one window of time-outs, not many.
            const bool probing = !state.any_reply && state.silent_in_a_row > 0;
            while (!unusable && !probing && next < names.size() && state.outstanding < options_.max_outstanding) {
                const std::size_t i = next++;
                auto ascii = ascii_name(names[i]);
                if (!ascii) {
                    answers[i] = no_answer("not an internationalised domain name");
                    continue;
                }
                queries.push_back({&state, i, *ascii, std::chrono::steady_clock::now()});
                ++state.outstanding;
                cares().query(channel.get(), queries.back().name.c_str(), CLASS_IN, TYPE_NS, &on_reply,
                              &queries.back());
            }
            if (state.outstanding == 0 && (unusable || probing || next >= names.size())) break;

            pump(channel, polled);
        }
        for (std::size_t i = next; i < names.size(); ++i) answers[i] = no_answer("DNS gave no answers");
    }

    NsLookupOptions options_;
    std::atomic<bool> warned_{false};
};

// An IPv6 address as RFC 5952 writes it: lower-case hex without leading zeros,
// the longest run of two or more zero groups (the first of equal ones) as "::".
std::string ipv6_text(const unsigned char* bytes) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) groups[i] = read16(bytes + 2 * i);
    int best = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > best_length) best = i, best_length = j - i;
        i = j == i ? i + 1 : j;
    }
    std::string text;
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            text += "::";
            i += best_length - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        text += fmt::format("{:x}", groups[i]);
    }
    return text;
}

RecordsAnswer unanswered(std::string detail) {
    RecordsAnswer a;
    a.detail = std::move(detail);
    return a;
}

// One record of a reply's answer section; `data` points into the reply.
struct ReplyRecord {
    std::string owner;
    unsigned type = 0;
    unsigned klass = 0;
    const unsigned char* data = nullptr;
    unsigned length = 0;
};

// The answer section of a reply whose header was read: the question section
// skipped, every record with its owner. Nothing when the reply is cut short or
// holds a name that cannot be read.
std::optional<std::vector<ReplyRecord>> answer_records(const unsigned char* reply, std::size_t size) {
    constexpr std::size_t HEADER = 12;
    const unsigned questions = read16(reply + 4);
    const unsigned count = read16(reply + 6);
    const unsigned char* p = reply + HEADER;
    const unsigned char* end = reply + size;
    for (unsigned i = 0; i < questions; ++i) {
        if (!expand_name(p, reply, size, &p) || end - p < 4) return std::nullopt;
        p += 4;
    }
    std::vector<ReplyRecord> records;
    for (unsigned i = 0; i < count; ++i) {
        auto owner = expand_name(p, reply, size, &p);
        if (!owner || end - p < 10) return std::nullopt;
        ReplyRecord r{std::move(*owner), read16(p), read16(p + 2), p + 10, read16(p + 8)};
        if (end - r.data < static_cast<std::ptrdiff_t>(r.length)) return std::nullopt;
        p = r.data + r.length;
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace

NsAnswer read_ns_reply(std::string_view name, const unsigned char* reply, std::size_t size) {
    constexpr std::size_t HEADER = 12;
    if (!reply || size < HEADER) return no_answer("unreadable reply");
    const unsigned flags = read16(reply + 2);
    if ((flags & 0x8000) == 0) return no_answer("unreadable reply");  // not a response
    const unsigned rcode = flags & 0x0f;
    if (rcode == RCODE_SERVFAIL) return no_answer("SERVFAIL");
    if (rcode == RCODE_REFUSED) return no_answer("REFUSED");
    if (rcode == RCODE_NXDOMAIN) return {NsVerdict::NoNameServers, {}, "NXDOMAIN"};
    if (rcode != RCODE_NOERROR) return no_answer(fmt::format("DNS error {}", rcode));

    const std::string wanted = without_final_dot(strings::ascii_lower(std::string(name)));
    const auto records = answer_records(reply, size);
    if (!records) return no_answer("unreadable reply");
    NsAnswer answer;
    for (const auto& r : *records) {
        if (r.type != TYPE_NS || r.klass != CLASS_IN || r.owner != wanted) continue;
        const unsigned char* after = nullptr;
        auto server = expand_name(r.data, reply, size, &after);
        if (!server || after != r.data + r.length) return no_answer("unreadable reply");
        if (!server->empty()) answer.name_servers.push_back(*server);
    }
    if (answer.name_servers.empty()) return {NsVerdict::NoNameServers, {}, "no NS records"};
    answer.verdict = NsVerdict::Delegated;
    answer.detail = "NS records";
    return answer;
}

RecordsAnswer read_records_reply(std::string_view name, RecordType type, const unsigned char* reply,
                                 std::size_t size) {
    constexpr std::size_t HEADER = 12;
    constexpr std::size_t MAX_CHAIN = 8;  // CNAMEs followed at most
    if (!reply || size < HEADER) return unanswered("unreadable reply");
    const unsigned flags = read16(reply + 2);
    if ((flags & 0x8000) == 0) return unanswered("unreadable reply");
    const unsigned rcode = flags & 0x0f;
    if (rcode == RCODE_SERVFAIL) return unanswered("SERVFAIL");
    if (rcode == RCODE_REFUSED) return unanswered("REFUSED");
    if (rcode != RCODE_NOERROR && rcode != RCODE_NXDOMAIN)
        return unanswered(fmt::format("DNS error {}", rcode));

    const auto answers = answer_records(reply, size);
    if (!answers) return unanswered("unreadable reply");
    std::vector<ReplyRecord> records;
    for (const auto& r : *answers) {
        if (r.klass == CLASS_IN) records.push_back(r);
    }
    // A name that the data holds, filling the whole data; nothing when it does not.
    auto name_in = [&](const unsigned char* at,
                       const unsigned char* data_end) -> std::optional<std::string> {
        const unsigned char* after = nullptr;
        auto found = expand_name(at, reply, size, &after);
        if (!found || after != data_end) return std::nullopt;
        return found;
    };

    // The owners whose records answer the question: the name, then the CNAME chain from it.
    std::vector<std::string> owners = {without_final_dot(strings::ascii_lower(std::string(name)))};
    const auto wanted_type = static_cast<unsigned>(type);
    while (wanted_type != TYPE_NS && type != RecordType::CNAME && owners.size() <= MAX_CHAIN) {
        auto alias = std::find_if(records.begin(), records.end(), [&](const ReplyRecord& r) {
            return r.type == static_cast<unsigned>(RecordType::CNAME) && r.owner == owners.back();
        });
        if (alias == records.end()) break;
        auto target = name_in(alias->data, alias->data + alias->length);
        if (!target) return unanswered("unreadable reply");
        if (std::find(owners.begin(), owners.end(), *target) != owners.end()) break;  // a loop
        owners.push_back(std::move(*target));
    }

    RecordsAnswer answer;
    answer.answered = true;
    std::vector<std::pair<unsigned, std::string>> found;  // (MX preference, text)
    for (const auto& r : records) {
        if (r.type != wanted_type ||
            std::find(owners.begin(), owners.end(), r.owner) == owners.end())
            continue;
        const unsigned char* data_end = r.data + r.length;
        switch (type) {
            case RecordType::A:
                if (r.length != 4) return unanswered("unreadable reply");
                found.emplace_back(
                    0, fmt::format("{}.{}.{}.{}", r.data[0], r.data[1], r.data[2], r.data[3]));
                break;
            case RecordType::AAAA:
                if (r.length != 16) return unanswered("unreadable reply");
                found.emplace_back(0, ipv6_text(r.data));
                break;
            case RecordType::MX: {
                if (r.length < 3) return unanswered("unreadable reply");
                auto exchange = name_in(r.data + 2, data_end);
                if (!exchange) return unanswered("unreadable reply");
                // "." (RFC 7505's null MX) says the name takes no mail.
                if (!exchange->empty()) found.emplace_back(read16(r.data), std::move(*exchange));
                break;
            }
            case RecordType::NS:
            case RecordType::CNAME: {
                auto target = name_in(r.data, data_end);
                if (!target) return unanswered("unreadable reply");
                if (!target->empty()) found.emplace_back(0, std::move(*target));
                break;
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [preference, text] : found) {
        if (std::find(answer.records.begin(), answer.records.end(), text) == answer.records.end()) {
            answer.records.push_back(std::move(text));
        }
    }
    if (rcode == RCODE_NXDOMAIN) {
        answer.detail = "NXDOMAIN";
        answer.records.clear();
    } else {
        answer.detail = answer.records.empty() ? "no records" : "records";
    }
    return answer;
}

// ---- DnsQuestions -------------------------------------------------------------------

struct DnsQuestions::State {
    struct Question {
        State* state = nullptr;
        std::string name;  // ASCII form
        RecordType type = RecordType::A;
        Reply reply;
    };

    NsLookupOptions options;
    std::unique_ptr<Channel> channel;
    std::deque<std::unique_ptr<Question>> waiting;
    std::size_t asked_first = 0;  // the questions at the front of `waiting` asked with `first`

    std::size_t outstanding = 0;
    std::size_t silent_in_a_row = 0;
    bool any_reply = false;

    // A reply kept until run() hands it on: callbacks never run inside c-ares.
    struct Ready {
        std::unique_ptr<Question> question;
        std::vector<unsigned char> reply;
        std::string failure;
    };
    std::vector<Ready> ready;

    // The question that goes out next.
    std::unique_ptr<Question> next() {
        auto q = std::move(waiting.front());
        waiting.pop_front();
        if (asked_first > 0) --asked_first;
        return q;
    }

    static void on_reply(void* arg, int status, int /*timeouts*/, unsigned char* reply, int size) {
        std::unique_ptr<Question> q(static_cast<Question*>(arg));
        State& state = *q->state;
        --state.outstanding;
        if (status == ARES_ECANCELLED || status == ARES_EDESTRUCTION) return;
        const bool silent = status == ARES_ETIMEOUT || status == ARES_ECONNREFUSED;
        state.silent_in_a_row = silent ? state.silent_in_a_row + 1 : 0;
        state.any_reply = state.any_reply || !silent;
        Ready r{std::move(q), {}, {}};
        if (reply && size > 0) {
            r.reply.assign(reply, reply + size);
        } else {
            r.failure = status == ARES_ETIMEOUT ? "timeout" : cares().strerror(status);
        }
        state.ready.push_back(std::move(r));
    }

    // Hands the replies that came in to their callbacks (which may ask more).
    void deliver() {
        auto batch = std::move(ready);
        ready.clear();
        for (auto& r : batch) {
            r.question->reply(r.reply.empty() ? nullptr : r.reply.data(), r.reply.size(),
                              r.failure);
        }
    }
};

DnsQuestions::DnsQuestions(const NsLookupOptions& options) : state_(std::make_unique<State>()) {
    state_->options = options;
    state_->options.max_outstanding = std::max<std::size_t>(1, options.max_outstanding);
    state_->channel = open_channel(state_->options);
}

DnsQuestions::~DnsQuestions() {
    // Questions still out are given up; their callbacks see ARES_EDESTRUCTION.
    state_->channel.reset();
}

void DnsQuestions::ask(std::string name, RecordType type, Reply reply, bool first) {
    auto q = std::make_unique<State::Question>();
    q->state = state_.get();
    q->type = type;
    q->reply = std::move(reply);
    auto ascii = ascii_name(name);
    if (!ascii) {
        q->reply(nullptr, 0, "not an internationalised domain name");
        return;
    }
    q->name = std::move(*ascii);
    if (first) {
        state_->waiting.insert(
            state_->waiting.begin() + static_cast<std::ptrdiff_t>(state_->asked_first++),
            std::move(q));
    } else {
        state_->waiting.push_back(std::move(q));
    }
}

void DnsQuestions::run(const CancelToken& cancel) {
    State& s = *state_;
    std::vector<platform::PolledSocket> polled;
    bool unusable = false;
    for (;;) {
        if (cancel.stop_requested()) {
            cares().cancel(s.channel->get());
            s.waiting.clear();
            s.asked_first = 0;
            s.ready.clear();
            throw Cancelled();
        }
        if (!unusable && s.silent_in_a_row >= s.options.max_outstanding) {
            unusable = true;
            logger().warning("DNS cannot be used ({} queries in a row got no answer)",
                             s.silent_in_a_row);
        }
        if (unusable) {
            // Told here rather than asked: callbacks may queue more, which are told too.
            while (!s.waiting.empty()) {
                auto q = s.next();
                q->reply(nullptr, 0, "DNS gave no answers");
            }
        }
        // Until the server has answered once, a time-out holds back further questions.
        const bool probing = !s.any_reply && s.silent_in_a_row > 0;
        while (!probing && !s.waiting.empty() && s.outstanding < s.options.max_outstanding) {
            State::Question* q = s.next().release();
            ++s.outstanding;
            cares().query(s.channel->get(), q->name.c_str(), CLASS_IN, static_cast<int>(q->type),
                          &State::on_reply, q);
        }
        if (s.outstanding == 0 && s.ready.empty() && (s.waiting.empty() || probing)) break;
        if (s.outstanding > 0) pump(*s.channel, polled);
        s.deliver();
    }
    while (!s.waiting.empty()) {
        auto q = s.next();
        q->reply(nullptr, 0, "DNS gave no answers");
    }
}

std::unique_ptr<NsLookup> make_ns_lookup(NsLookupOptions options) {
    return std::make_unique<CaresNsLookup>(std::move(options));
}

}  // namespace domain_quorvel::checker
