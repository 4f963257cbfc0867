// The voting edition's thread header and vote badge against the demo
// forum's voting site: who may vote, the count after a vote, a double tap,
// refusals, and the header row's fixed height.
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "screens/common/OmbrelDiggView.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/thread/OmbrelThreadTitleDiggItem.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

namespace zd::test {
namespace {

namespace seed = demo_seed;

class VoteItemsTest : public ThreadScreenFixture {
protected:
    // The base set-up must run first: it starts the forum and the data manager that useSite needs.
    // It leaves the root site current, which the voting site then replaces.
    void SetUp() override {
        ThreadScreenFixture::SetUp();
        useSite({seed::VotingSiteKey, "vb38", "1.5.2"});
    }

    Ref<OmbrelDiggView> badge(const Value& count, bool small, bool allowTap) {
        auto view = make<OmbrelDiggView>(count, small);
        view->setThreadID(seed::LongThreadID);
        view->setAllowTap(allowTap);
        return view;
    }

    // Calls the touch handler directly, with no touches and no event, so a badge can be tapped
    // without being placed in a window.
    static void tap(OmbrelDiggView& view) { view.touchesBegan({}, nullptr); }

    // Waits until no vote is under way, which is true at once for a badge that never started one.
    // This name hides the fixture's settle for thread screens within this class.
    bool settle(OmbrelDiggView& view) { return driver->runUntil([&] { return !view.isVoting(); }, 20); }

