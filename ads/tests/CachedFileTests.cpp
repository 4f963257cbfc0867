/*
 * Runs AKCachedFile against an HTTP server on the loopback address and checks the stored copy, the
 * headers sent and what the delegate hears. Usually a test sets up routes, makes a file with
 * fileFor and passes it to validate, which turns the main run loop until the Recorder has counted
 * an outcome. Counts and the last error carry over from one download to the next within a test, so
 * the expected numbers rise step by step.
 */
#include "ads/AKCachedFile.h"
#include "ads/AKNetworkUtilities.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace zd {
namespace {

using test::RecordedRequest;
using test::Reply;
using test::TestHTTPServer;

Reply status(int code, std::string body = {}) {
    Reply reply;
    reply.status = code;
    reply.body = std::move(body);
    return reply;
}

struct Recorder : Object, AKCachedFileDelegate {
    int ended = 0;
    int failed = 0;
    std::optional<Error> error;
    std::vector<std::string> redirects;
    // Empty lets a redirect go ahead; an error refuses it and becomes the error of the failed
    // download.
    std::optional<Error> refuseRedirects;
    // An owner that lets go of its file when it hears the outcome.
    Ref<AKCachedFile> owned;

    void cachedFileDownloadDidEnd(AKCachedFile&) override {
        // Counted before the release: letting go of the last reference may destroy the file that
        // is making this call, so its reference must not be used afterwards.
        ++ended;
        owned.reset();
    }
    void cachedFileDownloadDidFail(AKCachedFile&, const std::optional<Error>& e) override {
        ++failed;
        error = e;
        owned.reset();
    }
    std::optional<Error> cachedFileShouldRedirectToURL(AKCachedFile&, const URL& url) override {
        redirects.push_back(url.absoluteString());
        return refuseRedirects;
    }
};

class CachedFileTest : public ::testing::Test {
protected:
    // Each test keeps its copies in a caches folder of its own, so tests
    // run side by side never see each other's files.
    void SetUp() override { setenv("ZENDREL_CACHES_DIR", caches.c_str(), 1); }
    void TearDown() override {
        unsetenv("ZENDREL_CACHES_DIR");
        FileManager::removeItem(caches);
    }

    Ref<AKCachedFile> fileFor(const std::string& url) {
        return make<AKCachedFile>(Weak<AKCachedFileDelegate>(recorder), *URL::parse(url));
    }

    // Validates and runs the main loop until the delegate hears the outcome.
    void validate(AKCachedFile& file, bool cacheBuster = false) {
        // The counts are never reset, so an outcome shows as a change in their sum, whether the
        // download ended or failed.
        const int before = recorder->ended + recorder->failed;
        cacheBuster ? file.validateWithCacheBuster() : file.validate();
        // Steady time keeps this limit working while a test has fixed Clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (recorder->ended + recorder->failed == before && std::chrono::steady_clock::now() < deadline)
            RunLoop::main().runMode(DefaultRunLoopMode, 0.05);
        // A download that outlasts the five seconds is reported here. The assertion leaves only
        // this helper, and the calling test goes on.
        ASSERT_FALSE(file.isDownloading());
    }

