// A list screen as the app builds one: a demo forum's threads from
// "get_forum" as subtitle rows with avatars, reloaded by a pull through the
// screen's own drag-refresh delegate and paged with "Load More".
#include "core/codecs/JSONCodec.h"
#include "lattice/network/LTURLCache.h"
#include "lattice/network/LTURLRequest.h"
#include "lattice/network/LTURLResponse.h"
#include "lattice/style/tests/Canvas.h"
#include "lattice/tables/LTListDataSource.h"
#include "lattice/tables/LTTableItem.h"
#include "lattice/tables/LTTableItemCells.h"
#include "lattice/tables/LTTableViewController.h"
#include "lattice/tables/LTTableViewDragRefreshDelegate.h"
#include "lattice/views/LTContentLinks.h"
#include "lattice/views/LTImageView.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"
#include "tools/demo-forum/DemoForumSeed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace zd {
namespace {

// The threads of one forum, a page at a time.
class ForumThreadsScreen : public LTTableViewController, public LTURLRequestDelegate {
public:
    ForumThreadsScreen(std::string baseURL, int forumID) : baseURL_(std::move(baseURL)), forumID_(forumID) {
        setVariableHeightRows(true);
    }

    // Asks for page 1 again. The old threads stay in place until the reply arrives, because
    // requestDidFinishLoad does the clearing.
    void reloadPressed() { fetch(1); }
    // Counts on from the last page that arrived, not the last one asked for, so after a failed
    // load the next tap asks for the same page again. The parameter is there because the item's
    // action passes the tapped item.
    void loadMore(LTTableItem&) { fetch(page_ + 1); }
    // Leaves the decision to the rule for content links, so a row opens no more than such a link
    // could.
    bool shouldOpenURL(const std::string& URL) override { return LTCanOpenContentURL(URL); }

    // Counts requests when they are sent, not when they are answered, so a test can see that a
    // gesture asked the forum before the reply is in.
    int requests = 0;
    int page() const { return page_; }
    long threadRows() const { return static_cast<long>(threads_.size()); }

    // Turns a reply into rows: decode, replace or extend threads_, move page_ on, then give the
    // table a new data source. A reply that cannot be read or reports no success returns before
    // any of that, so the rows and the page stay as they were.
    void requestDidFinishLoad(LTURLRequest& request) override {
        // The cast gives null for another kind of response; reply then stays empty and the check
        // below ends the method.
        auto response = std::dynamic_pointer_cast<LTURLDataResponse>(request.response());
        JSONCodec codec;
        std::optional<Value> reply;
        if (response && response->data())
            reply = codec.objectWithString(
                std::string_view(reinterpret_cast<const char*>(response->data()->data()), response->data()->size()));
        if (!reply || !(*reply)["success"].boolValue()) return;
        const Value& data = (*reply)["data"];
        // Page 1 starts the list afresh and later pages add to it. The test uses fetching_ because
        // page_ still names the previous page at this point.
        if (fetching_ == 1) threads_.clear();
        for (const Value& thread : data["threads"].array())
            threads_.push_back(LTTableSubtitleItem::itemWithTextSubtitleImageURL(
                std::string{thread["thread_title"].string()}, std::string{thread["post_username"].string()},
                std::string{thread["avatarurl"].string()}, nullptr,
                "zd://thread/" + std::to_string(thread["thread_id"].integerValue())));
        page_ = fetching_;
        // A separate list for the table keeps the "Load More" button out of threads_, whose size
        // is compared with the forum's total and reported by threadRows().
        std::vector<Ref<Object>> rows(threads_.begin(), threads_.end());
        // With 20 threads loaded out of 45, for example, the button is added; once all 45 are
        // loaded it is left out.
        if (static_cast<std::int64_t>(threads_.size()) < data["total_threads"].integerValue()) {
            auto more = LTTableMoreButton::itemWithText<LTTableMoreButton>("Load More");
            // The selector names a ForumThreadsScreen method, so the delegate has to be this
            // screen. The item does not keep its delegate alive, so screen, data source and button
            // form no ownership cycle.
            more->setDelegate(self<Object>());
            more->setSelector(LTTableLinkedItem::selector(&ForumThreadsScreen::loadMore));
            rows.push_back(more);
        }
        setDataSource(LTListDataSource::dataSourceWithItems(std::move(rows)));
    }

protected:
    // Defined further down, because it needs the complete ForumRefreshDelegate, which in turn
    // needs this class.
    Ref<LTTableViewDelegate> createDelegate() override;
    // Sets no model. It starts the first fetch, and the rows come later through setDataSource.
    void createModel() override { fetch(1); }

private:
    // Posts one "get_forum" request. The page number is kept in fetching_, as requestDidFinishLoad
    // does not read it from the reply.
    void fetch(int page) {
        ++requests;
        fetching_ = page;
        // The weak reference keeps a pending request from holding the screen alive.
        auto request = LTURLRequest::requestWithURL(baseURL_ + "/zendrel/request.php",
                                                    Weak<LTURLRequestDelegate>(self<ForumThreadsScreen>()));
        request->setHttpMethod("POST");
        // Refreshes and further pages all post to the same URL, so a stored reply must not answer
        // for a new request.
        request->setCachePolicy(LTURLRequestCachePolicyNoCache);
        // The values put into the form are integers, so they need no URL escaping.
        std::string form = "cmd=get_forum&forumid=" + std::to_string(forumID_) + "&page=" + std::to_string(page);
        request->setHttpBody(std::make_shared<const Data>(form.begin(), form.end()));
        request->setContentType("application/x-www-form-urlencoded");
        request->setResponse(make<LTURLDataResponse>());
        request->send();
    }

