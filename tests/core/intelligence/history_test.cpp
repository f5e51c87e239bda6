/*
 * Tests DomainHistoryAnalyzer, which looks a domain up through an injected lookup and reads its
 * age and extra WHOIS fields from the result. It then asks each configured DNS blacklist zone
 * through an injected resolver and collects everything in a DomainHistory, which
 * print_history_report renders. Harness builds an analyzer whose lookup returns a fixed
 * DomainCheckResult renamed to the asked domain, with a FakeResolver and the fixed test clock, so
 * ages and blacklist questions are predictable. The lookup always comes first: a free, failed or
 * throwing lookup ends the analysis before any blacklist question, and a cancel token stops it
 * between steps. The last test drives the real DomainChecker against fake WHOIS and RDAP servers.
 */
#include "core/intelligence/history.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/foundation/config.hpp"
#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "intelligence/intelligence_fakes.hpp"
#include "support/test_support.hpp"
#include "terminal/views/intelligence_views.hpp"

namespace fs = std::filesystem;
namespace intel = domain_quorvel::intelligence;
namespace checker = domain_quorvel::checker;
using checker::DomainCheckResult;
using checker::DomainStatus;
using dq_intel_test::FakeResolver;
using dq_intel_test::fixed_now;
using dq_intel_test::LogCapture;

namespace {

// Directory of stored WHOIS replies, given to the build through the DQ_WHOIS_REPLIES_DIR macro.
const fs::path REPLIES_DIR = DQ_WHOIS_REPLIES_DIR;

// Four made-up zones. Each blacklist question is the domain followed by a zone, for example
// example.com.dbl.test.
const std::vector<std::string> ZONES = {"dbl.test", "spam.test", "bar.test", "sorbs.test"};

// A registered result with fixed fields and source whois. raw holds the WHOIS text the analyzer
// mines for extras and is empty by default.
DomainCheckResult registered(const std::string& domain, std::string raw = {},
                             std::string created = "2001-03-04 05:06:07") {
    DomainCheckResult r;
    r.domain = domain;
    r.status = DomainStatus::REGISTERED;
    r.registrar = "Example Registrar, Inc.";
    r.creation_date = std::move(created);
    r.expiry_date = "2030-08-13 04:00:00+00:00";
    r.name_servers = {"ns1.example.net", "ns2.example.net"};
    r.raw_whois = std::move(raw);
    r.source = "whois";
    return r;
}

struct Harness {
    explicit Harness(DomainCheckResult result) : result_(std::move(result)) {}

    // zones is taken by value, so a test can pass {} to turn the check off. The lookup counts its
    // calls and returns a copy of the stored result under the asked domain. The shared resolver
    // lets tests script answers and inspect the questions asked.
    intel::DomainHistoryAnalyzer analyzer(std::vector<std::string> zones = ZONES) {
        intel::HistoryOptions o;
        o.lookup = [this](const std::string& d, const domain_quorvel::CancelToken&) {
            ++lookups;
            auto r = result_;
            r.domain = d;
            return r;
        };
        o.resolver = resolver;
        o.blacklists = std::move(zones);
        o.clock = fixed_now;
        return intel::DomainHistoryAnalyzer(std::move(o));
    }

    DomainCheckResult result_;
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    int lookups = 0;
};

// width sets the console's columns. Tests whose expected lines are long pass 200, so those lines
// are matched whole.
std::string report(const intel::DomainHistory& h, int width = 80) {
    dq_test::CaptureConsole out(width);
    intel::print_history_report(h, out);
    return out.text();
}

using dq_test::contains;

}  // namespace

