// The add-on's attachment commands over HTTP: multipart bodies as the
// client's two writers make them (one opens with an empty part), pictures
// only and for members only, and deletion only of the member's own picture
// of the same post start time, or not at all once refused; the post sent
// under that start time lists its pictures, served as they were sent, and
// only the newest pictures are kept. Deleting a post or a thread takes what
// refers to it, its pictures included.

#include "tools/demo-forum/DemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/detail/Sqlite.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace zd {
namespace {

using json = nlohmann::json;
namespace seed = demo_seed;

// SetUp hands this to the forum as the members' password and logIn sends it back, so switching
// member takes nothing but another name.
constexpr const char* Password = "attachment-test-member";
// The delimiters in the body and the Content-Type header must name the same boundary, and no
// part's value may contain it, or the body would be split in the wrong place.
constexpr const char* Boundary = "0xKhTmLbOuNdArY";
// The eight bytes of the PNG signature come first and plain words follow. The uploads below
// succeed with it, so the forum does not ask for a picture that decodes.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "not really the rest of a picture";

struct Part {
    // A file name makes the part a file. Its default lets ordinary fields be written as {name,
    // value}.
    std::string name, value, fileName = {};
};

// A multipart body; `emptyFirst` opens it with a part of no headers and no
// content, as the cached loader writes its bodies.
std::string multipart(const std::vector<Part>& parts, bool emptyFirst = false) {
    // With emptyFirst the loop writes a delimiter before its first part as well, so the body opens
    // "--B\r\n\r\n--B\r\n", where B is the boundary: two delimiters with nothing between them.
    // Otherwise the first part's headers follow the opening line directly.
    std::string body = "--" + std::string(Boundary) + "\r\n";
    // The leading line break belongs to the delimiter and not to the value before it, which is how
    // a picture's bytes arrive with nothing added at the end.
    const std::string delimiter = "\r\n--" + std::string(Boundary) + "\r\n";
    bool first = !emptyFirst;
    for (const Part& part : parts) {
        if (!first) body += delimiter;
        first = false;
        body += "Content-Disposition: form-data; name=\"" + part.name + "\"";
        // Names are written without escaping, so a quote or a line break in one would break the
        // header.
        if (!part.fileName.empty()) body += "; filename=\"" + part.fileName + "\"\r\nContent-Type: image/png";
        body += "\r\n\r\n" + part.value;
    }
    return body + "\r\n--" + Boundary + "--\r\n";
}

// Each test gets its own forum, database file and client. The cookie is the only login state on
// the client's side, and the helpers build on post, which sends and updates it.
class AttachmentCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DemoForum::Options options;
        // The process ID keeps test programs running at the same time off each other's database.
        // Tests within one process share the name, one after another.
        options.databasePath = (std::filesystem::path(::testing::TempDir()) /
                                ("attachments-" + std::to_string(::getpid()) + ".sqlite"))
                                   .string();
        options.reseed = true;
        options.memberPassword = Password;
        options.engine = "phpbb30";
        path = options.databasePath;
        forum = std::make_unique<DemoForum>(options);
        // start returns a value only when it fails. The port is read from the forum afterwards, so
        // the client cannot be made before this line.
        ASSERT_FALSE(forum->start(0).has_value());
        client = std::make_unique<httplib::Client>("127.0.0.1", forum->port());
    }
    void TearDown() override {
        // The client goes first, then the server, and the file is removed once nothing is serving
        // from it.
        client.reset();
        forum->stop();
        std::filesystem::remove(path);
    }

    // Sends a body to the command address and returns the reply as JSON. No answer gives null, and
    // a body that is not JSON gives a discarded value instead of an exception; neither is an
    // object, which tests can check before reading fields.
    json post(const std::string& body) {
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        auto result = client->Post("/zendrel/request.php", headers, body,
                                   "multipart/form-data; boundary=" + std::string(Boundary));
        if (!result) return nullptr;
        // Only the name and value are sent back, without the attributes: "sid=abc; Path=/" is kept
        // as "sid=abc". If a reply set several cookies, the last one would replace the others.
        for (const auto& [name, value] : result->headers)
            if (name == "Set-Cookie") cookie = value.substr(0, value.find(';'));
        return json::parse(result->body, nullptr, false);
    }
    // The session arrives through post, which stores the reply's cookie. A failed assertion here
    // leaves this helper but does not stop the test that called it.
    void logIn(const std::string& member = seed::MemberName) {
        json reply = post(multipart({{"cmd", "login"}, {"username", member}, {"password", Password}}));
        ASSERT_TRUE(reply["success"].get<bool>()) << reply.dump();
    }
    // Uploads for a thread that does not exist yet: no threadid is sent, and the start time is
    // what later ties the picture to its post. The file name and content type claim a picture
    // whatever the content is.
    json upload(bool emptyFirst = false, const std::string& content = PNG, const std::string& startTime = "1000") {
        return post(multipart({{"cmd", "upload_attachment"},
                               {"attachment", content, "image-1.png"},
                               {"forumid", std::to_string(seed::WoodworkingForumID)},
                               {"attachmentids", ""},
                               {"poststarttime", startTime}},
                              emptyFirst));
    }
    // The start time has to be the one the picture was uploaded under; the default matches
    // upload's, so the plain calls pair up.
    json remove(std::int64_t id, const std::string& startTime = "1000") {
        return post(multipart({{"cmd", "delete_attachment"},
                               {"attachmentid", std::to_string(id)},
                               {"forumid", std::to_string(seed::WoodworkingForumID)},
                               {"poststarttime", startTime}}));
    }

    json command(const std::vector<Part>& parts) { return post(multipart(parts)); }
    // Gets a picture by the full address the forum gave out. Failures come back as bracketed text,
    // so a comparison with the expected bytes shows what went wrong. No cookie is sent, so this
    // also shows that pictures are served without a login.
    std::string fetch(const std::string& address) {
        const std::string origin = forum->baseURL();
        if (address.compare(0, origin.size(), origin) != 0) return "(elsewhere) " + address;
        auto result = client->Get(address.substr(origin.size()));
        // Status 0 stands for no reply at all.
        return result && result->status == 200 ? result->body : "(status " + std::to_string(result ? result->status : 0) + ")";
    }

    // The cookie is empty for a guest. Tests clear it before logging in as someone else, so that
    // the new login does not carry the old session.
    std::string path, cookie;
    std::unique_ptr<DemoForum> forum;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(AttachmentCommandsTest, UploadsArePicturesOfMembersKeptWithTheirPost) {
    json guest = upload();
    EXPECT_FALSE(guest["success"].get<bool>());
    EXPECT_EQ(guest["message"], "You must be logged in to attach files.");

    logIn();
    // The member is logged in now and the part still calls itself image/png, so the refusal can
    // only come from the content.
    json notPicture = upload(false, "plain text");
    EXPECT_FALSE(notPicture["success"].get<bool>());

    // The same upload in both body shapes: the empty opening part must not hide the command or the
    // fields after it.
    for (bool emptyFirst : {false, true}) {
        SCOPED_TRACE(emptyFirst);
        json reply = upload(emptyFirst);
        ASSERT_TRUE(reply.is_object());
        EXPECT_TRUE(reply["success"].get<bool>()) << reply.dump();
        EXPECT_TRUE(reply["data"]["attachmentid"].is_number());
    }
    auto stored = forum->attachments();
    // Four uploads were sent and two are stored, so the guest's and the plain text left nothing
    // behind.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].member, seed::MemberName);
    EXPECT_EQ(stored[0].postStartTime, 1000);
    // 0 means no thread, since upload sends no threadid.
    EXPECT_EQ(stored[0].threadID, 0);
    EXPECT_EQ(stored[0].size, PNG.size());
}

