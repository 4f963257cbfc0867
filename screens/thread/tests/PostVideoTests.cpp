// An article's video in the post cell, in the real web engine against the
// demo forum's video page: the filled template shows the still frame where
// the layout puts the video, above the body, for both template forms; a
// script the forum puts beside its player does not run, nor does a refresh
// beside it move the cell's page.
#include "lattice/views/LTStyledTextLabel.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/net/tests/support/TestHTTPServer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Wheel.h"
#include "platform/ui/tests/support/ScriptAnswer.h"
#include "screens/thread/PostVideoTemplate.h"
#include "screens/thread/tests/PostFixtures.h"
#include "tools/demo-forum/tests/support/ProcessDemoForum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace zd {
namespace {

// Each template form gets a device of its own. The frames are checked as soon as the post is
// shown, since the layout does not wait for the page; the picture is then polled until the engine
// has drawn it.
TEST(PostVideoTest, AnArticlesVideoShowsTheForumsStillFrame) {
    test::ProcessDemoForum forum("post-video");
    ASSERT_FALSE(forum.start(0));
    // The address is read after the start and becomes part of both templates, so the video pages
    // come from this forum process.
    const std::string base = forum.baseURL();
    struct Case {
        const char* name;
        std::string videoTemplate;
        bool qualityHost;
    };
    const Case cases[] = {
        {"width and height twice",
         "<script>window.forum = 1;</script><iframe src=\"" + base + "/video/3?w=%.0f&h=%d\" width=\"%.0f\" "
         "height=\"%d\" frameborder=\"0\"></iframe>",
         false},
        {"the quality host", "<iframe src=\"" + base + "/video/4?q=%@\" width=\"%.0f\" height=\"%d\" "
                             "frameborder=\"0\"></iframe>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PostsOnDevice device(UIDeviceProfile::phone());
        UITestDriver& driver = device.driver;
        // The option has to be in the data before the post is shown, because the template is
        // filled for the cell with whatever host is set then.
        if (c.qualityHost) {
            Dictionary options;
            options.set(PostVideoTemplate::kQualityHostOption, "127.0.0.1");
            device.data.data->setOptions(Value(std::move(options)));
        }
        auto post = test::samplePost(42, "The article's text under its video.");
        post->setArticleVideo(c.videoTemplate);
        device.show({post});

        PostTableItemCell* cell = device.screen->cellAt(0);
        ASSERT_TRUE(cell);
        const Ref<UIWebView>& video = cell->articleVideoView();
        const CGFloat width = cell->contentView()->bounds().size.width;
        // The video starts at 70 and is 200 high, so it ends at 270, and the body follows 5 points
        // lower at 275. The cell grows by 210 for it, the 200 of the video and 10 more.
        EXPECT_EQ(video->frame(), CGRectMake(0, 70, width - 10, 200));
        EXPECT_EQ(cell->postBodyLabel()->frame().origin.y, 275) << "the body starts under the video";
        EXPECT_EQ(cell->frame().size.height, 100 + post->postBody()->height() + 210);

        // The still frame replaces the empty white of the cell.
        const CGPoint middle = video->convertPointToView(CGPointMake(100, 100), nullptr);
        // An empty cell is white, with all three channels at 255. One channel below 200 is enough
        // to count as the still frame, whatever its colours are.
        const bool shows = driver.runUntil(
            [&] {
                Ref<CGContext> picture = driver.renderScreen();
                // The point is in screen points and the picture in pixels. At a scale of 2, point
                // 100 is read at pixel 200.
                const CGFloat scale = picture->scaleFactor();
                RGBA8 p = picture->pixelAt(size_t(middle.x * scale), size_t(middle.y * scale));
                return p.r < 200 || p.g < 200 || p.b < 200;
            },
            20);
        EXPECT_TRUE(shows);
        // The first template sets window.forum to 1, so a script that ran would answer "number"
        // here.
        EXPECT_EQ(test::scriptAnswer(*video, "typeof window.forum"), "undefined");
        EXPECT_TRUE(driver.savePNG(test::picturePath(c.qualityHost ? "video-quality.png" : "video.png")));
    }
}

// The forum's snippet sends the page elsewhere at once by a refresh, no
// script needed; the player's frame still loads.
TEST(PostVideoTest, ARefreshInTheSnippetLeavesTheCellsPageWhereItIs) {
    // The server answers any path it has no route for with a page of its own. A refresh that got
    // through would therefore load properly and replace the template, which the checks at the end
    // would see.
    test::TestHTTPServer site;
    site.route("/player", [](const test::RecordedRequest&) {
        return test::Reply::text("<html><body style='background:#000'>player</body></html>", "text/html");
    });
    site.setFallback([](const test::RecordedRequest&) {
        return test::Reply::text("<html><body>somewhere else</body></html>", "text/html");
    });
    // The log is fetched anew at each call, as requests arrive while the driver runs. The path is
    // compared without its query, so the player's address with its width and height still matches.
    auto asked = [&](const std::string& path) {
        std::vector<test::RecordedRequest> requests = site.requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const test::RecordedRequest& r) { return r.path == path; });
    };
    test::PostsOnDevice device(UIDeviceProfile::phone());
    UITestDriver& driver = device.driver;
    auto post = test::samplePost(42, "The article's text under its video.");
    // The site's addresses are joined into the template before it is filled. The text must keep
    // the order width, height, width, height, or there would be no video to test.
    post->setArticleVideo("<meta http-equiv=\"refresh\" content=\"0;url=" + site.url("/away") +
                          "\"><iframe src=\"" + site.url("/player") +
                          "?w=%.0f&h=%d\" width=\"%.0f\" height=\"%d\" frameborder=\"0\"></iframe>");
    device.show({post});
    PostTableItemCell* cell = device.screen->cellAt(0);
    ASSERT_TRUE(cell);
    const Ref<UIWebView>& video = cell->articleVideoView();
    ASSERT_TRUE(driver.runUntil([&] { return asked("/player"); }, 120)) << "the player's frame loads";
    // Waiting for the request to /away matters: without it the checks below could pass just
    // because the refresh had not been tried yet.
    ASSERT_TRUE(driver.runUntil([&] { return asked("/away") && !video->isLoading(); }, 120))
        << "the refresh was tried";
    // The page at /away has no frame, so the count would be 0 if the view had moved there.
    EXPECT_EQ(test::scriptAnswer(*video, "document.getElementsByTagName('iframe').length"), "1")
        << "the page is still the template around the player";
    EXPECT_EQ(video->request().url.absoluteString().find(site.url("/away")), std::string::npos);
}

