#include "core/codecs/JSONAdditions.h"
#include "core/codecs/JSONCodec.h"
#include "core/codecs/JsonParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zd {
namespace {

// The trace's entries as (code, message), innermost first.
std::vector<std::pair<std::int64_t, std::string>> traceOf(const JsonBase& codec) {
    std::vector<std::pair<std::int64_t, std::string>> entries;
    for (const Error& error : codec.errorTrace()) entries.emplace_back(error.code(), error.localizedDescription());
    return entries;
}

TEST(JsonParser, ParsesRepliesIntoOrderedValues) {
    JsonParser parser;
    auto reply = parser.objectWithString(
        R"({"success":true,"data":{"zeta":1,"alpha":[1,-0.5E+3,"x",null,false]},"message":"","zeta":2})");
    ASSERT_TRUE(reply);
    EXPECT_TRUE((*reply)["success"].isBool());
    EXPECT_TRUE((*reply)["success"].boolValue());
    EXPECT_EQ(reply->dictionary().keys(), (std::vector<std::string>{"success", "data", "message", "zeta"}));
    const Value& data = (*reply)["data"];
    EXPECT_EQ(data.dictionary().keys(), (std::vector<std::string>{"zeta", "alpha"}));
    const Value& alpha = data["alpha"];
    ASSERT_EQ(alpha.size(), 5u);
    ASSERT_TRUE(alpha.at(1).isDecimal());
    EXPECT_EQ(alpha.at(1).decimalIf()->text, "-0.5E+3");
    EXPECT_EQ(alpha.at(1).doubleValue(), -500.0);
    EXPECT_EQ(alpha.at(2).string(), "x");
    EXPECT_TRUE(alpha.at(3).isNull());
    EXPECT_TRUE(alpha.at(4).isBool());
    EXPECT_TRUE(parser.errorTrace().empty());
}

TEST(JsonParser, NumbersKeepTheirExactText) {
    JsonParser parser;
    auto value = parser.fragmentWithString("12345678901234567890.000000000000000001");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->decimalIf()->text, "12345678901234567890.000000000000000001");
    EXPECT_EQ(*parser.fragmentWithString("42"), Value(42));
}

TEST(JsonParser, RepeatedKeyKeepsItsPlaceAndLastValue) {
    auto value = JSONValue(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->dictionary().keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ((*value)["a"], Value(3));
}

TEST(JsonParser, LargeObjectsFindEveryMember) {
    std::string text = "{";
    for (int i = 0; i < 300; ++i) text += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
    text += R"(,"k7":"again"})";
    auto value = JSONValue(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), 300u);
    EXPECT_EQ((*value)["k299"], Value(299));
    EXPECT_EQ((*value)["k7"].string(), "again");
    EXPECT_EQ(value->dictionary().begin()->first, "k0");
}

TEST(JsonParser, SeparatorsMayBeWhitespaceAlone) {
    auto array = JSONValue("[1 2]");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->size(), 2u);
    auto object = JSONValue(R"({"a":1 "b":2})");
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["b"], Value(2));
}

TEST(JsonParser, StringEscapes) {
    JsonParser parser;
    auto value = parser.fragmentWithString(R"("a\"b\\c\/d\b\f\n\r\t\u00e9\u20AC\ud83d\ude00")");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->string(), "a\"b\\c/d\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_TRUE(parser.errorTrace().empty());
}

TEST(JsonParser, LongStringsWithMultibyteText) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "Привет, мир! <b>bold</b> ";
    auto value = JSONFragmentValue("\"" + body + "\\n" + body + "\"");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->string(), body + "\n" + body);
}

