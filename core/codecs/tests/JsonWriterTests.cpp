#include "core/codecs/JSONAdditions.h"
#include "core/codecs/JsonParser.h"
#include "core/codecs/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zd {
namespace {

TEST(JsonWriter, WritesValuesCompactly) {
    Dictionary post;
    post.set("id", 7);
    post.set("title", "Hello \"world\"");
    post.set("score", Value::decimal("-0.50"));
    post.set("sticky", true);
    post.set("tags", Array{Value("a/b"), Value(), Value(false)});
    post.set("empty", Dictionary());
    auto json = JSONRepresentation(Value(post));
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, R"({"id":7,"title":"Hello \"world\"","score":-0.50,"sticky":true,"tags":["a/b",null,false],"empty":{}})");
}

TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControls) {
    auto json = JSONFragment(Value(std::string("\x01\b\t\n\f\r\\/\x7F\xC3\xA9\x1F", 12)));
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, "\"\\u0001\\b\\t\\n\\f\\r\\\\/\x7F\xC3\xA9\\u001f\"");
    std::string nul("a\0b", 3);
    EXPECT_EQ(*JSONFragment(Value(nul)), "\"a\\u0000b\"");
}

// Short texts, long ones and the bytes around sixteen-byte blocks and long
// texts' pieces go different ways through the writer: each byte that needs
// a look is placed at every position of texts of many lengths.
TEST(JsonWriter, EscapesWhereverTheByteFalls) {
    const std::pair<std::string, std::string> specials[] = {
        {"\"", "\\\""}, {"\\", "\\\\"}, {"\n", "\\n"}, {"\x01", "\\u0001"}, {"\x7F", "\x7F"},
        {"\xC3\xA9", "\xC3\xA9"}, {"\xE2\x82\xAC", "\xE2\x82\xAC"}, {"\xFF", "\xEF\xBF\xBD"},
    };
    auto check = [](const std::string& text, const std::string& written) {
        EXPECT_EQ(JSONFragment(Value(text)), "\"" + written + "\"");
        EXPECT_EQ(JSONRepresentation(Value(Dictionary{{text, Value(true)}})), "{\"" + written + "\":true}");
    };
    for (const auto& [special, escaped] : specials) {
        SCOPED_TRACE(testing::PrintToString(special));
        std::vector<size_t> lengths = {23, 24, 31, 32, 33, 40};
        for (size_t length = 0; length <= 18; ++length) lengths.push_back(length);
        for (size_t length : lengths) {
            check(std::string(length, 'x'), std::string(length, 'x'));
            for (size_t at = 0; at <= length; ++at) {
                std::string before(at, 'x'), after(length - at, 'y');
                check(before + special + after, before + escaped + after);
            }
        }
        // Around the ends of the pieces a long text is written in.
        for (size_t at : {1000u, 1014u, 1022u, 1023u, 1024u, 1025u, 2047u, 2048u}) {
            std::string before(at, 'x'), after(2100 - at, 'y');
            check(before + special + after, before + escaped + after);
        }
        std::string repeated, repeatedEscaped;
        for (int i = 0; i < 1100; ++i) repeated += special, repeatedEscaped += escaped;
        check(repeated, repeatedEscaped);
    }
}

// Text built by code may hold bytes that are no UTF-8; the output must still
// be valid JSON, so each bad sequence (its longest start of a valid
// sequence, or one stray byte) is written as U+FFFD, in keys as in values.
TEST(JsonWriter, WritesBadUTF8AsReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"a\xFF" "b", "a" + R + "b"},
        {"\xC3", R},                          // cut short at the end
        {"\xE2\x82x", R + "x"},               // cut short before a plain byte
        {"\xF0\x9F\x98\"", R + "\\\""},    // cut short before an escape
        {"\xC0\xAF", R + R},                  // overlong
        {"\xED\xA0\x80", R + R + R},          // an encoded surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
        {"\x80\xBF", R + R},                  // stray continuation bytes
        {"\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC", "\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC"},
    };
    for (const auto& [text, written] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(JSONFragment(Value(text)), "\"" + written + "\"");
        auto object = JSONRepresentation(Value(Dictionary{{text, Value(text)}}));
        ASSERT_TRUE(object);
        EXPECT_EQ(*object, "{\"" + written + "\":\"" + written + "\"}");
        JsonParser parser;
        EXPECT_TRUE(parser.objectWithString(*object));
        EXPECT_TRUE(parser.errorTrace().empty());
    }
}

