// Moderation on the demo forum is applied as a forum applies it, so that a
// person trying the program sees the result: deleted posts and threads go
// (with their polls, votes and subscriptions) and the counts follow, a
// spam clean-up takes the spammers' other posts and bans them, a closed
// thread takes replies from moderators only, sticking moves a thread among
// the stickies, and a banned member is signed out and cannot sign in.
#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/tests/support/AddonSession.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zd::test {
namespace {

using json = nlohmann::json;
namespace seed = demo_seed;

// Sends moderation commands to a running demo forum and reads the outcome back through its
// ordinary commands, so a deletion counts only when thread, forum list and counts agree. The
// fixture gives each test its own forum and a logged-in moderator; nothing a test deletes or bans
// reaches the next one. The usual path is to read the state with postIDs() or listed(), act, then
// read again and compare. Tests about a particular site open their own sessions there, as a login
// holds for one site.
class ModerationCommandsTest : public ::testing::Test {
protected:
    // The order matters: port() is read after start() has succeeded, and the moderator's session
    // needs that port. A fatal failure here makes gtest skip the test body, so tests may use both
    // members unchecked.
    void SetUp() override {
        forum_ = std::make_unique<ProcessDemoForum>("moderation-commands");
        ASSERT_FALSE(forum_->start(0));
        moderator_.emplace(forum_->port());
        ASSERT_EQ(moderator_->login(seed::ModeratorName)["success"], true);
    }

    // Adds the command name to a copy, so callers pass just the action's own fields. They must not
    // pass a cmd themselves: Params is a multimap, and emplace would add a second one instead of
    // replacing it.
    json moderate(const httplib::Params& fields) {
        httplib::Params all = fields;
        all.emplace("cmd", "moderation");
        return moderator_->send(all);
    }

    // The thread's post ids in order; empty when the forum no longer has it.
    static std::vector<std::int64_t> postIDs(AddonSession& session, std::int64_t threadID) {
        // The large perpage is there to get the whole thread on one page. Were a thread longer
        // than the page, the total_posts check below would fail instead of letting a partial list
        // pass for the full one.
        json reply = session.send({{"cmd", "get_thread"}, {"threadid", std::to_string(threadID)}, {"perpage", "1000"}});
        std::vector<std::int64_t> ids;
        if (reply["success"] != true) return ids;
        for (const json& post : reply["data"]["posts"]) ids.push_back(post["post_id"].get<std::int64_t>());
        // The forum's own count must match the posts it sent, so each call also tests the count.
        // It is an EXPECT because ASSERT returns without a value, which a function returning a
        // vector cannot do.
        EXPECT_EQ(reply["data"]["total_posts"].get<size_t>(), ids.size());
        return ids;
    }

    struct Listed {
        std::int64_t replies = 0;
        bool sticky = false;
    };
    // The forum's thread rows by id, with their reply counts.
    static std::map<std::int64_t, Listed> listed(AddonSession& session, std::int64_t forumID) {
        // As in postIDs(), one large page stands for the whole forum. A reply without
        // total_threads makes the get below throw, so a refused forum fails the test rather than
        // looking empty.
        json reply = session.send({{"cmd", "get_forum"}, {"forumid", std::to_string(forumID)}, {"perpage", "1000"}});
        std::map<std::int64_t, Listed> rows;
        // Both lists end up in one map, and the key a row came from decides its sticky flag. A
        // thread in both lists would be kept as sticky, since that list is read second.
        for (const char* key : {"threads", "threads_sticky"})
            for (const json& row : reply["data"][key])
                rows[row["thread_id"].get<std::int64_t>()] = {row["total_posts"].get<std::int64_t>(),
                                                              std::string(key) == "threads_sticky"};
        // total_threads leaves the stickies out: with 12 rows of which 2 are sticky it must be 10.
        // Since this runs on each call, a thread that is stuck or deleted must change the total as
        // well as the lists.
        EXPECT_EQ(reply["data"]["total_threads"].get<size_t>(),
                  std::count_if(rows.begin(), rows.end(), [](const auto& row) { return !row.second.sticky; }));
        return rows;
    }

