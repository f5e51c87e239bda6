// Which WHOIS server answers for a name, and how each one wants to be asked.

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/foundation/strings.hpp"
#include "core/whois/tld_whois_table.hpp"
#include "core/whois/whois_client.hpp"

namespace domain_quorvel::whois {
namespace {

// Registry WHOIS servers by suffix (without the leading dot). Second-level suffixes
// sold by their own registries ("uk.com", "co.za") come before the TLD on lookup, so a
// name under them is never sent to the TLD's registry, which would call it free.
constexpr std::pair<std::string_view, std::string_view> SERVERS[] = {
    // Generic TLDs
    {"com", "whois.verisign-grs.com"},
    {"net", "whois.verisign-grs.com"},
    {"cc", "ccwhois.verisign-grs.com"},
    {"tv", "tvwhois.verisign-grs.com"},
    {"org", "whois.publicinterestregistry.org"},
    {"info", "whois.nic.info"},
    {"biz", "whois.nic.biz"},
    {"mobi", "whois.nic.mobi"},
    {"name", "whois.nic.name"},
    {"pro", "whois.nic.pro"},
    {"tel", "whois.nic.tel"},
    {"travel", "whois.nic.travel"},
    {"asia", "whois.nic.asia"},
    {"cat", "whois.nic.cat"},
    {"coop", "whois.nic.coop"},
    {"aero", "whois.aero"},
    {"museum", "whois.nic.museum"},
    {"jobs", "whois.nic.jobs"},
    {"edu", "whois.educause.edu"},
    {"gov", "whois.dotgov.gov"},
    {"int", "whois.iana.org"},
    {"arpa", "whois.iana.org"},
    {"dev", "whois.nic.google"},
    {"app", "whois.nic.google"},
    {"page", "whois.nic.google"},
    {"xyz", "whois.nic.xyz"},
    {"tech", "whois.nic.tech"},
    {"online", "whois.nic.online"},
    {"store", "whois.nic.store"},
    {"site", "whois.nic.site"},
    {"website", "whois.nic.website"},
    {"space", "whois.nic.space"},
    {"fun", "whois.nic.fun"},
    {"club", "whois.nic.club"},
    {"shop", "whois.nic.shop"},
    {"top", "whois.nic.top"},
    {"vip", "whois.nic.vip"},
    {"icu", "whois.nic.icu"},
    {"live", "whois.nic.live"},
    {"blog", "whois.nic.blog"},
    {"cloud", "whois.nic.cloud"},
    {"design", "whois.nic.design"},
    {"art", "whois.nic.art"},
    // Country-code TLDs
    {"ac", "whois.nic.ac"},
    {"ae", "whois.aeda.net.ae"},
    {"ag", "whois.nic.ag"},
    {"ai", "whois.nic.ai"},
    {"am", "whois.amnic.net"},
    {"at", "whois.nic.at"},
    {"au", "whois.auda.org.au"},
    {"be", "whois.dns.be"},
    {"bg", "whois.register.bg"},
    {"br", "whois.registro.br"},
    {"by", "whois.cctld.by"},
    {"ca", "whois.cira.ca"},
    {"ch", "whois.nic.ch"},
    {"cl", "whois.nic.cl"},
    {"cn", "whois.cnnic.cn"},
    {"co", "whois.nic.co"},
    {"cx", "whois.nic.cx"},
    {"cz", "whois.nic.cz"},
    {"de", "whois.denic.de"},
    {"dk", "whois.punktum.dk"},
    {"ee", "whois.tld.ee"},
    {"es", "whois.nic.es"},
    {"eu", "whois.eu"},
    {"fi", "whois.fi"},
    {"fm", "whois.nic.fm"},
    {"fr", "whois.nic.fr"},
    {"gd", "whois.nic.gd"},
    {"gg", "whois.gg"},
    {"gs", "whois.nic.gs"},
    {"hk", "whois.hkirc.hk"},
    {"hr", "whois.dns.hr"},
    {"hu", "whois.nic.hu"},
    {"id", "whois.id"},
    {"ie", "whois.weare.ie"},
    {"il", "whois.isoc.org.il"},
    {"im", "whois.nic.im"},
    {"in", "whois.registry.in"},
    {"io", "whois.nic.io"},
    {"ir", "whois.nic.ir"},
    {"is", "whois.isnic.is"},
    {"it", "whois.nic.it"},
    {"je", "whois.je"},
    {"jp", "whois.jprs.jp"},
    {"ke", "whois.kenic.or.ke"},
    {"kr", "whois.kr"},
    {"kz", "whois.nic.kz"},
    {"la", "whois.nic.la"},
    {"li", "whois.nic.li"},
    {"lt", "whois.domreg.lt"},
    {"lu", "whois.dns.lu"},
    {"lv", "whois.nic.lv"},
    {"ly", "whois.nic.ly"},
    {"ma", "whois.registre.ma"},
    {"md", "whois.nic.md"},
    {"me", "whois.nic.me"},
    {"ms", "whois.nic.ms"},
    {"mu", "whois.nic.mu"},
    {"mx", "whois.mx"},
    {"my", "whois.mynic.my"},
    {"nf", "whois.nic.nf"},
    {"ng", "whois.nic.net.ng"},
    {"nl", "whois.domain-registry.nl"},
    {"no", "whois.norid.no"},
    {"nu", "whois.iis.nu"},
    {"nz", "whois.irs.net.nz"},
    {"pe", "kero.yachay.pe"},
    {"pl", "whois.dns.pl"},
    {"pm", "whois.nic.pm"},
    {"pt", "whois.dns.pt"},
    {"qa", "whois.registry.qa"},
    {"re", "whois.nic.re"},
    {"ro", "whois.rotld.ro"},
    {"rs", "whois.rnids.rs"},
    {"ru", "whois.tcinet.ru"},
    {"sa", "whois.nic.net.sa"},
    {"se", "whois.iis.se"},
    {"sg", "whois.sgnic.sg"},
    {"sh", "whois.nic.sh"},
    {"si", "whois.register.si"},
    {"sk", "whois.sk-nic.sk"},
    {"so", "whois.nic.so"},
    {"st", "whois.nic.st"},
    {"su", "whois.tcinet.ru"},
    {"sx", "whois.sx"},
    {"tf", "whois.nic.tf"},
    {"th", "whois.thnic.co.th"},
    {"tl", "whois.nic.tl"},
    {"tm", "whois.nic.tm"},
    {"to", "whois.tonic.to"},
    {"tr", "whois.trabis.gov.tr"},
    {"tw", "whois.twnic.net.tw"},
    {"tz", "whois.tznic.or.tz"},
    {"ua", "whois.ua"},
    {"uk", "whois.nic.uk"},
    {"us", "whois.nic.us"},
    {"uz", "whois.cctld.uz"},
    {"ve", "whois.nic.ve"},
    {"wf", "whois.nic.wf"},
    {"ws", "whois.website.ws"},
    {"yt", "whois.nic.yt"},
    {"xn--p1ai", "whois.tcinet.ru"},
    // Second-level registries
    {"co.za", "coza-whois.registry.net.za"},
    {"org.za", "org-whois.registry.net.za"},
    {"net.za", "net-whois.registry.net.za"},
    {"web.za", "web-whois.registry.net.za"},
    {"co.ca", "whois.co.ca"},
    {"in.ua", "whois.in.ua"},
    {"eu.org", "whois.eu.org"},
    {"za.org", "whois.za.org"},
    {"za.net", "whois.za.net"},
    {"ae.org", "whois.centralnic.com"},
    {"africa.com", "whois.centralnic.com"},
    {"ar.com", "whois.centralnic.com"},
    {"br.com", "whois.centralnic.com"},
    {"cn.com", "whois.centralnic.com"},
    {"com.de", "whois.centralnic.com"},
    {"de.com", "whois.centralnic.com"},
    {"eu.com", "whois.centralnic.com"},
    {"gb.com", "whois.centralnic.com"},
    {"gb.net", "whois.centralnic.com"},
    {"gr.com", "whois.centralnic.com"},
    {"hu.com", "whois.centralnic.com"},
    {"hu.net", "whois.centralnic.com"},
    {"in.net", "whois.centralnic.com"},
    {"jp.net", "whois.centralnic.com"},
    {"jpn.com", "whois.centralnic.com"},
    {"kr.com", "whois.centralnic.com"},
    {"mex.com", "whois.centralnic.com"},
    {"no.com", "whois.centralnic.com"},
    {"qc.com", "whois.centralnic.com"},
    {"ru.com", "whois.centralnic.com"},
    {"sa.com", "whois.centralnic.com"},
    {"se.com", "whois.centralnic.com"},
    {"se.net", "whois.centralnic.com"},
    {"uk.com", "whois.centralnic.com"},
    {"uk.net", "whois.centralnic.com"},
    {"us.com", "whois.centralnic.com"},
    {"us.org", "whois.centralnic.com"},
    {"uy.com", "whois.centralnic.com"},
    {"za.com", "whois.centralnic.com"},
};

// Verisign's thin registries: the bare name also matches host and registrar records,
// "domain NAME" asks for domain records with that exact name only.
constexpr std::array<std::string_view, 3> VERISIGN_HOSTS = {
    "whois.verisign-grs.com", "ccwhois.verisign-grs.com", "tvwhois.verisign-grs.com"};

using strings::iequals;

const TldWhoisEntry* find_tld(std::string_view tld) {
    const std::string key = strings::ascii_lower(tld);
    const auto table = tld_whois_table();
    auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const TldWhoisEntry& e, const std::string& k) { return e.tld < k; });
    return it != table.end() && it->tld == key ? &*it : nullptr;
}

