// The thread screen's actions against the demo forum: the thread sheet for
// each reader and kind of thread, the fields each post type sends on each
// engine, a multi-quote that skips a deleted post, subscribing per engine,
// deleting a post from the edit composer, a dropped reply that is never
// sent again by itself, a refused edit, who liked a post, and a thread
// that scrolls to its last row after a composer that had the keys.
#include "lattice/navigator/LTViewAdditions.h"
#include "lattice/views/LTContentLinks.h"
#include "lattice/views/TextAlertView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/tests/support/Pixels.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableView.h"
#include "screens/compose/ZDMessageAdvancedController.h"
#include "screens/compose/ZDMessageController.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <algorithm>
#include <vector>

namespace zd::test {
namespace {

namespace seed = demo_seed;

// The tests open a thread, work the screen through its sheet and alerts or by calling its
// handlers, and then read the forum's log to see what was really sent. The helpers below are those
// steps.
class ThreadActionTest : public ThreadScreenFixture {
protected:
    void SetUp() override {
        ThreadScreenFixture::SetUp();
        setPreference("ZD_JUMP_TO_WHERE", 2);
    }

    Ref<ThreadTableViewController> openLongThread() {
        return openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=Steam");
    }

    // Stands in for a button in a post's cell: the handlers learn from its tag which post is
    // meant. Callers pass the bare pointer of the temporary, so the button is kept alive by it
    // just until the end of that statement.
    static Ref<UIButton> button(std::int64_t postID) {
        auto sender = UIButton::buttonWithType(UIButtonTypeCustom);
        sender->setTag(static_cast<long>(postID));
        return sender;
    }
    // The index counts the posts of the loaded page from 0, deleted ones included. It is not
    // checked, so the page must have that many posts.
    static std::int64_t postID(const ThreadTableViewController& screen, size_t index) {
        return screen.threadData().array()[index]["post_id"].integerValue();
    }

    // Reads the newest sheet, the last in the list, from top to bottom. Without a sheet it gives
    // an empty list, which then fails the caller's comparison instead of crashing.
    std::vector<std::string> sheetButtons() {
        std::vector<std::string> titles;
        auto sheets = UIActionSheet::visibleActionSheets();
        if (sheets.empty()) return titles;
        for (long i = 0; i < sheets.back()->numberOfButtons(); ++i) titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }
    // A failed assertion here is recorded but ends only this helper, not the test that called it.
    void pressSheet(const std::string& title) {
        ASSERT_TRUE(driver->pressSheetButton(title)) << title;
        driver->runUntilIdle();
    }
    // The text of the open alerts is added to the failure, since an unexpected alert is the likely
    // reason for a missing button.
    void pressAlert(const std::string& title) {
        ASSERT_TRUE(driver->pressAlertButton(title)) << title << " in " << alertMessages();
        driver->runUntilIdle();
    }

    // Writes into the open composer and sends; waits for the reply.
    void send(ThreadTableViewController& screen, const std::string& text) {
        const Ref<ZDMessageController>& composer = screen.messageController();
        ASSERT_TRUE(composer);
        // This replaces the whole body, including a quote the composer opened with. A test that
        // wants to keep the quote passes it in again in front of its own text.
        composer->setBody(text);
        composer->doSend();
        settle(screen);
    }

    // The add-on requests of a command, oldest first.
    std::vector<Value> sent(const std::string& command) const {
        // The log covers the whole test, not one case. Callers therefore take the last entry or
        // compare the count with one taken earlier.
        std::vector<Value> found;
        for (const Value& request : forum->requests())
            if (request["cmd"].stringValue() == command) found.push_back(request);
        return found;
    }

