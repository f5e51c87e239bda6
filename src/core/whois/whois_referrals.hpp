#pragma once
// IANA's answers about TLDs, kept in a JSON file in the data folder so that they
// outlive the process:
//
//   {"whois.iana.org:43": {"ar": {"server": "whois.nic.ar", "asked": "2026-12-16T07:40:00Z"},
//                          "zw": {"server": "", "asked": "2026-12-16T07:41:10Z"}}}
//
// keyed by the IANA server asked, then by TLD; an empty server records that IANA
// names none. A file that cannot be read is treated as empty (and logged); the
// next answer replaces it.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace domain_quorvel::whois {

struct Referral {
    std::string server;  // "" when IANA names no server
    std::chrono::system_clock::time_point asked;
};

// The answer recorded for a TLD, whatever its age; nullopt when there is none.
std::optional<Referral> read_referral(const std::filesystem::path& file,
                                      const std::string& iana_server, const std::string& tld);

// Records an answer, keeping the others (written atomically). A failure is logged and
// otherwise ignored: the answer then lasts for this process only.
void write_referral(const std::filesystem::path& file, const std::string& iana_server,
                    const std::string& tld, const Referral& referral);

}  // namespace domain_quorvel::whois
