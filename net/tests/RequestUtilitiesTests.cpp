/*
 * Checks the static helpers of NKHTTPRequest, and the inflater beneath them, without any server:
 * session cookies, gzip, Base64, dates and MIME types. The session's cookie list and the shared
 * cookie store outlive a test, so the cookie tests empty what they use before they start and leave
 * it empty at the end. The file tests write their input into the temporary directory first and
 * then pass paths to the helpers.
 */
#include "net/NKHTTPRequest.h"
#include "net/detail/Gzip.h"
#include "platform/net/HTTPCookieStorage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <zlib.h>

using namespace zd;

namespace {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

HTTPCookie cookie(const char* name, const char* value, const char* path = "/") {
    return *HTTPCookie::fromProperties(
        Dictionary{{"Name", name}, {"Value", value}, {"Domain", "forum.example"}, {"Path", path}});
}

} // namespace

TEST(RequestUtilities, SessionCookiesReplaceByDomainPathAndName) {
    NKHTTPRequest::setSessionCookies({});
    NKHTTPRequest::addSessionCookie(cookie("a", "1"));
    NKHTTPRequest::addSessionCookie(cookie("b", "2"));
    // Same domain, path and name as the first cookie, so that one is dropped and this one goes to
    // the end: the list is b=2, a=3. The next cookie differs in path and is added as a third
    // entry.
    NKHTTPRequest::addSessionCookie(cookie("a", "3"));
    NKHTTPRequest::addSessionCookie(cookie("a", "4", "/other"));
    std::vector<HTTPCookie> list = NKHTTPRequest::sessionCookies();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name(), "b");
    EXPECT_EQ(list[1].value(), "3");
    EXPECT_EQ(list[2].path(), "/other");
    NKHTTPRequest::setSessionCookies({});
}

// Replies that set thousands of cookies leave the session's list no longer
// than the shared store keeps: a share per domain and a total, the newest
// kept.
TEST(RequestUtilities, SessionCookiesAreBoundedAsTheStoreIs) {
    struct Case {
        const char* name;
        int domains;
        int cookiesEach;
        size_t kept;
    };
    // The first case overflows the share of a single domain; the second gives each domain one
    // cookie, so only the total can limit the list.
    const Case cases[] = {
        {"one domain", 1, 5000, HTTPCookieStorage::MaxCookiesPerDomain},
        {"many domains", 5000, 1, HTTPCookieStorage::MaxCookies},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NKHTTPRequest::setSessionCookies({});
        std::string lastName, lastDomain;
        for (int d = 0; d < c.domains; ++d) {
            // After the loops the first case ends with c4999 at site0.example, the second with c0
            // at site4999.example; that cookie must be last in the list.
            lastDomain = "site" + std::to_string(d) + ".example";
            for (int i = 0; i < c.cookiesEach; ++i) {
                lastName = "c" + std::to_string(i);
                NKHTTPRequest::addSessionCookie(*HTTPCookie::fromProperties(
                    Dictionary{{"Name", lastName}, {"Value", "v"}, {"Domain", lastDomain}, {"Path", "/"}}));
            }
        }
        std::vector<HTTPCookie> list = NKHTTPRequest::sessionCookies();
        EXPECT_EQ(list.size(), c.kept);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back().name(), lastName) << "the newest is kept";
        EXPECT_EQ(list.back().domain(), lastDomain);
    }
    NKHTTPRequest::setSessionCookies({});
}

TEST(RequestUtilities, ClearSessionRemovesExactlyTheSessionCookies) {
    HTTPCookieStorage& store = HTTPCookieStorage::shared();
    store.removeAllCookies();
    NKHTTPRequest::setSessionCookies({});
    HTTPCookie restored = cookie("restored", "old");
    HTTPCookie fresh = cookie("fresh", "new");
    store.setCookie(restored);
    store.setCookie(fresh);
    // Both cookies are in the store, but only this one is also in the session's list, which is
    // what clearSession goes by.
    NKHTTPRequest::addSessionCookie(fresh);
    NKHTTPRequest::clearSession();
    std::vector<HTTPCookie> left = store.cookies();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name(), "restored");
    EXPECT_TRUE(NKHTTPRequest::sessionCookies().empty());
    store.removeAllCookies();
}

TEST(RequestUtilities, InflatingStopsAtItsLimit) {
    // 8 MB of zeros squeeze into a few kilobytes; past the limit the reply is
    // refused rather than grown without end.
    Data zeros(8u << 20, 0);
    std::optional<Data> bomb = NKHTTPRequest::compressData(zeros);
    ASSERT_TRUE(bomb);
    ASSERT_LT(bomb->size(), 64u << 10);
    int code = 0;
    // The limit of 1 MB applies to the inflated size, not to the few kilobytes of input; the
    // reason for the refusal comes back through code.
    EXPECT_FALSE(detail::inflateData(*bomb, &code, 1u << 20));
    EXPECT_EQ(code, Z_MEM_ERROR);
    // A limit equal to the inflated size is enough: output that exactly fills it is accepted.
    std::optional<Data> whole = detail::inflateData(*bomb, &code, 8u << 20);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), zeros.size());
}

