/*
 * Pins down how AKJSONCodec turns text into values and back, and what it reports when it can't.
 * Text goes through objectWithString, which wants an array or object at the top, or through
 * fragmentWithString, which also takes a bare value; stringWithObject and stringWithFragment are
 * the same pair for writing. A failure gives an empty result and fills the Error passed in, and a
 * failure inside an array or object is wrapped in the outer step's error as its underlying cause.
 * Depth limit, key sorting and layout are settings on the codec that stay in force for the calls
 * after them.
 */
#include "ads/AKJSONCodec.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// One text that must be refused, with what the outermost error has to say about it. A causeCode of
// 0 means the cause is not looked at, not that there must be none.
struct Failing {
    const char* text;
    std::int64_t code;
    const char* message;
    // The inner failure an outer step names as its cause, if any.
    std::int64_t causeCode = 0;
};

// The same mistake reads differently by where it is met. "+1" at the top gives code 2 itself,
// while "[01]" gives the array's code 3 with 2 as its cause. "[1" gives 11 directly, since its
// element was complete and the array itself lacks an end, but in "[\"abc" the string is what
// breaks off, so 11 moves down to the cause.
const Failing kFailures[] = {
    {"[1,2,]", 9, "Trailing comma disallowed in array"},
    {"{\"a\":1,}", 9, "Trailing comma disallowed in object"},
    {"[01]", 3, "Expected value while parsing array", 2},
    {"+1", 2, "Leading + disallowed in number"},
    {"[-]", 3, "Expected value while parsing array", 2},
    {"[1.]", 3, "Expected value while parsing array", 2},
    {"[1e]", 3, "Expected value while parsing array", 2},
    {"[1] x", 10, "Garbage after JSON"},
    {"123", 4, "Valid fragment, but not JSON"},
    {"", 11, "Unexpected end of string"},
    {"[1", 11, "End of input while parsing array"},
    {"{\"a\":1", 11, "End of input while parsing object"},
    {"[\"abc", 3, "Expected value while parsing array", 11},
    {"[nul]", 3, "Expected value while parsing array", 3},
    {"[tru]", 3, "Expected value while parsing array", 3},
    {"[fals]", 3, "Expected value while parsing array", 3},
    {"[?]", 3, "Expected value while parsing array", 3},
    {"{1:2}", 3, "Object key string expected"},
    {"{\"a\" 1}", 3, "Expected ':' separating key and value"},
    {"{\"a\":}", 3, "Object value expected for key: a", 3},
    {"[\"a\x01\"]", 3, "Expected value while parsing array", 5},
    {"[\"\\x\"]", 3, "Expected value while parsing array", 8},
    {"[\"\\u12\"]", 3, "Expected value while parsing array", 6},
    {"[\"\\uDE00\"]", 3, "Expected value while parsing array", 6},
    {"[\"\\uD83D\"]", 3, "Expected value while parsing array", 6},
    {"[\"\\uD83D\\u0041\"]", 3, "Expected value while parsing array", 6},
};

TEST(AdsJSONCodec, FailuresCarryTheirCodesMessagesAndCauses) {
    AKJSONCodec codec;
    for (const Failing& failing : kFailures) {
        SCOPED_TRACE(failing.text);
        // Made anew for each text, so an error left by the case before can't pass for this one's.
        std::optional<Error> error;
        EXPECT_FALSE(codec.objectWithString(std::string_view(failing.text), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), kAKJSONErrorDomain);
        EXPECT_EQ(error->code(), failing.code);
        EXPECT_EQ(error->localizedDescription(), failing.message);
        if (failing.causeCode) {
            ASSERT_TRUE(error->underlyingError());
            EXPECT_EQ(error->underlyingError()->code(), failing.causeCode);
        }
    }
}

