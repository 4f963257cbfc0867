// The hostile forum's own parts: what each mode makes of a reply, and which
// shown texts name a number no count can be. The table of screens trusts
// these to say what they claim.
#include "app/tests/support/HostileReplies.h"
#include "app/tests/support/ShownNumbers.h"

#include "core/codecs/JSONAdditions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zd::test {
namespace {

// Holds the kinds of value the modes treat differently: a whole number, a fraction, plain text, a
// number sent as text, a list holding an object and a list, and a truth value. pm_notices is a
// shared key beside data; v and message belong to the envelope.
constexpr const char* Reply = R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                              R"("rows":[{"a":1},[2]],"open":true},"pm_notices":"3","v":"1.7.0","message":"m"})";

// Rewrites the text in a mode and parses the result. A function that returns a value cannot use
// gtest's fatal assertions, so a failure is recorded with the mode's name and an empty Value comes
// back; the caller's own checks then run on that.
Value rewritten(HostileMode mode, std::string_view text = Reply) {
    std::optional<std::string> out = rewriteReply(mode, text);
    EXPECT_TRUE(out) << info(mode).name;
    std::optional<Value> parsed = out ? JSONValue(*out) : std::nullopt;
    EXPECT_TRUE(parsed) << info(mode).name;
    return parsed.value_or(Value());
}

// NumberMinusOne keeps the form each number was sent in: 12 becomes -1 and "105" becomes "-1",
// while "Oak", true and the version "1.7.0" stay. RowAsNull and RowAsList replace the object
// {"a":1} but not the list [2], ListAsObject turns both the list and the [2] inside it into
// objects keyed from "0", and AdRefreshHuge leaves the body alone.
TEST(HostileReplies, EachModeRewritesTheDataAndTheSharedKeysAndLeavesTheEnvelope) {
    const std::string envelope = R"(,"v":"1.7.0","message":"m"})";
    struct Case {
        HostileMode mode;
        const char* expected; // the reply's text up to its "v"
    } cases[] = {
        {HostileMode::AsSent, R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                              R"("rows":[{"a":1},[2]],"open":true},"pm_notices":"3")"},
        {HostileMode::NumberMinusOne, R"({"success":true,"data":{"count":-1,"ratio":-1,"title":"Oak","id":"-1",)"
                                      R"("rows":[{"a":-1},[-1]],"open":true},"pm_notices":"-1")"},
        {HostileMode::NumberLargest,
         R"({"success":true,"data":{"count":9223372036854775807,"ratio":9223372036854775807,"title":"Oak",)"
         R"("id":"9223372036854775807","rows":[{"a":9223372036854775807},[9223372036854775807]],"open":true},)"
         R"("pm_notices":"9223372036854775807")"},
        {HostileMode::NumberHuge, R"({"success":true,"data":{"count":1e308,"ratio":1e308,"title":"Oak","id":"1e308",)"
                                  R"("rows":[{"a":1e308},[1e308]],"open":true},"pm_notices":"1e308")"},
        {HostileMode::NumberAsNaN, R"({"success":true,"data":{"count":"NaN","ratio":"NaN","title":"Oak","id":"NaN",)"
                                   R"("rows":[{"a":"NaN"},["NaN"]],"open":true},"pm_notices":"NaN")"},
        {HostileMode::NumberAsNull, R"({"success":true,"data":{"count":null,"ratio":null,"title":"Oak","id":null,)"
                                    R"("rows":[{"a":null},[null]],"open":true},"pm_notices":null)"},
        {HostileMode::NumberBeyondDouble,
         R"({"success":true,"data":{"count":1e999,"ratio":1e999,"title":"Oak","id":"1e999",)"
         R"("rows":[{"a":1e999},[1e999]],"open":true},"pm_notices":"1e999")"},
        {HostileMode::NumberOfThirtyDigits,
         R"({"success":true,"data":{"count":123456789012345678901234567890,"ratio":123456789012345678901234567890,)"
         R"("title":"Oak","id":"123456789012345678901234567890","rows":[{"a":123456789012345678901234567890},)"
         R"([123456789012345678901234567890]],"open":true},"pm_notices":"123456789012345678901234567890")"},
        {HostileMode::RowAsNull, R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                                 R"("rows":[null,[2]],"open":true},"pm_notices":"3")"},
        {HostileMode::RowAsList, R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                                 R"("rows":[["a row"],[2]],"open":true},"pm_notices":"3")"},
        {HostileMode::RowsAmongBadOnes, R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                                        R"("rows":[{"a":1},1,[2]],"open":true},"pm_notices":"3")"},
        {HostileMode::ListAsString, R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                                    R"("rows":"a list","open":true},"pm_notices":"3")"},
        {HostileMode::ListAsObject, R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                                    R"("rows":{"0":{"a":1},"1":{"0":2}},"open":true},"pm_notices":"3")"},
        {HostileMode::AdRefreshHuge, R"({"success":true,"data":{"count":12,"ratio":0.5,"title":"Oak","id":"105",)"
                                     R"("rows":[{"a":1},[2]],"open":true},"pm_notices":"3")"},
    };
    for (const Case& c : cases) {
        // The expected text goes through the same parser and writer as the rewritten reply, so
        // spacing or the way a number such as 1e308 is spelled cannot fail the comparison.
        std::optional<Value> expected = JSONValue(std::string(c.expected) + envelope);
        ASSERT_TRUE(expected) << info(c.mode).name;
        EXPECT_EQ(JSONRepresentation(rewritten(c.mode)), JSONRepresentation(*expected)) << info(c.mode).name;
    }
}

// A profile's "Posts: 12" is text the forum wrote; its numbers are still numbers.
TEST(HostileReplies, NumbersLeaveTheTextOfANameAndValuePairAsWritten) {
    // Three shapes of a value: text beside a name, a number beside a name, and text with no name.
    // Only the first is left as written; a rule that skipped each value with a name would miss the
    // 40.
    const std::string_view profile = R"({"success":true,"data":{"groups":[{"name":"About","values":[)"
                                     R"({"name":"Posts","value":"12"},{"name":"Age","value":40},)"
                                     R"({"value":"7"}]}]}})";
    const Value reply = rewritten(HostileMode::NumberAsNaN, profile);
    ASSERT_EQ(reply["data"]["groups"].array().size(), 1u);
    const Array& values = reply["data"]["groups"].array()[0]["values"].array();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0]["value"].string(), "12");
    EXPECT_EQ(values[1]["value"].string(), "NaN") << "a number sent as a number";
    EXPECT_EQ(values[2]["value"].string(), "NaN") << "a value with no name beside it";
}