    const std::string caches = FileManager::uniqueTemporaryPath("ads-caches");
    TestHTTPServer server;
    Ref<Recorder> recorder = make<Recorder>();
};

TEST_F(CachedFileTest, FetchesOnceThenRevalidatesWithTheCopysDate) {
    const std::string lastModified = "Tue, 14 Nov 2023 22:13:20 GMT";
    server.route("/adk/core.js", [&](const RecordedRequest& request) {
        // Only the exact text of the date gets a 304, so the second request must send back what
        // the first reply gave.
        if (request.headers.value("If-Modified-Since") == lastModified) return status(304);
        Reply reply = Reply::text("function ADK_buildAdURL(p) {}", "application/javascript");
        reply.headers.set("Last-Modified", lastModified);
        return reply;
    });
    AKNetworkUtilities::setUserAgentString("ZendrelAds/1.0");
    auto file = fileFor(server.url("/adk/core.js"));
    EXPECT_FALSE(file->hasContent());
    EXPECT_EQ(file->fileModificationDate(), std::nullopt);

    validate(*file);
    EXPECT_EQ(recorder->ended, 1);
    EXPECT_FALSE(server.lastRequest().headers.contains("If-Modified-Since")) << "no copy, no condition";
    EXPECT_EQ(server.lastRequest().headers.value("User-Agent"), "ZendrelAds/1.0");
    EXPECT_EQ(file->httpStatusCode(), 200);
    EXPECT_EQ(file->content(), "function ADK_buildAdURL(p) {}");
    EXPECT_EQ(file->fileModificationDate(), lastModified);
    // The copy on disk bears the server's date and not the time of the download: 22:13:20 GMT on
    // 14 November 2023 is 1700000000 seconds after 1970.
    EXPECT_EQ(FileManager::modificationDate(file->filePath())->seconds, 1700000000);

    validate(*file);
    EXPECT_EQ(recorder->ended, 2) << "304 ends like a download";
    EXPECT_EQ(server.lastRequest().headers.value("If-Modified-Since"), lastModified);
    EXPECT_EQ(file->httpStatusCode(), 304);
    EXPECT_EQ(file->content(), "function ADK_buildAdURL(p) {}");
    EXPECT_EQ(file->fileModificationDate(), lastModified);
    EXPECT_EQ(recorder->failed, 0);

    file->invalidate();
    EXPECT_FALSE(FileManager::fileExists(file->filePath()));
}

TEST_F(CachedFileTest, AFailedReplyKeepsTheCopyAndCarriesNoError) {
    bool missing = false;
    server.route("/page", [&](const RecordedRequest&) {
        return missing ? status(404, "gone") : Reply::text("first");
    });
    auto file = fileFor(server.url("/page"));
    validate(*file);
    ASSERT_EQ(file->content(), "first");

    missing = true;
    validate(*file);
    EXPECT_EQ(recorder->failed, 1);
    // A reply that arrived leaves the error empty, and only the status tells what went wrong; a
    // connection that fails brings an error, as below.
    EXPECT_EQ(recorder->error, std::nullopt);
    EXPECT_EQ(file->httpStatusCode(), 404);
    EXPECT_EQ(file->content(), "first");

    // Nothing listens on the port any more: the connection's own error.
    std::string deadURL;
    {
        TestHTTPServer gone;
        deadURL = gone.url("/page");
    }
    auto closed = fileFor(deadURL);
    validate(*closed);
    EXPECT_EQ(recorder->failed, 2);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->domain(), NSURLErrorDomain);
}

// A file past the size a script or an ad page may have fails, however it is
// framed, and leaves the copy there was.
TEST_F(CachedFileTest, AFileTooLargeFailsAndKeepsTheCopy) {
    bool large = false;
    bool chunked = false;
    server.route("/script", [&](const RecordedRequest&) {
        Reply reply = Reply::text(large ? std::string(AKCachedFile::MaxFileBytes + 1, 's') : std::string("small"));
        // A chunked reply announces no length, so the excess can only be noticed while the body
        // comes in.
        reply.chunked = chunked;
        return reply;
    });
    auto file = fileFor(server.url("/script"));
    validate(*file);
    ASSERT_EQ(file->content(), "small");
    large = true;
    for (bool framing : {false, true}) {
        SCOPED_TRACE(framing ? "chunked" : "announced");
        chunked = framing;
        const int failed = recorder->failed;
        validate(*file);
        EXPECT_EQ(recorder->failed, failed + 1);
        ASSERT_TRUE(recorder->error);
        EXPECT_EQ(recorder->error->code(), NSURLErrorDataLengthExceedsMaximum);
        EXPECT_EQ(file->content(), "small");
    }
}

TEST_F(CachedFileTest, RedirectsAreOfferedToTheDelegate) {
    server.route("/moved", [&](const RecordedRequest&) { return Reply::redirect(302, server.url("/target")); });
    server.route("/target", [](const RecordedRequest&) { return Reply::text("landed"); });

    auto followed = fileFor(server.url("/moved"));
    validate(*followed);
    EXPECT_EQ(recorder->redirects, std::vector<std::string>{server.url("/target")});
    EXPECT_EQ(followed->httpDestinationURL().absoluteString(), server.url("/target"));
    EXPECT_EQ(followed->content(), "landed");

    recorder->refuseRedirects = Error::withDescription("test", 7, "not there");
    // The query makes this another URL with a copy of its own, so the text "landed" stored above
    // cannot count as its content.
    auto refused = fileFor(server.url("/moved?again"));
    validate(*refused);
    EXPECT_EQ(recorder->failed, 1);
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), 7);
    EXPECT_TRUE(refused->httpHeaders() && refused->httpHeaders()->contains("Location"));
    EXPECT_FALSE(refused->hasContent());
    // /moved and /target for the first file and /moved for the second make three; a fourth would
    // be the refused target.
    server.waitForRequests(3);
    EXPECT_EQ(server.requestCount(), 3u) << "the refused target is never asked";
}

