// The thread screen against the demo forum: the first request for each kind
// of content, paging at the one-page boundary, the forum password, a lost
// connection, the order of the rows, the photo viewer and the thread row
// that stops marking new posts.
#include "core/database/SQLDatabase.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/common/ZDTableLongTextItem.h"
#include "screens/forum/ForumTableViewController.h"
#include "screens/forum/LoginPopupViewController.h"
#include "screens/forum/ThreadSummaryTableItem.h"
#include "screens/thread/OmbrelThreadTitleDiggItem.h"
#include "screens/thread/PageTabStrip.h"
#include "lattice/text/LTStyledElement.h"
#include "lattice/text/LTStyledFrame.h"
#include "lattice/text/LTStyledImageNode.h"
#include "lattice/text/LTStyledText.h"
#include "lattice/views/LTErrorView.h"
#include "lattice/views/LTStyledTextLabel.h"
#include "screens/thread/PostTableItem.h"
#include "lattice/controls/LTThumbView.h"
#include "screens/thread/PostTableItemCell.h"
#include "screens/thread/PostTableButton.h"
#include "screens/thread/PostTableTopicItem.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include "platform/ui/UITextField.h"
#include "net/NKHTTPRequest.h"
#include "lattice/controls/LTTab.h"

#include <functional>

namespace zd::test {
namespace {

using ThreadScreenTest = ThreadScreenFixture;
namespace seed = demo_seed;

// Reads a sent field as text, so the tables below can hold numbers and words alike as strings. To
// test that a field was left out, the tests ask the dictionary instead.
std::string field(const Value& request, std::string_view key) { return request[key].stringValue(); }

TEST_F(ThreadScreenTest, TheFirstRequestAsksForWhatThePathNames) {
    logIn();
    // The table names the fields that matter for one kind of content: those in fields must be sent
    // with that value, those in absent must not be sent at all, and others are ignored. strip says
    // whether the screen has a page strip.
    struct Case {
        const char* name;
        std::string URL;
        int jumpTo;
        const char* cmd;
        std::vector<std::pair<const char*, std::string>> fields;
        std::vector<const char*> absent;
        bool strip;
        ThreadTableViewController::ThreadType type;
    };
    const std::string thread = std::to_string(seed::LongThreadID);
    // The jump preference picks the page sent: 1 sends 7571719, 2 sends 1 and 3 sends 9999999. A
    // post in the address overrides it: with preference 1, gotopost=1210 sends page 0, and
    // firstpage=1 turns that into page 1. An announcement is asked for by its forum and sends no
    // page.
    const Case cases[] = {
        {"first unread", "zd://threadTableView/" + thread + "?title=Steam", 1, "get_thread",
         {{"threadid", thread}, {"page", "7571719"}, {"perpage", "15"}}, {"postid"}, true,
         ThreadTableViewController::ForumThread},
        {"first page", "zd://threadTableView/" + thread, 2, "get_thread", {{"page", "1"}}, {"postid"}, true,
         ThreadTableViewController::ForumThread},
        {"last page", "zd://threadTableView/" + thread, 3, "get_thread", {{"page", "9999999"}}, {"postid"}, true,
         ThreadTableViewController::ForumThread},
        {"a post", "zd://threadTableView/" + thread + "?gotopost=1210", 1, "get_thread",
         {{"postid", "1210"}, {"page", "0"}}, {}, true, ThreadTableViewController::ForumThread},
        {"a post from the first page", "zd://threadTableView/" + thread + "?gotopost=1210&firstpage=1", 1,
         "get_thread", {{"postid", "1210"}, {"page", "1"}}, {}, true, ThreadTableViewController::ForumThread},
        {"article", "zd://threadTableView/" + std::to_string(seed::VideoArticleID) + "?cms=1", 1, "get_cms_article",
         {{"articleid", std::to_string(seed::VideoArticleID)}, {"page", "0"}}, {"threadid"}, true,
         ThreadTableViewController::Article},
        {"announcement", "zd://threadTableView/5?title=Rules&announcement=1", 1, "get_announcement",
         {{"forumid", "5"}}, {"threadid", "page", "perpage", "postid"}, false, ThreadTableViewController::ForumThread},
        {"conversation", "zd://threadTableView/1?title=Meetup&conversation=true", 1, "get_conversation",
         {{"conversationid", "1"}, {"page", "7571719"}}, {"threadid"}, true, ThreadTableViewController::Conversation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the thread is opened, because the preference shapes the very first request.
        setPreference("ZD_JUMP_TO_WHERE", c.jumpTo);
        auto screen = openThread(c.URL);
        ASSERT_TRUE(screen);
        Value sent = lastRequest();
        EXPECT_EQ(field(sent, "cmd"), c.cmd);
        for (const auto& [key, value] : c.fields) EXPECT_EQ(field(sent, key), value) << key;
        // An empty value would still be a field sent, so the key itself must be missing.
        for (const char* key : c.absent) EXPECT_FALSE(sent.dictionary().contains(key)) << key;
        EXPECT_EQ(screen->threadType(), c.type);
        EXPECT_EQ(screen->headerBar() != nullptr, c.strip);
        EXPECT_TRUE(screen->isLoaded());
        EXPECT_FALSE(screen->threadData().array().empty()) << alertMessages();
        // What was sent may not be a real page number, as with 9999999, so the screen has to take
        // the page from the reply.
        EXPECT_NE(screen->currentPage(), 0) << "the reply names the page";
        EXPECT_EQ(alertMessages(), "");
    }
}

// The thread is opened twice: once at its first page to learn the id of a post well down it, then
// again with that id in the address. The second request sends page 0, so the page number 1 can
// only have come from the reply.
TEST_F(ThreadScreenTest, TheRepliesPageNamesThePageShownAndScrollsToThePost) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto first = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(first);
    // The fifth post, at index 4, is read next.
    ASSERT_GE(first->threadData().size(), 5u);
    const std::string post = first->threadData().array()[4]["post_id"].stringValue();

    auto jumped = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?gotopost=" + post);
    ASSERT_TRUE(jumped);
    EXPECT_EQ(jumped->currentPage(), 1);
    EXPECT_GT(jumped->tableView()->contentOffset().y, 0) << "the fifth post's row is at the top";
}

TEST_F(ThreadScreenTest, PagingStopsAtTheOnePageBoundary) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    // At two posts a page, the two posts of thread 102 fill exactly one page, while the three of
    // thread 101 make two pages with a single post on the second. These are the two sides of the
    // boundary.
    setPreference("ZD_POSTS_PER_PAGE", 2);
    // Two posts at two a page: one page, no strip, no buttons.
    auto single = openThread("zd://threadTableView/102");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->pageCount(), 1);
    EXPECT_EQ(single->tableView()->tableHeaderView(), nullptr);
    // The paging row is there even for a single page, where it shows its caption and no button.
    auto paging = cast<ButtonTableItem>(rows(*single).back());
    ASSERT_TRUE(paging);
    EXPECT_FALSE(paging->hasButton());
    EXPECT_NE(paging->caption()->find("1 of 1."), std::string::npos) << *paging->caption();