TEST_F(AttachmentCommandsTest, OnlyTheMembersOwnPictureOfThatPostCanBeDeleted) {
    logIn();
    std::int64_t id = upload()["data"]["attachmentid"].get<std::int64_t>();

    // Each refusal below differs from the deletion that succeeds at the end in one condition, so
    // each condition is tested by itself.
    EXPECT_FALSE(remove(id, "999")["success"].get<bool>()) << "another post's start time";
    EXPECT_FALSE(remove(id + 100)["success"].get<bool>()) << "no such attachment";
    // The refusal is spent on the next deletion: the same request by the same member goes through
    // at the end of the test.
    forum->refuseNextAttachmentDeletion();
    json refused = remove(id);
    EXPECT_FALSE(refused["success"].get<bool>());
    EXPECT_FALSE(refused["message"].get<std::string>().empty());

    cookie.clear();
    logIn(seed::ModeratorName);
    // Being a moderator gives no right over another member's waiting picture, even with the
    // correct ID and start time.
    EXPECT_FALSE(remove(id)["success"].get<bool>()) << "another member's picture";
    EXPECT_EQ(forum->attachments().size(), 1u);

    cookie.clear();
    logIn();
    EXPECT_TRUE(remove(id)["success"].get<bool>());
    EXPECT_TRUE(forum->attachments().empty());
}

