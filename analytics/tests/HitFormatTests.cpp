/*
 * Pins down the exact text of the hits, character by character, including the order of their
 * parameters. The fixture fixes the clock, screen, locale and account, and stored() fills in the
 * random number, visitor and times, so nothing in the result varies between runs. The tests pass
 * such events through the hit builder and compare whole strings or single projects. The last ones
 * exercise the helpers for queue time, queries, locale and encoding directly.
 */
#include "analytics/ANHitBuilder.h"
#include "analytics/ANUtils.h"
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// The half second shows that milliseconds are kept: this time must appear in the hits as the text
// below.
constexpr double Now = 1700000000.5;
const std::string NowMillis = "1700000000500";

class HitFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixedNow(Date{Now});
        // These values reappear in the hits as ansr=320x480 and anul=en-us.
        builder.setEnvironment({320, 480, "en", "us"});
        builder.setAccountIDs({"ZA-1"});
    }
    void TearDown() override { Clock::setFixedNow(std::nullopt); }

    // An event as the hit store hands it to the builder.
    static ANEvent stored(std::string category, std::string action, std::optional<std::string> label = std::nullopt,
                         int value = -1) {
        // By default there is no label, and -1 stands for no value. The numbers below differ from
        // one another, so a swapped field shows in the expected text.
        ANEvent event(std::move(category), std::move(action), std::move(label), value);
        event.randomVal = 12345;
        event.visitorId = 777;
        event.timestampFirst = 100;
        event.timestampPrevious = 200;
        event.timestampCurrent = 300;
        event.visits = 3;
        return event;
    }

    // For the one account of the fixture. An empty result is reported as a failure and given back
    // as an empty text, as front() on it would be undefined.
    std::string hit(ANEvent event, std::optional<ANReferrer> referrer = std::nullopt) {
        std::vector<std::string> hits = builder.constructHitRequestPath(event, referrer);
        EXPECT_EQ(hits.size(), 1u);
        return hits.empty() ? std::string() : hits.front();
    }

    ANHitBuilder builder;
};

// Decoded, this reads "__ana=1.777.100.200.300.3;": the visitor, the first, previous and current
// times, and the visits set by stored().
const std::string Cookie = "&ancc=__ana%3D1.777.100.200.300.3%3B";

// Index 2 is left free on purpose: each entry is written with its own index, as in
// "8(1!device_type*3!v)". The comma in the value shows how often the text is encoded.
ANCustomVariableBuffer deviceVariables() {
    ANCustomVariableBuffer variables;
    variables.addCustomVariable({1, "device_type", "iPhone3,1", 3});
    variables.addCustomVariable({3, "v", "1.4", 1});
    return variables;
}

TEST_F(HitFormatTest, PageviewCarriesPathScreenLocaleVariablesCookieAndTime) {
    ANEvent event = stored(kANPageviewEventCategory, "/forum/12");
    event.customVariableBuffer = deviceVariables();
    EXPECT_EQ(hit(event), "/__an.gif?anwv=4.8mi&ann=12345&ancs=UTF-8&ansr=320x480&ansc=24-bit&anul=en-us"
                          "&anp=%2Fforum%2F12&anac=ZA-1&ane=8(1!device_type*3!v)9(1!iPhone3%2C1*3!1.4)11(1!3*3!1)" +
                              Cookie + "&anht=" + NowMillis);

    // Without variables the ane parameter disappears altogether, while the ad hit id and the
    // anonymize flag each add a parameter at a fixed place.
    event.customVariableBuffer.reset();
    event.adHitId = 99;
    event.anonymizeIp = true;
    EXPECT_EQ(hit(event), "/__an.gif?anwv=4.8mi&ann=12345&ancs=UTF-8&ansr=320x480&ansc=24-bit&anul=en-us"
                          "&anp=%2Fforum%2F12&anac=ZA-1&anhid=99" +
                              Cookie + "&aip=1&anht=" + NowMillis);
}

