/*
 * Sends forms to a loopback server and compares what arrives with the body and headers expected. A
 * typical test builds a request with formFor, fills it through the setters, runs it and then reads
 * the server's record of it. Bodies are compared byte for byte where the usual boundary applies;
 * where a fresh one is expected, boundaryOf and multipartParts take the recorded body apart first.
 * Further tests follow the body through its temporary file, redirects, retries and copies, and
 * check that a form which cannot be built fails instead of being sent incomplete.
 */
#include "net/NKFormDataRequest.h"
#include "net/tests/support/RequestTestSupport.h"
#include "platform/foundation/Paths.h"
#include "platform/net/tests/support/TestHTTPServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace zd;
using namespace zd::test;

namespace {

// The boundary a multipart form uses as long as none of its parts contains it, which is why
// expected bodies can be written out in full.
constexpr const char* B = "0xKhTmLbOuNdArY";

// A file under the temporary folder, removed again at the end of the test.
class TempFile {
public:
    // Each file gets a folder of its own, so it can carry exactly the name asked for; tests check
    // that name, and the content type that follows from its ending, in the part header.
    TempFile(const std::string& name, std::string_view contents) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zd-form-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer of a
        // string and not a literal.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        folder_ = pattern;
        path_ = (std::filesystem::path(folder_) / name).string();
        // The unnamed stream is closed at the end of this statement, so the contents are written
        // out before a request opens the file.
        std::ofstream(path_, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }
    // The file goes with the object, so a request must be sent while its TempFile is in scope. The
    // test for missing files uses this on purpose.
    ~TempFile() { std::filesystem::remove_all(folder_); }
    const std::string& path() const { return path_; }

private:
    std::string folder_, path_;
};

Ref<NKFormDataRequest> formFor(const TestHTTPServer& server, std::string_view path = "/form") {
    return NKFormDataRequest::requestWithURL(*URL::parse(server.url(path)));
}

// The parts of a multipart body, each with its headers, split at the boundary.
std::vector<std::string> multipartParts(const std::string& body, const std::string& boundary) {
    // An empty result means the body is malformed, so callers check the number of parts before
    // they index. With boundary X, "--X\r\nA\r\n--X\r\nB\r\n--X--\r\n" starts reading at 5, finds
    // the delimiter at 6 and takes "A", goes on at 13, takes "B", and at 19 meets the closing mark
    // that ends the 23 bytes.
    std::vector<std::string> parts;
    std::string opening = "--" + boundary + "\r\n";
    std::string delimiter = "\r\n--" + boundary;
    if (!body.starts_with(opening)) return parts;
    size_t start = opening.size();
    while (true) {
        size_t end = body.find(delimiter, start);
        if (end == std::string::npos) return {};
        parts.push_back(body.substr(start, end - start));
        start = end + delimiter.size();
        // The closing mark must also end the body; bytes after it make the whole result empty.
        if (body.compare(start, 4, "--\r\n") == 0) return start + 4 == body.size() ? parts : std::vector<std::string>{};
        // A delimiter followed by neither the closing mark nor a line break is no valid boundary
        // line.
        if (body.compare(start, 2, "\r\n") != 0) return {};
        start += 2;
    }
}

std::string boundaryOf(const RecordedRequest& r) {
    std::string type = r.headers["Content-Type"];
    size_t at = type.find("boundary=");
    // Skips the 9 characters of "boundary=" and takes all that follows, which relies on the
    // boundary being the last parameter of the header.
    return at == std::string::npos ? std::string() : type.substr(at + 9);
}

// Sent bytes and upload size both arrive as increments and are summed, so that the totals can be
// compared at the end. The progress values are kept one by one, because their order matters too.
class ProgressRecorder : public Object, public NKProgressDelegate {
public:
    std::vector<float> progress;
    std::int64_t sent = 0, uploadSize = 0;

