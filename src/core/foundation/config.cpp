#include "core/foundation/config.hpp"
#include "core/foundation/settings_store.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "core/i18n/i18n.hpp"
#include "core/foundation/file_output.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::config {
namespace {

namespace fs = std::filesystem;

constexpr auto logger = &log::named<"domain_quorvel.config">;

struct State {
    Paths paths;
    // The settings in force. A published object is never edited by
    // change_settings (it publishes an edited copy), and none is freed before the
    // process ends, so a reader on any thread may keep the reference it got.
    std::atomic<Settings*> settings{nullptr};
    std::mutex versions_mutex;
    std::vector<std::unique_ptr<Settings>> versions;
    // Values saved during this run for variables that no Settings field holds.
    std::mutex saved_mutex;
    std::map<std::string, std::string, std::less<>> saved;
    bool initialized = false;
};

State& state() {
    static State s;
    return s;
}

void publish(std::unique_ptr<Settings> next) {
    State& s = state();
    std::lock_guard lock(s.versions_mutex);
    s.settings.store(next.get(), std::memory_order_release);
    s.versions.push_back(std::move(next));
}

// The copy a worker thread took when it started; null on other threads.
thread_local std::shared_ptr<Settings> pinned;

using strings::strip;

std::string env_or(const char* name, std::string_view fallback) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string(fallback);
}

// A comma-separated list: pieces trimmed, empty pieces dropped. An unset
// variable gives the fallback; a set but empty one gives an empty list.
std::vector<std::string> list_env_or(const char* name, std::vector<std::string> fallback) {
    const char* v = std::getenv(name);
    if (!v) return fallback;
    std::vector<std::string> items;
    std::string_view rest = v;
    for (;;) {
        auto comma = rest.find(',');
        auto piece = strip(rest.substr(0, comma));
        if (!piece.empty()) items.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return items;
}

int int_env_or(const char* name, int fallback, std::vector<std::string>* warnings) {
    const char* v = std::getenv(name);
    if (!v) return fallback;
    auto text = strip(v);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        if (warnings) {
            warnings->push_back(fmt::format("{} is not a whole number ('{}'); using the default {}",
                                            name, v, fallback));
        }
        return fallback;
    }
    return value;
}

// A single-quoted value as the shell reads it: quoted pieces side by side, with
// backslash escapes between them ('it'\''s' is it's, 'C:'\\ is C:\). Nothing
// inside the quotes is an escape. nullopt when a quote is left open.
std::optional<std::string> single_quoted(std::string_view raw) {
    std::string out;
    size_t i = 0;
    while (i < raw.size() && raw[i] == '\'') {
        const size_t close = raw.find('\'', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        out.append(raw.substr(i + 1, close - i - 1));
        i = close + 1;
        while (i + 1 < raw.size() && raw[i] == '\\') {
            out += raw[i + 1];
            i += 2;
        }
    }
    return out;
}

// Value part of a settings line: quotes removed, escapes inside double quotes
// resolved, an unquoted value cut at a " #" comment.
std::string parse_value(std::string_view raw) {
    raw = strip(raw);
    if (raw.empty()) return {};
    char q = raw.front();
    if (q == '\'') {
        // No closing quote: take the text as it stands.
        return single_quoted(raw).value_or(std::string(raw));
    }
    if (q == '"') {
        std::string out;
        for (size_t i = 1; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == q) return out;
            if (c == '\\' && i + 1 < raw.size()) {
                char n = raw[++i];
                switch (n) {
                    case 'n': out += '\n'; break;
                    case 't': out += '\t'; break;
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    default: out += '\\'; out += n;
                }
                continue;
            }
            out += c;
        }
        // No closing quote: take the text as it stands.
        return std::string(raw);
    }
    for (size_t i = 1; i < raw.size(); ++i) {
        if (raw[i] == '#' && (raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
            return std::string(strip(raw.substr(0, i)));
        }
    }
    return std::string(raw);
}

using strings::split_lines;

// The key that a settings line sets, as the loader reads it ("KEY=v", "  KEY = v",
// "export KEY=v"); empty for comments, blank lines and lines that set nothing.
std::string_view line_key(std::string_view line, std::string_view* value_text = nullptr) {
    line = strip(line);
    if (line.empty() || line.front() == '#') return {};
    if (line.substr(0, 7) == "export ") line = strip(line.substr(7));
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    auto key = strip(line.substr(0, eq));
    if (key.find_first_of(" \t") != std::string_view::npos) return {};
    if (value_text) *value_text = line.substr(eq + 1);
    return key;
}

// A value that every reader of the file (this program, a shell that sources it,
// python-dotenv) takes as it stands: letters, digits and _ - . / : @ +.
bool plain_word(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("_-./:@+").find(c) != std::string_view::npos;
    });
}