    std::string baseURL_;
    int forumID_;
    // page_ is the last page whose threads were taken in, 0 before the first reply; fetching_ is
    // the page asked for most recently.
    int page_ = 0, fetching_ = 0;
    std::vector<Ref<Object>> threads_;
};

// The screen's data sources load nothing: a release reloads the screen.
class ForumRefreshDelegate : public LTTableViewDragRefreshDelegate {
public:
    using LTTableViewDragRefreshDelegate::LTTableViewDragRefreshDelegate;
    // Reads the offset before calling the base class, so nothing the base does to the scroll view
    // on release can change the answer. The offset falls below zero as the table is pulled down,
    // hence the "less than or equal" test.
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override {
        bool pulled = scrollView.contentOffset().y <= kRefreshDeltaY;
        LTTableViewDragRefreshDelegate::scrollViewDidEndDragging(scrollView, willDecelerate);
        if (!pulled) return;
        // The cast gives null if the controller is gone or is another kind of screen, and then the
        // base class handling is all that happens.
        if (auto screen = std::dynamic_pointer_cast<ForumThreadsScreen>(controller())) screen->reloadPressed();
    }
};

Ref<LTTableViewDelegate> ForumThreadsScreen::createDelegate() {
    return make<ForumRefreshDelegate>(self<LTTableViewController>());
}

// Puts a navigation controller with an empty root screen in a window of the screen's size. The
// members are public so that the test can push its own screen.
class ListApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        navigation = make<UINavigationController>(make<LTViewController>());
        window->addSubview(navigation->view());
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UINavigationController> navigation;
};

class ForumListTest : public ::testing::Test {
protected:
    // One forum process serves the whole suite, while the driver and the app are made anew for
    // each test. A successful start returns a false value, hence ASSERT_FALSE.
    static void SetUpTestSuite() {
        forum = new test::ProcessDemoForum("forum-list");
        ASSERT_FALSE(forum->start(0));
    }
    static void TearDownTestSuite() {
        delete forum;
        forum = nullptr;
    }
    // Turning the disk cache off and emptying the shared cache makes the avatars come from the
    // forum rather than from an earlier run.
    void SetUp() override {
        driver.start(app);
        LTURLCache::sharedCache()->setDisableDiskCache(true);
        LTURLCache::sharedCache()->removeAll(false);
        driver.runUntilIdle();
    }
    static inline test::ProcessDemoForum* forum = nullptr;
    UITestDriver driver;
    Ref<ListApp> app = make<ListApp>();
};