    // Three posts: the strip, then "Next Page" alone, then "Previous Page" alone.
    auto paged = openThread("zd://threadTableView/101");
    ASSERT_TRUE(paged);
    // The strip shows only when it is the table's header view, so comparing the two tells a strip
    // in use from one that was merely made.
    EXPECT_EQ(paged->tableView()->tableHeaderView(), paged->headerBar());
    paging = cast<ButtonTableItem>(rows(*paged).back());
    EXPECT_EQ(paging->rButtonText(), "Next Page");
    EXPECT_FALSE(paging->lButtonText());

    EXPECT_FALSE(paged->isLoading());
    paged->loadNextPage();
    // This is looked at before settle, while the request is still on its way; afterwards the list
    // of requests in flight would be empty and front() would have nothing to give.
    EXPECT_EQ(paged->requests()->inFlight().front()->mode(), ThreadTableViewController::LoadPage);
    EXPECT_TRUE(paged->isLoading()) << "a pull now would not load the page again";
    settle(*paged);
    EXPECT_FALSE(paged->isLoading());
    EXPECT_EQ(field(lastRequest(), "page"), "2");
    EXPECT_EQ(paged->currentPage(), 2);
    // Two of the three posts were on page 1, so one is left.
    EXPECT_EQ(paged->threadData().size(), 1u);
    paging = cast<ButtonTableItem>(rows(*paged).back());
    EXPECT_EQ(paging->lButtonText(), "Previous Page");
    EXPECT_FALSE(paging->rButtonText());

    // The count is taken before asking past the end. The queue shows that nothing was started, and
    // the forum's count that nothing arrived.
    size_t sent = forum->requests().size();
    paged->loadNextPage();
    EXPECT_FALSE(paged->requests()->isLoading()) << "no page after the last";
    EXPECT_EQ(forum->requests().size(), sent);

    // A preference below one reads as fifteen.
    setPreference("ZD_POSTS_PER_PAGE", 0);
    auto fallback = openThread("zd://threadTableView/101");
    EXPECT_EQ(fallback->perPage(), 15);
}

// An article's first page shows the article above its comments, and the
// forum's total counts the comments only: the caption, the count and the
// page strip name the comments, and a page full of them is the only page.
TEST_F(ThreadScreenTest, AnArticleCountsItsCommentsAndNotItself) {
    setPreference("ZD_POSTS_PER_PAGE", 15);
    // pages is the number the caption and the strip go by. With no comments the caption still says
    // page 1 of 1 although the screen's pageCount is 0, so that case is treated apart below.
    struct Case {
        int comments;
        const char* caption;
        std::int64_t pages;
    };
    // The step from 15 to 16 is the one that matters. Fifteen comments fill one page, though 16
    // posts are shown with the article; counting the article would wrongly give a second page. The
    // sixteenth comment makes two pages.
    const Case cases[] = {
        {0, "You are on page 1 of 1.\nThere are 0 comments for this article.", 1},
        {1, "You are on page 1 of 1.\nThere is 1 comment for this article.", 1},
        {4, "You are on page 1 of 1.\nThere are 4 comments for this article.", 1},
        {15, "You are on page 1 of 1.\nThere are 15 comments for this article.", 1},
        {16, "You are on page 1 of 2.\nThere are 16 comments for this article.", 2},
    };
    // Counts the comments written so far across the rounds. A round adds just the difference, here
    // 0, 1, 3, 11 and 1 new rows, so the cases have to stay in rising order.
    int written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comments);
        {
            // Comments go straight into the demo forum's database file, and the connection is
            // closed before the article is opened, so the forum reads finished rows. The created
            // time grows by one second a comment, which keeps their order plain.
            Ref<SQLDatabase> db = SQLDatabase::databaseWithPath(testFolder->file("demo-forum.sqlite"));
            ASSERT_TRUE(db->open());
            for (; written < c.comments; ++written)
                ASSERT_TRUE(db->executeUpdate("INSERT INTO posts (thread_id, user_id, created, body) VALUES (?, 3, ?, ?)",
                                              Value(seed::ArticleThreadID), Value(1700000000 + written),
                                              Value("Comment " + std::to_string(written + 1))));
            db->close();
        }
        auto article = openThread("zd://threadTableView/" + std::to_string(seed::ArticleID) + "?cms=1");
        ASSERT_TRUE(article);
        // Sixteen comments give min(16, 15) + 1 = 16 posts on the first page: fifteen comments and
        // the article above them.
        EXPECT_EQ(article->threadData().size(), size_t(std::min(c.comments, 15) + 1)) << "the article and its comments";
        EXPECT_EQ(article->totalPosts(), c.comments);
        EXPECT_EQ(article->pageCount(), c.comments == 0 ? 0 : c.pages);
        auto paging = cast<ButtonTableItem>(rows(*article).back());
        ASSERT_TRUE(paging && paging->caption());
        EXPECT_EQ(*paging->caption(), c.caption);
        // A missing button has no text at all, so the last page is compared with nullopt and not
        // with an empty string.
        EXPECT_EQ(paging->rButtonText(), c.pages > 1 ? std::optional<std::string>("Next Page") : std::nullopt);
        EXPECT_FALSE(paging->lButtonText());
        const bool strip = article->tableView()->tableHeaderView() == article->headerBar();
        EXPECT_EQ(strip, c.pages > 1);
        if (strip) {
            EXPECT_EQ(article->headerBar()->pageCount(), c.pages);
        }
        // Clears the stack, so the next round opens a new screen that asks the forum again and
        // sees the comments added since.
        navigator->removeAllViewControllers();
        driver->runUntilIdle();
    }
}