// The value as the writer puts it after "KEY=", so that the shell neither splits
// it nor runs anything in it: a plain word bare, anything else in single quotes.
// python-dotenv reads \\ and \' inside single quotes as escapes, and a backslash
// just before any closing quote as escaping it; it cannot read the shell's '\''.
// So a value with a quote or a double backslash goes in double quotes when
// nothing in it would expand there ($ or `) and it does not end in a backslash.
// Only what is left takes the shell's own form: single-quoted pieces with \' for
// a quote and the closing backslashes outside ('it'\''s $HOME', 'C:'\\), which
// python-dotenv skips as one unreadable line. Throws std::invalid_argument for
// what no line can hold.
std::string encode_value(std::string_view key, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        throw std::invalid_argument(
            fmt::format("The value for {} cannot contain a line break", key));
    }
    if (value.find('\0') != std::string_view::npos) {
        throw std::invalid_argument(
            fmt::format("The value for {} cannot contain a NUL character", key));
    }
    if (!unicode::is_valid_utf8(value)) {
        throw std::invalid_argument(fmt::format("The value for {} is not UTF-8 text", key));
    }
    if (plain_word(value)) return std::string(value);
    const bool has_quote = value.find('\'') != std::string_view::npos;
    const bool ends_in_backslash = !value.empty() && value.back() == '\\';
    const bool dotenv_escape = value.find("\\\\") != std::string_view::npos || ends_in_backslash;
    std::string quoted;
    if (!has_quote && !dotenv_escape) {
        quoted = "'" + std::string(value) + "'";
    } else if (value.find_first_of("$`") == std::string_view::npos && !ends_in_backslash) {
        quoted = "\"";
        for (char c : value) {
            if (c == '\\' || c == '"') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        const size_t body = value.find_last_not_of('\\') + 1;  // npos + 1 == 0
        quoted = "'" + strings::replace_all(std::string(value.substr(0, body)), "'", "'\\''") + "'";
        for (size_t i = body; i < value.size(); ++i) quoted += "\\\\";
    }
    if (parse_value(quoted) != value) {
        throw std::invalid_argument(
            fmt::format("The value for {} cannot be stored in the settings file", key));
    }
    return quoted;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("Cannot read {}", file.string()));
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

}  // namespace

const TldPrice* tld_price(std::string_view tld) {
    for (const auto& [name, price] : TLD_PRICES) {
        if (name == tld) return &price;
    }
    return nullptr;
}

Paths paths_for(const fs::path& project_dir) {
    Paths p;
    p.PROJECT_DIR = project_dir;
    p.DB_DIR = project_dir / "database";
    p.DB_PATH = p.DB_DIR / "watchlist.db";
    p.EXPORT_DIR = project_dir / "exports";
    p.ENV_FILE = project_dir / ".env";
    p.UPDATE_STAGING_DIR = project_dir / "_update_staging";
    return p;
}