TEST(JsonWriter, SortsKeysAndIndentsOnRequest) {
    JsonWriter writer;
    writer.setSortKeys(true);
    writer.setHumanReadable(true);
    Value value = Dictionary{{"b", Array{Value(1), Value(2)}}, {"a", Array()}, {"c", Dictionary{{"x", Value(1)}}}};
    auto json = writer.stringWithObject(value);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, "{\n  \"a\" : [],\n  \"b\" : [\n    1,\n    2\n  ],\n  \"c\" : {\n    \"x\" : 1\n  }\n}");
}

TEST(JsonWriter, RefusesWhatJsonCannotCarry) {
    JsonWriter writer;
    EXPECT_FALSE(writer.stringWithObject(Value("text")));
    EXPECT_EQ(writer.errorTrace().back().code(), 4);
    EXPECT_EQ(writer.errorTrace().back().localizedDescription(), "Not valid type for JSON");
    EXPECT_EQ(*writer.stringWithFragment(Value("text")), "\"text\"");

    EXPECT_FALSE(writer.stringWithObject(Value(Dictionary{{"when", Value(Date{5})}})));
    ASSERT_EQ(writer.errorTrace().size(), 2u);
    EXPECT_EQ(writer.errorTrace()[0].localizedDescription(), "JSON serialisation not supported for Date");
    EXPECT_EQ(writer.errorTrace()[1].localizedDescription(), "Unsupported value for key when in object");
    EXPECT_EQ(writer.errorTrace()[1].code(), 1);

    EXPECT_FALSE(writer.stringWithObject(Value(Array{Value(Data{1, 2})})));
    EXPECT_FALSE(writer.stringWithObject(Value(Array{Value(std::nan(""))})));
    // A decimal whose text is not JSON is written by its value.
    EXPECT_EQ(*writer.stringWithObject(Value(Array{Value::decimal("+5")})), "[5]");
}

TEST(JsonWriter, RoundTripsWhatTheParserReads) {
    const char* text = R"({"a":[1,2.50,-3e+2,"\u00e9\n",{"b":null}],"c":"|x|","d":true})";
    auto value = JSONValue(text);
    ASSERT_TRUE(value);
    auto json = JSONRepresentation(*value);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, "{\"a\":[1,2.50,-3e+2,\"\xC3\xA9\\n\",{\"b\":null}],\"c\":\"|x|\",\"d\":true}");
    EXPECT_EQ(*JSONValue(*json), *value);
}

// The reader decodes a member's text when "|B64|" opens it or follows an
// escape; text that only holds those bytes must come back as it was, as a
// value, a key or a list item, in short and long texts alike.
TEST(JsonWriter, WritesTextThatLooksBase64MarkedSoItReadsBackTheSame) {
    const std::string texts[] = {
        "|B64|aGk=", "|B64|", "|B64|aGk=|B64|aGk=", "\n|B64|aGk=", "a\"|B64|aGk=", "\\|B64|aGk=",
        "|B64||B64|aGk=", "x|B64|aGk=", "\t|B64|" + std::string(40, 'A'), "|B64|" + std::string(2000, 'A'),
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        Value value(Dictionary{{"title", Value(text)}, {text, Value("aGk=")}, {"list", Value(Array{Value(text)})}});
        auto json = JSONRepresentation(value);
        ASSERT_TRUE(json);
        auto again = JSONValue(*json);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, value);
        EXPECT_EQ(JSONRepresentation(*again), json);
    }
    // What a forum sends escaped arrives as plain text and is written so.
    auto read = JSONValue(R"({"title":"\u007cB64|aGk="})");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["title"].string(), "|B64|aGk=");
    EXPECT_EQ(JSONRepresentation(*read), R"({"title":"\u007cB64|aGk="})");
    // Bars elsewhere are written as they are.
    EXPECT_EQ(JSONFragment(Value("x|B64|y")), "\"x|B64|y\"");
}

} // namespace
} // namespace zd
