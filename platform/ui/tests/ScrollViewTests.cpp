/*
 * Drives a UIScrollView with drags, wheel turns and programmatic offsets, then checks its offset,
 * its delegate messages and the presses that reach a button inside it. The fixture starts
 * ScrollApp on a manual clock, so a test can stop halfway through a glide, a touch delay or an
 * animation and move on with advanceClock. Recorder gathers the messages and take() empties it, so
 * each comparison covers what came since the one before.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"
#include "platform/ui/detail/Wheel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zd;

namespace {

// Records the delegate's messages, folding runs of didScroll into one.
class Recorder : public UIScrollViewDelegate {
public:
    void scrollViewDidScroll(UIScrollView&) override { add("didScroll"); }
    void scrollViewWillBeginDragging(UIScrollView&) override { add("willBeginDragging"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        // The flag becomes part of the text, so comparing the list also checks whether a glide was
        // announced.
        add(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { add("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { add("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { add("didEndScrollingAnimation"); }
    void scrollViewDidScrollToTop(UIScrollView&) override { add("didScrollToTop"); }

    // Hands over the list and leaves an empty one behind. A scroll still under way therefore logs
    // a new didScroll after each take.
    std::vector<std::string> take() { return std::exchange(events, {}); }

private:
    void add(const std::string& event) {
        // How many didScroll messages arrive depends on the number of steps, so neighbouring ones
        // count as one. One that follows a different message is kept, which preserves the order.
        if (event == "didScroll" && !events.empty() && events.back() == event) return;
        events.push_back(event);
    }
    std::vector<std::string> events;
};

class ScrollApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        // The view is 460 high and its content 2000, so the offset can reach 2000 - 460 = 1540.
        scroll = make<UIScrollView>(CGRectMake(0, 20, 320, 460));
        scroll->setContentSize(CGSizeMake(320, 2000));
        scroll->setDelegate(recorder);
        button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        button->setTitle("Inside", UIControlStateNormal);
        button->setFrame(CGRectMake(10, 200, 300, 200));
        button->addTarget(UIAction([this](Object*) { ++presses; }), UIControlEventTouchUpInside);
        scroll->addSubview(button);
        window->addSubview(scroll);
        window->makeKeyAndVisible();
    }
    // Created with the app object, so it is ready when launching passes it to setDelegate.
    Ref<Recorder> recorder = make<Recorder>();
    Ref<UIWindow> window;
    Ref<UIScrollView> scroll;
    Ref<UIButton> button;
    int presses = 0;
};

class ScrollViewTest : public ::testing::Test {
protected:
    ScrollViewTest() : driver(options()) {}
    // Static because the constructor calls it to build driver, before the fixture's members exist.
    static UITestDriver::Options options() {
        UITestDriver::Options o;
        o.manualClock = true;
        return o;
    }
    void SetUp() override { driver.start(app); }

    // Members are built in this order and destroyed in reverse, so the driver exists before the
    // app and outlives the fixture's reference to it.
    UITestDriver driver;
    Ref<ScrollApp> app = make<ScrollApp>();
};

} // namespace

TEST_F(ScrollViewTest, AFlickDecelaratesToTheEndWithEveryCallbackInOrder) {
    const Ref<UIScrollView>& scroll = app->scroll;
    EXPECT_EQ(scroll->maximumContentOffset(), CGPointMake(0, 1540));
    // A fast upward flick that starts on the button inside.
    driver.drag({160, 440}, {160, 40}, 8, 0.08);
    // The clock has not been advanced since the release, so the glide has been announced but has
    // not ended.
    EXPECT_EQ(app->recorder->take(), (std::vector<std::string>{"willBeginDragging", "didScroll",
                                                                 "didEndDragging(decelerate)", "willBeginDecelerating"}));
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(driver.application()->runLoopMode(), TrackingRunLoopMode) << "the loop tracks while content glides";
    EXPECT_EQ(app->presses, 0) << "the drag took the touch from the button";
    driver.advanceClock(0.1);
    // The finger travelled 400 points, so an offset beyond that must come from the glide.
    EXPECT_GT(scroll->contentOffset().y, 400);
    driver.advanceClock(3);
    EXPECT_EQ(app->recorder->take(), (std::vector<std::string>{"didScroll", "didEndDecelerating"}));
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(driver.application()->runLoopMode(), DefaultRunLoopMode);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 1540)) << "it glides to its end and stops there";
}

TEST_F(ScrollViewTest, PastTheEdgeItFollowsAtHalfSpeedAndSpringsBack) {
    const Ref<UIScrollView>& scroll = app->scroll;
    // A slow pull down from the top: 10 points go to taking the touch over,
    // the other 100 move the content half as far.
    driver.drag({160, 100}, {160, 100 + 10 + 100}, 20, 2);
    EXPECT_EQ(app->recorder->take(), (std::vector<std::string>{"willBeginDragging", "didScroll",
                                                                 "didEndDragging(decelerate)", "willBeginDecelerating"}));
    EXPECT_NEAR(scroll->contentOffset().y, -50, 1);
    // The spring back runs as a deceleration and reports its end with didEndDecelerating, like a
    // glide.
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_EQ(app->recorder->take(), (std::vector<std::string>{"didScroll", "didEndDecelerating"}));

    scroll->setBounces(false);
    driver.drag({160, 100}, {160, 300}, 20, 2);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    // Without bouncing the offset stays at 0 for the whole pull, so there is no didScroll, and
    // nothing is left to decelerate on release.
    EXPECT_EQ(app->recorder->take(), (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
}

// Over a button inside, the wheel still moves the scroll view around it,
// within its edges; a scroll view that does not scroll lets it pass.
TEST_F(ScrollViewTest, TheMouseWheelScrollsTheViewUnderThePointer) {
    // The point is 280 down in the content, on the button that spans 200 to 400. Two negative
    // turns move the content 80 points on, 40 for each.
    detail::turnWheel(CGPointMake(160, 300), -2);
    EXPECT_EQ(app->scroll->contentOffset().y, 80);
    // Five turns back would be 200 points, from 80 to -120, so the offset has to be held at 0.
    detail::turnWheel(CGPointMake(160, 300), 5);
    EXPECT_EQ(app->scroll->contentOffset().y, 0) << "kept inside the top edge";
    app->scroll->setScrollEnabled(false);
    detail::turnWheel(CGPointMake(160, 300), -2);
    EXPECT_EQ(app->scroll->contentOffset().y, 0);
    EXPECT_EQ(app->presses, 0);
}

TEST_F(ScrollViewTest, ATapInsideStillReachesTheContent) {
    ASSERT_TRUE(driver.tap("Inside"));
    EXPECT_EQ(app->presses, 1);
    // A tap must not pass for a drag, so the delegate hears nothing at all.
    EXPECT_TRUE(app->recorder->take().empty());
}

TEST_F(ScrollViewTest, PagingSnapsToTheNearestPageOrTheNextOnAFlick) {
    const Ref<UIScrollView>& scroll = app->scroll;
    // Three pages, each as wide as the view, put the page offsets at 0, 320 and 640. The content
    // is exactly as high as the view, which leaves no vertical scrolling.
    scroll->setContentSize(CGSizeMake(320 * 3, 460));
    scroll->setPagingEnabled(true);
    driver.drag({300, 300}, {200, 300}, 20, 2); // slow, less than half a page
    // The page settles over time, so the clock runs on after each drag and the next one starts
    // from a page at rest.
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    // The finger moves 200 points, more than half of 320 even after the part spent on taking the
    // touch over, so page 1 is nearest.
    driver.drag({300, 300}, {100, 300}, 20, 2); // slow, more than half
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(320, 0));
    // 60 points are far less than half a page, so it is the speed that turns the page here, from
    // 320 to 640.
    driver.drag({300, 300}, {240, 300}, 3, 0.03); // a short flick
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(640, 0));
    // The finger moves 280 points back from offset 640, and the view must stop at 320, not run on
    // to 0.
    driver.drag({20, 300}, {300, 300}, 3, 0.03); // a long flick back turns one page only
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(320, 0));
}

TEST_F(ScrollViewTest, AnimatedOffsetsAndScrollToTopReportTheirEnd) {
    const Ref<UIScrollView>& scroll = app->scroll;
    scroll->setContentOffset(CGPointMake(0, 300), true);
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 300));
    EXPECT_EQ(app->recorder->take(), (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));
    scroll->scrollToTopFromStatusBar();
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    // The way to the top is animated too, but its end is reported as didScrollToTop in place of
    // didEndScrollingAnimation.
    EXPECT_EQ(app->recorder->take(), (std::vector<std::string>{"didScroll", "didScrollToTop"}));
    // The rect ends at the content's bottom, 2000, so showing it needs the largest offset, 1540.
    // It is not animated and takes effect without advancing the clock.
    scroll->scrollRectToVisible(CGRectMake(0, 1900, 10, 100), false);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 1540));
}

// A finger on a button inside a scroll view: held back from the button for
// a moment when the scroll view delays content touches, at once otherwise.
TEST(ScrollView, DelayedContentTouchesKeepDragsFromTheContent) {
    // One row describes a gesture and what it should lead to. The hold times of 0.05 and 0.3
    // seconds lie on either side of the delay, and scrolls also tells whether the scroll view took
    // the finger from the button.
    struct Case {
        const char* name;
        bool delays;
        bool drag;
        double holdSeconds;
        bool highlightedWhileHeld;
        int presses;
        bool scrolls;
    };
    const Case cases[] = {
        {"a quick tap still presses", true, false, 0.05, false, 1, false},
        {"a held finger highlights after the delay", true, false, 0.3, true, 1, false},
        {"a drag never touches the button", true, true, 0.05, false, 0, true},
        {"without the delay the button highlights at once", false, false, 0.05, true, 1, false},
        // A control keeps a finger it holds: the content does not scroll.
        {"without the delay a drag stays with the button", false, true, 0.05, true, 1, false},
        {"a drag after the delay stays with the button", true, true, 0.3, true, 1, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own driver and app, so presses, offset and highlight start afresh.
        UITestDriver::Options options;
        options.manualClock = true;
        UITestDriver driver(options);
        auto app = make<ScrollApp>();
        driver.start(app);
        // Has to follow start, because the scroll view is created during launch.
        app->scroll->setDelaysContentTouches(c.delays);
        int began = 0;
        // Counts touches that arrive at the button, apart from presses, which counts releases
        // inside it.
        app->button->addTarget(UIAction([&](Object*) { ++began; }), UIControlEventTouchDown);
        CGPoint start = driver.screenCenter(*app->button);
        auto& application = *driver.application();
        // The touches are sent one by one, not through driver.drag, so that the button can be
        // looked at between the touch and its first move.
        application.handleTouch(UITouchPhaseBegan, start);
        driver.advanceClock(c.holdSeconds);
        EXPECT_EQ(app->button->isHighlighted(), c.highlightedWhileHeld) << c.name;
        CGPoint end = start;
        if (c.drag) {
            for (int i = 1; i <= 5; ++i) {
                // Five steps of 20 points move the finger up 100, from the button's centre to its
                // top edge, so a button that keeps the finger still gets its release inside.
                end = CGPointMake(start.x, start.y - 20 * i);
                application.handleTouch(UITouchPhaseMoved, end);
                driver.advanceClock(0.01);
            }
            EXPECT_EQ(app->button->isHighlighted(), !c.scrolls) << c.name;
        }
        application.handleTouch(UITouchPhaseEnded, end);
        driver.advanceClock(1);
        EXPECT_EQ(app->presses, c.presses) << c.name;
        // A quick tap counts here as well: it ends before the delay is over, yet the button still
        // receives its touch down, followed by the press.
        EXPECT_EQ(began, c.scrolls ? 0 : 1) << c.name;
        EXPECT_EQ(app->scroll->contentOffset().y > 0, c.scrolls) << c.name;
    }
}

namespace {

// A refresh header: a pull past 65 points holds the content 60 points down.
class PullToRefresh : public UIScrollViewDelegate {
public:
    void scrollViewDidEndDragging(UIScrollView& scroll, bool) override {
        // Stored before the inset changes, since setting an inset can move the offset.
        releasedAt = scroll.contentOffset().y;
        // The inset is set inside the release callback, so the spring back that follows has to aim
        // at -60 and not at 0.
        if (scroll.contentOffset().y <= -65) scroll.setContentInset(UIEdgeInsetsMake(60, 0, 0, 0));
    }
    CGFloat releasedAt = 0;
};

} // namespace

TEST_F(ScrollViewTest, APullReleasedPastTheHeaderSettlesAgainstTheInsetSetOnRelease) {
    const Ref<UIScrollView>& scroll = app->scroll;
    auto refresh = make<PullToRefresh>();
    scroll->setDelegate(refresh);
    // (Two of the twenty steps go to taking the touch over.)
    driver.drag({160, 100}, {160, 269}, 20, 2);
    // 169 points in 20 steps are 8.45 each. The 18 steps left after the takeover make about 152,
    // and half of that is 76.
    EXPECT_NEAR(refresh->releasedAt, -76, 1);
    driver.advanceClock(1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -60));
    EXPECT_EQ(scroll->contentInset().top, 60);

    // The refresh done, the header leaves in an animation: the content moves
    // back to the top over the block's duration, not at once.
    UIView::animateWithDuration(0.4, [&] { scroll->setContentInset(UIEdgeInsetsMake(0, 0, 0, 0)); });
    // The offset itself takes its final value at once; just the presentation lags behind, so the
    // movement has to be read from the Animator.
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    driver.advanceClock(0.2);
    // After 0.2 of 0.4 seconds the way from -60 to 0 is half done, which gives -30.
    EXPECT_NEAR(detail::Animator::shared().presentation(*scroll).bounds.origin.y, -30, 1);
    driver.advanceClock(1);
    EXPECT_EQ(detail::Animator::shared().presentation(*scroll).bounds.origin.y, 0);
}