Settings settings_from_environment(std::vector<std::string>* warnings) {
    Settings s;
    s.ANTHROPIC_API_KEY = env_or("ANTHROPIC_API_KEY", "");
    s.OPENAI_API_KEY = env_or("OPENAI_API_KEY", "");
    s.OPENAI_MODEL = env_or("OPENAI_MODEL", "gpt-4o");
    s.AI_PROVIDER = env_or("AI_PROVIDER", "claude");
    s.DOMAIN_PROVIDER = env_or("DOMAIN_QUORVEL_PROVIDER", "hostinger");
    s.HOSTINGER_AFFILIATE_TAG = env_or("HOSTINGER_AFFILIATE_TAG", "");
    s.EXPIRY_WARN_DAYS = int_env_or("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", 30, warnings);
    s.EXPIRY_CHECK_INTERVAL = int_env_or("DOMAIN_QUORVEL_EXPIRY_CHECK_MINS", 60, warnings);
    s.LANGUAGE = env_or("DOMAIN_QUORVEL_LANGUAGE", "en");
    s.AI_TIMEOUT = int_env_or("DOMAIN_QUORVEL_AI_TIMEOUT", Settings{}.AI_TIMEOUT, warnings);
    if (s.AI_TIMEOUT < 1) {
        if (warnings) {
            warnings->push_back(fmt::format(
                "DOMAIN_QUORVEL_AI_TIMEOUT must be at least 1 second ('{}'); using the default {}",
                std::getenv("DOMAIN_QUORVEL_AI_TIMEOUT"), Settings{}.AI_TIMEOUT));
        }
        s.AI_TIMEOUT = Settings{}.AI_TIMEOUT;
    }
    s.RDAP_BOOTSTRAP_URL = env_or("DOMAIN_QUORVEL_RDAP_URL", DEFAULT_RDAP_BOOTSTRAP_URL);
    s.RDAP_REGISTRY_URL = env_or("DOMAIN_QUORVEL_RDAP_REGISTRY_URL", DEFAULT_RDAP_REGISTRY_URL);
    s.HOSTINGER_SEARCH_URL = env_or("DOMAIN_QUORVEL_HOSTINGER_URL", DEFAULT_HOSTINGER_SEARCH_URL);
    s.UPDATE_CHECK_URL = env_or("DOMAIN_QUORVEL_UPDATE_URL", DEFAULT_UPDATE_CHECK_URL);
    s.WHOIS_SERVER = env_or("DOMAIN_QUORVEL_WHOIS_SERVER", "");
    s.DNS_SERVER = env_or("DOMAIN_QUORVEL_DNS_SERVER", "");
    s.ANTHROPIC_BASE_URL = env_or("ANTHROPIC_BASE_URL", DEFAULT_ANTHROPIC_BASE_URL);
    s.OPENAI_BASE_URL = env_or("OPENAI_BASE_URL", DEFAULT_OPENAI_BASE_URL);
    s.OPR_URL = env_or("DOMAIN_QUORVEL_OPR_URL", DEFAULT_OPR_URL);
    s.COMMONCRAWL_URL = env_or("DOMAIN_QUORVEL_COMMONCRAWL_URL", DEFAULT_COMMONCRAWL_URL);
    s.GODADDY_URL = env_or("DOMAIN_QUORVEL_GODADDY_URL", DEFAULT_GODADDY_URL);
    s.SEDO_URL = env_or("DOMAIN_QUORVEL_SEDO_URL", DEFAULT_SEDO_URL);
    s.AFTERNIC_URL = env_or("DOMAIN_QUORVEL_AFTERNIC_URL", DEFAULT_AFTERNIC_URL);
    s.EXPIRED_URL = env_or("DOMAIN_QUORVEL_EXPIRED_URL", DEFAULT_EXPIRED_URL);
    s.DNSBL_ZONES = list_env_or("DOMAIN_QUORVEL_DNSBL_ZONES", Settings{}.DNSBL_ZONES);
    return s;
}