// Two loads overlap in two ways: page after page, and page after reload. In both the newer request
// must push the older one out at once, or a late reply would replace the page the reader chose
// last.
TEST_F(ThreadScreenTest, ANewPageLoadReplacesTheOneInFlight) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    setPreference("ZD_POSTS_PER_PAGE", 5);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    // The slowness is meant for the request that follows, and is lifted again before the second
    // one so that the newer page answers first.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 1, 400});
    screen->pageChanged(*screen->headerBar(), 4);
    forum->setFailure({});
    screen->pageChanged(*screen->headerBar(), 6);
    // Checked before settling: the older request is gone as soon as the new one starts, not when
    // its reply comes in.
    EXPECT_EQ(screen->requests()->inFlight().size(), 1u);
    settle(*screen);
    // Without this wait the test could end before a slow reply had the chance to do harm.
    driver->runFor(0.6);
    EXPECT_EQ(screen->currentPage(), 6) << "the slow reply for page 4 is not heard";
    EXPECT_EQ(screen->headerBar()->currentPage(), 6);

    // A page asked for during a slow reload wins over the reload too.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 1, 400});
    screen->reloadPressed();
    forum->setFailure({});
    screen->pageChanged(*screen->headerBar(), 2);
    EXPECT_EQ(screen->requests()->inFlight().size(), 1u);
    settle(*screen);
    // The posts are kept once page 2 has settled, so the comparison after the wait also notices a
    // late reply that changes the posts.
    const Value shown = screen->threadData();
    driver->runFor(0.6);
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(screen->threadData(), shown) << "the reload's late reply is not heard";
}

// The strip shows the page on screen: a page that does not come leaves the
// page shown selected, whether asked for in the strip or by a paging row.
TEST_F(ThreadScreenTest, APageThatFailsToLoadLeavesTheStripOnThePageShown) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    setPreference("ZD_POSTS_PER_PAGE", 5);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    Ref<PageTabStrip> strip = screen->headerBar();
    // Finds the tab by its title at the time of the tap, so it does not depend on tab objects
    // surviving a page change. It gives false when the strip shows no tab with that title.
    auto tapPage = [&](const std::string& page) {
        for (const Ref<LTTab>& tab : strip->tabViews())
            if (tab->tabItem()->title() == page) return driver->tap(tab);
        return false;
    };
    // With no tab selected this reads as an empty string, which fails the comparison below without
    // following a null item.
    auto selectedTitle = [&] { return strip->selectedTabItem() ? strip->selectedTabItem()->title() : std::string(); };
    ASSERT_TRUE(tapPage("3"));
    settle(*screen);
    ASSERT_EQ(screen->currentPage(), 3);
    const Value shown = screen->threadData();

    // A count of 0 keeps dropping connections until the failure is lifted. One drop would not do,
    // because a single lost connection is sent again without an alert.
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 0, 0});
    // The assertion inside the first function leaves only that function, not the test, so a
    // missing tab is reported and the loop carries on.
    const std::function<void()> asks[] = {[&] { ASSERT_TRUE(tapPage("2")); }, [&] { screen->loadNextPage(); }};
    for (const auto& ask : asks) {
        ask();
        settle(*screen);
        std::string alert = alertMessages();
        // rfind with position 0 gives 0 only when the text starts with the words given. The rest
        // of the alert is left open.
        EXPECT_EQ(alert.rfind("Error: Connection error: ", 0), 0u) << alert;
        // The alert is closed inside the loop, so the second way of asking meets a clear screen
        // and the alert read then is its own.
        ASSERT_TRUE(driver->pressAlertButton("OK"));
        driver->runUntilIdle();
        EXPECT_EQ(screen->currentPage(), 3);
        // The strip's page number and its selected tab are checked apart, because a tap could move
        // the selection while the number stays.
        EXPECT_EQ(strip->currentPage(), 3);
        EXPECT_EQ(selectedTitle(), "3");
        EXPECT_EQ(screen->threadData(), shown);
    }

    // With the connection back, the same tab must work: a strip put back on page 3 must still take
    // a tap on page 2 as a change.
    forum->setFailure({});
    ASSERT_TRUE(tapPage("2"));
    settle(*screen);
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(selectedTitle(), "2");
    EXPECT_EQ(field(lastRequest(), "page"), "2");
}

TEST_F(ThreadScreenTest, AForumPasswordIsAskedOnceAndSentWithTheThread) {
    // stays tells whether the thread screen is still on top when the pop-up has been answered.
    // alert is the whole text expected, empty for none.
    struct Case {
        const char* name;
        std::string password;
        bool stays;
        std::string alert;
    };
    const Case cases[] = {
        {"right password", ForumPassword, true, ""},
        {"wrong password", "not-it", false, "Error: Incorrect password specified.\n"},
        {"empty password", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPCookieStorage::shared().removeAllCookies(); // a fresh session, locked out again
        auto screen = cast<ThreadTableViewController>(open("zd://threadTableView/" + std::to_string(seed::ProtectedThreadID)));
        ASSERT_TRUE(screen);
        settle(*screen);
        EXPECT_EQ(alertMessages(), "") << "code 54 asks, it does not alert";
        auto popup = cast<LoginPopupViewController>(navigator->visibleViewController());
        ASSERT_TRUE(popup) << driver->viewControllerStackDescription();
        EXPECT_EQ(popup->message(), "passwordReceived");

        popup->passwordField()->setText(c.password);
        // The empty case stands for a reader who gives up, so it presses cancel; the other two
        // press done.
        c.password.empty() ? popup->cancelPressed() : popup->donePressed();
        driver->runUntilIdle();
        settle(*screen);
        if (!c.password.empty()) {
            Value sent = lastRequest();
            EXPECT_EQ(field(sent, "cmd"), "get_thread");
            // The recorded request has this text in place of the password, so the check shows that
            // a password went out but not which one. The alert and the stack below tell the right
            // one from the wrong one.
            EXPECT_EQ(field(sent, "password"), "(removed)") << "the password was sent";
            EXPECT_TRUE(screen->hasPromptedForPassword());
        }
        EXPECT_EQ(alertMessages(), c.alert);
        if (!c.alert.empty()) {
            // The alert has to be answered before the stack is looked at, since it stands over the
            // screens until then.
            EXPECT_TRUE(driver->pressAlertButton("OK"));
        }
        driver->runUntilIdle();
        bool onStack = navigator->topViewController() == screen;
        EXPECT_EQ(onStack, c.stays) << driver->viewControllerStackDescription();
        if (c.stays) {
            EXPECT_FALSE(screen->threadData().array().empty());
        }
        // Leaves the thread behind, so the next round opens the protected thread afresh and not
        // over what this round left.
        open("zd://home");
    }
}

TEST_F(ThreadScreenTest, AFailedPageTellsWhyInASentenceAndOffersToTryAgain) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    const std::string thread = "zd://threadTableView/" + std::to_string(seed::LongThreadID);
    // Kept to return to after the address where nothing answers.
    const std::string working = forum->baseURL();

    // A stopped forum: nothing listens at its address.
    makeDemoForumCurrent(data(), "http://127.0.0.1:1");
    auto screen = openThread(thread);
    ASSERT_TRUE(screen);
    std::string alert = alertMessages();
    // The alert follows its sentence with a detail in brackets that can differ from machine to
    // machine, so only the beginning is compared. The notice on the page has the sentence alone
    // and is compared whole.
    EXPECT_EQ(alert.rfind("Error: Connection error: The server could not be reached. (", 0), 0u) << alert;
    ASSERT_TRUE(driver->pressAlertButton("OK"));
    driver->runUntilIdle();
    auto notice = cast<LTErrorView>(screen->errorView());
    ASSERT_TRUE(notice) << "the empty page says what went wrong";
    EXPECT_EQ(notice->subtitle(), "The server could not be reached.");
    EXPECT_TRUE(driver->findView("Try Again"));
    EXPECT_TRUE(driver->savePNG(test::picturePath("thread-failed-page.png")));
    // The failed screen is left before the forum is put back, so what follows starts from a new
    // screen.
    open("zd://home");

    // A forum that drops every connection until it comes back: Try Again
    // sends the page's request again and the page shows.
    makeDemoForumCurrent(data(), working);
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 0, 0});
    screen = openThread(thread);
    ASSERT_TRUE(screen);
    // The alert and the notice both appear for an empty page, and the alert has to be closed first
    // to reach the button beneath it.
    ASSERT_TRUE(driver->pressAlertButton("OK"));
    driver->runUntilIdle();
    ASSERT_TRUE(cast<LTErrorView>(screen->errorView()));
    EXPECT_TRUE(rows(*screen).empty());
    // Lifted before the tap, so the request sent again is the first one to get through.
    forum->setFailure({});
    ASSERT_TRUE(driver->tap("Try Again"));
    settle(*screen);
    EXPECT_EQ(alertMessages(), "");
    EXPECT_FALSE(rows(*screen).empty()) << "the page loads";
    // A notice that outlived the load would lie over the posts, so the screen must let go of it
    // and the button must be gone from the view.
    EXPECT_EQ(screen->errorView(), nullptr);
    EXPECT_FALSE(driver->findView("Try Again"));
}