    static std::string field(const Value& request, std::string_view key) { return request[key].stringValue(); }
    // Reading a missing field gives an empty string, so only this tells a field that was sent
    // empty, such as the attachmentids of a phpBB reply, from one that was not sent.
    static bool has(const Value& request, std::string_view key) { return request.dictionary().contains(key); }
};

// Each case opens one kind of thread, brings up the sheet and compares the full list of titles in
// order. Cancel must then put the navigation bar back as it was.
TEST_F(ThreadActionTest, TheThreadSheetOffersWhatTheReaderMayDo) {
    struct Case {
        const char* what;
        bool member;
        std::string URL;
        bool tick;
        std::vector<std::string> first; // the entries before "Refresh Page"
    };
    const std::string thread = std::to_string(seed::LongThreadID);
    // The entry in braces stands for the subscription line, whose wording is known only once the
    // thread has loaded. The guest has to come first, because the later cases log in and nothing
    // logs out again.
    const Case cases[] = {
        {"a guest", false, "zd://threadTableView/" + thread, false, {}},
        {"a member", true, "zd://threadTableView/" + thread, false, {"Reply to Thread", "{subscription}"}},
        {"a member with ticked posts", true, "zd://threadTableView/" + thread, true,
         {"Multi-Quote Reply", "{subscription}"}},
        {"an article", true, "zd://threadTableView/" + std::to_string(seed::VideoArticleID) + "?cms=1", false,
         {"Reply to Article"}},
        {"a conversation", true, "zd://threadTableView/1?conversation=true", false, {"Reply to Conversation"}},
    };
    bool pictured = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.member && !data().loggedIn()) logIn();
        auto screen = openThread(c.URL);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->navigationItem()->rightBarButtonItem()) << "the action button";
        // One ticked post is enough to turn the plain reply into the multi-quote.
        if (c.tick) screen->queueThreadSelected(postID(*screen, 0), true);
        screen->multiButtonPressed();
        driver->runUntilIdle();
        std::vector<std::string> expected = c.first;
        // The wording follows what the forum said about this thread, so the test does not depend
        // on how the subscription stood before.
        for (std::string& entry : expected)
            if (entry == "{subscription}") entry = screen->isSubscribed() ? "Unsubscribe from Thread" : "Subscribe to Thread";
        expected.push_back("Refresh Page");
        // The menu needs both rights and an ordinary forum thread, so articles and conversations
        // never show it. For a guest without rights the sheet comes to "Refresh Page", "Home" and
        // "Cancel".
        if (screen->moderationRights() != 0 && screen->threadType() == ThreadTableViewController::ForumThread)
            expected.push_back("Moderation Menu");
        expected.insert(expected.end(), {"Home", "Cancel"});
        EXPECT_EQ(sheetButtons(), expected);
        EXPECT_TRUE(screen->navigationItem()->hidesBackButton()) << "no way back while the sheet is up";
        EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
        if (c.tick && !pictured) {
            EXPECT_TRUE(driver->savePNG(test::picturePath("thread-sheet.png")));
            pictured = true;
        }
        // Cancel gives back the way back and the action button, and it must not have opened a
        // composer.
        pressSheet("Cancel");
        EXPECT_FALSE(screen->navigationItem()->hidesBackButton());
        EXPECT_TRUE(screen->navigationItem()->rightBarButtonItem()->isEnabled());
        EXPECT_FALSE(screen->messageController());
    }
}

