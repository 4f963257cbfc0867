// The on-disk download cache, in a temporary folder, against a loopback
// server that counts what it is asked.
#include "net/NKDownloadCache.h"
#include "net/NKHTTPRequest.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

using namespace zd;
using namespace zd::test;

namespace {

// A test steers the /page route by assigning etag or extraHeaders, because the handler reads those
// members again at each request. GoogleTest builds a new fixture object for each test, so the
// folder, cache, server and counter start fresh.
class DownloadCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileManager::createDirectory(folder, true));
        // The temporary folder has to exist first: a storage path whose parent is missing is
        // refused, as AStoragePathThatIsAFileIsRefused checks.
        cache->setStoragePath(Paths::join(folder, "cache"));
        server.route("/page", [this](const RecordedRequest& r) {
            // Counts 304 replies as well as full ones, so the number in a page body is the number
            // of the request. After "page 1" and one 304, the next full reply is "page 3".
            ++served;
            if (r.headers["If-None-Match"] == etag) {
                Reply reply;
                reply.status = 304;
                return reply;
            }
            Reply reply = Reply::text("page " + std::to_string(served));
            reply.headers.set("ETag", etag);
            for (const auto& [name, value] : extraHeaders.fields()) reply.headers.set(name, value);
            return reply;
        });
    }
    void TearDown() override {
        // The fixed time is shared by the whole process, so it is dropped here or it would reach
        // the next test.
        Clock::setFixedNow(std::nullopt);
        FileManager::removeItem(folder);
    }

    // Leaves the request unstarted, so that a test can still set its storage policy or its seconds
    // to cache; fetch() is the variant that also runs it.
    Ref<NKHTTPRequest> requestFor(std::string_view path, int policy = NKUseDefaultCachePolicy) {
        return NKHTTPRequest::requestWithURLUsingCache(*URL::parse(server.url(path)), cache, policy);
    }
    Ref<NKHTTPRequest> fetch(std::string_view path, int policy = NKUseDefaultCachePolicy) {
        auto request = requestFor(path, policy);
        request->startSynchronous();
        return request;
    }
    // Gives empty text when there is no header file. A check that a header is absent would pass on
    // that, so such tests also look for a header that must be there.
    std::string headerFileText(NKHTTPRequest& request) {
        std::optional<Data> bytes = FileManager::contentsOfFile(cache->pathToCachedResponseHeadersForRequest(request));
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    }

    std::string folder = FileManager::uniqueTemporaryPath("download-cache");
    Ref<NKDownloadCache> cache = make<NKDownloadCache>();
    TestHTTPServer server;
    int served = 0;
    // The double quotes belong to an HTTP entity tag, so they are part of the compared text.
    std::string etag = "\"v1\"";
    HTTPHeaders extraHeaders;
};

} // namespace

// The two addresses differ just in the query, id=1 against id=2, which must be enough for separate
// entries. The third request is a new object with the first URL and must find the same entry.
TEST_F(DownloadCache, KeysAreDigestsOfTheWholeURL) {
    auto a = NKHTTPRequest::requestWithURL(*URL::parse("http://example.org/t?id=1"));
    auto b = NKHTTPRequest::requestWithURL(*URL::parse("http://example.org/t?id=2"));
    auto again = NKHTTPRequest::requestWithURL(*URL::parse("http://example.org/t?id=1"));
    // Spelled out because the key is the file name on disk: with another digest, entries stored
    // earlier would no longer be found.
    EXPECT_EQ(NKDownloadCache::keyForRequest(*a), "F1D4158F23AFE5A16495B46048577B99");
    EXPECT_NE(NKDownloadCache::keyForRequest(*a), NKDownloadCache::keyForRequest(*b));
    EXPECT_EQ(NKDownloadCache::keyForRequest(*a), NKDownloadCache::keyForRequest(*again));
}

TEST_F(DownloadCache, AURLCannotChooseWhereItsEntryLies) {
    // Answers whatever path arrives, so the test does not depend on how the encoded dots are
    // resolved on the way.
    server.setFallback([](const RecordedRequest&) { return Reply::text("anything"); });
    auto request = fetch("/%2e%2e/%2e%2e/escape?name=../../../x");
    ASSERT_FALSE(request->error());
    std::string path = cache->pathToCachedResponseDataForRequest(*request);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(Paths::deletingLastComponent(path), Paths::join(cache->storagePath(), "SessionStore"));
    // The file name is the digest plus a fixed ending, so neither the dots nor the slashes of the
    // URL can reach the file system.
    EXPECT_EQ(Paths::lastComponent(path), NKDownloadCache::keyForRequest(*request) + ".cacheddata");
}

