/*
 * Checks what an LTURLRequest turns into (a cache key, a multipart body, a platform request with
 * its headers) and what the image and data responses make of received bytes. The tests call these
 * methods directly and send nothing. State that a result depends on, such as the user agent on the
 * queue or the ETags and images in the cache, is put in place before the call that reads it.
 */
#include "lattice/core/LTStringAdditions.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/network/tests/NetworkTestSupport.h"
#include "platform/net/URLConnection.h"

using namespace zd;
using namespace zd::test;

namespace {

std::string text(const std::shared_ptr<const Data>& data) { return data ? std::string(data->begin(), data->end()) : "<none>"; }

const std::string B = LTURLRequestMultipartBoundary;

} // namespace

using URLRequestTest = LoaderTest;

TEST_F(URLRequestTest, CacheKeysFollowTheMethod) {
    struct Case {
        std::optional<std::string> method;
        std::string expectedSource;
    };
    const std::string url = "http://x/form";
    // The key is the MD5 of a source string. For POST and PUT each parameter joins the address as
    // name=value, with no separator or escaping: a=1 and b=pic= give a=1b=pic=. In the other rows
    // the parameters are left out, so such requests share a key even when their parameters differ.
    const Case cases[] = {
        {std::nullopt, url},
        {"GET", url},
        {"post", url}, // only the exact spellings count as a form post
        {"POST", url + "a=1b=pic="},
        {"PUT", url + "a=1b=pic="},
    };
    for (const Case& c : cases) {
        auto request = LTURLRequest::requestWithURL(url);
        request->setHttpMethod(c.method);
        request->setParameter("a", std::string("1"));
        request->setParameter("b", std::string("pic="));
        EXPECT_EQ(request->cacheKey(), md5Hash(c.expectedSource)) << c.method.value_or("none");
    }
    // A key set by the caller comes back unhashed.
    auto preset = LTURLRequest::requestWithURL(url);
    preset->setCacheKey("mine");
    EXPECT_EQ(preset->cacheKey(), "mine");
}

TEST_F(URLRequestTest, MultipartBodyLayout) {
    // Without parts the body is the opening delimiter and the closing one; the blank line between
    // them is the line break that the closing delimiter brings along.
    auto empty = LTURLRequest::requestWithURL("http://x/");
    empty->setHttpMethod("POST");
    EXPECT_EQ(text(empty->httpBody()), "--" + B + "\r\n\r\n--" + B + "--\r\n");
    EXPECT_EQ(empty->contentType(), "multipart/form-data; boundary=" + B);

    // Lower-case "post" still gets a body but no content type, while a request without a method
    // gets no body at all.
    auto lower = LTURLRequest::requestWithURL("http://x/");
    lower->setHttpMethod("post");
    EXPECT_TRUE(lower->httpBody());
    EXPECT_FALSE(lower->contentType());
    auto get = LTURLRequest::requestWithURL("http://x/");
    EXPECT_FALSE(get->httpBody());

    // Every part brings its own leading line break and delimiter, so an empty section follows the
    // opening delimiter. The file's name serves as both name and filename, and Content-Length
    // counts its data alone: 2 for PK.
    auto form = LTURLRequest::requestWithURL("http://x/");
    form->setHttpMethod("PUT");
    form->setParameter("name", std::string("Zoë"));
    form->addFile(std::make_shared<const Data>(Data{'P', 'K'}), "application/zip", "a.zip");
    EXPECT_EQ(text(form->httpBody()),
              "--" + B + "\r\n" +
              "\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nZoë" +
              "\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"a.zip\"; filename=\"a.zip\"\r\n"
              "Content-Length: 2\r\nContent-Type: application/zip\r\n\r\nPK" +
              "\r\n--" + B + "--\r\n");
}

