// What the forum screen sends and how it reads the answers, checked against
// the fields the demo forum received: paging and reloads, a further page
// that fails, the current threads by engine, thread prefixes, the forum
// password, mark read and its failures, logout, a mark read or logout that
// is lost once and sent again, replies that arrive late,
// refused search commands, and new threads typed into the post composer
// whose connection drops, that the forum refuses or cannot answer, that are
// never sent again by a time-out, and that are answered while the photo
// picker leaves the composer.
#include "screens/compose/ZDMessageController.h"
#include "screens/forum/tests/support/ForumScreenFixture.h"

#include "core/addon/AddonReply.h"
#include "core/database/SQLDatabase.h"
#include "lattice/views/LTErrorView.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIToolbar.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/forum/LoginPopupViewController.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <functional>

namespace zd {
namespace {

namespace keys = preference_keys;

// Makes the screen send requests and compares what the demo forum recorded, along with the rows
// and alerts that follow. The usual round is to note requestCount() as a mark, act, wait with
// settle(), then read requestsSince(mark) or lastRequest(). A failure is set on the forum before
// the act and stays in force until it is used up or cleared, so its place among the steps decides
// which request it hits. Where the demo forum cannot give the answer wanted, a test runs its own
// server and makes it the current forum under the id 99.
class ForumRequestTest : public test::ForumScreenFixture {
protected:
    // Places the list at the exact offset and then reports the end of the drag, so the reload
    // threshold can be tested to the point, which a simulated finger could not promise. The
    // settle() afterwards also covers a pull that starts no request.
    void pull(const Ref<ForumTableViewController>& screen, CGFloat distance) {
        screen->tableView()->setContentOffset(CGPointMake(0, -distance));
        // False says that the list will not go on moving by itself after the finger lifts.
        screen->tableDelegate()->scrollViewDidEndDragging(*screen->tableView(), false);
        settle(screen);
    }

    // The thread rows of the list, in order.
    std::vector<Ref<ThreadSummaryTableItem>> threadRows(const Ref<ForumTableViewController>& screen) {
        // Footers, forum rows and notices are passed over, so the size of the result is the number
        // of threads shown.
        std::vector<Ref<ThreadSummaryTableItem>> rows;
        for (const auto& section : sections(screen))
            for (const Ref<Object>& row : section.rows)
                if (auto item = std::dynamic_pointer_cast<ThreadSummaryTableItem>(row)) rows.push_back(item);
        return rows;
    }

    // Threads of the forum with this title, as the server has them.
    int threadsTitled(int forumID, const std::string& title) {
        // Asks the forum directly, past the screen and its cached rows, and blocks until the
        // answer is in. It is a get_forum request to the same endpoint, so checks on lastRequest()
        // belong before a call to this.
        auto request = ZDFormDataRequest::requestWithURL(URL::parse(*ZDFormDataRequest::forumEndpointURL()).value());
        request->setPostValue("get_forum", "cmd");
        request->setPostValue(Value(forumID), "forumid");
        // One page has to hold the whole forum, since no second page is fetched. Threads beyond
        // the first 1000 would not be counted.
        request->setPostValue("1000", "perpage");
        request->startSynchronous();
        int count = 0;
        const AddonReply reply = AddonReply::parse(*request);
        for (const Value& thread : reply.data()["threads"].array())
            if (thread["thread_title"].string() == title) ++count;
        return count;
    }

    // Uses EXPECT inside because an ASSERT cannot leave a function that returns a value. The
    // result is null when no composer opened, and callers assert on that.
    Ref<ZDMessageController> openComposer(const Ref<ForumTableViewController>& screen) {
        screen->multiButtonPressed();
        driver->runUntilIdle();
        EXPECT_TRUE(driver->pressSheetButton("New Thread"));
        driver->runUntilIdle();
        return screen->composer();
    }

    // Picks the prefix on the composer's sheet, when it shows one.
    void choosePrefix(ZDMessageController& composer, std::optional<long> row) {
        // Forums without prefixes show no sheet, and then this does nothing, so a test can call it
        // for every forum alike.
        if (!composer.isPrefixSheetShown()) return;
        Ref<UIPickerView> picker;
        Ref<UISegmentedControl> done;
        for (const Ref<UIView>& view : composer.prefixSheet()->subviews()) {
            if (auto found = cast<UIPickerView>(view)) picker = found;
            // The Done control is known only by the title of its first segment, so a change of
            // that title breaks this search and the assertion below reports it.
            if (auto control = cast<UISegmentedControl>(view); control && control->titleForSegmentAtIndex(0) == "Done")
                done = control;
        }
        ASSERT_TRUE(picker && done);
        // Tells the composer of the choice directly, as the picker would after a turn of its
        // wheel. Without a row the sheet is closed with whatever it had chosen.
        if (row) composer.pickerViewDidSelectRowInComponent(*picker, *row, 0);
        ASSERT_TRUE(driver->tap(Ref<UIView>(done)));
        driver->runUntilIdle();
    }

    // Types the subject and the message as a person would, in the field and
    // the text view the composer shows.
    void write(ZDMessageController& composer, const std::string& subject, const std::string& message) {
        // The text goes to the field that has the focus, so each field is tapped before anything
        // is typed. Index 0 is the subject and 1 the message.
        ASSERT_TRUE(driver->tap(composer.viewForFieldAtIndex(0)));
        driver->typeText(subject);
        ASSERT_TRUE(driver->tap(composer.viewForFieldAtIndex(1)));
        driver->typeText(message);
        driver->runUntilIdle();
    }

    void send(const Ref<ForumTableViewController>& screen) {
        ASSERT_TRUE(driver->tap("Send"));
        // The end of posting covers success and failure alike, so the caller has to look at the
        // alerts or the composer to tell which it was.
        EXPECT_TRUE(driver->runUntil([&] { return !screen->isPosting(); }, 20));
        driver->runUntilIdle();
    }

    // One way a request can go unanswered, and the alert that tells of it.
    struct FailureCase {
        const char* what;
        DemoForum::FailureKind failure;
        // Only the beginning of the alert, since what follows "Parse Error: " or "Connection
        // error: " is not fixed by these tests.
        std::string alert;
    };
    // A dropped connection may be tried again without a word, so the failure has to hold for the
    // second try too before an alert appears.
    static constexpr const char* DroppedTwice = "the connection drops, also on the retry";

