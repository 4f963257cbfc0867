// The thread screen's moderation and sharing against the demo forum, as its
// moderator: the moderator's sheet per engine, selection and rights bits,
// the "do" each engine sends, the phpBB questions, the moderation screen
// opened with its mode and subject, the share sheet's entries, the mail it
// fills (also with a post's own link) and the feed dialog's fields.
#include "core/addon/AddonReply.h"
#include "core/addon/tests/support/DemoForumSetUp.h"
#include "core/codecs/JSONAdditions.h"
#include "core/codecs/TextCodecs.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationItem.h"
#include "screens/moderation/ModerationScreens.h"
#include "screens/moderation/ModerationViewController.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace zd::test {
namespace {

namespace seed = demo_seed;

// Stands in for the social network's session: keeps the dialogs it opened.
class RecordingSession : public SocialNetSession {
public:
    // The delegate that the selector passes as its third argument is dropped, so a dialog opened
    // here never reports back. A test sees only what went in: the action's name and the fields.
    void openDialog(std::string action, Value params, Ref<Object>) { dialogs.push_back({std::move(action), std::move(params)}); }
    // Kept in the order of opening, so back() is the newest. Entries stay until a test clears
    // them, which it must do between rounds to know that an entry belongs to the current one.
    std::vector<std::pair<std::string, Value>> dialogs;
};

// Changes only the session factory and inherits the rest. The application id is ignored here, so
// whatever id a test gives, the session made is a recorder that the test can cast to and read.
class SessionServices : public StyleServices {
public:
    Ref<SocialNetSession> makeSocialNetSession(const std::string&) override { return make<RecordingSession>(); }
};

class ThreadModerationTest : public ThreadScreenFixture {
protected:
    // The base set-up runs first, and these settings are laid over it. The services have to be in
    // place before a test calls initSocialNet, because the session it then finds in the data
    // manager is expected to be the recorder.
    void SetUp() override {
        ThreadScreenFixture::SetUp();
        DataManager::setServices(std::make_shared<SessionServices>());
        // The dialog call is looked up by class and selector name, so the recorder's method is
        // entered under the selector's exact spelling. With another spelling the feed test would
        // find no recorded dialog.
        ClassRegistry::shared().registerMethod("SocialNet", "dialog:andParams:andDelegate:", &RecordingSession::openDialog);
        registerModerationScreens();
        setPreference("ZD_JUMP_TO_WHERE", 2);
    }

    // Runs the loop until idle so that the login has been answered before the caller opens a
    // thread; the moderator's rights depend on who is logged in when the page loads.
    void logInAs(const char* name) {
        logInMember(name, MemberPassword);
        driver->runUntilIdle();
    }

    // The long thread, opened by the moderator on a site of the engine.
    Ref<ThreadTableViewController> openAsModerator(const char* engine, const char* version = "1.7.0") {
        // The site comes first, since the login that follows is meant for that site and its
        // engine. The version matters to tests of features that need a minimum add-on version; the
        // others take the default.
        useSite({"", engine, version});
        logInAs(seed::ModeratorName);
        return openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=Steam");
    }

    // Reads the id from the page the screen holds now, so the index counts loaded posts from 0 and
    // must lie within that page.
    static std::int64_t postID(const ThreadTableViewController& screen, size_t index) {
        return screen.threadData().array()[index]["post_id"].integerValue();
    }
    // Takes rows of the loaded page and turns them into post ids, as the screen's selection is
    // kept by id. The same call with false takes a tick away again.
    static void tick(ThreadTableViewController& screen, std::initializer_list<size_t> rows) {
        for (size_t row : rows) screen.queueThreadSelected(postID(screen, row), true);
    }