TEST(HistoryAge, FormsFallbackAndFailures) {
    Harness h(registered("x.com"));
    auto analyzer = h.analyzer();
    struct Case {
        std::string text;
        std::int64_t days;
        std::string words;
    };
    // The first group all read as 2001-03-04 and give 8869 days. A time-zone suffix, a date with
    // no time, day-month-year in any month case, and surrounding blanks all give the same day
    // count.
    for (const auto& c : std::vector<Case>{
             {"2001-03-04 05:06:07", 8869, "24 years, 3 months"},
             {"2001-03-04T05:06:07Z", 8869, "24 years, 3 months"},
             {"2001-03-04T05:06:07+00:00", 8869, "24 years, 3 months"},
             {"2001-03-04T05:06:07+0200", 8869, "24 years, 3 months"},
             {"2001-03-04", 8869, "24 years, 3 months"},
             {"04-Mar-2001", 8869, "24 years, 3 months"},
             {"04-MAR-2001", 8869, "24 years, 3 months"},
             {"  2001-03-04  ", 8869, "24 years, 3 months"},
             // the checker's own form for a WHOIS date with a time zone, and with a fraction
             {"1995-08-14 04:00:00+00:00", 10898, "29 years, 10 months"},
             {"2001-03-04 05:06:07.250000+00:00", 8869, "24 years, 3 months"},
             // no form fits: a leading year gives (2025 - year) * 365
             {"2001-03-04T05:06:07.123Z", 24 * 365, "24 years"},
             {"2001-02-30", 24 * 365, "24 years"},
             {"2001", 24 * 365, "24 years"},
             // the future: a negative count and no words
             {"2025-06-15T13:00:00Z", -1, "N/A"},
             {"2030-01-01", -1, "N/A"},  // checked below for sign only
             // nothing readable
             {"", -1, "N/A"},
             {"None", -1, "N/A"},
             {"March 4, 2001", -1, "N/A"},
             {" 2001-03-04x", -1, "N/A"},  // the unstripped first piece holds a blank
             {"99999999999999999999999-01-01", -1, "N/A"},
         }) {
        // _calculate_age returns the day count and its wording; text it cannot read gives -1 and
        // N/A.
        auto [days, words] = analyzer._calculate_age(c.text);
        if (c.text == "2030-01-01") {
            EXPECT_LT(days, 0) << c.text;
        } else {
            EXPECT_EQ(days, c.days) << c.text;
        }
        EXPECT_EQ(words, c.words) << c.text;
    }
}

TEST(HistoryAge, UnreadableYearIsLogged) {
    LogCapture log;
    Harness h(registered("x.com"));
    // The year is too long to read as a number; the failure is logged with the text instead of
    // being thrown.
    h.analyzer()._calculate_age("99999999999999999999999-01-01");
    EXPECT_TRUE(log.contains("Age calc failed for '99999999999999999999999-01-01': ")) << log.all();
}

TEST(HistoryWhoisExtras, FieldsFromTheReplyText) {
    intel::DomainHistory h;
    // The reply mixes CRLF and LF line endings. It also has repeated and indented status lines, an
    // empty Status line, and two each of the DNSSEC and Registrar URL lines in different case, so
    // each check below shows which line is kept.
    intel::DomainHistoryAnalyzer::_parse_whois_extras(
        h,
        "Domain Name: EXAMPLE.COM\r\n"
        "Registrar URL: http://www.first.example\r\n"
        "Updated Date: 2024-01-02T03:04:05Z\r\n"
        "Domain Status: clientTransferProhibited https://icann.org/epp#clientTransferProhibited\r\n"
        "Domain Status: clientTransferProhibited https://icann.org/epp#clientTransferProhibited\n"
        "   status:   ok\n"
        "Status:\n"
        "Last Modified: 2020-01-01\n"
        "DNSSEC: signedDelegation\n"
        "Registrar URL: https://www.registrar.example/path?a=b\n"
        "dnssec: unsigned\n");
    // A status keeps only the first word after the colon, and repeats are dropped. The label
    // matches in any case and with leading blanks, and an empty Status line adds nothing.
    EXPECT_EQ(h.status_codes, (std::vector<std::string>{"clientTransferProhibited", "ok"}));
    EXPECT_EQ(h.updated_date, "2024-01-02T03:04:05Z");  // the first such line wins, colons kept
    EXPECT_EQ(h.registrar_url, "https://www.registrar.example/path?a=b");  // the last one wins
    // DNSSEC, like Registrar URL, keeps the last matching line, so lower-case "dnssec: unsigned"
    // replaces signedDelegation.
    EXPECT_EQ(h.dnssec, "unsigned");

    intel::DomainHistory empty;
    // Empty text adds no status codes and leaves the updated date empty.
    intel::DomainHistoryAnalyzer::_parse_whois_extras(empty, "");
    EXPECT_TRUE(empty.status_codes.empty());
    EXPECT_EQ(empty.updated_date, "");
}

