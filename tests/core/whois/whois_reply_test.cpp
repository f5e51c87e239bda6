// Reading replies without the network: dates, verdicts, layouts, decoding.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/whois/whois_client.hpp"
#include "whois_test_support.hpp"

namespace {

using namespace domain_quorvel::whois;
using dq_whois_test::contains_checker_phrase;
using dq_whois_test::outcome_of;

DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0,
            std::optional<int> offset = std::nullopt) {
    return DateTime{y, mo, d, h, mi, s, us, offset};
}

std::string first_date(const std::vector<DateValue>& values) {
    return values.empty() ? std::string() : format_date(values.front());
}

// ---- Dates ----------------------------------------------------------------------------

TEST(WhoisDates, FormatDate) {
    struct Case {
        DateValue value;
        const char* expected;
    };
    const Case cases[] = {
        {dt(2023, 1, 2), "2023-01-02 00:00:00"},
        {dt(2023, 1, 2, 3, 4, 5), "2023-01-02 03:04:05"},
        {dt(2023, 1, 2, 3, 4, 5, 120000), "2023-01-02 03:04:05.120000"},
        {dt(2023, 1, 2, 3, 4, 5, 0, 0), "2023-01-02 03:04:05+00:00"},
        {dt(2023, 1, 2, 3, 4, 5, 7, 330), "2023-01-02 03:04:05.000007+05:30"},
        {dt(1999, 12, 31, 23, 59, 59, 0, -210), "1999-12-31 23:59:59-03:30"},
        {std::string("before Aug-1996"), "before Aug-1996"},
        {std::string(""), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(format_date(c.value), c.expected);
}

TEST(WhoisDates, ReadsTheFormsRegistriesWrite) {
    struct Case {
        const char* text;
        const char* expected;  // format_date of the result
    };
    const Case cases[] = {
        {"2023-01-01", "2023-01-01 00:00:00"},
        {"2023-01-01T12:34:56Z", "2023-01-01 12:34:56+00:00"},
        {"2014-07-13T20:33:16.857Z", "2014-07-13 20:33:16.857000+00:00"},
        {"2012-03-16T11:47:23.0Z", "2012-03-16 11:47:23+00:00"},
        {"2011-03-30T19:36:27+02:00", "2011-03-30 19:36:27+02:00"},
        {"2013-07-08T19:35:53.187695+03:00", "2013-07-08 19:35:53.187695+03:00"},
        {"2002-12-04 00:00:00+02", "2002-12-04 00:00:00+02:00"},
        {"2010-07-04 21:40:13 +03:00", "2010-07-04 21:40:13+03:00"},
        {"2020-01-01T00:00:00-0500", "2020-01-01 00:00:00-05:00"},
        {"2004-08-23 23:00:00", "2004-08-23 23:00:00"},
        {"01-Jan-2023", "2023-01-01 00:00:00"},
        {"11-May-2006 21:08:42 UTC", "2006-05-11 21:08:42+00:00"},
        {"13-MAY-2009", "2009-05-13 00:00:00"},
        {"2023.01.01", "2023-01-01 00:00:00"},
        {"2014.02.19 00:41:43 MSK", "2014-02-19 00:41:43+03:00"},
        {"1999. 08. 23.", "1999-08-23 00:00:00"},
        {"01.01.2023", "2023-01-01 00:00:00"},
        {"30.6.2006", "2006-06-30 00:00:00"},
        {"2023/01/01", "2023-01-01 00:00:00"},
        {"31/12/2017", "2017-12-31 00:00:00"},
        {"03/28/2013", "2013-03-28 00:00:00"},  // month first only when day first cannot be
        {"27-05-1999", "1999-05-27 00:00:00"},
        {"20140921", "2014-09-21 00:00:00"},
        {"20121216134104", "2012-12-16 13:41:04"},
        {"19990520 #142", "1999-05-20 00:00:00"},
        {"09/10/2008 whoismaster@nic.fr", "2008-10-09 00:00:00"},
        {"Mon Jan 01 2023", "2023-01-01 00:00:00"},
        {"Thu Aug 03 2006", "2006-08-03 00:00:00"},
        {"Tue Feb 10 09:42:42 2004", "2004-02-10 09:42:42"},
        {"Wed Jan 22 22:07:33 GMT 2014", "2014-01-22 22:07:33+00:00"},
        {"Sun Nov  5 14:03:48 GMT 2000", "2000-11-05 14:03:48+00:00"},
        {"Wed, 22 Jan 2014 22:08:21 UTC", "2014-01-22 22:08:21+00:00"},
        {"02nd August 2000", "2000-08-02 00:00:00"},
        {"August 2, 2000", "2000-08-02 00:00:00"},
        {"07 Oct 2009 10:02 WAT", "2009-10-07 10:02:00+01:00"},
        {"1999-06-07 13:01:43 (GMT+0:00)", "1999-06-07 13:01:43+00:00"},
        {"2023/06/01 01:05:22 (JST)", "2023-06-01 01:05:22+09:00"},
        {"2024-02-29", "2024-02-29 00:00:00"},
        {"  2023-01-01  ", "2023-01-01 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = parse_date(c.text);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(format_date(*d), c.expected);
    }
}

TEST(WhoisDates, UnreadableTextStaysText) {
    for (const char* text : {"before Aug-1996", "N/A", "", "not a date", "12:00", "2023-13-01",
                             "2023-02-29", "2023-04-31", "2023-01-01T25:00:00", "2023-01-01x",
                             "2023-01/01", "99-01-01", "Aug-1996"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_date(text).has_value());
    }
    EXPECT_EQ(parse_date_value(" before Aug-1996 "), DateValue(std::string("before Aug-1996")));
    EXPECT_EQ(parse_date_value("2023-01-01"), DateValue(dt(2023, 1, 1)));
}

// ---- Verdicts -------------------------------------------------------------------------

TEST(WhoisVerdicts, NotFoundWordingsAllMeanAvailable) {
    const char* replies[] = {
        "No match for \"EXAMPLE.COM\".\r\n>>> Last update of whois database <<<\r\n",
        "No match!!\n",
        "example.nl is free\n",
        "Domain: example.de\nStatus: free\n",
        "Domain: example.eu\nScript: LATIN\n\nStatus: AVAILABLE\n",
        "Domain name:           example.ca\nDomain status:         available\n",
        "%% No entries found in the AFNIC Database.\n",
        "The queried object does not exist: DOMAIN NOT FOUND\n",
        "Object does not exist\n",
        "No Data Found\n",
        "Domain Name: example.mu\nDomain Status: No Object Found\n",
        "Domain example.tm is available for purchase\n",
        ">>> Domain \"example.tattoo\" is available for registration\n",
        "% No match for domain \"example.com.br\"\n",
        "No matching record.\n",
        "query_status: 220 Available\n",
        "The domain has not been registered.\n",
        "Above domain name is not registered to KRNIC.\n",
        "%ERROR:101: no entries found\n% \n% No entries found.\n",
        "We do not have an entry in our database matching your query.\n",
        "No information available about domain name example.pl in the Registry NASK database.\n",
        "example.pt no match\n",
        "Status: AVAILABLE (No match for domain \"example.sx\")\n",
        "Domain Information\nQuery: example.cm\nStatus: Not Registered\n",
        "El dominio no se encuentra registrado en NIC Argentina\n",
        "% Whois server 2.08d serving the hu ccTLD\n\nNincs tal\xC3\xA1lat / No match\n",
        "%ERROR:103: Domain is not registered\n",
        "This Domain is not available in our whois database\n",
        "% Not Registered - The domain you have requested (example.ie) is not a registered .ie "
        "domain name.\n",
        // A free status beside the date the database was last updated.
        "[Domain]\nDomain: example.lv\nStatus: free\n\n[Whois]\nUpdated: 2014-02-18 18:12:36\n",
        // Messages only the expressions read, each with its own wording.
        "Domain example.ai not registred.\n",
        "Object \"example.cat\" NOT FOUND.\n",
        "The domain name [example.test] is still available\n",
        "example.cl: no existe\n",
        "Sorry, example.test was not found in the database.\n",
        "Sorry, example.test does not exist in database\n",
        "example.test: domain name not known\n",
        "example.test is not a registered .test domain name\n",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        auto outcome = outcome_of([&] { return parse_reply("example.test", reply, "whois.test"); });
        EXPECT_EQ(outcome.verdict, "available") << outcome.error;
        // A thrown "not found" carries the registry's own words.
        if (!outcome.error.empty()) {
            EXPECT_NE(decode_reply(reply).find(outcome.error), std::string::npos);
        }
        if (outcome.record) {
            EXPECT_EQ(outcome.record->text, decode_reply(reply));
        }
    }
}

TEST(WhoisVerdicts, RefusalsFailAndCannotBeReadAsFree) {
    const char* replies[] = {
        "WHOIS LIMIT EXCEEDED - SEE WWW.PIR.ORG/WHOIS FOR DETAILS\n",
        "Your connection limit exceeded. Please slow down and try again later.\n",
        "    Error for \"google.co.uk\".\n\n    The WHOIS query quota for 127.0.0.1 has been "
        "exceeded\n    and will be replenished in 50 seconds.\n",
        "% Error: 55000000002 Connection refused; access control limit reached.\n",
        "%%\n%% Too many requests...\n%%\n\n%% No entries found in the AFNIC Database.\n",
        "Your request could not be performed.\nLooup quota exceeded.\n",
        "whois.domain-registry.nl: only 1 request per second allowed, try again later\n",
        "whois.domain-registry.nl: Server too busy, try again later\n",
        "You have exceeded allowed connection rate. Not found: example.ru\n",
        "Access denied: your IP address has been blocked. No match for example.test\n",
        "Please go away for 13 Seconds\n",
        // However the server spaces the words.
        "%% Too many  requests\n%% No entries found.\n",
        "Too many\trequests\nNo match for \"EXAMPLE.TEST\".\n",
        "Query  rate \t limit  exceeded\r\nDomain not found.\r\n",
        " example.be\n-3: IP address blocked\n",
        "% .be Whois Server 4.1\n%\n% Maximum queries per hour reached (100)\n",
        "% WHOIS example\n% Excessive querying, grace period of 2 seconds\n",
        "domain_name: example.nz\nquery_status: 440 Request Denied\n",
        "WHOIS lookup for EXAMPLE.ML can temporarily not be answered. Please try again.\n",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        auto outcome = outcome_of([&] { return parse_reply("example.test", reply, "whois.test"); });
        EXPECT_EQ(outcome.verdict, "error");
        EXPECT_EQ(outcome.error.rfind("WHOIS server whois.test refused the query: ", 0), 0u)
            << outcome.error;
        EXPECT_FALSE(contains_checker_phrase(outcome.error)) << outcome.error;
    }
}

TEST(WhoisVerdicts, EmptyAndUnreadableRepliesFail) {
    for (const char* reply : {"", "  \r\n\r\n", "\n\t\n"}) {
        SCOPED_TRACE(reply);
        try {
            parse_reply("example.test", reply, "whois.test:43");
            ADD_FAILURE() << "no error";
        } catch (const WhoisError& e) {
            EXPECT_STREQ(e.what(), "empty reply from whois.test:43");
        }
    }
    // Neither a record nor a "not found": an error (the checker then asks RDAP),
    // never a registered name.
    auto outcome = outcome_of([] {
        return parse_reply("example.test", "Internal server error 17\nnothing to see here\n");
    });
    EXPECT_EQ(outcome.verdict, "error");
    EXPECT_NE(outcome.error.find("unrecognised reply"), std::string::npos);
}

TEST(WhoisVerdicts, WordingsThatDoNotTellNeverReadAsFree) {
    // Withheld, blocked or premium names, bad queries, web notices and cut replies:
    // the rules cannot tell, so the lookup fails and the name is never called free.
    const char* replies[] = {
        "Reserved\n",
        "Blocked\n",
        "Invalid query\n",
        "Invalid input\n",
        "The domain example.vu\n is not valid! \n",
        "whois.nic.bo solo acepta consultas con dominios .bo\n",
        "The domain you requested is prohibited.\n",
        "Domain name is in a quarantine\n",
        "This name is reserved by the Registry in accordance with ICANN Policy.\n",
        "This domain is a premium domain name and is available for registration at a premium "
        "price\n",
        "Please complete the CAPTCHA at https://whois.registry.example/captcha to see this "
        "record\n",
        "<html><head><title>403 Forbidden</title></head><body>Access to this page "
        "is restricted</body></html>\n",
        "Domain Name: EXAMP",
        "No mat",
        "Domain example.test is not available\n",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        auto outcome = outcome_of([&] { return parse_reply("example.test", reply, "whois.test"); });
        EXPECT_EQ(outcome.verdict, "error") << outcome.error;
        EXPECT_FALSE(contains_checker_phrase(outcome.error)) << outcome.error;
    }
}

TEST(WhoisVerdicts, RepliesWithoutRegistrationFactsAreNoRegistration) {
    // Prose that names a host, or the domain itself, carries no registration fact.
    for (const char* reply : {
             "Invalid query syntax\nSee www.registry.example\n",
             "Invalid query syntax for example.com\nSee www.registry.example\n",
             "example.com\n",
             "Please visit whois.registry.example\n",
         }) {
        SCOPED_TRACE(reply);
        auto outcome = outcome_of([&] { return parse_reply("example.com", reply); });
        EXPECT_EQ(outcome.verdict, "error");
        EXPECT_NE(outcome.error.find("unrecognised reply"), std::string::npos) << outcome.error;
    }
    // Zone-style delegation lines (".to") still are: labelled with the queried name,
    // or one label with several servers.
    struct Case {
        const char* domain;
        const char* reply;
        std::vector<std::string> servers;
    };
    const std::vector<Case> zones = {
        {"go.to",
         "Tonic whoisd V1.1\ngo ns-1.example.com\ngo ns-2.example.com\n",
         {"ns-1.example.com", "ns-2.example.com"}},
        {"go.to", "GO ns1.example.net.\n", {"ns1.example.net"}},
        {"other.to",
         "go ns-1.example.com\ngo ns-2.example.com\n",
         {"ns-1.example.com", "ns-2.example.com"}},
    };
    for (const auto& c : zones) {
        SCOPED_TRACE(c.reply);
        auto outcome = outcome_of([&] { return parse_reply(c.domain, c.reply); });
        ASSERT_EQ(outcome.verdict, "registered") << outcome.error;
        EXPECT_EQ(outcome.record->name_servers, c.servers);
    }
}

TEST(WhoisVerdicts, NoticesInRegisteredRepliesDoNotDecide) {
    // Terms of use mention "available", "throttled", "too many queries" and "blacklisted"
    // without being answers.
    const std::string reply =
        "Domain Name: EXAMPLE.COM\n"
        "Registrar: Example Registrar, Inc.\n"
        "Creation Date: 2001-02-03T04:05:06Z\n"
        "\n"
        "The WHOIS service tells whether a domain name is still available or not.\n"
        "Queries to the Whois services are throttled. If too many queries are received from a "
        "single IP address within a specified time, the service will begin to reject further "
        "queries for a period of time to prevent disruption of Whois service access, and abuse "
        "of this service will result in being permanently blacklisted by the operator.\n"
        "You may not exceed query rate or volume limits.\n";
    auto outcome = outcome_of([&] { return parse_reply("example.com", reply); });
    ASSERT_EQ(outcome.verdict, "registered") << outcome.error;
    EXPECT_EQ(outcome.record->domain_name, std::vector<std::string>{"EXAMPLE.COM"});
}

TEST(WhoisVerdicts, NotFoundWordingBesideRegistrationDataMeansRegistered) {
    // Calling a taken name free is the costly mistake: dates or name servers win.
    const char* replies[] = {
        "Domain Name: example.test\nStatus: available\nCreation Date: 2001-02-03\n",
        "No match for \"OTHER.TEST\".\nDomain Name: EXAMPLE.TEST\nName Server: NS1.EXAMPLE.NET\n",
        "Domain: example.test\nStatus: free\nExpires: 2030-01-01\n",
        "Domain Name: example.test\nRegistrar: Example Registrar\nNo match for other.test\n",
        // Linked objects the registry does not show, under a record that is there.
        "domain:     example.test\nchanged:    2016-10-14 00:00:00.0\nNO OBJECT FOUND!\n"
        "object:     210\ntype:       nameserver\n\n[holder]\nNO OBJECT FOUND!\n",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(outcome_of([&] { return parse_reply("example.test", reply); }).verdict,
                  "registered");
    }
}

TEST(WhoisVerdicts, MissingNameLineIsFilledFromTheQuery) {
    WhoisRecord r = parse_reply("bücher.example", "Registrar: Example\nCreated: 2020-01-01\n");
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"bücher.example"});
    EXPECT_EQ(r.registrar, std::vector<std::string>{"Example"});
}

TEST(WhoisVerdicts, NeutralisedPhrases) {
    EXPECT_EQ(neutralise_verdict_phrases("No Entries Found; NOT FOUND; status: free"),
              "No-Entries-Found; NOT-FOUND; status:-free");
    EXPECT_EQ(neutralise_verdict_phrases("connection refused"), "connection refused");
}

// ---- Layouts --------------------------------------------------------------------------

TEST(WhoisLayouts, JprsEnglish) {
    const char* reply =
        "[ JPRS database provides information on network administration. Its use is    ]\n"
        "[ restricted to network administration purposes.                              ]\n"
        "\n"
        "Domain Information:\n"
        "[Domain Name]                   GOOGLE.JP\n"
        "\n"
        "[Registrant]                    Google LLC\n"
        "\n"
        "[Name Server]                   ns1.google.com\n"
        "[Name Server]                   ns2.google.com\n"
        "[Signing Key]                   \n"
        "\n"
        "[Created on]                    2005/05/30\n"
        "[Expires on]                    2024/05/31\n"
        "[Status]                        Active\n"
        "[Last Updated]                  2023/06/01 01:05:22 (JST)\n";
    WhoisRecord r = parse_reply("google.jp", reply);
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"GOOGLE.JP"});
    EXPECT_EQ(first_date(r.creation_date), "2005-05-30 00:00:00");
    EXPECT_EQ(first_date(r.expiration_date), "2024-05-31 00:00:00");
    EXPECT_EQ(first_date(r.updated_date), "2023-06-01 01:05:22+09:00");
    EXPECT_EQ(r.name_servers, (std::vector<std::string>{"ns1.google.com", "ns2.google.com"}));
    EXPECT_EQ(r.status, std::vector<std::string>{"Active"});
}