    void setProgress(float value) override { progress.push_back(value); }
    void requestDidSendBytes(NKHTTPRequest&, std::int64_t bytes) override { sent += bytes; }
    void requestIncrementUploadSizeBy(NKHTTPRequest&, std::int64_t bytes) override { uploadSize += bytes; }
};

} // namespace

TEST(FormDataRequest, URLEncodedBodyKeepsFieldOrderAndEscapesEveryByte) {
    TestHTTPServer server;
    server.route("/form", echo);
    auto request = formFor(server);
    request->setPostValue("get_forum", "cmd");
    request->setPostValue(12, "forumid");
    // Adding keeps earlier values of the same key, so both tags are sent, in the order added;
    // setting replaces them.
    request->addPostValue("a", "tag");
    request->addPostValue("b", "tag");
    // Nearly all the punctuation here must be escaped: letters, digits, "-", "." and "_" pass
    // unchanged, a space becomes %20 and not "+", and "~" becomes %7E. The two UTF-8 bytes of "é"
    // are escaped one by one, as %C3%A9.
    request->setPostValue("x y&z=1+2~ é/?#[]@!$'()*,;\"<>%{}|\\^`-._", "q u");
    request->setPostValue("new_cmd", "cmd"); // a set field moves to the end
    // A decimal keeps its digits as written, so the trailing zero of 2.50 must survive.
    request->setPostValue(Value::decimal("2.50"), "price");
    request->setPostValue(true, "flag");
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->description();

    RecordedRequest seen = server.lastRequest();
    // The test never sets a method; the post values alone turn the request into a POST.
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.headers["Content-Type"], "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(seen.body, "forumid=12&tag=a&tag=b"
                         "&q%20u=x%20y%26z%3D1%2B2%7E%20%C3%A9%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%22%3C%3E%25"
                         "%7B%7D%7C%5C%5E%60-._"
                         "&cmd=new_cmd&price=2.50&flag=1");
    EXPECT_EQ(seen.headers["Content-Length"], std::to_string(seen.body.size()));
    EXPECT_EQ(request->getPostValueForKey("cmd"), "new_cmd");
    // Of several values under one key, the getter returns the first.
    EXPECT_EQ(request->getPostValueForKey("tag"), "a");
    EXPECT_EQ(request->getPostValueForKey("none"), std::nullopt);
    EXPECT_EQ(request->postFormat(), NKFormDataRequest::NKURLEncodedPostFormat);
}

TEST(FormDataRequest, MultipartBodyHasExactPartsInOrder) {
    TestHTTPServer server;
    server.route("/form", echo);
    // The line break inside the contents shows that file bytes are sent as they are and that a
    // bare line break does not end a part.
    TempFile photo("photo.jpg", "JPEG\r\nDATA");
    // An ending with no known type, so the part must fall back to application/octet-stream.
    TempFile unknown("notes.zzz", "plain");
    auto request = formFor(server);
    request->setPostValue("upload", "cmd");
    request->setPostValue(7, "postid");
    request->addFile(photo.path(), "attachment");
    // Without a file name or type, the part is called "file" and sent as application/octet-stream.
    request->addData(Data{'a', 'b'}, "raw");
    request->addData(Data{'<', '>'}, "note.txt", "text/plain", "doc");
    // The given name replaces the one on disk, and the empty type leaves the choice to the form.
    request->addFile(unknown.path(), "named.bin", "", "other");
    request->startSynchronous();
    ASSERT_FALSE(request->error()) << request->error()->description();

    // The line break before the dashes belongs to the delimiter and not to the part, so a value
    // such as "upload" ends right before it.
    const std::string sep = std::string("\r\n--") + B + "\r\n";
    std::string expected = std::string("--") + B + "\r\n" +
                           "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nupload" + sep +
                           "Content-Disposition: form-data; name=\"postid\"\r\n\r\n7" + sep +
                           "Content-Disposition: form-data; name=\"attachment\"; filename=\"photo.jpg\"\r\n"
                           "Content-Type: image/jpeg\r\n\r\nJPEG\r\nDATA" + sep +
                           "Content-Disposition: form-data; name=\"raw\"; filename=\"file\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\nab" + sep +
                           "Content-Disposition: form-data; name=\"doc\"; filename=\"note.txt\"\r\n"
                           "Content-Type: text/plain\r\n\r\n<>" + sep +
                           "Content-Disposition: form-data; name=\"other\"; filename=\"named.bin\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\nplain" +
                           "\r\n--" + B + "--\r\n";
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.headers["Content-Type"], std::string("multipart/form-data; charset=utf-8; boundary=") + B);
    EXPECT_EQ(seen.body, expected);
    EXPECT_EQ(seen.headers["Content-Length"], std::to_string(expected.size()));
    // A file part turns the form into multipart, and the request says so.
    EXPECT_EQ(request->postFormat(), NKFormDataRequest::NKMultipartFormDataPostFormat);
}