const std::vector<SettingDoc>& setting_docs() {
    static const std::vector<SettingDoc> docs = {
        {"ANTHROPIC_API_KEY, OPENAI_API_KEY", "empty", "language-model service keys"},
        {"OPENAI_MODEL", "gpt-4o", "OpenAI model"},
        {"AI_PROVIDER", "claude", "claude or openai"},
        {"DOMAIN_QUORVEL_PROVIDER", "hostinger", "registrar used for purchase links"},
        {"HOSTINGER_AFFILIATE_TAG, NAMECHEAP_AFFILIATE_TAG, GODADDY_AFFILIATE_TAG, DYNADOT_AFFILIATE_TAG", "empty",
         "affiliate tags"},
        {"DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", "30", "expiry warning threshold, days"},
        {"DOMAIN_QUORVEL_EXPIRY_CHECK_MINS", "60", "alert check interval, minutes"},
        {"DOMAIN_QUORVEL_LANGUAGE", "en",
         "the window's language, en or ar; the terminal commands and menu always speak English"},
        {"DOMAIN_QUORVEL_AI_TIMEOUT", "120", "time limit of one request to the language-model service, seconds"},
        {"DOMAIN_QUORVEL_HOME", "—", "data directory (settings file, database/, exports/)"},
        {"DOMAIN_QUORVEL_RDAP_URL", "each registry's own server, else rdap.org",
         "RDAP address template with {domain}, asked about every name when set"},
        {"DOMAIN_QUORVEL_RDAP_REGISTRY_URL", "https://data.iana.org/rdap/dns.json",
         "where the RDAP bootstrap registry is refreshed from, at most once a day; empty: never refreshed"},
        {"DOMAIN_QUORVEL_WHOIS_SERVER", "—", "host[:port] that answers every WHOIS query"},
        {"DOMAIN_QUORVEL_WHOIS_SERVERS", "—",
         "suffix=host[:port] entries, comma-separated: the WHOIS server of names under each suffix, ahead of "
         "the built-in table"},
        {"DOMAIN_QUORVEL_DNS_SERVER", "the system's resolvers",
         "host[:port] (UDP, port 53 by default) that answers every DNS query of --dns-first and brand --dns"},
        {"DOMAIN_QUORVEL_UPDATE_URL", "product update server", "update manifest address"},
        {"ANTHROPIC_BASE_URL", "https://api.anthropic.com",
         "Anthropic API address (the Messages API is /v1/messages below it)"},
        {"OPENAI_BASE_URL", "https://api.openai.com/v1",
         "OpenAI API address (the Chat Completions API is /chat/completions below it)"},
        {"DOMAIN_QUORVEL_OPR_URL", "https://openpagerank.com",
         "Open PageRank API address (/api/v1.0/getPageRank below it)"},
        {"DOMAIN_QUORVEL_COMMONCRAWL_URL", "https://index.commoncrawl.org", "Common Crawl URL index address"},
        {"DOMAIN_QUORVEL_GODADDY_URL", "https://www.godaddy.com", "GoDaddy marketplace address"},
        {"DOMAIN_QUORVEL_SEDO_URL", "https://sedo.com", "Sedo marketplace address"},
        {"DOMAIN_QUORVEL_AFTERNIC_URL", "https://www.afternic.com", "Afternic marketplace address"},
        {"DOMAIN_QUORVEL_EXPIRED_URL", "https://www.expireddomains.net", "expired-name listing site address"},
        {"DOMAIN_QUORVEL_DNSBL_ZONES", "dbl.spamhaus.org,bl.spamcop.net,b.barracudacentral.org,rhsbl.sorbs.net",
         "DNS blacklist zones, comma-separated, asked in order; empty turns the blacklist check off"},
    };
    return docs;
}