    std::unique_ptr<ProcessDemoForum> forum_;
    // Optional because a session cannot be built before the forum has a port. It is declared after
    // forum_, so it is destroyed first, while the forum still exists.
    std::optional<AddonSession> moderator_;
};

constexpr std::int64_t Thread = seed::LongThreadID;
constexpr std::int64_t Forum = seed::WoodworkingForumID;

TEST_F(ModerationCommandsTest, DeletedPostsGoAndTheCountsFollow) {
    struct Case {
        const char* action;
        const char* deleteType; // nullptr: the thread screen's own action, without one
    };
    // The cases run one after another on the same thread, each taking two more posts. With more
    // than three needed at the start of each pass, the thread must begin with at least eight: 8,
    // then 6, then 4.
    const Case cases[] = {{"dodeleteposts", "1"}, {"dodeleteposts", "2"}, {"deleteposts", nullptr}};
    AddonSession reader(forum_->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + (c.deleteType ? c.deleteType : ""));
        // Read afresh in each pass, because the pass before has already removed posts. The
        // positions 1 and 2 chosen below therefore name different posts each time.
        std::vector<std::int64_t> before = postIDs(reader, Thread);
        ASSERT_GT(before.size(), 3u);
        const std::int64_t replies = listed(reader, Forum).at(Thread).replies;
        // The opening post at position 0 is left alone, so this stays a deletion of posts within a
        // thread that survives. The ids go as one comma-separated field.
        const std::string chosen = std::to_string(before[1]) + "," + std::to_string(before[2]);
        httplib::Params fields{{"do", c.action}, {"threadid", std::to_string(Thread)}, {"postids", chosen}};
        // The field is left out altogether for the null case; building a string from a null
        // pointer would be undefined.
        if (c.deleteType) fields.emplace("deletetype", c.deleteType);
        json done = moderate(fields);
        ASSERT_EQ(done["success"], true) << done;

        std::vector<std::int64_t> after = postIDs(reader, Thread);
        std::vector<std::int64_t> expected = before;
        // The end of the range is exclusive, so positions 1 and 2 go: ids 10, 11, 12, 13 become
        // 10, 13. Comparing whole lists also shows that the other posts kept their order.
        expected.erase(expected.begin() + 1, expected.begin() + 3);
        EXPECT_EQ(after, expected);
        EXPECT_EQ(listed(reader, Forum).at(Thread).replies, replies - 2);
        // A deleted post must also be out of reach when asked for by its own id, not merely
        // missing from the thread's pages.
        EXPECT_EQ(reader.send({{"cmd", "get_post"}, {"postid", std::to_string(before[1])}})["success"], false);
    }
}

TEST_F(ModerationCommandsTest, AThreadGoesWhenDeletedOrWhenItsLastPostIs) {
    AddonSession member(forum_->port());
    ASSERT_EQ(member.login()["success"], true);
    // A thread with a poll, votes and a subscriber goes whole.
    const std::int64_t pollForum = member.send({{"cmd", "get_thread"}, {"threadid", std::to_string(seed::PollThreadID)}})
                                       ["data"]["posts"][0]["forum_id"].get<std::int64_t>();
    // The subscription is made before the deletion, so that there is one for the deletion to
    // remove when the subscription list is read further down.
    ASSERT_EQ(member.send({{"cmd", "subscribe_thread"}, {"threadid", std::to_string(seed::PollThreadID)}})["success"], true);
    // Proves the thread is listed to begin with; without this, its absence after the deletion
    // would show nothing. The forum's id had to be fetched by now too, since get_thread fails once
    // the thread is gone.
    ASSERT_TRUE(listed(member, pollForum).contains(seed::PollThreadID));
    // The keys are pointers, so the map orders them by address and not by text. The two deletions
    // may run in either order and must not depend on each other.
    const std::map<const char*, httplib::Params> deletions = {
        {"dodeletethread", {{"do", "dodeletethread"}, {"threadid", std::to_string(seed::PollThreadID)}, {"deletetype", "1"}}},
        {"deletethread", {{"do", "deletethread"}, {"threadid", std::to_string(seed::MemberThreadID)}}},
    };
    for (const auto& [name, fields] : deletions) {
        SCOPED_TRACE(name);
        json done = moderate(fields);
        ASSERT_EQ(done["success"], true) << done;
    }
    // The casts give the braced list a single element type, whatever types the seed constants
    // have.
    for (std::int64_t thread : {std::int64_t(seed::PollThreadID), std::int64_t(seed::MemberThreadID)}) {
        json gone = member.send({{"cmd", "get_thread"}, {"threadid", std::to_string(thread)}});
        EXPECT_EQ(gone["success"], false) << thread;
    }
    EXPECT_FALSE(listed(member, pollForum).contains(seed::PollThreadID));
    EXPECT_EQ(member.send({{"cmd", "get_poll"}, {"threadid", std::to_string(seed::PollThreadID)}})["success"], false);
    const json subscriptions = member.send({{"cmd", "get_subscriptions"}});
    for (const json& row : subscriptions["data"]["threads"]) EXPECT_NE(row["thread_id"], seed::PollThreadID);

    // Deleting every post of a thread takes the thread too.
    std::vector<std::int64_t> posts = postIDs(member, Thread);
    std::string all;
    // Puts a comma before each id except the first, so 5, 6 and 7 become "5,6,7".
    for (std::int64_t id : posts) all += (all.empty() ? "" : ",") + std::to_string(id);
    // No threadid is sent: the forum has to find the thread from the posts and notice that none
    // are left in it.
    ASSERT_EQ(moderate({{"do", "dodeleteposts"}, {"postids", all}, {"deletetype", "2"}})["success"], true);
    EXPECT_TRUE(postIDs(member, Thread).empty());
    EXPECT_FALSE(listed(member, Forum).contains(Thread));
}