TEST(HostileReplies, ListsGrowFromTheirFirstRowAndStringsBecomeLongText) {
    const Value many = rewritten(HostileMode::ListOfManyRows);
    const Array& rows = many["data"]["rows"].array();
    ASSERT_EQ(rows.size(), ManyRows);
    EXPECT_EQ(rows[1], Value(Array{Value(2)})) << "the rows sent stay where they were";
    // The list grows by repeating its first row, {"a":1}. Repeating the last one sent, [2], would
    // fail here.
    EXPECT_EQ(rows.back(), rows.front());

    for (HostileMode mode : {HostileMode::StringUnbroken, HostileMode::StringUnbrokenLong, HostileMode::StringOfWords}) {
        const Value reply = rewritten(mode);
        const std::string_view title = reply["data"]["title"].string();
        EXPECT_EQ(title.size(), mode == HostileMode::StringUnbroken       ? UnbrokenBytes
                                : mode == HostileMode::StringUnbrokenLong ? LongUnbrokenBytes
                                                                          : WordsBytes);
        // One comparison checks both directions: the two unbroken modes must hold no space, and
        // the mode of words must hold at least one.
        EXPECT_EQ(title.find(' ') == std::string_view::npos, mode != HostileMode::StringOfWords);
        EXPECT_EQ(reply["data"]["id"].string(), title) << "ids sent as text are strings too";
        EXPECT_EQ(reply["pm_notices"].string(), title);
        EXPECT_EQ(reply["data"]["count"], Value(12));
        EXPECT_EQ(reply["v"].string(), "1.7.0");
    }
}

// Every row of every list, at every depth, is followed by a bad element,
// the kinds taking turns.
TEST(HostileReplies, RowsAmongBadOnesKeepEveryRowInItsOrder) {
    const std::string_view text = R"({"success":true,"data":{"threads":[{"id":1},{"id":2},{"id":3},)"
                                  R"({"id":4,"posts":[{"id":5}]},{"id":6}],"ids":[7,8]}})";
    const Value reply = rewritten(HostileMode::RowsAmongBadOnes, text);
    // The bad elements take turns in one sequence through the whole reply: 1, "a row", null, ["a
    // row"], then 1 again. The posts inside id 4 are dealt with before the element that follows id
    // 4, so id 5 takes the fourth kind, id 4 gets 1 and id 6 gets "a row".
    const std::string expected = R"([{"id":1},1,{"id":2},"a row",{"id":3},null,{"id":4,"posts":[{"id":5},[)"
                                 R"("a row"]]},1,{"id":6},"a row"])";
    EXPECT_EQ(JSONRepresentation(reply["data"]["threads"]), expected);
    EXPECT_EQ(JSONRepresentation(reply["data"]["ids"]), "[7,8]") << "a list of no rows stays";
}