TEST(HistoryWhoisExtras, RealRegistryReply) {
    intel::DomainHistory h;
    // The same rules checked on a stored registry reply, whose six status codes are kept in the
    // order they appear.
    intel::DomainHistoryAnalyzer::_parse_whois_extras(
        h, dq_test::read_file(REPLIES_DIR / "ccwhois.verisign-grs.com__cc__status_registered.txt"));
    EXPECT_EQ(h.registrar_url, "http://www.markmonitor.com");
    EXPECT_EQ(h.updated_date, "2017-05-06T09:28:40Z");
    EXPECT_EQ(h.dnssec, "unsigned");
    EXPECT_EQ(h.status_codes,
              (std::vector<std::string>{"clientDeleteProhibited", "clientTransferProhibited",
                                        "clientUpdateProhibited", "serverDeleteProhibited",
                                        "serverTransferProhibited", "serverUpdateProhibited"}));
}

TEST(HistoryAnalyze, RegisteredNameGetsEveryField) {
    Harness h(registered("example.com",
                         "Domain Status: ok\nDNSSEC: unsigned\nUpdated Date: 2024-01-02\n"
                         "Registrar URL: https://registrar.example\n"));
    // Registrar, dates and name servers come from the lookup result; status codes, DNSSEC, updated
    // date and registrar URL are read from raw_whois.
    auto record = h.analyzer().analyze("example.com");
    EXPECT_TRUE(record.is_registered);
    EXPECT_EQ(record.registrar, "Example Registrar, Inc.");
    EXPECT_EQ(record.creation_date, "2001-03-04 05:06:07");
    EXPECT_EQ(record.expiry_date, "2030-08-13 04:00:00+00:00");
    EXPECT_EQ(record.age_days, 8869);
    EXPECT_EQ(record.age_human, "24 years, 3 months");
    EXPECT_EQ(record.name_servers,
              (std::vector<std::string>{"ns1.example.net", "ns2.example.net"}));
    EXPECT_EQ(record.status_codes, std::vector<std::string>{"ok"});
    EXPECT_EQ(record.dnssec, "unsigned");
    EXPECT_EQ(record.updated_date, "2024-01-02");
    EXPECT_EQ(record.registrar_url, "https://registrar.example");
    EXPECT_FALSE(record.is_blacklisted);
    EXPECT_EQ(record.error_message, "");
    // With no answers scripted, each of the four zones is asked once, in list order, as
    // domain.zone, and none lists the name.
    EXPECT_EQ(h.resolver->asked(),
              (std::vector<std::string>{"example.com.dbl.test", "example.com.spam.test",
                                        "example.com.bar.test", "example.com.sorbs.test"}));
}

TEST(HistoryAnalyze, RdapAnswerHasNoTextExtras) {
    auto r = registered("example.com");
    // This result has source rdap and no raw text. The extras stay empty, but the age is still
    // read from the creation date.
    r.source = "rdap";
    r.creation_date = "1997-09-15T04:00:00Z";
    Harness h(r);
    auto record = h.analyzer().analyze("example.com");
    EXPECT_TRUE(record.is_registered);
    EXPECT_GT(record.age_days, 0);
    EXPECT_TRUE(record.status_codes.empty());
    EXPECT_EQ(record.dnssec, "");
    EXPECT_EQ(record.registrar_url, "");
}

TEST(HistoryAnalyze, FreeFailedAndThrowingLookupsStopEarly) {
    DomainCheckResult free_result;
    free_result.status = DomainStatus::AVAILABLE;
    DomainCheckResult failed;
    failed.status = DomainStatus::ERROR;
    failed.error_message = "WHOIS: timed out | RDAP: RDAP returned HTTP 503";

    Harness free_h(free_result);
    // An AVAILABLE result gives a record that is not registered and is free, with a fixed message,
    // age -1 and N/A. No blacklist zone is asked.
    auto free_record = free_h.analyzer().analyze("free.com");
    EXPECT_FALSE(free_record.is_registered);
    EXPECT_TRUE(free_record.is_free());
    EXPECT_EQ(free_record.error_message, "Domain is not currently registered.");
    EXPECT_EQ(free_record.age_days, -1);
    EXPECT_EQ(free_record.age_human, "N/A");
    EXPECT_TRUE(free_h.resolver->asked().empty());

    Harness failed_h(failed);
    // An ERROR result passes its own message through, is not counted as free, and asks no zone.
    auto failed_record = failed_h.analyzer().analyze("busy.com");
    EXPECT_FALSE(failed_record.is_registered);
    EXPECT_FALSE(failed_record.is_free());
    EXPECT_EQ(failed_record.error_message, failed.error_message);
    EXPECT_TRUE(failed_h.resolver->asked().empty());

    intel::HistoryOptions o;
    // A lookup that throws is caught, and its message becomes the record's error_message.
    o.lookup = [](const std::string&, const domain_quorvel::CancelToken&) -> DomainCheckResult {
        throw std::runtime_error("boom");
    };
    o.resolver = std::make_shared<FakeResolver>();
    o.blacklists = ZONES;
    auto thrown = intel::DomainHistoryAnalyzer(std::move(o)).analyze("x.com");
    EXPECT_FALSE(thrown.is_registered);
    EXPECT_EQ(thrown.error_message, "boom");
}