TEST_F(URLRequestTest, BuildingTheBodyDropsTheLastImageParameter) {
    auto request = LTURLRequest::requestWithURL("http://x/");
    request->setHttpMethod("POST");
    request->setParameter("first", solidImage(2, 2));
    request->setParameter("second", solidImage(2, 2));
    // The text is saved because each call builds the body anew, and the second build no longer has
    // the "second" image.
    const std::string once = text(request->httpBody());
    EXPECT_NE(once.find("name=\"first\"; filename=\"image.jpg\""), std::string::npos);
    EXPECT_NE(once.find("name=\"second\"; filename=\"image.jpg\""), std::string::npos);
    // FF D8 is how JPEG data starts, so the image was encoded, not just labelled.
    EXPECT_NE(once.find("Content-Type: image/jpeg\r\n\r\n\xFF\xD8"), std::string::npos);
    const std::string twice = text(request->httpBody());
    EXPECT_NE(twice.find("name=\"first\""), std::string::npos);
    EXPECT_EQ(twice.find("name=\"second\""), std::string::npos);
}

TEST_F(URLRequestTest, PlatformRequestCarriesTheRequestsSettings) {
    queue->setUserAgent("Zendrel/1");
    auto request = LTURLRequest::requestWithURL("http://x/p");
    request->setHttpMethod("POST");
    request->setValueForHTTPHeaderField("yes", "X-Extra");
    request->setShouldHandleCookies(false);
    const URLRequest platform = request->createNSURLRequest();
    EXPECT_EQ(platform.url.absoluteString(), "http://x/p");
    EXPECT_EQ(platform.method, "POST");
    EXPECT_EQ(platform.timeoutInterval, 300);
    EXPECT_FALSE(platform.shouldHandleCookies);
    EXPECT_EQ(platform.headers["User-Agent"], "Zendrel/1");
    EXPECT_EQ(platform.headers["X-Extra"], "yes");
    EXPECT_EQ(platform.headers["Content-Type"], "multipart/form-data; boundary=" + B);
    ASSERT_TRUE(platform.body);

    // An ETag goes out only with the ETag policy and a stored copy.
    auto tagged = LTURLRequest::requestWithURL("http://x/t");
    // Each step adds one condition: first the ETag alone, then the policy, then the stored data.
    // Only the last sends the header.
    cache->storeEtag("\"v7\"", tagged->cacheKey());
    EXPECT_FALSE(tagged->createNSURLRequest().headers.contains("If-None-Match"));
    tagged->setCachePolicy(LTURLRequestCachePolicyDisk | LTURLRequestCachePolicyEtag);
    EXPECT_FALSE(tagged->createNSURLRequest().headers.contains("If-None-Match"));
    cache->storeDataForKey({'d'}, tagged->cacheKey());
    EXPECT_EQ(tagged->createNSURLRequest().headers["If-None-Match"], "\"v7\"");
}

TEST_F(URLRequestTest, ImageResponseDecodesStoresAndRejects) {
    auto request = LTURLRequest::requestWithURL("http://x/img");
    auto response = make<LTURLImageResponse>();
    const std::string png = pngOf(5, 4);
    auto bytes = std::make_shared<const Data>(png.begin(), png.end());
    // A null result means success; the decoded image is then stored under the request's address.
    EXPECT_FALSE(response->request(*request, nullptr, bytes));
    ASSERT_TRUE(response->image());
    EXPECT_EQ(response->image()->size().width, 5);
    EXPECT_TRUE(cache->hasImageForURL("http://x/img", false));

    // The image the memory cache holds wins over the bytes.
    auto kept = solidImage(7, 7);
    // Comparing pointers proves that the stored 7 x 7 image was used, not the 5 x 4 one in the
    // bytes.
    cache->storeImage(kept, "http://x/kept");
    auto second = make<LTURLImageResponse>();
    EXPECT_FALSE(second->request(*LTURLRequest::requestWithURL("http://x/kept"), nullptr, bytes));
    EXPECT_EQ(second->image(), kept);

    for (const std::string& bad : {std::string(), std::string("<html>not an image</html>")}) {
        auto reject = make<LTURLImageResponse>();
        const auto error =
            reject->request(*LTURLRequest::requestWithURL("http://x/bad"), nullptr, std::make_shared<const Data>(bad.begin(), bad.end()));
        ASSERT_TRUE(error) << bad;
        EXPECT_EQ(error->domain(), LTURLImageResponseErrorDomain);
        EXPECT_EQ(error->code(), 101);
    }

    auto data = make<LTURLDataResponse>();
    EXPECT_FALSE(data->request(*request, nullptr, bytes));
    // The response keeps the very same data object, not a copy.
    EXPECT_EQ(data->data(), bytes);
}
