#pragma once
// Where the program keeps its files, the settings read from `.env` and the
// environment, and every constant and table shared across the program.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace domain_quorvel {

// The program version, compared with the update manifest.
inline constexpr std::string_view VERSION = "1.1.0";

namespace config {

// ---- Fixed constants -------------------------------------------------------

inline constexpr std::string_view CLAUDE_MODEL = "claude-sonnet-4-5-20250514";
inline constexpr int WHOIS_RATE_LIMIT = 10;
inline constexpr double WHOIS_RATE_WINDOW = 60.0;  // seconds
inline constexpr int RDAP_RATE_LIMIT = 20;
inline constexpr double RDAP_RATE_WINDOW = 60.0;  // seconds
inline constexpr int BATCH_CONCURRENCY = 5;
inline constexpr std::array<std::string_view, 5> DEFAULT_TLDS = {".com", ".ai", ".net", ".org", ".io"};
inline constexpr double DB_TIMEOUT = 10.0;  // seconds
inline constexpr std::string_view UPDATE_EXE_NAME = "DomainQuorvel.exe";

// Built-in service addresses; each can be overridden from the environment (see Settings).
inline constexpr std::string_view DEFAULT_RDAP_BOOTSTRAP_URL = "https://rdap.org/domain/{domain}";
// IANA's registry of the RDAP services of the TLDs, fetched at most once a day.
inline constexpr std::string_view DEFAULT_RDAP_REGISTRY_URL = "https://data.iana.org/rdap/dns.json";
inline constexpr std::string_view DEFAULT_HOSTINGER_SEARCH_URL =
    "https://www.hostinger.com/domain-name-search";
inline constexpr std::string_view DEFAULT_UPDATE_CHECK_URL =
    "https://domainquorvel.com/updates/version.json";
inline constexpr std::string_view DEFAULT_ANTHROPIC_BASE_URL = "https://api.anthropic.com";
inline constexpr std::string_view DEFAULT_OPENAI_BASE_URL = "https://api.openai.com/v1";
// Domain intelligence: SEO services, marketplaces, the expired-name listing site
// (each a base address; the request paths are fixed by the services).
inline constexpr std::string_view DEFAULT_OPR_URL = "https://openpagerank.com";
inline constexpr std::string_view DEFAULT_COMMONCRAWL_URL = "https://index.commoncrawl.org";
inline constexpr std::string_view DEFAULT_GODADDY_URL = "https://www.godaddy.com";
inline constexpr std::string_view DEFAULT_SEDO_URL = "https://sedo.com";
inline constexpr std::string_view DEFAULT_AFTERNIC_URL = "https://www.afternic.com";
inline constexpr std::string_view DEFAULT_EXPIRED_URL = "https://www.expireddomains.net";
// DNS blacklist zones asked about a name, in this order: Spamhaus and SORBS by their
// domain-name lists, SpamCop and Barracuda (address lists only) by their main zones.
inline constexpr std::array<std::string_view, 4> DEFAULT_DNSBL_ZONES = {
    "dbl.spamhaus.org", "bl.spamcop.net", "b.barracudacentral.org", "rhsbl.sorbs.net"};

inline constexpr std::string_view DOMAIN_PATTERN =
    R"(^(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?\.)+[a-zA-Z]{2,}$)";

// First-year registration and yearly renewal price of a TLD, in US dollars.
// (The first field is `register` in the price table; that word is reserved in C++.)
struct TldPrice {
    double registration;
    double renew;
};

inline constexpr std::array<std::pair<std::string_view, TldPrice>, 15> TLD_PRICES = {{
    {".com", {9.99, 14.99}},    {".net", {12.99, 15.99}},  {".org", {9.99, 14.99}},
    {".io", {39.99, 49.99}},    {".co", {11.99, 24.99}},   {".ai", {69.99, 79.99}},
    {".dev", {12.99, 16.99}},   {".app", {14.99, 19.99}},  {".xyz", {1.99, 12.99}},
    {".tech", {4.99, 39.99}},   {".info", {4.99, 22.99}},  {".me", {9.99, 19.99}},
    {".online", {1.99, 34.99}}, {".store", {1.99, 34.99}}, {".site", {1.99, 34.99}},
}};

// The price row of a TLD (with its dot), or nullptr when the table has none.
const TldPrice* tld_price(std::string_view tld);

struct EstimatorWeights {
    double length = 0.2;
    double tld_quality = 0.25;
    double keyword_value = 0.25;
    double pronounceability = 0.15;
    double brandability = 0.15;
};
inline constexpr EstimatorWeights ESTIMATOR_WEIGHTS{};

// ---- Paths -----------------------------------------------------------------

struct Paths {
    std::filesystem::path PROJECT_DIR;
    std::filesystem::path DB_DIR;
    std::filesystem::path DB_PATH;
    std::filesystem::path EXPORT_DIR;
    std::filesystem::path ENV_FILE;
    std::filesystem::path UPDATE_STAGING_DIR;
};

Paths paths_for(const std::filesystem::path& project_dir);

// The folders of an installed program (one whose executable sits in a "bin"
// folder with the window's assets in ../share/domainquorvel): the settings file
// in `config_home`/domainquorvel, the database, exports and staging folder in
// `data_home`/domainquorvel, as desktop programs keep them. nullopt for any other
// layout (a build tree, a folder of its own).
std::optional<Paths> installed_paths(const std::filesystem::path& exe_dir,
                                     const std::filesystem::path& config_home,
                                     const std::filesystem::path& data_home);

// ---- Settings --------------------------------------------------------------

struct Settings {
    std::string ANTHROPIC_API_KEY;
    std::string OPENAI_API_KEY;
    std::string OPENAI_MODEL = "gpt-4o";
    std::string AI_PROVIDER = "claude";
    std::string DOMAIN_PROVIDER = "hostinger";
    std::string HOSTINGER_AFFILIATE_TAG;
    int EXPIRY_WARN_DAYS = 30;
    int EXPIRY_CHECK_INTERVAL = 60;  // minutes
    std::string LANGUAGE = "en";
    int AI_TIMEOUT = 120;  // seconds one request to a language-model service may take