TEST(FormDataRequest, MultipartEdgesWithOnlyValuesOrOnlyFiles) {
    TestHTTPServer server;
    server.route("/form", echo);

    auto valuesOnly = formFor(server);
    // Values alone would be sent URL-encoded, so multipart has to be asked for.
    valuesOnly->setPostFormat(NKFormDataRequest::NKMultipartFormDataPostFormat);
    valuesOnly->setPostValue("1", "a");
    valuesOnly->setPostValue("2", "b");
    valuesOnly->startSynchronous();
    EXPECT_EQ(server.lastRequest().body, std::string("--") + B +
                                             "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + B +
                                             "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n--" + B +
                                             "--\r\n");

    auto filesOnly = formFor(server);
    filesOnly->setData(Data{'o', 'l', 'd'}, "f");
    filesOnly->setData(Data{'n', 'e', 'w'}, "f"); // replaces the part of that key
    filesOnly->startSynchronous();
    EXPECT_EQ(server.lastRequest().body, std::string("--") + B +
                                             "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"file\"\r\n"
                                             "Content-Type: application/octet-stream\r\n\r\nnew\r\n--" + B +
                                             "--\r\n");
    // Data alone keeps the method; the engine turns a GET with a body into a POST.
    EXPECT_EQ(server.lastRequest().method, "POST");

    // A form without fields sends no body, and so no headers that describe one; it stays a plain
    // GET.
    auto empty = formFor(server);
    empty->startSynchronous();
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.body, "");
    EXPECT_FALSE(seen.headers.contains("Content-Type"));
    EXPECT_FALSE(seen.headers.contains("Content-Length"));
}