// The first fetch stores "page 1" with its tag and the second sends that tag back. A 304 carries
// no body, so "page 1" in the second result must come from the disk, while a count of 2 proves the
// server was asked.
TEST_F(DownloadCache, TheDefaultPolicyRevalidatesAndServesTheStoredBodyOn304) {
    auto first = fetch("/page");
    ASSERT_FALSE(first->error());
    EXPECT_EQ(bodyOf(*first), "page 1");

    auto second = fetch("/page");
    ASSERT_FALSE(second->error());
    EXPECT_EQ(server.lastRequest().headers["If-None-Match"], etag);
    EXPECT_TRUE(second->didUseCachedResponse());
    EXPECT_EQ(bodyOf(*second), "page 1");
    EXPECT_EQ(served, 2);

    // A changed page comes back whole and replaces the stored one.
    etag = "\"v2\"";
    // This request still offers the stored "v1", which no longer equals etag, so the handler sends
    // a full reply. It is the third request, hence "page 3".
    auto third = fetch("/page");
    EXPECT_FALSE(third->didUseCachedResponse());
    EXPECT_EQ(bodyOf(*third), "page 3");
    EXPECT_NE(headerFileText(*third).find("\"v2\""), std::string::npos);
}

TEST_F(DownloadCache, PoliciesDecideWhetherTheServerIsAsked) {
    fetch("/page");
    ASSERT_EQ(served, 1);

    auto cachedOnly = fetch("/page", NKOnlyLoadIfNotCachedCachePolicy);
    EXPECT_TRUE(cachedOnly->didUseCachedResponse());
    EXPECT_EQ(bodyOf(*cachedOnly), "page 1");
    // Still 1: with an entry stored, this policy answers without asking the server.
    EXPECT_EQ(served, 1);

    auto ignoring = fetch("/page", NKIgnoreCachePolicy);
    EXPECT_FALSE(ignoring->didUseCachedResponse());
    EXPECT_EQ(served, 2);
    // Reads the entry back without a request. It is still "page 1" although the server has sent a
    // second page, so the ignoring fetch left the entry untouched.
    EXPECT_EQ(bodyOf(*fetch("/page", NKOnlyLoadIfNotCachedCachePolicy)), "page 1") << "policy 1 stored nothing";

    // From here the server closes the connection without a reply, so the load itself fails and the
    // stored page has to stand in for it, with no error left on the request.
    server.route("/page", [](const RecordedRequest&) {
        Reply reply;
        reply.dropWithoutReply = true;
        return reply;
    });
    auto fallback = fetch("/page", NKFallbackToCacheIfLoadFailsCachePolicy);
    EXPECT_FALSE(fallback->error());
    EXPECT_TRUE(fallback->didUseCachedResponse());
    EXPECT_EQ(bodyOf(*fallback), "page 1");
}

TEST_F(DownloadCache, ServerCachingHeadersAreObeyedUnlessTurnedOff) {
    struct Case {
        const char* name;
        const char* value;
        bool stored;
    };
    // Letter case does not matter, as the "No-Cache" row shows.
    const Case cases[] = {
        {"Cache-Control", "no-store", false},
        {"Cache-Control", "No-Cache", false},
        {"Pragma", "no-cache", false},
        {"Cache-Control", "private, no-store", true}, // only the exact value counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.value);
        extraHeaders = HTTPHeaders{{c.name, c.value}};
        // All cases use one URL and so one key. Without clearing, an entry left by one case could
        // pass for the result of the next.
        cache->clearCachedResponsesForStoragePolicy(NKCacheForSessionDurationCacheStoragePolicy);
        auto request = fetch("/page");
        // An empty path is how the cache says that it holds no entry for the request.
        EXPECT_EQ(!cache->pathToCachedResponseDataForRequest(*request).empty(), c.stored);
    }
    cache->setShouldRespectCacheControlHeaders(false);
    extraHeaders = HTTPHeaders{{"Cache-Control", "no-store"}};
    auto request = fetch("/page");
    EXPECT_FALSE(cache->pathToCachedResponseDataForRequest(*request).empty());
}

TEST_F(DownloadCache, AMaximumAgeReplacesExpiryAndRunsOut) {
    Clock::setFixedNow(Date{1'700'000'000});
    extraHeaders = HTTPHeaders{{"Expires", "Thu, 01 Jan 2099 00:00:00 GMT"}};
    auto request = requestFor("/page");
    // The fraction is cut off: 60.7 is stored as max-age=60. The line break in the text searched
    // for below makes sure that nothing follows the 60.
    request->setSecondsToCache(60.7);
    request->setCacheStoragePolicy(NKCachePermanentlyCacheStoragePolicy);
    request->startSynchronous();
    ASSERT_FALSE(request->error());

    std::string headers = headerFileText(*request);
    EXPECT_NE(headers.find("Cache-Control: max-age=60\n"), std::string::npos) << headers;
    // The server's date in 2099 must go, or it would contradict the 60 seconds asked for.
    EXPECT_EQ(headers.find("Expires"), std::string::npos) << headers;
    EXPECT_NE(cache->pathToCachedResponseDataForRequest(*request).find("/PermanentStore/"), std::string::npos);

    // Is never started, so it has no reply of its own and the entry is judged by its age: 0
    // seconds is current, 61 is past the 60 allowed.
    auto later = requestFor("/page");
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*later));
    Clock::advance(61);
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*later));
}

