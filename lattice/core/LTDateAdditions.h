// The date texts people read in lists and headers: times, dates, "5 minutes
// ago" in a long and a short form, "Today" and "Yesterday".
//
// Texts that depend on how long ago a date was measure the distance from
// Clock::now() in whole seconds, in either direction: a date ten minutes
// ahead reads like one ten minutes back. Each date format is itself a
// localised text (so a translation may change it) and its formatter is made
// once, with the locale of that moment, and kept.
#pragma once

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Value.h"

#include <string>

namespace zd {

// Local midnight at the start of today, and of the date's day.
Date dateWithToday();
Date dateAtMidnight(Date date);

std::string formatTime(Date date);      // "2:05 PM"
std::string formatDate(Date date);      // "Monday, December 30, 2024"
std::string formatMonth(Date date);     // "December"
std::string formatYear(Date date);      // "2024"

// The time within a day, else the week day within five days, else "12/30/24".
std::string formatShortTime(Date date);
// The time within a day, else "Mon 2:05 PM" within five days, else
// "Dec 30 2:05 PM".
std::string formatDateTime(Date date);
// "just a moment ago", "%d seconds ago" ... "%d hours ago", then
// formatDateTime.
std::string formatRelativeTime(Date date);
// "<1m", "%dm", "%dh", "%dd", then formatShortTime.
std::string formatShortRelativeTime(Date date);

// "Today" or "Yesterday" when the date falls on one of those days, else
// "December 30".
std::string formatDay(Date date, DateFormatter::Day today, DateFormatter::Day yesterday);

} // namespace zd