TEST_F(ForumListTest, ThreadsShowWithAvatarsRefreshOnAPullAndPageWithLoadMore) {
    auto screen = make<ForumThreadsScreen>(forum->baseURL(), demo_seed::WoodworkingForumID);
    app->navigation->pushViewController(screen, false);
    // Pushing the screen leads to createModel and so to fetch(1); page() turns 1 when that reply
    // is taken in. The rest of the test needs those rows, so a timeout ends it here.
    ASSERT_TRUE(driver.runUntil([&] { return screen->page() == 1; }));
    driver.runUntilIdle();
    long firstPage = screen->threadRows();
    ASSERT_GT(firstPage, 0);
    UITableView& table = *screen->tableView();
    // The extra row also shows that the forum holds more threads than one page, which the paging
    // step below relies on.
    EXPECT_EQ(table.numberOfRowsInSection(0), firstPage + 1) << "threads and Load More";

    // The first row's avatar arrives and is drawn at the row's left.
    auto cell = std::dynamic_pointer_cast<LTTableSubtitleItemCell>(
        table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    // The avatar has its own request after the list's, so the thread rows being there does not
    // mean the picture is.
    ASSERT_TRUE(driver.runUntil([&] { return cell->hasImageView() && cell->imageView2()->isLoaded(); }));
    driver.runUntilIdle();
    Ref<CGContext> picture = driver.renderScreen();
    // Converting to a null view gives window coordinates. The window has the screen's bounds, so
    // the avatar's centre can be looked up directly in the rendered picture.
    CGPoint avatar = cell->imageView2()->convertPointToView(
        CGPointMake(cell->imageView2()->bounds().size.width / 2, cell->imageView2()->bounds().size.height / 2),
        nullptr);
    // A spot 30 points from the cell's right edge and 4 below its top should be bare background.
    // Its being white shows that the avatar check did not merely find a tinted screen.
    CGPoint right = cell->convertPointToView(CGPointMake(cell->bounds().size.width - 30, 4), nullptr);
    EXPECT_FALSE(test::pixelNear(picture->pixelAt(size_t(avatar.x), size_t(avatar.y)), test::kWhite, 4))
        << "the avatar is drawn";
    EXPECT_TRUE(test::pixelNear(picture->pixelAt(size_t(right.x), size_t(right.y)), test::kWhite, 4));
    EXPECT_TRUE(driver.savePNG(test::picturePath("forum-threads.png")));

    // A pull past the line asks the forum again.
    int before = screen->requests;
    CGPoint start = driver.screenCenter(table);
    // The finger goes down 20 points and then 160 more, 180 in all. The clock then runs on before
    // the release, so the finger lifts from rest rather than in a flick.
    driver.sendTouches(UITouchPhaseBegan, {start});
    driver.sendTouches(UITouchPhaseMoved, {CGPointMake(start.x, start.y + 20)});
    driver.sendTouches(UITouchPhaseMoved, {CGPointMake(start.x, start.y + 20 + 160)});
    driver.advanceClock(1);
    driver.sendTouches(UITouchPhaseEnded, {CGPointMake(start.x, start.y + 20 + 160)});
    // The count goes up while the release is being handled, before a reply could arrive.
    EXPECT_EQ(screen->requests, before + 1);
    ASSERT_TRUE(driver.runUntil([&] { return screen->requests == before + 1 && screen->page() == 1; }));
    driver.advanceClock(2);
    driver.runUntilIdle();

    // "Load More" brings the second page below the first.
    NSIndexPath moreRow = NSIndexPath::indexPathForRow(table.numberOfRowsInSection(0) - 1, 0);
    // The row has to be on screen before the driver can find its text and tap it.
    table.scrollToRowAtIndexPath(moreRow, UITableViewScrollPositionBottom, false);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap("Load More"));
    ASSERT_TRUE(driver.runUntil([&] { return screen->page() == 2; }));
    driver.runUntilIdle();
    EXPECT_GT(screen->threadRows(), firstPage);
    // Equal if the second page was the last one, one more if "Load More" is still there.
    EXPECT_GE(table.numberOfRowsInSection(0), screen->threadRows());

    // Rows open what content links may open, and nothing else.
    EXPECT_TRUE(screen->shouldOpenURL("https://example.com/page"));
    EXPECT_FALSE(screen->shouldOpenURL("zd://settings/erase"));
}

} // namespace
} // namespace zd
