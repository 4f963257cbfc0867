/*
 * Converts between seconds since 1970 and two fixed text forms, in UTC and without the C library's
 * calendar or locale. Writing goes through civilFrom, which splits the seconds into calendar
 * fields for format(). Reading runs a Scanner once over the text, checks the fields with validDay,
 * gets a day number from daysFromCivil and takes off the zone offset. Both readers return nullopt
 * for text that does not fit, including anything left over after the date.
 */
#include "platform/foundation/DateFormat.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include <strings.h>

namespace zd {

namespace {

constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a proleptic Gregorian date (valid for all years).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // thus belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe stays within 0 to 399: year -1 gives era -1
    // and yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here, and (153 * month + 2) / 5 gives the days before a month: 0 for March,
    // 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and
    // 1970-01-01. For 1970-01-01 itself era is 4 and doe 135080, so 584388 + 135080 - 719468 gives
    // 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Fields in UTC; month and day count from 1, but weekday from 0 for Sunday, so that it indexes
// weekdays directly.
struct Civil {
    std::int64_t year;
    unsigned month, day, hour, minute, second, millisecond, weekday;
};

Civil civilFrom(Date date) {
    // Written dates stay within years 1 to 9999 (the four digits both forms
    // carry); beyond them the conversions below would overflow.
    constexpr double first = -62135596800.0, last = 253402300799.999;
    // clamp would pass a NaN through, and turning that into an integer is undefined, so it becomes
    // 1970-01-01.
    const double clamped = std::isnan(date.seconds) ? 0 : std::clamp(date.seconds, first, last);
    // Rounding down keeps the fraction positive before 1970: -0.5 becomes second -1 and 500
    // milliseconds, 23:59:59.500 on 1969-12-31.
    double whole = std::floor(clamped);
    auto millis = static_cast<unsigned>(std::floor((clamped - whole) * 1000));
    auto seconds = static_cast<std::int64_t>(whole);
    // Integer division truncates towards zero, so negative seconds are rounded down by hand: -1
    // gives day -1 and rest 86399.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t rest = seconds - days * 86400;
    Civil c{};
    c.hour = static_cast<unsigned>(rest / 3600);
    c.minute = static_cast<unsigned>(rest % 3600 / 60);
    c.second = static_cast<unsigned>(rest % 60);
    // For a tiny negative date the subtraction above can round to exactly 1, making millis 1000.
    c.millisecond = std::min(millis, 999u);
    // The remainder can be as low as -6; 11 is Thursday's 4 plus 7, which keeps the sum positive.
    // Day -1 gives 10 % 7 = 3, a Wednesday.
    c.weekday = static_cast<unsigned>((days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    // Inverse of daysFromCivil.
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far, so that dividing by 365 gives the year: doe 135080
    // becomes 134991, year 369 of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    c.day = doy - (153 * mp + 2) / 5 + 1;
    c.month = mp < 10 ? mp + 3 : mp - 9;
    c.year = static_cast<std::int64_t>(yoe) + era * 400 + (c.month <= 2);
    return c;
}

bool validDay(std::int64_t year, unsigned month, unsigned day) {
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes lengths.
    if (month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A small cursor over the text being read.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    // The zero at the end matches none of the characters callers look for, so they need no length
    // check of their own.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool literal(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    void spaces() {
        while (peek() == ' ') ++pos_;
    }
    // Exactly `count` digits, or between min and max when given.
    std::optional<unsigned> digits(size_t minCount, size_t maxCount) {
        // A longer run is cut at maxCount and the rest left unread; a shorter one yields nullopt
        // but stays consumed. Callers ask for at most four digits, so value cannot overflow.
        size_t start = pos_;
        unsigned value = 0;
        while (pos_ < text_.size() && pos_ - start < maxCount && text_[pos_] >= '0' && text_[pos_] <= '9')
            value = value * 10 + static_cast<unsigned>(text_[pos_++] - '0');
        if (pos_ - start < minCount) return std::nullopt;
        return value;
    }
    std::string_view word() {
        size_t start = pos_;
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    size_t position() const { return pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // Views need not end in a zero; comparing the sizes first keeps strncasecmp within both.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// "+hhmm", "-hh:mm", "Z"; the offset east of UTC in seconds.
std::optional<int> zoneOffset(Scanner& in, bool allowColon) {
    if (in.literal('Z') || in.literal('z')) return 0;
    int sign = in.literal('+') ? 1 : in.literal('-') ? -1 : 0;
    if (!sign) return std::nullopt;
    // Both pairs of digits are required: "+0530" gives 19800 and "-08:00", where a colon is
    // allowed, -28800.
    auto hours = in.digits(2, 2);
    if (allowColon) in.literal(':');
    auto minutes = in.digits(2, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * static_cast<int>(*hours * 3600 + *minutes * 60);
}

} // namespace

std::string DateFormat::rfc1123(Date date) {
    Civil c = civilFrom(date);
    return format("%s, %02u %s %04lld %02u:%02u:%02u GMT", weekdays[c.weekday], c.day, months[c.month - 1],
                  static_cast<long long>(c.year), c.hour, c.minute, c.second);
}

std::optional<Date> DateFormat::parseRFC1123(std::string_view text) {
    Scanner in(text);
    in.spaces();
    if (text.find(',') != std::string_view::npos) {
        // The week day is not checked against the date, as servers get it wrong.
        std::string_view day = in.word();
        bool known = false;
        for (const char* name : weekdays) known = known || equalsIgnoringCase(day, name);
        if (!known || !in.literal(',')) return std::nullopt;
        in.spaces();
    }
    auto day = in.digits(1, 2);
    in.spaces();
    std::string_view monthName = in.word();
    in.spaces();
    auto year = in.digits(4, 4);
    in.spaces();
    auto hour = in.digits(2, 2);
    std::optional<unsigned> minute;
    if (in.literal(':')) minute = in.digits(2, 2);
    // Missing seconds count as 0, but a colon without two digits after it empties the value, and
    // the check below refuses the text.
    std::optional<unsigned> second = 0u;
    if (in.literal(':')) second = in.digits(2, 2);
    in.spaces();
    if (!day || !year || !hour || !minute || !second) return std::nullopt;
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (equalsIgnoringCase(monthName, months[i])) month = i + 1;
    // An unknown month name has left month at 0. Second 60, a leap second, is let in and later
    // counted as 59.
    if (!month || !validDay(*year, month, *day) || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;

    int offset = 0;
    if (in.peek() == '+' || in.peek() == '-') {
        auto zone = zoneOffset(in, false);
        if (!zone) return std::nullopt;
        offset = *zone;
    } else {
        std::string_view zone = in.word();
        if (!equalsIgnoringCase(zone, "GMT") && !equalsIgnoringCase(zone, "UTC") && !equalsIgnoringCase(zone, "UT") &&
            !(zone.size() == 1 && (zone[0] == 'Z' || zone[0] == 'z')))
            return std::nullopt;
    }
    in.spaces();
    if (!in.atEnd()) return std::nullopt;
    std::int64_t days = daysFromCivil(*year, month, *day);
    // The offset is east of UTC and so is taken off: 08:49:37 +0100 is 07:49:37 UTC.
    return Date{static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + std::min(*second, 59u) - offset)};
}

std::string DateFormat::iso8601(Date date, bool milliseconds) {
    Civil c = civilFrom(date);
    if (milliseconds)
        return format("%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ", static_cast<long long>(c.year), c.month, c.day, c.hour,
                      c.minute, c.second, c.millisecond);
    return format("%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(c.year), c.month, c.day, c.hour,
                  c.minute, c.second);
}

std::optional<Date> DateFormat::parseISO8601(std::string_view text) {
    Scanner in(text);
    auto year = in.digits(4, 4);
    if (!year || !in.literal('-')) return std::nullopt;
    auto month = in.digits(2, 2);
    if (!month || !in.literal('-')) return std::nullopt;
    auto day = in.digits(2, 2);
    if (!day || !validDay(*year, *month, *day)) return std::nullopt;
    double seconds = static_cast<double>(daysFromCivil(*year, *month, *day) * 86400);
    if (in.atEnd()) return Date{seconds};
    if (!in.literal('T') && !in.literal('t') && !in.literal(' ')) return std::nullopt;
    auto hour = in.digits(2, 2);
    // Stays empty when the hour or its colon is missing, so an hour alone is refused.
    std::optional<unsigned> minute;
    if (hour && in.literal(':')) minute = in.digits(2, 2);
    std::optional<unsigned> second = 0u;
    if (in.literal(':')) second = in.digits(2, 2);
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    double fraction = 0;
    if (in.literal('.') || in.literal(',')) {
        size_t start = in.position();
        double scale = 0.1;
        while (in.peek() >= '0' && in.peek() <= '9') {
            // Each digit weighs a tenth of the one before, with no limit on their number: ".25"
            // adds 0.2 and 0.05.
            fraction += (in.peek() - '0') * scale;
            scale /= 10;
            in.literal(in.peek());
        }
        if (in.position() == start) return std::nullopt;
    }
    // A time without a zone is taken as UTC.
    int offset = 0;
    if (!in.atEnd()) {
        auto zone = zoneOffset(in, true);
        if (!zone) return std::nullopt;
        offset = *zone;
    }
    if (!in.atEnd()) return std::nullopt;
    return Date{seconds + *hour * 3600 + *minute * 60 + std::min(*second, 59u) + fraction - offset};
}

} // namespace zd