TEST(FormDataRequest, APartContainingTheBoundaryGetsAFreshOne) {
    TestHTTPServer server;
    server.route("/form", echo);
    // Holds a complete closing delimiter. If the usual boundary were kept, a reader would end the
    // form there and lose "after".
    std::string trap = std::string("before\r\n--") + B + "--\r\nafter";
    TempFile file("trap.txt", std::string(300000, 'x') + trap); // past the first read chunk

    struct Case {
        const char* name;
        std::function<void(NKFormDataRequest&)> fill;
        std::string expectedContent;
    };
    // The same text arrives as a value, as data in memory and as a file on disk, since each of
    // these has to be searched for the boundary.
    const Case cases[] = {
        {"value", [&](NKFormDataRequest& r) { r.setPostValue(trap, "v"); }, trap},
        {"data", [&](NKFormDataRequest& r) { r.setData(Data(trap.begin(), trap.end()), "v"); }, trap},
        {"file", [&](NKFormDataRequest& r) { r.setFile(file.path(), "v"); }, std::string(300000, 'x') + trap},
    };
    for (const Case& c : cases) {
        auto request = formFor(server);
        // Needed for the case with a value alone, which would otherwise be URL-encoded and have no
        // boundary.
        request->setPostFormat(NKFormDataRequest::NKMultipartFormDataPostFormat);
        request->setPostValue("plain", "cmd");
        c.fill(*request);
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << c.name;
        RecordedRequest seen = server.lastRequest();
        std::string boundary = boundaryOf(seen);
        EXPECT_NE(boundary, B) << c.name;
        EXPECT_GE(boundary.size(), 16u) << c.name;
        std::vector<std::string> parts = multipartParts(seen.body, boundary);
        // Two parts show that the new boundary does not occur in the contents: an extra match
        // would have split the second part or made the body malformed.
        ASSERT_EQ(parts.size(), 2u) << c.name;
        EXPECT_EQ(parts[0], "Content-Disposition: form-data; name=\"cmd\"\r\n\r\nplain") << c.name;
        // Compares just the end of the part, because a value has other part headers than data or a
        // file.
        EXPECT_TRUE(parts[1].ends_with("\r\n\r\n" + c.expectedContent)) << c.name;
    }

    // Two requests get two different fresh boundaries.
    auto a = formFor(server);
    a->setData(Data(trap.begin(), trap.end()), "v");
    a->startSynchronous();
    std::string first = boundaryOf(server.lastRequest());
    auto b = formFor(server);
    b->setData(Data(trap.begin(), trap.end()), "v");
    b->startSynchronous();
    // A second constant in place of the first would pass the cases above, but not this check.
    EXPECT_NE(first, boundaryOf(server.lastRequest()));
}

TEST(FormDataRequest, NamesCannotBreakOutOfTheirPartHeader) {
    TestHTTPServer server;
    server.route("/form", echo);
    auto request = formFor(server);
    // The arguments are the data, file name, content type and key. Quotes and line breaks in both
    // names must be sent as %22, %0D and %0A: a raw quote would end the quoted name early, and a
    // raw line break would start a header of its own.
    request->setData(Data{'1'}, "evil\"; name=\"x.php\r\nX: y", "", "f\"ield");
    request->startSynchronous();
    std::vector<std::string> parts = multipartParts(server.lastRequest().body, B);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], "Content-Disposition: form-data; name=\"f%22ield\"; filename=\"evil%22; name=%22x.php%0D%0AX: y\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\n1");
}

TEST(FormDataRequest, AFiveMegabyteUploadReportsProgressToTheWhole) {
    TestHTTPServer server;
    server.route("/upload", [](const RecordedRequest& r) { return Reply::text(std::to_string(r.body.size())); });
    std::string contents(5 * 1024 * 1024, '\0');
    // The pattern 0, 131, 11, ... repeats every 251 bytes, which fits no power-of-two buffer size,
    // so a block that is lost, doubled or moved changes the contents.
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>((i * 131) % 251);
    TempFile photo("big.png", contents);

    auto request = formFor(server, "/upload");
    request->setTimeOutSeconds(NKFormDataRequest::UploadTimeOutSeconds);
    request->setPostValue("upload_attach", "cmd");
    request->setFile(photo.path(), "attachment");
    auto progress = make<ProgressRecorder>();
    request->setUploadProgressDelegate(progress);
    auto delegate = runAsynchronously(request, 30);
    // Progress calls still queued for the main loop get their turn before the totals are compared.
    runMainLoopFor(0.05);
    ASSERT_EQ(delegate->events.back(), "finished") << (delegate->failure ? delegate->failure->description() : "");

    RecordedRequest seen = server.lastRequest();
    // The server answers with the number of body bytes it received, which must be the length the
    // request announced.
    EXPECT_EQ(bodyOf(*request), std::to_string(request->postLength()));
    std::vector<std::string> parts = multipartParts(seen.body, B);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1], "Content-Disposition: form-data; name=\"attachment\"; filename=\"big.png\"\r\n"
                        "Content-Type: image/png\r\n\r\n" + contents);
    EXPECT_EQ(request->timeOutSeconds(), 120.0);

    // Each byte announced as upload size must also have been reported as sent.
    EXPECT_EQ(progress->sent, progress->uploadSize);
    ASSERT_FALSE(progress->progress.empty());
    EXPECT_EQ(progress->progress.back(), 1.0f);
    // Equal neighbours are allowed, but the progress may not go backwards.
    EXPECT_TRUE(std::is_sorted(progress->progress.begin(), progress->progress.end()));
    // The body went through a temporary file, gone once the upload finished.
    EXPECT_TRUE(request->postBodyFilePath().empty());
}