fs::path decide_project_dir() {
    if (const char* home = std::getenv("DOMAIN_QUORVEL_HOME"); home && *home) {
        return fs::absolute(home);
    }
    fs::path exe = platform::executable_path();
    fs::path exe_dir = exe.empty() ? fs::current_path() : exe.parent_path();
#if defined(DQ_SOURCE_DIR) && defined(DQ_BUILD_DIR)
    // A development build started from its build tree keeps its data in the source root.
    {
        fs::path build_dir = fs::weakly_canonical(DQ_BUILD_DIR);
        fs::path source_dir = DQ_SOURCE_DIR;
        auto rel = fs::weakly_canonical(exe_dir).lexically_relative(build_dir);
        bool inside_build = !rel.empty() && rel.native().rfind("..", 0) != 0;
        if (inside_build && fs::exists(source_dir / "src" / "core")) return source_dir;
    }
#endif
    if (platform::is_writable_directory(exe_dir)) return exe_dir;
    return platform::user_data_directory() / "domain-quorvel";
}

std::optional<Paths> installed_paths(const fs::path& exe_dir, const fs::path& config_home,
                                     const fs::path& data_home) {
    std::error_code ec;
    if (exe_dir.filename() != "bin") return std::nullopt;
    if (!fs::exists(exe_dir.parent_path() / "share" / "domainquorvel" / "logo-ico.png", ec)) return std::nullopt;
    Paths p = paths_for(data_home / "domainquorvel");
    p.ENV_FILE = config_home / "domainquorvel" / ".env";
    return p;
}

bool managed_by_package() {
#ifdef DQ_PACKAGE_MANAGED
    return true;
#else
    return false;
#endif
}

Paths decide_paths() {
    if (const char* home = std::getenv("DOMAIN_QUORVEL_HOME"); home && *home) {
        return paths_for(fs::absolute(home));
    }
    const fs::path exe = platform::executable_path();
    if (!exe.empty()) {
        if (auto installed = installed_paths(exe.parent_path(), platform::user_config_directory(),
                                             platform::user_data_directory())) {
            return *installed;
        }
    }
    return paths_for(decide_project_dir());
}

void initialize_at(const fs::path& project_dir) { initialize_with(paths_for(project_dir)); }

void initialize_with(const Paths& paths) {
    auto& s = state();
    s.paths = paths;
    load_env_file(s.paths.ENV_FILE);
    std::vector<std::string> warnings;
    auto fresh = std::make_unique<Settings>(settings_from_environment(&warnings));
    for (const auto& w : warnings) logger().warning("{}", w);
    log::add_secret(fresh->ANTHROPIC_API_KEY);
    log::add_secret(fresh->OPENAI_API_KEY);
    publish(std::move(fresh));
    s.initialized = true;
}

void initialize() {
    if (state().initialized) return;
    initialize_with(decide_paths());
}

const Paths& paths() {
    initialize();
    return state().paths;
}

Settings& settings() {
    if (pinned) return *pinned;
    initialize();
    return *state().settings.load(std::memory_order_acquire);
}

std::shared_ptr<Settings> settings_snapshot() {
    if (pinned) return std::make_shared<Settings>(*pinned);
    return std::make_shared<Settings>(settings());
}

void change_settings(const std::function<void(Settings&)>& edit) {
    if (pinned) {
        edit(*pinned);
        return;
    }
    auto next = std::make_unique<Settings>(settings());
    edit(*next);
    publish(std::move(next));
}

SettingsPin::SettingsPin(std::shared_ptr<Settings> snapshot) : previous_(std::move(pinned)) {
    pinned = std::move(snapshot);
}

SettingsPin::~SettingsPin() { pinned = std::move(previous_); }

void save_setting_text(const std::string& key, const std::string& value) {
    State& s = state();
    std::lock_guard lock(s.saved_mutex);
    s.saved[key] = value;
}

std::string setting_text(std::string_view key) {
    {
        State& s = state();
        std::lock_guard lock(s.saved_mutex);
        if (auto found = s.saved.find(key); found != s.saved.end()) return found->second;
    }
    const char* value = std::getenv(std::string(key).c_str());
    return value ? std::string(value) : std::string();
}

void ensure_dirs() {
    fs::create_directories(paths().DB_DIR);
    fs::create_directories(paths().EXPORT_DIR);
}

void init_language() { i18n::set_language(settings().LANGUAGE); }

