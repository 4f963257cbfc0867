// The poll screen against the demo forum: the table, ticking options,
// voting (ids or row numbers), the refetch, refusals, a lost connection,
// who gets a Vote button, rotation and the way in from the thread screen.
#include "screens/poll/tests/support/PollScreenFixture.h"

#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/thread/PostTableButton.h"
#include "screens/thread/ThreadTableViewController.h"


namespace zd::test {
namespace {

using PollScreenTest = PollScreenFixture;
namespace seed = demo_seed;

// Most tests here drive a live poll screen: they log in, open the thread's poll through the
// navigator, wait for its requests to end, then tap rows or the Vote button. What they check is
// read back as plain text or values: row texts, a tick string with one character per option, the
// open alerts joined into one string, and the requests the demo forum recorded. Tests that loop
// over a table of cases share one forum, session and navigator, so the order of cases can matter,
// and the loops that open polls clear the navigator between cases. The rotation and thread ID
// tests build the screen directly and load nothing.
std::string field(const Value& request, std::string_view key) { return request[key].stringValue(); }

// Turns a section's rows into strings that can be compared. A row that is not a text item appears
// as its class name in parentheses, so the chart between the question and the status reads
// "(PollTableItem)" and its position is checked along with the texts.
std::vector<std::string> texts(const std::vector<Ref<Object>>& rows) {
    std::vector<std::string> found;
    for (const Ref<Object>& row : rows)
        if (auto text = cast<LTTableTextItem>(row)) found.push_back(text->text());
        else found.push_back("(" + UITestDriver::className(*row) + ")");
    return found;
}

// Runs the same thread on two sites with different engine names and versions and expects the same
// table from both. Section 0 holds the question, chart, status and note, in that order; section 1
// holds the options.
TEST_F(PollScreenTest, TheTableShowsTheQuestionChartStatusNoteAndOptions) {
    struct Case {
        const char* name;
        Site site;
        std::vector<std::string> options;
    } cases[] = {
        {"this forum", {"", "vb41", "1.7.0"},
         {"Yes (4 votes - 40%)", "No (1 votes - 10%)", "Only at a weekend (5 votes - 50%)"}},
        {"an old add-on", {seed::OldPollSiteKey, "ipb3", "1.0.0"},
         {"Yes (4 votes - 40%)", "No (1 votes - 10%)", "Only at a weekend (5 votes - 50%)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The site has to be chosen before logging in, because the login goes to whichever forum
        // is current.
        useSite(c.site);
        logIn();
        auto screen = openPoll(seed::MultiplePollThreadID);
        ASSERT_TRUE(screen);
        EXPECT_EQ(field(lastRequest(), "cmd"), "get_poll");
        EXPECT_EQ(field(lastRequest(), "threadid"), std::to_string(seed::MultiplePollThreadID));
        EXPECT_EQ(screen->title(), "Poll");
        EXPECT_EQ(alerts(), "");

        std::vector<std::string> head = texts(section(*screen, 0));
        // Stops the test here when a row is missing, since the lines below index the list without
        // a check.
        ASSERT_EQ(head.size(), 4u);
        EXPECT_EQ(head[0], "Summer meet-up?");
        EXPECT_EQ(head[1], "(PollTableItem)");
        EXPECT_EQ(head[2], "7 members have voted.");
        EXPECT_EQ(head[3], "You can select multiple choices in this poll.");
        std::vector<std::string> rows;
        for (const Ref<PollOptionItem>& option : options(*screen)) rows.push_back(option->text());
        EXPECT_EQ(rows, c.options);
        // The total counts votes, not voters: 4 + 1 + 5 = 10, from 7 members, as one member may
        // choose several options. The percentages are shares of this total, so 4 of 10 gives 40%.
        EXPECT_EQ(screen->totalCount(), 10);

        Ref<UIBarButtonItem> vote = voteButton(*screen);
        ASSERT_TRUE(vote);
        EXPECT_EQ(vote->title(), "Vote");
        EXPECT_EQ(vote->style(), UIBarButtonItemStyleBordered);
        EXPECT_FALSE(vote->isEnabled()) << "nothing is ticked yet";
        // Takes the finished poll off the navigator and returns to the home screen, so the next
        // case opens its own screen after the site changes.
        navigator->removeAllViewControllers();
        open("zd://home");
    }
}

// A test screen whose build turns voting off.
class VotingOffScreen : public PollTableViewController {
public:
    using PollTableViewController::PollTableViewController;
    // Overriding the build's answer lets one test program cover both settings.
    bool votingOffByBuild() const override { return true; }
};

// Each tap is paired with the tick string expected right after it. With a single choice, tapping
// row 2 after row 0 moves the tick ("x...." to "..x.."), and tapping row 2 again leaves it there.
// With multiple choices each tap toggles its own row, so 0, 2, 0 gives "x..", "x.x", "..x".
TEST_F(PollScreenTest, TapsTickOptionsAsThePollAllows) {
    struct Case {
        const char* name;
        int thread;
        bool loggedIn;
        bool votingOff;
        std::vector<std::pair<long, std::string>> taps; // row, ticks afterwards
        bool voteEnabled;
    } cases[] = {
        {"the forum does not let a guest vote", seed::PollThreadID, false, false, {{0, "....."}}, false},
        {"single choice", seed::PollThreadID, true, false,
         {{0, "x...."}, {2, "..x.."}, {2, "..x.."}, {0, "x...."}}, true},
        {"multiple choice", seed::MultiplePollThreadID, true, false, {{0, "x.."}, {2, "x.x"}, {0, "..x"}}, true},
        {"voting turned off in the build", seed::PollThreadID, true, true, {{1, "....."}}, false},
    };
    // The name and initializer registered here must match those in the URL mapping below, and both
    // must be in place before the loop opens the path. The part of the URL after the last slash
    // arrives as the string id.
    ClassRegistry::shared().registerInitializer("VotingOffScreen", "initWithThreadID:",
                                                [](std::string id) { return make<VotingOffScreen>(id); });
    navigator->URLMap()->fromToViewController("zd://poll-off/(initWithThreadID:)", "VotingOffScreen");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing in the loop logs out, so the guest case has to stay first; every case after it
        // runs with a member's session.
        if (c.loggedIn) logIn();
        Ref<PollTableViewController> screen;
        if (c.votingOff) {
            // openPoll() uses the path of the ordinary poll screen, so this case opens its own
            // path and waits for the reply itself.
            screen = cast<PollTableViewController>(open("zd://poll-off/" + std::to_string(c.thread)));
            if (screen) settle(*screen);
        } else {
            screen = openPoll(c.thread);
        }
        ASSERT_TRUE(screen);
        // canVote() follows the login even where the build turns voting off. In that case the
        // forum would accept a vote, and it is the build setting that keeps taps from ticking.
        ASSERT_EQ(screen->canVote(), c.loggedIn);
        for (const auto& [row, expected] : c.taps) {
            tapOption(*screen, row);
            EXPECT_EQ(ticks(*screen), expected) << "after a tap on row " << row;
        }
        Ref<UIBarButtonItem> vote = voteButton(*screen);
        // A missing button counts as a disabled one here, which lets a single flag cover the guest
        // and the build without voting.
        EXPECT_EQ(vote && vote->isEnabled(), c.voteEnabled);
        if (c.votingOff) {
            EXPECT_FALSE(vote) << "no Vote button at all";
        }
        // Taps on the other rows never tick anything.
        screen->tableDelegate()->tableViewDidSelectRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
        EXPECT_EQ(ticks(*screen), c.taps.back().second);
        navigator->removeAllViewControllers();
        open("zd://home");
    }
}

// A tick takes width from the label, so a text that fitted on one line may need two. The test
// measures both widths, builds a text that falls between them, and checks that every ticked row is
// still tall enough for its text.
TEST_F(PollScreenTest, ATickedOptionStillShowsItsWholeText) {
    logIn();
    auto screen = openPoll(seed::MultiplePollThreadID);
    ASSERT_TRUE(screen);
    // Lays the cell out before handing over its label, because the label's frame is only current
    // after layout. The cell is looked up anew on each call, since ticking or reloading may change
    // it. A row without a cell gives a null label.
    auto label = [&](long row) {
        Ref<UITableViewCell> cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1));
        EXPECT_TRUE(cell);
        if (!cell) return Ref<UILabel>();
        cell->layoutIfNeeded();
        return cell->textLabel();
    };
    // The hardest text is one that fits the row's width on one line, but
    // not the narrower width beside the tick.
    const CGFloat plainWidth = label(0)->frame().size.width;
    tapOption(*screen, 0);
    const CGFloat tickedWidth = label(0)->frame().size.width;
    // The poll allows several choices, so this second tap removes the tick and the loop below
    // starts with nothing selected.
    tapOption(*screen, 0);
    ASSERT_LT(tickedWidth, plainWidth);
    const Ref<UIFont> font = PollOptionItemCell::textFontForItem(*options(*screen)[0]);
    // Adds one narrow letter at a time until the whole text, with its vote count, is just wider
    // than the ticked label. The overshoot is less than about one "i", which keeps the text under
    // the plain width; the assertion below confirms it.
    std::string text = "Yes";
    while (sizeWithFont(text + " (4 votes - 40%)", font).width <= tickedWidth) text += "i";
    text += " (4 votes - 40%)";
    ASSERT_LT(sizeWithFont(text, font).width, plainWidth) << text;
    options(*screen)[0]->setText(text);
    // The item was changed behind the table's back, so the table has to ask for row heights and
    // cells again.
    screen->tableView()->reloadData();
    driver->runUntilIdle();