TEST(HistoryAnalyze, StoppedAnalysisStartsNoFurtherStep) {
    // Ctrl-C (the token) comes before the analysis, during the lookup, or while
    // the first blacklist zone is asked: analyze throws Cancelled and asks nothing more.
    struct StopAtFirstZone : intel::Resolver {
        // Points back to the test's CancelSource, so the first resolve can request a stop while it
        // is being asked.
        domain_quorvel::CancelSource* source = nullptr;
        mutable int asked = 0;
        // Counts the question, requests a stop, then fails, so the analyzer meets the stop right
        // after the first zone.
        std::vector<intel::Ipv4Address> resolve_ipv4(const std::string&) const override {
            ++asked;
            source->request_stop();
            throw intel::DnsError("Name or service not known");
        }
    };
    enum class StopAt { Start, Lookup, FirstZone };
    // Each stop point gets a fresh source and resolver; at Start the stop is requested before
    // analyze is called.
    for (const StopAt at : {StopAt::Start, StopAt::Lookup, StopAt::FirstZone}) {
        domain_quorvel::CancelSource source;
        if (at == StopAt::Start) source.request_stop();
        auto resolver = std::make_shared<StopAtFirstZone>();
        resolver->source = &source;
        int lookups = 0;
        intel::HistoryOptions o;
        o.lookup = [&](const std::string& d, const domain_quorvel::CancelToken&) {
            ++lookups;
            if (at == StopAt::Lookup) source.request_stop();
            return registered(d);
        };
        o.resolver = resolver;
        o.blacklists = ZONES;
        o.clock = fixed_now;
        const intel::DomainHistoryAnalyzer analyzer(std::move(o));
        // analyze must throw Cancelled instead of returning a partial record.
        EXPECT_THROW(analyzer.analyze("example.com", source.get_token()), domain_quorvel::Cancelled)
            << static_cast<int>(at);
        // When stopped at Start the lookup never runs; at the other two points it runs exactly
        // once.
        EXPECT_EQ(lookups, at == StopAt::Start ? 0 : 1) << static_cast<int>(at);
        // Only the FirstZone run reaches a zone, and it asks no second one.
        EXPECT_EQ(resolver->asked, at == StopAt::FirstZone ? 1 : 0) << static_cast<int>(at);
    }
}

TEST(HistoryBlacklists, OnlyListingAnswersCount) {
    LogCapture log;
    Harness h(registered("bad.com"));
    auto& dns = *h.resolver;
    // The four answers cover each class: a Listed code, a Refused code, a Foreign address, and a
    // Foreign address next to a Listed one.
    dns.answer("bad.com.dbl.test", {"127.0.1.2"});
    dns.answer("bad.com.spam.test", {"127.255.255.254"});  // refused: came via a public resolver
    dns.answer("bad.com.bar.test", {"203.0.113.9"});       // a resolver's own "not found" page
    dns.answer("bad.com.sorbs.test", {"203.0.113.9", "127.0.0.2"});
    // Only zones whose answer holds a Listed address count, and one such address among others is
    // enough, as sorbs.test shows. Refused and Foreign answers are logged with their address.
    auto [listed, zones] = h.analyzer()._check_blacklists("bad.com");
    EXPECT_TRUE(listed);
    EXPECT_EQ(zones, (std::vector<std::string>{"dbl.test", "sorbs.test"}));
    EXPECT_TRUE(log.contains("127.255.255.254")) << log.all();
    EXPECT_TRUE(log.contains("203.0.113.9")) << log.all();
}

