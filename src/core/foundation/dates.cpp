/*
 * Turns date text from registry replies into calendar fields, in two ways. read_date takes
 * free-form text: a run of 8 or 14 digits is tried first; other text starting with a digit is
 * tried as year-first, then day-first, then day-and-month-name, each on a fresh Cursor; any other
 * text may open with a weekday and is then read as day-and-month-name or month-name-first. Every
 * free-form reader ends in finish, which reads an optional time and zone, checks what follows and
 * checks the fields' ranges. read_format instead follows a format string of %-codes and literal
 * characters, and it succeeds only when the whole text is used up.
 */
#include "core/foundation/dates.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/foundation/strings.hpp"

namespace domain_quorvel::dates {
namespace {

// The position in this list plus one is the month number. month_from_name accepts any prefix of at
// least three letters of a name, while month_abbreviation matches exactly the first three letters.
constexpr std::array<std::string_view, 12> MONTHS = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
using strings::iequals;

// Any case-insensitive prefix of at least three letters of a day name counts, so "Wed", "wedn" and
// "Wednesday" match but "We" does not.
bool is_weekday(std::string_view word) {
    static constexpr std::array<std::string_view, 7> DAYS = {
        "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    if (word.size() < 3) return false;
    for (std::string_view d : DAYS) {
        if (word.size() <= d.size() && iequals(word, d.substr(0, word.size()))) return true;
    }
    return false;
}

// Zone abbreviations seen in registry replies, with their offsets in minutes.
struct ZoneName {
    std::string_view name;
    int offset;
};
// read_zone needs an exact, case-sensitive match, so "utc" is not read as a zone. Each offset is
// in minutes, e.g. CEST is 120.
constexpr std::array<ZoneName, 24> ZONE_NAMES = {{
    {"UTC", 0},    {"GMT", 0},    {"UT", 0},     {"Z", 0},      {"WET", 0},    {"BST", 60},
    {"CET", 60},   {"WAT", 60},   {"CEST", 120}, {"EET", 120},  {"EEST", 180}, {"MSK", 180},
    {"MSD", 240},  {"EST", -300}, {"EDT", -240}, {"CST", -360}, {"CDT", -300}, {"MST", -420},
    {"MDT", -360}, {"PST", -480}, {"PDT", -420}, {"HKT", 480},  {"JST", 540},  {"KST", 540},
}};

// A read position over the text with small matching helpers.
class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {}

    size_t pos() const { return i_; }
    void reset(size_t pos) { i_ = pos; }
    bool done() const { return i_ >= s_.size(); }
    // Past the end this returns '\0', which is neither a digit nor a letter, so the scanning loops
    // stop there.
    char peek(size_t ahead = 0) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }
    std::string_view rest() const { return s_.substr(std::min(i_, s_.size())); }