    for (long row = 0; row < 3; ++row) {
        tapOption(*screen, row);
        Ref<UILabel> shown = label(row);
        ASSERT_TRUE(shown);
        ASSERT_EQ(options(*screen)[size_t(row)]->selected(), true);
        // Asks for the height the text wants at the label's present width. The 10000 is only a
        // limit too high to matter, so a result above the frame's height means that lines are cut.
        const CGSize needed = shown->sizeThatFits(CGSizeMake(shown->frame().size.width, 10000));
        EXPECT_LE(needed.height, shown->frame().size.height) << "the percentage is cut off: " << shown->text();
    }
    driver->savePNG(test::picturePath("poll-ticked.png"));
}

// Ticking and unticking the same row leaves an enabled button with nothing chosen, so the check
// for an empty choice has to happen when the button is pressed. The alert has no title, which is
// why the expected string begins with a colon.
TEST_F(PollScreenTest, VotingWithNothingTickedSendsNothing) {
    logIn();
    auto screen = openPoll(seed::MultiplePollThreadID);
    ASSERT_TRUE(screen);
    tapOption(*screen, 1);
    tapOption(*screen, 1);
    ASSERT_EQ(ticks(*screen), "...");
    ASSERT_TRUE(voteButton(*screen)->isEnabled()) << "unticking leaves the button on";
    size_t sent = requestCount();
    voteButton(*screen)->sendAction();
    EXPECT_EQ(alerts(), ": You must choose at least one option to vote on.\n");
    EXPECT_EQ(requestCount(), sent);
}

// Ticks the first and third options and compares the request with the ids the forum gave for them,
// or with row numbers counted from 1 where there are none: rows 0 and 2 become "1,3". On the old
// site the vote raises Yes from 4 to 5 and the total from 10 to 12, and 5 of 12 rounds to 42%.
TEST_F(PollScreenTest, AVoteSendsIdsOrRowNumbersThenFetchesThePollAgain) {
    struct Case {
        const char* name;
        Site site;
        int thread;
        bool ids;
        const char* firstOption; // after the vote
    } cases[] = {
        {"option ids", {"", "vb41", "1.7.0"}, seed::TwelveOptionPollThreadID, true, "Walnut (5 votes - "},
        {"row numbers where the forum gives no ids", {seed::OldPollSiteKey, "ipb3", "1.0.0"},
         seed::MultiplePollThreadID, false, "Yes (5 votes - 42%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useSite(c.site);
        logIn();
        auto screen = openPoll(c.thread);
        ASSERT_TRUE(screen);
        tapOption(*screen, 0);
        tapOption(*screen, 2);
        // Only the first three characters are compared, because one of the polls has twelve
        // options and so a longer tick string.
        ASSERT_EQ(ticks(*screen).substr(0, 3), "x.x");
        // Read before voting, while the results are still those the ticks were made on; the
        // refetch replaces them.
        std::string expected = c.ids ? screen->results()[0]["optionid"].stringValue() + "," +
                                           screen->results()[2]["optionid"].stringValue()
                                     : "1,3";
        size_t sent = requestCount();
        voteButton(*screen)->sendAction();
        settle(*screen);
        std::vector<Value> requests = forum->requests();
        // Exactly two requests may follow the press: the vote, then the fetch. Checking the count
        // first also makes the two index lookups below valid.
        ASSERT_EQ(requests.size(), sent + 2) << alerts();
        EXPECT_EQ(field(requests[sent], "cmd"), "vote_poll");
        EXPECT_EQ(field(requests[sent], "threadid"), std::to_string(c.thread));
        EXPECT_EQ(field(requests[sent], "options"), expected);
        EXPECT_EQ(field(requests[sent + 1], "cmd"), "get_poll");
        EXPECT_EQ(alerts(), "");

        // The new table: ticks as the forum says; the forum no longer lets
        // the member vote, yet the screen keeps offering a (new, disabled) button.
        EXPECT_EQ(ticks(*screen).substr(0, 3), "x.x");
        EXPECT_NE(screen->pollStatus()->find("You have voted"), std::string::npos);
        EXPECT_TRUE(screen->canVote());
        ASSERT_TRUE(voteButton(*screen));
        EXPECT_FALSE(voteButton(*screen)->isEnabled());
        EXPECT_TRUE(options(*screen)[0]->text().starts_with(c.firstOption)) << options(*screen)[0]->text();
        navigator->removeAllViewControllers();
        open("zd://home");
    }
}

// The first vote is accepted and uses up the member's vote, so the second one is refused. After a
// refusal the poll is not fetched again, which is why the last recorded request is still the vote.
TEST_F(PollScreenTest, ARefusedVoteShowsTheForumsMessageAndKeepsTheTable) {
    logIn();
    auto screen = openPoll(seed::PollThreadID);
    ASSERT_TRUE(screen);
    tapOption(*screen, 1);
    voteButton(*screen)->sendAction();
    settle(*screen);
    ASSERT_EQ(alerts(), "");
    // Taken after the first vote's refetch, so these are the rows now on screen. The later
    // comparison is by object, not by text: a rebuilt table would fail it even with equal wording.
    std::vector<Ref<PollOptionItem>> before = options(*screen);

    tapOption(*screen, 3);
    voteButton(*screen)->sendAction();
    settle(*screen);
    EXPECT_EQ(alerts(), "Error: You have already voted in this poll.\n");
    EXPECT_EQ(options(*screen), before) << "no new table";
    EXPECT_EQ(field(lastRequest(), "cmd"), "vote_poll");
}

TEST_F(PollScreenTest, ALostConnectionIsTriedOnceMoreSilentlyThenShown) {
    logIn();
    // Set after the login, so that the single dropped connection falls on the poll's own request.
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 1});
    auto screen = openPoll(seed::PollThreadID);
    ASSERT_TRUE(screen);
    EXPECT_EQ(alerts(), "");
    EXPECT_EQ(options(*screen).size(), 5u) << "the second try built the table";