// Three reloads of a thread already on screen: one dropped connection, which is hidden from the
// reader; drops without end, which raise an alert; and a reply that is not JSON, which raises
// another. After each the number of rows must be the same as before.
TEST_F(ThreadScreenTest, ALostConnectionIsResentOnceThenShownAndTheRowsStay) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    size_t shown = rows(*screen).size();

    // A drop is sent again without a word: by the engine when a kept-alive
    // connection died unseen, else by the screen's own single resend.
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 1, 0});
    screen->reloadPressed();
    settle(*screen);
    EXPECT_EQ(alertMessages(), "");
    EXPECT_EQ(rows(*screen).size(), shown);

    // With a count of 0 the resend is dropped too, so the screen has run out of tries and must
    // tell the reader.
    forum->setFailure({DemoForum::FailureKind::DropConnection, DemoForum::FailureScope::Forum, 0, 0});
    screen->reloadPressed();
    settle(*screen);
    // Lifted only after the screen has settled; lifting it sooner could let the resend through,
    // and no alert would come.
    forum->setFailure({});
    std::string alert = alertMessages();
    EXPECT_EQ(alert.rfind("Error: Connection error: ", 0), 0u) << alert;
    EXPECT_EQ(rows(*screen).size(), shown) << "the rows stay";
    // Rows that stay are of little use under a loading view that was left in place.
    EXPECT_EQ(screen->loadingView(), nullptr);

    ASSERT_TRUE(driver->pressAlertButton("OK"));
    // The connection works this time and the body is unreadable, so the alert begins with another
    // word than for a lost connection.
    forum->setFailure({DemoForum::FailureKind::NotJSON, DemoForum::FailureScope::Forum, 1, 0});
    screen->reloadPressed();
    settle(*screen);
    EXPECT_EQ(alertMessages().rfind("Parse Error: ", 0), 0u);
    EXPECT_EQ(rows(*screen).size(), shown);
}

TEST_F(ThreadScreenTest, AScreenThatHasGoneHearsNothingAndAPasswordIsHeardOnlyWhileAsked) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    size_t sent = forum->requests().size();
    // Another screen's pop-up answering: this screen asked for nothing.
    NotificationCenter::defaultCenter().post(ThreadTableViewController::PasswordReceivedNotification, nullptr,
                                             ForumPassword);
    driver->runUntilIdle();
    EXPECT_EQ(forum->requests().size(), sent);
    EXPECT_EQ(navigator->topViewController(), screen);

    // The slow reply keeps the reload in flight while the screen is popped.
    forum->setFailure({DemoForum::FailureKind::Slow, DemoForum::FailureScope::Forum, 1, 300});
    screen->reloadPressed();
    Weak<ThreadTableViewController> gone = screen;
    screen->navigationController()->popViewControllerAnimated(false);
    // The test's own reference has to go as well, or the screen could not be freed and the weak
    // one would not expire.
    screen.reset();
    driver->runUntil([&] { return gone.expired(); }, 5);
    EXPECT_TRUE(gone.expired());
    // Gives the slow reply time to arrive for a screen that no longer exists; a callback still
    // aimed at it would show up here as an alert or a crash.
    driver->runFor(0.6);
    EXPECT_EQ(alertMessages(), "");
    EXPECT_EQ(forum->requests().size(), sent + 1) << "the reload still reached the forum";
}

TEST_F(ThreadScreenTest, ARefusalShowsTheMessageAndKeepsTheRows) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/99999");
    ASSERT_TRUE(screen);
    // A refusal sent by the forum is shown in the forum's own words after the error prefix,
    // without the connection wording used for a lost request.
    EXPECT_EQ(alertMessages().rfind("Error: Invalid thread specified.", 0), 0u);
    EXPECT_TRUE(rows(*screen).empty()) << "an empty page has no paging row";
}

