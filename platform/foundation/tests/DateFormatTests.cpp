/*
 * Checks how dates, held as seconds since 1970 in UTC, are written to and read from the RFC 1123
 * and ISO 8601 text forms, and how the clock can be held still for tests. Writing always yields
 * text, even for absurd dates, whereas parsing gives an empty optional for text it refuses.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zd;

TEST(DateFormat, WritesRfc1123AndIso8601InUtc) {
    EXPECT_EQ(DateFormat::rfc1123(Date{784111777}), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(DateFormat::rfc1123(Date{0}), "Thu, 01 Jan 1970 00:00:00 GMT");
    // One second before 1970 has to roll back to the previous day and year.
    EXPECT_EQ(DateFormat::rfc1123(Date{-1}), "Wed, 31 Dec 1969 23:59:59 GMT");
    EXPECT_EQ(DateFormat::rfc1123(Date{951782400}), "Tue, 29 Feb 2000 00:00:00 GMT");
    // The fraction is dropped unless the second argument asks for it; then .25 is written as three
    // digits, .250.
    EXPECT_EQ(DateFormat::iso8601(Date{784111777.25}), "1994-11-06T08:49:37Z");
    EXPECT_EQ(DateFormat::iso8601(Date{784111777.25}, true), "1994-11-06T08:49:37.250Z");
}

TEST(DateFormat, DatesBeyondTheCalendarAreWrittenAtItsEnds) {
    // Dates come from stored files and server replies; absurd ones must
    // still give well-formed text.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DateFormat::rfc1123(Date{1e300}), "Fri, 31 Dec 9999 23:59:59 GMT");
    EXPECT_EQ(DateFormat::rfc1123(Date{inf}), "Fri, 31 Dec 9999 23:59:59 GMT");
    EXPECT_EQ(DateFormat::rfc1123(Date{-1e300}), "Mon, 01 Jan 0001 00:00:00 GMT");
    EXPECT_EQ(DateFormat::iso8601(Date{-inf}, true), "0001-01-01T00:00:00.000Z");
    // NaN lies beyond neither end of the calendar, so it is written as the zero date.
    EXPECT_EQ(DateFormat::iso8601(Date{std::numeric_limits<double>::quiet_NaN()}, true), "1970-01-01T00:00:00.000Z");
}

TEST(DateFormat, ReadsTheFormsServersSend) {
    struct Case {
        const char* text;
        // Empty when the text has to be refused.
        std::optional<double> seconds;
    };
    // Seconds may be left out and count as zero: 784111777 less 37 is 784111740. An offset is
    // subtracted, so 09:49:37 +0100 is 08:49:37 UTC. A missing zone is refused here.
    const Case rfc[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"06 Nov 1994 08:49 GMT", 784111740},
        {"Sun, 06 Nov 1994 08:49 GMT", 784111740},
        {"sun, 6 nov 1994 08:49:37 UTC", 784111777},
        {"Sun, 06 Nov 1994 09:49:37 +0100", 784111777},
        {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:49:37 GMT", std::nullopt},
        {"Funday, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : rfc) {
        SCOPED_TRACE(c.text);
        auto date = DateFormat::parseRFC1123(c.text);
        // Has to agree before the values are compared, since a refused row has no seconds to
        // dereference.
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            EXPECT_EQ(date->seconds, *c.seconds);
        }
    }
    // Unlike the form above, a missing zone reads as UTC. A date alone means midnight, 31777
    // seconds before 08:49:37.
    const Case iso[] = {
        {"1994-11-06T08:49:37Z", 784111777},
        {"1994-11-06T09:49:37+01:00", 784111777},
        {"1994-11-06T08:49:37.5Z", 784111777.5},
        {"1994-11-06", 784080000},
        {"1994-11-06T08:49:37", 784111777},
        {"1994-13-06T08:49:37Z", std::nullopt},
        {"1994-11-06T08:49:37Zjunk", std::nullopt},
    };
    for (const Case& c : iso) {
        SCOPED_TRACE(c.text);
        auto date = DateFormat::parseISO8601(c.text);
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            EXPECT_DOUBLE_EQ(date->seconds, *c.seconds);
        }
    }
}

TEST(Clock, TestsCanFixAndAdvanceTheTime) {
    Clock::setFixedNow(Date{1000});
    EXPECT_EQ(Clock::now(), Date{1000});
    Clock::advance(60);
    EXPECT_EQ(Clock::now(), Date{1060});
    // An empty value hands the clock back to real time, so the fixed time does not reach later
    // tests in the process.
    Clock::setFixedNow(std::nullopt);
    EXPECT_GT(Clock::now().seconds, 1.6e9);
}