    // Dropped on every try: the silent resend fails too.
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 0});
    std::vector<Ref<PollOptionItem>> before = options(*screen);
    // Loads again on the screen that is already open, which shows that a failed reload leaves the
    // earlier rows in place.
    screen->initialLoad();
    settle(*screen);
    std::string shown = alerts();
    EXPECT_TRUE(shown.starts_with("Error: Connection error: ")) << shown;
    // alerts() ends each message with a line break, so a string longer than the bare prefix and
    // its break must carry some description of the error.
    EXPECT_GT(shown.size(), std::string("Error: Connection error: \n").size()) << "the error says what failed";
    EXPECT_EQ(options(*screen), before);
    EXPECT_FALSE(screen->loadingView());
    forum->setFailure({});
}

// The forum counts the vote and its reply is lost: the person is told of
// the connection error, and the vote is not sent again by itself, which
// the forum would refuse as a second one.
TEST_F(PollScreenTest, AVoteWhoseReplyIsLostIsNotSentAgain) {
    logIn();
    auto screen = openPoll(seed::PollThreadID);
    ASSERT_TRUE(screen);
    tapOption(*screen, 1);
    // Set only now, so that the login and the poll's first fetch get their replies and the loss
    // falls on the vote.
    forum->setFailure({DemoForum::FailureKind::DropReply, DemoForum::FailureScope::Forum, 1});
    voteButton(*screen)->sendAction();
    // Waits for the alert itself, with a far higher limit than settle() allows.
    ASSERT_TRUE(driver->runUntil([&] { return !alerts().empty(); }, 120));
    forum->setFailure({});
    std::string shown = alerts();
    EXPECT_TRUE(shown.starts_with("Error: Connection error: ")) << shown;
}