TEST(WhoisLayouts, ItalianBlocksKeepContactsApart) {
    const char* reply =
        "Domain:             google.it\n"
        "Status:             ok\n"
        "Created:            1999-12-10 00:00:00\n"
        "Last Update:        2023-05-28 00:52:34\n"
        "Expire Date:        2024-04-21\n"
        "\n"
        "Registrant\n"
        "  Organization:     Google Ireland Holdings Unlimited Company\n"
        "  Created:          2018-02-14 16:50:53\n"
        "  Last Update:      2018-02-14 16:50:53\n"
        "\n"
        "Admin Contact\n"
        "  Name:             Christina Chiou\n"
        "  Created:          2018-02-14 16:50:53\n"
        "\n"
        "Registrar\n"
        "  Organization:     MarkMonitor International Limited\n"
        "  Name:             MARKMONITOR-REG\n"
        "  Web:              https://www.markmonitor.com/\n"
        "\n"
        "Nameservers\n"
        "  ns1.google.com\n"
        "  ns2.google.com\n";
    WhoisRecord r = parse_reply("google.it", reply);
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"google.it"});
    ASSERT_EQ(r.creation_date.size(), 1u);
    EXPECT_EQ(first_date(r.creation_date), "1999-12-10 00:00:00");
    ASSERT_EQ(r.updated_date.size(), 1u);
    EXPECT_EQ(first_date(r.expiration_date), "2024-04-21 00:00:00");
    ASSERT_FALSE(r.registrar.empty());
    EXPECT_EQ(r.registrar.front(), "MarkMonitor International Limited");
    EXPECT_EQ(r.name_servers, (std::vector<std::string>{"ns1.google.com", "ns2.google.com"}));
}