TEST(HistoryBlacklists, ResolverFailuresMeanNotListed) {
    LogCapture log;
    Harness h(registered("x.com"));
    h.resolver->fail("x.com.dbl.test", FakeResolver::Kind::Fault);
    h.resolver->fail("x.com.spam.test", FakeResolver::Kind::NotFound);
    h.resolver->answer("x.com.bar.test", {"127.255.255.255"});
    auto [listed, zones] = h.analyzer()._check_blacklists("x.com");
    EXPECT_FALSE(listed);
    EXPECT_TRUE(zones.empty());
    EXPECT_TRUE(log.contains("Blacklist check network error for x.com on dbl.test: socket closed"))
        << log.all();
    EXPECT_EQ(h.resolver->asked().size(), 4u);

    // The same resolver is reused with an empty zone list, so its question count must stay at
    // four.
    auto [none, no_zones] = h.analyzer({})._check_blacklists("x.com");
    EXPECT_FALSE(none);
    EXPECT_EQ(h.resolver->asked().size(), 4u);  // no zones: no questions
}

// CLEAN only when a zone answered; otherwise the record and the report say
// whether the check was turned off or nobody could be asked, and why.
TEST(HistoryBlacklists, VerdictSaysWhatWasNotChecked) {
    LogCapture log;
    {
        Harness h(registered("x.com"));
        // An empty zone list gives TURNED_OFF. The report calls the check not done and names the
        // empty setting instead of claiming the name is clean.
        auto record = h.analyzer({}).analyze("x.com");
        EXPECT_EQ(record.blacklist.verdict, intel::BlacklistVerdict::TURNED_OFF);
        EXPECT_FALSE(record.is_blacklisted);
        EXPECT_TRUE(h.resolver->asked().empty());
        const std::string text = report(record);
        EXPECT_TRUE(contains(text, "│   NOT CHECKED - The blacklist check is turned off. ")) << text;
        EXPECT_TRUE(contains(text, "│   DOMAIN_QUORVEL_DNSBL_ZONES is empty. ")) << text;
        EXPECT_FALSE(contains(text, "CLEAN")) << text;
    }
    {
        Harness h(registered("x.com"));
        // Every zone gives NoAnswer, then bar.test is rescripted to a Refused code. All four are
        // asked but none answers, so the verdict is UNKNOWN. problem joins the distinct reasons
        // with "; ", listing the repeated NoAnswer text once.
        for (const auto& zone : ZONES) h.resolver->fail("x.com." + zone, FakeResolver::Kind::NoAnswer);
        h.resolver->answer("x.com.bar.test", {"127.255.255.254"});  // refused: no answer either
        auto record = h.analyzer().analyze("x.com");
        EXPECT_EQ(record.blacklist.verdict, intel::BlacklistVerdict::UNKNOWN);
        EXPECT_EQ(record.blacklist.zones_asked, 4);
        EXPECT_EQ(record.blacklist.zones_answered, 0);
        EXPECT_EQ(record.blacklist.problem,
                  "Temporary failure in name resolution; bar.test refused the query (answer "
                  "127.255.255.254)");
        const std::string text = report(record, 200);
        EXPECT_TRUE(contains(text, "│   UNKNOWN - no blacklist could be asked ")) << text;
        EXPECT_TRUE(contains(text, "│   Reason: Temporary failure in name resolution; bar.test "
                                   "refused the query (answer 127.255.255.254) ")) << text;
        EXPECT_FALSE(contains(text, "CLEAN")) << text;
    }
    {
        Harness h(registered("x.com"));
        for (const auto& zone : ZONES) h.resolver->fail("x.com." + zone, FakeResolver::Kind::NoAnswer);
        // A NotFound from spam.test is a real "not listed" answer, so one zone answered and the
        // verdict is CLEAN. The report adds how many zones answered and why the others did not.
        h.resolver->fail("x.com.spam.test", FakeResolver::Kind::NotFound);  // one zone answers
        auto record = h.analyzer().analyze("x.com");
        EXPECT_EQ(record.blacklist.verdict, intel::BlacklistVerdict::CLEAN);
        EXPECT_EQ(record.blacklist.zones_answered, 1);
        const std::string text = report(record, 200);
        EXPECT_TRUE(contains(text, "CLEAN - Not found on any checked blacklists.")) << text;
        EXPECT_TRUE(contains(text, "1 of 4 blacklists answered; the others: Temporary failure in "
                                   "name resolution")) << text;
    }
    {
        Harness h(registered("x.com"));
        // One zone fails and one lists the name. LISTED holds despite the failure, and only the
        // listing zone enters blacklist_sources.
        h.resolver->fail("x.com.dbl.test", FakeResolver::Kind::NoAnswer);
        h.resolver->answer("x.com.sorbs.test", {"127.0.0.2"});
        auto record = h.analyzer().analyze("x.com");
        EXPECT_EQ(record.blacklist.verdict, intel::BlacklistVerdict::LISTED);
        EXPECT_TRUE(record.is_blacklisted);
        EXPECT_EQ(record.blacklist_sources, std::vector<std::string>{"sorbs.test"});
    }
    // every zone's question and answer is in the debug log
    EXPECT_TRUE(log.contains("Blacklist query: x.com.dbl.test")) << log.all();
    EXPECT_TRUE(log.contains("Blacklist spam.test answered for x.com: not listed")) << log.all();
    EXPECT_TRUE(log.contains("Blacklist dbl.test gave no answer for x.com: Temporary failure"))
        << log.all();
    EXPECT_TRUE(log.contains("Blacklist sorbs.test answered for x.com: listed")) << log.all();

    // a record whose analysis never reached the check does not claim a clean name
    intel::DomainHistory unchecked;
    unchecked.domain = "x.com";
    unchecked.is_registered = true;
    EXPECT_TRUE(contains(report(unchecked), "NOT CHECKED - The blacklists were not asked."));
}