// Each case opens a composer by its own route, sends one letter and checks the last request of its
// command: the fields that must be there with their values, and those that must be missing.
TEST_F(ThreadActionTest, EachPostTypeSendsItsFieldsOnEachEngine) {
    logIn();
    setPreference("ZD_SEND_SIGNATURE", true);
    setPreference("ZD_DEFAULT_SIGNATURE", "-- sent from the harbour");
    using Fields = std::vector<std::pair<const char*, std::string>>;
    // The fields in absent count as much as the others: they show that the fields of one engine or
    // post type do not slip into another's request.
    struct Case {
        const char* what;
        const char* engine;
        std::string URL;
        std::function<void(ThreadTableViewController&)> open;
        const char* cmd;
        Fields fields;                 // "{post}": the first post's id, "{thread}": the thread's
        std::vector<const char*> absent;
    };
    const std::string thread = std::to_string(seed::LongThreadID);
    const std::string longThread = "zd://threadTableView/" + thread;
    const std::string sig = "-- sent from the harbour";
    auto quoteFirst = [&](ThreadTableViewController& s) { s.replyClicked(button(postID(s, 0)).get()); };
    // The sheet has a different title for an article, so the thread's type decides which entry is
    // pressed.
    auto replyToThread = [&](ThreadTableViewController& s) {
        s.multiButtonPressed();
        driver->runUntilIdle();
        pressSheet(s.threadType() == ThreadTableViewController::Article ? "Reply to Article" : "Reply to Thread");
    };
    // A comment on an article goes to the thread behind it, so the thread id expected there is not
    // the id in the address. The braces are replaced once the screen has loaded, as those ids come
    // from the forum.
    const Case cases[] = {
        {"vBulletin quote", "vb41", longThread, quoteFirst, "post_reply",
         {{"postid", "{post}"}, {"message", "m"}, {"sig", sig}}, {"threadid", "forumid", "attachmentids"}},
        {"MyBB quote", "mybb16", longThread, quoteFirst, "post_reply",
         {{"postid", "{post}"}, {"threadid", thread}, {"message", "m"}}, {"forumid"}},
        {"phpBB reply", "phpbb30", longThread, replyToThread, "post_reply",
         {{"forumid", std::to_string(seed::WoodworkingForumID)}, {"threadid", thread}, {"attachmentids", ""}},
         {"postid"}},
        {"article comment", "vb41", "zd://threadTableView/" + std::to_string(seed::VideoArticleID) + "?cms=1",
         replyToThread, "post_reply", {{"threadid", std::to_string(seed::VideoArticleThreadID)}}, {"postid"}},
        {"conversation", "vb41", "zd://threadTableView/1?conversation=true", quoteFirst, "reply_conversation",
         {{"conversationid", "1"}, {"message", "m"}, {"sig", sig}}, {"postid", "threadid"}},
        {"edit", "phpbb30", "zd://threadTableView/" + std::to_string(seed::MemberThreadID),
         [&](ThreadTableViewController& s) { s.editClicked(button(postID(s, 0)).get()); }, "post_edit",
         {{"postid", "{post}"}, {"message", "m"}, {"forumid", "{forum}"}}, {"sig", "threadid"}},
        {"report", "vb41", longThread,
         [&](ThreadTableViewController& s) {
             // The report is about the second post, index 1, and asks before it opens the
             // composer; until "Yes" is pressed there is nothing to write in.
             s.reportClicked(button(postID(s, 1)).get());
             driver->runUntilIdle();
             pressAlert("Yes");
         },
         "report", {{"postid", "{post1}"}, {"reason", "m"}}, {"sig", "message", "forumid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The site is set up anew with the engine of the case, and the logged-in mark is set after
        // it, before the thread is opened.
        useSite({"", c.engine, "1.7.0"});
        data().setLoggedIn(true);
        auto screen = openThread(c.URL);
        ASSERT_TRUE(screen);
        // The cases take posts by index, so an empty page has to stop the test here.
        ASSERT_FALSE(screen->threadData().array().empty()) << alertMessages();
        c.open(*screen);
        driver->runUntilIdle();
        ASSERT_TRUE(screen->messageController());
        send(*screen, "m");
        EXPECT_EQ(alertMessages(), "");
        ASSERT_FALSE(sent(c.cmd).empty());
        // Several cases send post_reply, so the newest request is the one that belongs to this
        // case.
        Value request = sent(c.cmd).back();
        // The composer has closed by now, but the screen still holds it, so its start time can be
        // compared with the one that was sent.
        EXPECT_EQ(field(request, "poststarttime"), screen->messageController()->postStartTime().stringValue());
        // The pair is copied, so the value can be replaced here although the table is constant.
        for (auto [key, value] : c.fields) {
            if (value == "{post}") value = std::to_string(postID(*screen, 0));
            if (value == "{post1}") value = std::to_string(postID(*screen, 1));
            if (value == "{forum}") value = screen->forumID().stringValue();
            EXPECT_EQ(field(request, key), value) << key;
        }
        for (const char* key : c.absent) EXPECT_FALSE(has(request, key)) << key;
        EXPECT_FALSE(screen->modalViewController()) << "the composer closes on success";
        // Both ids are back at 0 after a success, so no trace of this reply or edit is left on the
        // screen for the next one.
        EXPECT_EQ(screen->replyID(), 0);
        EXPECT_EQ(screen->editID(), 0);
    }
}

// Two pictures are uploaded from the composer before the reply goes, and the reply must name both
// by the ids the forum gave them.
TEST_F(ThreadActionTest, APhpbbReplyNamesItsUploadedAttachments) {
    logIn();
    useSite({"", "phpbb30", "1.7.0"});
    auto screen = openLongThread();
    ASSERT_TRUE(screen);
    screen->multiButtonPressed();
    driver->runUntilIdle();
    pressSheet("Reply to Thread");
    Ref<ZDMessageController> composer = screen->messageController();
    ASSERT_TRUE(composer);
    // The plus button brings up the advanced controller, which is where pictures are added.
    composer->doPlus();
    driver->runUntilIdle();
    std::vector<Ref<ZDAttachmentItem>> items;
    for (int i = 0; i < 2; ++i) {
        // A plain grey square of 16 by 16 pixels with four bytes each, 1024 bytes in all and 64 to
        // a row. What it looks like plays no part in this test.
        std::vector<std::uint8_t> rgba(16 * 16 * 4, 200);
        items.push_back(composer->advancedController()->addPicture(
            make<UIImage>(CGImage::createWithRGBA(16, 16, rgba.data(), 16 * 4), 1, UIImageOrientation::Up)));
        ASSERT_TRUE(items.back());
        // The wait is for this one upload, so the second picture starts after the first has ended,
        // and both ids are there when the reply is built.
        ASSERT_TRUE(driver->runUntil([&] { return !items.back()->isUploading(); }, 20));
    }
    EXPECT_EQ(alertMessages(), "");
    // The ids are joined with a semicolon in the order the pictures were added, so 7 and then 8
    // would be sent as "7;8".
    std::string ids = items[0]->attachmentID().stringValue() + ";" + items[1]->attachmentID().stringValue();
    send(*screen, "two pictures");
    ASSERT_FALSE(sent("post_reply").empty());
    EXPECT_EQ(field(sent("post_reply").back(), "attachmentids"), ids);
}

// Follows one picture all the way: uploaded, sent with a reply, listed with the post when the
// thread loads again, and at last drawn in the post's cell.
TEST_F(ThreadActionTest, APictureSentWithAReplyShowsInThePost) {
    logIn();
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::MemberThreadID) + "?title=Mine");
    ASSERT_TRUE(screen);
    screen->multiButtonPressed();
    driver->runUntilIdle();
    pressSheet("Reply to Thread");
    Ref<ZDMessageController> composer = screen->messageController();
    ASSERT_TRUE(composer);
    composer->doPlus();
    driver->runUntilIdle();
    // A strong colour that the rest of the screen is not expected to have, so counting its pixels
    // is enough to find the thumbnail.
    const RGBA8 magenta{220, 30, 200, 255};
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = magenta.r, rgba[i + 1] = magenta.g, rgba[i + 2] = magenta.b, rgba[i + 3] = 255;
    }
    Ref<ZDAttachmentItem> item = composer->advancedController()->addPicture(
        make<UIImage>(CGImage::createWithRGBA(64, 64, rgba.data(), 64 * 4), 1, UIImageOrientation::Up));
    ASSERT_TRUE(item);
    // The wait ends on an alert as well, so a refused upload fails at once, with the alert's text,
    // instead of after the full time.
    ASSERT_TRUE(driver->runUntil(
        [&] { return !item->attachmentID().isNull() || !UIAlertView::visibleAlertViews().empty(); }, 20));
    ASSERT_FALSE(item->attachmentID().isNull()) << alertMessages();
    send(*screen, "A picture of the finish.");
    ASSERT_FALSE(screen->modalViewController()) << alertMessages();

    // The thread loads again once the composer has gone; the reply is its
    // last post.
    auto postWithPicture = [&]() -> Ref<PostTableItem> {
        // Gives null until the thread has loaded again with the new reply at its end. The check on
        // the size also keeps back() from being called on an empty list.
        std::vector<Ref<PostTableItem>> posts = rowsOf<PostTableItem>(*screen);
        if (posts.size() < 2 || posts.back()->postPoster() != seed::MemberName) return nullptr;
        return posts.back()->postImages().empty() ? nullptr : posts.back();
    };
    ASSERT_TRUE(driver->runUntil([&] { return postWithPicture() != nullptr; }, 20))
        << "the reply lists the picture it was sent with";
    settle(*screen);
    // Asked for again after the screen has settled, since another load may have replaced the row
    // objects found during the wait.
    Ref<PostTableItem> withPicture = postWithPicture();
    ASSERT_TRUE(withPicture);
    const std::vector<Ref<Object>> all = rows(*screen);
    // The table counts all its rows, not just posts, so the row number is taken from the full
    // list. The row is found by identity, as the same object.
    const auto row = std::find(all.begin(), all.end(), std::static_pointer_cast<Object>(withPicture)) - all.begin();
    screen->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<long>(row), 0),
                                                UITableViewScrollPositionBottom, false);
    // The thumbnail comes over the network after the row is shown, so the screen is drawn again
    // until it appears. The picture sent had 4096 pixels; 400 are enough to prove it, even when it
    // is shown smaller.
    EXPECT_TRUE(driver->runUntil([&] { return pixelsLike(*driver->renderScreen(), magenta) > 400; }, 20))
        << "the thumbnail shows the picture sent";
    driver->savePNG(test::picturePath("reply-picture.png"));
}

