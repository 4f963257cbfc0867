// Reading what a reply holds: rows of any kind, lists that are no lists,
// counts and numbers of any size or none, as a hostile forum may send them.
#include "core/addon/AddonReply.h"
#include "core/codecs/JSONAdditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace zd {
namespace {

Value json(const std::string& text) {
    std::optional<Value> value = JSONValue(R"({"v":)" + text + "}");
    EXPECT_TRUE(value) << text;
    return value ? Value((*value)["v"]) : Value();
}

TEST(ReplyReading, RowsAreTheObjectsOfAListAndNothingElse) {
    struct Case {
        const char* list;
        size_t rows;
    } cases[] = {
        {R"([{"id":1},{"id":2}])", 2},
        {R"([1,"x",[],true,null,{"id":1},[{"id":9}],{"id":2}])", 2},
        {R"([1])", 0},
        {R"(["x"])", 0},
        {R"([[]])", 0},
        {R"([true])", 0},
        {R"("a list in words")", 0},
        {R"({"0":{"id":1}})", 0},
        {R"(null)", 0},
        {R"(12)", 0},
    };
    for (const Case& c : cases) {
        const Array rows = reply::rows(json(c.list));
        EXPECT_EQ(rows.size(), c.rows) << c.list;
        for (const Value& row : rows) EXPECT_TRUE(row.isDictionary()) << c.list;
    }
    const Array rows = reply::rows(json(R"([1,{"id":1},"x",{"id":2}])"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"].integerValue(), 1) << "rows keep their order";
    EXPECT_EQ(rows[1]["id"].integerValue(), 2);
    EXPECT_TRUE(reply::elements(json(R"("x")")).empty());
    EXPECT_EQ(reply::elements(json(R"([1,"x",null])")).size(), 3u);
}

// A reply keeps every element the forum sends, however long the list and
// at any depth: a list of members, photos or forums is shown whole.
TEST(ReplyReading, AReplyKeepsEveryElementOfALongList) {
    std::string posts, ids;
    for (int i = 0; i < 20'000; ++i) {
        posts += (i ? "," : "") + std::string(R"({"postid":)") + std::to_string(i) + "}";
        ids += (i ? "," : "") + std::to_string(i);
    }
    // Two elements that are no objects at the end, as a hostile forum mixes them in.
    const std::string text = R"({"success":true,"data":{"posts":[)" + posts + R"(,7,"x"],"inner":{"ids":[)" + ids +
                             R"(]},"total_posts":20000}})";
    AddonReply reply = AddonReply::parse(text);
    ASSERT_TRUE(reply.succeeded());
    EXPECT_EQ(reply.data()["posts"].size(), 20'002u);
    const Array rows = reply::rows(reply.data()["posts"]);
    ASSERT_EQ(rows.size(), 20'000u);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]["postid"].integerValue() != static_cast<std::int64_t>(i)) {
            ADD_FAILURE() << "row " << i << " is post " << rows[i]["postid"].integerValue();
            break;
        }
    const Array elements = reply::elements(reply.data()["inner"]["ids"]);
    ASSERT_EQ(elements.size(), 20'000u);
    EXPECT_EQ(elements.back().integerValue(), 19'999);
    EXPECT_EQ(reply::count(reply.data()["total_posts"]), 20'000) << "what follows the list is read";
    // A broken row anywhere is a broken reply.
    std::string broken = text;
    broken.replace(broken.rfind(R"({"postid":)"), 10, R"({"postid" )");
    EXPECT_FALSE(AddonReply::parse(broken).isParsed());
}

TEST(ReplyReading, ACountIsAWholeNumberAListCanShow) {
    constexpr std::int64_t most = reply::kMaxCount;
    struct Case {
        const char* written;
        std::optional<std::int64_t> count;
    } cases[] = {
        {"0", 0},
        {"7", 7},
        {"-1", 0},
        {"1.5", 1},
        {"0.999", 0},
        {"-0.5", 0},
        {"1e12", most},
        {"1000000000000", most},
        {"2147483647", most},
        {"2147483648", most},
        {"9223372036854775807", most},
        {"-9223372036854775808", 0},
        {"18446744073709551616", most},
        {"1e308", most},
        {"1e999", most},
        {"-1e999", 0},
        {"true", 1},
        {"false", 0},
        {R"("12")", 12},
        {R"(" 12 posts")", 12},
        {R"("1e400")", most},
        {R"("-3")", 0},
        {R"("2.5")", 2},
        {R"("NaN")", std::nullopt},
        {R"("inf")", std::nullopt},
        {R"("many")", std::nullopt},
        {R"("")", std::nullopt},
        {"null", std::nullopt},
        {"[3]", std::nullopt},
        {R"({"n":3})", std::nullopt},
    };
    for (const Case& c : cases) {
        const Value value = json(c.written);
        EXPECT_EQ(reply::countIf(value), c.count) << c.written;
        EXPECT_EQ(reply::count(value), c.count.value_or(0)) << c.written;
    }
}

TEST(ReplyReading, ANumberIsFiniteOrMissing) {
    struct Case {
        const char* written;
        std::optional<double> number;
    } cases[] = {
        {"1.5", 1.5},         {"-1", -1.0},          {"1e308", 1e308},        {"1e999", std::nullopt},
        {"-1e999", std::nullopt}, {R"("2.25")", 2.25}, {R"("1e400")", std::nullopt}, {R"("NaN")", std::nullopt},
        {R"("nan")", std::nullopt}, {R"("x")", std::nullopt}, {"null", std::nullopt}, {"[]", std::nullopt},
        {"true", 1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(reply::number(json(c.written)), c.number) << c.written;
}

TEST(ReplyReading, ACountIsShownAsTheReaderHoldsIt) {
    EXPECT_EQ(reply::countText(0), "0");
    EXPECT_EQ(reply::countText(42), "42");
    EXPECT_EQ(reply::countText(-1), "0");
    EXPECT_EQ(reply::countText(std::numeric_limits<std::int64_t>::min()), "0");
    EXPECT_EQ(reply::countText(std::numeric_limits<std::int64_t>::max()), "2147483647");
    EXPECT_EQ(reply::countText(reply::count(json("1e12"))), "2147483647");
}

// A date is shown as the forum wrote it for people, or not at all: never a
// number of seconds, a paragraph, or digits no date has.
TEST(ReplyReading, ADateIsTheForumsTextOrNothing) {
    struct Case {
        const char* written;
        const char* shown;
    } cases[] = {
        // As the add-on writes them, in any language, trimmed.
        {R"("Today, 14:05")", "Today, 14:05"},
        {R"("Yesterday, 09:12")", "Yesterday, 09:12"},
        {R"("12 Mar 2024, 14:05")", "12 Mar 2024, 14:05"},
        {R"("03-12-2024 02:05 PM")", "03-12-2024 02:05 PM"},
        {R"("2024年3月12日 14:05")", "2024年3月12日 14:05"},
        {R"("  Вчера, 09:12 ")", "Вчера, 09:12"},
        {R"("today")", "today"},
        // A number, however sent.
        {"253402300800", ""},
        {"-1e18", ""},
        {"1700000000", ""},
        {"0", ""},
        {"1e999", ""},
        {R"("253402300800")", ""},
        {R"("-1e18")", ""},
        {R"(" 1700000000 ")", ""},
        {R"("12")", ""},
        {R"("+3.5")", ""},
        {R"("NaN")", ""},
        {R"("-inf")", ""},
        {R"("Infinity")", ""},
        // No date at all.
        {"null", ""},
        {"true", ""},
        {"[]", ""},
        {R"({"date":"Today, 14:05"})", ""},
        {R"("")", ""},
        {R"("   ")", ""},
        {R"("Today,\n14:05")", ""},
        {R"("Today, 14:05\u0007")", ""},
        {R"("A forum may send a whole paragraph where its date should be, and none of it is a date")", ""},
        // Digits out of any date's range: a year past 9999, a count of
        // seconds inside the text.
        {R"("01 Jan 10000, 00:00")", ""},
        {R"("Posted 1700000000")", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(reply::dateText(json(c.written)), c.shown) << c.written;
    const std::string longest = "12 Mar 2024, " + std::string(reply::kMaxDateTextBytes - 13, 'x');
    EXPECT_EQ(reply::dateText(Value(longest)), longest);
    EXPECT_EQ(reply::dateText(Value(longest + "x")), "");
}

} // namespace
} // namespace zd
