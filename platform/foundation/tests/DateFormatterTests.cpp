#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NumberFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

using namespace zd;

namespace {

// The texts below are read in UTC; each test case runs in its own process.
class DateFormatterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
};

// 2024-12-30 is a Monday; its week already belongs to 2025.
constexpr double kMonday30December2024At1405 = 1735567500; // 14:05:00 UTC

} // namespace

TEST_F(DateFormatterTest, WritesEachPatternLetter) {
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"h:mm a", "2:05 PM"},
        {"EEEE, LLLL d, yyyy", "Monday, December 30, 2024"},
        {"EEE h:mm a", "Mon 2:05 PM"},
        {"MMM d h:mm a", "Dec 30 2:05 PM"},
        {"M/d/yy", "12/30/24"},
        {"MMMM d", "December 30"},
        {"yyyy-d-M", "2024-30-12"},
        {"HH:mm:ss", "14:05:00"},
        {"dd.MM.y", "30.12.2024"},
        {"'at' h 'o''clock'", "at 2 o'clock"},
        {"h''mm", "2'05"},
        {"d Q", "30 Q"}, // a letter the formatter does not know stays as written
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateFormatter(c.pattern).stringFromDate(Date{kMonday30December2024At1405}), c.text) << c.pattern;
}

TEST_F(DateFormatterTest, MidnightAndNoonReadOnTheTwelveHourClock) {
    DateFormatter formatter("h:mm a");
    EXPECT_EQ(formatter.stringFromDate(Date{1735516800}), "12:00 AM"); // 2024-12-30 00:00
    EXPECT_EQ(formatter.stringFromDate(Date{1735560000}), "12:00 PM"); // 12:00
    EXPECT_EQ(formatter.stringFromDate(Date{1735603199}), "11:59 PM"); // 23:59:59
}

TEST_F(DateFormatterTest, DaysFollowTheLocalCalendar) {
    Date date{kMonday30December2024At1405};
    EXPECT_EQ(DateFormatter::dayOf(date), (DateFormatter::Day{2024, 12, 30}));
    EXPECT_EQ(DateFormatter::startOfDay(date).seconds, 1735516800);
    // The day before the first of January lies in the year before.
    Date newYear{1735689600 + 3600}; // 2025-01-01 01:00
    EXPECT_EQ(DateFormatter::startOfPreviousDay(newYear).seconds, 1735603200);
    EXPECT_EQ(DateFormatter::dayOf(DateFormatter::startOfPreviousDay(newYear)), (DateFormatter::Day{2024, 12, 31}));

    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // 02:00 UTC on the 30th is still the evening of the 29th in New York.
    Date early{1735524000};
    EXPECT_EQ(DateFormatter::dayOf(early), (DateFormatter::Day{2024, 12, 29}));
    EXPECT_EQ(DateFormatter::startOfDay(early).seconds, 1735448400); // 29th 00:00 EST
}

TEST_F(DateFormatterTest, DatesBeyondTheCalendarAreWrittenAtItsEnds) {
    DateFormatter formatter("yyyy-MM-dd HH:mm");
    EXPECT_EQ(formatter.stringFromDate(Date{1e300}), "9999-12-31 23:59");
    EXPECT_EQ(formatter.stringFromDate(Date{-std::numeric_limits<double>::infinity()}), "0001-01-01 00:00");
    EXPECT_EQ(formatter.stringFromDate(Date{std::numeric_limits<double>::quiet_NaN()}), "1970-01-01 00:00");
}

TEST(NumberFormatter, GroupsDigitsInThrees) {
    struct Case {
        std::int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormatter::decimalString(c.value, "en_US"), c.text);
}