TEST_F(ThreadScreenTest, HeaderRowsComeBeforeThePostsInTheirOrder) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto poll = openThread("zd://threadTableView/" + std::to_string(seed::PollThreadID) + "?title=Poll");
    ASSERT_TRUE(poll);
    auto buttons = rowsOf<PostTableButton>(*poll);
    // Two button rows are expected, and their order is checked: the poll first, then the way to
    // the forum.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), "View Poll");
    // The address holds the screen's seed as well as the thread's id, so two thread screens open
    // on the same poll would have different poll addresses.
    EXPECT_EQ(buttons[0]->URL(), "zd://poll-" + std::to_string(poll->seed()) + "/" + std::to_string(seed::PollThreadID));
    EXPECT_EQ(buttons[1]->text().rfind("Jump to ", 0), 0u);
    EXPECT_EQ(buttons[1]->URL().rfind("zd://forumTableView/", 0), 0u);
    EXPECT_NE(buttons[1]->URL().find("?title="), std::string::npos);
    EXPECT_EQ(buttons[1]->URL().find(' '), std::string::npos) << "the title is escaped";
    // Index 3 is the fourth row: 0 is the poll, 1 the jump, 2 the topic and 3 the first post.
    ASSERT_TRUE(cast<PostTableItem>(rows(*poll)[3])) << "poll, jump, topic, then the posts";
    EXPECT_TRUE(cast<ButtonTableItem>(rows(*poll).back()));

    // Opened from its own forum's screen, the thread needs no way back there.
    std::string forumID = poll->forumID().stringValue();
    // The forum's screen is opened first, so it lies under the thread when the thread decides
    // whether to offer the jump.
    auto forumScreen = open("zd://forumTableView/" + forumID + "?title=Forum");
    ASSERT_TRUE(cast<ForumTableViewController>(forumScreen)) << driver->viewControllerStackDescription();
    auto fromForum = openThread("zd://threadTableView/" + std::to_string(seed::PollThreadID));
    ASSERT_TRUE(fromForum);
    // Here npos means the text does not start with these words, so the poll button may stay while
    // a jump button fails the check.
    for (const auto& button : rowsOf<PostTableButton>(*fromForum)) EXPECT_EQ(button->text().rfind("Jump to", 0), std::string::npos);

    // A conversation names who takes part.
    logIn();
    auto conversation = openThread("zd://threadTableView/1?conversation=1");
    ASSERT_TRUE(conversation);
    // The caption takes the very first row, and a conversation has no topic row, so the checks on
    // the rows differ from those of a thread.
    auto caption = cast<ZDTableLongTextItem>(rows(*conversation).front());
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->caption().rfind("Conversation with: ", 0), 0u);
    EXPECT_TRUE(rowsOf<PostTableTopicItem>(*conversation).empty());
    for (const auto& post : rowsOf<PostTableItem>(*conversation)) EXPECT_TRUE(post->isPM());
}

// What the in-app browser gets at an address: the status and the page.
std::pair<int, std::string> fetched(const std::string& address) {
    // An address that does not parse throws at value(), so a malformed link ends the test with an
    // error. A reply without text reads as an empty page, which fails the caller's search for the
    // title.
    auto request = NKHTTPRequest::requestWithURL(URL::parse(address).value());
    request->startSynchronous();
    return {request->responseStatusCode(), request->responseString().value_or("")};
}

TEST_F(ThreadScreenTest, TheTopicRowLinksToTheThreadByEngine) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    const std::string id = std::to_string(seed::LongThreadID);
    // address is added to the forum's own address to give the link expected. Where fromReply is
    // set there is nothing to add, and the link must be the one the screen took from the reply.
    struct Case {
        Site site;
        std::string address; // after the site's address; "" for none
        bool fromReply;
    };
    const Case cases[] = {
        {{"", "vb41", "1.7.0"}, "/showthread.php?t=" + id, false},
        {{"lathe-and-loom", "phpbb30", "1.3.0"}, "/viewtopic.php?t=" + id, false},
        {{"north-ridge", "xen10", "1.1.0"}, "", true},
        {{"copper-kettle", "mybb16", "1.1.0"}, "/showthread.php?tid=" + id, false},
        {{"patchwork", "ipb3", "1.0.0"}, "/index.php?/topic/" + id + "-/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site.engine);
        // The site is chosen before the thread is opened, because the link's form follows the
        // engine: t=, tid= or a path with the id in it.
        useSite(c.site);
        auto screen = openThread("zd://threadTableView/" + id + "?title=Steam");
        ASSERT_TRUE(screen);
        auto topics = rowsOf<PostTableTopicItem>(*screen);
        ASSERT_EQ(topics.size(), 1u);
        EXPECT_EQ(topics[0]->text(), "Building a steam box from scrap");
        std::string expected = c.fromReply ? screen->threadLink()
                                           : *data().forumRequestURL() + c.address;
        // For the engine whose link comes from the reply, the expected value is read from the
        // screen itself. Without this check two empty strings would count as a match.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(topics[0]->URL(), expected);
        // The link is really fetched. A well-formed address that leads to another page passes the
        // comparison above but not the title check.
        auto [status, page] = fetched(topics[0]->URL());
        EXPECT_EQ(status, 200) << "the forum's site shows the thread";
        EXPECT_NE(page.find("Building a steam box from scrap"), std::string::npos);
    }
    useSite({"", "vb41", "1.7.0"});
    auto announcement = openThread("zd://threadTableView/5?announcement=1");
    ASSERT_TRUE(announcement);
    auto topics = rowsOf<PostTableTopicItem>(*announcement);
    ASSERT_EQ(topics.size(), 1u);
    // An announcement belongs to a forum, so the 5 in its address is a forum id and goes out as
    // f=5, not as a thread id.
    EXPECT_EQ(topics[0]->URL(), *data().forumRequestURL() + "/announcement.php?f=5");
    EXPECT_EQ(fetched(topics[0]->URL()).first, 200);
}