TEST(HistoryBlacklists, InternationalNamesAreAskedInAsciiForm) {
    Harness h(registered("x.com"));
    // The name is turned into its IDNA ASCII form before the zone is appended, and the fake
    // answers only to that form.
    h.resolver->answer("xn--mnchen-3ya.de.dbl.test", {"127.0.1.2"});
    auto [listed, zones] = h.analyzer()._check_blacklists("münchen.de");
    EXPECT_TRUE(listed);
    EXPECT_EQ(zones, std::vector<std::string>{"dbl.test"});
    EXPECT_EQ(h.resolver->asked().front(), "xn--mnchen-3ya.de.dbl.test");
}

TEST(HistoryBlacklists, ZonesComeFromTheSettings) {
    dq_test::TempDir home;
    // The setting is split on commas, with blanks trimmed and empty items dropped, so " a.test ,
    // ,b.test " gives a.test and b.test. initialize_at is called after the variable changes so the
    // settings are read again.
    dq_test::ScopedEnv zones("DOMAIN_QUORVEL_DNSBL_ZONES", " a.test , ,b.test ");
    domain_quorvel::config::initialize_at(home.path());
    intel::HistoryOptions o;
    o.lookup = [](const std::string&, const domain_quorvel::CancelToken&) {
        return DomainCheckResult{};
    };
    // Options that set no blacklists take the zones from the settings.
    EXPECT_EQ(intel::DomainHistoryAnalyzer(std::move(o)).blacklists(),
              (std::vector<std::string>{"a.test", "b.test"}));

    dq_test::ScopedEnv unset("DOMAIN_QUORVEL_DNSBL_ZONES", std::nullopt);
    domain_quorvel::config::initialize_at(home.path());
    const auto defaults = domain_quorvel::config::settings().DNSBL_ZONES;
    // With the variable unset, a built-in list of four zones applies.
    ASSERT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults.front(), "dbl.spamhaus.org");
}