// The body file of an upload is the program's alone and lies where the
// next start sweeps what a killed run left: the scratch folder, not the
// shared temporary one.
TEST(FormDataRequest, AnUploadsBodyFileLiesInThePrivateScratchFolder) {
    TestHTTPServer server;
    TempFile file("a.txt", "file body");
    auto request = formFor(server);
    request->setPostValue("v", "k");
    request->setFile(file.path(), "f");
    // Builds the body without sending it. After an upload the file is gone, so this is the moment
    // to look at it.
    request->buildPostBody();
    const std::string path = request->postBodyFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(Paths::deletingLastComponent(path), Paths::scratchDirectory());
    // The keyword struct is needed because stat is also the name of the function called below.
    struct stat body{}, folder{};
    ASSERT_EQ(::stat(path.c_str(), &body), 0);
    ASSERT_EQ(::stat(Paths::scratchDirectory().c_str(), &folder), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(body.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST(FormDataRequest, AFileThatIsGoneFailsTheRequestWithCode6) {
    TestHTTPServer server;
    server.route("/form", echo);
    const std::string missing = "/nonexistent/zd-missing.jpg";

    // Missing when added, with a delegate already listening: it hears at once.
    auto early = formFor(server);
    auto listening = make<RecordingDelegate>();
    early->setDelegate(listening);
    early->setFile(missing, "attachment");
    // Checked without running the main loop, so the failure has to be reported from within
    // setFile.
    ASSERT_TRUE(listening->failure);
    EXPECT_EQ(listening->failure->code(), NKInternalErrorWhileBuildingRequestType);
    EXPECT_EQ(listening->failure->localizedDescription(), "No file exists at " + missing);
    EXPECT_EQ(early->fileData().size(), 1u); // the part is kept all the same
    EXPECT_EQ(early->requestMethod(), "POST");
    // Starting the request after all must not report the failure a second time; the loop runs for
    // a moment so that a second report would be noticed.
    early->startAsynchronous();
    runMainLoopFor(0.2);
    EXPECT_EQ(listening->count("failed"), 1u);

    // Missing when added, the delegate set afterwards: it hears when the request starts.
    auto later = formFor(server);
    later->setFile(missing, "attachment");
    // Sets its own delegate before it starts the request, and that delegate must still learn of
    // the error found earlier.
    auto delegate = runAsynchronously(later);
    ASSERT_TRUE(delegate->failure);
    EXPECT_EQ(delegate->failure->localizedDescription(), "No file exists at " + missing);

    // Present when added, deleted before sending: never an upload without its file.
    auto gone = formFor(server);
    {
        // The inner scope deletes the file after it was added and before the request is sent.
        TempFile file("photo.jpg", "data");
        gone->setPostValue("upload", "cmd");
        gone->setFile(file.path(), "attachment");
        EXPECT_FALSE(gone->error());
        // The type is settled when the file is added, so it is known before the body is built.
        EXPECT_EQ(gone->fileData()[0].contentType, "image/jpeg");
    }
    delegate = runAsynchronously(gone);
    ASSERT_TRUE(delegate->failure);
    EXPECT_EQ(delegate->failure->code(), NKInternalErrorWhileBuildingRequestType);
    EXPECT_TRUE(delegate->failure->localizedDescription().starts_with("No file exists at "));

    // Covers all three requests: each failed before anything went out.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(FormDataRequest, RedirectsAndTimeOutRetriesKeepOrDropTheBodyByTheRules) {
    TestHTTPServer server;
    server.route("/final", echo);
    for (int status : {301, 302, 303, 307})
        server.route("/r" + std::to_string(status),
                     [status](const RecordedRequest&) { return Reply::redirect(status, "/final"); });
    struct Case {
        int status;
        bool rfc2616;
        bool keepsBody;
    };
    // Without the RFC 2616 flag, 301 and 302 lead to a GET without a body; with it, a 302 repeats
    // the POST. A 303 drops the body even with the flag, and a 307 keeps it even without.
    const Case cases[] = {{302, false, false}, {301, false, false}, {302, true, true},
                          {303, true, false},  {307, false, true}};
    for (const Case& c : cases) {
        auto request = formFor(server, "/r" + std::to_string(c.status));
        request->setShouldUseRFC2616RedirectBehaviour(c.rfc2616);
        request->setPostValue("reply", "cmd");
        request->setData(Data{'z'}, "f");
        request->startSynchronous();
        ASSERT_FALSE(request->error()) << c.status;
        std::vector<RecordedRequest> seen = server.requests();
        ASSERT_GE(seen.size(), 2u);
        // The server's list grows over all cases, so the last two entries are the redirected
        // request and its follow-up for this case.
        const RecordedRequest& first = seen[seen.size() - 2];
        const RecordedRequest& last = seen.back();
        EXPECT_EQ(last.path, "/final");
        if (c.keepsBody) {
            EXPECT_EQ(last.method, "POST") << c.status;
            EXPECT_EQ(last.body, first.body) << c.status;
            // The header names the boundary, so the repeated body could not be read if the two
            // differed.
            EXPECT_EQ(last.headers["Content-Type"], first.headers["Content-Type"]) << c.status;
        } else {
            EXPECT_EQ(last.method, "GET") << c.status;
            EXPECT_EQ(last.body, "") << c.status;
            EXPECT_FALSE(last.headers.contains("Content-Type")) << c.status;
        }
    }

    // An upload that times out goes again with the whole body.
    std::atomic<int> calls = 0;
    server.route("/slow", [&](const RecordedRequest& r) {
        // The first call gets no answer, which forces the time-out; the retry finds the counter at
        // 1 and is echoed.
        if (calls++ == 0) {
            Reply reply;
            reply.silent = true;
            return reply;
        }
        return echo(r);
    });
    auto retried = formFor(server, "/slow");
    retried->setTimeOutSeconds(0.2);
    retried->setNumberOfTimesToRetryOnTimeout(1);
    retried->setPostValue("upload", "cmd");
    retried->setData(Data(100000, 'd'), "f");
    retried->startSynchronous();
    ASSERT_FALSE(retried->error()) << retried->error()->description();
    std::vector<RecordedRequest> attempts = server.requests();
    ASSERT_GE(attempts.size(), 2u);
    // The unanswered attempt is recorded too, so the two bodies can be compared directly.
    EXPECT_EQ(attempts.back().body, attempts[attempts.size() - 2].body);
    // The echo is the method, a space and the body, so this also shows that the retry was still a
    // POST.
    EXPECT_EQ(bodyOf(*retried), "POST " + attempts.back().body);
}

TEST(FormDataRequest, ACopySendsTheSameForm) {
    TestHTTPServer server;
    server.route("/form", echo);
    TempFile file("a.txt", "file body");
    for (bool multipart : {false, true}) {
        auto original = formFor(server);
        original->setPostValue("v", "k");
        if (multipart) original->setFile(file.path(), "f");
        // The original is sent before it is copied. A copy that took over the built body and then
        // added the form again would send more than the original did, which the comparisons of
        // body and length below would show.
        original->startSynchronous();
        ASSERT_FALSE(original->error());
        std::string sent = server.lastRequest().body;

        auto copy = cast<NKFormDataRequest>(original->copy());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->postData(), original->postData());
        EXPECT_EQ(copy->fileData().size(), original->fileData().size());
        EXPECT_EQ(copy->postFormat(), original->postFormat());
        copy->startSynchronous();
        ASSERT_FALSE(copy->error()) << copy->error()->description();
        EXPECT_EQ(server.lastRequest().body, sent) << (multipart ? "multipart" : "url-encoded");
        EXPECT_EQ(server.lastRequest().headers["Content-Length"], std::to_string(sent.size()));
    }
}

TEST(FormDataRequest, OtherEncodingsEscapeTheirOwnBytes) {
    TestHTTPServer server;
    server.route("/form", echo);
    auto request = formFor(server);
    request->setStringEncoding(ISOLatin1StringEncoding);
    // In Latin-1 "é" is the single byte E9 and "ü" is FC, where UTF-8 would need two bytes for
    // each.
    EXPECT_EQ(request->encodeURL("é ü"), "%E9%20%FC");
    request->setPostValue("café", "q");
    request->startSynchronous();
    RecordedRequest seen = server.lastRequest();
    EXPECT_EQ(seen.headers["Content-Type"], "application/x-www-form-urlencoded; charset=iso-8859-1");
    EXPECT_EQ(seen.body, "q=caf%E9");

    // Text the encoding cannot hold fails the request instead of vanishing.
    auto cyrillic = formFor(server);
    cyrillic->setStringEncoding(ISOLatin1StringEncoding);
    // Multipart values are not percent-escaped, so this shows that the conversion is checked on
    // that path as well.
    cyrillic->setPostFormat(NKFormDataRequest::NKMultipartFormDataPostFormat);
    cyrillic->setPostValue("привет", "q");
    cyrillic->startSynchronous();
    ASSERT_TRUE(cyrillic->error());
    EXPECT_EQ(cyrillic->error()->code(), NKInternalErrorWhileBuildingRequestType);
}

// A copy of a compressed multipart form writes its own body file; it never
// writes over the body file of the request it was copied from.
TEST(FormDataRequest, ACopyOfACompressedUploadWritesItsOwnBodyFile) {
    TestHTTPServer server;
    server.route("/form", [](const RecordedRequest& r) {
        Data wire(r.body.begin(), r.body.end());
        // Answers with the inflated text, so the two uploads are compared by what they contain and
        // not by their compressed bytes.
        std::optional<Data> plain = NKHTTPRequest::uncompressZippedData(wire);
        return Reply::text(plain ? std::string(plain->begin(), plain->end()) : "not gzip");
    });
    TempFile file("a.txt", "file body");
    auto original = formFor(server);
    original->setPostValue("v", "k");
    original->setFile(file.path(), "f");
    original->setShouldCompressRequestBody(true);
    // Built before the copy is made, so that there is already a body file which the copy could
    // wrongly take over.
    original->buildPostBody();
    ASSERT_FALSE(original->postBodyFilePath().empty());

    auto copy = cast<NKFormDataRequest>(original->copy());
    copy->buildPostBody();
    EXPECT_NE(copy->postBodyFilePath(), original->postBodyFilePath());
    // The copy is sent first and its body file removed afterwards; the original must still find
    // its own file when it starts below.
    copy->startSynchronous();
    ASSERT_FALSE(copy->error()) << copy->error()->description();
    std::string fromCopy = bodyOf(*copy);
    original->startSynchronous();
    ASSERT_FALSE(original->error()) << original->error()->description();
    EXPECT_EQ(bodyOf(*original), fromCopy);
    // Equal answers are not enough, as both could be "not gzip"; the file's text must be in them.
    EXPECT_NE(fromCopy.find("file body"), std::string::npos);
    EXPECT_TRUE(copy->postBodyFilePath().empty()) << "the copy's own body file is gone";
}