// The badge needs two things: a forum that says to show votes, and the voting option in the build.
// The first thread is opened with only the forum's word, the second with both.
TEST_F(ThreadScreenTest, TheVotingEditionHeadsTheThreadWithItsVoteBadge) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    useSite({seed::VotingSiteKey, "vb38", "1.5.2"});
    const std::string URL = "zd://threadTableView/" + std::to_string(seed::LongThreadID);
    auto plain = openThread(URL);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->showDiggs());
    EXPECT_TRUE(rowsOf<OmbrelThreadTitleDiggItem>(*plain).empty()) << "only the voting edition shows it";

    // Set between the two openings, so the same thread on the same site differs by this option
    // alone.
    data().setOptions(Dictionary{{"ZD_OMBREL_APP", "1"}});
    auto voting = openThread(URL);
    ASSERT_TRUE(voting);
    auto headers = rowsOf<OmbrelThreadTitleDiggItem>(*voting);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0]->diggs().intValue(), 3);
    EXPECT_FALSE(headers[0]->hasDigged());
    EXPECT_EQ(headers[0]->threadID(), seed::LongThreadID);
    // The badge takes the topic row's place; showing both would give the thread two headings.
    EXPECT_TRUE(rowsOf<PostTableTopicItem>(*voting).empty());

    // Once the forum said to show votes, a reload that does not keeps them.
    useSite({"", "vb41", "1.7.0"});
    voting->reloadPressed();
    settle(*voting);
    EXPECT_TRUE(voting->showDiggs());
    EXPECT_EQ(rowsOf<OmbrelThreadTitleDiggItem>(*voting).size(), 1u);
}

TEST_F(ThreadScreenTest, PostsCarryWhatTheNewestAddonSaysOfThem) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    useSite({seed::NewestAddonSiteKey, "vb40", "1.6.2"});
    logIn();
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?search=steam");
    ASSERT_TRUE(screen);
    auto posts = rowsOf<PostTableItem>(*screen);
    // Posts up to index 4 are read below.
    ASSERT_GE(posts.size(), 5u);
    EXPECT_TRUE(posts[2]->postDeleted());
    EXPECT_TRUE(posts[4]->postDeleted());
    EXPECT_FALSE(posts[0]->postDeleted());
    EXPECT_TRUE(posts[0]->likesText());
    EXPECT_TRUE(posts[1]->likes());
    EXPECT_TRUE(posts[0]->canLike());
    // Whether the reader may post is a property of the thread, and each row must carry the same
    // answer as the screen.
    for (const auto& post : posts) EXPECT_EQ(post->canPost(), screen->canPost());
}

// A post shows its date as the forum wrote it, or no date where the forum
// sent one the screen cannot read.
TEST_F(ThreadScreenTest, APostShowsNoDateWhereTheForumSentNoneAPersonReads) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    // written is raw JSON placed in the reply as it stands, so the strings bring their own quotes
    // while the numbers and null go without.
    struct Case {
        const char* written;
        const char* shown;
    };
    // Text a person can read is shown unchanged. A number, bare or in quotes, a year of five
    // digits, a line break inside the text and null all give an empty date. In the raw literal the
    // \n is still two characters, and the JSON parser makes the line break of it.
    const Case cases[] = {
        {R"("Today, 14:05")", "Today, 14:05"},
        {R"("12 Mar 2024, 14:05")", "12 Mar 2024, 14:05"},
        {"253402300800", ""},
        {"-1e18", ""},
        {R"("253402300800")", ""},
        {R"("01 Jan 10000, 00:00")", ""},
        {R"("Today,\n14:05")", ""},
        {"null", ""},
    };
    std::string posts;
    // Builds the posts with ids 1 to 8 in the order of the cases, with a comma before each but the
    // first, so the row at index i belongs to the case at index i.
    for (size_t i = 0; i < std::size(cases); ++i)
        posts += std::string(i ? "," : "") + R"({"post_id":)" + std::to_string(i + 1) +
                 R"(,"title":"","text":"A post.","username":"dana","userid":3,"post_timestamp":)" + cases[i].written + "}";
    test::TestHTTPServer site;
    // The handler reads posts by reference. posts is declared before the server, so it outlives
    // it. The total of 8 is the number of cases and has to change when a case is added or removed.
    site.route("/zendrel/request.php", [&posts](const test::RecordedRequest&) {
        return test::Reply::text(R"({"success":true,"data":{"posts":[)" + posts + R"(],"total_posts":8}})",
                                 "application/json");
    });
    makeDemoForumCurrent(data(), site.url(""));
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    auto rows = rowsOf<PostTableItem>(*screen);
    // A date that cannot be read costs the post its date and not its row; a dropped post would
    // also shift the rows against the cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->postDate(), cases[i].shown) << cases[i].written;
    EXPECT_EQ(alertMessages(), "");
}

TEST_F(ThreadScreenTest, TickedPostsStayTickedWhenThePageIsBuiltAgain) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    auto posts = rowsOf<PostTableItem>(*screen);
    ASSERT_GE(posts.size(), 2u);
    const std::int64_t ticked = posts[1]->postID();
    // One post is ticked and another is ticked and then unticked, so the rebuilt page shows both
    // that a tick is remembered and that taking it off is.
    screen->queueThreadSelected(ticked, true);
    screen->queueThreadSelected(posts[0]->postID(), true);
    screen->queueThreadSelected(posts[0]->postID(), false);
    screen->reloadPressed();
    // The old rows would pass the check below at once, so this waits until the first row is a
    // different object. posts still holds the old ones, which keeps their addresses from being
    // used again.
    ASSERT_TRUE(driver->runUntil([&] {
        auto rows = rowsOf<PostTableItem>(*screen);
        return !screen->isLoading() && !rows.empty() && rows[0] != posts[0];
    }, 20));
    for (const auto& post : rowsOf<PostTableItem>(*screen)) EXPECT_EQ(post->selected(), post->postID() == ticked);
}

TEST_F(ThreadScreenTest, ATappedThumbnailOpensThePhotoViewerOnThePagesPictures) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    ASSERT_FALSE(screen->photoData().empty());
    // The last picture is picked, so with several on the page a viewer that simply starts at the
    // first one would be noticed.
    std::string picked = screen->photoData().back()["image"].stringValue();

    // The notification's name holds a screen's seed. With seed + 1 it is meant for some other
    // screen, and this one must not react.
    NotificationCenter::defaultCenter().post(PostTableItem::thumbnailNotificationName(screen->seed() + 1), nullptr,
                                             picked);
    driver->runUntilIdle();
    EXPECT_EQ(navigator->topViewController(), screen) << "another screen's thumbnails are not ours";

    NotificationCenter::defaultCenter().post(PostTableItem::thumbnailNotificationName(screen->seed()), nullptr, picked);
    driver->runUntilIdle();
    auto viewer = cast<StandInScreen>(navigator->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->name, "photos");
    EXPECT_EQ(viewer->query["default"].stringValue(), picked);
    EXPECT_EQ(viewer->query["photos"], Value(screen->photoData()));
}