    // Service addresses (overridable so that tests and private mirrors can use loopback).
    std::string RDAP_BOOTSTRAP_URL{DEFAULT_RDAP_BOOTSTRAP_URL};
    // Where the TLDs' RDAP registry is refreshed from; empty: never refreshed.
    std::string RDAP_REGISTRY_URL{DEFAULT_RDAP_REGISTRY_URL};
    std::string HOSTINGER_SEARCH_URL{DEFAULT_HOSTINGER_SEARCH_URL};
    std::string UPDATE_CHECK_URL{DEFAULT_UPDATE_CHECK_URL};
    std::string WHOIS_SERVER;  // host[:port]; when set, every WHOIS query goes there
    std::string DNS_SERVER;    // host[:port]; when set, every NS query of --dns-first goes there (UDP)
    std::string ANTHROPIC_BASE_URL{DEFAULT_ANTHROPIC_BASE_URL};  // the Messages API is below it
    std::string OPENAI_BASE_URL{DEFAULT_OPENAI_BASE_URL};  // the Chat Completions API is below it
    std::string OPR_URL{DEFAULT_OPR_URL};                  // Open PageRank API
    std::string COMMONCRAWL_URL{DEFAULT_COMMONCRAWL_URL};  // Common Crawl URL index
    std::string GODADDY_URL{DEFAULT_GODADDY_URL};
    std::string SEDO_URL{DEFAULT_SEDO_URL};
    std::string AFTERNIC_URL{DEFAULT_AFTERNIC_URL};
    std::string EXPIRED_URL{DEFAULT_EXPIRED_URL};  // expired-name listing site
    // DNS blacklist zones, queried in order; a comma-separated list in the
    // environment, where an empty value turns the blacklist check off.
    std::vector<std::string> DNSBL_ZONES{DEFAULT_DNSBL_ZONES.begin(), DEFAULT_DNSBL_ZONES.end()};
};

// Reads the settings from the process environment, each with its default.
// A numeric variable that is not a whole number keeps its default and adds a
// message to `warnings`.
Settings settings_from_environment(std::vector<std::string>* warnings = nullptr);

// ---- The process-wide configuration -----------------------------------------

// Fills the configuration once: decides PROJECT_DIR, loads the settings file
// into the environment, reads the settings. Later calls change nothing.
void initialize();

// Re-initialises for a given data directory; for tests and embedding.
void initialize_at(const std::filesystem::path& project_dir);

const Paths& paths();
Settings& settings();

// The data directory: DOMAIN_QUORVEL_HOME when set; the source root for a
// development build run from its build tree; else the executable's directory,
// or the user's data directory when that one cannot be written.
std::filesystem::path decide_project_dir();

// Where the settings file, database and exports are: DOMAIN_QUORVEL_HOME when set,
// else the installed program's XDG folders (installed_paths), else the folder
// that decide_project_dir gives.
Paths decide_paths();

// True for a build made for a system package: the package manager updates it,
// so the program never replaces its own files.
bool managed_by_package();
// The command that updates the program through the package manager.
inline constexpr std::string_view PACKAGE_UPDATE_COMMAND = "sudo apt update && sudo apt upgrade";

// Fills the configuration for the given folders (initialize_at for any layout).
void initialize_with(const Paths& paths);

// One setting of the environment and the settings file, as the help and the
// manual list it.
struct SettingDoc {
    std::string_view name;           // "DOMAIN_QUORVEL_LANGUAGE" (or two names joined by ", ")
    std::string_view default_value;  // as shown: "en", "empty", "—"
    std::string_view meaning;
};
// Every setting the program reads, in the order the README's table lists them.
const std::vector<SettingDoc>& setting_docs();

// Creates DB_DIR and EXPORT_DIR (with parents). Throws std::filesystem::filesystem_error.
void ensure_dirs();

// Hands LANGUAGE to the translation catalogue.
void init_language();

// ---- The settings file -------------------------------------------------------

// Parses settings-file text: KEY=VALUE lines, optional blanks around '=',
// optional `export ` prefix, '#' comments and blank lines ignored. A value in
// double quotes has \\, \", \n and \t resolved; one in single quotes is taken as
// the shell takes it, pieces side by side with \' for a quote ('it'\''s'). When a
// key repeats, the last occurrence counts; the result keeps the order of first
// appearance. A line that is not UTF-8 text is skipped, and its number (from 1)
// added to `unreadable_lines`.
std::vector<std::pair<std::string, std::string>> parse_env_text(
    std::string_view text, std::vector<std::size_t>* unreadable_lines = nullptr);

// Loads a settings file into the environment without overwriting variables
// already set. A missing file is no error. Logs a warning for each line that is
// not UTF-8 text, and one when the file holds an API key and others may read it.
// Returns the number of keys read.
int load_env_file(const std::filesystem::path& file);

// The settings-file text `text` with `key` set to `value`, as _update_env writes it
// (the rules below). Throws std::invalid_argument as _update_env does.
std::string update_env_text(std::string_view text, const std::string& key,
                            const std::string& value);

// Rewrites every line of the settings file that the loader would read as setting
// `key` ("KEY=", "KEY =", "export KEY=", after trimming) to "KEY=value", or appends
// that line when none does. Other lines stay as they are, byte for byte, even
// those the loader cannot read. The value is written bare when it is a plain word
// (letters, digits, _ - . / : @ +), else quoted so that the loader, a shell that
// sources the file and python-dotenv read it back unchanged and the shell runs
// nothing in it. The file is replaced whole through file_output (a new one is
// made readable by its owner only). Throws std::invalid_argument for a value that
// no line can hold (a line break, a NUL, text that is not UTF-8) and for a key
// other than letters, digits, '_', '.' and '-', and std::runtime_error (a
// file_output::FileWriteError when writing failed) when the file cannot be read
// or written.
void _update_env(const std::string& key, const std::string& value);
void _update_env(const std::filesystem::path& env_file, const std::string& key,
                 const std::string& value);

}  // namespace config
}  // namespace domain_quorvel
