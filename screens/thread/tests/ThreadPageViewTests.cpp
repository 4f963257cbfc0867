// The thread screen as drawn, with the web engine on a private display:
// the house-ad rows the forum's ads bits allow and where their links go,
// and pictures of a thread on a phone and a tablet, a thread with the ad
// service's banner, an article with its video and the forum-password pop-up
// (written to the test output folder).
#include "ads/AKBannerView.h"
#include "ads/tests/support/AdServersAt.h"
#include "lattice/navigator/LTViewAdditions.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "screens/forum/LoginPopupViewController.h"
#include "screens/thread/PageTabStrip.h"
#include "screens/thread/PostTableItem.h"
#include "screens/thread/tests/support/ThreadScreenFixture.h"

#include <filesystem>

namespace zd::test {
namespace {

namespace seed = demo_seed;

// The set-up here is empty on purpose: a test calls setUpWith itself, with the device and the ads
// bits it wants, and until then there is no forum or driver to use. Preferences and options are
// set after that call and before openThread, since the rows are examined as soon as the thread has
// opened.
class ThreadPageViewTest : public ThreadScreenFixture {
protected:
    void SetUp() override {}
    // The looping tests call this at the end of a round and googletest calls it once more after
    // the test body, so it has to do nothing when no forum is up.
    void TearDown() override {
        if (forum) ThreadScreenFixture::TearDown();
    }