TEST(WhoisLayouts, BrazilianObjects) {
    const char* reply =
        "% Copyright (c) Nic.br\n"
        "\n"
        "domain:      google.com.br\n"
        "owner:       Google Brasil Internet Ltda\n"
        "owner-c:     DOADM17\n"
        "nserver:     ns1.google.com\n"
        "nsstat:      20230601 AA\n"
        "nserver:     ns2.google.com\n"
        "created:     19990518 #147\n"
        "changed:     20190410\n"
        "expires:     20240519\n"
        "status:      published\n"
        "\n"
        "nic-hdl-br:  DOADM17\n"
        "person:      Domain Admin\n"
        "created:     20100520\n"
        "changed:     20210505\n";
    WhoisRecord r = parse_reply("google.com.br", reply);
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"google.com.br"});
    ASSERT_EQ(r.creation_date.size(), 1u);
    EXPECT_EQ(first_date(r.creation_date), "1999-05-18 00:00:00");
    EXPECT_EQ(first_date(r.expiration_date), "2024-05-19 00:00:00");
    ASSERT_EQ(r.updated_date.size(), 1u);
    EXPECT_EQ(first_date(r.updated_date), "2019-04-10 00:00:00");
    EXPECT_EQ(r.name_servers, (std::vector<std::string>{"ns1.google.com", "ns2.google.com"}));
    EXPECT_EQ(r.status, std::vector<std::string>{"published"});
}

