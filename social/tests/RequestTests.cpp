// The social network's API requests: the query every request carries, the
// multipart body of a POST, how a reply is read, and requests answered by
// the demo forum's stand-in.
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UITestDriver.h"
#include "social/SNRequest.h"
#include "social/tests/support/SocialStandIn.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

// Checks SNRequest in layers: first the query, the reply parser and the POST body through direct
// calls with no server, then whole requests connected to a running demo forum. Bodies and raw
// replies are turned into strings here, zero bytes included, so that they can be compared. In the
// live test a Listener notes its callbacks as lines of text, and its done flag ends the wait on
// the driver. The forum's request log then shows what was really sent.
std::string text(const Data& data) { return std::string(data.begin(), data.end()); }

TEST(SNRequestQuery, TextParametersFollowTheAddressEscapedAfterTheRightSeparator) {
    struct Case {
        const char* what;
        std::string url;
        SNParams params;
        std::string expected;
    };
    // The separator is "?" for a bare address and "&" once it holds a query, and it is added even
    // when nothing follows. Escaping works on UTF-8 bytes, so the one letter ë gives %C3%AB; a
    // space gives %20, not "+".
    const Case cases[] = {
        {"reserved characters are escaped", "https://api.example/method/a", {{"q", std::string("a b&c=d/e?f#g!*'();:@+$,%[]~-_.")}},
         "https://api.example/method/a?q=a%20b%26c%3Dd%2Fe%3Ff%23g%21%2A%27%28%29%3B%3A%40%2B%24%2C%25%5B%5D~-_."},
        {"UTF-8 bytes", "https://api.example/m", {{"name", std::string("Zoë")}}, "https://api.example/m?name=Zo%C3%AB"},
        {"after an existing query", "https://api.example/m?x=1", {{"a", std::string("1")}, {"b", std::string("2")}},
         "https://api.example/m?x=1&a=1&b=2"},
        {"no parameters still gets the separator", "https://api.example/m", {}, "https://api.example/m?"},
        {"no parameters after a query", "https://api.example/m?x=1", {}, "https://api.example/m?x=1&"},
        {"bytes stay out of the query", "https://api.example/m", {{"a", std::string("1")}, {"file", Data{1, 2}}},
         "https://api.example/m?a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SNRequest::serializeURL(c.url, c.params, "POST"), c.expected);
    }
}

TEST(SNRequestReply, RepliesBecomeResultsOrErrors) {
    struct Case {
        const char* reply;
        std::optional<std::string> result; // as JSON-ish description
        std::optional<std::int64_t> errorCode;
    };
    // Result and error are independent, so a reply can give either, both or neither. A bare true
    // is wrapped into an object, while a bare false is an error. An error_code in the reply
    // becomes the error's code, 190 here; without one the general code is used. An error_msg or
    // error_reason without a code leaves the parsed reply as the result beside the error, and text
    // that is not JSON gives neither.
    const Case cases[] = {
        {"true", R"({"result": "true"})", std::nullopt},
        {"false", std::nullopt, SNRequest::GeneralErrorCode},
        {R"({"error": {"type": "OAuthException"}})", std::nullopt, SNRequest::GeneralErrorCode},
        {R"({"error_code": 190, "error_msg": "Session expired"})", std::nullopt, 190},
        {R"({"error_msg": "Partly done", "data": [1]})", R"({"error_msg": "Partly done", "data": [1]})",
         SNRequest::GeneralErrorCode},
        {R"({"error_reason": "user_denied"})", R"({"error_reason": "user_denied"})", SNRequest::GeneralErrorCode},
        {R"([1, 2])", "[1, 2]", std::nullopt},
        {R"({"id": "4"})", R"({"id": "4"})", std::nullopt},
        {"<html>Down</html>", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::string reply = c.reply;
        std::optional<Error> error;
        std::optional<Value> result = SNRequest::parseJsonResponse(Data(reply.begin(), reply.end()), &error);
        ASSERT_EQ(result.has_value(), c.result.has_value());
        if (result) {
            EXPECT_EQ(result->description(), c.result.value_or(""));
        }
        // Stops on a mismatch, because the code below reads c.errorCode without checking that it
        // holds a value.
        ASSERT_EQ(error.has_value(), c.errorCode.has_value());
        if (error) {
            EXPECT_EQ(error->domain(), SNRequest::ErrorDomain);
            EXPECT_EQ(error->code(), *c.errorCode);
        }
    }
    std::optional<Error> error;
    const std::string no = "false";
    SNRequest::parseJsonResponse(Data(no.begin(), no.end()), &error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->userInfo()["error_msg"].stringValue(), "This operation can not be completed");
}

TEST(SNRequestBody, APostCarriesTextThenFilesEachClosedByTheBoundaryWithoutAClosingMark) {
    auto context = CGContext::createImageContext(CGSizeMake(3, 2), true, 1);
    context->setRGBFillColor(1, 0, 0, 1);
    context->fillRect(CGRectMake(0, 0, 3, 2));
    Ref<UIImage> picture = UIImage::imageWithCGImage(context->makeImage());
    ASSERT_TRUE(picture);
    // The zero byte would cut the body short if it were built through C strings, and 255 can't
    // occur in UTF-8 text.
    const Data raw{0, 1, 2, 255};
    // The parameters go in as message, picture, caption, raw, but the body must list message,
    // caption, picture, raw: text first, then files, each group in its given order.
    auto request = SNRequest::getRequestWithParams(
        {{"message", std::string("Hi & bye")}, {"picture", picture}, {"caption", std::string("c")}, {"raw", raw}}, "POST",
        {}, "https://graph.example/me/photos");

    // The expected body holds a second encoding of the same picture, so the comparison relies on
    // the encoder giving equal bytes each time.
    const std::string png = text(*UIImagePNGRepresentation(picture));
    const std::string boundary = SNRequest::Boundary;
    // One delimiter opens the body, and each part then ends with a line break and another
    // delimiter, so a plain delimiter line also follows the last part. A file part carries its key
    // as filename and has no name.
    const std::string expected = "--" + boundary + "\r\n" +
                                 "Content-Disposition: form-data; name=\"message\"\r\n\r\nHi & bye\r\n--" + boundary + "\r\n" +
                                 "Content-Disposition: form-data; name=\"caption\"\r\n\r\nc\r\n--" + boundary + "\r\n" +
                                 "Content-Disposition: form-data; filename=\"picture\"\r\nContent-Type: image/png\r\n\r\n" +
                                 png + "\r\n--" + boundary + "\r\n" +
                                 "Content-Disposition: form-data; filename=\"raw\"\r\nContent-Type: content/unknown\r\n\r\n" +
                                 text(raw) + "\r\n--" + boundary + "\r\n";
    EXPECT_EQ(text(request->generatePostBody()), expected);
    EXPECT_EQ(SNRequest::serializeURL(request->url(), request->params(), request->httpMethod()),
              "https://graph.example/me/photos?message=Hi%20%26%20bye&caption=c")
        << "the text travels in the query too";
    auto decoded = UIImage::decode(std::span<const std::uint8_t>(*UIImagePNGRepresentation(picture)), 1, nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size().width, 3);
}

// Keeps what a request reported.
class Listener : public SNRequestDelegate {
public:
    void requestLoading(SNRequest&) override { events.push_back("loading"); }
    void requestDidReceiveResponse(SNRequest&, int status) override { events.push_back("response " + std::to_string(status)); }
    void requestDidFailWithError(SNRequest&, const Error& e) override {
        events.push_back("failed " + std::to_string(e.code()));
        // Set only by the two callbacks that end a request, failure here and load below; the raw
        // reply comes before them and must not end the wait.
        done = true;
    }
    void requestDidLoad(SNRequest&, const Value& result) override {
        events.push_back("loaded " + (result.isData() ? "raw " + text(result.data()) : result.description()));
        done = true;
    }
    void requestDidLoadRawResponse(SNRequest&, const Data& data) override { events.push_back("raw " + text(data)); }
    std::vector<std::string> events;
    bool done = false;
};

TEST(SNRequestLive, TheStandInsRepliesReachTheDelegate) {
    ProcessDemoForum forum("social-requests");
    ASSERT_FALSE(forum.start(0));
    UITestDriver driver;
    driver.start(make<UIApplicationDelegate>());
    struct Case {
        const char* what;
        std::string url;
        const char* method;
        std::vector<std::string> events;
    };
    const std::string base = forum.baseURL() + "/social/method/";
    // The HTTP status doesn't decide the outcome: the unknown method also answers 200 and fails
    // through the error_code 3 in its body. The raw reply is reported before the parsed outcome,
    // whereas an empty address fails after "loading" with no response at all.
    const Case cases[] = {
        {"true", base + "auth.expireSession", "GET",
         {"loading", "response 200", "raw true", R"(loaded {"result": "true"})"}},
        {"an error code", base + "no.such", "POST",
         {"loading", "response 200", R"(raw {"error_code": 3, "error_msg": "Unknown method"})", "failed 3"}},
        {"not JSON", forum.baseURL() + "/social/login", "GET",
         {"loading", "response 200", "raw signed in\n", "loaded raw signed in\n"}},
        {"no address set", "", "GET", {"loading", "failed 10000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto listener = std::make_shared<Listener>();
        auto request = SNRequest::getRequestWithParams({{"format", std::string("json")}, {"raw", Data{7, 8}}}, c.method,
                                                       listener, c.url);
        request->connect();
        ASSERT_TRUE(driver.runUntil([&] { return listener->done; }, 20));
        EXPECT_EQ(listener->events, c.events);
        EXPECT_FALSE(request->loading());
    }
    const std::vector<Value> posted = socialRequests(forum, "method/no.such");
    // Only one case uses this path, so a single entry shows that its request was sent once;
    // stopping here also guards the reads of posted[0].
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["format"].stringValue(), "json") << "a POST's parameters arrive in its query";
    EXPECT_EQ(posted[0]["(parts)"].stringValue(), "format,(unnamed) content/unknown") << "and as parts of its body";
}

} // namespace
} // namespace zd::test
