// The conversations screen against the demo forum: paging, leaving by
// engine, starting on IP.Board, notices and unread rows.
#include "screens/messages/ConversationViewController.h"

#include "lattice/compose/LTMessageController.h"
#include "lattice/tables/LTTableViewDelegate.h"
#include "screens/messages/tests/support/MessageScreenFixture.h"
#include "screens/thread/PageTabStrip.h"
#include "screens/thread/ThreadTableViewController.h"

namespace zd::test {
namespace {

// Drives a real conversations screen against the demo forum. A test opens the list with openList,
// acts through the screen, its rows, alerts or sheet, settles, then compares the recorded requests
// with what the screen holds. Settling comes before the checks because a reply changes the list
// and the totals only once it has arrived.
class ConversationTest : public MessageScreenFixture {
protected:
    // An empty member skips the login, so the list opens logged out. Without perFetch the page
    // size preference is left as it stands. Engine, page size and login all come before the URL is
    // opened, since opening sends the first request, which already carries the page size.
    Ref<ConversationViewController> openList(const std::string& engine, const std::string& member,
                                             std::optional<int> perFetch = std::nullopt) {
        start(engine);
        if (perFetch) setPreference("ZD_THREADS_PER_FETCH", Value(*perFetch));
        if (!member.empty()) logIn(member);
        return openAndSettle<ConversationViewController>("zd://conversations");
    }

    // Needs a page with another after it: the paging row and its action are used unchecked.
    // Settling lets the next page load, so calls can follow one another.
    void nextPage(ConversationViewController& screen) {
        pagingRow(screen)->rAction()(nullptr);
        settle(screen);
    }

