// The forum's house ad under the thread rows, with the web engine on a
// private display: when the forum's ads bits, the build and a banner
// publisher let it show, and where a link tapped in it goes; with a banner
// publisher and an ad server, the ad service's banner in its place
// (pictures of the list with each go to the test output folder).
#include "screens/forum/tests/support/ForumScreenFixture.h"

#include "ads/AKBannerView.h"
#include "ads/AKWebView.h"
#include "ads/tests/support/AdServersAt.h"
#include "lattice/navigator/LTUIMetrics.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/detail/Wheel.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "screens/common/ButtonTableItem.h"
#include "screens/forum/ThreadSummaryTableItem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace zd {
namespace {

namespace keys = preference_keys;

class ForumAdRowTest : public test::ForumScreenFixture {
protected:
    void SetUp() override {
        ads = 2;
        ForumScreenFixture::SetUp();
    }

    // Serves the loop until the ad's page has loaded. Its scripts are asked
    // only once it has drawn: one asked while the page's process still
    // starts could wait out the script time limit on a busy machine.
    bool adLoaded(UIWebView& ad) {
        return driver->runUntil([&] { return ad.pageImage() && !ad.isLoading(); }, 60) &&
               driver->runUntil(
                   [&] { return test::scriptAnswer(ad, "document.links.length") == "2"; }, 20);
    }
};

TEST_F(ForumAdRowTest, TheAdSitsBetweenTheThreadsAndTheFooterWhenTheForumAsks) {
    struct Case {
        const char* what;
        int ads;
        bool ignoreAds;
        const char* publisher;
        const char* URL;
        bool ad;
    };
    const Case cases[] = {
        {"the forum lists' bit", 2, false, "", "zd://forumTableView/5", true},
        {"every bit, current threads", 7, false, "", "zd://forumTableView/newthreads", true},
        {"the thread bits only", 5, false, "", "zd://forumTableView/5", false},
        {"the build ignores ads", 2, true, "", "zd://forumTableView/5", false},
        {"a banner publisher", 2, false, "pub-4242", "zd://forumTableView/5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        ads = c.ads;
        ForumScreenFixture::SetUp();
        setPreference(keys::ThreadsPerFetch, 5);
        setPreference(keys::CurrentDaysBack, 30);
        if (c.ignoreAds) data().setOptions(Dictionary{{"ZD_IGNORE_ADS", "1"}});
        data().setAdPublisherID(c.publisher);
        Ref<ForumTableViewController> screen = open(c.URL);
        ASSERT_TRUE(screen);

        size_t webViews = 0;
        for (const auto& section : sections(screen))
            for (const Ref<Object>& row : section.rows) webViews += cast<UIWebView>(row) != nullptr;
        EXPECT_EQ(webViews, c.ad ? 1u : 0u);
        EXPECT_EQ(screen->adView() != nullptr, c.ad);

        const std::vector<Ref<Object>> rows = sections(screen).back().rows;
        ASSERT_GE(rows.size(), 3u);
        EXPECT_TRUE(cast<ButtonTableItem>(rows.back())) << "the footer stays last";
        const Ref<Object>& beforeFooter = rows[rows.size() - 2];
        if (!c.ad) {
            EXPECT_TRUE(cast<ThreadSummaryTableItem>(beforeFooter));
            continue;
        }
        ASSERT_EQ(beforeFooter, screen->adView());
        EXPECT_TRUE(cast<ThreadSummaryTableItem>(rows[rows.size() - 3]));
        Ref<UIWebView> ad = screen->adView();
        EXPECT_EQ(ad->request().url.absoluteString(), forum->baseURL() + "/zendrel/ad.php?p=fb");
        EXPECT_EQ(ad->tag(), 0);
        EXPECT_EQ(ad->delegate().get(), static_cast<UIWebViewDelegate*>(screen.get()));
        EXPECT_EQ(ad->frame().size.width, LTScreenBounds().size.width);

        // Another page of threads brings the same ad down with it, its page
        // kept as it was rather than fetched again.
        ASSERT_TRUE(adLoaded(*ad));
        test::scriptAnswer(*ad, "window.keptMark = 'kept'");
        screen->loadMoreThreads();
        settle(screen);
        const std::vector<Ref<Object>> more = sections(screen).back().rows;
        ASSERT_GE(more.size(), 2u);
        EXPECT_EQ(more[more.size() - 2], ad);
        EXPECT_EQ(screen->adView(), ad);
        EXPECT_EQ(ad->delegate().get(), static_cast<UIWebViewDelegate*>(screen.get()));
        EXPECT_FALSE(ad->isLoading());
        EXPECT_EQ(test::scriptAnswer(*ad, "window.keptMark"), "kept");
    }
}

TEST_F(ForumAdRowTest, ALinkInTheAdOpensAsContentAndTheAdStays) {
    setPreference(keys::ThreadsPerFetch, 3);
    Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
    ASSERT_TRUE(screen);
    Ref<UIWebView> ad = screen->adView();
    ASSERT_TRUE(ad);
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    std::optional<NSIndexPath> row = source->tableViewIndexPathForObject(*screen->tableView(), ad);
    ASSERT_TRUE(row);
    screen->tableView()->scrollToRowAtIndexPath(*row, UITableViewScrollPositionMiddle, false);
    driver->runUntilIdle();
    ASSERT_TRUE(adLoaded(*ad));
    driver->runFor(0.5);
    EXPECT_TRUE(driver->savePNG(test::picturePath("forum-ad.png")));

    std::vector<std::string> opened;
    LTSetContentLinkHandler([&](const std::string& URL) { opened.push_back(URL); });
    LTAllowContentLinksTo("zd://threadTableView/(initWithThreadID:)");
    // The ad's first link, to a thread, tapped where the page lays it out:
    // in its first line's box, since with other fonts it may wrap, and the
    // middle of a wrapped link's whole box can be text outside it.
    const std::string centre = test::scriptAnswer(*ad,
        "(function(){var r=document.links[0].getClientRects()[0];return (r.left+r.width/2)+' '+(r.top+r.height/2);})()");
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(centre.c_str(), "%lf %lf", &x, &y), 2) << centre;
    const CGRect frame = lt::screenFrame(*ad);
    driver->tapAt(CGPointMake(frame.origin.x + x, frame.origin.y + y));
    EXPECT_TRUE(driver->runUntil([&] { return !opened.empty(); }, 10));
    EXPECT_EQ(opened, std::vector<std::string>{"zd://threadTableView/105?title=Workshop%20notes"});
    driver->runFor(0.3);
    EXPECT_EQ(ad->request().url.absoluteString(), forum->baseURL() + "/zendrel/ad.php?p=fb");

    // Only a followed link is taken out of the ad, through the gate; untapped,
    // the ad loads its own page and goes nowhere else.
    const std::string fair = "https://example.org/harbourlight-fair?from=fb";
    const std::string own = ad->request().url.absoluteString();
    struct Case {
        UIWebViewNavigationType type;
        std::string address;
        bool goesAhead;
        bool opens;
    };
    const Case cases[] = {
        {UIWebViewNavigationTypeLinkClicked, fair, false, true},
        {UIWebViewNavigationTypeFormSubmitted, fair, false, false},
        {UIWebViewNavigationTypeBackForward, fair, false, false},
        {UIWebViewNavigationTypeReload, fair, false, false},
        {UIWebViewNavigationTypeOther, fair, false, false},
        {UIWebViewNavigationTypeOther, own, true, false},
        {UIWebViewNavigationTypeReload, own, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.type)) + " " + c.address);
        opened.clear();
        URLRequest link;
        link.url = *URL::parse(c.address);
        EXPECT_EQ(screen->webViewShouldStartLoadWithRequestNavigationType(*ad, link, c.type), c.goesAhead);
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{fair} : std::vector<std::string>{});
    }
    LTSetContentLinkHandler({});
}

