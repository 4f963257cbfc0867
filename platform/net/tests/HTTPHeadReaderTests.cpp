#include "platform/net/HTTPHeadReader.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace zd;

namespace {

std::optional<HTTPMessage> readHead(std::initializer_list<std::string_view> lines) {
    HTTPHeadReader reader;
    std::optional<HTTPMessage> head;
    for (std::string_view line : lines)
        if (auto done = reader.takeLine(line)) head = std::move(done);
    return head;
}

} // namespace

TEST(HTTPHeadReader, DropsInterimRepliesAndKeepsTheFinalOne) {
    auto head = readHead({"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.0 201 Created\r\n", "Location:  /t/5 \r\n", "\r\n"});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->statusCode(), 201);
    EXPECT_EQ(head->version(), HTTPVersion::V1_0);
    EXPECT_EQ(head->headers().value("Location"), "/t/5");
}

// A value is what a peer would see on one line: folding and stray carriage
// returns become single spaces, and no blank is left at either end.
TEST(HTTPHeadReader, FoldedAndBrokenLinesMakeCleanValues) {
    struct Case {
        std::initializer_list<std::string_view> fields;
        std::string_view name;
        std::string_view value;
    };
    const Case cases[] = {
        {{"Set-Cookie: a=1;\r\n", "  path=/\r\n"}, "Set-Cookie", "a=1; path=/"},
        {{"X-Empty:\r\n", "\tmore\r\n"}, "X-Empty", "more"},
        {{"X-Blank: v\r\n", "   \r\n"}, "X-Blank", "v"},
        {{"X-Cr: one\rtwo\r\n"}, "X-Cr", "one two"},
    };
    for (const Case& c : cases) {
        HTTPHeadReader reader;
        ASSERT_FALSE(reader.takeLine("HTTP/1.1 200 OK\r\n"));
        for (std::string_view line : c.fields) ASSERT_FALSE(reader.takeLine(line));
        std::optional<HTTPMessage> head = reader.takeLine("\r\n");
        ASSERT_TRUE(head);
        ASSERT_EQ(head->headers().fields().size(), 1u) << c.name;
        EXPECT_EQ(head->headers().fields()[0].first, c.name);
        EXPECT_EQ(head->headers().fields()[0].second, c.value) << c.name;
    }
    // A name with a carriage return inside is no name a peer could send.
    std::optional<HTTPMessage> head = readHead({"HTTP/1.1 200 OK\r\n", "Bad\rName: x\r\n", "\r\n"});
    ASSERT_TRUE(head);
    for (const auto& [name, value] : head->headers().fields()) EXPECT_EQ(name.find('\r'), std::string::npos);
}
