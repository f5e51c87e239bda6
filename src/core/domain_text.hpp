#pragma once
// The text functions used on domain names (normalising, checking, splitting)
// and on the prices and ages shown with them.

#include <string>
#include <string_view>

namespace domain_quorvel::domain_text {

// Lower case for the whole of Unicode ("CAFÉ.COM" → "café.com"), not only ASCII.
std::string lower_text(std::string_view text);

// A pasted web address reduced to its host (domain_name::url_host); then
// trimmed, lower-cased, one "https://", "http://" and "www." prefix removed
// (tested once each, in that order; "www." only when a dotted name follows it,
// so "www.com" stays whole), trailing slashes removed, then one trailing dot
// (the absolute form "example.com." is "example.com").
// No validity test: see domain_name::invalid_reason.
std::string parse_domain(std::string_view raw);

// True when the whole text matches DOMAIN_PATTERN.
bool is_valid_domain(std::string_view domain);

// "." and the text after the last dot; "" without a dot.
std::string extract_tld(std::string_view domain);

// The text before the last dot; the whole text without a dot.
std::string extract_sld(std::string_view domain);

// "$" and the amount with two decimals and thousands separators, as every
// dollar figure is shown: "$9.99", "$15,000.00", "$-5.00".
std::string format_price(double price);

// The text when it has at most `max_len` characters, else its first
// `max_len` - 3 characters and "...".
std::string truncate(std::string_view text, int max_len = 50);

// An age in words: "1 year, 1 month", "12 months, 4 days", "less than a day", "N/A".
std::string format_days_human(int days);

}  // namespace domain_quorvel::domain_text
