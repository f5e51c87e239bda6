#include "core/checker/rdap_bootstrap.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/foundation/config.hpp"
#include "core/foundation/file_output.hpp"
#include "core/foundation/json_input.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/strings.hpp"
#include "core/net/http_client.hpp"

namespace domain_quorvel::checker {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr auto logger = &log::named<"domain_quorvel.checker">;

// The file's text, or nullopt when it is missing, too large or unreadable.
std::optional<std::string> read_small_file(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > MAX_RDAP_BOOTSTRAP_BYTES) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

// ---- RdapBootstrap ------------------------------------------------------------------

RdapBootstrap RdapBootstrap::parse(std::string_view text, std::string_view what) {
    const json data = json_input::parse(text, what);
    auto bad = [&](std::string_view why) {
        return std::runtime_error(
            fmt::format("{} is not an RDAP bootstrap registry: {}", what, why));
    };
    if (!data.is_object()) throw bad("not a JSON object");
    auto services = data.find("services");
    if (services == data.end() || !services->is_array()) throw bad("no \"services\" list");

    RdapBootstrap out;
    if (auto p = data.find("publication"); p != data.end() && p->is_string()) {
        out.publication_ = p->get<std::string>();
    }
    for (const auto& service : *services) {
        if (!service.is_array() || service.size() < 2 || !service[0].is_array() ||
            !service[1].is_array()) {
            throw bad("a service is not a pair of lists");
        }
        // The first https address, else the first address.
        std::string base;
        for (const auto& url : service[1]) {
            if (!url.is_string()) throw bad("a base address is not text");
            const auto& text_url = url.get_ref<const std::string&>();
            if (base.empty() ||
                (!base.starts_with("https://") && text_url.starts_with("https://"))) {
                base = text_url;
            }
        }
        if (base.empty()) continue;
        if (base.back() != '/') base += '/';
        for (const auto& entry : service[0]) {
            if (!entry.is_string()) throw bad("a TLD is not text");
            out.bases_.try_emplace(strings::ascii_lower(entry.get<std::string>()), base);
        }
    }
    if (out.bases_.empty()) throw bad("it lists no TLD");
    return out;
}

std::optional<std::string> RdapBootstrap::base_for(std::string_view domain) const {
    std::string name = strings::ascii_lower(domain);
    while (!name.empty() && name.back() == '.') name.pop_back();
    // Longest match first: the whole name, then without its first label, and so on.
    for (std::string_view rest = name; !rest.empty();) {
        if (auto it = bases_.find(std::string(rest)); it != bases_.end()) return it->second;
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return std::nullopt;
}

std::vector<std::string> RdapBootstrap::entries() const {
    std::vector<std::string> out;
    out.reserve(bases_.size());
    for (const auto& [tld, base] : bases_) out.push_back(tld);
    std::sort(out.begin(), out.end());
    return out;
}

const RdapBootstrap& shipped_rdap_bootstrap() {
    static const RdapBootstrap shipped =
        RdapBootstrap::parse(SHIPPED_RDAP_BOOTSTRAP, "the built-in RDAP bootstrap registry");
    return shipped;
}

// ---- RdapBootstrapSource ------------------------------------------------------------

RdapBootstrapSource::RdapBootstrapSource(RdapBootstrapOptions options)
    : options_(std::move(options)) {
    if (!options_.clock) options_.clock = system_clock();
}

fs::path RdapBootstrapSource::data_dir() const {
    return options_.data_dir.empty() ? config::paths().DB_DIR : options_.data_dir;
}

std::optional<RdapBootstrap> RdapBootstrapSource::refresh_if_due() {
    const std::string url =
        options_.refresh_url ? *options_.refresh_url : config::settings().RDAP_REGISTRY_URL;
    const fs::path dir = data_dir();
    std::error_code ec;
    if (url.empty() || !fs::is_directory(dir, ec)) return std::nullopt;

    const fs::path attempt_file = dir / RDAP_BOOTSTRAP_ATTEMPT_FILE;
    const auto now = options_.clock();
    if (auto text = read_small_file(attempt_file)) {
        auto record = json_input::try_parse(*text);
        if (record && record->is_object() && record->contains("attempted") &&
            (*record)["attempted"].is_number_integer()) {
            const auto since = std::chrono::seconds(unix_seconds(now) -
                                                    (*record)["attempted"].get<std::int64_t>());
            // A time ahead of the clock (the clock was set back) counts as no attempt.
            if (since >= std::chrono::seconds(0) && since < RDAP_BOOTSTRAP_REFRESH_INTERVAL) {
                return std::nullopt;
            }
        }
    }

    std::optional<RdapBootstrap> fresh;
    try {
        logger().debug("RDAP bootstrap registry: fetching {}", url);
        net::HttpRequest request;
        request.url = url;
        request.timeout = options_.timeout;
        request.headers = {{"Accept", "application/json"}};
        request.max_body_bytes = MAX_RDAP_BOOTSTRAP_BYTES;
        request.what = "the RDAP bootstrap registry";
        const auto response = net::send(request);
        if (response.status != 200)
            throw std::runtime_error(fmt::format("HTTP {}", response.status));
        auto parsed =
            RdapBootstrap::parse(response.body, "the downloaded RDAP bootstrap registry");
        file_output::write_file(dir / RDAP_BOOTSTRAP_FILE, response.body);
        logger().debug("RDAP bootstrap registry: {} TLDs, published {}", parsed.size(),
                       parsed.publication());
        fresh = std::move(parsed);
    } catch (const std::exception& e) {
        logger().debug("RDAP bootstrap registry: fetching {} failed: {}", url, e.what());
    }
    try {
        const json record = {{"attempted", unix_seconds(now)}, {"ok", fresh.has_value()}};
        file_output::write_file(attempt_file, record.dump() + "\n");
    } catch (const std::exception& e) {
        logger().debug("RDAP bootstrap registry: cannot record the attempt: {}", e.what());
    }
    return fresh;
}

std::shared_ptr<const RdapBootstrap> RdapBootstrapSource::current() {
    std::lock_guard lock(mutex_);
    if (loaded_) return loaded_;
    const RdapBootstrap& shipped = shipped_rdap_bootstrap();
    const fs::path copy = data_dir() / RDAP_BOOTSTRAP_FILE;
    // The copy just downloaded, else the one a day or more old in the data folder.
    std::optional<RdapBootstrap> fresh = refresh_if_due();
    if (!fresh) {
        if (auto text = read_small_file(copy)) {
            try {
                fresh = RdapBootstrap::parse(*text, copy.string());
            } catch (const std::exception& e) {
                logger().debug("RDAP bootstrap registry: using the built-in one: {}", e.what());
            }
        }
    }
    // Publication times are all "YYYY-MM-DDTHH:MM:SSZ" (or with a fraction): as texts
    // they sort by time.
    if (fresh && fresh->publication() >= shipped.publication()) {
        loaded_ = std::make_shared<const RdapBootstrap>(std::move(*fresh));
    } else if (fresh) {
        logger().debug("RDAP bootstrap registry: {} (published {}) is older than the built-in one",
                       copy.string(), fresh->publication());
    }
    if (!loaded_)
        loaded_ = std::shared_ptr<const RdapBootstrap>(&shipped, [](const RdapBootstrap*) {});
    return loaded_;
}

std::optional<std::string> RdapBootstrapSource::base_for(std::string_view domain) {
    return current()->base_for(domain);
}

std::shared_ptr<RdapBootstrapSource> process_rdap_bootstrap() {
    static const auto source = std::make_shared<RdapBootstrapSource>();
    return source;
}

}  // namespace domain_quorvel::checker