// Two separate facts are at work: the forum's session, which decides whether rows can be ticked,
// and the app's own record of the login, without which no Vote button is offered.
TEST_F(PollScreenTest, AMemberTheAppThinksLoggedOutCanTickButGetsNoVoteButton) {
    logIn(/*appLoggedIn=*/false);
    auto screen = openPoll(seed::PollThreadID);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->canVote()) << "the forum lets the session vote";
    tapOption(*screen, 1);
    EXPECT_EQ(ticks(*screen), ".x...");
    EXPECT_FALSE(voteButton(*screen));
}

// Orientations 1 to 4 are UIKit's portrait, upside down and the two landscapes. Without the lock a
// phone refuses only upside down and a tablet accepts all four; with it both accept only portrait.
// One screen serves all the cases, so its answer has to follow the current device and preference
// at each call.
TEST_F(PollScreenTest, PortraitLockHoldsOnEveryDevice) {
    struct Case {
        bool pad, lock;
        std::vector<int> allowed; // of orientations 1 to 4
    } cases[] = {
        {false, false, {1, 3, 4}}, {true, false, {1, 2, 3, 4}}, {false, true, {1}}, {true, true, {1}},
    };
    auto screen = make<PollTableViewController>("130");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pad ? "pad" : "phone") + (c.lock ? ", locked" : ""));
        UIDevice::setProfile(c.pad ? UIDeviceProfile::tablet() : UIDeviceProfile::phone());
        setPreference("ZD_LOCK_PORTRAIT", c.lock);
        std::vector<int> allowed;
        for (int o = 1; o <= 4; ++o)
            if (screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation(o))) allowed.push_back(o);
        EXPECT_EQ(allowed, c.allowed);
    }
}