// The keys of a composer over the thread take room from the thread's table
// as they come up; whatever order the composer's going and the keys'
// going come in, the table is given back no more than the screen: its last
// row, with the paging buttons, can be scrolled into sight, on a phone and
// a tablet, upright and turned.
class ThreadKeyboardRoomTest : public ThreadActionTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The set-up of the parent class is not called, because it would build its own device
        // first. That is why the jump preference is set here again.
        setUpWith(GetParam() ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
        setPreference("ZD_JUMP_TO_WHERE", 2);
    }
};

// Each case turns the device, opens the reply composer with the keys up, closes it by sending or
// by cancelling, and then checks the table's frame and whether its last row can be reached.
TEST_P(ThreadKeyboardRoomTest, TheLastRowCanBeScrolledIntoSightAfterAComposer) {
    logIn();
    struct Case {
        const char* what;
        UIInterfaceOrientation orientation;
        bool sends;
    };
    const Case cases[] = {
        {"upright, a reply sent", UIInterfaceOrientationPortrait, true},
        {"turned, a reply sent", UIInterfaceOrientationLandscapeLeft, true},
        {"turned, a reply given up", UIInterfaceOrientationLandscapeLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Turned before the thread is opened, so the screen, the composer and the keys all come up
        // in this orientation.
        driver->rotate(c.orientation);
        auto screen = openThread("zd://threadTableView/" + std::to_string(seed::MemberThreadID) + "?title=Mine");
        ASSERT_TRUE(screen);
        screen->multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Reply to Thread");
        Ref<ZDMessageController> composer = screen->messageController();
        ASSERT_TRUE(composer);
        // Without the keys up the table would have lost no room, and the rest of the case would
        // prove nothing.
        ASSERT_TRUE(driver->application()->isKeyboardVisible());
        if (c.sends) {
            send(*screen, "The keys were up when this went.");
            ASSERT_FALSE(screen->modalViewController()) << alertMessages();
        } else {
            // Giving up closes the composer without a request, so the keys and the composer may
            // leave in another order than after a send.
            composer->cancel(false);
        }
        driver->runUntilIdle();
        settle(*screen);
        ASSERT_FALSE(driver->application()->isKeyboardVisible());

        UITableView& table = *screen->tableView();
        EXPECT_LE(CGRectGetMaxY(table.frame()), screen->view()->bounds().size.height)
            << "the table never reaches below its screen";
        // Scrolls to the very end by hand. A content of 1500 in a table 400 high gives an offset
        // of 1100; a content shorter than the table stays at 0.
        table.setContentOffset(CGPointMake(0, std::max<CGFloat>(0, table.contentSize().height - table.bounds().size.height)));
        driver->runUntilIdle();
        const long last = table.numberOfRowsInSection(0) - 1;
        // There must be at least one row above the last one, so a table holding a single row does
        // not pass for a loaded thread.
        ASSERT_GT(last, 0);
        const CGRect paging = lt::screenFrame(*table.cellForRowAtIndexPath({0, last}));
        const CGRect shown = lt::screenFrame(*screen->view());
        // Both frames are measured on the screen, so the table's offset is already counted in.
        // Half a point is allowed for rounding.
        EXPECT_LE(CGRectGetMaxY(paging), CGRectGetMaxY(shown) + 0.5) << "the paging row lies on the screen";
        // Any one of the three is enough, since which button shows depends on the page the thread
        // opened at.
        EXPECT_TRUE(driver->findView("Next Page") || driver->findView("Previous Page") ||
                    driver->findViews([](const UIView& v) { return v.visibleText().starts_with("You are on page"); }).size() > 0);
        // Goes home without animation, so the next case opens its thread from a settled start and
        // not on top of this one.
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://home")->applyAnimated(false));
        driver->runUntilIdle();
    }
    driver->rotate(UIInterfaceOrientationPortrait);
}

// The parameter is false for the phone and true for the tablet, and the names make that plain in
// the test output.
INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, ThreadKeyboardRoomTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

// Opens the reply composer three times on one screen: to type and lose it, to find the text again
// and send it, and to see that nothing is left over.
TEST_F(ThreadActionTest, AReplyTypedBeforeAKillComesBackAndGoesOnceSent) {
    useSite({"", "vb41", "1.7.0"});
    logIn();
    auto screen = openLongThread();
    ASSERT_TRUE(screen);
    auto openReply = [&] {
        screen->multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Reply to Thread");
        return screen->messageController();
    };
    Ref<ZDMessageController> composer = openReply();
    ASSERT_TRUE(composer);
    // Typed through the keys and not set on the composer, so the text arrives the way a person's
    // would.
    driver->typeText("Steam is back");
    // Going to the background is the last a program may hear before it is killed, so the text must
    // survive from here on.
    driver->enterBackground();
    driver->enterForeground();
    // Closed without Cancel or Send, as a killed program leaves it.
    screen->dismissModalViewControllerAnimated(false);
    driver->runUntilIdle();

    composer = openReply();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "Steam is back");
    composer->doSend();
    settle(*screen);
    // The exact count matters as much as the text: the draft that came back must go out once, not
    // twice.
    ASSERT_EQ(sent("post_reply").size(), 1u) << alertMessages();
    EXPECT_EQ(field(sent("post_reply").back(), "message"), "Steam is back");
    EXPECT_FALSE(screen->modalViewController());

    composer = openReply();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), "") << "a sent reply leaves no draft";
}

