/*
 * Writes a date in the process's local time by walking a pattern from left to right.
 * stringFromDate breaks the date into calendar fields once with localTime, copies quoted text and
 * other characters as they stand and passes each run of one letter to appendField. The two
 * midnight helpers start from the same localTime and go back to a Date through midnightOf, so they
 * follow the local calendar and its clock changes rather than fixed spans of 86400 seconds.
 */
#include "platform/foundation/DateFormatter.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zd {

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Years 1 to 9999: a stored date far outside them (or not a number) is
// written at the calendar's ends instead of overflowing the conversion.
constexpr double kEarliest = -62135596800.0; // 0001-01-01 00:00:00 UTC
constexpr double kLatest = 253402300799.0;   // 9999-12-31 23:59:59 UTC

std::tm localTime(Date date) {
    double seconds = std::isnan(date.seconds) ? 0 : std::clamp(date.seconds, kEarliest, kLatest);
    std::time_t time = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

Date midnightOf(std::tm local) {
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Lets mktime work out whether summer time holds at midnight; the flag of the original time
    // can differ on a day the clocks change.
    local.tm_isdst = -1;
    return Date{static_cast<double>(std::mktime(&local))};
}

// width is the least number of digits and leaves out the sign: in width 2, 5 gives "05" and -5
// gives "-05", while 2024 in width 1 stays whole.
void appendNumber(std::string& out, long value, size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

void appendField(std::string& out, char letter, size_t count, const std::tm& t) {
    // Hours 0 and 12 both show as 12, and 13 as 1.
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    switch (letter) {
    case 'y':
        // Only a run of two shortens the year: 2005 is "05" for yy, but "2005" for y and yyyy.
        if (count == 2)
            appendNumber(out, (t.tm_year + 1900) % 100, 2);
        else
            appendNumber(out, t.tm_year + 1900, count);
        return;
    case 'M':
    case 'L':
        if (count >= 4)
            out += kMonths[t.tm_mon];
        else if (count == 3)
            out.append(kMonths[t.tm_mon], 3);
        else
            appendNumber(out, t.tm_mon + 1, count);
        return;
    case 'd': appendNumber(out, t.tm_mday, count); return;
    case 'E':
        if (count >= 4)
            out += kWeekdays[t.tm_wday];
        else
            out.append(kWeekdays[t.tm_wday], 3);
        return;
    case 'h': appendNumber(out, hour12, count); return;
    case 'H': appendNumber(out, t.tm_hour, count); return;
    case 'm': appendNumber(out, t.tm_min, count); return;
    case 's': appendNumber(out, t.tm_sec, count); return;
    case 'a': out += t.tm_hour < 12 ? "AM" : "PM"; return;
    default: out.append(count, letter); return;
    }
}

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

DateFormatter::DateFormatter(std::string pattern, std::string localeIdentifier)
    : pattern_(std::move(pattern)), locale_(std::move(localeIdentifier)) {}

std::string DateFormatter::stringFromDate(Date date) const {
    std::tm local = localTime(date);
    std::string out;
    std::string_view p = pattern_;
    // Each branch below moves i past what it has used.
    for (size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            // Quoted text runs to the next lone quote ("''" inside is a quote).
            for (++i; i < p.size(); ++i) {
                // A quote that is not closed takes the rest of the pattern as text.
                if (p[i] != '\'') {
                    out += p[i];
                } else if (i + 1 < p.size() && p[i + 1] == '\'') {
                    out += '\'';
                    // With the loop's own step this passes both quotes, so 'o''clock' writes
                    // o'clock.
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            continue;
        }
        // Bytes outside ASCII do not count as letters either, so UTF-8 text passes through
        // unchanged.
        if (!isPatternLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        size_t count = 1;
        while (i + count < p.size() && p[i + count] == c) ++count;
        appendField(out, c, count, local);
        i += count;
    }
    return out;
}

DateFormatter::Day DateFormatter::dayOf(Date date) {
    std::tm local = localTime(date);
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

Date DateFormatter::startOfDay(Date date) { return midnightOf(localTime(date)); }

Date DateFormatter::startOfPreviousDay(Date date) {
    std::tm local = localTime(date);
    local.tm_mday -= 1; // mktime carries it into the month and year before
    return midnightOf(local);
}

} // namespace zd
