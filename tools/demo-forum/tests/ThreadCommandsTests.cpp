// The thread view's commands of the demo forum over HTTP: articles and
// their comment pages, votes on the voting site, the newest add-on's post
// keys and the house ad pages.
#include "tools/demo-forum/DemoForumSeed.h"
#include "tools/demo-forum/tests/support/AddonSession.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace zd::test {
namespace {

using json = nlohmann::json;
namespace seed = demo_seed;

// Asks for articles, threads, votes and ad pages as the app does and checks which keys the replies
// carry on which site. One forum process serves all the tests, so a vote cast in one stays. Most
// tests open sessions on the sites they need and compare a site that has a feature with the root
// site, which must leave its keys out.
class ThreadCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        forum_ = new ProcessDemoForum("thread-commands");
        ASSERT_FALSE(forum_->start(0));
    }
    static void TearDownTestSuite() { delete forum_; }

    // One session (its cookie kept) on the root site or a directory site.
    struct Session : AddonSession {
        // Takes its port from the suite's forum, so a session can be made only once SetUpTestSuite
        // has run.
        explicit Session(std::string site = "") : AddonSession(forum_->port(), std::move(site)) {}
    };

    static ProcessDemoForum* forum_;
};

ProcessDemoForum* ThreadCommandsTest::forum_ = nullptr;

TEST_F(ThreadCommandsTest, ArticlesPageTheirCommentsBehindTheArticle) {
    Session guest;
    json empty = guest.send({{"cmd", "get_cms_article"}, {"articleid", std::to_string(seed::ArticleID)}, {"page", "0"}});
    ASSERT_EQ(empty["success"], true) << empty;
    // The total counts comments and not the article: here it is 0 while the posts array still
    // holds one entry.
    EXPECT_EQ(empty["data"]["total_posts"], 0);
    EXPECT_EQ(empty["data"]["page"], 1) << "page 0 is the first";
    EXPECT_EQ(empty["data"]["posts"].size(), 1u) << "the article itself";
    EXPECT_EQ(empty["data"]["threadid"], seed::ArticleThreadID);
    EXPECT_FALSE(empty["data"]["posts"][0].contains("video"));

    auto page = [&](int number) {
        return guest.send({{"cmd", "get_cms_article"}, {"articleid", std::to_string(seed::VideoArticleID)},
                           {"perpage", "3"}, {"page", std::to_string(number)}})["data"];
    };
    // With three comments to a page, the article comes on top of the first page's three, making
    // four entries. It is not repeated on the second page, which holds the one comment left.
    json first = page(1), second = page(2);
    EXPECT_EQ(first["total_posts"], seed::VideoArticleComments);
    ASSERT_EQ(first["posts"].size(), 4u) << "the article and three comments";
    // The size placeholders arrive unfilled: the video tag is sent as a format string, and the
    // receiver has to put the width and height in.
    EXPECT_NE(first["posts"][0]["video"].get<std::string>().find("<video width=\"%.0f\" height=\"%d\""), std::string::npos);
    ASSERT_EQ(second["posts"].size(), 1u);
    EXPECT_FALSE(second["posts"][0].contains("video"));
    EXPECT_EQ(second["page"], 2);

    EXPECT_EQ(guest.send({{"cmd", "get_cms_article"}, {"articleid", "99"}})["success"], false);
}

TEST_F(ThreadCommandsTest, MembersVoteOnceOnTheVotingSiteOnly) {
    std::string thread = std::to_string(seed::LongThreadID);
    Session guest(seed::VotingSiteKey);
    json seen = guest.send({{"cmd", "get_thread"}, {"threadid", thread}});
    EXPECT_EQ(seen["data"]["show_diggs"], true);
    // The seed's three votes are the base for the checks below. The guest's refused vote must not
    // add to them, or the member's vote would give 5 instead of 4.
    EXPECT_EQ(seen["data"]["digg_count"], 3);
    EXPECT_EQ(seen["data"]["has_digged"], false);
    EXPECT_EQ(guest.send({{"cmd", "digg_topic"}, {"threadid", thread}})["success"], false) << "guests cannot vote";

    Session member(seed::VotingSiteKey);
    member.login();
    // The first pass takes the count from 3 to 4 and the second must leave it at 4. The repeat is
    // answered with the count as before, so a double tap does no harm.
    for (int vote = 0; vote < 2; ++vote) {
        json reply = member.send({{"cmd", "digg_topic"}, {"threadid", thread}});
        EXPECT_EQ(reply["data"]["diggs"], 4) << "a second vote counts once";
    }
    EXPECT_EQ(member.send({{"cmd", "get_thread"}, {"threadid", thread}})["data"]["has_digged"], true);

    Session root;
    // Logging in here makes sure that the vote below is refused because the site has no voting,
    // and not because the session is a guest's.
    root.login();
    EXPECT_FALSE(root.send({{"cmd", "get_thread"}, {"threadid", thread}})["data"].contains("show_diggs"));
    EXPECT_EQ(root.send({{"cmd", "digg_topic"}, {"threadid", thread}})["success"], false);
}

