// A parsed reply lives in one arena owned by its root. These tests hold the
// promises that make that invisible: copies and moves out of the tree
// outlive it, a parsed tree can be changed like any other Value, and many
// threads may read one tree at once.
#include "core/codecs/JsonParser.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zd {
namespace {

// Strings and keys on both sides of the inline limit (14 bytes), nested
// containers, and an object large enough to be searched through an index.
std::string sampleReply() {
    std::string json = R"({"data":{"title":"a title that is longer than the inline limit","short":"fourteen bytes",)"
                       R"("fifteen_bytes!!":"fifteen bytes!!","posts":[{"id":1,"text":"first post text, long enough"},)"
                       R"({"id":2,"text":"x"}],"wide":{)";
    for (int i = 0; i < 40; ++i) json += (i ? "," : "") + std::string("\"member number ") + std::to_string(i) + "\":" + std::to_string(i);
    return json + "}}}";
}

Value parse(const std::string& text) {
    JsonParser parser;
    auto value = parser.objectWithString(text);
    EXPECT_TRUE(value) << JsonBase::describeErrorTrace(parser.errorTrace());
    return value ? std::move(*value) : Value();
}

TEST(ParsedTree, ReadsLikeAnyValue) {
    const Value reply = parse(sampleReply());
    const Value& data = reply["data"];
    EXPECT_EQ(data["title"].string(), "a title that is longer than the inline limit");
    EXPECT_EQ(data["short"].string(), "fourteen bytes");
    EXPECT_EQ(data["fifteen_bytes!!"].string(), "fifteen bytes!!");
    EXPECT_EQ(data["posts"].at(0)["text"].string(), "first post text, long enough");
    for (int i = 0; i < 40; ++i) EXPECT_EQ(data["wide"]["member number " + std::to_string(i)].intValue(), i);
    EXPECT_FALSE(data["wide"].contains("member number 40"));
    EXPECT_FALSE(data["wide"].contains(""));
    EXPECT_EQ(data["wide"].dictionary().begin()->first, "member number 0") << "members keep their order";
}

TEST(ParsedTree, CopiesAndMovesOutliveTheTree) {
    Value copied, moved, movedAfterChange, longString, wholeTree;
    {
        Value reply = parse(sampleReply());
        copied = reply["data"]["posts"];
        longString = reply["data"]["title"];
        moved = std::move(reply["data"]["wide"]);
        // A changed container holds items that still lie in the tree until
        // it is moved out.
        reply["data"]["posts"].append("appended");
        movedAfterChange = std::move(reply["data"]["posts"]);
        wholeTree = parse(sampleReply());
    }
    Value other = std::move(wholeTree); // the root takes its arena along
    EXPECT_EQ(copied.at(0)["text"].string(), "first post text, long enough");
    EXPECT_EQ(longString.string(), "a title that is longer than the inline limit");
    EXPECT_EQ(moved["member number 39"].intValue(), 39);
    ASSERT_EQ(movedAfterChange.size(), 3u);
    EXPECT_EQ(movedAfterChange.at(0)["text"].string(), "first post text, long enough");
    EXPECT_EQ(movedAfterChange.at(2).string(), "appended");
    EXPECT_EQ(other["data"]["title"].string(), "a title that is longer than the inline limit");
    EXPECT_EQ(other["data"]["wide"], moved);
}

TEST(ParsedTree, ChangesInPlaceKeepTheRest) {
    Value reply = parse(sampleReply());
    Value& data = reply["data"];
    data["title"] = "new";
    data["a key longer than fourteen bytes"] = Array{1, 2};
    data["wide"]["member number 7"] = "seven";
    data["wide"]["member number 40"] = 40;
    EXPECT_TRUE(data["wide"].dictionary().erase("member number 0"));
    data["posts"].array().erase(data["posts"].array().begin());
    const Value& read = reply;
    EXPECT_EQ(read["data"]["title"].string(), "new");
    EXPECT_EQ(read["data"]["short"].string(), "fourteen bytes");
    EXPECT_EQ(read["data"]["a key longer than fourteen bytes"].size(), 2u);
    EXPECT_EQ(read["data"]["wide"]["member number 7"].string(), "seven");
    EXPECT_EQ(read["data"]["wide"]["member number 39"].intValue(), 39);
    EXPECT_EQ(read["data"]["wide"]["member number 40"].intValue(), 40);
    EXPECT_FALSE(read["data"]["wide"].contains("member number 0"));
    EXPECT_EQ(read["data"]["wide"].size(), 40u);
    ASSERT_EQ(read["data"]["posts"].size(), 1u);
    EXPECT_EQ(read["data"]["posts"].at(0)["id"].intValue(), 2);
    EXPECT_EQ(parse(sampleReply())["data"]["title"].string(), "a title that is longer than the inline limit")
        << "another parse of the same text is untouched";
}

TEST(ParsedTree, EqualsTheSameValueBuiltByCode) {
    Value built;
    built["list"] = Array{Value::decimal("1.50"), "a string longer than fourteen", nullptr, true};
    built["nested"]["key"] = "value";
    EXPECT_EQ(parse(R"({"list":[1.5,"a string longer than fourteen",null,true],"nested":{"key":"value"}})"), built);
}

TEST(ParsedTree, ManyThreadsReadOneTree) {
    const Value reply = parse(sampleReply());
    std::vector<std::thread> readers;
    std::vector<int> sums(4, 0);
    for (size_t t = 0; t < sums.size(); ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                for (const auto& [key, value] : reply["data"]["wide"].dictionary())
                    sums[t] += reply["data"]["wide"][key].intValue() + (key.empty() ? 1 : 0);
                Value copy = reply["data"];
                sums[t] -= copy["wide"]["member number 3"].intValue();
            }
        });
    for (std::thread& reader : readers) reader.join();
    for (int sum : sums) EXPECT_EQ(sum, 200 * (780 - 3));
}

} // namespace
} // namespace zd