TEST(WhoisLayouts, ChineseRegistry) {
    const char* reply =
        "Domain Name: google.cn\n"
        "ROID: 20030311s10001s00033735-cn\n"
        "Domain Status: clientDeleteProhibited\n"
        "Registrant: \xE5\x8C\x97\xE4\xBA\xAC\xE8\xB0\xB7\xE7\xBF\x94\n"
        "Sponsoring Registrar: \xE5\x8E\xA6\xE9\x97\xA8\xE6\x98\x93\xE5\x90\x8D\n"
        "Name Server: ns1.google.cn\n"
        "Name Server: ns2.google.cn\n"
        "Registration Time: 2003-03-17 12:20:05\n"
        "Expiration Time: 2025-03-17 12:48:36\n"
        "DNSSEC: unsigned\n";
    WhoisRecord r = parse_reply("google.cn", reply);
    EXPECT_EQ(r.registrar,
              std::vector<std::string>{"\xE5\x8E\xA6\xE9\x97\xA8\xE6\x98\x93\xE5\x90\x8D"});
    EXPECT_EQ(first_date(r.creation_date), "2003-03-17 12:20:05");
    EXPECT_EQ(first_date(r.expiration_date), "2025-03-17 12:48:36");
    EXPECT_EQ(r.name_servers.size(), 2u);
}

