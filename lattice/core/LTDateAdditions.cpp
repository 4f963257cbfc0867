#include "lattice/core/LTDateAdditions.h"

#include "lattice/core/LTCoreFunctions.h"
#include "platform/foundation/Clock.h"

#include <cmath>
#include <map>
#include <mutex>

namespace zd {

namespace {

// Making a formatter means looking up its format and locale; screens format
// whole lists of dates, so each format's formatter is made once.
std::string formatWith(std::string_view format, Date date) {
    static std::mutex mutex;
    static std::map<std::string, DateFormatter, std::less<>> formatters;
    std::lock_guard lock(mutex);
    auto found = formatters.find(format);
    if (found == formatters.end())
        found = formatters.emplace(std::string(format), DateFormatter(LTLocalizedString(format), LTCurrentLocale()))
                    .first;
    return found->second.stringFromDate(date);
}

// Seconds between the date and now, cut to whole seconds, either way.
long long distanceFromNow(Date date) {
    double seconds = std::trunc(date.seconds - Clock::now().seconds);
    if (std::isnan(seconds)) return 0;
    seconds = std::fabs(seconds);
    return seconds >= 9e18 ? static_cast<long long>(9e18) : static_cast<long long>(seconds);
}

// A localised text with its "%d" replaced by the number.
std::string withCount(std::string_view key, long long count) {
    std::string text = LTLocalizedString(key);
    size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
    return text;
}

} // namespace

Date dateWithToday() { return DateFormatter::startOfDay(Clock::now()); }

Date dateAtMidnight(Date date) { return DateFormatter::startOfDay(date); }

std::string formatTime(Date date) { return formatWith("h:mm a", date); }

// The calendar year ("yyyy"): the week-based year ("YYYY") would name the
// next year in the last days of December.
std::string formatDate(Date date) { return formatWith("EEEE, LLLL d, yyyy", date); }

std::string formatMonth(Date date) { return formatWith("MMMM", date); }

std::string formatYear(Date date) { return formatWith("yyyy", date); }

std::string formatShortTime(Date date) {
    long long distance = distanceFromNow(date);
    if (distance < 86400) return formatTime(date);
    if (distance < 432000) return formatWith("EEEE", date);
    return formatWith("M/d/yy", date);
}

std::string formatDateTime(Date date) {
    long long distance = distanceFromNow(date);
    if (distance < 86400) return formatTime(date);
    if (distance < 432000) return formatWith("EEE h:mm a", date);
    return formatWith("MMM d h:mm a", date);
}

std::string formatRelativeTime(Date date) {
    long long d = distanceFromNow(date);
    if (d < 2) return LTLocalizedString("just a moment ago");
    if (d < 60) return withCount("%d seconds ago", d);
    if (d < 120) return LTLocalizedString("about a minute ago");
    if (d < 3600) return withCount("%d minutes ago", d / 60);
    if (d < 5400) return LTLocalizedString("about an hour ago");
    if (d < 86400) return withCount("%d hours ago", (d + 1800) / 3600);
    return formatDateTime(date);
}

std::string formatShortRelativeTime(Date date) {
    long long d = distanceFromNow(date);
    if (d < 60) return LTLocalizedString("<1m");
    if (d < 3600) return withCount("%dm", d / 60);
    if (d < 86400) return withCount("%dh", (d + 1800) / 3600);
    if (d < 604800) return withCount("%dd", (d + 43200) / 86400);
    return formatShortTime(date);
}

std::string formatDay(Date date, DateFormatter::Day today, DateFormatter::Day yesterday) {
    DateFormatter::Day day = DateFormatter::dayOf(date);
    if (day == today) return LTLocalizedString("Today");
    if (day == yesterday) return LTLocalizedString("Yesterday");
    return formatWith("MMMM d", date);
}

} // namespace zd