// Ticks posts out of order, takes one tick back and includes a deleted post, then checks the
// composer's text and that sending clears the ticks.
TEST_F(ThreadActionTest, AMultiQuoteSkipsDeletedPostsAndEmptiesTheSelection) {
    useSite({seed::NewestAddonSiteKey, "vb40", "1.6.2"});
    logIn();
    auto screen = openLongThread();
    ASSERT_TRUE(screen);
    // A reference into the screen's own data. It is used for the quotes before the reply is sent,
    // while the page is still the one loaded here.
    const Array& posts = screen->threadData().array();
    ASSERT_GE(posts.size(), 5u);
    // The test rests on the third post of this thread being deleted in the forum's seed.
    ASSERT_TRUE(posts[2]["deleted"].boolValue());
    // Posts 1, 2 and 3 are ticked, 3 is taken back and 0 is added last. That leaves 1, 2 and 0;
    // with 2 deleted, the quotes must be 0 and then 1, so the order of ticking does not count.
    for (size_t i : {1u, 2u, 3u}) screen->queueThreadSelected(postID(*screen, i), true);
    screen->queueThreadSelected(postID(*screen, 3), false);
    screen->queueThreadSelected(postID(*screen, 0), true);
    screen->multiButtonPressed();
    driver->runUntilIdle();
    pressSheet("Multi-Quote Reply");
    ASSERT_TRUE(screen->messageController());
    // Builds the expected quote from the forum's quotable text, with an empty line after it, which
    // also separates one quote from the next.
    auto quote = [&](size_t i) {
        return "[QUOTE=\"" + posts[i]["username"].stringValue() + "\"]" + posts[i]["quotable"].stringValue() + "[/QUOTE]\n\n";
    };
    EXPECT_EQ(screen->messageController()->body(), quote(0) + quote(1)) << "ids in text order, the deleted one left out";
    send(*screen, screen->messageController()->body() + "Agreed.");
    EXPECT_TRUE(screen->selectedPosts().empty());
}