std::vector<std::pair<std::string, std::string>> parse_env_text(
    std::string_view text, std::vector<std::size_t>* unreadable_lines) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // byte-order mark
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_map<std::string_view, std::size_t> index;  // key -> position in entries
    std::size_t number = 0;
    for (auto line : split_lines(text)) {
        ++number;
        if (!unicode::is_valid_utf8(line)) {
            if (unreadable_lines) unreadable_lines->push_back(number);
            continue;
        }
        std::string_view value_text;
        auto key = line_key(line, &value_text);
        if (key.empty()) continue;
        std::string value = parse_value(value_text);
        // The keys are views into `text`, which outlives the map.
        if (auto [it, fresh] = index.try_emplace(key, entries.size()); !fresh) {
            entries[it->second].second = std::move(value);
        } else {
            entries.emplace_back(std::string(key), std::move(value));
        }
    }
    return entries;
}

int load_env_file(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (!fs::is_regular_file(st)) return 0;
    std::string text;
    try {
        text = read_file(file);
    } catch (const std::exception& e) {
        logger().warning("{}", e.what());
        return 0;
    }
    std::vector<std::size_t> unreadable;
    auto entries = parse_env_text(text, &unreadable);
    for (std::size_t line : unreadable) {
        logger().warning("Settings file {}: line {} is not UTF-8 text; skipped", file.string(),
                         line);
    }
    if constexpr (!platform::IS_WINDOWS) {
        constexpr auto shared = fs::perms::group_read | fs::perms::others_read;
        const bool holds_key = std::any_of(entries.begin(), entries.end(), [](const auto& e) {
            return e.first.ends_with("_API_KEY") && !e.second.empty();
        });
        if (holds_key && (st.permissions() & shared) != fs::perms::none) {
            logger().warning(
                "Settings file {} holds an API key and other users can read it; "
                "make it private with: chmod 600 {}",
                file.string(), file.string());
        }
    }
    platform::add_to_environment(entries);
    return static_cast<int>(entries.size());
}

std::string update_env_text(std::string_view text, const std::string& key,
                            const std::string& value) {
    const bool plain_key = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-';
    });
    if (!plain_key) {
        throw std::invalid_argument(fmt::format("'{}' cannot be a setting's name", key));
    }
    const std::string line_for_key = key + "=" + encode_value(key, value);
    std::vector<std::string> out;
    bool found = false;
    // Every line the loader would take for the key, so that no older line stays in force.
    const bool bom = text.starts_with("\xEF\xBB\xBF");
    for (auto line : split_lines(text)) {
        std::string_view for_loader = line;
        if (out.empty() && bom) for_loader.remove_prefix(3);
        // A line the loader cannot read (not UTF-8) is kept byte for byte.
        if (unicode::is_valid_utf8(for_loader) && line_key(for_loader) == key) {
            out.push_back(out.empty() && bom ? "\xEF\xBB\xBF" + line_for_key : line_for_key);
            found = true;
        } else {
            out.emplace_back(line);
        }
    }
    if (!found) out.push_back(line_for_key);

    constexpr std::string_view newline = platform::TEXT_NEWLINE;
    std::string updated;
    for (const auto& l : out) {
        updated += l;
        updated += newline;
    }
    return updated;
}

void _update_env(const fs::path& env_file, const std::string& key, const std::string& value) {
    std::string text;
    std::error_code ec;
    if (fs::exists(env_file, ec)) text = read_file(env_file);
    text = update_env_text(text, key, value);
    // An installed program keeps the file in a settings folder of its own, made on the first save.
    if (env_file.has_parent_path()) fs::create_directories(env_file.parent_path());
    // It holds service keys: a new file is for its owner only.
    file_output::WriteOptions options;
    options.new_file_mode = fs::perms::owner_read | fs::perms::owner_write;
    file_output::write_file(env_file, text, options);
}

void _update_env(const std::string& key, const std::string& value) {
    _update_env(paths().ENV_FILE, key, value);
}

}  // namespace domain_quorvel::config
