// The private messages screen against the demo forum: folder tabs per
// engine, paging, notices, deleting and writing messages.
#include "screens/messages/PMTableViewController.h"

#include "lattice/compose/LTMessageController.h"
#include "lattice/controls/LTTabStrip.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIColor.h"
#include "screens/messages/PMTabItem.h"
#include "screens/messages/tests/support/MessageScreenFixture.h"
#include "screens/thread/PageTabStrip.h"

namespace zd::test {
namespace {

// Helpers for reading the list screen as a person sees it: who is named in the rows, how tall the
// table's header is and whether the page strip stands in it.
class PMListTest : public MessageScreenFixture {
protected:
    // The order matters: the forum is started, the member logged in, and only then the screen
    // opened, which loads its folders for whoever is logged in. An empty member name leaves the
    // person logged out.
    Ref<PMTableViewController> openList(const std::string& engine, const std::string& member) {
        start(engine);
        if (!member.empty()) logIn(member);
        return openAndSettle<PMTableViewController>("zd://PMs");
    }

    static std::vector<std::string> posters(PMTableViewController& screen) {
        // The poster field holds the name a row shows, which is the sender in the inbox and the
        // recipients in the sent folder.
        std::vector<std::string> found;
        for (const auto& row : rowsOf<ThreadSummaryTableItem>(screen)) found.push_back(row->threadPoster());
        return found;
    }

    CGFloat headerHeight(PMTableViewController& screen) {
        const Ref<UIView>& header = screen.tableView()->tableHeaderView();
        // A table without a header gives -1, which cannot be mistaken for a header of height 0.
        return header ? header->frame().size.height : -1;
    }

    bool stripInHeader(PMTableViewController& screen) {
        // The superview is checked for null before the comparison. Otherwise a strip that stands
        // nowhere and a table without a header would compare as equal, null with null, and count
        // as a strip in the header.
        return screen.pageTabStrip() && screen.pageTabStrip()->superview() &&
               screen.pageTabStrip()->superview() == screen.tableView()->tableHeaderView();
    }
};

// An engine and the tabs expected for it, each a title with its folder id, in the order they stand
// in the bar.
struct FolderCase {
    std::string engine;
    std::vector<std::pair<std::string, int>> tabs;
};

// GoogleTest finds this by argument lookup and prints the engine's name for a failed case, where
// it would otherwise print the bytes of the struct.
void PrintTo(const FolderCase& folderCase, std::ostream* out) { *out << folderCase.engine; }

class PMFolderTabsTest : public PMListTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(PMFolderTabsTest, FolderTabsFollowTheEngineAndTheFirstPageIsOfFolderZero) {
    auto screen = openList(GetParam().engine, demo_seed::MemberName);
    ASSERT_TRUE(screen);
    std::vector<std::pair<std::string, int>> tabs;
    for (const auto& folder : screen->folders()) tabs.emplace_back(folder->title(), folder->folder());
    // Compares titles, ids and order at once, so a missing, doubled or misplaced tab fails here.
    EXPECT_EQ(tabs, GetParam().tabs);
    ASSERT_TRUE(screen->folderBar());
    EXPECT_EQ(screen->folderBar()->tabItems().size(), GetParam().tabs.size());