// Read as fragments, the strings have no array around them, so code 6 and its message arrive
// unwrapped. DE00 is a low half with no high half before it; after the high half D83D, 0041 lies
// outside DC00 to DFFF, and a plain x is no escape at all.
TEST(AdsJSONCodec, SurrogateFailuresNameWhatIsWrong) {
    AKJSONCodec codec;
    const std::pair<const char*, const char*> cases[] = {
        {"\"\\uDE00\"", "Invalid high character in surrogate pair"},
        {"\"\\uD83D\\u0041\"", "Invalid low surrogate char"},
        {"\"\\uD83Dx\"", "Missing low character in surrogate pair"},
        {"\"\\u00G0\"", "Missing hex digit in quad"},
    };
    for (const auto& [text, message] : cases) {
        std::optional<Error> error;
        EXPECT_FALSE(codec.fragmentWithString(std::string_view(text), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), 6) << text;
        EXPECT_EQ(error->localizedDescription(), message) << text;
    }
}

// No text at all is told apart from empty text, which gives code 11 in the table above.
TEST(AdsJSONCodec, MissingInputIsCode12) {
    AKJSONCodec codec;
    std::optional<Error> error;
    EXPECT_FALSE(codec.objectWithString(std::nullopt, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 12);
    EXPECT_EQ(error->localizedDescription(), "Input was 'nil'");
}

TEST(AdsJSONCodec, ReadsValuesStringsAndNumbers) {
    AKJSONCodec codec;
    auto value = codec.objectWithString(
        R"( {"url":"http:\/\/a.example\/x?b=1","n":-1.50e+2,"z":0,"t":true,"f":false,"nil":null,
            "esc":"\"\\\b\f\n\r\t\u00e9\uD83D\uDE00","list":[1 2 "three"] "a":1 "a":2} )");
    ASSERT_TRUE(value);
    const Value& object = *value;
    EXPECT_EQ(object["url"].stringValue(), "http://a.example/x?b=1");
    ASSERT_TRUE(object["n"].decimalIf());
    // A number with a fraction or exponent keeps its spelling, so -1.50e+2 is not turned into
    // -150.
    EXPECT_EQ(object["n"].decimalIf()->text, "-1.50e+2");
    EXPECT_EQ(object["z"].integerValue(), 0);
    EXPECT_EQ(object["t"], Value(true));
    EXPECT_EQ(object["f"], Value(false));
    EXPECT_TRUE(object.contains("nil") && object["nil"].isNull());
    // The pair D83D DE00 joins to 10000 + 3D * 400 + 200 = 1F600 in hex, which is F0 9F 98 80 in
    // UTF-8.
    EXPECT_EQ(object["esc"].stringValue(), "\"\\\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(object["list"].size(), 3u) << "elements that white space alone separates";
    // A repeated key keeps its place and takes the last value.
    EXPECT_EQ(object.dictionary().keys().back(), "a");
    EXPECT_EQ(object["a"].integerValue(), 2);

    auto fragment = codec.fragmentWithString(std::string_view("123"));
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->integerValue(), 123);
    EXPECT_EQ(codec.fragmentWithString(std::string_view(" \"x\" "))->stringValue(), "x");
}

TEST(AdsJSONCodec, NestingLimitAppliesToReadingAndWriting) {
    AKJSONCodec codec;
    codec.setMaxDepth(2);
    EXPECT_TRUE(codec.objectWithString(std::string_view("[[1]]")));
    std::optional<Error> error;
    EXPECT_FALSE(codec.objectWithString(std::string_view("[[[1]]]"), &error));
    EXPECT_EQ(error->code(), 3);
    ASSERT_TRUE(error->underlyingError());
    // The third bracket breaks the limit of 2 and raises code 7. The second array wraps that in a
    // code 3 and the first array wraps it once more, so 7 lies two causes down.
    EXPECT_EQ(error->underlyingError()->underlyingError()->code(), 7);

    // Three arrays deep with nothing in the innermost, so an empty array counts towards the depth
    // too. A limit of 0, set below, turns the check off.
    Value deep = Value(Array{Value(Array{Value(Array{})})});
    EXPECT_FALSE(codec.stringWithObject(deep, &error));
    codec.setMaxDepth(0);
    EXPECT_TRUE(codec.stringWithObject(deep));
    EXPECT_TRUE(codec.objectWithString(std::string(600, '[') + std::string(600, ']')));

    // No limit still stops before the stack would run out.
    std::string tooDeep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(codec.objectWithString(tooDeep, &error));
}