// The name without blanks and trailing dots, lower case.
std::string plain_name(std::string_view ascii_domain) {
    std::string name = strings::ascii_lower(strings::strip(ascii_domain));
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

}  // namespace

std::optional<TldWhoisServer> tld_whois_server(std::string_view tld) {
    const TldWhoisEntry* entry = find_tld(tld);
    if (!entry) return std::nullopt;
    return TldWhoisServer{std::string(entry->host), std::string(entry->query)};
}

size_t tld_whois_server_count() { return tld_whois_table().size(); }

std::string builtin_server(std::string_view ascii_domain) {
    const std::string name = plain_name(ascii_domain);
    // Try every proper suffix, longest first: "a.b.co.za" → "b.co.za", "co.za", "za".
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        std::string_view suffix = std::string_view(name).substr(dot + 1);
        for (const auto& [tld, host] : SERVERS) {
            if (tld == suffix) return std::string(host);
        }
    }
    // Then the TLD's own registry; a bare TLD has no proper suffix and is not looked up.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    const TldWhoisEntry* entry = find_tld(std::string_view(name).substr(dot + 1));
    return entry ? std::string(entry->host) : std::string();
}

std::string build_query(std::string_view server_host, std::string_view ascii_domain) {
    std::string_view host = strings::strip(server_host);
    std::string name(ascii_domain);
    for (std::string_view v : VERISIGN_HOSTS) {
        if (iequals(host, v)) return "domain " + name;
    }
    if (iequals(host, "whois.denic.de")) return "-T dn,ace " + name;
    if (iequals(host, "whois.jprs.jp")) return name + "/e";
    // The table's form only for the server the table names: another server of the
    // same TLD (a second-level registry, a mirror) is asked the plain name.
    const std::string lowered = plain_name(name);
    const size_t dot = lowered.rfind('.');
    if (dot == std::string::npos) return name;
    const TldWhoisEntry* entry = find_tld(std::string_view(lowered).substr(dot + 1));
    if (!entry || !iequals(entry->host, host)) return name;
    std::string query(entry->query);
    query.replace(query.find("{name}"), 6, name);
    return query;
}

std::string parse_iana_referral(std::string_view reply) {
    std::string whois_line;
    for (std::string_view line : strings::split_lines(reply)) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = strings::strip(line.substr(0, colon));
        std::string_view value = strings::strip(line.substr(colon + 1));
        if (value.empty()) continue;
        // The value is a host name: one word without blanks.
        value = value.substr(0, value.find_first_of(" \t"));
        if (iequals(key, "refer")) return std::string(value);
        if (iequals(key, "whois") && whois_line.empty()) whois_line = value;
    }
    return whois_line;
}

}  // namespace domain_quorvel::whois