TEST(JsonParser, MalformedUTF8BecomesReplacementCharacters) {
    auto value = JSONFragmentValue("\"a\xFF" "b\xC3\"");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->string(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// Broken \u escapes are recorded while the parse goes on; the byte the
// escape stopped on is read again as text. A lone surrogate becomes U+FFFD
// and whatever follows it, another escape included, is read as usual.
TEST(JsonParser, BrokenUnicodeEscapesAreRecordedAndSkipped) {
    struct Case {
        const char* text;
        const char* result;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {R"("\uZZZZ")", "ZZZZ", {"Missing hex digit in quad", "Missing hex quad", "Broken unicode character"}},
        {R"("\u12G4")", "G4", {"Missing hex digit in quad", "Missing hex quad", "Broken unicode character"}},
        {R"("\uDE00x")", "\xEF\xBF\xBDx", {"Invalid high character in surrogate pair", "Broken unicode character"}},
        {R"("\uD800")", "\xEF\xBF\xBD", {"Missing low character in surrogate pair", "Broken unicode character"}},
        {R"("\uD83Dx")", "\xEF\xBF\xBDx", {"Missing low character in surrogate pair", "Broken unicode character"}},
        {R"("\uD83D\u0041")", "\xEF\xBF\xBD" "A", {"Invalid low surrogate char", "Broken unicode character"}},
        {R"("\uD83D\n")", "\xEF\xBF\xBD\n", {"Missing low character in surrogate pair", "Broken unicode character"}},
        // The second high surrogate still pairs with the low one after it.
        {R"("\uD800\uD83D\uDE00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80",
         {"Invalid low surrogate char", "Broken unicode character"}},
        {R"("\uD800\u12G4")", "\xEF\xBF\xBD" "G4",
         {"Missing low character in surrogate pair", "Broken unicode character", "Missing hex digit in quad",
          "Missing hex quad", "Broken unicode character"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonParser parser;
        auto value = parser.fragmentWithString(c.text);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->string(), c.result);
        std::vector<std::string> messages;
        for (const auto& [code, message] : traceOf(parser)) {
            EXPECT_EQ(code, 6);
            messages.push_back(message);
        }
        EXPECT_EQ(messages, c.messages);
    }
}

// A reply full of broken escapes is still read; the trace it leaves must
// not grow with every one of them (each entry links to the one before, and
// a chain as long as the reply could not even be let go of).
TEST(JsonParser, ManyBrokenEscapesKeepTheTraceBounded) {
    constexpr size_t Escapes = 200000;
    std::string text = "[\"";
    for (size_t i = 0; i < Escapes; ++i) text += "\\uZZZZ";
    text += "\"]";
    {
        JsonParser parser;
        std::optional<Value> value = parser.objectWithString(text);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->array().front().string().size(), 4 * Escapes);
        auto trace = traceOf(parser);
        ASSERT_GE(trace.size(), 3u);
        EXPECT_EQ(trace[2], (std::pair<std::int64_t, std::string>{6, "Broken unicode character"}));
        EXPECT_LT(trace.size(), 10000u);
    }
    // A failure after them still ends the trace with its own entries.
    JsonParser parser;
    EXPECT_FALSE(parser.objectWithString(text.substr(0, text.size() - 1) + ",]"));
    auto trace = traceOf(parser);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().first, 9);
}

TEST(JsonParser, BrokenEscapeAtTheEndStaysInsideTheText) {
    for (const char* text : {"\"\\u", "\"\\u1", "\"\\uD800\\u", "\"\\"}) {
        SCOPED_TRACE(text);
        JsonParser parser;
        EXPECT_FALSE(parser.fragmentWithString(text));
        EXPECT_EQ(parser.errorTrace().back().code(), 11);
    }
}

TEST(JsonParser, FailuresCarryCodeAndMessage) {
    struct Case {
        std::string text;
        std::int64_t code;
        std::string message;
    };
    const Case cases[] = {
        {"", 11, "Unexpected end of string"},
        {"   ", 11, "Unexpected end of string"},
        {"{} x", 10, "Garbage after JSON"},
        {"[1,]", 9, "Trailing comma disallowed in array"},
        {R"({"a":1,})", 9, "Trailing comma disallowed in object"},
        {"01", 2, "Leading 0 disallowed in number"},
        {"-", 2, "No digits after initial minus"},
        {"1.", 2, "No digits after decimal point"},
        {"1e", 2, "No digits after exponent"},
        {"+1", 2, "Leading + disallowed in number"},
        {"tru", 3, "Expected 'true'"},
        {"fals", 3, "Expected 'false'"},
        {"nul", 3, "Expected 'null'"},
        {"x", 3, "Unrecognised leading character"},
        {"\"a\x01\"", 5, "Unescaped control character '0x1'"},
        {R"("\x")", 8, "Illegal escape sequence '0x78'"},
        {"\"\\\xC3\xA9\"", 8, "Illegal escape sequence '0xffc3'"},
        {"\"abc", 11, "Unexpected EOF while parsing string"},
        {"[1", 11, "End of input while parsing array"},
        {R"({"a":1)", 11, "End of input while parsing object"},
    };
    // A view with no data at all (not even an empty buffer) is empty text.
    JsonParser unbacked;
    EXPECT_FALSE(unbacked.fragmentWithString(std::string_view{}));
    ASSERT_FALSE(unbacked.errorTrace().empty());
    EXPECT_EQ(unbacked.errorTrace().front().code(), 11);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonParser parser;
        EXPECT_FALSE(parser.fragmentWithString(c.text));
        ASSERT_FALSE(parser.errorTrace().empty());
        EXPECT_EQ(parser.errorTrace().front().code(), c.code);
        EXPECT_EQ(parser.errorTrace().front().localizedDescription(), c.message);
        EXPECT_EQ(parser.errorTrace().front().domain(), JSONErrorDomain);
    }
}