TEST(AdsJSONCodec, WritesCompactlyOrReadably) {
    AKJSONCodec codec;
    Value object(Dictionary{{"b", Value(Array{Value(1), Value::decimal("2.50"), Value(true), Value()})},
                            {"a", Value("q\"\\/\b\t\n\f\r\x01\xc3\xa9")}});
    EXPECT_EQ(codec.stringWithObject(object),
              R"({"b":[1,2.50,true,null],"a":"q\"\\/\b\t\n\f\r\u0001)" "\xc3\xa9" R"("})");

    codec.setSortKeys(true);
    codec.setHumanReadable(true);
    // Sorting now puts a first although b was inserted first, and an empty array stays on one line
    // even in the readable layout.
    EXPECT_EQ(codec.stringWithObject(Value(Dictionary{{"b", Value(Array{})}, {"a", Value(Dictionary{{"x", Value(1)}})}})),
              "{\n  \"a\" : {\n    \"x\" : 1\n  },\n  \"b\" : []\n}");
    EXPECT_EQ(codec.stringWithObject(Value(Array{})), "[]");

    std::optional<Error> error;
    EXPECT_FALSE(codec.stringWithObject(Value("text"), &error));
    EXPECT_EQ(error->code(), 4);
    EXPECT_EQ(error->localizedDescription(), "Not valid type for JSON");
    EXPECT_EQ(codec.stringWithFragment(Value("text")), "\"text\"");
    EXPECT_EQ(codec.stringWithFragment(Value(false)), "false");
}

TEST(AdsJSONCodec, WrittenTextReadsBack) {
    AKJSONCodec codec;
    Value object(Dictionary{{"s", Value("line\nbreak \"quoted\" \xe2\x82\xac")},
                            {"n", Value::decimal("-0.5e3")},
                            {"nested", Value(Array{Value(Dictionary{{"k", Value()}})})}});
    auto text = codec.stringWithObject(object);
    ASSERT_TRUE(text);
    EXPECT_EQ(codec.objectWithString(*text), object);
}

// Bytes that are no UTF-8 are written as the U+FFFD the reader makes of
// them, one for each stretch it reads as one, so what is sent reads back
// as it was written and writes the same text again.
TEST(AdsJSONCodec, TextThatIsNoUTF8IsWrittenAsItReadsBack) {
    struct Case {
        const char* sent;
        const char* written;
    };
    // The literal after \xff is split because "b" is a hex digit and would be taken into the
    // escape. E2 82 is the proper start of a longer character, so it counts as one stretch. C0
    // can't start one, A0 can't follow ED, and 90 can't follow F4, so in those rows each byte is
    // replaced by itself: two, three and four U+FFFD.
    const Case cases[] = {
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"\xc3", "\xef\xbf\xbd"},                               // cut short at the end
        {"\xe2\x82" "x", "\xef\xbf\xbd" "x"},                      // one stretch, one U+FFFD
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                // an overlong "/"
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // a surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
    };
    AKJSONCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // The same text serves as key and value, so both ways of writing a string are checked.
        std::optional<std::string> text = codec.stringWithObject(Value(Dictionary{{c.sent, Value(c.sent)}}));
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, std::string("{\"") + c.written + "\":\"" + c.written + "\"}");
        std::optional<Value> back = codec.objectWithString(*text);
        ASSERT_TRUE(back);
        EXPECT_EQ((*back)[c.written].stringValue(), c.written);
        EXPECT_EQ(codec.stringWithObject(*back), text);
    }
}

} // namespace
} // namespace zd