TEST_F(ModerationCommandsTest, ASpamCleanUpTakesTheSpammersOtherPostsAndBansThem) {
    // The spammer's session is opened before the ban and kept, so that the test can later see it
    // end. The reader is a separate guest whose view the ban does not touch.
    AddonSession spammer(forum_->port()), reader(forum_->port());
    ASSERT_EQ(spammer.login("tomasz")["success"], true);
    json thread = reader.send({{"cmd", "get_thread"}, {"threadid", std::to_string(Thread)}, {"perpage", "1000"}});
    std::vector<std::int64_t> theirs;
    for (const json& post : thread["data"]["posts"])
        if (post["username"] == "tomasz") theirs.push_back(post["post_id"].get<std::int64_t>());
    // One post is named in the command, so at least one more is needed for deleteother to have
    // something to take.
    ASSERT_GT(theirs.size(), 1u);
    std::string spammerID;
    for (const json& post : thread["data"]["posts"])
        if (post["username"] == "tomasz") spammerID = std::to_string(post["userid"].get<std::int64_t>());

    // Only the first of the spammer's posts is named. The others must go through deleteother
    // together with userids, and the same ids tell banusers whom to ban.
    json done = moderate({{"do", "dodeletespam"}, {"type", "post"}, {"postids", std::to_string(theirs.front())},
                          {"deletetype", "1"}, {"deleteother", "1"}, {"userids", spammerID}, {"banusers", "1"},
                          {"period", "D_7"}, {"reason", "Spam links"}});
    ASSERT_EQ(done["success"], true) << done;
    json after = reader.send({{"cmd", "get_thread"}, {"threadid", std::to_string(Thread)}, {"perpage", "1000"}});
    for (const json& post : after["data"]["posts"]) EXPECT_NE(post["username"], "tomasz");
    // The total must fall by exactly the spammer's posts: 40 posts with 3 of theirs leave 37.
    // Together with the name check above, this shows that nobody else's post went along.
    EXPECT_EQ(after["data"]["total_posts"].get<size_t>(), thread["data"]["total_posts"].get<size_t>() - theirs.size());

    json signedOut = spammer.send({{"cmd", "get_pms"}});
    EXPECT_EQ(signedOut["message"], "You must be logged in to use private messages.") << "the session ended";
    // A new session is used so that the refusal comes from the login itself and not from the state
    // of the old, ended session. The message repeats the reason given with the ban.
    json refused = AddonSession(forum_->port()).login("tomasz");
    EXPECT_EQ(refused["success"], false);
    EXPECT_EQ(refused["message"], "You have been banned from this forum for the following reason: Spam links");
}

TEST_F(ModerationCommandsTest, ABanSignsTheMemberOutOfThatSiteOnly) {
    // The same member is logged in on two sites of one forum process. The ban is sent on the
    // first, and the second session must outlive it.
    AddonSession banned(forum_->port()), elsewhere(forum_->port(), "lathe-and-loom");
    json login = banned.login("reeve");
    ASSERT_EQ(login["success"], true);
    ASSERT_EQ(elsewhere.login("reeve")["success"], true);
    const std::string reeve = std::to_string(login["data"]["userid"].get<std::int64_t>());
    json done = moderator_->send({{"cmd", "ban_user"}, {"userid", reeve}, {"period", "PERMANENT"}, {"reason", ""}});
    ASSERT_EQ(done["success"], true) << done;
    EXPECT_EQ(banned.send({{"cmd", "get_pms"}})["success"], false);
    EXPECT_EQ(AddonSession(forum_->port()).login("reeve")["message"], "You have been banned from this forum.");
    EXPECT_EQ(elsewhere.send({{"cmd", "get_pms"}})["success"], true);

    // Staff stay.
    const std::string odette = std::to_string(AddonSession(forum_->port()).login("odette")["data"]["userid"].get<std::int64_t>());
    json staff = moderator_->send({{"cmd", "ban_user"}, {"userid", odette}, {"period", "D_1"}});
    EXPECT_EQ(staff["message"], "You may not ban a member of staff.");
}

// A thread state's two actions on a site (vBulletin toggles with one).
struct Toggle {
    const char* site;
    // The first action sent; it must bring the state about. The second must undo it, so a toggling
    // site names the same action twice and the second sending has to reverse the first.
    const char* on;
    const char* off;
};

