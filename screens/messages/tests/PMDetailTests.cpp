// The message view against the demo forum: the message as a post row, its
// pictures, and the reply composer.
#include "screens/messages/PMDetailTableViewController.h"

#include "lattice/compose/LTMessageController.h"
#include "screens/messages/MessageListParts.h"
#include "screens/messages/PMTableViewController.h"
#include "core/codecs/JSONAdditions.h"
#include "screens/messages/tests/support/MessageScreenFixture.h"
#include "lattice/network/LTURLRequestQueue.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledText.h"
#include "platform/graphics/tests/support/Pixels.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/PostTableItemCell.h"

namespace zd::test {
namespace {

class PMDetailTest : public MessageScreenFixture {
protected:
    // The id of the demo member's message titled so, from its folder's list.
    std::string messageID(const std::string& title, int folder) {
        // Asks the forum's endpoint directly, without a screen, so that no test has to know an id
        // beforehand. It needs start() and logIn() to have run, since the list is that of the
        // current forum's member. A reply that is not JSON becomes a null value and ends in the
        // empty id.
        auto list = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        list->setPostValue("get_pms", "cmd");
        list->setPostValue(folder, "folderid");
        list->startSynchronous();
        Value reply = JSONValue(list->responseString().value_or("")).value_or(Value());
        // The first message with the title wins, so a title has to be unique within its folder for
        // a test to rely on it.
        for (const Value& pm : reply["data"]["pms"].array())
            if (pm["title"].stringValue() == title) return std::string(pm["id"].stringValue());
        return {};
    }

    Ref<PMDetailTableViewController> openMessage(const std::string& title, int folder) {
        // An unknown title gives no screen, which the test's own assertion then reports.
        std::string id = messageID(title, folder);
        if (id.empty()) return nullptr;
        return openAndSettle<PMDetailTableViewController>("zd://PMs/" + id + "?title=" + messages::escaped(title) + "&folderid=" +
                                                          std::to_string(folder));
    }

    Ref<LTMessageController> reply(PMDetailTableViewController& screen) {
        // The screen owns the way to its composer, so the result is null when pressing reply
        // opened none. Callers assert on it before they read a field.
        screen.replyPressed();
        driver->runUntilIdle();
        return screen.composer();
    }
};

TEST_F(PMDetailTest, AMessageIsOnePostRowWithItsPicturesForThePhotoViewer) {
    start("vb41", "1.4.9");
    logIn(demo_seed::MemberName);
    // Started before the screen opens, so that the opening falls within what is recorded. The
    // comparison below is with the whole list: one page view and no other.
    data().analyticsStart("ZA-1");
    auto screen = openMessage("Steam box plans", 0);
    ASSERT_TRUE(screen);
    EXPECT_EQ(services->pages, std::vector<std::string>{"/pm/" + screen->pmID()});
    EXPECT_EQ(screen->navigationItem()->title(), "Steam box plans");
    auto posts = rowsOf<PostTableItem>(*screen);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]->postPoster(), "juniper");
    EXPECT_TRUE(posts[0]->isPM());
    // The seed is part of the thumbnail notification's name, which the posts below build from the
    // screen's seed. Row and screen must hold the same one for a tap in the row to reach this
    // screen.
    EXPECT_EQ(posts[0]->seed(), screen->seed());
    ASSERT_EQ(screen->photoData().size(), 1u);
    EXPECT_EQ(screen->photoData()[0]["caption"].stringValue(), "juniper");
    EXPECT_NE(screen->photoData()[0]["imageThumbnail"].stringValue(), screen->photoData()[0]["image"].stringValue());
    ASSERT_TRUE(screen->navigationItem()->rightBarButtonItem());

    // A picture without an address opens nothing.
    for (const Value& nothing : {Value(), Value("")}) {
        // Both shapes of a missing address are tried, a null value and an empty string. In each
        // case the message itself has to stay the visible screen.
        NotificationCenter::defaultCenter().post(PostTableItem::thumbnailNotificationName(screen->seed()), nullptr, nothing);
        driver->runUntilIdle();
        EXPECT_EQ(navigator->visibleViewController(), screen);
    }

    // A tapped picture opens the photo viewer at that picture.
    const std::string picture(screen->photoData()[0]["image"].stringValue());
    // The address travels as the notification's value and comes out as the viewer's "default"
    // entry. The whole picture list goes along as "photos", here with its one picture.
    NotificationCenter::defaultCenter().post(PostTableItem::thumbnailNotificationName(screen->seed()), nullptr,
                                             Value(picture));
    driver->runUntilIdle();
    auto photos = cast<MessagesStandIn>(navigator->visibleViewController());
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->query["default"].stringValue(), picture);
    EXPECT_EQ(photos->query["photos"].size(), 1u);
}