    auto lists = requestsFor("get_pms");
    // Opening the screen asks for exactly one list. Its folder is "0" even for mybb16, whose first
    // tab has the id 1, so the first request does not take its folder from the tab.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]["folderid"].stringValue(), "0");
    // Fifteen to a page is what the tests with fifteen and sixteen messages build on.
    EXPECT_EQ(lists[0]["perpage"].stringValue(), "15");
    EXPECT_EQ(lists[0]["page"].stringValue(), "1");
}

// The last argument names each case after its engine. GoogleTest requires these names to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Engines, PMFolderTabsTest,
    ::testing::Values(FolderCase{"vb41", {{"Inbox", 0}, {"Sent Items", -1}}},
                      FolderCase{"mybb16", {{"Inbox", 1}, {"Sent Items", 2}}},
                      // The entry "0" names the first tab and is not listed again.
                      FolderCase{"phpbb30", {{"Inbox", 0}, {"Sent Messages", -1}}}),
    [](const auto& info) { return info.param.engine; });

TEST_F(PMListTest, TheFolderTabsWhiteTitlesStandOnTheForumsTint) {
    auto screen = openList("vb41", demo_seed::MemberName);
    ASSERT_TRUE(screen && screen->folderBar());
    screenshot("pm-folder-tabs.png");
    Ref<CGContext> shot = driver->renderScreen();
    // View frames are in points and the picture is in pixels, so positions are multiplied by the
    // scale before a pixel is read.
    const CGFloat scale = shot->scaleFactor();
    // A null target view converts to the window's coordinates, which are those of the rendered
    // screen.
    const CGRect bar = screen->folderBar()->convertRectToView(screen->folderBar()->bounds(), nullptr);
    // Right of the tabs, the bar itself: the forum's tint, dark enough for
    // the unselected tab's white title.
    RGBA8 ground = shot->pixelAt(size_t((CGRectGetMaxX(bar) - 4) * scale), size_t(CGRectGetMidY(bar) * scale));
    CGFloat r = 0, g = 0, b = 0, a = 0;
    // The components come as fractions from 0 to 1 and are multiplied by 255 for the comparison. A
    // difference of up to 40 is allowed for each, so the bar need not be painted in exactly the
    // tint.
    data().navbarTint()->getRed(&r, &g, &b, &a);
    EXPECT_NEAR(ground.r, r * 255, 40);
    EXPECT_NEAR(ground.g, g * 255, 40);
    EXPECT_NEAR(ground.b, b * 255, 40);
    // The three channels together stay below 510, an average below 170 each. This holds the ground
    // to a dark colour even where the tint with its allowance would let a lighter one pass.
    EXPECT_LT(ground.r + ground.g + ground.b, 3 * 170) << "white titles on a light ground cannot be read";
}

TEST_F(PMListTest, FifteenMessagesFitOnePageWithoutAStrip) {
    auto screen = openList("vb41", FifteenMember);
    ASSERT_TRUE(screen);
    EXPECT_EQ(rowsOf<ThreadSummaryTableItem>(*screen).size(), 15u);
    // The folder tabs alone take up 40 points; a page strip would add another 40.
    EXPECT_EQ(headerHeight(*screen), 40);
    EXPECT_FALSE(stripInHeader(*screen));
    auto paging = pagingRow(*screen);
    ASSERT_TRUE(paging);
    // With a single page there is nowhere to go, so the paging row is there for its caption alone.
    EXPECT_FALSE(paging->hasButton());
    EXPECT_EQ(paging->caption().value_or(""), "You are on page 1 of 1.\nThere are 15 messages in this folder.");
}

TEST_F(PMListTest, SixteenMessagesPageInTwoWithTheStripUnderTheTabs) {
    auto screen = openList("vb41", LongListMember);
    ASSERT_TRUE(screen);
    EXPECT_EQ(rowsOf<ThreadSummaryTableItem>(*screen).size(), 15u);
    // 40 points for the folder tabs and 40 for the strip, which therefore begins at y = 40.
    EXPECT_EQ(headerHeight(*screen), 80);
    EXPECT_TRUE(stripInHeader(*screen));
    EXPECT_EQ(screen->pageTabStrip()->frame().origin.y, 40);
    screenshot("pm-folder-with-strip.png");
    auto paging = pagingRow(*screen);
    ASSERT_TRUE(paging);
    EXPECT_EQ(paging->rButtonText().value_or(""), "Next Page");
    // The first page has no page before it, so only the right button has a text.
    EXPECT_FALSE(paging->lButtonText());

    // Calls the button's action directly, without a tap, and so without having to scroll the row
    // into view.
    paging->rAction()(nullptr);
    settle(*screen);
    EXPECT_EQ(requestsFor("get_pms").back()["page"].stringValue(), "2");
    // Sixteen messages at fifteen to a page leave one for the second.
    EXPECT_EQ(rowsOf<ThreadSummaryTableItem>(*screen).size(), 1u);
    // Looked up again, because the variable still points to the row that was built for page one.
    paging = pagingRow(*screen);
    ASSERT_TRUE(paging);
    EXPECT_EQ(paging->lButtonText().value_or(""), "Previous Page");
    EXPECT_FALSE(paging->rButtonText());
    EXPECT_EQ(paging->caption().value_or(""), "You are on page 2 of 2.\nThere are 16 messages in this folder.");
}

TEST_F(PMListTest, OneMessageIsCountedInTheSingular) {
    auto screen = openList("vb41", OneMessageMember);
    ASSERT_TRUE(screen);
    auto paging = pagingRow(*screen);
    ASSERT_TRUE(paging);
    EXPECT_EQ(paging->caption().value_or(""), "You are on page 1 of 1.\nThere is 1 message in this folder.");
}

TEST_F(PMListTest, AnEmptyFolderShowsTheEmptyTextsAndNoPagingRow) {
    auto screen = openList("vb41", LongListMember);
    ASSERT_TRUE(screen);
    // This member has sixteen messages in the inbox and none in the sent folder, so changing the
    // tab empties the list.
    ASSERT_TRUE(driver->tap("Sent Items"));
    settle(*screen);
    EXPECT_EQ(requestsFor("get_pms").back()["folderid"].stringValue(), "-1");
    // Looks at rows of every kind, unlike the checks for message rows elsewhere, so a leftover
    // paging row would fail here too.
    EXPECT_TRUE(rows(*screen).empty());
    ASSERT_TRUE(screen->dataSource());
    EXPECT_EQ(screen->dataSource()->titleForEmpty(), "No Private Messages");
    EXPECT_EQ(screen->dataSource()->subtitleForEmpty(), "There are no private messages in this folder.");
}

TEST_F(PMListTest, TheSentFolderNamesTheRecipientsAndTheInboxTheSenders) {
    auto screen = openList("vb41", demo_seed::MemberName);
    ASSERT_TRUE(screen);
    EXPECT_EQ(posters(*screen), (std::vector<std::string>{"reeve", "juniper", "odette", "marlow"}));
    ASSERT_TRUE(driver->tap("Sent Items"));
    settle(*screen);
    EXPECT_EQ(posters(*screen), (std::vector<std::string>{"juniper, quill", "tomasz"}));
    // A row opens the message in the folder it was listed in.
    auto row = rowsOf<ThreadSummaryTableItem>(*screen).front();
    // The folder id has to travel in the address, since the message screen decides by it how to
    // treat the message. The space in the title is escaped as %20.
    EXPECT_EQ(row->URL(), "zd://PMs/" + std::to_string(row->threadID()) + "?title=Garage%20heating&folderid=-1");
}

TEST_F(PMListTest, TappingAnUnreadRowClearsItsMarkAndOpensTheMessage) {
    auto screen = openList("vb41", demo_seed::MemberName);
    ASSERT_TRUE(screen);
    auto row = rowsOf<ThreadSummaryTableItem>(*screen).front();
    // The mark has to be set beforehand for its clearing to mean anything.
    ASSERT_EQ(row->threadNew(), 1);
    // Goes through the table's delegate, the path a selected row takes, and not through the row's
    // own address.
    screen->tableDelegate()->tableViewDidSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    driver->runUntilIdle();
    // Read from the row object fetched before the tap, so the mark is cleared on the item itself
    // and not by loading the list anew.
    EXPECT_EQ(row->threadNew(), 0);
    EXPECT_EQ(requestsFor("get_pm").back()["pmid"].stringValue(), std::to_string(row->threadID()));
}

TEST_F(PMListTest, DeletingTheOnlyMessageOfPageTwoFetchesPageTwoAgain) {
    auto screen = openList("vb41", LongListMember);
    ASSERT_TRUE(screen);
    pagingRow(*screen)->rAction()(nullptr);
    settle(*screen);
    // The only row of page two, the sixteenth message. Its id is noted now, because the row will
    // be gone after the reload.
    auto row = rowsOf<ThreadSummaryTableItem>(*screen).front();
    const std::string id = std::to_string(row->threadID());

    ASSERT_TRUE(swipeDelete(*screen, 0));
    settle(*screen);
    auto deletions = requestsFor("delete_pm");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0]["pm"].stringValue(), id);
    // The same page is asked for again; the demo forum answers a page past
    // the end with the last one. No row is taken away before the answer.
    EXPECT_EQ(requestsFor("get_pms").back()["page"].stringValue(), "2");
    // Fifteen messages are left and fit on one page, so the strip goes and the header shrinks from
    // 80 back to 40 points.
    EXPECT_EQ(screen->totalPMs(), 15);
    EXPECT_EQ(screen->tableView()->tableHeaderView()->frame().size.height, 40);
}