    // Lists the titles of the topmost sheet in their order on screen, with Cancel among them.
    // Without a sheet the list is empty, so a comparison fails with a readable difference instead
    // of reading from nothing.
    std::vector<std::string> sheetButtons() {
        driver->runUntilIdle();
        std::vector<std::string> titles;
        auto sheets = UIActionSheet::visibleActionSheets();
        if (sheets.empty()) return titles;
        for (long i = 0; i < sheets.back()->numberOfButtons(); ++i) titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }
    // The loop runs before the press so that a sheet still on its way is up, and after it so that
    // whatever the press opens is there for the next step. A title that is missing ends only this
    // helper: the calling test goes on, with the failure recorded.
    void pressSheet(const std::string& title) {
        driver->runUntilIdle();
        ASSERT_TRUE(driver->pressSheetButton(title)) << title;
        driver->runUntilIdle();
    }
    // Walks both sheets, the thread's own and then the moderation menu, and waits for the screen
    // to settle. Entries that ask a question or open a form have sent no command when this
    // returns; the caller finds the alert or the form showing.
    void moderate(ThreadTableViewController& screen, const std::string& entry) {
        screen.multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Moderation Menu");
        pressSheet(entry);
        settle(screen);
    }

    // Copies the recorded requests with this command in the order they arrived, so back() is the
    // latest. Opening a thread sends requests too, so tests that count take a count before the
    // action and compare with it.
    std::vector<Value> sent(const std::string& command) const {
        std::vector<Value> found;
        for (const Value& request : forum->requests())
            if (request["cmd"].stringValue() == command) found.push_back(request);
        return found;
    }

    // The share action learns which post it is for from its sender's tag, so a bare button
    // carrying the post's id is enough to stand in for the one in the post's row.
    static Ref<UIButton> button(std::int64_t postID) {
        auto sender = UIButton::buttonWithType(UIButtonTypeCustom);
        sender->setTag(static_cast<long>(postID));
        return sender;
    }

    // The thread's first page as the forum sends it, changed by `edit`,
    // read by the screen as the reply of its full load.
    void reloadPage(ThreadTableViewController& screen, const std::function<void(Value& data)>& edit) {
        // Asks the demo forum directly and waits for the answer, bypassing the screen. The edit
        // thus works on a genuine reply, and a test has to state just the field it changes.
        auto page = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        page->setPostValue("get_thread", "cmd");
        page->setPostValue(std::to_string(seed::LongThreadID), "threadid");
        page->startSynchronous();
        std::optional<Value> reply = JSONValue(page->responseString().value_or(""));
        // Stops before the edit if the reply is unreadable or has fewer than two posts, because
        // one of the edits writes to the post at index 1.
        ASSERT_TRUE(reply && (*reply)["data"]["posts"].size() > 1);
        // Goes through the mutable dictionary so that the edit changes the reply itself, which is
        // then written out as JSON again.
        edit(reply->mutableDictionary()["data"]);
        // Hands the text to the screen's own success handler under the LoadThread tag. The changed
        // page passes through the same parsing as one from the network and replaces the loaded
        // posts and rights.
        screen.addonReplySucceeded(*ZDAddonRequests::makeRequest(ThreadTableViewController::LoadThread, "get_thread"),
                                   AddonReply::parse(JSONRepresentation(*reply).value_or("")));
        driver->runUntilIdle();
    }