    // Counts over everything the forum has received so far, not since the last call, so tests with
    // several cases compare it with an earlier reading.
    size_t votesSent() const {
        size_t count = 0;
        for (const Value& request : forum->requests()) count += request["cmd"].stringValue() == "digg_topic";
        return count;
    }
};

TEST_F(VoteItemsTest, OnlyABadgeThatTakesTapsVotesAndADoubleTapVotesOnce) {
    logIn();
    struct Case {
        const char* name;
        bool small;
        bool allowTap;
        size_t votes;
        const char* count;
    };
    const Case cases[] = {
        {"the list's small badge", true, false, 0, "3"},
        {"already voted", false, false, 0, "3"},
        {"a member's first vote", false, true, 1, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = badge(3, c.small, c.allowTap);
        size_t before = votesSent();
        tap(*view);
        // The driver does not run between the two taps, so the second one arrives before any reply
        // to the first. With one vote sent, the count goes from 3 to 4, not 5.
        tap(*view);
        if (c.votes) {
            // These checks have to come before settle, because the spinner shows only while the
            // vote is pending.
            EXPECT_TRUE(view->diggImageView()->isHidden()) << "the spinner stands in while the vote is sent";
            EXPECT_TRUE(view->diggActivityView()->isAnimating());
        }
        ASSERT_TRUE(settle(*view));
        // For a badge that must not vote, settle returns at once; running until idle gives a
        // wrongly sent request the chance to show up in the count.
        driver->runUntilIdle();
        EXPECT_EQ(votesSent() - before, c.votes);
        EXPECT_EQ(view->diggCountView()->text(), c.count);
        EXPECT_FALSE(view->diggImageView()->isHidden());
        EXPECT_TRUE(view->diggActivityView()->isHidden());
        EXPECT_EQ(view->allowTap(), c.allowTap) << "a vote leaves the badge as it was";
        EXPECT_EQ(view->frame().size.width, c.small ? 35 : 52);
        EXPECT_EQ(alertMessages(), "");
    }
}

TEST_F(VoteItemsTest, TheCountShowsAsSentEvenZero) {
    // Zero is checked both as a number and as a string; neither may be taken for a missing count.
    for (const Value& count : {Value(0), Value("0")}) EXPECT_EQ(badge(count, false, true)->diggCountView()->text(), "0");
    EXPECT_EQ(badge(12, true, false)->diggCountView()->text(), "12");
}

// There is no logIn here, so the first case votes as a guest and is refused by the forum itself.
// The second has its reply spoiled by the failure set at the top of the loop.
TEST_F(VoteItemsTest, ARefusedOrUnreadableVoteIsShownAndTheBadgeComesBack) {
    struct Case {
        const char* name;
        bool notJSON;
        const char* alert;
    };
    const Case cases[] = {
        {"a guest", false, "Error: You must be logged in to vote for a thread.\n"},
        {"not JSON", true, "Parse Error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.notJSON) forum->setFailure({DemoForum::FailureKind::NotJSON, DemoForum::FailureScope::Forum, 1, 0});
        auto view = badge(3, false, true);
        tap(*view);
        ASSERT_TRUE(settle(*view));
        std::string shown = alertMessages();
        // Only the start of the text is compared, since the wording after "Parse Error: " is left
        // open: for that case the first 13 characters count. The guest's alert is given in full,
        // with the line break that alertMessages adds.
        EXPECT_EQ(shown.substr(0, std::string(c.alert).size()), c.alert) << shown;
        EXPECT_EQ(view->diggCountView()->text(), "3");
        EXPECT_FALSE(view->diggImageView()->isHidden());
        // An alert left standing would be listed again by alertMessages in the next case and spoil
        // its comparison.
        EXPECT_TRUE(driver->pressAlertButton("OK"));
    }
}

TEST_F(VoteItemsTest, ABadgeThatHasGoneHearsNothingOfItsVote) {
    logIn();
    // The slowed reply keeps the vote pending while the badge is let go.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 1, 300});
    Weak<OmbrelDiggView> gone;
    {
        auto view = badge(3, false, true);
        gone = view;
        tap(*view);
    }
    // The block held the only strong reference of the test, so this fails if the pending vote
    // keeps the badge alive.
    EXPECT_TRUE(gone.expired());
    // Gives the late reply time to come in after the badge has gone; it must raise no alert.
    driver->runFor(0.6);
    EXPECT_EQ(votesSent(), 1u) << "the vote itself still reaches the forum";
    EXPECT_EQ(alertMessages(), "");
}

TEST_F(VoteItemsTest, AThreadRowWithVotesShowsTheSmallBadgeThatTakesNoVote) {
    // No count at all and a count of zero are different: the first gives a row without a badge,
    // the second a badge that reads "0".
    for (std::optional<std::int64_t> diggs : {std::optional<std::int64_t>(), std::optional<std::int64_t>(0)}) {
        auto item = ThreadSummaryTableItem::itemWithText("Steam box", std::nullopt, "juniper", "today", 0, false,
                                                         "zd://threadTableView/105");
        item->setDiggs(diggs);
        auto cell = make<ThreadSummaryTableItemCell>();
        cell->setObject(item);
        auto view = cast<OmbrelDiggView>(cell->diggView());
        EXPECT_EQ(view != nullptr, diggs.has_value());
        if (!view) continue;
        EXPECT_TRUE(view->isSmall());
        EXPECT_FALSE(view->allowTap());
        EXPECT_EQ(view->diggCountView()->text(), "0");
        size_t before = votesSent();
        tap(*view);
        driver->runUntilIdle();
        EXPECT_EQ(votesSent(), before);
    }
}

TEST_F(VoteItemsTest, TheHeaderRowIsSixtyFivePointsWhateverItsTitle) {
    auto table = make<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    for (bool voted : {false, true}) {
        auto item = make<OmbrelThreadTitleDiggItem>();
        // The long title begins with 400 letters without a blank, so it cannot be wrapped between
        // words; the height must still be 65.
        item->setThreadTitle(voted ? std::string(400, 'w') + " a very long title" : "Short");
        item->setDiggs(7);
        item->setThreadID(seed::LongThreadID);
        item->setHasDigged(voted);
        EXPECT_EQ(OmbrelThreadTitleDiggItemCell::tableViewRowHeightForObject(*table, item), 65);

        auto cell = make<OmbrelThreadTitleDiggItemCell>();
        cell->setObject(item);
        cell->setFrame(CGRectMake(0, 0, 320, 65));
        // The cell is in no table here, so it is given its frame and laid out by hand before the
        // frames are checked.
        cell->layoutSubviews();
        ASSERT_TRUE(cell->diggView());
        // A thread already voted on gets a badge that refuses taps.
        EXPECT_EQ(cell->diggView()->allowTap(), !voted);
        EXPECT_EQ(cell->diggView()->threadID(), seed::LongThreadID);
        EXPECT_EQ(cell->diggView()->diggCountView()->text(), "7");
        EXPECT_EQ(cell->threadTitleLabel()->text(), item->threadTitle());
        // The title is 235 points wide, from x = 70 to 305, which leaves 15 points free at the
        // right of the 320-point row. Its height stays at 40 although the number of lines is
        // unlimited.
        EXPECT_EQ(cell->threadTitleLabel()->frame(), CGRectMake(70, 10, 320 - 85, 40));
        EXPECT_EQ(cell->threadTitleLabel()->numberOfLines(), 0);
        EXPECT_EQ(cell->diggView()->frame(), CGRectMake(5, 5, 50, 50));
        EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryNone);
    }
}

} // namespace
} // namespace zd::test
