// DateFormatter: user-facing date texts from a pattern, in local time.
//
// Patterns follow the usual date-pattern letters: y (year; "yy" the last two
// digits), M and L (month: 1, 01, Jan, January), d, E (Mon, Monday), h and H
// (12- and 24-hour), m, s, a (AM, PM), with text in single quotes and "''"
// for a quote. Letters the formatter does not know are written as they
// stand. Names are English, as the application's texts are. The time zone is
// the process's local one (TZ). A formatter is a small value: make it once
// per pattern and keep it, as screens format many dates with the same one.
#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace zd {

class DateFormatter {
public:
    // The calendar day a date falls on, in local time.
    struct Day {
        int year = 0;
        int month = 0; // 1-12
        int day = 0;   // 1-31
        friend bool operator==(const Day&, const Day&) = default;
    };

    DateFormatter(std::string pattern, std::string localeIdentifier = {});

    const std::string& pattern() const { return pattern_; }
    const std::string& localeIdentifier() const { return locale_; }

    std::string stringFromDate(Date date) const;

    static Day dayOf(Date date);
    // Local midnight at the start of the date's day.
    static Date startOfDay(Date date);
    // Local midnight of the day before the date's day.
    static Date startOfPreviousDay(Date date);

private:
    std::string pattern_;
    std::string locale_;
};

} // namespace zd