TEST_F(HitFormatTest, EventTextKeepsLabelAsItIsAndEncodesVariablesTwice) {
    struct Case {
        std::optional<std::string> label;
        int value;
        bool variables;
        std::string ane;
    };
    // A value of -1 writes no "(value)" part, but 0 is written as "(0)". The bracket in "a)b"
    // stays unescaped, unlike in a variable. The comma is %252C here and %2C in a page view,
    // because the percent sign is encoded once more.
    const Case cases[] = {
        {std::nullopt, -1, false, "5(Shop*Buy)"},
        {"a)b", 0, false, "5(Shop*Buy*a)b)(0)"},
        {"x y", 7, true, "5(Shop*Buy*x%20y)(7)8(1!device_type*3!v)9(1!iPhone3%252C1*3!1.4)11(1!3*3!1)"},
    };
    for (const Case& c : cases) {
        ANEvent event = stored("Shop", "Buy", c.label, c.value);
        if (c.variables) event.customVariableBuffer = deviceVariables();
        EXPECT_EQ(hit(event), "/__an.gif?anwv=4.8mi&ann=12345&ant=event&ane=" + c.ane +
                                  "&ancs=UTF-8&ansr=320x480&ansc=24-bit&anul=en-us&anac=ZA-1" + Cookie + "&anht=" +
                                  NowMillis)
            << c.ane;
    }
}

TEST_F(HitFormatTest, TransactionAndItemLeaveZeroAmountsEmpty) {
    ANEvent transaction = stored(kANTransactionEventCategory, "", "", 0);
    // The zero tax gives an empty "anttx=" and the missing store an empty "antst=", so the
    // parameters stay in place. Other amounts have six decimals: 12.5 becomes 12.500000.
    transaction.transaction = ANTransaction{"o 1", std::nullopt, 12.5, 0, 1};
    EXPECT_EQ(hit(transaction), "/__an.gif?anwv=4.8mi&ann=12345&ant=tran&antid=o%201&antst=&antto=12.500000"
                                "&anttx=&antsp=1.000000&antci=&antrg=&antco=&anac=ZA-1" +
                                    Cookie + "&anht=" + NowMillis);

    ANEvent item = stored(kANItemEventCategory, "", "", 0);
    // The missing category and the zero price are left empty; the quantity is a whole number
    // without decimals.
    item.item = ANItem{"o 1", "SKU/9", "Saw", std::nullopt, 0, 2};
    EXPECT_EQ(hit(item), "/__an.gif?anwv=4.8mi&ann=12345&ant=item&antid=o%201&anipc=SKU%2F9&anipn=Saw&aniva="
                         "&anipr=&aniqt=2&anac=ZA-1" +
                             Cookie + "&anht=" + NowMillis);
}

TEST_F(HitFormatTest, CustomVariableNamesAndValuesAreEscapedForTheirProjects) {
    ANCustomVariableBuffer variables;
    variables.addCustomVariable({2, "a*b!c'd)", "(x)", 2});
    // The characters that structure a project are replaced: ' by '0, ) by '1, * by '2 and ! by '3.
    // An opening bracket needs no escape, so "(x)" becomes "(x'1".
    EXPECT_EQ(ANHitBuilder::x10ProjectForProjectNumber(8, variables), "8(2!a'2b'3c'0d'1)");
    EXPECT_EQ(ANHitBuilder::x10ProjectForProjectNumber(9, variables), "9(2!(x'1)");
    EXPECT_EQ(ANHitBuilder::x10ProjectForProjectNumber(11, variables), "11(2!2)");

    ANCustomVariableBuffer buffer;
    // Indexes 0 and 6 lie just outside the slots. A refused variable leaves the buffer empty, and
    // a slot that does not exist is not available either.
    EXPECT_FALSE(buffer.addCustomVariable({0, "n", "v", 3}));
    EXPECT_FALSE(buffer.addCustomVariable({6, "n", "v", 3}));
    EXPECT_FALSE(buffer.hasCustomVariables());
    EXPECT_FALSE(buffer.isSlotAvailable(6));
}

