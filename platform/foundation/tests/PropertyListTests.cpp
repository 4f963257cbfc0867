/*
 * Pins down what the property list reader accepts and the exact reasons it gives for refusing, how
 * index paths grow, shrink and sort, and how Random takes its bytes from a replaceable source. The
 * reader returns an optional value and writes its reason through the error pointer. The random
 * source is shared state, so its test must restore the generator before it ends.
 */
#include "platform/foundation/NSIndexPath.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace zd;

TEST(PropertyList, ReadsEveryKindOfValueInAList) {
    const char* text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Example//DTD PLIST 1.0//EN" "http://example.invalid/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <!-- a settings row -->
    <key>Title</key><string>Posts &amp; &lt;Threads&gt; &#x263A;</string>
    <key>Count</key><integer>-15</integer>
    <key>Ratio</key><real>0.5</real>
    <key>On</key><true/>
    <key>Off</key><false/>
    <key>Empty</key><string/>
    <key>When</key><date>2010-03-04T05:06:07Z</date>
    <key>Bytes</key><data>
        AAEC
        /w==
    </data>
    <key>Items</key><array><string>a</string><dict/><array/></array>
</dict>
</plist>)";
    std::string error;
    std::optional<Value> list = PropertyList::read(text, &error);
    // Stops the test here on failure, because everything below reads through a reference into the
    // list.
    ASSERT_TRUE(list) << error;
    const Dictionary& d = list->dictionary();
    EXPECT_EQ(std::string(d["Title"].string()), "Posts & <Threads> \u263A");
    EXPECT_EQ(d["Count"].integerValue(), -15);
    EXPECT_DOUBLE_EQ(d["Ratio"].doubleValue(), 0.5);
    EXPECT_TRUE(d["On"].boolValue());
    EXPECT_FALSE(d["Off"].boolValue());
    EXPECT_EQ(std::string(d["Empty"].string()), "");
    // 14672 days after the epoch is 4 March 2010, or 1267660800 seconds; 05:06:07 adds 18367.
    EXPECT_EQ(d["When"].date().seconds, 1267679167);
    EXPECT_EQ(PropertyList::read("<date>2012-02-29T23:59:59Z</date>")->date().seconds, 1330559999) << "a leap day";
    // The Base64 is split over two indented lines, so whitespace inside it must be skipped: AAEC
    // gives 0, 1, 2 and /w== gives 255.
    EXPECT_EQ(d["Bytes"].data(), (Data{0, 1, 2, 255}));
    ASSERT_EQ(d["Items"].array().size(), 3u);
    EXPECT_TRUE(d["Items"].array()[1].isDictionary());
    EXPECT_EQ(PropertyList::read("<array><integer>1</integer></array>")->array().size(), 1u) << "a bare root";
}

TEST(PropertyList, RefusesWhatIsNotAListWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Must outlive the table below and stay unchanged once it is built, since the last case keeps
    // a pointer to its characters.
    std::string deep;
    // None of the 300 arrays is closed, so the depth limit has to trip before the reader reaches
    // the end and reports a missing close.
    for (int i = 0; i < 300; ++i) deep += "<array>";
    // Several dates have the right shape but name no real moment: 2010 is not a leap year,
    // February has no 31st, and hour 24 is out of range. In T-1 the sign fills a digit's place, so
    // the width alone looks right.
    const Case cases[] = {
        {"bplist00\x01", "binary property lists are not read"},
        {"<plist><dict><key>a</key></dict></plist>", "the key \"a\" has no value"},
        {"<dict><string>a</string></dict>", "a dict holds a <string> where a key belongs"},
        {"<integer>12x</integer>", "not an integer: \"12x\""},
        {"<date>yesterday</date>", "not a date: \"yesterday\""},
        {"<date>2010-13-45T00:00:00Z</date>", "not a date: \"2010-13-45T00:00:00Z\""},
        {"<date>2010-02-29T00:00:00Z</date>", "not a date: \"2010-02-29T00:00:00Z\""},
        {"<date>2010-02-31T00:00:00Z</date>", "not a date: \"2010-02-31T00:00:00Z\""},
        {"<date>2010-03-04T-1:06:07Z</date>", "not a date: \"2010-03-04T-1:06:07Z\""},
        {"<date>2010-03-04T24:00:00Z</date>", "not a date: \"2010-03-04T24:00:00Z\""},
        {"<data>!!</data>", "data that is not Base64"},
        {"<string>a &bogus; b</string>", "an unknown entity &bogus;"},
        {"<string>unclosed", "<string> is not closed"},
        {"<array></array><array></array>", "text after the list"},
        {"<set/>", "an unknown element <set>"},
        {deep.c_str(), "nested too deeply"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by the previous one cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(PropertyList::read(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
    std::string error;
    EXPECT_FALSE(PropertyList::readFile("/nonexistent/Root.plist", &error));
    EXPECT_FALSE(error.empty());
}

TEST(IndexPath, PathsOfAnyLengthOrderIndexByIndex) {
    NSIndexPath one = NSIndexPath::indexPathWithIndex(3);
    NSIndexPath three = NSIndexPath::indexPathWithIndexes({3, 1, 4});
    EXPECT_EQ(one.length(), 1u);
    EXPECT_EQ(three.length(), 3u);
    EXPECT_EQ(three.indexAtPosition(2), 4);
    // Past the end the answer is 0, the same as a stored zero; only length() tells them apart.
    EXPECT_EQ(three.indexAtPosition(5), 0);
    EXPECT_EQ(one.indexPathByAddingIndex(1).indexPathByAddingIndex(4), three);
    EXPECT_EQ(three.indexPathByRemovingLastIndex(), (NSIndexPath{3, 1}));
    EXPECT_EQ(three.indexPathByRemovingLastIndex().indexPathByRemovingLastIndex(), one);
    // A path comes before the longer paths it begins, and {3} is not {3, 0}.
    std::set<NSIndexPath> ordered{three, NSIndexPath{3, 1}, one, NSIndexPath{3, 0}, NSIndexPath{2, 9}};
    // {2, 9} leads because 2 is below 3, whatever the lengths. {3} then precedes {3, 0}, and {3,
    // 1} precedes {3, 1, 4}.
    std::vector<NSIndexPath> expected{{2, 9}, one, {3, 0}, {3, 1}, three};
    EXPECT_EQ(std::vector<NSIndexPath>(ordered.begin(), ordered.end()), expected);
}

TEST(Random, ATestSourceReplacesTheGeneratorUntilRemoved) {
    // Fills each request with 1, 2, 3 and so on, making the results predictable.
    Random::setSource([](std::uint8_t* buffer, size_t count) {
        for (size_t i = 0; i < count; ++i) buffer[i] = std::uint8_t(i + 1);
    });
    EXPECT_EQ(Random::hexString(3), "010203");
    // The first byte drawn becomes the most significant, independent of the machine's byte order.
    EXPECT_EQ(Random::uint64(), 0x0102030405060708u);
    // Without this, later users of Random in the process would keep getting the fixed bytes.
    Random::setSource(nullptr);
    EXPECT_NE(Random::hexString(16), Random::hexString(16));
}