// The first opening: the smiley's picture is not loaded when the message is
// first drawn (the loader holds it here). When it arrives the message is laid
// out again with it, drawn, and its row measured again, as on a second opening.
TEST_F(PMDetailTest, ASmileyThatArrivesAfterTheMessageIsDrawnShows) {
    start("vb41");
    logIn(demo_seed::MemberName);
    const RGBA8 smileyYellow{255, 204, 0, 255};
    const std::string id = messageID("Spare chisels", 0);
    ASSERT_FALSE(id.empty());
    // The message comes once the screen has appeared (which lets the loader
    // go); the loader is held from then on.
    DemoForum::Failure slow;
    // The id was looked up before this point on purpose: its request goes to the same forum and
    // could have used up the single slow answer meant for the message.
    slow.kind = DemoForum::FailureKind::Slow;
    slow.scope = DemoForum::FailureScope::Forum;
    slow.count = 1;
    slow.delayMs = 1000;
    forum->setFailure(slow);
    // Opened through the navigator and not with openAndSettle, because settling would run on past
    // the moment at which the loader has to be stopped.
    auto screen = cast<PMDetailTableViewController>(navigator->openURLAction(
        LTURLAction::actionWithURLPath("zd://PMs/" + id + "?title=Spare%20chisels&folderid=0")->applyAnimated(false)));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver->runUntil([&] { return screen->isVisible() && !screen->isAppearing(); }));
    // The message must still be under way here. Had it arrived already, its picture could have
    // been loaded before the loader is suspended, and the test would show nothing.
    ASSERT_TRUE(screen->requests()->isLoading());
    const Ref<LTURLRequestQueue>& loader = LTURLRequestQueue::mainQueue();
    loader->setSuspended(true);
    // Settling has to succeed with the loader still suspended: the message comes in and only its
    // picture is held back.
    ASSERT_TRUE(settle(*screen));
    auto posts = rowsOf<PostTableItem>(*screen);
    ASSERT_EQ(posts.size(), 1u);
    Ref<LTStyledImageNode> smiley;
    // Goes along the top-level nodes of the body and stops at the first image. It follows siblings
    // only, so an image nested inside another node would not be found.
    for (Ref<LTStyledNode> node = posts[0]->postBody()->rootNode(); node && !smiley; node = node->nextSibling())
        smiley = cast<LTStyledImageNode>(node);
    ASSERT_TRUE(smiley && smiley->URL().ends_with("smile.gif"));
    ASSERT_FALSE(smiley->image()) << "the picture waits for the loader";
    // A count taken without the picture, as a baseline, since other parts of the screen may hold a
    // similar yellow. With a baseline of 10, for example, the later screenshot needs at least 51
    // such pixels.
    const size_t yellowBefore = test::pixelsLike(*screenshot("pm-smiley-waiting.png"), smileyYellow, 60);
    // The height of the row while the picture is absent, kept for the comparison at the end.
    const CGFloat rowBefore = screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height;

    loader->setSuspended(false);
    // Waits on the same node that was found empty, so the picture has to arrive in the text
    // already laid out and not in a new copy of the message.
    ASSERT_TRUE(driver->runUntil([&] { return smiley->image() != nullptr; }));
    Ref<CGContext> drawn = screenshot("pm-smiley-arrived.png");
    EXPECT_GT(test::pixelsLike(*drawn, smileyYellow, 60), yellowBefore + 40) << "the smiley is drawn, not a gap";
    const CGFloat row = screen->tableView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height;
    // Compares the height the table uses with a fresh measurement of the same item. A table that
    // kept the height of its first layout would differ as soon as the picture makes its line
    // taller.
    EXPECT_EQ(row, PostTableItemCell::tableViewRowHeightForObject(*screen->tableView(), posts[0]))
        << "the row is measured with the picture";
    // Not strictly greater, because a picture that fits within its line leaves the height as it
    // was.
    EXPECT_GE(row, rowBefore);
}

TEST_F(PMDetailTest, TheReplyQuotesTheSenderAndSendsWithTheMessagesID) {
    start("vb41");
    logIn(demo_seed::MemberName);
    const std::string id = messageID("Spare chisels", 0);
    auto screen = openMessage("Spare chisels", 0);
    ASSERT_TRUE(screen);
    auto composer = reply(*screen);
    ASSERT_TRUE(composer);
    // Field 0 holds the recipients, filled in with the sender of the message being answered.
    EXPECT_EQ(composer->textForFieldAtIndex(0).value_or(""), "reeve");
    EXPECT_EQ(composer->subject().value_or(""), "Re: Spare chisels");
    const std::string body = composer->body();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The message's text beyond these words is left open.
    EXPECT_EQ(body.rfind("[QUOTE=reeve]I have two spare bench chisels", 0), 0u) << body;
    // The quote is closed and followed by an empty line, so that what is typed next stands below
    // it and outside the quote.
    EXPECT_TRUE(body.ends_with("[/QUOTE]\n\n")) << body;

    composer->send();
    settle(*screen);
    auto sent = requestsFor("send_pm");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["recipients"].stringValue(), "reeve");
    EXPECT_EQ(sent[0]["title"].stringValue(), "Re: Spare chisels");
    // The id of the answered message goes with the reply, which the title alone could not
    // identify.
    EXPECT_EQ(sent[0]["pmid"].stringValue(), id);
    // The screen lets go of its composer once the message is sent.
    EXPECT_FALSE(screen->composer());
}