TEST(WhoisLayouts, SwissBlocksAndTextDates) {
    const char* reply =
        "Domain name:\n"
        "google.ch\n"
        "\n"
        "Holder of domain name:\n"
        "Google LLC\n"
        "\n"
        "Registrar:\n"
        "MarkMonitor Inc.\n"
        "\n"
        "First registration date:\n"
        "before Aug-1996\n"
        "\n"
        "Name servers:\n"
        "ns1.google.com\n"
        "ns2.google.com\n";
    WhoisRecord r = parse_reply("google.ch", reply);
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"google.ch"});
    EXPECT_EQ(r.registrar, std::vector<std::string>{"MarkMonitor Inc."});
    ASSERT_EQ(r.creation_date.size(), 1u);
    EXPECT_EQ(r.creation_date.front(), DateValue(std::string("before Aug-1996")));
    EXPECT_EQ(r.name_servers, (std::vector<std::string>{"ns1.google.com", "ns2.google.com"}));
}

TEST(WhoisLayouts, NameServerAndStatusForms) {
    const char* reply =
        "Domain Name: example.test\n"
        "Domain Status: clientTransferProhibited https://icann.org/epp#clientTransferProhibited\n"
        "Name Server: NS1.EXAMPLE.NET.\n"
        "Name Server: \n"
        "Name Server: 192.0.2.1\n"
        "nserver: ns2.example.net [192.0.2.2 2001:db8::2]\n"
        "Nameserver: example.test\tNS\tns3.example.net.\n"
        "nameservers: ns4.example.net\n"
        "             ns5.example.net\n"
        "Name Server: NS1.EXAMPLE.NET\n";
    WhoisRecord r = parse_reply("example.test", reply);
    EXPECT_EQ(r.name_servers,
              (std::vector<std::string>{"NS1.EXAMPLE.NET", "ns2.example.net", "ns3.example.net",
                                        "ns4.example.net", "ns5.example.net"}));
    EXPECT_EQ(r.status, std::vector<std::string>{"clientTransferProhibited"});
}