    // Field 0 holds the recipients, separated by semicolons, and field 1 the title. Nothing is
    // sent here; the caller calls send(). Returns null when no composer opened, so callers assert
    // on the result first. The returned reference keeps the composer usable after the screen has
    // dropped its own.
    Ref<LTMessageController> compose(ConversationViewController& screen, const std::string& to) {
        screen.newConversation();
        driver->runUntilIdle();
        const Ref<LTMessageController>& composer = screen.composer();
        if (!composer) return nullptr;
        composer->setTextForFieldAtIndex(to, 0);
        composer->setTextForFieldAtIndex("Lathe day", 1);
        composer->setBody("Who can bring a spare tool rest?");
        driver->runUntilIdle();
        return composer;
    }
};

// Eleven conversations at ten a page make two pages, which is what brings up the strip and the
// Next Page button.
TEST_F(ConversationTest, ElevenConversationsAtTenAPageShowTheStrip) {
    auto screen = openList("xen10", LongListMember);
    ASSERT_TRUE(screen);
    auto request = requestsFor("get_conversations").back();
    EXPECT_EQ(request["page"].stringValue(), "1");
    EXPECT_EQ(request["perpage"].stringValue(), "10");
    EXPECT_EQ(request["previewtype"].stringValue(), "2");
    EXPECT_EQ(rowsOf<ThreadSummaryTableItem>(*screen).size(), 10u);
    // The strip sits inside the table's header, so the header takes its height; with a single page
    // the height is 0.
    EXPECT_EQ(screen->tableView()->tableHeaderView()->frame().size.height, 40);
    EXPECT_EQ(screen->pageTabStrip()->superview(), screen->tableView()->tableHeaderView());
    auto paging = pagingRow(*screen);
    ASSERT_TRUE(paging);
    EXPECT_EQ(paging->rButtonText().value_or(""), "Next Page");
    EXPECT_EQ(paging->caption().value_or(""), "You are on page 1 of 2.\nThere are 11 conversations.");
    // Rows carry the message count and open the thread screen's conversation mode.
    auto first = rowsOf<ThreadSummaryTableItem>(*screen).front();
    EXPECT_EQ(first->threadPosts().value_or(""), "1");
    // The title travels in the query percent-escaped, so "Lathe parts 1" becomes
    // "Lathe%20parts%201".
    EXPECT_EQ(first->URL(), "zd://threadTableView/" + std::to_string(first->threadID()) +
                                "?title=Lathe%20parts%201&conversation=true");
    screenshot("conversations.png");
}

// Eleven at eleven a page fill exactly one page. The paging row is still there, but without a
// button.
TEST_F(ConversationTest, ElevenConversationsAtElevenAPageHaveAnEmptyHeader) {
    auto screen = openList("xen10", LongListMember, 11);
    ASSERT_TRUE(screen);
    EXPECT_EQ(rowsOf<ThreadSummaryTableItem>(*screen).size(), 11u);
    EXPECT_EQ(screen->tableView()->tableHeaderView()->frame().size.height, 0);
    EXPECT_FALSE(pagingRow(*screen)->hasButton());
}

TEST_F(ConversationTest, LeavingOnXenForoAsksHowAndSendsTheChoice) {
    // An empty deleteType marks the choice that must send no request.
    const struct {
        const char* button;
        std::optional<std::string> deleteType;
    } cases[] = {{"Cancel", std::nullopt}, {"Accept Messages", "delete"}, {"Remove Forever", "delete_ignore"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto screen = openList("xen10", LongListMember);
        ASSERT_TRUE(screen);
        // Taken before the swipe, because once the conversation is left the front row is no longer
        // this one.
        auto row = rowsOf<ThreadSummaryTableItem>(*screen).front();
        ASSERT_TRUE(swipeDelete(*screen, 0));
        // rfind with position 0 matches only at the start, so this checks how the alert's text
        // begins and leaves the rest open.
        EXPECT_EQ(alertMessages().rfind("Leave Conversation: Do you want to accept future messages", 0), 0u);
        ASSERT_TRUE(driver->pressAlertButton(c.button));
        settle(*screen);
        auto leaves = requestsFor("leave_conversation");
        if (!c.deleteType) {
            EXPECT_TRUE(leaves.empty());
        } else {
            ASSERT_EQ(leaves.size(), 1u);
            EXPECT_EQ(leaves[0]["conversationid"].stringValue(), std::to_string(row->threadID()));
            EXPECT_EQ(leaves[0]["delete_type"].stringValue(), *c.deleteType);
            EXPECT_EQ(screen->totalConvs(), 10);
        }
        // Each pass starts the forum anew, so the last one is torn down by hand. GoogleTest
        // doesn't run SetUp between passes and calls TearDown once more after the body, so
        // TearDown has to bear being run twice.
        TearDown();
    }
}

// IP.Board sends the request without a question and without a delete_type. On vb41 the swipe
// itself goes through, yet neither a request nor an alert follows.
TEST_F(ConversationTest, IPBoardLeavesAtOnceAndOtherEnginesCannotLeave) {
    auto screen = openList("ipb3", LongListMember);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(swipeDelete(*screen, 0));
    settle(*screen);
    auto leaves = requestsFor("leave_conversation");
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_FALSE(leaves[0].dictionary().contains("delete_type"));
    EXPECT_EQ(alertMessages(), "");
    TearDown();

    screen = openList("vb41", LongListMember);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(swipeDelete(*screen, 0));
    settle(*screen);
    EXPECT_TRUE(requestsFor("leave_conversation").empty());
    EXPECT_EQ(alertMessages(), "");
}

// Eleven at five a page split into 5, 5 and 1. Leaving the last one makes ten, which fill two
// pages, so page 3 no longer exists and page 2 is fetched instead.
TEST_F(ConversationTest, LeavingTheOnlyConversationOfPageThreeGoesBackToPageTwo) {
    auto screen = openList("ipb3", LongListMember, 5);
    ASSERT_TRUE(screen);
    nextPage(*screen);
    nextPage(*screen);
    ASSERT_EQ(screen->currentPage(), 3);
    ASSERT_EQ(rowsOf<ThreadSummaryTableItem>(*screen).size(), 1u);
    ASSERT_TRUE(swipeDelete(*screen, 0));
    settle(*screen);
    EXPECT_EQ(requestsFor("get_conversations").back()["page"].stringValue(), "2");
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(screen->totalConvs(), 10);

    // One of several on a page stays on that page.
    ASSERT_TRUE(swipeDelete(*screen, 0));
    settle(*screen);
    EXPECT_EQ(requestsFor("get_conversations").back()["page"].stringValue(), "2");
}

// One recipient goes out as an invitation unasked; two bring up the question first.
TEST_F(ConversationTest, StartingOnIPBoardAsksForTheTypeOnlyWithSeveralRecipients) {
    auto screen = openList("ipb3", LongListMember);
    ASSERT_TRUE(screen);
    auto composer = compose(*screen, "tomasz");
    ASSERT_TRUE(composer);
    composer->send();
    settle(*screen);
    EXPECT_EQ(alertMessages(), "");
    auto starts = requestsFor("start_conversation");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["recipients"].stringValue(), "tomasz");
    EXPECT_EQ(starts[0]["type"].stringValue(), "invitation");
    EXPECT_FALSE(screen->composer());
    EXPECT_EQ(screen->totalConvs(), 12);

    composer = compose(*screen, "tomasz;reeve");
    ASSERT_TRUE(composer);
    composer->send();
    driver->runUntilIdle();
    EXPECT_EQ(alertMessages().rfind("Start Conversation: Start as Invitation or Copy?  Invitation", 0), 0u);
    ASSERT_TRUE(driver->pressAlertButton("Cancel"));
    driver->runUntilIdle();
    // Cancelling has to end the sending state, as the same composer and draft are sent again
    // below.
    EXPECT_FALSE(composer->isSending());
    // Still the one request from the first conversation, so the next to be sent is starts[1].
    EXPECT_EQ(requestsFor("start_conversation").size(), 1u);

    composer->send();
    driver->runUntilIdle();
    ASSERT_TRUE(driver->pressAlertButton("Copy"));
    settle(*screen);
    starts = requestsFor("start_conversation");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["type"].stringValue(), "copy");
    EXPECT_EQ(starts[1]["recipients"].stringValue(), "tomasz;reeve");
    // One request raises the total from 12 to 14: a copy counts once for each of its two
    // recipients.
    EXPECT_EQ(screen->totalConvs(), 14);
}

// A refused start leaves the same composer open and ready to send again, while the counts that
// come with the reply are still posted.
TEST_F(ConversationTest, ARefusalKeepsTheComposerAndStillUpdatesTheBadges) {
    auto screen = openList("xen10", LongListMember);
    ASSERT_TRUE(screen);
    std::vector<Value> counts;
    // Observing begins after the list has loaded, so only the refused start is counted. The vector
    // is declared before the token and so outlives it, which the lambda's capture by reference
    // relies on.
    ObservationToken observer = NotificationCenter::defaultCenter().observe(
        "setCounts", [&](const Notification& note) { counts.push_back(note.userInfo); });
    auto composer = compose(*screen, "nobody-here");
    ASSERT_TRUE(composer);
    composer->send();
    settle(*screen);
    EXPECT_EQ(alertMessages(), "Error: The following users were not found: nobody-here\n");
    // On XenForo the request has no type at all, unlike on IP.Board.
    EXPECT_FALSE(requestsFor("start_conversation")[0].dictionary().contains("type"));
    EXPECT_EQ(screen->composer(), composer);
    EXPECT_FALSE(composer->isSending());
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_TRUE(counts[0].dictionary().contains("pm_notices"));
}

TEST_F(ConversationTest, AnUnreadRowIsHandedToTheThreadScreen) {
    auto screen = openList("xen10", LongListMember);
    ASSERT_TRUE(screen);
    auto row = rowsOf<ThreadSummaryTableItem>(*screen).front();
    ASSERT_EQ(row->threadNew(), 1);
    screen->tableDelegate()->tableViewDidSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(screen->tappedItem(), row);
    // The thread screen isn't on top at once after the tap, so the test waits for it to become
    // visible before casting and settling it.
    driver->runUntil([&] { return cast<ThreadTableViewController>(navigator->visibleViewController()) != nullptr; });
    auto thread = cast<ThreadTableViewController>(navigator->visibleViewController());
    ASSERT_TRUE(thread);
    settle(*thread);
    EXPECT_EQ(thread->threadType(), ThreadTableViewController::Conversation);
    EXPECT_EQ(requestsFor("get_conversation").back()["conversationid"].stringValue(), std::to_string(row->threadID()));
}

// The notice stands in for the list: the table is hidden, the right bar button is absent and the
// forum is never asked for conversations.
TEST_F(ConversationTest, ALoggedOutPersonSeesOnlyTheNotice) {
    auto screen = openList("xen10", "");
    ASSERT_TRUE(screen);
    auto notice = cast<UILabel>(screen->view()->viewWithTag(ConversationViewController::kNoticeTag));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), "You must be logged in to view your conversations.");
    EXPECT_TRUE(screen->tableView()->isHidden());
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());
    EXPECT_TRUE(requestsFor("get_conversations").empty());
}

TEST_F(ConversationTest, TheActionSheetOffersToStartWhenTheForumAllows) {
    auto screen = openList("xen10", LongListMember);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->canStart());
    screen->multiButtonPressed();
    driver->runUntilIdle();
    EXPECT_TRUE(driver->findView("Start Conversation"));
    EXPECT_TRUE(driver->findView("Refresh Page"));
    ASSERT_TRUE(driver->pressSheetButton("Start Conversation"));
    driver->runUntilIdle();
    EXPECT_TRUE(screen->composer());
}

// Same engine as the test above, so the difference comes from the member; Refresh Page is offered
// either way.
TEST_F(ConversationTest, WithoutTheRightToStartTheActionSheetOffersNoStart) {
    auto screen = openList("xen10", FifteenMember);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->canStart());
    screen->multiButtonPressed();
    driver->runUntilIdle();
    EXPECT_TRUE(driver->findView("Refresh Page"));
    EXPECT_FALSE(driver->findView("Start Conversation"));
    ASSERT_TRUE(driver->pressSheetButton("Cancel"));
}

} // namespace
} // namespace zd::test