// Runs through the engines on one thread: what is asked, what the answer sends, and that the next
// press of the sheet takes the subscription back.
TEST_F(ThreadActionTest, SubscribingAsksAsTheEngineDoes) {
    struct Case {
        const char* engine;
        std::vector<std::string> buttons; // empty: no question
        std::string press;
        std::pair<const char*, const char*> field;
    };
    // Yes and No both subscribe and differ only in the mail setting they send, 1 or 0. IPB sends
    // the chosen button as a word in lower case, phpBB asks nothing, and Cancel is the one answer
    // that must not subscribe.
    const Case cases[] = {
        {"vb41", {"Cancel", "Yes", "No"}, "Yes", {"emailupdate", "1"}},
        {"xen10", {"Cancel", "Yes", "No"}, "No", {"emailupdate", "0"}},
        {"mybb16", {"Cancel", "Yes", "No"}, "Cancel", {"", ""}},
        {"ipb3", {"Cancel", "None", "Immediate", "Delayed"}, "Delayed", {"subtype", "delayed"}},
        {"phpbb30", {}, "", {"", ""}},
    };
    logIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        useSite({"", c.engine, "1.7.0"});
        data().setLoggedIn(true);
        auto screen = openLongThread();
        ASSERT_TRUE(screen);
        // The subscription is kept by the forum and outlasts a case or an earlier test run on this
        // thread, so it is taken back first if it is there.
        if (screen->isSubscribed()) {
            screen->multiButtonPressed();
            driver->runUntilIdle();
            pressSheet("Unsubscribe from Thread");
            settle(*screen);
            EXPECT_EQ(field(lastRequest(), "cmd"), "unsubscribe_thread");
            ASSERT_FALSE(screen->isSubscribed());
        }
        // The log keeps the requests of earlier cases, so the count is taken now and compared
        // after the press.
        size_t before = sent("subscribe_thread").size();
        screen->multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Subscribe to Thread");
        if (!c.buttons.empty()) {
            auto alerts = UIAlertView::visibleAlertViews();
            ASSERT_EQ(alerts.size(), 1u);
            std::vector<std::string> titles;
            for (long i = 0; i < alerts[0]->numberOfButtons(); ++i) titles.push_back(alerts[0]->buttonTitleAtIndex(i));
            EXPECT_EQ(titles, c.buttons);
            pressAlert(c.press);
        }
        settle(*screen);
        // After Cancel there is no request to look at and nothing to take back, so the case ends
        // here.
        if (c.press == "Cancel") {
            EXPECT_EQ(sent("subscribe_thread").size(), before) << "Cancel sends nothing";
            EXPECT_FALSE(screen->isSubscribed());
            continue;
        }
        ASSERT_EQ(sent("subscribe_thread").size(), before + 1);
        Value request = sent("subscribe_thread").back();
        EXPECT_EQ(field(request, "threadid"), std::to_string(seed::LongThreadID));
        // An empty name means that the engine sends no setting, and then neither of the two known
        // fields may be there.
        if (*c.field.first) {
            EXPECT_EQ(field(request, c.field.first), c.field.second);
        } else {
            EXPECT_FALSE(has(request, "emailupdate") || has(request, "subtype"));
        }
        EXPECT_TRUE(screen->isSubscribed());

        // Subscribed: the entry takes it back at once.
        screen->multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Unsubscribe from Thread");
        settle(*screen);
        EXPECT_EQ(field(lastRequest(), "cmd"), "unsubscribe_thread");
        EXPECT_FALSE(screen->isSubscribed());
    }
}

// A deleted post either reloads the page or closes the screen, depending on its place on the page
// shown. The test writes two posts of its own, deletes the last as a later post of the page, and
// then the one before as the first of a page.
TEST_F(ThreadActionTest, DeletingTheFirstPostLeavesTheThreadAndAnotherReloadsIt) {
    logIn();
    const std::string memberThread = "zd://threadTableView/" + std::to_string(seed::MemberThreadID);
    auto screen = openThread(memberThread);
    ASSERT_TRUE(screen);
    // Two replies of the member's own, to delete again.
    for (const char* text : {"a post to take back", "another to take back"}) {
        screen->multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Reply to Thread");
        send(*screen, text);
    }
    // A fresh load brings both new replies, with their ids and their right to be deleted, into the
    // screen's data.
    screen->reloadPressed();
    settle(*screen);
    // A copy, unlike a reference to the screen's data, still holds the old page after the reload.
    // The last two posts are read from it further down.
    const Array posts = screen->threadData().array();
    ASSERT_GE(posts.size(), 3u);
    const Value& last = posts.back();
    const Value& previous = posts[posts.size() - 2];
    ASSERT_EQ(last["username"].stringValue(), seed::MemberName);
    ASSERT_TRUE(last["candelete"].boolValue());

    // The way a person takes: edit the post, open the advanced controller with the plus button,
    // delete, and answer "Yes". An assertion that fails inside ends just this lambda, so the
    // checks after it still run.
    auto deleteFromEditor = [&](ThreadTableViewController& on, std::int64_t post) {
        on.editClicked(button(post).get());
        driver->runUntilIdle();
        Ref<ZDMessageController> composer = on.messageController();
        ASSERT_TRUE(composer && composer->canDelete());
        composer->doPlus();
        driver->runUntilIdle();
        composer->advancedController()->doDeletePost();
        driver->runUntilIdle();
        ASSERT_TRUE(driver->tap(driver->findView("Yes")));
        settle(on);
    };
    // A later post of the page: the composer closes and the page reloads.
    deleteFromEditor(*screen, last["post_id"].integerValue());
    ASSERT_FALSE(sent("delete_post").empty());
    // The request names the post and its thread but carries no message, although it was sent from
    // the edit composer.
    EXPECT_EQ(field(sent("delete_post").back(), "postid"), last["post_id"].stringValue());
    EXPECT_EQ(field(sent("delete_post").back(), "threadid"), std::to_string(seed::MemberThreadID));
    EXPECT_FALSE(has(sent("delete_post").back(), "message"));
    EXPECT_FALSE(screen->modalViewController()) << "the composer closes on success";
    EXPECT_EQ(navigator->topViewController(), screen);
    // The last request is the page being loaded again, which is why the screen then has one post
    // fewer than the copy.
    EXPECT_EQ(field(lastRequest(), "cmd"), "get_thread");
    EXPECT_EQ(screen->editID(), 0);
    EXPECT_EQ(screen->threadData().array().size(), posts.size() - 1);

    // The first post of the page shown: the screen leaves.
    setPreference("ZD_POSTS_PER_PAGE", 1);
    // With one post to a page, the address opens a page that holds just this post. It is not the
    // first of the thread, which shows that the rule looks at the page and not at the thread.
    auto single = openThread(memberThread + "?gotopost=" + previous["post_id"].stringValue());
    ASSERT_TRUE(single);
    ASSERT_EQ(single->threadData().array().size(), 1u);
    ASSERT_EQ(postID(*single, 0), previous["post_id"].integerValue());
    deleteFromEditor(*single, postID(*single, 0));
    EXPECT_FALSE(single->modalViewController());
    EXPECT_EQ(navigator->topViewController(), screen) << "the page's first post: the screen leaves";
}