TEST(JsonParser, NoTextAtAll) {
    JsonParser parser;
    EXPECT_FALSE(parser.objectWithString(std::nullopt));
    using Trace = decltype(traceOf(parser));
    EXPECT_EQ(traceOf(parser), Trace({{12, "Input was 'nil'"}}));
}

TEST(JsonParser, OuterStepsAddTheirOwnEntries) {
    JsonParser parser;
    EXPECT_FALSE(parser.objectWithString(R"({"list":[1,x]})"));
    auto trace = traceOf(parser);
    decltype(trace) expected = {{3, "Unrecognised leading character"},
                                {3, "Expected value while parsing array"},
                                {3, "Object value expected for key: list"}};
    EXPECT_EQ(trace, expected);
    // Each entry links to the one recorded before it.
    const Error& last = parser.errorTrace().back();
    ASSERT_NE(last.underlyingError(), nullptr);
    EXPECT_EQ(last.underlyingError()->localizedDescription(), "Expected value while parsing array");

    EXPECT_FALSE(parser.objectWithString(R"({1:2})"));
    EXPECT_EQ(traceOf(parser).back().second, "Object key string expected");
    EXPECT_FALSE(parser.objectWithString(R"({"a" 2})"));
    EXPECT_EQ(traceOf(parser).back().second, "Expected ':' separating key and value");
}

TEST(JsonParser, ScalarsAreFragmentsNotDocuments) {
    JsonParser parser;
    EXPECT_FALSE(parser.objectWithString("42"));
    EXPECT_EQ(traceOf(parser).back(), (std::pair<std::int64_t, std::string>{4, "Valid fragment, but not JSON"}));
    EXPECT_FALSE(JSONValue("42"));
    ASSERT_TRUE(JSONFragmentValue("42"));
    EXPECT_EQ(JSONFragmentValue("42")->decimalIf()->text, "42");
    ASSERT_TRUE(JSONFragmentValue(" null "));
    EXPECT_TRUE(JSONFragmentValue(" null ")->isNull());
    EXPECT_TRUE(JSONValue("{}   \n"));
}

TEST(JsonParser, NestingLimit) {
    auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
    JsonParser parser;
    EXPECT_TRUE(parser.objectWithString(nested(512)));
    EXPECT_FALSE(parser.objectWithString(nested(513)));
    EXPECT_EQ(parser.errorTrace().front().code(), 7);
    EXPECT_EQ(parser.errorTrace().front().localizedDescription(), "Nested too deep");

    parser.setMaxDepth(3);
    EXPECT_TRUE(parser.objectWithString(R"([{"a":[1]}])"));
    EXPECT_FALSE(parser.objectWithString(R"([{"a":[[1]]}])"));

    // No limit of the caller's own still stops where the stack would.
    parser.setMaxDepth(0);
    EXPECT_TRUE(parser.objectWithString(nested(JsonBase::kDepthCeiling)));
    EXPECT_FALSE(parser.objectWithString(nested(JsonBase::kDepthCeiling + 1)));
    EXPECT_EQ(parser.errorTrace().front().code(), 7);
}