// A forum that names a banner publisher shows the ad service's banner where
// its house ad would be, once an ad server is set (the demo forum is one).
TEST_F(ForumAdRowTest, PictureOfAForumListWithABanner) {
    AdServersAt adServers(forum->baseURL());
    data().setAdPublisherID("pub-4242");
    setPreference(keys::ThreadsPerFetch, 3);
    Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
    ASSERT_TRUE(screen);
    Ref<AKBannerView> banner;
    for (const auto& section : sections(screen))
        for (const Ref<Object>& row : section.rows)
            if (auto found = cast<AKBannerView>(row)) banner = found;
    ASSERT_TRUE(banner) << "the banner takes the house ad's row";
    EXPECT_FALSE(screen->adView()) << "no house ad beside it";
    auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
    std::optional<NSIndexPath> row = source->tableViewIndexPathForObject(*screen->tableView(), banner);
    ASSERT_TRUE(row);
    screen->tableView()->scrollToRowAtIndexPath(*row, UITableViewScrollPositionMiddle, false);
    // The demo ad's page is a dark teal band with the advertiser's line.
    auto bannerShows = [&] {
        Ref<CGContext> shot = driver->renderScreen();
        CGRect frame = lt::screenFrame(*banner);
        RGBA8 pixel = shot->pixelAt(size_t(frame.origin.x + 4), size_t(frame.origin.y + frame.size.height / 2));
        return pixel.r < 60 && pixel.g > 60 && pixel.g < 110 && pixel.b > 75 && pixel.b < 125;
    };
    EXPECT_TRUE(driver->runUntil(bannerShows, 30));
    EXPECT_TRUE(driver->savePNG(test::picturePath("forum-banner.png")));
}