// Where a post's picture shows on screen, scrolling the thread to the first
// post that shows one; none when no post does.
std::optional<CGPoint> scrollToAPicture(UITestDriver& driver, ThreadTableViewController& screen) {
    // Walks the node tree: a picture with an address is the answer, an element is searched through
    // its children, and then the next sibling has its turn. It is a std::function because a lambda
    // cannot call itself by name.
    std::function<Ref<LTStyledImageNode>(const Ref<LTStyledNode>&)> pictureIn =
        [&](const Ref<LTStyledNode>& first) -> Ref<LTStyledImageNode> {
        for (Ref<LTStyledNode> node = first; node; node = node->nextSibling()) {
            if (auto picture = cast<LTStyledImageNode>(node); picture && !picture->URL().empty()) return picture;
            if (auto element = cast<LTStyledElement>(node))
                if (auto found = pictureIn(element->firstChild())) return found;
        }
        return nullptr;
    };
    const Ref<UITableView>& table = screen.tableView();
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
        // A table has cells only for the rows in view, so the row is scrolled in before its cell
        // is asked for.
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPositionTop, false);
        driver.runUntilIdle();
        auto cell = cast<PostTableItemCell>(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        auto body = cell ? cast<LTStyledTextLabel>(cell->contentView()->viewWithTag(PostTableItemCell::kBodyTag)) : nullptr;
        if (!body || !body->text()) continue;
        // A node has no frame until the text is laid out, so this has to come before the frame is
        // looked up.
        body->text()->layoutIfNeeded();
        Ref<LTStyledImageNode> picture = pictureIn(body->text()->rootNode());
        Ref<LTStyledFrame> frame = picture ? body->text()->getFrameForNode(*picture) : nullptr;
        if (!frame) continue;
        const CGRect bounds = frame->bounds();
        const UIEdgeInsets inset = body->contentInset();
        // The frame is measured from the text's own corner, so the label's inset is added before
        // converting. Converting to no view gives a point in the window, which is what a touch
        // needs.
        CGPoint middle = body->convertPointToView(
            CGPointMake(CGRectGetMidX(bounds) + inset.left, CGRectGetMidY(bounds) + inset.top), nullptr);
        const CGRect visible = table->convertRectToView(table->bounds(), nullptr);
        // In a tall post the picture can lie below the visible part even with the row at the top.
        // A tap there would miss it, so the search goes on to the next row.
        if (CGRectContainsPoint(visible, middle)) return middle;
    }
    return std::nullopt;
}

// Whatever a finger taps inside a post, one tap pushes one screen over
// the thread: a picture opens the photo viewer only, not the post as well.
TEST_F(ThreadScreenTest, OneTapOnAPictureOrTheAvatarInAPostOpensOneScreen) {
    ClassRegistry& registry = ClassRegistry::shared();
    registry.registerInitializer("PostStandIn", "initWithPostID:query:",
                                 [](std::string, Value query) { return make<StandInScreen>("post", std::move(query)); });
    registry.registerInitializer("ProfileStandIn", "initWithUserID:",
                                 [](std::string) { return make<StandInScreen>("profile", Value()); });
    navigator->URLMap()->fromToViewController("zd://postView/(initWithPostID:)", "PostStandIn");
    navigator->URLMap()->fromToViewController("zd://profile/(initWithUserID:)", "ProfileStandIn");
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    Ref<UINavigationController> navigation = screen->navigationController();
    ASSERT_TRUE(navigation);

    // The screens pushed over the thread by one tap at the point: a click,
    // whose button comes up before anything opened on its way down has
    // moved in, or a finger that rests until it has.
    auto pushedBy = [&](CGPoint point, bool rests) {
        // Whatever lies above this depth after the touch was opened by it. The stack is put back
        // before returning, so the next tap starts from the thread again.
        const size_t before = navigation->viewControllers().size();
        driver->application()->handleTouches(UITouchPhaseBegan, {point});
        // Letting the driver go idle between the two touches lets a screen opened on the way down
        // finish moving in, so the finger lifts over that new screen.
        if (rests) driver->runUntilIdle();
        driver->application()->handleTouches(UITouchPhaseEnded, {point});
        driver->runUntilIdle();
        std::vector<std::string> pushed;
        const auto stack = navigation->viewControllers();
        for (size_t i = before; i < stack.size(); ++i)
            if (auto standIn = cast<StandInScreen>(stack[i])) pushed.push_back(standIn->name);
            else pushed.push_back(UITestDriver::className(*stack[i]));
        navigation->popToViewController(screen, false);
        driver->runUntilIdle();
        return pushed;
    };

    std::optional<CGPoint> picture = scrollToAPicture(*driver, *screen);
    ASSERT_TRUE(picture) << "the thread shows a picture in a post";
    // The whole list is compared, so a second screen fails the test just as a missing one does.
    for (bool rests : {false, true}) EXPECT_EQ(pushedBy(*picture, rests), std::vector<std::string>{"photos"}) << rests;

    for (bool rests : {false, true}) {
        // The cell is looked up again in each round, because the table may show other cells after
        // coming back. The loop stops at the first post cell and leaves cell null when no post is
        // visible.
        Ref<PostTableItemCell> cell;
        for (const Ref<UITableViewCell>& visible : screen->tableView()->visibleCells())
            if ((cell = cast<PostTableItemCell>(visible))) break;
        ASSERT_TRUE(cell);
        EXPECT_EQ(pushedBy(driver->screenCenter(*cell->postAvatar()), rests), std::vector<std::string>{"profile"}) << rests;
    }
}

