// The program's WHOIS server for each TLD of the Public Suffix List (ICANN section)
// against the choice of Debian's whois client (packages whois and publicsuffix).
// Wherever whois knows a server the program must know one; a different server or
// query must be one of the deliberate differences listed below.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/checker/rdap_bootstrap.hpp"
#include "core/whois/whois_client.hpp"

extern char** environ;

namespace {

using namespace domain_quorvel::whois;

// Hand-kept servers that differ from whois's on purpose: TLD → the program's server.
const std::map<std::string, std::string> OTHER_SERVER = {
    // Public Interest Registry's own host name as IANA lists it; whois.pir.org is an
    // older alias of the same service.
    {"org", "whois.publicinterestregistry.org"},
    // The registry's whois.nic.TLD host (IANA's entry); whois names the back-end
    // operator's shared host, which serves the same registry.
    {"info", "whois.nic.info"},
    {"mobi", "whois.nic.mobi"},
    // Google Registry's TLDs: IANA names its one server for all of them.
    {"app", "whois.nic.google"},
    {"dev", "whois.nic.google"},
    {"page", "whois.nic.google"},
    // Verisign's thin-registry server, asked "domain NAME" as for .com and .net.
    {"tv", "tvwhois.verisign-grs.com"},
    // DK Hostmaster has become Punktum dk and answers under its new name.
    {"dk", "whois.punktum.dk"},
};

struct Choice {
    std::string server;                // empty: none
    std::optional<std::string> query;  // nullopt: whois printed none before connecting
};

// What whois prints before connecting: "Using server X." and "Query string: "...""
Choice read_choice(const std::string& out) {
    Choice c;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::string using_server = "Using server ";
        const std::string query_string = "Query string: \"";
        if (line.rfind(using_server, 0) == 0) {
            c.server = line.substr(using_server.size());
            if (!c.server.empty() && c.server.back() == '.') c.server.pop_back();
        } else if (line.rfind(query_string, 0) == 0 && line.size() > query_string.size() &&
                   line.back() == '"') {
            c.query = line.substr(query_string.size(), line.size() - query_string.size() - 1);
        }
    }
    return c;
}

// Debian's whois about `name`, with the name lookups failing.
Choice debian_choice(const std::string& name) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env_text = {std::string("LD_PRELOAD=") + DQ_NO_RESOLVE_LIBRARY};
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("LD_PRELOAD=", 0) != 0) env_text.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = "whois", a1 = "--verbose", a2 = name;
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "whois", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(out[0]);
    if (rc != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    return read_choice(text);
}

// The TLDs of the list's ICANN section, in ASCII form.
std::vector<std::string> icann_tlds(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> tlds;
    bool icann = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("===BEGIN ICANN DOMAINS===") != std::string::npos) icann = true;
        if (line.find("===END ICANN DOMAINS===") != std::string::npos) icann = false;
        if (!icann || line.empty() || line.rfind("//", 0) == 0) continue;
        std::string rule = line.substr(0, line.find_first_of(" \t\r"));
        rule.erase(0, rule.find_first_not_of("!*."));
        if (rule.empty() || rule.find('.') != std::string::npos) continue;
        std::string tld = to_ascii(rule);
        if (std::find(tlds.begin(), tlds.end(), tld) == tlds.end()) tlds.push_back(tld);
    }
    return tlds;
}

// whois adds its own version to some queries ("-V Md5.5.17 NAME"); it names the
// client and asks nothing else, so the program leaves it out.
std::string without_client_tag(std::string query) {
    if (query.rfind("-V Md", 0) == 0) {
        const size_t blank = query.find(' ', 3);
        if (blank != std::string::npos) query.erase(0, blank + 1);
    }
    return query;
}

TEST(WhoisTable, KnowsAServerWhereverDebiansWhoisDoes) {
    const std::filesystem::path psl = DQ_PUBLIC_SUFFIX_LIST;
    ASSERT_TRUE(std::filesystem::exists(psl)) << psl << ": install the package publicsuffix";
    ASSERT_EQ(read_choice("Using server whois.nic.ar.\n").server, "whois.nic.ar");
    const std::vector<std::string> tlds = icann_tlds(psl);
    ASSERT_GT(tlds.size(), 1000u);
    ASSERT_EQ(debian_choice("example.de").query, "-T dn,ace example.de")
        << "Debian's whois client must be installed (package whois)";

    std::vector<Choice> debian(tlds.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < tlds.size();)
                debian[i] = debian_choice("example." + tlds[i]);
        });
    }
    for (auto& t : workers) t.join();

    size_t both = 0, only_debian = 0, only_program = 0, neither = 0;
    std::vector<std::string> differences, unexplained;
    for (size_t i = 0; i < tlds.size(); ++i) {
        const std::string& tld = tlds[i];
        const std::string name = "example." + tld;
        const Choice& theirs = debian[i];
        const std::string ours = builtin_server(name);
        if (theirs.server.empty()) {
            (ours.empty() ? neither : only_program)++;
            continue;
        }
        if (ours.empty()) {
            ++only_debian;
            unexplained.push_back("." + tld + ": no server, whois asks " + theirs.server);
            continue;
        }
        ++both;
        if (ours != theirs.server) {
            const std::string line = "." + tld + ": asks " + ours + ", whois asks " + theirs.server;
            differences.push_back(line);
            auto it = OTHER_SERVER.find(tld);
            if (it == OTHER_SERVER.end() || it->second != ours) unexplained.push_back(line);
            continue;
        }
        if (!theirs.query) continue;
        const std::string query = build_query(ours, name);
        if (query != without_client_tag(*theirs.query)) {
            const std::string line =
                "." + tld + ": sends '" + query + "', whois sends '" + *theirs.query + "'";
            differences.push_back(line);
            unexplained.push_back(line);
        }
    }
    std::cout << tlds.size() << " TLDs: a server in both " << both << ", in whois only "
              << only_debian << ", in the program only " << only_program << ", in neither "
              << neither << "\n";
    for (const auto& d : differences) std::cout << "  " << d << "\n";
    for (const auto& d : unexplained) ADD_FAILURE() << "unexplained: " << d;
    EXPECT_EQ(only_debian, 0u);
}

// TLDs of the list with no RDAP service in IANA's registry, and why.
const std::map<std::string, std::string> NO_RDAP = {
    {"arpa", "the infrastructure TLD, run by IANA itself"},
    {"edu", "restricted to US institutions, outside ICANN's registry agreements"},
    {"mil", "the US military's TLD, outside ICANN's registry agreements"},
    {"onion", "a special-use name (RFC 7686), never delegated"},
};

TEST(RdapTable, EveryGenericTldOfTheListHasItsRegistrysServer) {
    const std::filesystem::path psl = DQ_PUBLIC_SUFFIX_LIST;
    ASSERT_TRUE(std::filesystem::exists(psl)) << psl << ": install the package publicsuffix";
    const auto& shipped = domain_quorvel::checker::shipped_rdap_bootstrap();
    size_t generic = 0;
    for (const std::string& tld : icann_tlds(psl)) {
        // Country codes are two letters (IDN ones are xn--): those may have no RDAP service.
        if (tld.size() <= 2 || tld.rfind("xn--", 0) == 0) continue;
        ++generic;
        const bool listed = shipped.base_for("example." + tld).has_value();
        EXPECT_EQ(listed, !NO_RDAP.contains(tld)) << "." << tld;
    }
    EXPECT_GT(generic, 1000u);
}

}  // namespace
