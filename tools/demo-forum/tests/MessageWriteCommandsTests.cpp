// Deleting private messages on the demo forum, as the message screen asks
// for it (the message's id alone), on each engine whose folders the forum
// serves: a member deletes the own copy, from the inbox or the sent folder,
// and the other members' copies stay.
#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/tests/support/AddonSession.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

namespace zd::test {
namespace {

using json = nlohmann::json;
namespace seed = demo_seed;

// The server is shared and not reset between tests. They stay apart by giving their messages
// different titles, which listed() filters on.
class MessageWriteCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        forum_ = new ProcessDemoForum("message-write-commands");
        ASSERT_FALSE(forum_->start(0));
    }
    static void TearDownTestSuite() { delete forum_; }

    static inline ProcessDemoForum* forum_ = nullptr;
};

// Folder numbers depend on the engine: inbox and sent are 0 and -1 on two of them but 1 and 2 on
// "mybb16". A fixed pair would look in the wrong folder there.
struct Folders {
    const char* site;
    const char* engine;
    int inbox, sent;
};

// The ids of a folder's messages titled `title`.
std::vector<std::int64_t> listed(AddonSession& session, int folder, const std::string& title) {
    // Reads a single page of up to 100 messages, so the folders have to stay smaller than that. A
    // refused request has no list and also gives an empty result.
    json list = session.send({{"cmd", "get_pms"}, {"folderid", std::to_string(folder)}, {"perpage", "100"}});
    std::vector<std::int64_t> ids;
    for (const json& message : list["data"]["pms"])
        if (message["title"] == title) ids.push_back(message["id"].get<std::int64_t>());
    return ids;
}

TEST_F(MessageWriteCommandsTest, EachMemberDeletesTheOwnCopyFromTheInboxOrTheSentFolder) {
    const Folders cases[] = {{"", "vb41", 0, -1}, {"copper-kettle", "mybb16", 1, 2}, {"lathe-and-loom", "phpbb30", 0, -1}};
    for (const Folders& c : cases) {
        SCOPED_TRACE(c.engine);
        AddonSession sender(forum_->port(), c.site), recipient(forum_->port(), c.site);
        // Checks that the session reached the intended site; otherwise the folder numbers of this
        // case would not apply.
        ASSERT_EQ(sender.login()["data"]["p"], c.engine);
        ASSERT_EQ(recipient.login("reeve")["success"], true);
        const std::string title = std::string("Spare clamps on ") + c.engine;
        json sent = sender.send({{"cmd", "send_pm"}, {"recipients", "reeve"}, {"title", title}, {"message", "Two of them."}});
        ASSERT_EQ(sent["success"], true) << sent;
        std::vector<std::int64_t> ids = listed(sender, c.sent, title);
        ASSERT_EQ(ids.size(), 1u);
        const std::string id = std::to_string(ids.front());
        // Both members see the message under the same id, so a delete has to work out from the
        // session whose copy is meant.
        ASSERT_EQ(listed(recipient, c.inbox, title), ids);

        // Sent Items' swipe: the id alone.
        json deleted = sender.send({{"cmd", "delete_pm"}, {"pm", id}});
        EXPECT_EQ(deleted["success"], true) << deleted;
        EXPECT_TRUE(listed(sender, c.sent, title).empty());
        // The sender can no longer open the message by its id either, so it is gone for that
        // member and not merely hidden from the folder.
        EXPECT_EQ(sender.send({{"cmd", "get_pm"}, {"pmid", id}})["success"], false);
        EXPECT_EQ(listed(recipient, c.inbox, title), ids) << "the recipient's copy stays";

        EXPECT_EQ(recipient.send({{"cmd", "delete_pm"}, {"pm", id}})["success"], true);
        EXPECT_TRUE(listed(recipient, c.inbox, title).empty());
        // The sender has no copy left, so repeating the delete is an error and not a silent
        // success.
        json again = sender.send({{"cmd", "delete_pm"}, {"pm", id}});
        EXPECT_EQ(again["success"], false);
        EXPECT_EQ(again["message"], "Invalid message specified.");
        EXPECT_EQ(recipient.send({{"cmd", "delete_pm"}, {"pm", id}})["success"], false);
    }
}

// Here one member holds two copies under one id, and the id alone cannot say which is meant. The
// first delete takes the inbox copy, the second the sent one, and a third finds nothing and fails.
TEST_F(MessageWriteCommandsTest, AMessageToOneselfLeavesTheInboxFirstThenTheSentFolder) {
    AddonSession member(forum_->port());
    ASSERT_EQ(member.login()["success"], true);
    const std::string title = "Note to self";
    ASSERT_EQ(member.send({{"cmd", "send_pm"}, {"recipients", seed::MemberName}, {"title", title}, {"message", "Oil the plane."}})
                  ["success"],
              true);
    std::vector<std::int64_t> ids = listed(member, -1, title);
    ASSERT_EQ(ids.size(), 1u);
    const std::string id = std::to_string(ids.front());
    EXPECT_EQ(member.send({{"cmd", "delete_pm"}, {"pm", id}})["success"], true);
    EXPECT_TRUE(listed(member, 0, title).empty());
    // The sent copy must survive the first delete, with its id unchanged, so that the same request
    // can remove it next.
    EXPECT_EQ(listed(member, -1, title), ids);
    EXPECT_EQ(member.send({{"cmd", "delete_pm"}, {"pm", id}})["success"], true);
    EXPECT_TRUE(listed(member, -1, title).empty());
    EXPECT_EQ(member.send({{"cmd", "delete_pm"}, {"pm", id}})["success"], false);
}

} // namespace
} // namespace zd::test
