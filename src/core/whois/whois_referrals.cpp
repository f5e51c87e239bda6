// IANA's answers about TLDs in the data folder.

#include "core/whois/whois_referrals.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/foundation/file_output.hpp"
#include "core/foundation/json_input.hpp"
#include "core/foundation/log.hpp"

namespace domain_quorvel::whois {
namespace {

constexpr auto logger = &log::named<"domain_quorvel.whois">;

// One writer at a time within the process: a read-modify-write must not lose
// another thread's answer. (Two processes may still race; the loser's answer is
// then asked again next time.)
std::mutex file_mutex;

std::string format_time(std::chrono::system_clock::time_point t) {
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", std::chrono::floor<std::chrono::seconds>(t));
}

std::optional<std::chrono::system_clock::time_point> parse_time(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
        z != 'Z' || text.size() != 20) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(mo),
                                           std::chrono::day(d)};
    if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(h) + std::chrono::minutes(mi) +
           std::chrono::seconds(s);
}

// The file's content; an empty object when it is missing or cannot be read.
nlohmann::json load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<nlohmann::json> data = json_input::try_parse(text.str());
    if (!data || !data->is_object()) {
        logger().warning("ignoring {}: it is not a valid list of WHOIS servers", file.string());
        return nlohmann::json::object();
    }
    return *data;
}

}  // namespace

std::optional<Referral> read_referral(const std::filesystem::path& file,
                                      const std::string& iana_server, const std::string& tld) {
    std::lock_guard lock(file_mutex);
    const nlohmann::json data = load(file);
    auto by_iana = data.find(iana_server);
    if (by_iana == data.end() || !by_iana->is_object()) return std::nullopt;
    auto entry = by_iana->find(tld);
    if (entry == by_iana->end() || !entry->is_object()) return std::nullopt;
    auto server = entry->find("server");
    auto asked = entry->find("asked");
    if (server == entry->end() || !server->is_string() || asked == entry->end() ||
        !asked->is_string()) {
        logger().warning("ignoring the entry for .{} in {}", tld, file.string());
        return std::nullopt;
    }
    std::optional<std::chrono::system_clock::time_point> when =
        parse_time(asked->get<std::string>());
    if (!when) {
        logger().warning("ignoring the entry for .{} in {}", tld, file.string());
        return std::nullopt;
    }
    return Referral{server->get<std::string>(), *when};
}

void write_referral(const std::filesystem::path& file, const std::string& iana_server,
                    const std::string& tld, const Referral& referral) {
    std::lock_guard lock(file_mutex);
    nlohmann::json data = load(file);
    nlohmann::json& by_iana = data[iana_server];
    if (!by_iana.is_object()) by_iana = nlohmann::json::object();
    by_iana[tld] = {{"server", referral.server}, {"asked", format_time(referral.asked)}};
    try {
        file_output::write_file(
            file, data.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n");
    } catch (const std::exception& e) {
        logger().debug("cannot remember the WHOIS server of .{}: {}", tld, e.what());
    }
}

}  // namespace domain_quorvel::whois