// One connection is dropped while a reply is on its way. The person must be told, the text must
// stay, and a second try may come only from the Retry button.
TEST_F(ThreadActionTest, ADroppedReplyKeepsTheDraftAndIsSentOnlyOnRetry) {
    logIn();
    auto screen = openLongThread();
    ASSERT_TRUE(screen);
    // Kept for the end, where the total shows whether the reply was posted once, twice or not at
    // all.
    const std::int64_t total = screen->totalPosts();
    screen->replyClicked(button(postID(*screen, 0)).get());
    driver->runUntilIdle();
    Ref<ZDMessageController> composer = screen->messageController();
    ASSERT_TRUE(composer);
    // One drop: the reply goes out once, also at the network layer, so a
    // silent resend by anyone would get through.
    DemoForum::Failure drop;
    drop.kind = DemoForum::FailureKind::DropConnection;
    drop.scope = DemoForum::FailureScope::Forum;
    drop.count = 1;
    forum->setFailure(drop);
    send(*screen, "sent once");
    EXPECT_NE(alertMessages().find("Error: Connection error: "), std::string::npos) << alertMessages();
    // A dropped request does not get into the forum's log. An entry here would mean that something
    // had sent the reply a second time.
    EXPECT_TRUE(sent("post_reply").empty()) << "not sent again by itself";
    EXPECT_TRUE(screen->modalViewController()) << "the draft stays";
    // The composer keeps the text that was sent, not the quote it opened with, which send had
    // replaced.
    EXPECT_EQ(composer->body(), "sent once");
    EXPECT_FALSE(composer->isSending());

    // The drop was set for one request, so this try goes through.
    pressAlert("Retry");
    settle(*screen);
    EXPECT_EQ(sent("post_reply").size(), 1u);
    EXPECT_FALSE(screen->modalViewController());
    screen->reloadPressed();
    settle(*screen);
    // The count comes from the forum after a reload, so exactly one more post proves that the
    // retry did not double the reply.
    EXPECT_EQ(screen->totalPosts(), total + 1);
}