// The wheel over a post, and over an article's video in it, moves the
// thread's list: the video's page is no taller than its place in the post.
TEST(PostVideoTest, TheWheelOverAPostOrItsVideoMovesTheList) {
    test::ProcessDemoForum forum("post-video");
    ASSERT_FALSE(forum.start(0));
    test::PostsOnDevice device(UIDeviceProfile::phone());
    UITestDriver& driver = device.driver;
    // The long posts before and after the article give the list room to move both ways; at either
    // end of its content a turn of the wheel could not move it a full step.
    std::string longBody;
    for (int i = 0; i < 12; ++i) longBody += "<p>A paragraph of the thread, long enough to fill a line or two.</p>";
    auto article = test::samplePost(42, "The article's text under its video.");
    article->setArticleVideo("<iframe src=\"" + forum.baseURL() +
                             "/video/3?w=%.0f&h=%d\" width=\"%.0f\" height=\"%d\" frameborder=\"0\"></iframe>");
    device.show(
        {test::samplePost(41, longBody), article, test::samplePost(43, longBody), test::samplePost(44, longBody)});
    const Ref<UITableView> list = device.screen->tableView();
    const CGRect row = list->rectForRowAtIndexPath({0, 1});
    // Row 1 is the article. Stopping 40 points short of it leaves the end of the post before in
    // sight and puts the video on the screen, which has to happen before its cell is asked for.
    list->setContentOffset(CGPointMake(0, row.origin.y - 40));
    driver.runUntilIdle();
    PostTableItemCell* cell = device.screen->cellAt(1);
    ASSERT_TRUE(cell);
    const Ref<UIWebView>& video = cell->articleVideoView();
    // The wheel is turned only after the page has been drawn, so that it meets a loaded page and
    // not an empty view.
    ASSERT_TRUE(driver.runUntil([&] { return video->pageImage() && !video->isLoading(); }, 120));

    struct Case {
        const char* what;
        Ref<UIView> view;
    };
    const Case cases[] = {{"the video", video}, {"the post's text", cell->postBodyLabel()}};
    for (const Case& c : cases) {
        // Near the top of the view, which is in sight.
        const CGRect b = c.view->bounds();
        // The point lies at most 20 points below the top of the view. For the video, 200 high, the
        // middle would be 100 and 20 is taken.
        const CGPoint middle =
            c.view->convertPointToView(CGPointMake(CGRectGetMidX(b), std::min<CGFloat>(CGRectGetMidY(b), 20)), nullptr);
        // One notch up and one down bring the list back to where it was, so the second view is
        // tried from the same offset.
        for (const CGFloat notches : {1.0, -1.0}) {
            SCOPED_TRACE(std::string(c.what) + (notches > 0 ? ", turned up" : ", turned down"));
            const CGFloat before = list->contentOffset().y;
            detail::turnWheel(middle, notches);
            // A positive notch lowers the offset by one step and a negative one raises it by the
            // same step.
            EXPECT_EQ(list->contentOffset().y, before - notches * detail::kWheelStep);
        }
    }
    // After all the turns the video's own page has not scrolled, so none of the movement went to
    // it.
    EXPECT_EQ(test::scriptAnswer(*video, "window.scrollY"), "0");
}

} // namespace
} // namespace zd