TEST(WhoisLayouts, LabelsOfManyPartsAreReadPartByPart) {
    // Reading each " / " part once: these replies took seconds to minutes when every
    // part was tried with every combination of the parts after it.
    std::string slashed = "a";
    for (int k = 0; k < 29; ++k) slashed += "\t/";
    slashed += ": x\n";
    for (int lines : {1, 3}) {
        std::string reply = "Domain Name: example.com\n";
        for (int k = 0; k < lines; ++k) reply += slashed;
        WhoisRecord r = parse_reply("example.com", reply);
        EXPECT_EQ(r.domain_name, std::vector<std::string>{"example.com"});
        EXPECT_TRUE(r.creation_date.empty());
    }
    // The parts still name fields, with and without remarks in parentheses.
    WhoisRecord r = parse_reply("example.pt",
                                "Nome de dominio / Domain Name: example.pt\n"
                                "x / Creation Date (dd/mm/yyyy) / y: 09/01/2003\n"
                                "Servidores de nombre (Domain servers) (a) / z: ns1.example.net\n"
                                "Estado / / / / Status: ACTIVE\n");
    EXPECT_EQ(r.domain_name, std::vector<std::string>{"example.pt"});
    EXPECT_EQ(first_date(r.creation_date), "2003-01-09 00:00:00");
    EXPECT_EQ(r.name_servers, std::vector<std::string>{"ns1.example.net"});
    EXPECT_EQ(r.status, std::vector<std::string>{"ACTIVE"});
}

TEST(WhoisLayouts, RawTextIsDecodedAndKept) {
    // Latin-1 bytes (not valid UTF-8) become UTF-8; CRLF and lone CR become "\n".
    const std::string reply =
        "Domain Name: example.test\r\nRegistrar: Universit\xE9 de Montr\xE9"
        "al\r\n"
        "Status: ok\rCreated: 2020-01-01\r\n";
    WhoisRecord r = parse_reply("example.test", reply);
    EXPECT_EQ(r.registrar, std::vector<std::string>{"Universit\xC3\xA9 de Montr\xC3\xA9"
                                                    "al"});
    EXPECT_EQ(r.text,
              "Domain Name: example.test\nRegistrar: Universit\xC3\xA9 de Montr\xC3\xA9"
              "al\nStatus: ok\nCreated: 2020-01-01\n");
    EXPECT_EQ(first_date(r.creation_date), "2020-01-01 00:00:00");

    EXPECT_EQ(decode_reply("\xEF\xBB\xBFStra\xC3\x9F"
                           "e\r\n"),
              "Stra\xC3\x9F"
              "e\n");
}

}  // namespace