// The forum deletes the message and its reply is lost: the person is told
// of the connection error, and the deletion is not sent again by itself,
// which would find no message to delete.
TEST_F(PMListTest, ADeletionWhoseReplyIsLostIsNotSentAgain) {
    auto screen = openList("vb41", LongListMember);
    ASSERT_TRUE(screen);
    // One lost reply only: a deletion sent a second time would be answered normally and would show
    // up in the count below.
    forum->setFailure({DemoForum::FailureKind::DropReply, DemoForum::FailureScope::Forum, 1});
    ASSERT_TRUE(swipeDelete(*screen, 0));
    // Waits for the alert itself, with a longer limit than usual, since the screen learns of the
    // lost reply only when its connection fails.
    ASSERT_TRUE(driver->runUntil([&] { return !alertMessages().empty(); }, 120));
    forum->setFailure({});
    EXPECT_EQ(requestsFor("delete_pm").size(), 1u);
    // Only the beginning is compared, as the rest is the wording of the connection error.
    EXPECT_EQ(alertMessages().rfind("Error: Connection error: ", 0), 0u) << alertMessages();
}

TEST_F(PMListTest, ThePagingRowCannotBeSwipedAway) {
    auto screen = openList("vb41", OneMessageMember);
    ASSERT_TRUE(screen);
    // With one message, row 0 is the message and row 1 the paging row. The swipe must be refused
    // and no request may leave.
    EXPECT_FALSE(swipeDelete(*screen, 1));
    EXPECT_TRUE(requestsFor("delete_pm").empty());
}