TEST_F(ThreadCommandsTest, TheNewestAddonTellsOfDeletionsLikesAndPictures) {
    Session member(seed::NewestAddonSiteKey);
    member.login();
    json posts = member.send({{"cmd", "get_thread"}, {"threadid", std::to_string(seed::LongThreadID)},
                              {"perpage", "15"}, {"page", "1"}})["data"]["posts"];
    // Must come before the lookups by position, which reach as far as index 4.
    ASSERT_GE(posts.size(), 5u);
    EXPECT_EQ(posts[2]["deleted"], true);
    EXPECT_EQ(posts[2]["del_reason"], "Off topic");
    EXPECT_EQ(posts[4]["deleted"], true);
    // A deletion without a reason leaves the key out rather than sending it empty, so a reader has
    // to check that it is there.
    EXPECT_FALSE(posts[4].contains("del_reason"));
    EXPECT_FALSE(posts[0].contains("deleted"));
    EXPECT_NE(posts[0]["likestext"].get<std::string>().find("2 others"), std::string::npos) << posts[0]["likestext"];
    EXPECT_EQ(posts[1]["likes"], true);
    for (const json& post : posts) {
        // Checked for each post on the page, so both outcomes follow from the author's name: the
        // member's own posts must say false and the others true.
        EXPECT_EQ(post["canlike"], post["username"] != seed::MemberName) << "never one's own post";
        // The two arrays run in parallel, one entry for each picture. The loop then expects a
        // "tmb" at indexes 0, 2, 4 and none at 1, 3, so that both kinds of entry occur.
        ASSERT_EQ(post["zd_images"].size(), post["images"].size());
        for (size_t i = 0; i < post["zd_images"].size(); ++i)
            EXPECT_EQ(post["zd_images"][i].contains("tmb"), i % 2 == 0);
    }

    Session root;
    // The same thread read on the root site must lack these keys, even for the post that the
    // newest add-on reports as deleted.
    json plain = root.send({{"cmd", "get_thread"}, {"threadid", std::to_string(seed::LongThreadID)}})["data"]["posts"];
    EXPECT_FALSE(plain[2].contains("deleted"));
    EXPECT_FALSE(plain[0].contains("zd_images"));
}

TEST_F(ThreadCommandsTest, HouseAdsAnswerForTheirTwoPlaces) {
    httplib::Client client("127.0.0.1", forum_->port());
    for (const char* place : {"tt", "tb"}) {
        auto page = client.Get((std::string("/zendrel/ad.php?p=") + place).c_str());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find("<a "), std::string::npos);
    }
    // The ad page must also answer below a site's own path, not just at the root.
    auto site = client.Get((std::string("/sites/") + seed::NewestAddonSiteKey + "/zendrel/ad.php?p=tb").c_str());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->status, 200);
    // A place other than the two known ones gets a 404 rather than an ad for some default place.
    auto other = client.Get("/zendrel/ad.php?p=zz");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST_F(ThreadCommandsTest, TheLongThreadHasFiveHundredVariedPosts) {
    Session guest;
    // Only the first fifty posts are fetched. The total still covers the whole thread, while the
    // counts of pictures and quotes below are for this page alone.
    json data = guest.send({{"cmd", "get_thread"}, {"threadid", std::to_string(seed::BenchThreadID)},
                            {"perpage", "50"}, {"page", "1"}})["data"];
    EXPECT_EQ(data["total_posts"], seed::BenchThreadPosts);
    size_t withImages = 0, withQuotes = 0;
    for (const json& post : data["posts"]) {
        // The comparison's true or false is added as 1 or 0, so each post counts once however many
        // pictures it has; the quotes are counted in the same way.
        withImages += !post["images"].empty();
        withQuotes += post["text"].get<std::string>().find("quoted0") != std::string::npos;
    }
    EXPECT_GT(withImages, 3u);
    EXPECT_GT(withQuotes, 3u);
}

} // namespace
} // namespace zd::test