TEST(HistoryReport, RegisteredNameWithEverything) {
    Harness h(registered("example.com",
                         "Domain Status: clientTransferProhibited https://icann.org/epp\n"
                         "Domain Status: ok\nDNSSEC: unsigned\nUpdated Date: 2024-01-02\n"
                         "Registrar URL: https://registrar.example\n"));
    h.resolver->answer("example.com.dbl.test", {"127.0.1.2"});
    h.resolver->answer("example.com.sorbs.test", {"127.0.0.10"});
    const std::string text = report(h.analyzer().analyze("example.com"));
    // The first panel is compared exactly at width 80, box characters and padding included.
    const std::string expected =
        "\n"
        "╭───────────────────────────── Registration Info ──────────────────────────────╮\n"
        "│ Domain:  example.com                                                         │\n"
        "│ Registrar:  Example Registrar, Inc.                                          │\n"
        "│ Registrar URL:  https://registrar.example                                    │\n"
        "│ DNSSEC:  unsigned                                                            │\n"
        "╰──────────────────────────────────────────────────────────────────────────────╯\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
    // Event rows pad the label to a fixed column, and the age row adds the day count in
    // parentheses.
    for (const char* row :
         {"│ Created              │ 2001-03-04 05:06:07", "│ Last Updated         │ 2024-01-02",
          "│ Expires              │ 2030-08-13 04:00:00+00:00",
          "│ Age                  │ 24 years, 3 months (8869 days)"}) {
        EXPECT_TRUE(contains(text, row)) << row << "\n" << text;
    }
    EXPECT_TRUE(contains(text, "┃ Event                ┃ Date / Value")) << text;
    EXPECT_TRUE(contains(text, " Name Servers ")) << text;
    EXPECT_TRUE(contains(text, "│   - ns1.example.net ")) << text;
    EXPECT_TRUE(contains(text, "│   - ns2.example.net ")) << text;
    EXPECT_TRUE(contains(text, " EPP Status Codes ")) << text;
    EXPECT_TRUE(contains(text, "│   - clientTransferProhibited ")) << text;
    EXPECT_TRUE(contains(text, "│   - ok ")) << text;
    EXPECT_TRUE(contains(text, " Blacklist Check ")) << text;
    EXPECT_TRUE(contains(text, "│   FLAGGED on dbl.test ")) << text;
    EXPECT_TRUE(contains(text, "│   FLAGGED on sorbs.test ")) << text;
    EXPECT_FALSE(contains(text, "CLEAN")) << text;
    // panels in order
    EXPECT_LT(text.find("Registration Info"), text.find("Event"));
    EXPECT_LT(text.find("Event"), text.find("Name Servers"));
    EXPECT_LT(text.find("Name Servers"), text.find("EPP Status Codes"));
    EXPECT_LT(text.find("EPP Status Codes"), text.find("Blacklist Check"));
}

// The whole path: the real checker asks a fake WHOIS server holding a real
// registry reply, and the analyzer reads the extras from its text.
TEST(HistoryAnalyze, ThroughTheCheckerAgainstAFakeWhoisServer) {
    // Fake servers for both protocols; the checker reaches them through CheckerOptions.
    dq_fakes::FakeWhoisServer whois;
    dq_fakes::FakeRdapServer rdap;
    // One name gets the stored registered reply and the other the stored available reply.
    whois.reply(
        "google.cc",
        dq_test::read_file(REPLIES_DIR / "ccwhois.verisign-grs.com__cc__status_registered.txt"));
    whois.reply(
        "nosuch.cc",
        dq_test::read_file(REPLIES_DIR / "ccwhois.verisign-grs.com__cc__status_available.txt"));
    checker::CheckerOptions co;
    co.whois_server = whois.address();
    co.rdap_url = rdap.url();
    auto c = std::make_shared<checker::DomainChecker>(co);

    intel::HistoryOptions o;
    // The lookup passes the cancel token on to check_single, so a stop reaches the checker.
    o.lookup = [c](const std::string& d, const domain_quorvel::CancelToken& cancel) {
        return c->check_single(d, cancel);
    };
    auto resolver = std::make_shared<FakeResolver>();
    o.resolver = resolver;
    o.blacklists = ZONES;
    o.clock = fixed_now;
    intel::DomainHistoryAnalyzer analyzer(std::move(o));

    auto record = analyzer.analyze("google.cc");
    ASSERT_TRUE(record.is_registered) << record.error_message;
    EXPECT_EQ(record.registrar, "MARKMONITOR INC.");
    // creation_date arrives in the checker's own form, date-time with +00:00, which _calculate_age
    // reads to give the age checked next.
    EXPECT_EQ(record.creation_date, "1999-06-07 04:00:00+00:00");
    EXPECT_EQ(record.age_days, 9505);
    EXPECT_EQ(record.registrar_url, "http://www.markmonitor.com");
    EXPECT_EQ(record.dnssec, "unsigned");
    EXPECT_EQ(record.status_codes.size(), 6u);
    EXPECT_EQ(record.name_servers.size(), 4u);
    // All four zones were asked for the registered name.
    EXPECT_EQ(resolver->asked().size(), 4u);

    auto free_record = analyzer.analyze("nosuch.cc");
    EXPECT_TRUE(free_record.is_free()) << free_record.error_message;
    // The WHOIS replies settled both names, so the RDAP server was never asked.
    EXPECT_EQ(rdap.requests(), 0);
}