// The wheel over the list's ad, the house ad or the banner, moves the list
// as over a thread row: neither page is taller than its row, so neither
// can move under the wheel.
TEST_F(ForumAdRowTest, TheWheelOverAnAdMovesTheList) {
    for (const bool banner : {false, true}) {
        SCOPED_TRACE(banner ? "the banner" : "the house ad");
        TearDown();
        ForumScreenFixture::SetUp();
        std::optional<AdServersAt> adServers;
        if (banner) {
            adServers.emplace(forum->baseURL());
            data().setAdPublisherID("pub-4242");
        }
        setPreference(keys::ThreadsPerFetch, 10);
        Ref<ForumTableViewController> screen = open("zd://forumTableView/5?title=Woodworking");
        ASSERT_TRUE(screen);
        Ref<UIView> row;
        Ref<UIWebView> page;
        for (const auto& section : sections(screen))
            for (const Ref<Object>& item : section.rows)
                if (auto found = cast<AKBannerView>(item); found && banner) {
                    row = found;
                    page = found->webView();
                } else if (auto ad = cast<UIWebView>(item); ad && !banner) {
                    row = page = ad;
                }
        ASSERT_TRUE(row && page);
        auto source = std::dynamic_pointer_cast<LTSectionedDataSource>(screen->dataSource());
        std::optional<NSIndexPath> index = source->tableViewIndexPathForObject(*screen->tableView(), row);
        ASSERT_TRUE(index);
        screen->tableView()->scrollToRowAtIndexPath(*index, UITableViewScrollPositionMiddle, false);
        driver->runUntilIdle();
        ASSERT_TRUE(driver->runUntil([&] { return page->pageImage() && !page->isLoading(); }, 60));

        const CGRect frame = lt::screenFrame(*row);
        const CGPoint middle = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
        for (const CGFloat notches : {1.0, -1.0}) {
            SCOPED_TRACE(notches > 0 ? "turned up" : "turned down");
            const CGFloat before = screen->tableView()->contentOffset().y;
            detail::turnWheel(middle, notches);
            EXPECT_EQ(screen->tableView()->contentOffset().y, before - notches * detail::kWheelStep);
            EXPECT_EQ(test::scriptAnswer(*page, "window.scrollY"), "0");
        }
    }
}

} // namespace
} // namespace zd