TEST(RequestUtilities, CompressionRoundTripsAndRejectsDamage) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += std::to_string(i * 7919 % 1000);
    Data original = bytes(text);
    std::optional<Data> gzip = NKHTTPRequest::compressData(original);
    ASSERT_TRUE(gzip);
    EXPECT_EQ((*gzip)[0], 0x1f);
    EXPECT_EQ((*gzip)[1], 0x8b);
    EXPECT_EQ(NKHTTPRequest::uncompressZippedData(*gzip), original);

    Data truncated(gzip->begin(), gzip->begin() + static_cast<ptrdiff_t>(gzip->size() / 2));
    EXPECT_FALSE(NKHTTPRequest::uncompressZippedData(truncated));
    // Empty input gives empty data in both directions, not the missing value that marks a failure.
    EXPECT_EQ(NKHTTPRequest::uncompressZippedData(Data()), Data());
    EXPECT_EQ(NKHTTPRequest::compressData(Data()), Data());

    // A zlib header instead of a gzip one is read as well.
    uLongf size = compressBound(static_cast<uLong>(original.size()));
    Data zlibbed(size);
    // compress takes the buffer's capacity in size and writes back the length used, so the buffer
    // must be cut to it afterwards.
    ASSERT_EQ(compress(zlibbed.data(), &size, original.data(), static_cast<uLong>(original.size())), Z_OK);
    zlibbed.resize(size);
    EXPECT_EQ(NKHTTPRequest::uncompressZippedData(zlibbed), original);
}

TEST(RequestUtilities, FileCompressionRoundTrips) {
    std::string dir = testing::TempDir();
    std::string text(100000, 'q');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // compressor opens the file.
    std::ofstream(dir + "plain.txt", std::ios::binary) << text;
    EXPECT_EQ(NKHTTPRequest::compressDataFromFile(dir + "plain.txt", dir + "packed.gz"), 0);
    EXPECT_EQ(NKHTTPRequest::uncompressZippedDataFromFile(dir + "packed.gz", dir + "unpacked.txt"), 0);
    std::ifstream in(dir + "unpacked.txt", std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, text);
    // Cut short, the stream never ends.
    std::ofstream(dir + "cut.gz", std::ios::binary) << std::string("\x1f\x8b\x08\x00", 4);
    // The four bytes are less than a whole gzip header. Their explicit length keeps the final zero
    // byte, which would otherwise end the string early.
    EXPECT_NE(NKHTTPRequest::uncompressZippedDataFromFile(dir + "cut.gz", dir + "cut.txt"), 0);
    EXPECT_NE(NKHTTPRequest::compressDataFromFile(dir + "missing.txt", dir + "never.gz"), 0);
}

TEST(RequestUtilities, Base64) {
    EXPECT_EQ(NKHTTPRequest::base64forData(bytes("abc")), "YWJj");
    EXPECT_EQ(NKHTTPRequest::base64forData(bytes("a")), "YQ==");
    EXPECT_EQ(NKHTTPRequest::base64forData(bytes("ab")), "YWI=");
    EXPECT_EQ(NKHTTPRequest::base64forData(Data()), "");
    // These bits split into 62, 63 and 60, which covers the last two characters of the alphabet, +
    // and /.
    EXPECT_EQ(NKHTTPRequest::base64forData(Data{0xfb, 0xff}), "+/8=");
}

TEST(RequestUtilities, RFC1123Dates) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // Missing seconds count as zero, hence 37 less in the second row, and 09:49:37 at +0100 is the
    // same moment as 08:49:37 GMT. The dashed form with a two-digit year is refused.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"06 Nov 1994 08:49 GMT", 784111740},
        {"Sun, 06 Nov 1994 09:49:37 +0100", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
        {"not a date", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<Date> date = NKHTTPRequest::dateFromRFC1123String(c.text);
        ASSERT_EQ(date.has_value(), c.seconds.has_value()) << c.text;
        if (date) {
            EXPECT_EQ(date->seconds, *c.seconds) << c.text;
        }
    }
}

TEST(RequestUtilities, MimeTypes) {
    std::string dir = testing::TempDir();
    std::ofstream(dir + "photo.JPG") << "x";
    std::ofstream(dir + "notes.unknownext") << "x";
    // The upper-case extension is recognised too. An unknown one falls back to the general type,
    // while a missing file gives no type even with a familiar extension.
    EXPECT_EQ(NKHTTPRequest::mimeTypeForFileAtPath(dir + "photo.JPG"), "image/jpeg");
    EXPECT_EQ(NKHTTPRequest::mimeTypeForFileAtPath(dir + "notes.unknownext"), "application/octet-stream");
    EXPECT_FALSE(NKHTTPRequest::mimeTypeForFileAtPath(dir + "missing.png"));
}
