// The thread table delegate through the real navigator and table: what a
// tap on a post's body or header does (the single-post view, a link, the
// bar of actions, a conversation, an old add-on), and the pull that reloads
// the page.
#include "lattice/tables/LTTableView.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledLinkNode.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "lattice/controls/LTThumbView.h"
#include "platform/ui/UITouch.h"
#include "screens/thread/tests/PostFixtures.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using ThreadDelegateTest = test::PostScreenTest;

// The cases pin the rule from both sides: with "vb38", 1.6.0 opens the view and 1.5.9 does not,
// while thread type 2 keeps it shut even on 1.6.0. Platform, version and type are set before
// showPosts, so the posts are shown under the case's own settings.
TEST_F(ThreadDelegateTest, ABodyTapOpensTheSinglePostViewWhereTheForumHasOne) {
    struct Case {
        const char* name;
        const char* platform;
        const char* version;
        long threadType;
        bool opens;
    };
    const Case cases[] = {
        {"vBulletin 1.6.0", "vb38", "1.6.0", 0, true},
        {"an older vBulletin add-on", "vb38", "1.5.9", 0, false},
        {"XenForo 1.0.0", "xen10", "1.0.0", 1, true},
        {"phpBB 1.1.9", "phpbb30", "1.1.9", 0, false},
        {"a conversation", "vb38", "1.6.0", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->data->setForumPlatform(c.platform);
        data->data->setForumVersion(c.version);
        screen->type = c.threadType;
        showPosts({test::samplePost(42)});
        PostTableItemCell* cell = screen->cellAt(0);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver->tap(cell->postBodyLabel()));
        driver->runUntilIdle();
        // An empty string stands for "nothing was opened". The title travels percent-encoded: the
        // "&" in "Tea & cake" becomes %26, as a bare one would end the query's title field there.
        EXPECT_EQ(opened(), c.opens ? "zd://postView/42?title=Tea%20%26%20cake" : "");
        if (c.opens) {
            EXPECT_EQ(navigator->topViewController()->title(), "Tea & cake") << "the post is named by its thread";
            // The opened view has to go before the next case, and before the check below, which
            // expects the thread screen on top in every case.
            closeOpened();
        }
        EXPECT_EQ(navigator->topViewController(), screen);
    }
}

TEST_F(ThreadDelegateTest, AHeaderTapTogglesTheBarAndABodyTapClosesIt) {
    const char* body = "A body long enough to run on below the bar of actions, which covers the first lines "
                       "of the post while it is open, so that its last line can still be tapped. It goes on and on, "
                       "line after line, well past the second row of buttons, and then some more words follow, "
                       "until at last it comes to an end.";
    showPosts({test::samplePost(42, body), test::samplePost(43)});
    PostTableItemCell* cell = screen->cellAt(0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver->tap(cell->headerBar()));
    EXPECT_TRUE(cell->buttonBarUp());
    ASSERT_TRUE(cell->buttonBar());
    // Since the table holds the bar, the bar's frame is in table coordinates, unlike the label's,
    // which is measured inside the cell.
    EXPECT_EQ(cell->buttonBar()->superview(), screen->tableView()) << "the bar lies over the rows";

    const CGRect label = cell->postBodyLabel()->frame();
    // Subtracting the cell's origin brings the bar's bottom edge into the cell's coordinates. The
    // label must end more than 10 points below it; the tap lands 8 points above the label's end,
    // so it falls at least 2 points clear of the bar and reaches the body.
    ASSERT_GT(CGRectGetMaxY(label), CGRectGetMaxY(cell->buttonBar()->frame()) - cell->frame().origin.y + 10);
    driver->tapAt(cell->contentView()->convertPointToView(CGPointMake(20, CGRectGetMaxY(label) - 8), nullptr));
    driver->runUntilIdle();
    EXPECT_FALSE(cell->buttonBarUp());
    EXPECT_FALSE(cell->buttonBar());
    EXPECT_EQ(opened(), "") << "closing the bar opens nothing";

    // The body tap left the bar closed, so the first of these taps opens it again and the second
    // has to close it.
    ASSERT_TRUE(driver->tap(cell->headerBar()));
    ASSERT_TRUE(driver->tap(cell->headerBar()));
    EXPECT_FALSE(cell->buttonBarUp()) << "a second header tap closes it";
}

TEST_F(ThreadDelegateTest, ATappedLinkOpensTheLinkAndNotThePost) {
    auto post = test::samplePost(42, "See <a href=\"http://example.com/cake\">the recipe</a> here.");
    showPosts({post});
    PostTableItemCell* cell = screen->cellAt(0);
    ASSERT_TRUE(cell);
    const Ref<LTStyledText>& body = post->postBody();
    Ref<LTStyledLinkNode> link;
    // Only the root node and its siblings are searched, and the walk stops at the first link; a
    // link nested in another node would not be found.
    for (auto node = body->rootNode(); node && !link; node = node->nextSibling()) link = cast<LTStyledLinkNode>(node);
    ASSERT_TRUE(link);
    // The node's bounds are relative to the laid-out text, so the label's content inset is added
    // before the point is converted for the driver.
    const CGRect frame = body->getFrameForNode(*link)->bounds();
    const UIEdgeInsets inset = cell->postBodyLabel()->contentInset();
    const CGPoint middle = cell->postBodyLabel()->convertPointToView(
        CGPointMake(inset.left + CGRectGetMidX(frame), inset.top + CGRectGetMidY(frame)), nullptr);
    driver->sendTouches(UITouchPhaseBegan, {middle});
    driver->runUntilIdle();
    driver->sendTouches(UITouchPhaseEnded, {middle});
    driver->runUntilIdle();
    EXPECT_EQ(opened(), "http://example.com/cake");
    closeOpened();

    // The link's flag does not outlive its touch: the next body tap opens the post.
    ASSERT_TRUE(driver->tap(screen->cellAt(0)->postBodyLabel()));
    driver->runUntilIdle();
    EXPECT_EQ(opened(), "zd://postView/42?title=Tea%20%26%20cake");
}

TEST_F(ThreadDelegateTest, APullOf65PointsReloadsThePage) {
    showPosts({test::samplePost(42)});
    // The table hands out its delegate through a weak pointer, so the locked result is kept for
    // the whole test. The cast also proves which delegate the screen installed.
    auto delegate = std::dynamic_pointer_cast<ThreadTableViewDelegate>(screen->tableView()->delegate().lock());
    ASSERT_TRUE(delegate);
    UITableView& table = *screen->tableView();
    // A pull shows as a negative offset. 64 points gives no reload, while 65 and 80 give one each,
    // so the threshold itself counts.
    for (CGFloat pull : {64.0, 65.0, 80.0}) {
        SCOPED_TRACE(pull);
        screen->reloads = 0;
        table.setContentOffset(CGPointMake(0, -pull));
        // Setting the offset is not a drag, so the end of the drag is reported to the delegate by
        // hand; false says that the table does not go on decelerating.
        delegate->scrollViewDidEndDragging(table, false);
        EXPECT_EQ(screen->reloads, pull >= 65 ? 1 : 0);
        table.setContentOffset(CGPointZero);
        driver->runUntilIdle();
    }

    // A page already on its way is not asked for twice.
    screen->reloads = 0;
    // The 80-point pull below is well past the threshold, which leaves the loading flag as the
    // only thing that can hold the reload back.
    screen->loading = true;
    table.setContentOffset(CGPointMake(0, -80));
    delegate->scrollViewDidEndDragging(table, false);
    EXPECT_EQ(screen->reloads, 0);
}

} // namespace
} // namespace zd