TEST_F(AttachmentCommandsTest, ThePostSentUnderTheStartTimeShowsItsPicturesAsSent) {
    logIn();
    // The contents share the signature but end differently, so the fetched bytes tell which
    // picture an address leads to.
    const std::string first = PNG + "first", second = PNG + "second", other = PNG + "other post";
    std::int64_t a = upload(false, first)["data"]["attachmentid"].get<std::int64_t>();
    std::int64_t b = upload(false, second)["data"]["attachmentid"].get<std::int64_t>();
    // Same member and forum but another start time: this picture must not turn up in the post
    // below, which expects exactly two.
    upload(false, other, "2000");
    const std::string forumID = std::to_string(seed::WoodworkingForumID);

    json thread = command({{"cmd", "post_message"}, {"forumid", forumID}, {"subject", "Two pictures"},
                           {"message", "See below."}, {"poststarttime", "1000"}});
    ASSERT_TRUE(thread["success"].get<bool>()) << thread.dump();
    const std::string threadID = std::to_string(thread["data"]["threadid"].get<std::int64_t>());
    // The reply reuses the start time on purpose. The thread's first post has already taken both
    // pictures, so nothing is left for this one.
    json reply = command({{"cmd", "post_reply"}, {"threadid", threadID}, {"message", "No pictures here."},
                          {"poststarttime", "1000"}});
    ASSERT_TRUE(reply["success"].get<bool>()) << reply.dump();

    json page = command({{"cmd", "get_thread"}, {"threadid", threadID}, {"page", "1"}, {"perpage", "10"}});
    ASSERT_TRUE(page["success"].get<bool>()) << page.dump();
    // This and images refer into page, which therefore has to stay unchanged until the end of the
    // test.
    const json& posts = page["data"]["posts"];
    ASSERT_EQ(posts.size(), 2u);
    const json& images = posts[0]["images"];
    ASSERT_EQ(images.size(), 2u) << posts[0].dump();
    // The pictures are listed in the order they were uploaded.
    EXPECT_EQ(images[0], forum->baseURL() + "/attachments/" + std::to_string(a));
    EXPECT_EQ(images[1], forum->baseURL() + "/attachments/" + std::to_string(b));
    EXPECT_EQ(fetch(images[0].get<std::string>()), first);
    EXPECT_EQ(fetch(images[1].get<std::string>()), second);
    ASSERT_EQ(posts[0]["image_thumbs"].size(), 2u);
    EXPECT_EQ(fetch(posts[0]["image_thumbs"][1].get<std::string>()), second) << "the thumbnailer serves it too";
    EXPECT_TRUE(posts[1]["images"].empty()) << "pictures go with one post only";

    json single = command({{"cmd", "get_post"}, {"postid", std::to_string(posts[0]["post_id"].get<std::int64_t>())}});
    EXPECT_EQ(single["data"]["images"], images);
    EXPECT_EQ(fetch(forum->baseURL() + "/attachments/999999"), "(status 404)");
}