TEST_F(PMListTest, OneSwipeWithTwoMessageScreensAliveDeletesOnce) {
    start("vb41");
    logIn(LongListMember);
    auto below = openAndSettle<PMTableViewController>("zd://PMs");
    auto above = openAndSettle<PMTableViewController>("zd://PMs");
    ASSERT_TRUE(below && above && below != above);
    ASSERT_TRUE(swipeDelete(*above, 0));
    // Both screens are given time to finish before the count, so that a deletion sent by the lower
    // one would be seen as well.
    settle(*above);
    settle(*below);
    EXPECT_EQ(requestsFor("delete_pm").size(), 1u);
}

TEST_F(PMListTest, ALoggedOutPersonSeesOnlyTheNoticeUntilALoginIsAnnounced) {
    auto screen = openList("vb41", "");
    ASSERT_TRUE(screen);
    // The label is kept for the whole test: after the login the same one has to be hidden, not
    // replaced.
    auto notice = cast<UILabel>(screen->view()->viewWithTag(PMTableViewController::kNoticeTag));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), "You must be logged in to use private messages.");
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_FALSE(screen->navigationItem()->leftBarButtonItem());
    // Not even the folders are asked for while nobody is logged in. The single request counted
    // after the login is therefore the first.
    EXPECT_TRUE(requestsFor("get_pm_folders").empty());
    // Dark grey under the notice's white text.
    RGBA8 background = screenshot("pm-logged-out.png")->pixelAt(160, 300);
    // Equal red and green stand for grey, and the level has to lie between 41 and 119.
    EXPECT_TRUE(background.r == background.g && background.r > 40 && background.r < 120) << int(background.r);

    logIn(demo_seed::MemberName);
    // The notification announces the login, and the appearance is called by hand because the
    // screen never left the front. Only the two together stand for a person who comes back from
    // logging in.
    NotificationCenter::defaultCenter().post("refreshPMs");
    screen->viewWillAppear(false);
    settle(*screen);
    EXPECT_EQ(requestsFor("get_pm_folders").size(), 1u);
    EXPECT_TRUE(notice->isHidden());
    EXPECT_FALSE(screen->tableView()->isHidden());
    EXPECT_EQ(rowsOf<ThreadSummaryTableItem>(*screen).size(), 4u);
}

TEST_F(PMListTest, MessagesTurnedOffShowTheirNoticeForTheLifeOfTheScreen) {
    // The forum is started with messages turned off, while the member is logged in. The notice
    // thus concerns access and not a missing login.
    start("vb41", "1.7.0", /*messagesOff=*/true);
    logIn(demo_seed::MemberName);
    auto screen = openAndSettle<PMTableViewController>("zd://PMs");
    ASSERT_TRUE(screen);
    EXPECT_EQ(alertMessages(), "");
    EXPECT_FALSE(screen->isPMEnabled());
    auto notice = cast<UILabel>(screen->view()->viewWithTag(PMTableViewController::kNoticeTag));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), "You do not have access to private messaging.");
    screen->reloadPressed();
    settle(*screen);
    // Still the one request made at the opening: the reload button does not ask again once the
    // forum has refused.
    EXPECT_EQ(requestsFor("get_pm_folders").size(), 1u);
}

// ---- New messages

class PMComposeTest : public PMListTest {
protected:
    // Opens the composer and fills it in, field 0 with the recipients and field 1 with the
    // subject. The caller receives its own reference, so the composer can still be examined after
    // the screen has let go of it.
    Ref<LTMessageController> compose(PMTableViewController& screen, const std::string& to) {
        screen.newMessage();
        driver->runUntilIdle();
        const Ref<LTMessageController>& composer = screen.composer();
        if (!composer) return nullptr;
        composer->setTextForFieldAtIndex(to, 0);
        composer->setTextForFieldAtIndex("Chisel swap", 1);
        composer->setBody("Still interested in the 19 mm one?");
        driver->runUntilIdle();
        return composer;
    }
};