TEST_F(HitFormatTest, EveryAccountGetsItsOwnHitAndTheReferrerJoinsTheCookie) {
    builder.setAccountIDs({"ZA-1", "ZA-2"});
    ANEvent event = stored(kANPageviewEventCategory, "/");
    std::vector<std::string> hits = builder.constructHitRequestPath(event, ANReferrer{"anccn=c|ancsr=a%20b", 50, 2, 1});
    ASSERT_EQ(hits.size(), 2u);
    std::string second = hits[0];
    // Swapping the account in the first hit must give the second, which shows that random number,
    // cookie and time are shared.
    second.replace(second.find("anac=ZA-1"), 9, "anac=ZA-2");
    EXPECT_EQ(hits[1], second);
    EXPECT_NE(hits[0].find("&ancc=__ana%3D1.777.100.200.300.3%3B%2B__anz%3D1.50.2.1.anccn%3Dc%7Cancsr%3Da%2520b%3B"),
              std::string::npos)
        << hits[0];
}

TEST_F(HitFormatTest, QueueTimeIsAddedOnlyToAHitWithOnePositiveTime) {
    struct Case {
        std::string hit, expected;
    };
    // At a current time of 1500 the first case has waited 500 ms. The others have no time, one
    // that is no number, a zero, and two times.
    const Case cases[] = {
        {"/__an.gif?anp=%2F&anht=1000", "/__an.gif?anp=%2F&anht=1000&anqt=500"},
        {"/__an.gif?anp=%2F", "/__an.gif?anp=%2F"},
        {"/__an.gif?anht=abc", "/__an.gif?anht=abc"},
        {"/__an.gif?anht=0", "/__an.gif?anht=0"},
        {"/__an.gif?anht=1&anht=2", "/__an.gif?anht=1&anht=2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ANUtils::addQueueTimeParameter(c.hit, 1500), c.expected);

    ANEvent event = stored(kANPageviewEventCategory, "/");
    // Such an event carries no anht, so there is nothing to reckon a queue time from and the hit
    // passes through unchanged.
    event.useServerTime = true;
    std::string serverTimed = hit(event);
    EXPECT_EQ(serverTimed.find("anht"), std::string::npos);
    EXPECT_EQ(ANUtils::addQueueTimeParameter(serverTimed, 1500), serverTimed);
}

TEST(AnalyticsUtils, QueryLocaleAndEncoding) {
    // "c=x=y" is split at its first equals sign only, "b" has no value at all, and "=z" is kept
    // under the empty name.
    ANUtils::QueryParams params = ANUtils::paramsFromQuery("a=1&b&c=x=y&=z");
    EXPECT_EQ(params.at("a"), "1");
    EXPECT_EQ(params.at("b"), std::nullopt);
    EXPECT_EQ(params.at("c"), "x=y");
    EXPECT_EQ(params.at(""), "z");
    EXPECT_TRUE(ANUtils::paramsFromQuery(std::nullopt).empty());

    EXPECT_EQ(ANUtils::systemLanguageFromLanguages({}), "en");
    EXPECT_EQ(ANUtils::systemLanguageFromLanguages({"DE", "en"}), "de");
    EXPECT_EQ(ANUtils::systemCountryFromLocale("de_DE"), "de");
    EXPECT_EQ(ANUtils::systemCountryFromLocale("pt_BR@euro"), "br");

    // The last character before the kept ones is a single letter of two UTF-8 bytes and gives two
    // escapes.
    EXPECT_EQ(ANUtils::urlEncodeString(";/?:@&=$+{}<>,[] %#\"\xC3\xA9-_.!~*'()"),
              "%3B%2F%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C%5B%5D%20%25%23%22%C3%A9-_.!~*'()");
}

} // namespace
} // namespace zd