// A like flips one state at the forum: one lost on the way is told, never
// sent again by itself, since the forum may have done it already and a
// second would take it back. Subscribing and unsubscribing name the state
// they set: one lost is sent again without a word.
TEST_F(ThreadActionTest, ALostLikeIsToldAndALostSubscriptionGoesAgain) {
    // The last field is what sets the commands apart: whether a lost request is sent again without
    // asking.
    struct Case {
        const char* command;
        bool subscribedBefore;
        bool sentAgain;
    };
    // This engine subscribes without a question, so pressing the entry in the sheet is all it
    // takes to send the request.
    useSite({seed::NewestAddonSiteKey, "phpbb30", "1.2.0"});
    logIn();
    for (const Case& c : {Case{"like", false, false}, Case{"subscribe_thread", false, true},
                          Case{"unsubscribe_thread", true, true}}) {
        SCOPED_TRACE(c.command);
        data().setLoggedIn(true);
        auto screen = openLongThread();
        ASSERT_TRUE(screen);
        // The forum keeps the subscription from case to case, so each case first brings it to the
        // state it needs. This happens before the drop is set, so it is not the request that gets
        // lost.
        if (screen->isSubscribed() != c.subscribedBefore) {
            screen->multiButtonPressed();
            driver->runUntilIdle();
            pressSheet(c.subscribedBefore ? "Subscribe to Thread" : "Unsubscribe from Thread");
            settle(*screen);
            ASSERT_EQ(screen->isSubscribed(), c.subscribedBefore);
        }
        // Taken after the preparation, since the log also holds what was sent up to now.
        const size_t before = sent(c.command).size();
        DemoForum::Failure drop;
        drop.kind = DemoForum::FailureKind::DropConnection;
        drop.scope = DemoForum::FailureScope::Forum;
        drop.count = 1;
        forum->setFailure(drop);
        if (std::string_view(c.command) == "like") {
            screen->likeClicked(button(postID(*screen, 0)).get());
        } else {
            screen->multiButtonPressed();
            driver->runUntilIdle();
            pressSheet(c.subscribedBefore ? "Unsubscribe from Thread" : "Subscribe to Thread");
        }
        settle(*screen);
        // Takes away a drop that was not used up, which would otherwise hit the first request of
        // the next case.
        forum->setFailure({});
        if (!c.sentAgain) {
            // The lost request is not in the log, so the same count means that no second one
            // followed. For the subscription the one new entry is the second try.
            EXPECT_EQ(sent(c.command).size(), before) << "not sent again by itself";
            EXPECT_NE(alertMessages().find("Error: Connection error: "), std::string::npos) << alertMessages();
            pressAlert("OK");
            EXPECT_EQ(screen->isSubscribed(), c.subscribedBefore);
        } else {
            EXPECT_EQ(sent(c.command).size(), before + 1) << "sent again, and it arrived";
            EXPECT_EQ(alertMessages(), "");
            // The state has turned exactly once, as the sheet's entry asked, although two requests
            // were sent.
            EXPECT_EQ(screen->isSubscribed(), !c.subscribedBefore);
        }
    }
}

// The first post of the long thread is not the member's. Calling the handler directly opens the
// editor all the same, so the refusal comes from the forum and not from a hidden button.
TEST_F(ThreadActionTest, ARefusedEditKeepsTheComposerReadyToSendAgain) {
    logIn();
    auto screen = openLongThread();
    ASSERT_TRUE(screen);
    screen->editClicked(button(postID(*screen, 0)).get());
    driver->runUntilIdle();
    Ref<ZDMessageController> composer = screen->messageController();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->postType(), ZDMessageController::Edit);
    // The right to delete is the forum's word about this post, and the composer offers the
    // deletion only where it was given.
    EXPECT_FALSE(composer->canDelete()) << "a post without \"candelete\"";
    send(*screen, "not mine to change");
    EXPECT_EQ(alertMessages(), "Error: You do not have permission to edit this post.\n");
    // The alert goes first; the composer beneath it must still be open and ready, with nothing
    // left marked as being sent.
    pressAlert("OK");
    EXPECT_TRUE(screen->modalViewController());
    EXPECT_FALSE(composer->isSending());
    EXPECT_TRUE(composer->canSend()) << "Send works again";
}

// Likes a post, waits for the page to load again, and opens the list of names through the same
// link that a post's text would use.
TEST_F(ThreadActionTest, ALikeReloadsAndTheLikesLinkShowsWhoLiked) {
    useSite({seed::NewestAddonSiteKey, "xen10", "1.2.0"});
    logIn();
    auto screen = openLongThread();
    ASSERT_TRUE(screen);
    const std::int64_t post = postID(*screen, 0);
    screen->likeClicked(button(post).get());
    settle(*screen);
    EXPECT_EQ(field(sent("like").back(), "postid"), std::to_string(post));
    EXPECT_EQ(field(lastRequest(), "cmd"), "get_thread") << "the page reloads";
    // Read after the reload, so finding the member's name shows that the forum counted the like.
    // The whole text is what the overlay must show.
    const std::string likers = screen->threadData().array()[0]["likesusers"].stringValue();
    ASSERT_NE(likers.find(seed::MemberName), std::string::npos) << likers;

    // The link can be opened while this screen is in view; the check after going home shows that
    // this ends when the screen leaves.
    ASSERT_TRUE(LTCanOpenContentURL("zd://likes/" + std::to_string(post)));
    LTOpenContentURL("zd://likes/" + std::to_string(post));
    driver->runUntilIdle();
    ASSERT_TRUE(screen->likeMaskView());
    EXPECT_TRUE(driver->findView(likers)) << "the likers' names";
    EXPECT_TRUE(driver->savePNG(test::picturePath("likes-overlay.png")));
    // The point has nothing to do with the names: a touch anywhere on the overlay is meant to
    // close it.
    driver->tapAt(CGPointMake(20, 300));
    EXPECT_FALSE(screen->likeMaskView()) << "the next touch takes it away";

    // A post not on the page shows nothing; a screen not in view hears nothing.
    LTOpenContentURL("zd://likes/999999");
    driver->runUntilIdle();
    EXPECT_FALSE(screen->likeMaskView());
    // Opening the home screen covers the thread, and with that the likes address must have nobody
    // left to answer it.
    open("zd://home");
    EXPECT_FALSE(LTCanOpenContentURL("zd://likes/" + std::to_string(post)));
}

} // namespace
} // namespace zd::test
