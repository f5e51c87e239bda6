// Real replies of registry WHOIS servers, each with the verdict it must lead to: every
// "registered" reply a record with the domain and its fields, every "available" reply a
// free name, every "refused" reply a failure (never free, never registered).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/whois/whois_client.hpp"
#include "support/test_support.hpp"
#include "whois_test_support.hpp"

namespace {

using domain_quorvel::whois::DateTime;
using domain_quorvel::whois::DateValue;
using domain_quorvel::whois::format_date;
using domain_quorvel::whois::parse_reply;
using domain_quorvel::whois::WhoisRecord;
using dq_whois_test::outcome_of;

namespace fs = std::filesystem;

const fs::path REPLIES_DIR = DQ_WHOIS_REPLIES_DIR;

struct Sample {
    std::string file, server, domain, verdict;
};

std::vector<Sample> load_index() {
    std::ifstream in(REPLIES_DIR / "index.json");
    auto index = nlohmann::json::parse(in);
    std::vector<Sample> samples;
    for (const auto& e : index) {
        samples.push_back({e.at("file"), e.at("server"), e.at("domain"), e.at("verdict")});
    }
    return samples;
}

// True when the reply has an ICANN-style line "<label>: <value>" with a value.
bool has_labelled_value(const std::string& reply, const std::string& label) {
    size_t pos = 0;
    while ((pos = reply.find(label + ":", pos)) != std::string::npos) {
        size_t line_start = reply.rfind('\n', pos);
        line_start = line_start == std::string::npos ? 0 : line_start + 1;
        bool at_line_start = reply.find_first_not_of(" \t", line_start) == pos;
        size_t end = reply.find('\n', pos);
        std::string value = reply.substr(pos + label.size() + 1, end - pos - label.size() - 1);
        if (at_line_start && value.find_first_not_of(" \t\r") != std::string::npos) return true;
        pos += label.size();
    }
    return false;
}

bool first_is_datetime(const std::vector<DateValue>& values) {
    return !values.empty() && std::holds_alternative<DateTime>(values.front());
}

TEST(WhoisReplies, CorpusIsPresent) {
    ASSERT_TRUE(fs::exists(REPLIES_DIR / "index.json"))
        << "The WHOIS reply corpus is missing: expected " << (REPLIES_DIR / "index.json")
        << " (the shared/ folder beside the repository).";
    EXPECT_GE(load_index().size(), 300u);
}

TEST(WhoisReplies, EveryReplyLeadsToItsVerdict) {
    ASSERT_TRUE(fs::exists(REPLIES_DIR / "index.json")) << "corpus missing: " << REPLIES_DIR;
    std::map<std::string, int> counts;
    for (const Sample& s : load_index()) {
        SCOPED_TRACE(s.file);
        const std::string bytes = dq_test::read_file(REPLIES_DIR / s.file);
        auto outcome = outcome_of([&] { return parse_reply(s.domain, bytes, s.server); });
        const std::string expected =
            s.verdict == "refused" || s.verdict == "unknown" ? "error" : s.verdict;
        EXPECT_EQ(outcome.verdict, expected) << outcome.error;
        ++counts[outcome.verdict];

        if (s.verdict == "refused") {
            EXPECT_NE(outcome.error.find("refused the query"), std::string::npos) << outcome.error;
        }
        if (s.verdict != "registered" || !outcome.record) continue;

        // Fields that an ICANN-style reply gives must be found, with dates as date-times.
        const WhoisRecord& r = *outcome.record;
        EXPECT_EQ(r.text, domain_quorvel::whois::decode_reply(bytes));
        for (const char* label : {"Creation Date", "Created On", "Domain Create Date"}) {
            if (has_labelled_value(bytes, label)) {
                EXPECT_TRUE(first_is_datetime(r.creation_date)) << label;
            }
        }
        for (const char* label : {"Registry Expiry Date", "Expiration Date"}) {
            if (has_labelled_value(bytes, label)) {
                EXPECT_TRUE(first_is_datetime(r.expiration_date)) << label;
            }
        }
        if (has_labelled_value(bytes, "Name Server")) {
            EXPECT_FALSE(r.name_servers.empty());
        }
        if (has_labelled_value(bytes, "Registrar")) {
            EXPECT_FALSE(r.registrar.empty());
        }
        if (has_labelled_value(bytes, "Domain Status")) {
            EXPECT_FALSE(r.status.empty());
        }
    }
    EXPECT_EQ(counts["available"], 150);
    EXPECT_EQ(counts["registered"], 149);
    EXPECT_EQ(counts["error"], 17);
}

// The major registries' layouts, field by field.
TEST(WhoisReplies, FieldsOfTheMajorRegistries) {
    ASSERT_TRUE(fs::exists(REPLIES_DIR / "index.json")) << "corpus missing: " << REPLIES_DIR;
    struct Case {
        const char* file;
        const char* domain;
        const char* registrar;  // "" when the reply names none
        const char* created;
        const char* expires;
        const char* updated;
        const char* first_ns;
        size_t ns_count;
    };
    const Case cases[] = {
        {"whois.verisign-grs.com__com__status_registered.txt", "GOOGLE.COM", "MarkMonitor Inc.",
         "1997-09-15 04:00:00+00:00", "2020-09-14 04:00:00+00:00", "2011-07-20 16:55:31+00:00",
         "NS1.GOOGLE.COM", 4},
        {"whois.pir.org__org__status_registered.txt", "GOOGLE.ORG", "MarkMonitor Inc. (R37-LROR)",
         "1998-10-21 04:00:00+00:00", "2014-10-20 04:00:00+00:00", "2013-09-18 09:17:35+00:00",
         "NS2.GOOGLE.COM", 4},
        {"whois.nic.uk__uk__status_registered.txt", "google.co.uk",
         "Markmonitor Inc. t/a Markmonitor [Tag = MARKMONITOR]", "1999-02-14 00:00:00",
         "2015-02-14 00:00:00", "2014-01-13 00:00:00", "ns1.google.com", 4},
        {"whois.denic.de__de__status_registered.txt", "google.de", "", "", "",
         "2011-03-30 19:36:27+02:00", "ns1.google.com", 4},
        {"whois.cira.ca__ca__status_registered.txt", "google.ca",
         "MarkMonitor International Canada Ltd.", "2000-10-03 00:00:00", "2015-04-28 00:00:00",
         "2014-02-13 00:00:00", "ns1.google.com", 4},
        {"whois.nic.fr__fr__status_registered.txt", "google.fr", "MARKMONITOR Inc.",
         "2000-07-27 00:00:00", "2017-12-30 00:00:00", "2016-12-30 00:00:00", "ns1.google.com", 4},
        {"whois.domain-registry.nl__nl__status_registered.txt", "google.nl",
         "MarkMonitor International LTD", "1999-05-27 00:00:00", "", "2009-02-11 00:00:00",
         "ns1.google.com", 4},
        {"whois.eu__eu__status_registered.txt", "google.eu", "MarkMonitor Inc.", "", "", "",
         "ns3.google.com", 4},
        {"whois.audns.net.au__au__status_registered.txt", "google.com.au", "MarkMonitor Inc.", "",
         "", "2014-11-05 10:35:59+00:00", "ns1.google.com", 4},
        {"whois.tcinet.ru__ru__status_registered.txt", "GOOGLE.RU", "RU-CENTER-REG-RIPN",
         "2004-03-04 00:00:00", "2015-03-05 00:00:00", "", "ns1.google.com", 4},
        {"whois.dns.pl__pl__status_registered.txt", "google.pl", "Markmonitor, Inc.",
         "2002-09-19 13:00:00", "2013-09-18 14:00:00", "2012-08-17 11:21:09", "ns2.google.com", 2},
        {"whois.nic.ch__ch__status_registered.txt", "google.ch", "", "", "", "", "ns1.google.com",
         4},
        {"whois.iis.nu__nu__status_registered.txt", "google.nu", "MarkMonitor Inc.",
         "1999-06-07 00:00:00", "2015-06-07 00:00:00", "2014-05-06 00:00:00", "ns1.google.com", 4},
        {"whois.nic.kz__kz__status_registered.txt", "google.kz", "KAZNIC",
         "1999-06-07 13:01:43+00:00", "", "2012-11-28 03:16:59+00:00", "ns1.google.com", 2},
        {"whois.nic.as__as__status_registered.txt", "google.as",
         "MarkMonitor Inc. (http://www.markmonitor.com)", "2000-08-02 00:00:00", "", "",
         "ns1.google.com", 4},
        {"whois.kg__kg__status_registered.txt", "google.kg", "", "2004-02-10 09:42:42",
         "2014-03-30 23:59:00", "2010-04-19 21:47:14", "NS1.GOOGLE.COM", 3},
        {"whois.sk-nic.sk__sk__status_registered.txt", "google.sk", "", "", "2011-07-23 00:00:00",
         "2010-06-28 00:00:00", "ns1.google.com", 4},
        {"whois.nic.ai__ai__status_registered.txt", "google.ai", "", "", "", "", "ns1.google.com",
         4},
        {"whois.nic.dz__dz__status_registered.txt", "google.dz", "cerist", "2007-01-10 00:00:00",
         "", "", "", 0},
    };
    auto first = [](const auto& values) -> std::string {
        if (values.empty()) return "";
        if constexpr (std::is_same_v<std::decay_t<decltype(values.front())>, DateValue>) {
            return format_date(values.front());
        } else {
            return values.front();
        }
    };
    std::map<std::string, std::string> queried;
    for (const Sample& s : load_index()) queried[s.file] = s.domain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = dq_test::read_file(REPLIES_DIR / c.file);
        WhoisRecord r = parse_reply(queried.at(c.file), bytes);
        EXPECT_EQ(first(r.domain_name), c.domain);
        EXPECT_EQ(first(r.registrar), c.registrar);
        EXPECT_EQ(first(r.creation_date), c.created);
        EXPECT_EQ(first(r.expiration_date), c.expires);
        EXPECT_EQ(first(r.updated_date), c.updated);
        EXPECT_EQ(first(r.name_servers), c.first_ns);
        EXPECT_EQ(r.name_servers.size(), c.ns_count);
    }
}

}  // namespace