TEST_F(CachedFileTest, URLsOfOneHostShareItsFolderAndNeverEachOthersCopy) {
    server.route("/a", [](const RecordedRequest&) { return Reply::text("A"); });
    server.route("/b", [](const RecordedRequest&) { return Reply::text("B"); });
    auto a = fileFor(server.url("/a"));
    auto b = fileFor(server.url("/b"));
    validate(*a);
    validate(*b);
    EXPECT_EQ(Paths::deletingLastComponent(a->filePath()), Paths::join(Paths::cachesDirectory(), "127.0.0.1"));
    EXPECT_EQ(Paths::deletingLastComponent(a->filePath()), Paths::deletingLastComponent(b->filePath()));
    EXPECT_NE(a->filePath(), b->filePath());
    EXPECT_EQ(a->content(), "A");
    EXPECT_EQ(b->content(), "B");

    // A copy that records another URL at this path is no copy of this one.
    FileManager::writeAtomically(a->filePath(), server.url("/elsewhere") + "\nforeign");
    // The file written over the copy names /elsewhere in its first line, so it gives neither
    // content nor a date to ask with, and the next download replaces it.
    EXPECT_FALSE(a->hasContent());
    EXPECT_EQ(a->content(), std::nullopt);
    validate(*a);
    EXPECT_FALSE(server.lastRequest().headers.contains("If-Modified-Since"));
    EXPECT_EQ(a->content(), "A");
}

TEST_F(CachedFileTest, TheOwnerMayLetGoOfTheFileWhenItHearsTheOutcome) {
    server.route("/ok", [](const RecordedRequest&) { return Reply::text("fine"); });
    server.route("/missing", [](const RecordedRequest&) { return status(404); });
    for (const char* path : {"/ok", "/missing"}) {
        // owned holds the only lasting reference, so the file should die once the recorder resets
        // it.
        recorder->owned = fileFor(server.url(path));
        Weak<AKCachedFile> watch = recorder->owned;
        // The fixture's validate is no use here, because it asks the file for its state after the
        // outcome, when this file is gone.
        recorder->owned->validate();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Waits for the file to die and not for the count, which goes up while the file is still
        // making the call.
        while (!watch.expired() && std::chrono::steady_clock::now() < deadline)
            RunLoop::main().runMode(DefaultRunLoopMode, 0.05);
        EXPECT_TRUE(watch.expired()) << path;
    }
    EXPECT_EQ(recorder->ended, 1);
    EXPECT_EQ(recorder->failed, 1);
}

TEST_F(CachedFileTest, TheCacheBusterMakesEachRequestUnique) {
    Clock::setFixedNow(Date{1700000000.7});
    server.route("/s.js", [](const RecordedRequest&) { return Reply::text("s"); });
    auto file = fileFor(server.url("/s.js?v=2"));
    validate(*file, true);
    Clock::setFixedNow(std::nullopt);
    // The extra field joins the query already there, and the time is rounded: 1700000000.7 gives
    // 1700000001, where cutting it off would give 1700000000.
    EXPECT_EQ(server.lastRequest().query, "v=2&unique=1700000001");
    EXPECT_EQ(file->content(), "s");
}

TEST_F(CachedFileTest, HostNamesCannotLeaveTheCacheFolder) {
    const std::pair<const char*, const char*> hosts[] = {
        {"ads.example.net", "ads.example.net"},
        {"ADS.Example.NET", "ads.example.net"},
        {"..", "unnamed-host"},
        {"", "unnamed-host"},
        {"../../etc", "etc"},
        {"a..b", "a.b"},
        {"evil%2f..%2f..", "evil2f.2f"},
        {"::1", "1"},
        {"x/y\\z", "xyz"},
    };
    // In evil%2f..%2f.. the percent signs go, each double dot becomes one and the dot at the end
    // goes too, which leaves evil2f.2f. Two dots alone, or an empty name, leave nothing and get
    // unnamed-host.
    for (const auto& [host, folder] : hosts) EXPECT_EQ(AKCachedFile::safeHostName(host), folder) << host;

    int parsedURLs = 0;
    for (const char* url : {"http://..%2F..%2Fetc/passwd", "http://[::1]:8/x", "http://a..b/../../x", "http://../x"}) {
        auto parsed = URL::parse(url);
        // The parser may refuse some of these; the count makes sure that the checks below ran for
        // at least two.
        if (!parsed) continue;
        ++parsedURLs;
        AKCachedFile file({}, *parsed);
        const std::string folder = Paths::deletingLastComponent(file.filePath());
        EXPECT_EQ(Paths::deletingLastComponent(folder), Paths::cachesDirectory()) << url;
        const std::string name = Paths::lastComponent(folder);
        EXPECT_TRUE(name != "." && name != ".." && name.find("..") == std::string::npos) << url;
    }
    EXPECT_GE(parsedURLs, 2);
}

} // namespace
} // namespace zd
