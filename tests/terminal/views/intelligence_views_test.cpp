/*
 * Checks the domain history report for three kinds of record: a registered one with most fields
 * empty, one whose lookup found the name unregistered, and one whose lookup failed. The report
 * helper prints a record on a plain console of a chosen width and returns the text. A last test
 * only checks that a colour console gets escape codes.
 */
#include "terminal/views/intelligence_views.hpp"

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace intel = domain_quorvel::intelligence;
using dq_test::contains;

namespace {

std::string report(const intel::DomainHistory& h, int width = 80) {
    dq_test::CaptureConsole out(width);
    intel::print_history_report(h, out);
    return out.text();
}

}  // namespace

// A missing registrar, URL, DNSSEC, update, expiry and age all print placeholders, and empty
// name-server and status lists leave their sections out. The negative age comes with an age_human
// of N/A, and the age row shows N/A.
TEST(HistoryReport, SparseRecordShowsDefaultsAndClean) {
    intel::DomainHistory h;
    h.domain = "[bold]odd.com";
    h.is_registered = true;
    h.creation_date = "2030-01-01";
    h.age_days = -1800;
    h.age_human = "N/A";
    // One zone asked and one answered, with a clean verdict, gives the clean line.
    h.blacklist.verdict = intel::BlacklistVerdict::CLEAN;
    h.blacklist.zones_asked = h.blacklist.zones_answered = 1;
    const std::string text = report(h);
    EXPECT_TRUE(contains(text, "│ Domain:  [bold]odd.com ")) << text;  // printed as typed
    EXPECT_TRUE(contains(text, "│ Registrar:  Unknown ")) << text;
    EXPECT_TRUE(contains(text, "│ Registrar URL:  N/A ")) << text;
    EXPECT_TRUE(contains(text, "│ DNSSEC:  N/A ")) << text;
    EXPECT_TRUE(contains(text, "│ Last Updated         │ N/A ")) << text;
    EXPECT_TRUE(contains(text, "│ Expires              │ N/A ")) << text;
    EXPECT_TRUE(contains(text, "│ Age                  │ N/A ")) << text;
    EXPECT_FALSE(contains(text, "Name Servers"));
    EXPECT_FALSE(contains(text, "EPP Status Codes"));
    EXPECT_TRUE(contains(text, "│   CLEAN - Not found on any checked blacklists. ")) << text;
}

TEST(HistoryReport, FreeNameAndFailedLookup) {
    intel::DomainHistory free_record;
    free_record.domain = "free.com";
    // With this exact error message, the test expects the unregistered wording that says the name
    // may be free, and no blacklist section.
    free_record.error_message = "Domain is not currently registered.";
    const std::string free_text = report(free_record);
    EXPECT_TRUE(contains(free_text, " Domain History ")) << free_text;
    EXPECT_TRUE(
        contains(free_text, "│ free.com is not registered. It may be available for purchase! "))
        << free_text;
    EXPECT_FALSE(contains(free_text, "Blacklist"));
    EXPECT_EQ(free_text.front(), '\n');

    // A failed lookup must not suggest that the name can be bought.
    intel::DomainHistory failed;
    failed.domain = "busy.com";
    // Any other error message, here one joining the WHOIS and RDAP failures, is expected in full
    // together with an unknown-status note.
    failed.error_message = "WHOIS: refused | RDAP: RDAP returned HTTP 503";
    const std::string failed_text = report(failed, 120);
    EXPECT_TRUE(contains(failed_text, " Domain History ")) << failed_text;
    EXPECT_TRUE(contains(
        failed_text, "Could not look up busy.com: WHOIS: refused | RDAP: RDAP returned HTTP 503"))
        << failed_text;
    EXPECT_TRUE(contains(failed_text, "Its registration status is unknown; try again later."))
        << failed_text;
    EXPECT_FALSE(contains(failed_text, "not registered")) << failed_text;
    EXPECT_FALSE(contains(failed_text, "available for purchase")) << failed_text;
}

TEST(HistoryReport, StylesOnAColourConsole) {
    intel::DomainHistory free_record;
    free_record.domain = "free.com";
    free_record.error_message = "Domain is not currently registered.";
    dq_test::CaptureConsole out(80, /*color=*/true);
    intel::print_history_report(free_record, out);
    // bold green "not registered", green border
    EXPECT_TRUE(contains(out.text(), "not registered")) << out.text();
    EXPECT_TRUE(contains(out.text(), "\x1b[")) << out.text();
}