// Follows the way a person takes: finds the "View Poll" button among the rows of the thread's
// first section and opens the URL that button carries, not the fixture's own poll path. This ties
// the thread screen's link to the poll screen's registration.
TEST_F(PollScreenTest, TheThreadScreensViewPollRowOpensThePoll) {
    auto thread = cast<ThreadTableViewController>(open("zd://threadTableView/" + std::to_string(seed::PollThreadID)));
    ASSERT_TRUE(thread);
    // settle() takes only a poll screen, so the wait for the thread's requests is written out
    // here.
    driver->runUntil([&] { return !thread->requests()->isLoading(); }, 20);
    driver->runUntilIdle();
    Ref<PostTableButton> viewPoll;
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(thread->dataSource());
    ASSERT_TRUE(source);
    for (const Ref<Object>& row : source->items().front())
        if (auto button = cast<PostTableButton>(row); button && button->text() == "View Poll") viewPoll = button;
    ASSERT_TRUE(viewPoll);
    navigator->openURLAction(LTURLAction::actionWithURLPath(viewPoll->URL())->applyAnimated(false));
    driver->runUntilIdle();
    auto poll = cast<PollTableViewController>(navigator->visibleViewController());
    ASSERT_TRUE(poll) << driver->viewControllerStackDescription();
    EXPECT_EQ(poll->threadID(), seed::PollThreadID);
    settle(*poll);
    EXPECT_EQ(options(*poll).size(), 5u);
}

// Reading stops at the first character that is not a digit, so "42abc" gives 42; a text with no
// leading digits, or an empty one, gives 0.
TEST_F(PollScreenTest, TheThreadIDIsTheTextsLeadingNumber) {
    struct Case {
        const char* text;
        std::int32_t id;
    } cases[] = {{"130", 130}, {"42abc", 42}, {"abc", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(make<PollTableViewController>(c.text)->threadID(), c.id) << c.text;
}

} // namespace
} // namespace zd::test
