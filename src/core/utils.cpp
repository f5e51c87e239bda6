/*
 * Provides the process consoles, the banner, log set-up and the text helpers for domain names,
 * prices, ages and statuses. Both consoles are built on first use around a callback that writes
 * each piece with fwrite and flushes it at once. A failed write to standard output stores its
 * errno in g_stdout_error, and standard_output_error flushes once more and reports that first
 * stored error. The domain helpers stand alone: parse_domain normalises pasted text,
 * is_valid_domain checks its shape, and extract_tld and extract_sld split it at the last dot.
 */
#include "core/utils.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "core/foundation/config.hpp"
#include "core/domain_name.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/money.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::utils {

const std::string_view BANNER = R"BANNER(
 ____                        _          ___                             _ 
|  _ \  ___  _ __ ___   __ _(_)_ __    / _ \ _   _  ___  _ ____   _____| |
| | | |/ _ \| '_ ` _ \ / _` | | '_ \  | | | | | | |/ _ \| '__\ \ / / _ \ |
| |_| | (_) | | | | | | (_| | | | | | | |_| | |_| | (_) | |   \ V /  __/ |
|____/ \___/|_| |_| |_|\__,_|_|_| |_|  \__\_\\__,_|\___/|_|    \_/ \___|_|
AI-Powered Domain Intelligence
)BANNER";

namespace {

// The first error met while writing standard output (an errno value), 0 while none.
std::atomic<int> g_stdout_error{0};

// The exchange succeeds only while the stored value is still 0, so the first error is kept and
// later ones are dropped. An errno of 0 is stored as EIO, so a failure is never recorded as
// "none".
void note_stdout_error(int error) {
    int none = 0;
    g_stdout_error.compare_exchange_strong(none, error != 0 ? error : EIO);
}

console::Console make_console(int fd, FILE* stream) {
    return console::Console(
        console::detect_options(fd),
        [stream](std::string_view s) {
            // errno is cleared first so that a value left by an earlier call is not taken as the
            // cause of this failure.
            errno = 0;
            bool written = std::fwrite(s.data(), 1, s.size(), stream) == s.size();
            // fflush is evaluated first, so the stream is flushed even when fwrite came up short.
            // Failures on standard error are not recorded.
            written = std::fflush(stream) == 0 && written;
            if (!written && stream == stdout) note_stdout_error(errno);
        },
        &std::cin);
}

}  // namespace

std::optional<std::string> standard_output_error() {
    errno = 0;
    // Both the C++ stream and the C stream may still hold buffered output, so each is flushed.
    // Either one failing, or any earlier console write that failed, makes the result non-empty.
    std::cout.flush();
    if (!std::cout) note_stdout_error(errno);
    errno = 0;
    // ferror also reports an error flagged on the stream earlier, even when this flush itself
    // succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) note_stdout_error(errno);
    int error = g_stdout_error.load();
    if (error == 0) return std::nullopt;
    return std::string(std::strerror(error));
}

console::Console& console() {
    // Built on the first call only; descriptor 1 is what detect_options inspects for terminal
    // capabilities.
    static console::Console c = make_console(1, stdout);
    return c;
}

console::Console& error_console() {
    static console::Console c = make_console(2, stderr);
    return c;
}

void setup_logging(bool verbose) {
    static bool configured = false;
    // Only the first call sets the threshold; a later call with a different `verbose` changes
    // nothing.
    if (configured) return;
    configured = true;
    log::set_threshold(verbose ? log::Level::DEBUG : log::Level::WARNING);
}

console::Panel banner_panel() {
    // The raw literal starts and ends with line breaks, and they are stripped here so the panel
    // has no blank first or last line.
    std::string_view body = BANNER;
    while (!body.empty() && body.front() == '\n') body.remove_prefix(1);
    while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    console::Panel panel(console::Text(body, *console::parse_style("bold cyan")),
                         console::Justify::Center);
    panel.border_style = "blue";
    panel.padding = {0, 2};
    return panel;
}

void print_banner() { console().print(banner_panel()); }