// A screen pushed over the thread and popped with the slide: the thread
// comes back looking as it did, whether the screen covered it under a
// translucent bar (the photo viewer) or sat below an opaque one.
TEST_F(ThreadScreenTest, BackFromAScreenOpenedOverTheThreadShowsTheThreadAsItWas) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    Ref<UINavigationController> navigation = screen->navigationController();
    ASSERT_TRUE(navigation);

    // A grid over the part of the window the thread fills.
    auto probes = [&] {
        Ref<CGContext> shot = driver->renderScreen();
        // Pixels per point on a screen 320 points wide: a picture 640 pixels wide gives 2, and the
        // probe at x 10, y 80 reads pixel 20, 160.
        double scale = double(shot->pixelWidth()) / 320;
        std::vector<RGBA8> pixels;
        // Eighteen rows from 80 to 420 by eleven columns from 10 to 310 make 198 probes. They
        // start at 80 to keep clear of the bars at the top.
        for (int y = 80; y < 440; y += 20)
            for (int x = 10; x < 320; x += 30) pixels.push_back(shot->pixelAt(size_t(x * scale), size_t(y * scale)));
        return pixels;
    };
    const std::vector<RGBA8> before = probes();
    EXPECT_TRUE(driver->savePNG(test::picturePath("thread-before-push.png")));

    for (bool fullScreen : {true, false}) {
        auto cover = make<StandInScreen>("cover", Value());
        cover->setWantsFullScreenLayout(fullScreen);
        if (fullScreen) cover->setNavigationBarStyle(UIBarStyleBlackTranslucent);
        navigation->pushViewController(cover, true);
        // The top controller can change while the slide is still running, so the driver is left to
        // go idle before the next step, both here and after the pop.
        ASSERT_TRUE(driver->runUntil([&] { return navigation->topViewController() == cover; }));
        driver->runUntilIdle();
        navigation->popViewControllerAnimated(true);
        ASSERT_TRUE(driver->runUntil([&] { return navigation->topViewController() == screen; }));
        driver->runUntilIdle();

        EXPECT_TRUE(driver->savePNG(test::picturePath("thread-after-back.png")));
        std::vector<RGBA8> after = probes();
        size_t changed = 0;
        // Both grids are read in the same order, so equal positions compare the same point of the
        // window. A leftover shift of the table would change many of them at once.
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] == after[i] ? 0 : 1;
        EXPECT_EQ(changed, 0u) << (fullScreen ? "after a full-screen viewer" : "after a plain screen") << ": "
                               << changed << " of " << before.size() << " probes differ";
    }
}

// A reader turning the thread keeps their place: the post at the top of
// the screen stays at the top, as far into it as before, whichever way the
// thread turns, on a phone and a tablet. The screen reloads its rows on a
// turn; it kept the old offset, so a turn from landscape showed the post
// one and a half posts on, and a turn back pushed the top post off screen.
class ThreadTurnTest : public ThreadScreenFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { setUpWith(GetParam() ? UIDeviceProfile::tablet() : UIDeviceProfile::phone()); }
};

TEST_P(ThreadTurnTest, ThePostAtTheTopStaysThereThroughTurnsBothWays) {
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    UITableView& table = *screen->tableView();
    // Holds the row numbers of the posts, since the table also has heading and paging rows that
    // must not be counted as posts.
    std::vector<long> posts;
    const std::vector<Ref<Object>> all = rows(*screen);
    for (size_t row = 0; row < all.size(); ++row)
        if (cast<PostTableItem>(all[row])) posts.push_back(long(row));
    ASSERT_GE(posts.size(), 8u) << "a page of posts";

    // The post at the top of the screen and how far into it the top lies.
    struct Top {
        std::int64_t post = 0;
        CGFloat share = 0;
    };
    auto top = [&] {
        const CGFloat edge = table.contentOffset().y;
        const std::optional<NSIndexPath> path = table.indexPathForRowAtPoint(CGPointMake(1, edge));
        // Where no row lies at the top edge the post stays 0, and turn refuses that value.
        if (!path) return Top{};
        const auto post = cast<PostTableItem>(rows(*screen)[size_t(path->row)]);
        const CGRect row = table.rectForRowAtIndexPath(*path);
        // For a row that starts at 1000 and is 500 high, an edge at 1200 gives (1200 - 1000) / 500
        // = 0.4.
        return Top{post ? post->postID() : 0, (edge - row.origin.y) / row.size.height};
    };
    // The reverse of top: it moves the table so that the given share of the row lies above the
    // edge.
    auto show = [&](long row, CGFloat share) {
        const CGRect r = table.rectForRowAtIndexPath({0, row});
        table.setContentOffset(CGPointMake(0, r.origin.y + share * r.size.height));
        driver->runUntilIdle();
    };
    const std::string device = GetParam() ? "tablet" : "phone";
    auto turn = [&](UIInterfaceOrientation orientation, const char* name) {
        const Top before = top();
        // Without this a place that was not found before and after the turn would be 0 both times
        // and look like a match. It leaves only this function, so the turns that follow still run.
        ASSERT_NE(before.post, 0);
        driver->rotate(orientation);
        driver->runUntilIdle();
        driver->savePNG(test::picturePath("thread-turned-" + device + "-" + name + ".png"));
        const Top after = top();
        EXPECT_EQ(after.post, before.post) << "turned " << name;
        // One hundredth of the row's height is allowed, which is 5 points in a post 500 points
        // high and leaves room for rounding.
        EXPECT_NEAR(after.share, before.share, 0.01) << "turned " << name;
    };

    show(posts[5], 0.4);
    turn(UIInterfaceOrientationLandscapeLeft, "to-landscape");
    turn(UIInterfaceOrientationPortrait, "back-to-portrait");
    turn(UIInterfaceOrientationLandscapeLeft, "to-landscape-again");
    // A new place is chosen while in landscape, so the last turn cannot pass by merely going back
    // to a place remembered from portrait.
    show(posts[2], 0.7);
    turn(UIInterfaceOrientationPortrait, "from-landscape");
    // turn gives up before rotating when it finds no post, so this puts the device upright in that
    // case too.
    driver->rotate(UIInterfaceOrientationPortrait);
}

// Names the two runs by device, so a failure says which one it was in place of a bare 0 or 1.
INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, ThreadTurnTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

TEST_F(ThreadScreenTest, TheLastPageClearsTheNewMarkOfTheRowItWasOpenedFrom) {
    struct Case {
        int jumpTo;
        std::int32_t newMark;
    };
    // Preference 2 opens the first of several pages and leaves the mark at 1; preference 3 opens
    // the last page, so the reader has reached the newest posts and the mark goes to 0.
    for (const Case& c : {Case{2, 1}, Case{3, 0}}) {
        SCOPED_TRACE(c.jumpTo);
        setPreference("ZD_JUMP_TO_WHERE", c.jumpTo);
        // The forum's list has to be open beneath the thread, as that is where the thread finds
        // the row it was opened from.
        auto list = cast<ForumTableViewController>(open("zd://forumTableView/5?title=Woodworking"));
        ASSERT_TRUE(list);
        // The row is made by hand and handed to the list as the tapped one, so the test holds the
        // very object whose mark is to change and does not depend on what the forum's list
        // contains.
        auto row = ThreadSummaryTableItem::itemWithText("Building a steam box from scrap", std::nullopt, "juniper", "",
                                                        1, false, "zd://threadTableView/105");
        row->setThreadNew(1);
        list->setTappedItem(row);
        auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
        ASSERT_TRUE(screen);
        EXPECT_EQ(row->threadNew(), c.newMark);
        open("zd://home");
    }
}

} // namespace
} // namespace zd::test