TEST_F(DownloadCache, ValidatorsMustMatchAFreshReplyUnlessItIs304) {
    fetch("/page");
    // A fresh 200 with another ETag: what is stored is out of date.
    etag = "\"v2\"";
    // The ignoring policy fetches the new reply but leaves "v1" on disk, so the two tags can be
    // compared.
    auto changed = requestFor("/page", NKIgnoreCachePolicy);
    changed->startSynchronous();
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*changed));
    // A reply without validators never matches a stored one either.
    server.route("/page", [](const RecordedRequest&) { return Reply::text("plain"); });
    auto plain = requestFor("/page", NKIgnoreCachePolicy);
    plain->startSynchronous();
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*plain));
}

TEST_F(DownloadCache, ClearingRemovesOnlyCacheFilesOfItsFolder) {
    fetch("/page");
    auto permanent = requestFor("/other");
    server.route("/other", [](const RecordedRequest&) { return Reply::text("other"); });
    permanent->setCacheStoragePolicy(NKCachePermanentlyCacheStoragePolicy);
    permanent->startSynchronous();
    std::string session = Paths::join(cache->storagePath(), "SessionStore");
    // Lies among the cache files but is not one of them; clearing must go by what the cache wrote
    // and not empty the folder.
    ASSERT_TRUE(FileManager::writeAtomically(Paths::join(session, "notes.txt"), "keep me"));

    cache->clearCachedResponsesForStoragePolicy(NKCacheForSessionDurationCacheStoragePolicy);
    // One file is left, the note; both the body and the header file of /page are gone.
    EXPECT_EQ(FileManager::contentsOfDirectory(session)->size(), 1u);
    EXPECT_TRUE(FileManager::fileExists(Paths::join(session, "notes.txt")));
    EXPECT_FALSE(cache->pathToCachedResponseDataForRequest(*permanent).empty());

    // A new storage path drops the session entries of the old one too.
    fetch("/page");
    cache->setStoragePath(Paths::join(folder, "elsewhere"));
    // The variable still names the session folder under the old storage path. The fetch above put
    // an entry there again, and it must be gone once more.
    EXPECT_EQ(FileManager::contentsOfDirectory(session)->size(), 1u);
}

TEST_F(DownloadCache, AStoragePathThatIsAFileIsRefused) {
    std::string file = Paths::join(folder, "plain-file");
    ASSERT_TRUE(FileManager::writeAtomically(file, "x"));
    try {
        cache->setStoragePath(file);
        FAIL() << "a file was taken for the cache folder";
    } catch (const NKDownloadCacheException& e) {
        EXPECT_EQ(e.name(), "FileExistsAtCachePath");
    }
    try {
        // Just the last folder of a storage path may be created; here "missing" does not exist
        // either.
        cache->setStoragePath(Paths::join(folder, "missing/parent"));
        FAIL() << "parent folders were made";
    } catch (const NKDownloadCacheException& e) {
        EXPECT_EQ(e.name(), "FailedToCreateCacheDirectory");
    }
}

TEST_F(DownloadCache, ACompressedReplyIsStoredInflatedWithItsOwnLength) {
    const std::string text(5000, 'z');
    server.route("/zipped", [&](const RecordedRequest&) {
        Reply reply = Reply::text(text);
        reply.gzip = true;
        return reply;
    });
    auto first = fetch("/zipped");
    // Makes sure the reply really travelled compressed, as the checks below would prove nothing
    // otherwise.
    ASSERT_TRUE(first->isResponseCompressed());
    std::string headers = headerFileText(*first);
    // The body is stored inflated, so a kept Content-Encoding would describe it wrongly when it is
    // read back, and the length must be the 5000 bytes of the text, not the compressed size.
    EXPECT_EQ(headers.find("Content-Encoding"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Content-Length: 5000\n"), std::string::npos) << headers;

    auto again = fetch("/zipped", NKOnlyLoadIfNotCachedCachePolicy);
    EXPECT_TRUE(again->didUseCachedResponse());
    EXPECT_EQ(bodyOf(*again), text);
    EXPECT_EQ(again->contentLength(), text.size());
}