    // Runs the request that `ask` starts under the failure, then checks
    // the alert's start and closes it.
    void failWhile(const Ref<ForumTableViewController>& screen, const FailureCase& c, const std::function<void()>& ask) {
        // The count of 0 keeps the failure in force until it is cleared, so a retry meets it as
        // well. Tests that want to lose a single request pass 1 instead.
        forum->setFailure({c.failure, DemoForum::FailureScope::Forum, 0, 0});
        ask();
        settle(screen);
        // Cleared once the screen has settled, so the requests a test makes after this call are
        // answered normally again.
        forum->setFailure({});
        EXPECT_EQ(alerts().substr(0, c.alert.size()), c.alert);
        // The alert is closed here, so later readings of alerts() show only what came after it.
        ASSERT_TRUE(driver->pressAlertButton("OK"));
    }
};

TEST_F(ForumRequestTest, ReloadAfterPagingFetchesEveryLoadedPageAtOnce) {
    setPreference(keys::ThreadsPerFetch, 5);
    Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
    ASSERT_TRUE(screen);
    EXPECT_EQ(field(lastRequest(), "perpage"), "5");
    EXPECT_EQ(field(lastRequest(), "page"), "1");
    EXPECT_EQ(field(lastRequest(), "forumid"), "5");
    for (int page = 2; page <= 3; ++page) {
        // Taps the button when it can be reached and otherwise calls the action directly. The
        // comma expression makes the second half true, so the assertion holds either way and the
        // checks on the request below do the testing.
        ASSERT_TRUE(driver->tap("Load More Threads") || (screen->loadMoreThreads(), true));
        settle(screen);
        EXPECT_EQ(field(lastRequest(), "perpage"), "5");
        EXPECT_EQ(field(lastRequest(), "page"), std::to_string(page));
    }
    // Three pages of 5 make 15 rows; the footer is not among them.
    EXPECT_EQ(threadRows(screen).size(), 15u);

    const size_t mark = requestCount();
    // The threshold is tried on both sides: 64 points must send nothing, 65 exactly one request.
    pull(screen, 64);
    EXPECT_EQ(requestCount(), mark) << "a pull short of 65 points does not reload";
    pull(screen, 65);
    ASSERT_EQ(requestCount(), mark + 1);
    EXPECT_EQ(field(lastRequest(), "cmd"), "get_forum");
    // Pages 1 to 3 are fetched again as one page of 15, so the list does not shrink back to 5 rows
    // after a reload.
    EXPECT_EQ(field(lastRequest(), "perpage"), "15");
    EXPECT_EQ(field(lastRequest(), "page"), "1");
    EXPECT_EQ(threadRows(screen).size(), 15u);
}

// A reload asks for every row loaded so far in one reply, however many:
// after 30 pages of 40 loaded one by one, it brings back all 1 240 rows,
// and the next page goes on from there, so no row is lost and none shown twice.
TEST_F(ForumRequestTest, AReloadAfterManyPagesKeepsEveryRowOnce) {
    {
        // Writes to the demo forum's own database file before any screen is open, so the first
        // page already sees the added threads.
        Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(testFolder->file("demo-forum.sqlite"));
        ASSERT_TRUE(db->open());
        // The recursive query counts from 1 to 1300 and makes one thread for each number, which is
        // more than the 32 pages of 40 this test goes through.
        ASSERT_TRUE(db->executeUpdate("INSERT INTO threads (forum_id, title) WITH RECURSIVE n(i) AS "
                                      "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) SELECT 5, 'Crowd ' || i FROM n"));
        // Gives each new thread one post, with a time that rises with its id, so that the times
        // all differ.
        ASSERT_TRUE(db->executeUpdate("INSERT INTO posts (thread_id, user_id, created, body) "
                                      "SELECT id, 1, 1000 + id, 'x' FROM threads WHERE title LIKE 'Crowd %'"));
        db->close();
    }
    setPreference(keys::ThreadsPerFetch, 40);
    Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
    ASSERT_TRUE(screen);
    // Both numbers are needed: the row count alone would miss one row lost and another doubled,
    // and the count of distinct ids alone would miss extra copies.
    auto expectEachRowOnce = [&](size_t count) {
        std::set<std::int32_t> ids;
        const std::vector<Ref<ThreadSummaryTableItem>> rows = threadRows(screen);
        for (const Ref<ThreadSummaryTableItem>& row : rows) ids.insert(row->threadID());
        EXPECT_EQ(rows.size(), count);
        EXPECT_EQ(ids.size(), count) << "no row twice";
    };
    // Page 1 came with opening the screen, so pages 2 to 31 bring it to 31 × 40 = 1240 rows.
    for (int page = 2; page <= 31; ++page) {
        screen->loadMoreThreads();
        settle(screen);
    }
    expectEachRowOnce(1240);

    screen->reloadPressed();
    settle(screen);
    // 31 loaded pages times 40 are asked for as one page, with no upper limit cutting the number
    // down.
    EXPECT_EQ(field(lastRequest(), "perpage"), "1240");
    expectEachRowOnce(1240);

    screen->loadMoreThreads();
    settle(screen);
    // The page number must not start over after the reload: page 32 of 40 begins at row 1241, just
    // after the last row held. Asking for page 2 would bring rows already shown.
    EXPECT_EQ(field(lastRequest(), "page"), "32");
    expectEachRowOnce(1280);
}

TEST_F(ForumRequestTest, AFailedPageCanBeAskedForAgain) {
    setPreference(keys::ThreadsPerFetch, 5);
    const FailureCase cases[] = {
        {"not JSON", DemoForum::FailureKind::NotJSON, "Parse Error: "},
        {DroppedTwice, DemoForum::FailureKind::DropConnection, "Error: Connection error: "},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
        ASSERT_TRUE(screen);
        failWhile(screen, c, [&] { screen->loadMoreThreads(); });

        std::vector<test::ForumScreenFixture::Section> list = sections(screen);
        ASSERT_FALSE(list.empty());
        auto footer = std::dynamic_pointer_cast<ButtonTableItem>(list.back().rows.back());
        ASSERT_TRUE(footer && footer->caption());
        // The footer must come back with its button after the failure, since the button is how a
        // person asks for the page again.
        EXPECT_EQ(footer->cButtonText(), std::optional<std::string>("Load More Threads"));
        EXPECT_EQ(*footer->caption(), "Viewing 5 of 23 threads.");
        ASSERT_TRUE(driver->tap("Load More Threads") || (screen->loadMoreThreads(), true));
        settle(screen);
        // The page number may not stay advanced after a failure. If it did, page 3 would follow
        // page 1, and five threads would be missing from the middle of the list.
        EXPECT_EQ(field(lastRequest(), "page"), "2") << "the failed page is asked for, not the one after it";
        EXPECT_EQ(threadRows(screen).size(), 10u);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumRequestTest, CurrentThreadsPageByEngine) {
    setPreference(keys::ThreadsPerFetch, 3);
    setPreference(keys::CurrentDaysBack, 30);
    struct Case {
        const char* engine;
        std::string firstCmd, moreCmd;
        // True when a further page takes the place of the rows shown, false when it is added below
        // them.
        bool replaces;
    };
    // With vb41 and xen10 the first answer provides a search id, and later pages are fetched by it
    // and added, giving 3 + 3 = 6 rows. With phpbb30 and ipb3 the same command is sent again with
    // page 2, and its 3 rows replace the first ones.
    const Case cases[] = {
        {"vb41", "search_getnew", "search_searchid", false},
        {"xen10", "search_getnew", "search_searchid", false},
        {"phpbb30", "search", "search", true},
        {"ipb3", "search_getnew", "search_getnew", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        // The platform is set before opening because the first command already depends on it.
        data().setForumPlatform(c.engine);
        Ref<ForumTableViewController> screen = open("zd://forumTableView/newthreads");
        ASSERT_TRUE(screen);
        Value first = lastRequest();
        EXPECT_EQ(field(first, "cmd"), c.firstCmd);
        EXPECT_EQ(field(first, "days"), "30");
        // The plain search names the current threads through search_id, the other engines through
        // the field "do", so both the field and its value are chosen by the first command.
        EXPECT_EQ(field(first, c.firstCmd == "search" ? "search_id" : "do"),
                  c.firstCmd == "search" ? "current" : "getdaily");
        ASSERT_EQ(threadRows(screen).size(), 3u);
        // Copied as text, because the row it comes from may be gone once the next page replaces
        // the list.
        const std::string firstTitle = *threadRows(screen).front()->threadTitle();

        screen->loadMoreThreads();
        settle(screen);
        Value more = lastRequest();
        EXPECT_EQ(field(more, "cmd"), c.moreCmd);
        EXPECT_EQ(field(more, "page"), "2");
        EXPECT_EQ(field(more, "perpage"), "3");
        if (c.moreCmd == "search_searchid") {
            EXPECT_NE(field(more, "searchid"), "(absent)");
        }
        // A stored search already has its range of days, so the number goes along only when the
        // whole query is repeated.
        EXPECT_EQ(field(more, "days"), c.replaces ? "30" : "(absent)");
        std::vector<Ref<ThreadSummaryTableItem>> rows = threadRows(screen);
        EXPECT_EQ(rows.size(), c.replaces ? 3u : 6u);
        // Appending must leave the first row as it was and replacing must change it, so the
        // comparison has to come out opposite to the flag.
        EXPECT_EQ(*rows.front()->threadTitle() == firstTitle, !c.replaces);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumRequestTest, NewThreadsSendTheirPrefixOnlyWhenItCounts) {
    logIn();
    struct Case {
        const char* what;
        int forumID;
        std::optional<long> choice;
        // The value expected in the request, where "(absent)" stands for a field that is not sent
        // at all.
        std::string prefixid;
    };
    // Where a prefix is optional, the picker begins with an entry for none, so row 1 is the prefix
    // with id 1. Where it is required there is no such entry, and row 0 already means id 1. Forum
    // 9 shows no sheet, so its row goes unused.
    const Case cases[] = {
        {"required, first entry", 7, 0, "1"},
        {"required, second entry", 7, 1, "2"},
        {"optional, no prefix", 6, 0, "(absent)"},
        {"optional, a prefix", 6, 1, "1"},
        {"none offered", 9, 0, "(absent)"},
    };
    // Numbers the subjects, so each thread has a title of its own and the count of 1 at the end
    // cannot be met by an earlier round.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ForumTableViewController> screen = open("zd://forumTableView/" + std::to_string(c.forumID));
        ASSERT_TRUE(screen);
        Ref<ZDMessageController> composer = openComposer(screen);
        ASSERT_TRUE(composer);
        // Comes before the typing, because the sheet is shown as the composer opens and has to be
        // closed first.
        choosePrefix(*composer, c.choice);
        write(*composer, "Prefix case " + std::to_string(++n), "Testing the prefix.");
        const size_t mark = requestCount();
        send(screen);
        // The post is followed by the request that reloads the list, so it is picked out by its
        // command and not taken as the last one.
        Value post;
        for (const Value& request : requestsSince(mark))
            if (field(request, "cmd") == "post_message") post = request;
        EXPECT_EQ(field(post, "cmd"), "post_message");
        EXPECT_EQ(field(post, "forumid"), std::to_string(c.forumID));
        EXPECT_EQ(field(post, "subject"), "Prefix case " + std::to_string(n));
        EXPECT_EQ(field(post, "message"), "Testing the prefix.");
        // The composer can still be asked for its start time after the screen has let go of it,
        // because this test holds its own reference.
        EXPECT_EQ(field(post, "poststarttime"), composer->postStartTime().stringValue());
        EXPECT_EQ(field(post, "prefixid"), c.prefixid);
        EXPECT_EQ(alerts(), "");
        EXPECT_FALSE(screen->composer()) << "a sent thread closes the composer";
        // The list comes back with the new thread.
        EXPECT_EQ(field(lastRequest(), "cmd"), "get_forum");
        // Asks the server and not the list on screen, and only after the check on lastRequest(),
        // which this request would otherwise disturb.
        EXPECT_EQ(threadsTitled(c.forumID, "Prefix case " + std::to_string(n)), 1);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumRequestTest, ForumPasswordIsAskedOnce) {
    struct Case {
        const char* what;
        std::string typed;
        bool done; // the Done button, else the keyboard's Go key
        std::string alert;
        // "popped" means that the screen leaves without asking the forum; "sent" means that the
        // password goes out in one request.
        bool popped, sent;
    };
    const Case cases[] = {
        {"right password", test::ForumPassword, true, "", false, true},
        {"wrong password", "not it", true, "Error: Incorrect password specified.\n", false, true},
        {"empty through Go", "", false, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier round may have left the forum's cookies behind, and with them the forum could
        // open without asking for its password.
        HTTPCookieStorage::shared().removeAllCookies();
        // Puts the index underneath, so that there is a screen to go back to when the protected
        // forum is left.
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://forumTableView/index"));
        driver->runUntilIdle();
        Ref<ForumTableViewController> screen = open("zd://forumTableView/12?title=Back%20Room");
        ASSERT_TRUE(screen);
        // The pop-up is the visible controller while the forum screen stays below it, so it has to
        // be fetched this way and not through the top of the stack.
        auto popup = std::dynamic_pointer_cast<LoginPopupViewController>(navigator->visibleViewController());
        ASSERT_TRUE(popup);
        // The pop-up's message is the name of the notification it answers with, not a text for the
        // reader.
        EXPECT_EQ(popup->message(), "passwordReceived");
        const size_t mark = requestCount();
        popup->passwordField()->setText(c.typed);
        if (c.done) popup->donePressed();
        else popup->textFieldShouldReturn(*popup->passwordField());
        settle(screen);
        std::vector<Value> sent = requestsSince(mark);
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // The record of a request shows "(removed)" where a password was sent, so this tells
            // that one went out without giving its value. "(absent)" would mean that none was
            // sent.
            EXPECT_EQ(field(sent[0], "password"), "(removed)");
            EXPECT_EQ(field(sent[0], "forumid"), "12");
        }
        EXPECT_EQ(alerts(), c.alert);
        if (!c.alert.empty()) {
            ASSERT_TRUE(driver->pressAlertButton("OK"));
        }
        driver->runUntilIdle();
        const bool shown = navigator->topViewController() == screen;
        // The forum stays on top only in the first case. An empty entry leaves it at once, and a
        // wrong password leaves it after the alert has been answered.
        EXPECT_EQ(shown, !c.popped && c.alert.empty());
        if (c.typed == test::ForumPassword) {
            EXPECT_FALSE(threadRows(screen).empty());
        }
        // The pop-up's answer reaches no screen once it has gone.
        const size_t after = requestCount();
        // Posts the same notification by hand. The forum screen must have stopped listening after
        // the first answer, or "late" would go out as a password.
        NotificationCenter::defaultCenter().post(LoginPopupViewController::kPasswordReceived, nullptr, Value("late"));
        driver->runUntilIdle();
        EXPECT_EQ(requestCount(), after);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumRequestTest, DoneWithAnEmptyPasswordOnlyAlerts) {
    Ref<ForumTableViewController> screen = open("zd://forumTableView/12?title=Back%20Room");
    auto popup = std::dynamic_pointer_cast<LoginPopupViewController>(navigator->visibleViewController());
    ASSERT_TRUE(popup);
    // The Done button with nothing typed keeps the pop-up open and explains, whereas the
    // keyboard's Go key with nothing typed leaves the forum.
    popup->donePressed();
    driver->runUntilIdle();
    EXPECT_EQ(alerts(), "Error: You must enter a password.\n");
    EXPECT_EQ(navigator->visibleViewController(), popup);
    // Blanks around a password are kept as typed.
    driver->pressAlertButton("OK");
    const size_t mark = requestCount();
    // The correct password between two blanks must be refused by the forum. If the blanks were
    // trimmed on the way, it would be accepted and no alert would come.
    popup->passwordField()->setText(std::string(" ") + test::ForumPassword + " ");
    popup->donePressed();
    settle(screen);
    ASSERT_EQ(requestsSince(mark).size(), 1u);
    EXPECT_EQ(alerts(), "Error: Incorrect password specified.\n");
}

TEST_F(ForumRequestTest, MarkReadSendsTheForumOnlyForARealForum) {
    logIn();
    struct Case {
        const char* URL;
        std::string forumid, question;
    };
    // The index stands for all forums, so it sends no forumid and asks a wider question, while a
    // real forum sends its own id.
    const Case cases[] = {
        {"zd://forumTableView/index", "(absent)", "This will mark all posts in all forums as read.  Continue?"},
        {"zd://forumTableView/6", "6", "This will mark all posts in this forum and all subforums read.  Continue?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        Ref<ForumTableViewController> screen = open(c.URL);
        ASSERT_TRUE(screen);
        screen->multiButtonPressed();
        driver->runUntilIdle();
        ASSERT_TRUE(driver->pressSheetButton("Mark As Read"));
        driver->runUntilIdle();
        // The text is the alert's title, a colon, its message and a line end. These questions have
        // no title, hence the bare colon in front.
        EXPECT_EQ(alerts(), ": " + c.question + "\n");
        // The mark is set after the question appears and before the answer, so exactly the
        // requests caused by "Yes" are counted.
        const size_t mark = requestCount();
        ASSERT_TRUE(driver->pressAlertButton("Yes"));
        settle(screen);
        std::vector<Value> sent = requestsSince(mark);
        ASSERT_EQ(sent.size(), 2u) << "mark read, then the list again";
        EXPECT_EQ(field(sent[0], "cmd"), "mark_read");
        EXPECT_EQ(field(sent[0], "forumid"), c.forumid);
        EXPECT_EQ(field(sent[1], "cmd"), "get_forum");
        // Marking read puts the screen into another mode for a while. It must be back in forum
        // mode after the reload, since the mode decides how an answer is read.
        EXPECT_EQ(screen->mode(), ForumTableViewController::ModeForum);
        for (const Ref<ThreadSummaryTableItem>& row : threadRows(screen)) EXPECT_EQ(row->threadNew(), 0);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumRequestTest, AnUnansweredMarkReadLeavesTheListAsItWas) {
    // Logged in here but not at the forum, the forum refuses.
    const FailureCase cases[] = {
        {"refused", DemoForum::FailureKind::None, "Error: You must be logged in to mark forums read.\n"},
        {"not JSON", DemoForum::FailureKind::NotJSON, "Parse Error: "},
        {DroppedTwice, DemoForum::FailureKind::DropConnection, "Error: Connection error: "},
    };
    setPreference(keys::ThreadsPerFetch, 10);
    // Sets the flag on this side only, without logIn(), so the screen offers the action while the
    // forum knows of no login and refuses it.
    data().setLoggedIn(true);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
        ASSERT_TRUE(screen);
        failWhile(screen, c, [&] { screen->markAsRead(true); });
        EXPECT_EQ(screen->mode(), ForumTableViewController::ModeForum);
        // Rebuilt, the forum's threads stay one section, not one per forum.
        screen->headerBar()->setSelectedTabIndex(1);
        // Going to another tab and back makes the screen build its list again, which would show a
        // mode left over from the failed request.
        screen->headerBar()->setSelectedTabIndex(0);
        std::vector<test::ForumScreenFixture::Section> list = sections(screen);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back().title.substr(0, 9), "Threads (");
        // All ten threads of the first page are still there, so the failure neither emptied nor
        // shortened the list.
        EXPECT_EQ(threadRows(screen).size(), 10u);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

// Marking read and logging out set a state by name: one whose connection
// drops, or whose reply is lost after the forum carried it out, is sent
// again without a word and ends as if nothing had been lost.
TEST_F(ForumRequestTest, AMarkReadOrLogoutLostOnceGoesThroughSilently) {
    struct Case {
        const char* entry;
        const char* command;
        // With a dropped connection the command gets no answer; with a dropped reply the forum has
        // already carried it out, so the resend asks for a state that is in force already.
        DemoForum::FailureKind failure;
    };
    const Case cases[] = {
        {"Mark As Read", "mark_read", DemoForum::FailureKind::DropConnection},
        {"Mark As Read", "mark_read", DemoForum::FailureKind::DropReply},
        {"Logout", "logout", DemoForum::FailureKind::DropConnection},
        {"Logout", "logout", DemoForum::FailureKind::DropReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.failure == DemoForum::FailureKind::DropReply ? ", reply lost" : ", dropped"));
        // Logs in on every round, because the logout rounds end the login.
        logIn();
        Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
        ASSERT_TRUE(screen);
        screen->multiButtonPressed();
        driver->runUntilIdle();
        ASSERT_TRUE(driver->pressSheetButton(c.entry));
        driver->runUntilIdle();
        const size_t mark = requestCount();
        // Lost once only, so the resend goes through. It is set just before "Yes", so the command
        // itself meets the failure and not the loading of the list.
        forum->setFailure({c.failure, DemoForum::FailureScope::Forum, 1, 0});
        ASSERT_TRUE(driver->pressAlertButton("Yes"));
        settle(screen);
        // Until the list is asked for again, or an alert tells of a loss.
        driver->runUntil([&] {
            std::vector<Value> sent = requestsSince(mark);
            return !UIAlertView::visibleAlertViews().empty() ||
                   (!sent.empty() && field(sent.back(), "cmd") == "get_forum" && !screen->isLoading());
        });
        forum->setFailure({});
        EXPECT_EQ(alerts(), "");
        std::vector<Value> sent = requestsSince(mark);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(field(sent.back(), "cmd"), "get_forum") << "the list is asked for again";
        EXPECT_EQ(field(sent.front(), "cmd"), c.command);
        // The command is held as a pointer to characters. Wrapping it in a string_view compares
        // the text, where a plain comparison would compare addresses.
        if (std::string_view(c.command) == "logout") {
            EXPECT_FALSE(data().loggedIn());
        } else {
            EXPECT_EQ(screen->mode(), ForumTableViewController::ModeForum);
            for (const Ref<ThreadSummaryTableItem>& row : threadRows(screen)) EXPECT_EQ(row->threadNew(), 0);
        }
        // Closes whatever an unsuccessful round left open, so that a leftover alert does not
        // disturb the rounds after it.
        for (const Ref<UIAlertView>& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumRequestTest, LogoutForgetsTheLoginAndReloads) {
    logIn();
    Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
    ASSERT_TRUE(screen);
    int refreshes = 0;
    // Counts the notifications for private messages. The token is kept in a local until the end of
    // the test, so the observer stays in place for the whole logout.
    ObservationToken token = NotificationCenter::defaultCenter().observe("refreshPMs", [&](const Notification&) { ++refreshes; });
    screen->multiButtonPressed();
    driver->runUntilIdle();
    ASSERT_TRUE(driver->pressSheetButton("Logout"));
    driver->runUntilIdle();
    EXPECT_EQ(alerts(), ": Are you sure you wish to logout?\n");
    const size_t mark = requestCount();
    ASSERT_TRUE(driver->pressAlertButton("Yes"));
    settle(screen);
    // The first settle() can return between the logout and the reload, when nothing is loading for
    // a moment, so the second request is waited for by its count.
    driver->runUntil([&] { return requestCount() >= mark + 2 && !screen->isLoading(); });
    std::vector<Value> sent = requestsSince(mark);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(field(sent[0], "cmd"), "logout");
    // The list is asked for only after the logout, so that it comes back as a guest sees it.
    EXPECT_EQ(field(sent[1], "cmd"), "get_forum");
    EXPECT_FALSE(data().loggedIn());
    EXPECT_EQ(refreshes, 1);

    // Logged out, the menu offers neither mark read nor logout.
    screen->multiButtonPressed();
    driver->runUntilIdle();
    ASSERT_EQ(UIActionSheet::visibleActionSheets().size(), 1u);
    Ref<UIActionSheet> sheet = UIActionSheet::visibleActionSheets().front();
    std::vector<std::string> titles;
    for (long i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
    // The titles are compared in full and in order, so an extra entry fails the test too.
    EXPECT_EQ(titles, (std::vector<std::string>{"Refresh Page", "Add To Favorites", "Home", "Cancel"}));
}

TEST_F(ForumRequestTest, ARefusedLogoutStillLogsOutHere) {
    // A forum that refuses every logout (as one whose security token has
    // expired does) and lists nothing.
    test::TestHTTPServer refusing;
    // Any request whose body mentions a logout is refused, and everything else gets an empty list
    // that may be posted to.
    refusing.route("/zendrel/request.php", [](const test::RecordedRequest& request) {
        if (request.body.find("logout") != std::string::npos)
            return test::Reply::text(R"({"success":false,"message":"Your security token has expired."})", "application/json");
        return test::Reply::text(R"({"success":true,"data":{"forums":[],"threads":[],"total_threads":0,"canpost":true}})",
                           "application/json");
    });
    data().cacheForumInfo(99, "Refusing Forum", refusing.url(""), "", Value());
    data().setCurrentForumID(99);
    // The login exists only on this side, which is enough for the menu to offer the logout.
    data().setLoggedIn(true);
    Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
    ASSERT_TRUE(screen);
    screen->multiButtonPressed();
    driver->runUntilIdle();
    ASSERT_TRUE(driver->pressSheetButton("Logout"));
    driver->runUntilIdle();
    ASSERT_TRUE(driver->pressAlertButton("Yes"));
    // Three requests are due: the list on opening, the refused logout, and the list again.
    EXPECT_TRUE(driver->runUntil([&] { return refusing.requestCount() >= 3 && !screen->isLoading(); }, 20));
    // The login is forgotten here whatever the forum says, so an expired token cannot keep someone
    // logged in on the device.
    EXPECT_FALSE(data().loggedIn());
    EXPECT_EQ(alerts(), "") << "the refusal is not shown";
    EXPECT_NE(refusing.lastRequest().body.find("get_forum"), std::string::npos) << "the list comes back";
}

TEST_F(ForumRequestTest, ALateReplyIsOvertakenByTheNextRequest) {
    setPreference(keys::ThreadsPerFetch, 5);
    Ref<ForumTableViewController> screen = open("zd://forumTableView/5");
    ASSERT_TRUE(screen);
    // Holds back one reply for 1500 milliseconds. The count of 1 spends the delay on the next
    // page, so the reload after it is answered at once.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 1, 1500});
    screen->loadMoreThreads();
    // Lets the slow request leave before the pull; started in the same moment, it might not yet be
    // waiting for its answer.
    driver->runFor(0.2);
    pull(screen, 80);
    // The page still on its way is already counted: one loaded and one requested page of 5 make a
    // reload of 10.
    EXPECT_EQ(field(lastRequest(), "perpage"), "10");
    // Runs well past the 1.5 seconds of the delay. If the late page were still taken in, there
    // would be 15 rows.
    driver->runFor(2);
    // The slow page never arrives in the list: the reload's ten threads stand.
    EXPECT_EQ(threadRows(screen).size(), 10u);
    EXPECT_EQ(screen->mode(), ForumTableViewController::ModeForum);

    // A screen that has gone hears nothing of the reply it was waiting for.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 1, 800});
    screen->reloadPressed();
    // A weak reference does not keep the screen alive. Once the test's own reference is dropped
    // and the navigator is emptied, it shows whether the waiting request still holds the screen.
    Weak<ForumTableViewController> gone = screen;
    screen.reset();
    navigator->removeAllViewControllers();
    driver->runUntilIdle();
    EXPECT_TRUE(gone.expired());
    // Longer than the 800 milliseconds of the delay, so the reply has come in by the time the
    // alerts are checked.
    driver->runFor(1.2);
    EXPECT_EQ(alerts(), "");
}

TEST_F(ForumRequestTest, SearchResultsSendOnlySearchFields) {
    struct Case {
        const char* what;
        Dictionary query;
        std::vector<std::pair<const char*, std::string>> fields; // empty: nothing is sent
    };
    // The query of the address is not copied into the request as it stands. A command that is no
    // search stops everything, even with search words beside it; without a command "search" is
    // used; and fields that do not belong to a search, such as password and do, are left out while
    // forumid is kept.
    const Case cases[] = {
        {"a logout in disguise", Dictionary{{"cmd", "logout"}}, {}},
        {"mark read in disguise", Dictionary{{"cmd", "mark_read"}, {"query", "saw"}}, {}},
        {"extra fields dropped",
         Dictionary{{"query", "saw"}, {"password", "x"}, {"forumid", "5"}, {"do", "getnew"}},
         {{"cmd", "search"}, {"query", "saw"}, {"forumid", "5"}, {"password", "(absent)"}, {"do", "(absent)"}}},
        {"a member's threads",
         Dictionary{{"cmd", "search_finduser"}, {"userid", "7"}, {"starteronly", Value(1)}, {"showposts", Value(0)}},
         {{"cmd", "search_finduser"}, {"userid", "7"}, {"starteronly", "1"}, {"showposts", "0"}, {"page", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mark = requestCount();
        Ref<ForumTableViewController> screen = open("zd://forumTableView/searchresults", c.query);
        ASSERT_TRUE(screen);
        std::vector<Value> sent = requestsSince(mark);
        // A refused command must send nothing, not even a plain search in its place.
        ASSERT_EQ(sent.size(), c.fields.empty() ? 0u : 1u);
        for (const auto& [key, value] : c.fields) EXPECT_EQ(field(sent[0], key), value) << key;
        if (!c.fields.empty()) {
            EXPECT_FALSE(threadRows(screen).empty());
        } else {
            EXPECT_TRUE(driver->findView("No Visible Threads")) << "the empty list says so";
        }
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
    // The search URL with its command in the address is read the same way.
    const size_t mark = requestCount();
    // Here the command stands in the address itself and not in a separate query, and it must be
    // refused just the same.
    open("zd://forumTableView/searchresults?cmd=logout");
    EXPECT_EQ(requestsSince(mark).size(), 0u);
}

TEST_F(ForumRequestTest, ADroppedNewThreadKeepsTheDraftAndIsPostedOnce) {
    logIn();
    Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
    ASSERT_TRUE(screen);
    Ref<ZDMessageController> composer = openComposer(screen);
    ASSERT_TRUE(composer);
    choosePrefix(*composer, 0);
    write(*composer, "Dropped then sent", "This draft must survive.");
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 1, 0});
    // Send twice before the forum answers: a second post would get through
    // after the dropped one.
    ASSERT_EQ(composer->toolbar()->items().size(), 2u);
    // Takes the second toolbar item, so that its action can be sent twice in a row without a tap
    // and its waiting time in between.
    const Ref<UIBarButtonItem> sendItem = composer->toolbar()->items()[1];
    sendItem->sendAction();
    // The activity view is up as soon as the first send begins, which shows that the second one
    // below arrives while a post is under way.
    EXPECT_TRUE(composer->activityView());
    sendItem->sendAction();
    EXPECT_TRUE(driver->runUntil([&] { return !screen->isPosting(); }, 20));
    driver->runUntilIdle();
    EXPECT_EQ(alerts().substr(0, 25), "Error: Connection error: ");
    EXPECT_EQ(screen->composer(), composer);
    EXPECT_FALSE(composer->activityView());
    // The screen keeps the same composer, and its subject and message are unchanged, so nothing
    // has to be typed again.
    EXPECT_EQ(composer->subject(), std::optional<std::string>("Dropped then sent"));
    EXPECT_EQ(composer->body(), "This draft must survive.");
    // If the second send had gone out as well, it would have met no failure and the thread would
    // already exist.
    EXPECT_EQ(threadsTitled(6, "Dropped then sent"), 0);

    // Retry posts the kept draft again. The failure was spent on the first attempt, so this one
    // arrives.
    ASSERT_TRUE(driver->pressAlertButton("Retry"));
    EXPECT_TRUE(driver->runUntil([&] { return !screen->isPosting(); }, 20));
    driver->runUntilIdle();
    EXPECT_EQ(alerts(), "");
    EXPECT_FALSE(screen->composer());
    EXPECT_EQ(threadsTitled(6, "Dropped then sent"), 1);
}

// The clock of the animations moves only when the test moves it on, so
// that something can happen while a screen is still on its way.
class ForumRequestOnTheTestsClockTest : public ForumRequestTest {
protected:
    void SetUp() override {
        // Has to be set before the base class sets up, since the fixture is prepared there and a
        // later change would come after it.
        manualClock = true;
        ForumRequestTest::SetUp();
    }
};

// A first load that fails leaves no blank page: its one alert, then, once
// answered, the list's error notice with "Try Again", which loads it. The
// failure may arrive while the list still slides in: its appearance then
// sends nothing again by itself, which would fail and tell it twice.
TEST_F(ForumRequestOnTheTestsClockTest, AFailedFirstLoadShowsOneAlertThenOffersToTryAgain) {
    // CutInItsMiddle sends half the text as a complete reply, so it arrives whole and fails in the
    // parser. StreamCutShort announces the whole text but stops halfway, so the connection itself
    // fails. The two lead to different alerts and notices.
    enum Answer { Whole, CutInItsMiddle, NestedTooDeep, StreamCutShort };
    // Atomic, because the server's handler may read it on another thread while the test changes
    // it.
    std::atomic<int> answer = Whole;
    test::TestHTTPServer site;
    site.route("/zendrel/request.php", [&answer](const test::RecordedRequest&) {
        const std::string whole = R"({"success":true,"data":{"forums":[],"threads":[{"thread_id":7,)"
                                  R"("thread_title":"Back again"}],"total_threads":1,"canpost":true}})";
        switch (answer) {
        case CutInItsMiddle: return test::Reply::text(whole.substr(0, whole.size() / 2), "application/json");
        case NestedTooDeep:
            // 600 opening and 600 closing brackets are well-formed JSON, so it is only the depth
            // that makes the reader give up.
            return test::Reply::text(std::string(600, '[') + std::string(600, ']'), "application/json");
        case StreamCutShort: {
            test::Reply reply = test::Reply::text(whole, "application/json");
            reply.cutBodyAfter = whole.size() / 2;
            return reply;
        }
        default: return test::Reply::text(whole, "application/json");
        }
    });
    data().cacheForumInfo(99, "Failing Forum", site.url(""), "", Value());
    data().setCurrentForumID(99);
    struct Case {
        const char* what;
        Answer answer;
        std::string alert;
        std::string notice;
    };
    const Case cases[] = {
        {"a reply cut at its middle", CutInItsMiddle, "Parse Error: ", "The server's reply could not be read."},
        {"a reply nested 600 deep", NestedTooDeep, "Parse Error: ", "The server's reply could not be read."},
        {"a stream cut short", StreamCutShort, "Error: Connection error: ", "The connection to the server was lost."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer = c.answer;
        // Pushed over another screen, as a tapped forum is, the list slides in.
        navigator->openURLAction(LTURLAction::actionWithURLPath("zd://home"));
        driver->runUntilIdle();
        // Opened with animation, and on a clock that stands still, the list stays on its way in
        // until the test advances the time.
        auto screen = std::dynamic_pointer_cast<ForumTableViewController>(
            navigator->openURLAction(LTURLAction::actionWithURLPath("zd://forumTableView/6")->applyAnimated(true)));
        ASSERT_TRUE(screen);
        // The failure arrives here, before the clock has moved, and so during the slide.
        settle(screen);
        // Ends the slide, which is when the screen's appearance is reported. The settle() after it
        // gives any request sent by that appearance time to fail and to show up as a second alert.
        driver->advanceClock(1);
        settle(screen);
        EXPECT_EQ(UIAlertView::visibleAlertViews().size(), 1u) << alerts();
        EXPECT_EQ(alerts().substr(0, c.alert.size()), c.alert);
        ASSERT_TRUE(driver->pressAlertButton("OK"));
        // The alert leaves with an animation too, so it needs the clock moved on before it is
        // gone.
        driver->advanceClock(1);
        driver->runUntilIdle();
        EXPECT_EQ(alerts(), "") << "one failure, one alert";
        Ref<LTErrorView> notice = cast<LTErrorView>(screen->errorView());
        ASSERT_TRUE(notice) << "the empty list says what went wrong";
        EXPECT_EQ(notice->subtitle(), c.notice);
        EXPECT_TRUE(sections(screen).empty());

        // The server is put right before the tap, so the first new attempt already succeeds.
        answer = Whole;
        ASSERT_TRUE(driver->tap("Try Again"));
        settle(screen);
        EXPECT_EQ(alerts(), "");
        // The notice must be taken away when the list loads, both as the screen's error view and
        // from what can be seen.
        EXPECT_EQ(screen->errorView(), nullptr);
        EXPECT_FALSE(driver->findView("Try Again"));
        std::vector<test::ForumScreenFixture::Section> list = sections(screen);
        ASSERT_FALSE(list.empty()) << "the list loads";
        EXPECT_EQ(list.back().title.substr(0, 9), "Threads (");
        navigator->removeAllViewControllers();
        driver->advanceClock(1);
        driver->runUntilIdle();
    }
}

// The forum answers the new thread while the photo picker, just cancelled on
// the composer's advanced page, still slides away: the composer closes all
// the same, and is not left up with its text for Send to post the thread a
// second time.
TEST_F(ForumRequestOnTheTestsClockTest, ANewThreadAnsweredWhileThePhotoPickerLeavesClosesTheComposer) {
    logIn();
    // Gives the picker a folder of the test's own to read from. The setting is static and outlasts
    // the test, so it is emptied again at the end.
    UIImagePickerController::setPicturesDirectory(testFolder->file("pictures"));
    Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
    ASSERT_TRUE(screen);
    Ref<ZDMessageController> composer = openComposer(screen);
    ASSERT_TRUE(composer);
    // Each screen that slides in needs the clock moved on before the next one can be used, which
    // is why such a step follows every opening below.
    driver->advanceClock(1);
    choosePrefix(*composer, 0);
    driver->advanceClock(1);
    write(*composer, "Answered under the picker", "Posted once.");
    ASSERT_EQ(composer->toolbar()->items().size(), 2u);
    // Fetched while the composer's first page is still in front, because the toolbar will be
    // covered when the action has to be sent.
    const Ref<UIBarButtonItem> sendItem = composer->toolbar()->items()[1];
    ASSERT_TRUE(driver->tap("+"));
    driver->advanceClock(1);
    ASSERT_TRUE(driver->tap("Attach From Photos"));
    driver->advanceClock(1);
    auto picker = cast<UIImagePickerController>(composer->modalViewController());
    ASSERT_TRUE(picker);

    ASSERT_TRUE(driver->tap("Cancel"));
    // The clock stands still after the tap on "Cancel", so the picker is still in a window
    // although it has been dismissed.
    ASSERT_TRUE(picker->view()->window()) << "the picker is on its way out";
    // The thread was sent: its answer comes now.
    sendItem->sendAction();
    ASSERT_TRUE(driver->runUntil([&] { return !screen->isPosting(); }, 20));
    // Confirms that the wait did not move the clock. Without this the test could pass with the
    // picker already gone and show nothing about the overlap.
    ASSERT_TRUE(picker->view()->window()) << "the answer came while the picker was on its way out";
    driver->advanceClock(1);
    EXPECT_EQ(alerts(), "");
    EXPECT_FALSE(screen->composer());
    // The test still holds the composer, so it can be asked for its window after the screen has
    // let go of it; no window means it is off the screen.
    EXPECT_FALSE(composer->view()->window()) << "the composer closed";
    EXPECT_FALSE(picker->view()->window());
    EXPECT_TRUE(screen->view()->window()) << "the forum shows";
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(threadsTitled(6, "Answered under the picker"), 1);
    UIImagePickerController::setPicturesDirectory("");
}

TEST_F(ForumRequestTest, ARefusedNewThreadKeepsTheComposerWithTheForumsReason) {
    logIn();
    Ref<ForumTableViewController> screen = open("zd://forumTableView/9");
    ASSERT_TRUE(screen);
    Ref<ZDMessageController> composer = openComposer(screen);
    ASSERT_TRUE(composer);
    // 400 characters, more than the demo forum accepts as a subject, so the refusal comes from the
    // forum and carries its own words.
    const std::string longSubject(400, 'x');
    write(*composer, longSubject, "Too long a subject.");
    send(screen);
    EXPECT_EQ(alerts(), "Error: Your thread is too long.\n");
    // A refusal is treated like a lost connection in this respect: the composer stays, stops
    // showing activity and can send again.
    EXPECT_EQ(screen->composer(), composer);
    EXPECT_FALSE(composer->activityView());
    EXPECT_TRUE(composer->navigationItem()->rightBarButtonItem()->isEnabled());
    EXPECT_EQ(threadsTitled(9, longSubject), 0);
}

TEST_F(ForumRequestTest, EveryFailedPostLeavesTheComposerReadyToSendAgain) {
    // A forum that lists one empty forum and answers each post as the case says.
    enum Answer { NotJSON, PasswordWanted };
    // Atomic for the same reason as in the test of the first load: the handler may run beside the
    // test.
    std::atomic<int> answer = NotJSON;
    test::TestHTTPServer failing;
    failing.route("/zendrel/request.php", [&answer](const test::RecordedRequest& request) {
        // Everything that is not a post gets an empty list which allows posting, so the screen
        // opens and offers a new thread in each round.
        if (request.body.find("post_message") == std::string::npos)
            return test::Reply::text(R"({"success":true,"data":{"forums":[],"threads":[],"total_threads":0,"canpost":true}})",
                                     "application/json");
        if (answer == NotJSON) return test::Reply::text("<html><body>Database error</body></html>", "text/html");
        return test::Reply::text(R"({"success":false,"code":54,"message":"This forum is protected by a password."})",
                                 "application/json");
    });
    data().cacheForumInfo(99, "Failing Forum", failing.url(""), "", Value());
    data().setCurrentForumID(99);
    data().setLoggedIn(true);
    struct Case {
        const char* what;
        Answer answer;
        std::string alert;
    };
    const Case cases[] = {
        {"not JSON", NotJSON, "Parse Error: "},
        {"the forum wants its password", PasswordWanted, "Error: This forum is protected by a password.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer = c.answer;
        Ref<ForumTableViewController> screen = open("zd://forumTableView/6");
        ASSERT_TRUE(screen);
        Ref<ZDMessageController> composer = openComposer(screen);
        ASSERT_TRUE(composer);
        write(*composer, "Never arrives", "Kept for another try.");
        const Ref<UIBarButtonItem> sendItem = composer->toolbar()->items()[1];
        // Two attempts, because a first failure could leave something behind that only stops the
        // second one.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            SCOPED_TRACE(attempt);
            const size_t mark = failing.requestCount();
            send(screen);
            // Exactly one request for each attempt: a failed post must not be repeated without
            // being asked for.
            ASSERT_EQ(failing.requestCount(), mark + 1);
            EXPECT_NE(failing.lastRequest().body.find("post_message"), std::string::npos);
            EXPECT_EQ(alerts().substr(0, c.alert.size()), c.alert);
            ASSERT_TRUE(driver->pressAlertButton("OK"));
            // Outside the composer, a forum that wants its password brings up the password pop-up.
            // During a post that would cover the draft, so an alert has to do.
            EXPECT_EQ(navigator->visibleViewController(), composer) << "no password prompt over the draft";
            EXPECT_FALSE(composer->activityView());
            EXPECT_TRUE(sendItem->isEnabled());
        }
        EXPECT_EQ(composer->body(), "Kept for another try.");
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

TEST_F(ForumRequestTest, APostIsNotSentAgainWhenItTimesOut) {
    logIn();
    Ref<ForumTableViewController> screen = open("zd://forumTableView/9");
    ASSERT_TRUE(screen);
    Ref<ZDMessageController> composer = openComposer(screen);
    ASSERT_TRUE(composer);
    write(*composer, "Slow to arrive", "The forum takes its time.");
    // The reply is held back for 800 milliseconds, which keeps the post in the queue long enough
    // to be looked at there.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 0, 800});
    composer->toolbar()->items()[1]->sendAction();
    ASSERT_TRUE(screen->isPosting());
    // A post that timed out may be in the forum all the same: a resend by
    // the request itself would post it twice, so it waits as an upload does.
    Ref<ZDFormDataRequest> post;
    // Goes through the shared queue for the request with the posting mode. The cast skips other
    // kinds of operation, and the assertion below fails if the post has already left the queue.
    for (const Ref<Operation>& operation : NKHTTPRequest::sharedQueue()->operations())
        if (auto request = std::dynamic_pointer_cast<ZDFormDataRequest>(operation);
            request && request->mode() == ForumTableViewController::ModePost)
            post = request;
    ASSERT_TRUE(post);
    EXPECT_EQ(post->numberOfTimesToRetryOnTimeout(), 0);
    // The longer limit for uploads goes together with having no retry: the post gets more time,
    // because it gets only one chance.
    EXPECT_EQ(post->timeOutSeconds(), NKFormDataRequest::UploadTimeOutSeconds);
    EXPECT_TRUE(driver->runUntil([&] { return !screen->isPosting(); }, 20));
    // Cleared before the threads are counted, since that count is a request to the same forum and
    // would be delayed as well.
    forum->setFailure({});
    driver->runUntilIdle();
    EXPECT_EQ(threadsTitled(9, "Slow to arrive"), 1);
}

} // namespace
} // namespace zd
