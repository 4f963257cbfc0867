/*
 * Checks the relative, short and calendar date formats against a frozen clock. The fixture sets
 * the zone to UTC and fixes the time before each test, then frees the clock again afterwards;
 * ago() builds dates from that fixed moment. The tables step over both sides of each limit where
 * the wording changes. The last test moves the fixed clock to New Year's Day to separate calendar
 * days from elapsed time.
 */
#include "lattice/core/LTDateAdditions.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace zd;

namespace {

// Monday 30 December 2024, 14:05:00 UTC, read in UTC. Its week already
// counts to 2025, which is what a week-based year would show.
constexpr double kNow = 1735567500;

class DateAdditions : public ::testing::Test {
protected:
    // The C library rereads TZ on tzset(), so the zone has to be set first. Without a fixed zone
    // the expected clock times and week days would depend on the machine.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        Clock::setFixedNow(Date{kNow});
    }
    void TearDown() override { Clock::setFixedNow(std::nullopt); }

    // A negative argument gives a date in the future.
    static Date ago(double seconds) { return Date{kNow - seconds}; }
};

constexpr double kMinute = 60, kHour = 3600, kDay = 86400;

} // namespace

TEST_F(DateAdditions, RelativeTimesAcrossEachBoundary) {
    struct Case {
        double secondsAgo;
        const char* text;
    };
    // Minutes are cut but hours are rounded: 3599 s is 59 minutes, while 5400 s is 1.5 hours and
    // reads as 2, and 86399 s reads as 24 hours. From one day on the week day appears, and from
    // five days the month and day.
    const Case cases[] = {
        {0, "just a moment ago"},
        {1.9, "just a moment ago"}, // cut to whole seconds
        {2, "2 seconds ago"},
        {59, "59 seconds ago"},
        {60, "about a minute ago"},
        {119, "about a minute ago"},
        {120, "2 minutes ago"},
        {3599, "59 minutes ago"},
        {3600, "about an hour ago"},
        {5399, "about an hour ago"},
        {5400, "2 hours ago"},
        {5 * kHour + 29 * kMinute, "5 hours ago"},
        {5 * kHour + 30 * kMinute, "6 hours ago"},
        {86399, "24 hours ago"},
        {kDay, "Sun 2:05 PM"},               // yesterday: the week day and time
        {4 * kDay + 23 * kHour, "Wed 3:05 PM"},
        {5 * kDay, "Dec 25 2:05 PM"},
        {-10 * kMinute, "10 minutes ago"},    // the future reads like the past
        {366 * kDay, "Dec 30 2:05 PM"},       // a (leap) year back: 2023-12-30
    };
    for (const Case& c : cases) EXPECT_EQ(formatRelativeTime(ago(c.secondsAgo)), c.text) << c.secondsAgo;
}

TEST_F(DateAdditions, ShortRelativeTimesAcrossEachBoundary) {
    struct Case {
        double secondsAgo;
        const char* text;
    };
    // Days are rounded here as well, so 6 days 11 hours is "6d" and 6 days 12 hours "7d", the same
    // text a full week would give had the date not taken over at exactly seven days. Elapsed time
    // decides, not the calendar: 23:59:59 on the 29th is still "14h".
    const Case cases[] = {
        {0, "<1m"},
        {59, "<1m"},
        {60, "1m"},
        {3599, "59m"},
        {3600, "1h"},
        {5 * kHour + 29 * kMinute, "5h"},
        {5 * kHour + 30 * kMinute, "6h"},
        {86399, "24h"},
        {kDay, "1d"},
        {6 * kDay + 11 * kHour, "6d"},
        {6 * kDay + 12 * kHour, "7d"},
        {7 * kDay, "12/23/24"},
        {-2 * kHour, "2h"},
        {14 * kHour + 5 * kMinute + 1, "14h"}, // 23:59:59 on the 29th
        {366 * kDay, "12/30/23"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatShortRelativeTime(ago(c.secondsAgo)), c.text) << c.secondsAgo;
}

TEST_F(DateAdditions, ShortTimesAndDateTimesByDistance) {
    struct Case {
        double secondsAgo;
        const char* shortTime;
        const char* dateTime;
    };
    // The first case is 2:05:01 PM on the day before, yet shows a bare time, because the limit is
    // 24 hours and not midnight. One second short of five days still gives the week day.
    const Case cases[] = {
        {23 * kHour + 59 * kMinute + 59, "2:05 PM", "2:05 PM"},
        {kDay, "Sunday", "Sun 2:05 PM"},
        {5 * kDay - 1, "Wednesday", "Wed 2:05 PM"},
        {5 * kDay, "12/25/24", "Dec 25 2:05 PM"},
        {14 * kHour + 5 * kMinute, "12:00 AM", "12:00 AM"}, // midnight today
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatShortTime(ago(c.secondsAgo)), c.shortTime) << c.secondsAgo;
        EXPECT_EQ(formatDateTime(ago(c.secondsAgo)), c.dateTime) << c.secondsAgo;
    }
}

TEST_F(DateAdditions, DatesNameTheCalendarYearAtTheEndOfDecember) {
    EXPECT_EQ(formatDate(Date{kNow}), "Monday, December 30, 2024");
    EXPECT_EQ(formatDate(Date{kNow + kDay}), "Tuesday, December 31, 2024");
    EXPECT_EQ(formatDate(Date{kNow + 2 * kDay}), "Wednesday, January 1, 2025");
    // 1 January 2021 is a Friday whose week still belongs to 2020.
    EXPECT_EQ(formatDate(Date{1609459200}), "Friday, January 1, 2021");
    EXPECT_EQ(formatYear(Date{kNow}), "2024");
    EXPECT_EQ(formatMonth(Date{kNow}), "December");
    EXPECT_EQ(formatTime(Date{kNow}), "2:05 PM");
}

TEST_F(DateAdditions, TodayAndYesterdayByCalendarDay) {
    // Noon plus 2:05 is 50,700 seconds into the day, and 1735567500 - 50700 = 1735516800, midnight
    // of the fixed day.
    EXPECT_EQ(dateWithToday().seconds, 1735516800);
    EXPECT_EQ(dateAtMidnight(ago(3 * kDay)).seconds, 1735516800 - 3 * kDay);

    // Just after midnight on New Year's Day, yesterday lies in the old year.
    Clock::setFixedNow(Date{1735689600 + 60}); // 2025-01-01 00:01
    DateFormatter::Day today = DateFormatter::dayOf(Clock::now());
    // One minute into 2025 the previous day is 31 December 2024, so stepping back has to cross the
    // month and the year together.
    DateFormatter::Day yesterday = DateFormatter::dayOf(DateFormatter::startOfPreviousDay(Clock::now()));
    EXPECT_EQ(formatDay(Date{1735689600 + 30}, today, yesterday), "Today");
    // This is 23:59:30 on 31 December, only 90 seconds before the fixed time, but the calendar day
    // has changed.
    EXPECT_EQ(formatDay(Date{1735689600 - 30}, today, yesterday), "Yesterday");
    EXPECT_EQ(formatDay(Date{1735689600 - kDay - 30}, today, yesterday), "December 30");
    // Same day and month a year earlier is neither.
    EXPECT_EQ(formatDay(Date{1735689600 - 366 * kDay + 30}, today, yesterday), "January 1");
}