std::string lower_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        // ASCII bytes are lowered directly. Any other byte starts a UTF-8 sequence:
        // next_code_point decodes it and advances pos, and utf8proc lowers the code point. For
        // example, "É" (U+00C9) becomes U+00E9.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            out += strings::ascii_lower(text[pos++]);
            continue;
        }
        char32_t cp = unicode::next_code_point(text, pos);
        unicode::append_utf8(
            out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
    return out;
}

std::string parse_domain(std::string_view raw) {
    // A pasted web address counts by its host alone.
    std::string d = lower_text(strings::strip(domain_name::url_host(raw)));
    for (std::string_view prefix : {"https://", "http://", "www."}) {
        if (d.rfind(prefix, 0) != 0) continue;
        // "www.com" is a name of its own, not "com": "www." goes only before a dotted name.
        if (prefix == "www." && d.find('.', prefix.size()) == std::string::npos) continue;
        d.erase(0, prefix.size());
    }
    while (!d.empty() && d.back() == '/') d.pop_back();
    return d;
}

bool is_valid_domain(std::string_view domain) {
    // A hand-written match of DOMAIN_PATTERN: labels of 1-63 ASCII letters, digits
    // or hyphens that neither begin nor end with a hyphen, each followed by a dot,
    // then a last label of two or more ASCII letters.
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto alnum = [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); };
    // The text after the last dot is the top-level label, and it must be at least two letters.
    // Everything up to and including that dot is walked label by label. "a-b.example.com" gives
    // the labels "a-b" and "example", while ".com" fails on its empty first label.
    auto last_dot = domain.rfind('.');
    if (last_dot == std::string_view::npos) return false;
    std::string_view tld = domain.substr(last_dot + 1);
    if (tld.size() < 2 || !std::all_of(tld.begin(), tld.end(), alpha)) return false;
    std::string_view labels = domain.substr(0, last_dot + 1);
    size_t start = 0;
    while (start < labels.size()) {
        // labels always ends with the last dot, so find never returns npos here.
        size_t dot = labels.find('.', start);
        std::string_view label = labels.substr(start, dot - start);
        if (label.empty() || label.size() > 63) return false;
        if (!alnum(label.front()) || !alnum(label.back())) return false;
        for (char c : label) {
            if (!alnum(c) && c != '-') return false;
        }
        start = dot + 1;
    }
    return true;
}

// "example.co.uk" gives ".uk".
std::string extract_tld(std::string_view domain) {
    auto dot = domain.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(domain.substr(dot));
}

// "example.co.uk" gives "example.co".
std::string extract_sld(std::string_view domain) {
    auto dot = domain.rfind('.');
    return std::string(dot == std::string_view::npos ? domain : domain.substr(0, dot));
}

std::string format_price(double price) { return money::format_dollars(price, 2, false); }

std::string truncate(std::string_view text, int max_len) {
    if (max_len < 0) max_len = 0;
    // Length is counted by unicode::length, not in bytes. "abcdefgh" with max_len 6 gives
    // "abc...". With max_len under 3, a longer text becomes just "...".
    if (unicode::length(text) <= static_cast<size_t>(max_len)) return std::string(text);
    auto keep = static_cast<size_t>(std::max(max_len - 3, 0));
    return std::string(unicode::prefix(text, keep)) + "...";
}

std::string format_days_human(int days) {
    if (days < 0) return "N/A";
    // Years are 365 days and months are 30 days, and leftover days are shown only when there are
    // no years. 400 gives 1 year and 35 days left, so 1 month and 5 days, shown as "1 year, 1
    // month". 364 gives "12 months, 4 days". 0 gives "less than a day".
    int years = days / 365;
    int rest = days % 365;
    int months = rest / 30;
    int extra = rest % 30;
    std::string out;
    auto add = [&out](int n, std::string_view unit) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {}{}", n, unit, n == 1 ? "" : "s");
    };
    if (years != 0) add(years, "year");
    if (months != 0) add(months, "month");
    if (extra != 0 && years == 0) add(extra, "day");
    return out.empty() ? "less than a day" : out;
}

// "registered" maps to the theme style "taken". Any status not listed here, including an empty
// one, gets "muted".
std::string status_style(std::string_view status) {
    if (status == "available") return "available";
    if (status == "registered") return "taken";
    if (status == "error") return "error";
    if (status == "unknown") return "warning";
    return "muted";
}

}  // namespace domain_quorvel::utils