TEST_F(ModerationCommandsTest, AClosedThreadTakesRepliesFromModeratorsOnly) {
    const Toggle cases[] = {{"", "openclosethread", "openclosethread"}, {"lathe-and-loom", "lock", "unlock"}};
    for (const Toggle& c : cases) {
        SCOPED_TRACE(c.on);
        AddonSession member(forum_->port(), c.site), moderator(forum_->port(), c.site);
        ASSERT_EQ(member.login()["success"], true);
        ASSERT_EQ(moderator.login(seed::ModeratorName)["success"], true);
        const std::string thread = std::to_string(Thread);
        // Asks what the thread view tells this session. A reply without canpost compares as null
        // against true, so it counts as not allowed.
        auto canPost = [&](AddonSession& session) {
            return session.send({{"cmd", "get_thread"}, {"threadid", thread}})["data"]["canpost"] == true;
        };
        auto reply = [&](AddonSession& session) {
            return session.send({{"cmd", "post_reply"}, {"threadid", thread}, {"message", "Me too."}});
        };
        // The thread must start open, or a toggling action would open it rather than close it and
        // the checks below would be reversed.
        ASSERT_TRUE(canPost(member));
        ASSERT_EQ(moderator.send({{"cmd", "moderation"}, {"do", c.on}, {"threadid", thread}})["success"], true);
        EXPECT_FALSE(canPost(member));
        EXPECT_TRUE(canPost(moderator));
        // The flag only tells the app what to offer. Sending the reply anyway shows that the forum
        // itself refuses it, while the moderator's reply goes through in the same closed thread.
        json refused = reply(member);
        EXPECT_EQ(refused["success"], false);
        EXPECT_EQ(refused["message"], "This thread is closed: only moderators may reply.");
        EXPECT_EQ(reply(moderator)["success"], true);
        ASSERT_EQ(moderator.send({{"cmd", "moderation"}, {"do", c.off}, {"threadid", thread}})["success"], true);
        EXPECT_TRUE(canPost(member));
        EXPECT_EQ(reply(member)["success"], true);
    }
}

TEST_F(ModerationCommandsTest, StickingMovesTheThreadAmongTheStickies) {
    const Toggle cases[] = {{"", "stick", "stick"}, {"lathe-and-loom", "stick", "unstick"}};
    for (const Toggle& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.off);
        AddonSession reader(forum_->port(), c.site), moderator(forum_->port(), c.site);
        ASSERT_EQ(moderator.login(seed::ModeratorName)["success"], true);
        // at() throws if the thread is not listed, so this checks both that it is there and that
        // it starts among the ordinary threads. A toggling action needs that starting point.
        ASSERT_FALSE(listed(reader, Forum).at(Thread).sticky);
        ASSERT_EQ(moderator.send({{"cmd", "moderation"}, {"do", c.on}, {"threadid", std::to_string(Thread)}})["success"], true);
        EXPECT_TRUE(listed(reader, Forum).at(Thread).sticky);
        ASSERT_EQ(moderator.send({{"cmd", "moderation"}, {"do", c.off}, {"threadid", std::to_string(Thread)}})["success"], true);
        EXPECT_FALSE(listed(reader, Forum).at(Thread).sticky);
    }
}

TEST_F(ModerationCommandsTest, UndeletingRestoresPostsShownAsDeleted) {
    // The fixture's moderator is logged in on another site, so this test needs a moderator session
    // on the site that shows deleted posts.
    AddonSession moderator(forum_->port(), seed::NewestAddonSiteKey);
    ASSERT_EQ(moderator.login(seed::ModeratorName)["success"], true);
    auto deleted = [&] {
        std::vector<std::int64_t> ids;
        json thread = moderator.send({{"cmd", "get_thread"}, {"threadid", std::to_string(Thread)}, {"perpage", "1000"}});
        // Posts that are not deleted may lack the key, so value() with a default is used in place
        // of a plain lookup.
        for (const json& post : thread["data"]["posts"])
            if (post.value("deleted", false)) ids.push_back(post["post_id"].get<std::int64_t>());
        return ids;
    };
    std::vector<std::int64_t> before = deleted();
    ASSERT_EQ(before.size(), 2u);
    json done = moderator.send({{"cmd", "moderation"}, {"do", "undeleteposts"}, {"threadid", std::to_string(Thread)},
                                {"postids", std::to_string(before.front())}});
    ASSERT_EQ(done["success"], true) << done;
    // Just the post asked for comes back: of the deleted ids {a, b}, undeleting a must leave {b}.
    // An undelete that restored the whole thread would fail here.
    EXPECT_EQ(deleted(), std::vector<std::int64_t>{before.back()});
}

} // namespace
} // namespace zd::test