TEST_F(PMDetailTest, AReplyFromTheSentFolderGoesToTheSenderAndARePrefixIsAddedAgain) {
    start("vb41");
    logIn(demo_seed::MemberName);
    // A message of the demo member to itself, already a reply.
    auto note = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
    // Sent straight to the endpoint with the fields the composer would fill. The logged-in member
    // is the sender, so logIn() has to come first. Sender and recipient are both "demo" here; the
    // next test uses messages where they differ.
    note->setPostValue("send_pm", "cmd");
    note->setPostValue("demo", "recipients");
    note->setPostValue("Re: Garage heating", "title");
    note->setPostValue("A note to myself.", "message");
    note->startSynchronous();

    auto screen = openMessage("Re: Garage heating", -1);
    ASSERT_TRUE(screen);
    auto composer = reply(*screen);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->textForFieldAtIndex(0).value_or(""), "demo");
    // The prefix is put before the title without looking for one already there, so "Re: Garage
    // heating" becomes "Re: Re: Garage heating".
    EXPECT_EQ(composer->subject().value_or(""), "Re: Re: Garage heating");
}

// Messages whose sender is not among their recipients: the reply goes to
// "username", never to "to_usernames".
TEST_F(PMDetailTest, ASentFolderReplyNamesTheSenderNotTheRecipients) {
    struct Case {
        const char* title;
        int listedIn;      // the folder whose list gives the message's id
        const char* from;  // its "username"
        const char* to;    // its "to_usernames"
    };
    // The second message is listed in the inbox but is opened below with folder -1 as well. Its
    // sender is not the logged-in member, so an answer that merely named the member would pass the
    // first case and fail this one.
    const Case cases[] = {
        {"Garage heating", -1, "demo", "juniper, quill"},
        {"Steam box plans", 0, "juniper", "demo"},
    };
    start("vb41");
    logIn(demo_seed::MemberName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string id = messageID(c.title, c.listedIn);
        ASSERT_FALSE(id.empty());
        auto screen = openAndSettle<PMDetailTableViewController>("zd://PMs/" + id + "?title=" + messages::escaped(c.title) +
                                                                 "&folderid=-1");
        ASSERT_TRUE(screen);
        // These three checks secure the ground for the case: the screen takes itself to be in the
        // sent folder, and the sender and recipients really differ.
        ASSERT_EQ(screen->folderID(), -1);
        ASSERT_EQ(screen->pmData()["username"].stringValue(), c.from);
        ASSERT_EQ(screen->pmData()["to_usernames"].stringValue(), c.to);
        auto composer = reply(*screen);
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->textForFieldAtIndex(0).value_or(""), c.from);
        // The composer is put away before the next case opens another message.
        composer->cancel(false);
        driver->runUntilIdle();
    }
}

TEST_F(PMDetailTest, ASentMessageShowsItsRecipients) {
    start("vb41");
    logIn(demo_seed::MemberName);
    auto screen = openMessage("Garage heating", -1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->folderID(), -1);
    // The names come from the message's recipients, in the order and with the commas the forum
    // sent. The view tree is printed if the line is not on the screen.
    ASSERT_TRUE(driver->findView("Originally sent to: juniper, quill")) << driver->viewTree();
    screenshot("pm-sent-message.png");
}

// A message shows the date the forum wrote for people, and none where it
// sent a number of seconds, as a post does.
TEST_F(PMDetailTest, AMessageShowsNoDateWhereTheForumSentANumber) {
    start("vb41");
    // The route below reads this string by reference, so each case changes the answer by assigning
    // to it. It is declared before the server and therefore outlives it.
    std::string written;
    test::TestHTTPServer site;
    site.route("/zendrel/request.php", [&written](const test::RecordedRequest&) {
        // The value is set into the JSON as it stands, without added quotes. A case thus decides
        // the type itself: 1734000000 arrives as a number, while the same digits inside quotes
        // arrive as a string.
        return test::Reply::text(R"({"success":true,"data":{"id":7,"title":"Hello","text":"Hi","username":"ann",)"
                                 R"("pm_timestamp":)" + written + "}}",
                                 "application/json");
    });
    // From here on the current forum is this small server and not the demo forum, so the screens
    // opened below get the answer written above.
    makeDemoForumCurrent(data(), site.url(""));
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {{"1734000000", ""}, {R"("1734000000")", ""}, {R"("Today, 14:05")", "Today, 14:05"}};
    // Digits count as a number whether or not they were quoted, so the first two cases show an
    // empty date. "Today, 14:05" is passed on unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        written = c.written;
        auto screen = openAndSettle<PMDetailTableViewController>("zd://PMs/7?title=Hello&folderid=0");
        ASSERT_TRUE(screen);
        auto posts = rowsOf<PostTableItem>(*screen);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0]->postDate(), c.shown);
        // All cases share one URL, so the message is left before the next case opens it with a new
        // answer.
        open("zd://home");
    }
}

} // namespace
} // namespace zd::test