    bool eat(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    bool eat_any(std::string_view set) {
        if (done() || set.find(peek()) == std::string_view::npos) return false;
        ++i_;
        return true;
    }
    bool eat_word(std::string_view word) {  // case-insensitive
        // The std::min keeps the subtraction from wrapping when the position is past the end.
        if (s_.size() - std::min(i_, s_.size()) < word.size()) return false;
        if (!iequals(s_.substr(i_, word.size()), word)) return false;
        i_ += word.size();
        return true;
    }
    size_t skip_spaces() {
        size_t start = i_;
        while (peek() == ' ' || peek() == '\t') ++i_;
        return i_ - start;
    }
    // A number of min..max digits; nullopt (position unchanged) otherwise.
    std::optional<int> number(size_t min, size_t max) {
        size_t start = i_;
        int value = 0;
        while (i_ - start < max && is_digit(peek())) value = value * 10 + (s_[i_++] - '0');
        // A digit right after the max digits fails the whole number, so number(4, 4) on "20230131"
        // gives nullopt instead of 2023. This is why the year readers cannot misread a compact
        // date.
        if (i_ - start < min || is_digit(peek())) {
            i_ = start;
            return std::nullopt;
        }
        return value;
    }
    std::string_view letters() {
        size_t start = i_;
        while (is_alpha(peek())) ++i_;
        return s_.substr(start, i_ - start);
    }
    // min..max digits, whatever follows them; nullopt (position unchanged) otherwise.
    std::optional<int> digits(size_t min, size_t max) {
        size_t n = 0;
        int value = 0;
        while (n < max && is_digit(peek(n))) {
            value = value * 10 + (peek(n) - '0');
            ++n;
        }
        if (n < min) return std::nullopt;
        i_ += n;
        return value;
    }
    // One or more ASCII white-space characters.
    bool blanks() {
        size_t start = i_;
        while (!done() && strings::is_space(peek())) ++i_;
        return i_ > start;
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// Hours and minutes are not checked by the time reader, only here. Offsets must stay under a full
// day, and years must have four digits.
bool valid(const DateTime& d) {
    if (d.year < 1000 || d.year > 9999) return false;
    if (!is_calendar_date(d.year, d.month, d.day)) return false;
    if (d.hour > 23 || d.minute > 59 || d.second > 59) return false;
    if (d.utc_offset_minutes && std::abs(*d.utc_offset_minutes) >= 24 * 60) return false;
    return true;
}

// "HH:MM[:SS[.fraction]]" after a "T" or blanks; the position is unchanged when absent.
bool read_time(Cursor& c, DateTime& d) {
    size_t start = c.pos();
    if (!c.eat('T') && !c.eat('t')) {
        c.eat(',');
        if (c.skip_spaces() == 0 && c.pos() == start) return false;
        c.eat_word("at ");
    }
    auto h = c.number(1, 2);
    if (!h || !c.eat(':')) {
        c.reset(start);
        return false;
    }
    auto m = c.number(2, 2);
    if (!m) {
        c.reset(start);
        return false;
    }
    // Ranges are not checked here; valid rejects e.g. 25:61 later.
    d.hour = *h;
    d.minute = *m;
    size_t before_seconds = c.pos();
    if (c.eat(':')) {
        if (auto s = c.number(2, 2)) {
            d.second = *s;
            size_t before_fraction = c.pos();
            // Only the first six fraction digits are kept, though all are read. The value is
            // scaled to microseconds: ".5" gives 500000 and ".1234567" gives 123456.
            if (c.eat_any(".,") && is_digit(c.peek())) {
                int micro = 0;
                int digits = 0;
                while (is_digit(c.peek())) {
                    char ch = c.peek();
                    c.reset(c.pos() + 1);
                    if (digits < 6) micro = micro * 10 + (ch - '0');
                    ++digits;
                }
                for (int k = digits; k < 6; ++k) micro *= 10;
                d.microsecond = micro;
            } else {
                c.reset(before_fraction);
            }
        } else {
            c.reset(before_seconds);
        }
    }
    return true;
}

// "+HH:MM", "+HHMM", "+HH" after the time (a blank before it is allowed).
std::optional<int> read_numeric_offset(Cursor& c) {
    size_t start = c.pos();
    c.skip_spaces();
    int sign = 0;
    if (c.eat('+'))
        sign = 1;
    else if (c.eat('-'))
        sign = -1;
    if (sign == 0) {
        c.reset(start);
        return std::nullopt;
    }
    // The four-digit form is tried first: "+0530" gives 5*60+30 = 330. For "+05:30", number(4,4)
    // stops at the colon and fails, so the hours-then-minutes path below also gives 330, and "+5"
    // gives 300.
    if (auto hhmm = c.number(4, 4)) return sign * (*hhmm / 100 * 60 + *hhmm % 100);  // +0530
    auto h = c.number(1, 2);
    if (!h) {
        c.reset(start);
        return std::nullopt;
    }
    int minutes = 0;
    size_t after_hours = c.pos();
    c.eat(':');
    if (auto m = c.number(2, 2)) {
        minutes = *m;
    } else {
        c.reset(after_hours);
    }
    return sign * (*h * 60 + minutes);
}

// A zone after the time: "Z", a numeric offset, "UTC"/"GMT" with an optional offset,
// a known abbreviation, any of them in parentheses. Unknown words are left unread.
void read_zone(Cursor& c, DateTime& d) {
    size_t start = c.pos();
    if (c.eat('Z') || c.eat('z')) {
        // A "Z" followed by a letter is not a zone marker. The position goes back so the word can
        // be looked up as a name.
        if (!is_alpha(c.peek())) {
            d.utc_offset_minutes = 0;
            return;
        }
        c.reset(start);
    }
    if (auto off = read_numeric_offset(c)) {
        d.utc_offset_minutes = *off;
        return;
    }
    c.skip_spaces();
    bool paren = c.eat('(');
    std::string_view word = c.letters();
    for (const ZoneName& z : ZONE_NAMES) {
        if (!word.empty() && word == z.name) {
            int offset = z.offset;
            // A zone named with offset 0 (UTC, GMT, WET, …) may carry its own numeric offset,
            // which replaces the 0: "GMT+2" gives 120. "Z" gets none, because it is only reached
            // here in a form like "(Z)".
            if (z.offset == 0 && word != "Z") {
                if (auto extra = read_numeric_offset(c)) offset = *extra;
            }
            // An opening parenthesis without its closing one abandons the zone, and the position
            // goes back to start.
            if (paren && !c.eat(')')) break;
            d.utc_offset_minutes = offset;
            return;
        }
    }
    c.reset(start);
}

// What may follow a date: nothing, or a separate remark.
bool clean_end(const Cursor& c) {
    if (c.done()) return true;
    char next = c.peek();
    return next == ' ' || next == '\t' || next == '(' || next == ',' || next == ';' ||
           next == '#' || next == '[';
}

// Time, zone and the end check shared by the numeric and month-name forms.
std::optional<DateTime> finish(Cursor& c, DateTime d) {
    // The zone is read only when a time was found, so "20230131093000Z" fails the end check on the
    // "Z".
    if (read_time(c, d)) read_zone(c, d);
    if (!clean_end(c) || !valid(d)) return std::nullopt;
    return d;
}

// 2023-01-31, 2023.01.31, 2023/01/31 (one separator throughout), 2023. 01. 31.
std::optional<DateTime> year_first(Cursor& c) {
    auto year = c.number(4, 4);
    if (!year) return std::nullopt;
    char sep = c.peek();
    if (sep != '-' && sep != '.' && sep != '/') return std::nullopt;
    c.eat(sep);
    const bool spaced = c.skip_spaces() > 0;  // "1999. 08. 23."
    auto month = c.number(1, 2);
    if (!month || !c.eat(sep)) return std::nullopt;
    if (spaced) c.skip_spaces();
    auto day = c.number(1, 2);
    if (!day) return std::nullopt;
    if (spaced) c.eat(sep);
    DateTime d;
    d.year = *year;
    d.month = *month;
    d.day = *day;
    return finish(c, d);
}

// 20230131 or 20230131093000.
std::optional<DateTime> compact_digits(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && is_digit(text[n])) ++n;
    if (n != 8 && n != 14) return std::nullopt;
    auto num = [&](size_t at, size_t len) {
        int v = 0;
        for (size_t k = at; k < at + len; ++k) v = v * 10 + (text[k] - '0');
        return v;
    };
    DateTime d;
    d.year = num(0, 4);
    d.month = num(4, 2);
    d.day = num(6, 2);
    if (n == 14) {
        d.hour = num(8, 2);
        d.minute = num(10, 2);
        d.second = num(12, 2);
    }
    // Reading resumes after the digits, so a separate time such as "20230131 09:30" is still read
    // by finish.
    Cursor c(text);
    c.reset(n);
    return finish(c, d);
}

// 31-01-2023, 31.01.2023, 31/01/2023, 30.6.2006; month first only when the first
// number cannot be a month day-first reading allows (03/28/2013).
std::optional<DateTime> day_first(Cursor& c) {
    auto first = c.number(1, 2);
    if (!first) return std::nullopt;
    char sep = c.peek();
    if (sep != '-' && sep != '.' && sep != '/') return std::nullopt;
    c.eat(sep);
    auto second = c.number(1, 2);
    if (!second || !c.eat(sep)) return std::nullopt;
    auto year = c.number(4, 4);
    if (!year) return std::nullopt;
    DateTime d;
    d.year = *year;
    d.day = *first;
    d.month = *second;
    // The first number is read as the day unless that gives a month over 12 and swapping fixes it.
    // "03/28/2013" gives March 28, "28/03/2013" stays as it is, and "13/14/2013" stays and fails
    // valid.
    if (d.month > 12 && d.day <= 12) std::swap(d.day, d.month);
    return finish(c, d);
}

// 31-Jan-2023, 31 Jan 2023, 02nd August 2000, 13-MAY-2009.
std::optional<DateTime> day_month_name(Cursor& c) {
    auto day = c.number(1, 2);
    if (!day) return std::nullopt;
    // An optional ordinal suffix, in any case, is consumed after the day.
    c.eat_word("st") || c.eat_word("nd") || c.eat_word("rd") || c.eat_word("th");
    if (!c.eat_any("- /.")) return std::nullopt;
    c.skip_spaces();
    // Any prefix of three or more letters names the month ("Sept", "AUG"). The dot that may follow
    // lets "Jan." pass, and a comma may come before the year: "31 Jan, 2023".
    int month = month_from_name(c.letters());
    if (month == 0) return std::nullopt;
    c.eat('.');
    if (!c.eat_any("- /.,")) return std::nullopt;
    c.skip_spaces();
    auto year = c.number(4, 4);
    if (!year) return std::nullopt;
    DateTime d;
    d.year = *year;
    d.month = month;
    d.day = *day;
    return finish(c, d);
}

// Jan 31 2023, January 31, 2023, Jan 31 09:42:42 [GMT] 2004 (the C library's form).
std::optional<DateTime> month_name_first(Cursor& c) {
    int month = month_from_name(c.letters());
    if (month == 0) return std::nullopt;
    c.eat('.');
    // At least one blank or a hyphen must separate the month name from the day.
    if (c.skip_spaces() == 0 && !c.eat('-')) return std::nullopt;
    auto day = c.number(1, 2);
    if (!day) return std::nullopt;
    c.eat_word("st") || c.eat_word("nd") || c.eat_word("rd") || c.eat_word("th");
    c.eat(',');
    DateTime d;
    d.month = month;
    d.day = *day;
    size_t before_year = c.pos();
    c.skip_spaces();
    if (auto year = c.number(4, 4)) {
        d.year = *year;
        return finish(c, d);
    }
    c.reset(before_year);
    if (!read_time(c, d)) return std::nullopt;
    read_zone(c, d);
    c.skip_spaces();
    auto year = c.number(4, 4);
    if (!year) return std::nullopt;
    d.year = *year;
    if (!clean_end(c) || !valid(d)) return std::nullopt;
    return d;
}

// ---- One form, the whole text ------------------------------------------------------

// %b: the first three letters of a month name.
std::optional<int> month_abbreviation(Cursor& c) {
    // Only three characters are taken, so the rest of a full month name stays in the text and
    // fails the next literal or the final end check.
    const std::string_view word = c.rest().substr(0, 3);
    if (word.size() < 3) return std::nullopt;
    for (size_t m = 0; m < MONTHS.size(); ++m) {
        if (iequals(word, MONTHS[m].substr(0, 3))) {
            c.reset(c.pos() + 3);
            return static_cast<int>(m) + 1;
        }
    }
    return std::nullopt;
}

// %z: "Z", or +HH[:]MM with an optional [:]SS; in seconds.
std::optional<long> offset_seconds(Cursor& c) {
    if (c.eat('Z')) return 0L;
    if (c.peek() != '+' && c.peek() != '-') return std::nullopt;
    const long sign = c.peek() == '-' ? -1 : 1;
    c.reset(c.pos() + 1);
    auto hh = c.digits(2, 2);
    if (!hh) return std::nullopt;
    c.eat(':');
    auto mm = c.digits(2, 2);
    if (!mm || *mm > 59) return std::nullopt;
    long seconds = 0;
    size_t mark = c.pos();
    c.eat(':');
    if (auto ss = c.digits(2, 2); ss && *ss <= 59) {
        seconds = *ss;
    } else {
        c.reset(mark);
    }
    if (*hh > 23) return std::nullopt;
    return sign * (*hh * 3600L + *mm * 60L + seconds);
}

// %f: "." and one to six digits, in microseconds; nothing gives 0.
std::optional<long> fraction_micros(Cursor& c) {
    // A missing fraction gives 0 without reading anything. A seventh digit is left unread, so
    // read_format then fails at its final end check.
    if (!c.eat('.')) return 0L;
    size_t start = c.pos();
    auto f = c.digits(1, 6);
    if (!f) return std::nullopt;
    long micros = *f;
    for (size_t n = c.pos() - start; n < 6; ++n) micros *= 10;
    return micros;
}

}  // namespace

// Century years are leap years only when divisible by 400: 1900 is not, 2000 is.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12 for the table index. is_calendar_date checks this before it calls here.
    return month == 2 && is_leap_year(year) ? 29 : DAYS[static_cast<size_t>(month - 1)];
}

bool is_calendar_date(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// 0 means no month matched. A word longer than the full name, such as "Marchx", does not match.
int month_from_name(std::string_view word) {
    if (word.size() < 3) return 0;
    for (size_t m = 0; m < MONTHS.size(); ++m) {
        std::string_view full = MONTHS[m];
        if (word.size() <= full.size() && iequals(word, full.substr(0, word.size()))) {
            return static_cast<int>(m) + 1;
        }
    }
    return 0;
}

std::optional<DateTime> read_date(std::string_view text) {
    text = strings::strip(text);
    if (text.empty()) return std::nullopt;

    if (is_digit(text[0])) {
        if (auto d = compact_digits(text)) return d;
        using Reader = std::optional<DateTime> (*)(Cursor&);
        // Each reader starts on a new Cursor at position 0, so a failed attempt leaves no partial
        // position behind. The first reader that succeeds wins.
        for (Reader reader : {Reader{&year_first}, Reader{&day_first}, Reader{&day_month_name}}) {
            Cursor c(text);
            if (auto d = reader(c)) return d;
        }
        return std::nullopt;
    }

    // A leading weekday ("Mon", "Wed,") is skipped.
    Cursor c(text);
    // A weekday must be followed by an optional comma and at least one blank, so "Mon,31 Jan 2023"
    // is rejected. Otherwise the position goes back to 0, because letters() moved past the word.
    if (is_weekday(c.letters())) {
        c.eat(',');
        if (c.skip_spaces() == 0) return std::nullopt;
    } else {
        c.reset(0);
    }
    size_t start = c.pos();
    // After the weekday a digit leads to the day-first name form, and anything else to the
    // month-first forms, e.g. "Tue Jan 31 09:42:42 2004".
    if (is_digit(c.peek())) return day_month_name(c);
    c.reset(start);
    return month_name_first(c);
}

// In the format, a space needs one or more whitespace characters, and any other literal character
// is matched case-insensitively. "%2" before a code requires at least two digits, and an unknown
// code fails the match.
std::optional<Fields> read_format(std::string_view format, std::string_view text) {
    Cursor r(text);
    Fields f;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == ' ') {
            if (!r.blanks()) return std::nullopt;
            continue;
        }
        if (c != '%') {
            if (!r.eat_word(format.substr(i, 1))) return std::nullopt;
            continue;
        }
        char code = format[++i];
        size_t min_digits = 1;
        if (code == '2') {
            min_digits = 2;
            code = format[++i];
        }
        // The numeric fields: where they go, how many digits, the largest value.
        int* field = nullptr;
        size_t max_digits = 2;
        // Month and day keep this cap, so only their two digits limit them here (up to 99).
        int largest = 9999;
        switch (code) {
            case 'Y':
                field = &f.year;
                min_digits = max_digits = 4;
                break;
            case 'm':
                field = &f.month;
                break;
            case 'd':
                field = &f.day;
                break;
            case 'H':
                field = &f.hour;
                largest = 23;
                break;
            case 'M':
                field = &f.minute;
                largest = 59;
                break;
            case 'S':
                field = &f.second;
                largest = 59;
                break;
            default:
                break;
        }
        if (field) {
            auto v = r.digits(min_digits, max_digits);
            if (!v || *v > largest) return std::nullopt;
            *field = *v;
            continue;
        }
        std::optional<int> v;
        switch (code) {
            case 'b':
                if (!(v = month_abbreviation(r))) return std::nullopt;
                f.month = *v;
                break;
            // With "%o" an offset is read only when text remains, so a missing offset at the end
            // is allowed.
            case 'o':  // an offset only when there is more text
                if (r.done()) break;
                [[fallthrough]];
            case 'z': {
                auto o = offset_seconds(r);
                if (!o) return std::nullopt;
                f.offset_seconds = *o;
                break;
            }
            case 'f': {
                auto micros = fraction_micros(r);
                if (!micros) return std::nullopt;
                f.micros = *micros;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    // Leftover text, even trailing blanks, fails the match.
    if (!r.done()) return std::nullopt;
    return f;
}

}  // namespace domain_quorvel::dates