    // Lets pictures and pages arrive, then writes the screen.
    void savePicture(const std::string& name) {
        driver->runFor(1.5);
        driver->runUntilIdle();
        std::string path = test::picturePath(name);
        EXPECT_TRUE(driver->savePNG(path));
        // The picture is not compared with a stored one. A file of 4000 bytes or less is taken as
        // a screen that drew nothing, and the rest is left to whoever looks at it.
        EXPECT_GT(std::filesystem::file_size(path), 4000u) << path;
    }
};

TEST_F(ThreadPageViewTest, HouseAdsFollowThePostsTheForumsBitsAllow) {
    // The ads value is a set of bits: 1 allows the top ad, 4 the bottom one, and 5 is both. A
    // perPage of 5 also makes the round open the thread at its last page instead of its first.
    struct Case {
        const char* name;
        int ads;
        bool ignoreAds;
        std::string URL;
        int perPage;
        bool top, bottom;
    };
    const std::string longThread = "zd://threadTableView/" + std::to_string(seed::LongThreadID);
    const Case cases[] = {
        {"top only", 1, false, longThread, 15, true, false},
        {"bottom only", 4, false, longThread, 15, false, true},
        {"both", 5, false, longThread, 15, true, true},
        {"two posts: never the bottom", 5, false, "zd://threadTableView/102", 15, true, false},
        {"a later page keeps the top", 1, false, longThread, 5, true, false},
        {"the build ignores ads", 5, true, longThread, 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpWith(UIDeviceProfile::phone(), c.ads);
        // Jump preference 3 opens the last page and 2 the first. At five posts a page the long
        // thread has several pages, so the last one has a number above 1, which is checked below
        // before the ad rows are.
        setPreference("ZD_JUMP_TO_WHERE", c.perPage == 5 ? 3 : 2);
        setPreference("ZD_POSTS_PER_PAGE", c.perPage);
        if (c.ignoreAds) data().setOptions(Dictionary{{"ZD_IGNORE_ADS", "1"}});
        auto screen = openThread(c.URL);
        ASSERT_TRUE(screen);
        if (c.perPage == 5) {
            EXPECT_GT(screen->currentPage(), 1);
        }

        auto list = rows(*screen);
        // With three rows or more, the index size - 2 used below stays inside the list.
        ASSERT_GE(list.size(), 3u);
        auto firstPost = std::find_if(list.begin(), list.end(), [](auto& row) { return cast<PostTableItem>(row); });
        ASSERT_NE(firstPost, list.end());
        // The top ad's place is right after the first post and the bottom ad's right above the
        // closing paging row. With two posts and ads 5 the rows end in post, ad, post, paging row,
        // so size - 2 lands on the second post and the cast gives null, as expected.
        bool top = cast<UIWebView>(*std::next(firstPost)) != nullptr;
        bool bottom = cast<UIWebView>(list[list.size() - 2]) != nullptr;
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
        // The screen must also hold no ad view where none is allowed, not merely leave it out of
        // the rows.
        EXPECT_EQ(screen->topAdView() != nullptr, c.top);
        if (c.top) {
            // The p value tells the two places apart: tt for the top ad, tb for the bottom one. A
            // swapped pair would pass the row checks above and fail here.
            EXPECT_NE(screen->topAdView()->request().url.absoluteString().find("/zendrel/ad.php?p=tt"), std::string::npos);
        }
        if (c.bottom) {
            EXPECT_NE(screen->bottomAdView()->request().url.absoluteString().find("/zendrel/ad.php?p=tb"), std::string::npos);
        }
        TearDown();
    }
}

TEST_F(ThreadPageViewTest, TheHouseAdsAreKeptFromPageToPageNotFetchedAgain) {
    setUpWith(UIDeviceProfile::phone(), 5);
    setPreference("ZD_JUMP_TO_WHERE", 2);
    setPreference("ZD_POSTS_PER_PAGE", 5);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    // These references are held until the end, so the views stay alive and a newly made view could
    // not pass the identity checks below by landing at the same address.
    Ref<UIWebView> top = screen->topAdView();
    Ref<UIWebView> bottom = screen->bottomAdView();
    ASSERT_TRUE(top && bottom);
    // A mark in each page shows whether the page is still the one fetched.
    for (const Ref<UIWebView>& ad : {top, bottom}) {
        // Scripts are asked only of a page that has drawn: one asked while
        // the page's process still starts could wait out the script time
        // limit on a busy machine.
        ASSERT_TRUE(driver->runUntil(
            [&] {
                // The path is checked as well as the ready state, because a blank page that has
                // finished loading would also report complete, and a mark left there would be lost
                // when the ad itself arrived.
                return ad->pageImage() && !ad->isLoading() &&
                       test::scriptAnswer(*ad,
                           "document.readyState == 'complete' && location.pathname.endsWith('/ad.php')") == "true";
            },
            60))
            << ad->request().url.absoluteString();
        // The mark lives in the page's own window object, so loading the page again would wipe it
        // even if the view stayed the same.
        test::scriptAnswer(*ad, "window.keptMark = 'kept'");
    }

    // This is the call the strip makes on its delegate. The thread was opened on page 1, so page 2
    // is asked for and the rows are built anew.
    screen->pageChanged(*screen->headerBar(), screen->currentPage() + 1);
    ASSERT_TRUE(settle(*screen));
    auto list = rows(*screen);
    auto firstPost = std::find_if(list.begin(), list.end(), [](auto& row) { return cast<PostTableItem>(row); });
    ASSERT_NE(firstPost, list.end());
    EXPECT_EQ(*std::next(firstPost), top);
    EXPECT_EQ(list[list.size() - 2], bottom);
    for (const Ref<UIWebView>& ad : {top, bottom}) {
        // The screen decides what a link in an ad does through this delegate, so a kept ad that
        // lost it would start following links inside itself.
        EXPECT_EQ(ad->delegate().get(), static_cast<UIWebViewDelegate*>(screen.get()));
        EXPECT_FALSE(ad->isLoading());
        EXPECT_EQ(test::scriptAnswer(*ad, "window.keptMark"), "kept");
    }
}

TEST_F(ThreadPageViewTest, AHouseAdsLinkOpensAsContentAndNotInsideTheAd) {
    setUpWith(UIDeviceProfile::phone(), 1);
    setPreference("ZD_JUMP_TO_WHERE", 2);
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->topAdView());
    std::vector<std::string> opened;
    // The handler writes to a local vector by reference, so it has to be taken off again before
    // the test returns.
    LTSetContentLinkHandler([&](const std::string& URL) { opened.push_back(URL); });
    URLRequest link;
    link.url = *URL::parse("https://example.org/harbourlight-fair?from=tt");
    // The delegate is asked directly, without a real tap. False keeps the web view from loading
    // the link, and for a click the address goes to the content link handler instead.
    EXPECT_FALSE(screen->webViewShouldStartLoadWithRequestNavigationType(*screen->topAdView(), link,
                                                                         UIWebViewNavigationTypeLinkClicked));
    EXPECT_FALSE(screen->webViewShouldStartLoadWithRequestNavigationType(*screen->topAdView(), link,
                                                                         UIWebViewNavigationTypeOther))
        << "untapped, the ad goes nowhere";
    URLRequest own = screen->topAdView()->request();
    EXPECT_TRUE(screen->webViewShouldStartLoadWithRequestNavigationType(*screen->topAdView(), own,
                                                                        UIWebViewNavigationTypeOther))
        << "the ad's own page loads";
    LTSetContentLinkHandler(nullptr);
    // Comparing the whole list shows two things: the click opened its link once, and neither the
    // untapped request nor the ad's own page reached the handler.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/harbourlight-fair?from=tt"});
}

TEST_F(ThreadPageViewTest, PictureOfAThreadOnAPhone) {
    setUpWith(UIDeviceProfile::phone());
    setPreference("ZD_JUMP_TO_WHERE", 2);
    ASSERT_TRUE(openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=Steam%20box"));
    savePicture("thread-phone.png");
}

TEST_F(ThreadPageViewTest, PictureOfAThreadOnATablet) {
    setUpWith(UIDeviceProfile::tablet());
    setPreference("ZD_JUMP_TO_WHERE", 2);
    ASSERT_TRUE(openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=Steam%20box"));
    savePicture("thread-tablet.png");
}

// A forum that names a banner publisher shows the ad service's banner under
// the first post, once an ad server is set (the demo forum is one).
// The banner's ad is drawn in the middle of its row: the whole row on a
// phone, a 468-point ad centred on a tablet's wider screen.
TEST_F(ThreadPageViewTest, PicturesOfAThreadWithABanner) {
    struct Case {
        const char* picture;
        UIDeviceProfile device;
    };
    for (const Case& c : {Case{"thread-banner.png", UIDeviceProfile::phone()},
                          Case{"thread-banner-tablet.png", UIDeviceProfile::tablet()}}) {
        SCOPED_TRACE(c.picture);
        setUpWith(c.device, 1);
        // The ad servers are pointed at the demo forum's own address, and this object stays in
        // scope for the round so the setting holds while the banner loads.
        AdServersAt adServers(forum->baseURL());
        data().setAdPublisherID("pub-4242");
        setPreference("ZD_JUMP_TO_WHERE", 2);
        auto screen = openThread("zd://threadTableView/" + std::to_string(seed::LongThreadID) + "?title=Steam%20box");
        ASSERT_TRUE(screen);
        auto list = rows(*screen);
        auto firstPost = std::find_if(list.begin(), list.end(), [](auto& row) { return cast<PostTableItem>(row); });
        ASSERT_NE(firstPost, list.end());
        ASSERT_NE(std::next(firstPost), list.end());
        Ref<AKBannerView> banner = cast<AKBannerView>(*std::next(firstPost));
        ASSERT_TRUE(banner) << "the banner follows the first post";
        // The row is found from the banner itself, so the scrolling below does not depend on how
        // many header rows come before it.
        std::optional<NSIndexPath> row = screen->dataSource()->tableViewIndexPathForObject(*screen->tableView(), banner);
        ASSERT_TRUE(row);
        // The check reads pixels from the drawn screen, so the banner has to be in view first.
        screen->tableView()->scrollToRowAtIndexPath(*row, UITableViewScrollPositionMiddle, false);
        // The demo ad's page is a dark teal band with the advertiser's line.
        auto teal = [](RGBA8 pixel) {
            // The ranges leave room for small differences in drawing, yet white, black and plain
            // grey all fall outside them.
            return pixel.r < 60 && pixel.g > 60 && pixel.g < 110 && pixel.b > 75 && pixel.b < 125;
        };
        const CGFloat adWidth = c.device.idiom == UIUserInterfaceIdiomPad ? 468 : 320;
        const CGFloat screenWidth = c.device.screenSize.width;
        // On a screen 768 points wide the 468-point ad runs from 150 to 618; on one 320 points
        // wide the 320-point ad runs from 0 to 320.
        const CGFloat left = (screenWidth - adWidth) / 2, right = left + adWidth;
        auto bandAt = [&](const Ref<CGContext>& shot, CGFloat x) {
            // The frame is read at each probe, so a banner that moves while its page loads is
            // still found. Points are multiplied by the picture's scale because pixelAt counts
            // pixels.
            const CGRect frame = lt::screenFrame(*banner);
            const CGFloat scale = shot->scaleFactor();
            return teal(shot->pixelAt(size_t(x * scale), size_t((frame.origin.y + frame.size.height / 2) * scale)));
        };
        auto bannerShows = [&] {
            // A banner outside the window has no place on the screen to probe, so this comes
            // before the drawing.
            if (!banner->window()) return false;
            Ref<CGContext> shot = driver->renderScreen();
            return bandAt(shot, left + 4) && bandAt(shot, right - 4);
        };
        EXPECT_TRUE(driver->runUntil(bannerShows, 120)) << "the ad fills the middle " << adWidth << " points";
        // Where the ad fills the width, left is 0 and left - 4 would be a negative position turned
        // into a huge unsigned one, so the outer probes are made only where there is room beside
        // the ad.
        if (left >= 4) {
            Ref<CGContext> shot = driver->renderScreen();
            EXPECT_FALSE(bandAt(shot, left - 4)) << "nothing of the ad left of the middle";
            EXPECT_FALSE(bandAt(shot, right + 4)) << "nothing of the ad right of the middle";
        }
        savePicture(c.picture);
        TearDown();
    }
}

TEST_F(ThreadPageViewTest, PictureOfAnArticleWithItsVideo) {
    setUpWith(UIDeviceProfile::phone());
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::VideoArticleID) + "?cms=1");
    ASSERT_TRUE(screen);
    auto posts = rowsOf<PostTableItem>(*screen);
    ASSERT_FALSE(posts.empty());
    // The first post carries the article's video. Checking it here keeps the picture from being
    // written for an article that lost it.
    EXPECT_FALSE(posts.front()->articleVideo().empty());
    savePicture("article-video.png");
}

TEST_F(ThreadPageViewTest, PictureOfTheForumPasswordPopUp) {
    setUpWith(UIDeviceProfile::phone());
    auto screen = openThread("zd://threadTableView/" + std::to_string(seed::ProtectedThreadID));
    ASSERT_TRUE(screen);
    // The pop-up is what the reader sees over the thread, so it is the visible controller even
    // though openThread hands back the thread screen.
    ASSERT_TRUE(cast<LoginPopupViewController>(navigator->visibleViewController()));
    savePicture("forum-password.png");
}

} // namespace
} // namespace zd::test