// The forum's list marks a thread whose posts were sent with a picture,
// a new thread's first post or a later reply; a picture taken back before
// sending marks nothing.
TEST_F(AttachmentCommandsTest, AThreadSentWithAPictureIsListedWithAnAttachment) {
    logIn();
    const std::string forumID = std::to_string(seed::WoodworkingForumID);
    // Finds a thread in the forum's list, reading the first page of 20, which is enough for the
    // few threads made here. A thread not found gives null, which the is_object check below
    // catches.
    auto listed = [&](const std::string& threadID) {
        json page = command({{"cmd", "get_forum"}, {"forumid", forumID}, {"page", "1"}, {"perpage", "20"}});
        for (const json& thread : page["data"]["threads"]) {
            if (std::to_string(thread["thread_id"].get<std::int64_t>()) == threadID) return thread;
        }
        return json();
    };
    // The message has no picture of its own, so a mark in the list can only come from an upload
    // under the same start time.
    auto send = [&](const std::string& startTime) {
        json thread = command({{"cmd", "post_message"}, {"forumid", forumID}, {"subject", "Thread " + startTime},
                               {"message", "Plain words."}, {"poststarttime", startTime}});
        EXPECT_TRUE(thread["success"] == true) << thread.dump();
        return std::to_string(thread["data"]["threadid"].get<std::int64_t>());
    };
    struct Case {
        const char* what;
        const char* startTime;
        bool uploaded, takenBack, attach;
    };
    // The third case uploads under "3000" and deletes the picture before sending, so the mark must
    // follow what the post took with it and not the fact that something was uploaded.
    const Case cases[] = {
        {"sent with a picture", "1000", true, false, true},
        {"sent without", "2000", false, false, false},
        {"its picture taken back first", "3000", true, true, false},
    };
    std::string plainThread;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.uploaded) {
            std::int64_t id = upload(false, PNG, c.startTime)["data"]["attachmentid"].get<std::int64_t>();
            if (c.takenBack) {
                ASSERT_TRUE(remove(id, c.startTime)["success"] == true);
            }
        }
        const std::string threadID = send(c.startTime);
        // Only the second case uploads nothing; its thread is kept for the reply below.
        if (!c.uploaded) plainThread = threadID;
        json thread = listed(threadID);
        ASSERT_TRUE(thread.is_object());
        EXPECT_EQ(thread["attach"], c.attach) << thread.dump();
    }

    // Unlike upload, this names the thread, as a picture meant for a reply does.
    ASSERT_TRUE(command({{"cmd", "upload_attachment"}, {"attachment", PNG, "image-2.png"}, {"forumid", forumID},
                         {"threadid", plainThread}, {"poststarttime", "4000"}})["success"] == true);
    json reply = command({{"cmd", "post_reply"}, {"threadid", plainThread}, {"message", "Now a picture."},
                          {"poststarttime", "4000"}});
    ASSERT_TRUE(reply["success"] == true) << reply.dump();
    // The same thread was listed unmarked in the loop, so the reply's picture made the difference.
    EXPECT_EQ(listed(plainThread)["attach"], true) << "a reply's picture marks the thread";
}

TEST_F(AttachmentCommandsTest, OnlyTheNewestPicturesAreKept) {
    logIn();
    std::int64_t oldest = upload()["data"]["attachmentid"].get<std::int64_t>();
    // With the first upload this makes 201, one more than the 200 kept, so exactly one picture has
    // to go.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(upload()["success"].get<bool>());
    auto stored = forum->attachments();
    EXPECT_EQ(stored.size(), 200u);
    ASSERT_FALSE(stored.empty());
    // The list starts with the oldest picture left. IDs are consecutive here, so the second upload
    // leads it.
    EXPECT_EQ(stored.front().id, oldest + 1);
    EXPECT_EQ(fetch(forum->baseURL() + "/attachments/" + std::to_string(oldest)), "(status 404)");
}