TEST(JsonParser, ByteOrderMarkIsDroppedForDocumentsOnly) {
    JsonParser parser;
    EXPECT_TRUE(parser.objectWithString("\xEF\xBB\xBF{\"a\":1}"));
    // The mark as it reads after a Latin-1 decoding: three characters.
    EXPECT_TRUE(parser.objectWithString("\xC3\xAF\xC2\xBB\xC2\xBF[1]"));
    EXPECT_FALSE(parser.fragmentWithString("\xC3\xAF\xC2\xBB\xC2\xBF[1]"));
    EXPECT_FALSE(parser.fragmentWithString("\xEF\xBB\xBF[1]"));
}

TEST(JsonParser, TextEndsAtItsFirstNulByte) {
    JsonParser parser;
    EXPECT_TRUE(parser.objectWithString(std::string_view("[1]\0garbage", 11)));
    EXPECT_FALSE(parser.objectWithString(std::string_view("[\"a\0b\"]", 7)));
    EXPECT_EQ(parser.errorTrace().front().code(), 11);
}

TEST(JsonParser, Base64MarkedMembersArriveDecoded) {
    // "aGk=" is "hi"; "w6k=" is "é"; "/w==" is a lone 0xFF byte, no UTF-8.
    auto value = JSONValue(R"({"a":"|B64|aGk=","empty":"|B64|","b":["|B64|aGk="],"|B64|key":"plain",)"
                           R"("c":"|B64|w6k=","bad":"|B64|/w==","d":"tail|B64|aGk="})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["a"].string(), "hi");
    EXPECT_EQ((*value)["empty"].string(), "");
    EXPECT_EQ((*value)["b"].at(0).string(), "aGk=");
    EXPECT_TRUE(value->contains("key"));
    EXPECT_EQ((*value)["c"].string(), "\xC3\xA9");
    EXPECT_EQ((*value)["bad"].string(), "/w==");
    EXPECT_EQ((*value)["d"].string(), "tail|B64|aGk=");
}

// A marker in a key, in an array or in a nested value must not decode the
// next, unrelated member.
TEST(JsonParser, Base64MarkerDecodesOnlyItsOwnMember) {
    auto value = JSONValue(R"({"|B64|k":"aGk=","list":["|B64|x"],"next":"aGk=","obj":{"in":"|B64|aGk="},"after":"aGk="})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["k"].string(), "aGk=");
    EXPECT_EQ((*value)["list"].at(0).string(), "x");
    EXPECT_EQ((*value)["next"].string(), "aGk=");
    EXPECT_EQ((*value)["obj"]["in"].string(), "hi");
    EXPECT_EQ((*value)["after"].string(), "aGk=");
}

// Every element of every array counts toward the limit, at any depth and
// inside objects too; an object's members do not. The element past it
// fails the parse, and a scan, which builds nothing, answers the same.
TEST(JsonParser, ATextOfMoreArrayElementsThanItsLimitFailsWhole) {
    struct Case {
        const char* text;
        size_t elements;
    };
    const Case cases[] = {
        {"[]", 0},
        {R"({"a":1,"b":"x","c":{"d":null}})", 0},
        {R"("only")", 0},
        {"[1,2,3]", 3},
        {"[1 2 3]", 3},
        {R"({"a":[true,null,{"b":[]}],"c":-1.5e3,"d":[0,[1]]})", 6},
        {"[[[[]]]]", 3},
        {R"([[],{},"",0])", 4},
    };
    for (const Case& c : cases) {
        for (size_t limit : {c.elements, c.elements - 1}) {
            if (limit > c.elements) continue; // none below 0
            SCOPED_TRACE(std::string(c.text) + " within " + std::to_string(limit));
            const bool within = limit >= c.elements;
            JsonParser parser;
            parser.setMaxElements(limit);
            EXPECT_EQ(parser.fragmentWithString(c.text).has_value(), within);
            std::vector<std::pair<std::int64_t, std::string>> trace = traceOf(parser);
            const bool refused = !trace.empty() && trace.front().first == 13;
            EXPECT_EQ(refused, !within);
            EXPECT_EQ(parser.scanString(c.text), within);
            EXPECT_EQ(!traceOf(parser).empty() && traceOf(parser).front().first == 13, !within);
        }
    }
    // A million tiny elements: the parse stops at the one past the limit,
    // however much text follows.
    std::string zeros = "[0";
    for (int i = 1; i < 1'000'000; ++i) zeros += ",0";
    zeros += "]";
    JsonParser parser;
    parser.setMaxElements(999'999);
    EXPECT_FALSE(parser.scanString(zeros));
    parser.setMaxElements(1'000'000);
    auto read = parser.objectWithString(zeros);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->array().size(), 1'000'000u);
}

// A scan reads as strictly as a parse: what a parse refuses, a scan refuses
// with the same trace.
TEST(JsonParser, AScanRefusesWhatAParseRefuses) {
    for (const char* text : {R"({"a":1,})", "[1,2", R"({"a" 1})", "[\"\x01\"]", "01", "[1] x", "", "{\"a\":\"\\q\"}"}) {
        SCOPED_TRACE(text);
        JsonParser parsing, scanning;
        EXPECT_FALSE(parsing.fragmentWithString(text));
        EXPECT_FALSE(scanning.scanString(text));
        EXPECT_EQ(traceOf(scanning), traceOf(parsing));
    }
    JsonParser parser;
    EXPECT_TRUE(parser.scanString(R"({"a":[1,"|B64|aGk=",{"b":null}],"c":"\u00e9"})"));
    EXPECT_TRUE(parser.errorTrace().empty());
}

TEST(JsonParser, ElementsPastTheLimitAreReadButNotKept) {
    JsonParser parser;
    parser.setMaxArrayElements(2);
    // Nested arrays are held to the limit too; what follows a long list,
    // and a marked member after skipped ones, reads as usual.
    auto reply = parser.objectWithString(
        R"({"a":[1,2,3,4],"b":[[1,2,3],[4],{"k":"|B64|aGk=","k":1}],"c":"|B64|aGk=","d":[]})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(JSONRepresentation(*reply).value_or(""), R"({"a":[1,2],"b":[[1,2],[4]],"c":"hi","d":[]})");
    EXPECT_TRUE(parser.errorTrace().empty());

    // A skipped element is still read: one that is no JSON fails the parse,
    // and the trace names a skipped member's key as it would a kept one's.
    struct Case {
        const char* text;
        const char* traced;
    };
    for (const Case& c : {Case{R"([1,2,{"name":}])", "key: name"}, Case{R"([1,2,[3,]])", "Trailing comma"},
                          Case{"[1,2,\"\x01\"]", "control character"}, Case{R"([1,2,3)", "End of input"}}) {
        EXPECT_FALSE(parser.objectWithString(c.text)) << c.text;
        std::string trace;
        for (const auto& [code, message] : traceOf(parser)) trace += message + "\n";
        EXPECT_NE(trace.find(c.traced), std::string::npos) << c.text << "\n" << trace;
    }
    // A later parse by the same parser starts afresh.
    auto after = parser.objectWithString(R"([[1,2,3],4,5])");
    ASSERT_TRUE(after);
    EXPECT_EQ(JSONRepresentation(*after).value_or(""), "[[1,2],4]");
}

TEST(JSONCodec, KeepsTheTraceAndHandsOutTheLastError) {
    JSONCodec codec;
    std::optional<Error> error;
    EXPECT_FALSE(codec.objectWithString("[1,]", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 9);
    EXPECT_EQ(codec.errorTrace().size(), 1u);

    error.reset();
    EXPECT_FALSE(codec.objectWithString("7", &error));
    EXPECT_EQ(error->code(), 4);
    auto scalar = codec.fragmentWithString("7", &error);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(*scalar, Value(7));
    EXPECT_TRUE(codec.objectWithString("7", true, nullptr));

    codec.setMaxDepth(2);
    EXPECT_EQ(codec.maxDepth(), 2u);
    EXPECT_FALSE(codec.objectWithString("[[[1]]]"));
    EXPECT_EQ(codec.errorTrace().front().code(), 7);
    Value deep = Value(Array{Value(Array{Value(Array{Value(1)})})});
    EXPECT_FALSE(codec.stringWithObject(deep, &error));
    EXPECT_EQ(error->code(), 7);
}

} // namespace
} // namespace zd