TEST(HostileReplies, ScriptModesWriteEveryStringInTheirScriptAtLeastAsLongAsItWas) {
    const std::string post(3000, 'p');
    const std::string text = R"({"success":true,"data":{"title":"Oak","id":"105","count":12,"post":")" + post +
                             R"("},"v":"1.7.0"})";
    struct Case {
        HostileMode mode;
        std::string_view sentence;
    } cases[] = {
        {HostileMode::StringChinese, ChineseSentence},
        {HostileMode::StringRightToLeftWithDigits, MixedDirectionsSentence},
        {HostileMode::StringCombiningMarks, CombiningMarksSentence},
        {HostileMode::StringEmoji, EmojiSentence},
    };
    for (const Case& c : cases) {
        const Value reply = rewritten(c.mode, text);
        const struct {
            const char* key;
            size_t was;
        } strings[] = {{"title", 3}, {"id", 3}, {"post", post.size()}};
        for (const auto& [key, was] : strings) {
            const std::string_view written = reply["data"][key].string();
            EXPECT_TRUE(written.starts_with(c.sentence)) << info(c.mode).name << " " << key;
            EXPECT_EQ(written.size() % c.sentence.size(), 0u) << "whole sentences, never a cut character";
            EXPECT_GE(written.size(), was) << info(c.mode).name << " " << key;
            // Together with the two checks above, this fixes the length at the fewest whole
            // sentences that reach the old one. With a sentence of 70 bytes, the post of 3000
            // would become 43 sentences, 3010 bytes: 42 give 2940, too short, and 44 give 3080,
            // past the limit of 3070.
            EXPECT_LT(written.size(), was + c.sentence.size()) << info(c.mode).name << " " << key;
        }
        EXPECT_EQ(reply["data"]["count"], Value(12)) << info(c.mode).name;
        EXPECT_EQ(reply["v"].string(), "1.7.0") << "the envelope is left";
    }
}

// Each error mode turns a reply into a refusal with its message or code.
TEST(HostileReplies, ErrorModesTurnEveryReplyIntoARefusal) {
    struct Case {
        HostileMode mode;
        std::optional<std::string> code; // as JSON; none: no code
        std::string_view sentence;       // that the message repeats, or "" for a short message
    } cases[] = {
        {HostileMode::ErrorMessageOfWords, std::nullopt, WordsSentence},
        {HostileMode::ErrorMessageOfMarks, std::nullopt, CombiningMarksSentence},
        {HostileMode::ErrorMessageOfMixedDirections, std::nullopt, MixedDirectionsSentence},
        {HostileMode::ErrorCodeAsText, R"("54")", ""},
        {HostileMode::ErrorCodeHuge, "123456789012345678901234567890", ""},
        {HostileMode::ErrorCodeNegative, "-54", ""},
        {HostileMode::ErrorCodeNull, "null", ""},
    };
    for (const Case& c : cases) {
        // The reply starts as a success with data and a code of its own, so the checks show that
        // data is removed and that the old 7 does not survive, even in the modes that send no
        // code.
        const Value reply = rewritten(c.mode, R"({"success":true,"data":{"a":1},"code":7,"pm_notices":"3"})");
        EXPECT_EQ(reply["success"], Value(false)) << info(c.mode).name;
        EXPECT_FALSE(reply.dictionary().contains("data")) << info(c.mode).name;
        EXPECT_EQ(reply["pm_notices"].string(), "3") << info(c.mode).name;
        const Value* code = reply.dictionary().find("code");
        // A missing code and a code of null are told apart: find gives a null pointer for the
        // first, and JSONFragment writes null for the second. Comparing JSON text also tells "54"
        // in quotes from a number and holds the huge code to all thirty digits.
        EXPECT_EQ(code ? JSONFragment(*code) : std::nullopt, c.code)
            << info(c.mode).name;
        const std::string_view message = reply["message"].string();
        if (c.sentence.empty()) {
            EXPECT_FALSE(message.empty()) << info(c.mode).name;
            EXPECT_LT(message.size(), 100u) << info(c.mode).name;
        } else {
            EXPECT_TRUE(message.starts_with(c.sentence)) << info(c.mode).name;
            EXPECT_GE(message.size(), ErrorMessageBytes) << info(c.mode).name;
            EXPECT_EQ(message.size() % c.sentence.size(), 0u) << info(c.mode).name;
        }
    }
}