TEST_F(PMComposeTest, ASentMessageClosesTheComposerWithoutReloadingTheList) {
    auto screen = openList("vb41", demo_seed::MemberName);
    ASSERT_TRUE(screen);
    auto composer = compose(*screen, "reeve; juniper");
    ASSERT_TRUE(composer);
    // Counted before sending, so that the comparison at the end shows whether a list was fetched
    // in between.
    const size_t lists = requestsFor("get_pms").size();
    composer->send();
    settle(*screen);
    auto sent = requestsFor("send_pm");
    ASSERT_EQ(sent.size(), 1u);
    // The recipients go out as they were typed, with the semicolon and space. Splitting them is
    // left to the forum.
    EXPECT_EQ(sent[0]["recipients"].stringValue(), "reeve; juniper");
    EXPECT_EQ(sent[0]["title"].stringValue(), "Chisel swap");
    EXPECT_EQ(sent[0]["message"].stringValue(), "Still interested in the 19 mm one?");
    EXPECT_FALSE(screen->composer());
    EXPECT_FALSE(screen->modalViewController());
    EXPECT_EQ(requestsFor("get_pms").size(), lists);
}

TEST_F(PMComposeTest, ARefusedMessageLeavesTheComposerOpenAndEditable) {
    auto screen = openList("vb41", demo_seed::MemberName);
    ASSERT_TRUE(screen);
    auto composer = compose(*screen, "nobody-here");
    ASSERT_TRUE(composer);
    composer->send();
    settle(*screen);
    EXPECT_EQ(alertMessages(), "Error: The following users were not found: nobody-here\n");
    // The very same composer has to be there, so what was typed is not lost, and it must be ready
    // to send again.
    EXPECT_EQ(screen->composer(), composer);
    EXPECT_FALSE(composer->isSending());
    EXPECT_TRUE(composer->canSend());
}

TEST_F(PMComposeTest, ADroppedConnectionSendsOnceAndOffersRetry) {
    auto screen = openList("vb41", demo_seed::MemberName);
    ASSERT_TRUE(screen);
    auto composer = compose(*screen, "reeve");
    ASSERT_TRUE(composer);
    // One drop: had anyone sent the message again by itself, that try would
    // have gone through and closed the composer.
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 1});
    composer->send();
    settle(*screen);
    EXPECT_EQ(alertMessages().rfind("Error: Connection error: ", 0), 0u);
    EXPECT_EQ(screen->composer(), composer);
    EXPECT_FALSE(composer->isSending());
    EXPECT_EQ(composer->body(), "Still interested in the 19 mm one?");
    // A dropped connection leaves no request in the forum's record. A dropped reply, as in the
    // deletion test, leaves one.
    EXPECT_TRUE(requestsFor("send_pm").empty());
    screenshot("pm-send-lost.png");

    ASSERT_TRUE(driver->pressAlertButton("Retry"));
    settle(*screen);
    // One in total, since the first try was never recorded. The retry takes the text from the
    // composer that stayed open.
    EXPECT_EQ(requestsFor("send_pm").size(), 1u);
    EXPECT_FALSE(screen->composer());
}

TEST_F(PMComposeTest, AnUnsentMessageComesBackUntilItIsSent) {
    auto screen = openList("vb41", demo_seed::MemberName);
    ASSERT_TRUE(screen);
    screen->newMessage();
    driver->runUntilIdle();
    // Return moves on to the next field, as a person types it.
    driver->typeText("reeve\nChisel swap\nStill interested?");
    driver->enterBackground();
    driver->enterForeground();
    // Closed without Cancel or Send, as a killed program leaves it.
    screen->dismissModalViewControllerAnimated(false);
    driver->runUntilIdle();

    screen->newMessage();
    driver->runUntilIdle();
    Ref<LTMessageController> composer = screen->composer();
    ASSERT_TRUE(composer);
    // Nothing was filled in after this composer opened, so the three texts can only come from the
    // kept draft.
    EXPECT_EQ(composer->textForFieldAtIndex(0), "reeve");
    EXPECT_EQ(composer->subject(), "Chisel swap");
    EXPECT_EQ(composer->body(), "Still interested?");
    composer->send();
    settle(*screen);
    ASSERT_EQ(requestsFor("send_pm").size(), 1u) << alertMessages();
    EXPECT_FALSE(screen->composer());

    // A third composer, opened after the message went out, has to start empty. Otherwise a person
    // could send the same message twice.
    screen->newMessage();
    driver->runUntilIdle();
    ASSERT_TRUE(screen->composer());
    EXPECT_EQ(screen->composer()->body(), "") << "a sent message leaves no draft";
    EXPECT_EQ(screen->composer()->subject(), "");
}

} // namespace
} // namespace zd::test
