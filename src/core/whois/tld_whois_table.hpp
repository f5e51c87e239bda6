#pragma once
// The per-TLD WHOIS table, generated at build time from data/tld/whois-servers.tsv.

#include <span>
#include <string_view>

namespace domain_quorvel::whois {

struct TldWhoisEntry {
    std::string_view tld;    // ASCII (xn--) form, lower case
    std::string_view host;   // the registry's WHOIS server, port 43
    std::string_view query;  // the line to send, "{name}" standing for the name
};

// Sorted by tld, each TLD once.
std::span<const TldWhoisEntry> tld_whois_table();

}  // namespace domain_quorvel::whois