TEST(HostileReplies, AReplyStopsGrowingAtItsBudgetAndTextThatIsNoObjectPasses) {
    std::string text = R"({"success":true,"data":[)";
    for (int i = 0; i < 200; ++i) text += std::string(i ? "," : "") + R"("s)" + std::to_string(i) + "\"";
    text += "]}";
    const std::optional<std::string> grown = rewriteReply(HostileMode::StringOfWords, text);
    ASSERT_TRUE(grown);
    EXPECT_LE(grown->size(), ReplyBudgetBytes + 1024);
    // The reply has to come close to the budget as well as not overrun it: it may fall short by
    // about one lengthened string, with 1024 bytes of slack on both sides. Without this check a
    // rewrite that lengthened nothing would pass.
    EXPECT_GT(grown->size(), ReplyBudgetBytes - WordsBytes - 1024);

    EXPECT_EQ(rewriteReply(HostileMode::RowAsNull, "<html>Database error</html>"), std::nullopt);
    // Valid JSON, but a list at the top has no envelope to work in, so it gets the same answer as
    // the HTML page: nullopt, meaning no rewritten text.
    EXPECT_EQ(rewriteReply(HostileMode::RowAsNull, "[1,2]"), std::nullopt);
}

TEST(HostileReplies, TheAdPageGetsTheModesRefreshHeader) {
    struct Case {
        HostileMode mode;
        std::optional<std::string> refresh;
    } cases[] = {
        {HostileMode::AdRefreshZero, "0"},     {HostileMode::AdRefreshMinusOne, "-1"},
        {HostileMode::AdRefreshLong, "1e10"},  {HostileMode::AdRefreshHuge, "1e300"},
        {HostileMode::AdRefreshInfinite, "inf"}, {HostileMode::AdRefreshNaN, "NaN"},
        {HostileMode::AdRefreshWord, "soon"},  {HostileMode::RowAsNull, "30"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a rate written by one mode cannot be seen by the next.
        // RowAsNull is the control: it is no ad mode and must leave the 30 as it was.
        HTTPHeaders headers{{"X-Adk-Refresh-Rate", "30"}};
        rewriteAdPageHeaders(c.mode, headers);
        EXPECT_EQ(headers.value("X-Adk-Refresh-Rate"), c.refresh) << info(c.mode).name;
    }
}

TEST(HostileReplies, EveryModeHasAName) {
    // Goes from mode to name and back. A name looks up one mode, so two listed modes sharing a
    // name would fail here too; a mode that hostileModes() does not list is not checked.
    for (const HostileModeInfo& mode : hostileModes()) EXPECT_EQ(hostileModeNamed(mode.name), mode.mode) << mode.name;
    EXPECT_EQ(hostileModeNamed("numbers:7"), std::nullopt);
}

// A minus sign counts only where it can be a sign: in these cases at the start, after a space or
// after a bracket, as - or as U+2212. Between digits or letters it is a hyphen, so "1-2", a date
// and "ZA-1042-1" pass. NaN and inf must stand as words of their own, which lets "Banana" and
// "Info" through, and "a3e5f" is not read as an exponent.
TEST(ShownNumbers, NamesOnlyNumbersNoCountCanBe) {
    const char* Below = "a number below zero";
    // The limit is the largest signed 32-bit integer, itself still allowed. Thousands commas are
    // read as part of the number, so "2,147,483,648" is one past it, and "2147484K+" stands for at
    // least 2147484000, also past it.
    const char* Past = "a number past 2147483647";
    struct Case {
        std::string text;
        std::optional<std::string> why;
    } cases[] = {
        {"-1 votes", Below},
        {"Votes: -2", Below},
        {"(\xE2\x88\x92" "5)", Below},
        {"Page 1-2 of 3", std::nullopt},
        {"2026-12-01", std::nullopt},
        {"ZA-1042-1", std::nullopt},
        {"NaN%", "NaN"},
        {"nan votes", "NaN"},
        {"Banana bread", std::nullopt},
        {"inf", "an infinity"},
        {"Infinity posts", "an infinity"},
        {"Info", std::nullopt},
        {"1e+12 views", "a number with an exponent"},
        {"1e12", "a number with an exponent"},
        {"a3e5f", std::nullopt},
        {"9223372036854775807 guests", Past},
        {"2,147,483,648 posts", Past},
        {"2147483K", Past},
        {"2147483K+", std::nullopt},
        {"2147484K+", Past},
        {"2147483647", std::nullopt},
        {"99+", std::nullopt},
        {"1.5K", std::nullopt},
        {"Version 1.7.0", std::nullopt},
        {"http://127.0.0.1:40123/images/avatar/3.png", std::nullopt},
        {"", std::nullopt},
        {std::string(UnbrokenBytes, 'W'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(impossibleNumberIn(c.text), c.why) << c.text.substr(0, 40);
}

} // namespace
} // namespace zd::test