// A member deletes a post of theirs that another member reported, a
// moderator a post soft-deleted before: each goes, with what refers to it.
// The pictures of a deleted post go with it, and those of a deleted thread
// (sent with its posts, or uploaded for a reply not sent yet) with it.
TEST_F(AttachmentCommandsTest, DeletionsTakeWhatRefersToWhatTheyDelete) {
    const std::string forumID = std::to_string(seed::WoodworkingForumID);
    logIn();
    ASSERT_TRUE(upload()["success"].get<bool>());
    json thread = command({{"cmd", "post_message"}, {"forumid", forumID}, {"subject", "Going soon"},
                           {"message", "With a picture."}, {"poststarttime", "1000"}});
    ASSERT_TRUE(thread["success"].get<bool>()) << thread.dump();
    const std::string threadID = std::to_string(thread["data"]["threadid"].get<std::int64_t>());
    // The pictures stand in three states: "1000" sent with the first post, "2000" sent with the
    // reply, and "3000" uploaded for a reply that is never sent.
    auto uploadForReply = [&](const std::string& startTime) {
        return command({{"cmd", "upload_attachment"}, {"attachment", PNG, "image-2.png"}, {"forumid", forumID},
                        {"threadid", threadID}, {"poststarttime", startTime}})["success"] == true;
    };
    ASSERT_TRUE(uploadForReply("2000"));
    json reply = command({{"cmd", "post_reply"}, {"threadid", threadID}, {"message", "Another picture."},
                          {"poststarttime", "2000"}});
    ASSERT_TRUE(reply["success"].get<bool>()) << reply.dump();
    const std::string replyID = std::to_string(reply["data"]["postid"].get<std::int64_t>());
    ASSERT_TRUE(uploadForReply("3000"));
    ASSERT_EQ(forum->attachments().size(), 3u);

    cookie.clear();
    logIn(seed::ModeratorName);
    // The report leaves a row that refers to the reply, which the member's deletion then has to
    // take along.
    json reported = command({{"cmd", "report"}, {"postid", replyID}, {"reason", "Spam"}});
    ASSERT_TRUE(reported["success"].get<bool>()) << reported.dump();
    cookie.clear();
    logIn();
    json deleted = command({{"cmd", "delete_post"}, {"threadid", threadID}, {"postid", replyID}});
    EXPECT_TRUE(deleted["success"].get<bool>()) << "a reported post: " << deleted.dump();
    EXPECT_EQ(forum->attachments().size(), 2u) << "the reply's picture went with it";

    // The long thread's third post was soft-deleted, as the newest add-on's
    // site shows.
    const std::string longThread = std::to_string(seed::LongThreadID);
    // Posted directly because the helper knows only the main address. No cookie goes with it, so
    // this is what a guest sees there.
    auto onNewestSite = client->Post("/sites/" + std::string(seed::NewestAddonSiteKey) + "/zendrel/request.php",
                                     multipart({{"cmd", "get_thread"}, {"threadid", longThread}, {"page", "1"}}),
                                     "multipart/form-data; boundary=" + std::string(Boundary));
    ASSERT_TRUE(onNewestSite);
    json shown = json::parse(onNewestSite->body, nullptr, false);
    const json& softDeleted = shown["data"]["posts"][2];
    // Checked before its ID is used, so a change in the seeded thread fails here instead of
    // turning the next step into an ordinary deletion.
    ASSERT_EQ(softDeleted["deleted"], true) << shown.dump();
    cookie.clear();
    logIn(seed::ModeratorName);
    const std::string softID = std::to_string(softDeleted["post_id"].get<std::int64_t>());
    json removed = command({{"cmd", "delete_post"}, {"threadid", longThread}, {"postid", softID}});
    EXPECT_TRUE(removed["success"].get<bool>()) << "a soft-deleted post: " << removed.dump();

    // Two pictures are left at this point, the first post's and the waiting one, and both must go
    // with the thread.
    json gone = command({{"cmd", "moderation"}, {"do", "deletethread"}, {"threadid", threadID}});
    EXPECT_TRUE(gone["success"].get<bool>()) << gone.dump();
    EXPECT_TRUE(forum->attachments().empty()) << "the thread's pictures, sent or waiting, went with it";

    demo::Database db;
    ASSERT_FALSE(db.open(path).has_value());
    // Counts rows whose post no longer exists. The fallback of -1 can never be a count, so it
    // cannot pass for the expected 0.
    for (const char* table : {"post_attachments", "post_reports", "post_deletions"})
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM " + std::string(table) + " WHERE post_id NOT IN (SELECT id FROM posts)",
                            -1),
                  0)
            << table;
}

} // namespace
} // namespace zd