    // Brings a comma-separated list into one fixed order, since the order in which the selection
    // is sent is not part of what is tested. The sort is by text, so "9,10" becomes "10,9"; that
    // is enough as long as both sides of a comparison pass through here.
    static std::string sortedIDs(std::string ids) {
        std::vector<std::string> parts;
        // For "7,12" the first comma is at 1, giving "7" and a new start of 2; no further comma is
        // found, so the end at 4 serves as one, giving "12" and a start of 5, past the end. Taking
        // the smaller of the two values keeps the not-found result out of the arithmetic.
        for (size_t start = 0; start <= ids.size();) {
            size_t comma = std::min(ids.find(',', start), ids.size());
            parts.push_back(ids.substr(start, comma - start));
            start = comma + 1;
        }
        std::sort(parts.begin(), parts.end());
        std::string joined;
        for (const std::string& part : parts) joined += (joined.empty() ? "" : ",") + part;
        return joined;
    }
};

TEST_F(ThreadModerationTest, TheModeratorsSheetFollowsTheEngineAndTheSelection) {
    const std::vector<std::string> threadEntries{"Open Thread",    "Close Thread", "Stick Thread",
                                                 "Unstick Thread", "Move Thread",  "Delete Thread"};
    // The order counts: whole lists are compared, with these six first, then the entries for
    // posts, then Cancel. With ticked posts on vb41 that makes nine buttons.
    struct Case {
        const char* engine;
        bool ticked;
        std::vector<std::string> postEntries;
    };
    // The thread entries are the same for all five engines; what differs is undeleting, which
    // phpbb30 and mybb16 do not offer. The first case shows that without ticks no entry for posts
    // appears, even with full rights.
    const Case cases[] = {
        {"vb41", false, {}},
        {"vb41", true, {"Delete Posts", "Undelete Posts"}},
        {"xen10", true, {"Delete Posts", "Undelete Posts"}},
        {"ipb3", true, {"Delete Posts", "Undelete Posts"}},
        {"phpbb30", true, {"Delete Posts"}},
        {"mybb16", true, {"Delete Posts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + (c.ticked ? " with ticked posts" : ""));
        auto screen = openAsModerator(c.engine);
        ASSERT_TRUE(screen);
        // 127 is 1+2+4+8+16+32+64, all seven low bits. With every right granted, a missing entry
        // can only come from the engine or the selection, not from the rights.
        ASSERT_EQ(screen->moderationRights(), 127);
        if (c.ticked) tick(*screen, {0, 1});
        screen->multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Moderation Menu");
        std::vector<std::string> expected = threadEntries;
        expected.insert(expected.end(), c.postEntries.begin(), c.postEntries.end());
        expected.push_back("Cancel");
        EXPECT_EQ(sheetButtons(), expected);
        if (c.ticked && std::string(c.engine) == "vb41") {
            EXPECT_TRUE(driver->savePNG(test::picturePath("moderation-sheet.png")));
        }
        pressSheet("Cancel");
        // Cancelling must bring the back button back, or the moderator could not leave the thread.
        EXPECT_FALSE(screen->navigationItem()->hidesBackButton());
    }
}

TEST_F(ThreadModerationTest, TheSheetOffersWhatTheRightsBitsAllow) {
    struct Case {
        std::int64_t rights;
        bool ticked;
        std::vector<std::string> entries; // before "Cancel"; none: no moderation menu
    };
    // Bit 1 governs the entries for posts and needs ticks as well: with 64 | 8 and a ticked post
    // none appear, and with 1 and no tick the menu opens holding just Cancel. The other bits are
    // tried in pairs, so a case proves its pair of entries, not which bit gives which. In 0xff the
    // bit 128 adds no entry.
    const Case cases[] = {
        {16 | 2, false, {"Open Thread", "Stick Thread"}},
        {32 | 4, false, {"Close Thread", "Unstick Thread"}},
        {64 | 8, true, {"Move Thread", "Delete Thread"}},
        {1, true, {"Delete Posts", "Undelete Posts"}},
        {1, false, {}},
        {0xff, false, {"Open Thread", "Close Thread", "Stick Thread", "Unstick Thread", "Move Thread", "Delete Thread"}},
    };
    // One screen serves all the cases; only its page is replaced, with other rights each time.
    // State left by one case would therefore reach the next.
    auto screen = openAsModerator("vb41");
    ASSERT_TRUE(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        reloadPage(*screen, [&](Value& data) { data.set("mod", c.rights); });
        ASSERT_EQ(screen->moderationRights(), c.rights);
        if (c.ticked) tick(*screen, {0});
        screen->multiButtonPressed();
        driver->runUntilIdle();
        pressSheet("Moderation Menu");
        std::vector<std::string> expected = c.entries;
        expected.push_back("Cancel");
        EXPECT_EQ(sheetButtons(), expected);
        pressSheet("Cancel");
        // Takes the tick back, because the case {1, false} follows directly on {1, true} and a
        // post still selected would put the entries for posts on its sheet.
        if (c.ticked) screen->queueThreadSelected(postID(*screen, 0), false);
    }

    // Without any right the thread's sheet has no moderation menu.
    reloadPage(*screen, [](Value& data) { data.set("mod", 0); });
    // The sheet is read without pressing the moderation entry, as its absence is the point here;
    // the other buttons may be any.
    screen->multiButtonPressed();
    driver->runUntilIdle();
    const std::vector<std::string> threadSheet = sheetButtons();
    EXPECT_EQ(std::find(threadSheet.begin(), threadSheet.end(), "Moderation Menu"), threadSheet.end());
    pressSheet("Cancel");
}

TEST_F(ThreadModerationTest, EachEngineSendsItsOwnDoValues) {
    struct Case {
        const char* engine;
        const char* entry;
        const char* expected;
    };
    // On vb41 opposite entries send the same word, as its commands flip the state. On phpbb30 each
    // entry has a word of its own.
    const Case cases[] = {
        {"vb41", "Open Thread", "openclosethread"},   {"vb41", "Close Thread", "openclosethread"},
        {"vb41", "Stick Thread", "stick"},            {"vb41", "Unstick Thread", "stick"},
        {"phpbb30", "Open Thread", "unlock"},         {"phpbb30", "Close Thread", "lock"},
        {"phpbb30", "Stick Thread", "stick"},         {"phpbb30", "Unstick Thread", "unstick"},
        {"xen10", "Unstick Thread", "unstick"},       {"ipb3", "Open Thread", "unlock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.entry);
        auto screen = openAsModerator(c.engine);
        ASSERT_TRUE(screen);
        // Opening the thread has already loaded it, so only a count above this one proves a reload
        // after the command.
        size_t loads = sent("get_thread").size();
        moderate(*screen, c.entry);
        std::vector<Value> moderation = sent("moderation");
        ASSERT_FALSE(moderation.empty());
        EXPECT_EQ(moderation.back()["do"].stringValue(), c.expected);
        EXPECT_EQ(moderation.back()["threadid"].stringValue(), std::to_string(seed::LongThreadID));
        EXPECT_EQ(alertMessages(), "");
        EXPECT_GT(sent("get_thread").size(), loads) << "the page reloads";
    }
}

// vBulletin's "openclosethread" and "stick" flip the thread's state: one
// lost on the way is told and never sent again by itself. The other
// engines' commands name the state they set: one lost is sent again without
// a word, also when the forum had carried it out and only its reply was
// lost.
TEST_F(ThreadModerationTest, AModerationCommandLostOnTheWayGoesAgainOnlyWhenItNamesTheState) {
    struct Case {
        const char* engine;
        const char* entry;
        DemoForum::FailureKind failure;
        // How many moderation requests the forum records. A dropped connection leaves no trace, a
        // lost reply leaves one: vb41 sends once, giving 0 and 1, while phpbb30 sends a second
        // time, giving 1 and 2.
        size_t arrivals;
    };
    const Case cases[] = {
        {"vb41", "Close Thread", DemoForum::FailureKind::DropConnection, 0},
        {"vb41", "Stick Thread", DemoForum::FailureKind::DropConnection, 0},
        {"vb41", "Close Thread", DemoForum::FailureKind::DropReply, 1},
        {"vb41", "Stick Thread", DemoForum::FailureKind::DropReply, 1},
        {"phpbb30", "Close Thread", DemoForum::FailureKind::DropConnection, 1},
        {"phpbb30", "Stick Thread", DemoForum::FailureKind::DropConnection, 1},
        {"phpbb30", "Open Thread", DemoForum::FailureKind::DropReply, 2},
        {"phpbb30", "Unstick Thread", DemoForum::FailureKind::DropReply, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.entry +
                     (c.failure == DemoForum::FailureKind::DropReply ? ", reply lost" : ", dropped"));
        auto screen = openAsModerator(c.engine);
        ASSERT_TRUE(screen);
        // Taken before the command, so that the expected arrivals are counted on top of whatever
        // the forum has recorded already.
        const size_t before = sent("moderation").size();
        DemoForum::Failure drop;
        drop.kind = c.failure;
        drop.scope = DemoForum::FailureScope::Forum;
        // Only one exchange fails, so a second attempt gets through and the engines that repeat
        // the command end without an alert.
        drop.count = 1;
        // Set only now that the thread is open: set earlier, the single failure would be used up
        // by the login or the page load instead of the command.
        forum->setFailure(drop);
        moderate(*screen, c.entry);
        forum->setFailure({});
        EXPECT_EQ(sent("moderation").size(), before + c.arrivals);
        const bool told = alertMessages().find("Error: Connection error: ") != std::string::npos;
        EXPECT_EQ(told, std::string_view(c.engine) == "vb41") << alertMessages();
        // An alert left standing would still be among the messages when the next case looks for
        // the connection error, so the loop closes each one first.
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        driver->runUntilIdle();
    }
}

TEST_F(ThreadModerationTest, UndeletingSendsTheTickedPostsAndEmptiesTheSelection) {
    for (const char* engine : {"vb41", "xen10"}) {
        SCOPED_TRACE(engine);
        auto screen = openAsModerator(engine);
        ASSERT_TRUE(screen);
        tick(*screen, {1, 2});
        // Noted before the command, because the page may be loaded anew afterwards and the
        // selection is gone by then.
        const std::string ids = sortedIDs(std::to_string(postID(*screen, 1)) + "," + std::to_string(postID(*screen, 2)));
        moderate(*screen, "Undelete Posts");
        Value request = sent("moderation").back();
        EXPECT_EQ(request["do"].stringValue(), "undeleteposts");
        EXPECT_EQ(sortedIDs(request["postids"].stringValue()), ids);
        EXPECT_EQ(alertMessages(), "");
        EXPECT_TRUE(screen->selectedPosts().empty());
    }
}

TEST_F(ThreadModerationTest, PhpbbAsksBeforeDeletingAndLeavesTheThreadAfterwards) {
    auto screen = openAsModerator("phpbb30");
    ASSERT_TRUE(screen);
    moderate(*screen, "Delete Thread");
    ASSERT_EQ(alertMessages(), ": Are you sure you wish to delete this thread?  This operation cannot be undone.\n");
    ASSERT_TRUE(driver->pressAlertButton("No"));
    driver->runUntilIdle();
    // The refusal is checked against an empty log, which also lets the later check ask for exactly
    // one request in the whole test.
    EXPECT_TRUE(sent("moderation").empty()) << "No deletes nothing";

    // Three posts with a gap between them: the question must give the number of ticked posts, 3,
    // and the request must carry their ids rather than a run of rows.
    tick(*screen, {0, 1, 3});
    const std::string ids = sortedIDs(std::to_string(postID(*screen, 0)) + "," + std::to_string(postID(*screen, 1)) + "," +
                                      std::to_string(postID(*screen, 3)));
    moderate(*screen, "Delete Posts");
    ASSERT_EQ(alertMessages(),
              ": Are you sure you wish to delete 3 post(s) from this thread?  This operation cannot be undone.\n");
    EXPECT_TRUE(driver->savePNG(test::picturePath("delete-posts-question.png")));
    ASSERT_TRUE(driver->pressAlertButton("Yes"));
    settle(*screen);
    ASSERT_EQ(sent("moderation").size(), 1u);
    Value request = sent("moderation").back();
    EXPECT_EQ(request["do"].stringValue(), "deleteposts");
    EXPECT_EQ(request["threadid"].stringValue(), std::to_string(seed::LongThreadID));
    EXPECT_EQ(sortedIDs(request["postids"].stringValue()), ids);
    EXPECT_NE(navigator->topViewController(), screen) << "the screen leaves after a deletion of posts";
}

TEST_F(ThreadModerationTest, VBulletinOpensTheModerationScreenWithItsModeAndSubject) {
    struct Case {
        const char* entry;
        int mode;
        int permissions;
        const char* subjectKey;
    };
    // The two deletions hand the moderator's rights, 127, on to the form, while moving hands over
    // 0. The subject is the thread's id except for posts, where it is the list of ticked ids.
    const Case cases[] = {
        {"Delete Thread", ModerationViewController::DeleteThread, 127, "threadid"},
        {"Delete Posts", ModerationViewController::DeletePosts, 127, "postids"},
        {"Move Thread", ModerationViewController::MoveThread, 0, "threadid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto screen = openAsModerator("vb41");
        ASSERT_TRUE(screen);
        // Posts are ticked in every case: "Delete Posts" is on the sheet only with a selection,
        // and the two thread entries must name the thread as their subject in spite of it.
        tick(*screen, {0, 2});
        const std::string ids = sortedIDs(std::to_string(postID(*screen, 0)) + "," + std::to_string(postID(*screen, 2)));
        moderate(*screen, c.entry);
        auto form = cast<ModerationViewController>(screen->moderationScreen());
        ASSERT_TRUE(form);
        EXPECT_EQ(navigator->topViewController(), form);
        EXPECT_EQ(form->moderationMode(), c.mode);
        EXPECT_EQ(form->permissions(), c.permissions);
        const Value& subject = form->data();
        // Checked before the value is read, so that a missing key is reported as such and not as a
        // wrong id.
        ASSERT_TRUE(subject.dictionary().contains(c.subjectKey));
        if (std::string(c.subjectKey) == "postids") {
            std::string joined;
            for (const Value& id : subject["postids"].array()) joined += (joined.empty() ? "" : ",") + id.stringValue();
            EXPECT_EQ(sortedIDs(joined), ids);
        } else {
            EXPECT_EQ(subject["threadid"].integerValue(), seed::LongThreadID);
        }
        if (c.mode == ModerationViewController::MoveThread) {
            EXPECT_EQ(subject["thread_title"].stringValue(), screen->threadTitle());
        }
        // The log may be empty, or end in a "getforums" request, which changes nothing on the
        // forum. The test for empty has to come first, since back() needs an element.
        EXPECT_TRUE(sent("moderation").empty() || sent("moderation").back()["do"].stringValue() == "getforums")
            << "the form sends the command, not the thread screen";
    }
}

TEST_F(ThreadModerationTest, TheShareSheetOffersTheFeedOnlyWhereItCanWork) {
    struct Case {
        const char* what;
        bool preference;
        const char* applicationID;
        const char* engine;
        const char* version;
        bool socialNet;
    };
    // Each failing case lacks one condition: the preference, the application id or a new enough
    // add-on. The limit differs by engine: on vb41 1.6.2 passes and 1.6.1 does not, while phpbb30
    // already passes with 1.2.2.
    const Case cases[] = {
        {"everything in place", true, "4242", "vb41", "1.6.2", true},
        {"the preference off", false, "4242", "vb41", "1.7.0", false},
        {"no application id", true, "", "vb41", "1.7.0", false},
        {"a vBulletin add-on too old", true, "4242", "vb41", "1.6.1", false},
        {"a phpBB add-on new enough", true, "4242", "phpbb30", "1.2.2", true},
        {"a XenForo add-on too old", true, "4242", "xen10", "1.0.3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPreference("ZD_ENABLE_SOCIAL_NETWORK", c.preference);
        // Set anew for each case before the screen opens, so an id from the case before cannot
        // make the entry appear where the id should be empty.
        data().initSocialNet(c.applicationID);
        auto screen = openAsModerator(c.engine, c.version);
        ASSERT_TRUE(screen);
        auto sender = button(postID(*screen, 0));
        screen->shareClicked(sender.get());
        std::vector<std::string> expected{"E-Mail"};
        if (c.socialNet) expected.push_back("SocialNet");
        expected.push_back("Cancel");
        EXPECT_EQ(sheetButtons(), expected);
        EXPECT_EQ(screen->shareID(), postID(*screen, 0));
        // The counterpart to the check after Cancel in the moderation sheet's test: while a sheet
        // is up the back button is hidden.
        EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
        pressSheet("Cancel");
    }
}

TEST_F(ThreadModerationTest, TheMailShareQuotesThePostWithItsLinkAndEscapesForumText) {
    struct Case {
        const char* what;
        const char* engine;
        bool onPage;
    };
    const Case cases[] = {
        {"a vBulletin permalink", "vb41", true},
        {"a MyBB permalink with the thread", "mybb16", true},
        {"a post not on the page", "vb41", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useSite({"", c.engine, "1.7.0"});
        logInAs(seed::ModeratorName);
        // The title decodes to <b>Steam</b>, so the thread's title itself holds markup that the
        // mail must show as typed.
        auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=%3Cb%3ESteam%3C%2Fb%3E");
        ASSERT_TRUE(screen);
        // An id that no loaded post has. The share must still work, with "<unknown>" as the poster
        // and neither link nor quote; the angle brackets in that word need escaping in the HTML
        // body too.
        const std::int64_t id = c.onPage ? postID(*screen, 1) : 999999;
        auto sender = button(id);
        screen->shareClicked(sender.get());
        pressSheet("E-Mail");
        auto mail = cast<MFMailComposeViewController>(screen->modalViewController());
        ASSERT_TRUE(mail);
        EXPECT_TRUE(mail->isHTML());
        const std::string title = screen->threadTitle();
        const std::string forumName = data().getCurrentForumInfo()["name"].stringValue();
        std::string poster = "<unknown>", link, quote;
        if (c.onPage) {
            const Value& post = screen->threadData().array()[1];
            poster = post["username"].stringValue();
            // The link for mybb16 is built from the post and its thread, the one for vb41 from the
            // post alone.
            link = std::string(c.engine) == "mybb16" ? data().generatePostURL(id, seed::LongThreadID) : data().generatePostURL(id);
            quote = post["quotable"].stringValue();
        }
        // A subject is plain text, so title and names are compared unescaped here, unlike in the
        // HTML body.
        EXPECT_EQ(mail->subject(), "Shared post from '" + forumName + "' by " + poster + " from thread '" + title + "'");
        // The sheet shows the HTML body as text: markup left in forum text
        // would vanish, escaped text shows as typed.
        const std::string body = zd_stringByUnescapingFromHTML(mail->messageBody());
        // Without a link the title stands alone, so no empty pair of brackets may follow it.
        const std::string linked = link.empty() ? title : title + " (" + link + ")";
        EXPECT_NE(body.find("Shared post from '" + forumName + "' by " + poster + " from thread '" + linked + "':"),
                  std::string::npos)
            << body;
        EXPECT_NE(body.find("Shared via Zendrel (" + ThreadTableViewController::mailSignatureSiteURL() + ")."),
                  std::string::npos)
            << body;
        if (!quote.empty()) {
            // Takes the quote up to its first line break, but no more than 20 characters: a break
            // at 7 gives 7, and with no break the limit of 20 applies. This keeps the check
            // independent of how the mail lays out line breaks.
            std::string firstLine = quote.substr(0, std::min(quote.find('\n'), size_t{20}));
            EXPECT_NE(body.find(firstLine), std::string::npos) << body;
        }
        if (c.onPage && std::string(c.engine) == "vb41") {
            EXPECT_TRUE(driver->savePNG(test::picturePath("mail-share.png")));
        }
        mail->cancel();
        driver->runUntilIdle();
        EXPECT_FALSE(screen->modalViewController()) << "the mail sheet closes";
    }
}

TEST_F(ThreadModerationTest, TheMailShareTakesThePostsOwnLinkOnEveryEngine) {
    const std::string link = "https://forum.example.org/posts/77/";
    for (const char* engine : {"vb41", "mybb16", "ipb3"}) {
        SCOPED_TRACE(engine);
        auto screen = openAsModerator(engine);
        ASSERT_TRUE(screen);
        // The page again as a forum whose add-on names each post's link.
        reloadPage(*screen, [&](Value& data) { data.mutableDictionary()["posts"].mutableArray()[1].set("post_link", link); });
        // Makes sure the added link came through the writing and parsing of the reply; otherwise a
        // failure in the mail below could not be told from a page that never had it.
        ASSERT_EQ(screen->threadData().at(1)["post_link"].stringValue(), link);

        auto sender = button(postID(*screen, 1));
        screen->shareClicked(sender.get());
        pressSheet("E-Mail");
        auto mail = cast<MFMailComposeViewController>(screen->modalViewController());
        ASSERT_TRUE(mail);
        const std::string body = zd_stringByUnescapingFromHTML(mail->messageBody());
        // The link from the page must stand after the title on all three engines, in place of one
        // generated from the post's id.
        EXPECT_NE(body.find(screen->threadTitle() + " (" + link + ")"), std::string::npos) << body;
        mail->cancel();
        driver->runUntilIdle();
    }
}

TEST_F(ThreadModerationTest, TheFeedShareOpensTheDialogWithThePostsFields) {
    setPreference("ZD_ENABLE_SOCIAL_NETWORK", true);
    data().initSocialNet("4242");
    // One session serves both engines, and the cast works because the services installed in SetUp
    // made it.
    auto session = cast<RecordingSession>(data().socialNet());
    ASSERT_TRUE(session);
    session->dialogs.clear();
    for (const char* engine : {"vb41", "xen10"}) {
        SCOPED_TRACE(engine);
        auto screen = openAsModerator(engine);
        ASSERT_TRUE(screen);
        const std::int64_t id = postID(*screen, 0);
        auto sender = button(id);
        screen->shareClicked(sender.get());
        pressSheet("SocialNet");
        // The dialog does not open on the press itself: the screen first fetches the post from the
        // forum with "get_post", and the fields are filled from that answer. Without this wait the
        // list of dialogs could still be empty.
        settle(*screen);
        Value request = sent("get_post").back();
        EXPECT_EQ(request["postid"].stringValue(), std::to_string(id));
        EXPECT_EQ(request["type"].stringValue(), "socialNet");
        ASSERT_FALSE(session->dialogs.empty());
        // Copies the entry instead of binding to it, since the list is cleared on the next line
        // while the fields are still to be read.
        auto [action, params] = session->dialogs.back();
        session->dialogs.clear();
        EXPECT_EQ(action, "feed");
        EXPECT_EQ(params["client_id"].stringValue(), "4242");
        EXPECT_EQ(params["name"].stringValue(), screen->threadTitle());
        EXPECT_EQ(params["caption"].stringValue(), "Posted by " + screen->threadData().array()[0]["username"].stringValue());
        // The description has to be a single line of text, and the next check makes sure that it
        // was not made so by being empty.
        EXPECT_EQ(params["description"].stringValue().find('\n'), std::string::npos);
        EXPECT_FALSE(params["description"].stringValue().empty());
        // On vb41 the link must equal the one the app generates. On xen10 the exact form is left
        // to the add-on, so it is enough that the post's id occurs in it.
        if (std::string(engine) == "vb41") {
            EXPECT_EQ(params["link"].stringValue(), data().generatePostURL(id));
        } else {
            EXPECT_NE(params["link"].stringValue().find(std::to_string(id)), std::string::npos) << "the add-on's own link";
        }
    }
}

} // namespace
} // namespace zd::test
