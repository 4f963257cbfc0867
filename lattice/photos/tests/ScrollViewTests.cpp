// The paged zoom scroller under real touches from the UI test driver and
// its manual clock: rubber-banding and springing back, flicks, double-tap
// zoom, the delayed single tap, pinches below fit, inertia, page jumps,
// pages fitted upright and turned, a zoomed page turned, a zoomed page
// whose height alone changes, and fingers it must not follow.
#include "lattice/photos/LTScrollView.h"
#include "platform/foundation/LoopClock.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace zd {
namespace {

// Plain pages, of the view's size unless given one; records what the
// scroller tells it.
class Pages : public LTScrollViewDataSource, public LTScrollViewDelegate {
public:
    int count = 5;
    std::vector<CGSize> sizes;
    int made = 0, reused = 0, taps = 0, decelerations = 0;
    std::vector<int> moves;
    std::vector<std::string> events;

    int numberOfPagesInScrollView(LTScrollView&) override { return count; }
    Ref<UIView> scrollViewPageAtIndex(LTScrollView& scrollView, int) override {
        if (auto page = scrollView.dequeueReusablePage()) {
            ++reused;
            return page;
        }
        ++made;
        return make<UIView>();
    }
    CGSize scrollViewSizeOfPageAtIndex(LTScrollView&, int index) override {
        return index >= 0 && index < int(sizes.size()) ? sizes[size_t(index)] : CGSizeZero;
    }
    void scrollViewDidMoveToPageAtIndex(LTScrollView&, int index) override { moves.push_back(index); }
    void scrollViewTapped(LTScrollView&, UITouch&) override { ++taps; }
    void scrollViewWillBeginDecelerating(LTScrollView&) override { ++decelerations; }
    void scrollViewDidBeginZooming(LTScrollView&) override { events.push_back("zoom"); }
    void scrollViewDidEndZooming(LTScrollView&) override { events.push_back("fit"); }
};

class ScrollerApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        scrollView = make<LTScrollView>(window->bounds());
        window->addSubview(scrollView);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<LTScrollView> scrollView;
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.start(app);
        scroller()->setDataSource(pages);
        scroller()->setDelegate(pages);
        driver.runUntilIdle();
    }
    const Ref<LTScrollView>& scroller() { return app->scrollView; }
    void startOn(int index) {
        scroller()->setCenterPageIndex(index);
        driver.runUntilIdle();
    }
    void finger(UITouchPhase phase, CGPoint point) { driver.sendFinger(0, phase, point); }
    CGFloat left() { return scroller()->pageEdges().left; }
    // The edges that zooming by scale about a point gives an unzoomed page.
    static CGFloat leftAfterZoom(CGFloat scale, CGFloat x) { return x - std::floor(320 * scale) * x / 320; }

    static UITestDriver::Options manualClock() {
        UITestDriver::Options options;
        options.manualClock = true;
        return options;
    }

    UITestDriver driver{manualClock()};
    Ref<ScrollerApp> app = make<ScrollerApp>();
    Ref<Pages> pages = make<Pages>();
};

TEST_F(ScrollViewTest, TheFirstPageDraggedRightResistsAndSpringsBackInAThirdOfASecond) {
    finger(UITouchPhaseBegan, {100, 240});
    CGFloat previous = 0;
    for (int x : {140, 180, 220}) {
        finger(UITouchPhaseMoved, {CGFloat(x), 240});
        // The page follows, but far behind the finger.
        EXPECT_GT(left(), previous);
        EXPECT_LT(left(), (x - 100) * 0.25);
        EXPECT_EQ(left(), scroller()->pageEdges().right) << "a drag moves both edges";
        previous = left();
    }
    finger(UITouchPhaseEnded, {220, 240});
    driver.advanceClock(0.25);
    EXPECT_GT(left(), 0);
    driver.advanceClock(0.1);
    EXPECT_EQ(left(), 0);
    EXPECT_EQ(scroller()->centerPageIndex(), 0);
}

TEST_F(ScrollViewTest, FlicksTurnPagesInFourTenthsOfASecondAndShortDragsSnapBack) {
    struct Case {
        const char* name;
        CGFloat distance;
        int expectedPage;
        double duration;
    };
    for (const Case& c : {Case{"flick back", 100, 1, 0.4}, Case{"flick on", -100, 3, 0.4},
                          Case{"too short", 50, 2, 0.3}}) {
        SCOPED_TRACE(c.name);
        startOn(2);
        pages->moves.clear();
        driver.drag({160, 240}, {160 + c.distance, 240}, 5, 0.1);
        driver.advanceClock(c.duration - 0.05);
        EXPECT_EQ(scroller()->centerPageIndex(), 2) << "still animating";
        driver.advanceClock(0.1);
        EXPECT_EQ(scroller()->centerPageIndex(), c.expectedPage);
        EXPECT_EQ(scroller()->pageEdges(), UIEdgeInsets{}) << "the arriving page rests";
        if (c.expectedPage != 2) {
            EXPECT_EQ(pages->moves, std::vector<int>{c.expectedPage});
        }
        EXPECT_TRUE(scroller()->pageAtIndex(c.expectedPage));
        driver.advanceClock(1);
    }
}

TEST_F(ScrollViewTest, DoubleTapZoomsAboutThePointAndASecondDoubleTapFits) {
    const CGPoint point{100, 200};
    driver.tapAt(point);
    driver.tapAt(point);
    driver.advanceClock(0.35);
    const CGFloat scale = 4.0 / 1.3;
    EXPECT_NEAR(scroller()->zoomScale(), std::floor(320 * scale) / 320, 1e-9);
    EXPECT_NEAR(left(), leftAfterZoom(scale, point.x), 1e-9) << "the tapped point keeps its place";
    EXPECT_TRUE(scroller()->zoomed());
    EXPECT_EQ(pages->taps, 0) << "a double tap is never a single tap";

    driver.advanceClock(1);
    driver.tapAt(point);
    driver.tapAt(point);
    driver.advanceClock(0.35);
    EXPECT_FALSE(scroller()->zoomed());
    EXPECT_EQ(scroller()->pageEdges(), UIEdgeInsets{});
    EXPECT_EQ(pages->events, (std::vector<std::string>{"zoom", "fit"}));
    EXPECT_EQ(pages->taps, 0);
}

TEST_F(ScrollViewTest, ASingleTapIsReportedAFifthOfASecondAfterTheFingerLifts) {
    driver.tapAt({160, 240});
    driver.advanceClock(0.15);
    EXPECT_EQ(pages->taps, 0);
    driver.advanceClock(0.1);
    EXPECT_EQ(pages->taps, 1);
}

TEST_F(ScrollViewTest, APinchBelowFitHidesTheNeighboursAndSpringsBackOnRelease) {
    startOn(2);
    driver.sendTouches(UITouchPhaseBegan, {{60, 240}, {260, 240}});
    for (CGFloat half : {90, 80, 60, 40}) driver.sendTouches(UITouchPhaseMoved, {{160 - half, 240}, {160 + half, 240}});
    EXPECT_LT(scroller()->zoomScale(), 1);
    EXPECT_TRUE(scroller()->pageAtIndex(1)->isHidden());
    EXPECT_TRUE(scroller()->pageAtIndex(3)->isHidden());
    driver.sendTouches(UITouchPhaseEnded, {{120, 240}, {200, 240}});
    driver.advanceClock(0.35);
    EXPECT_EQ(scroller()->pageEdges(), UIEdgeInsets{});
    EXPECT_EQ(scroller()->centerPageIndex(), 2);
    EXPECT_FALSE(scroller()->pageAtIndex(1)->isHidden());
}

TEST_F(ScrollViewTest, AThirdFingerIsIgnored) {
    driver.sendFinger(0, UITouchPhaseBegan, {100, 240});
    driver.sendFinger(1, UITouchPhaseBegan, {220, 240});
    ASSERT_EQ(scroller()->trackedTouchCount(), 2u);
    driver.sendFinger(2, UITouchPhaseBegan, {160, 100});
    EXPECT_EQ(scroller()->trackedTouchCount(), 2u);
    driver.sendFinger(2, UITouchPhaseEnded, {160, 100});
    EXPECT_EQ(scroller()->trackedTouchCount(), 2u);
    // The two tracked fingers still zoom (the first move only measures them).
    driver.sendFinger(1, UITouchPhaseMoved, {260, 240});
    driver.sendFinger(1, UITouchPhaseMoved, {300, 240});
    EXPECT_GT(scroller()->zoomScale(), 1);
}

TEST_F(ScrollViewTest, AZoomedPanCoastsUnlessItMovedPurelyAcross) {
    struct Case {
        const char* name;
        CGPoint to;
        bool coasts;
    };
    for (const Case& c : {Case{"diagonal", {200, 270}, true}, Case{"across", {200, 240}, false}}) {
        SCOPED_TRACE(c.name);
        scroller()->setZoomScale(2, false);
        driver.runUntilIdle();
        pages->decelerations = 0;
        driver.drag({160, 240}, c.to, 10, 0.1);
        const UIEdgeInsets released = scroller()->pageEdges();
        EXPECT_EQ(scroller()->isDecelerating(), c.coasts);
        driver.advanceClock(0.1);
        EXPECT_EQ(scroller()->pageEdges().left != released.left, c.coasts);
        EXPECT_EQ(pages->decelerations, c.coasts ? 1 : 0);
        driver.advanceClock(3);
        EXPECT_FALSE(scroller()->isDecelerating());
        scroller()->setCenterPageIndex(0);
        driver.runUntilIdle();
    }
}

TEST_F(ScrollViewTest, AJumpOfTwoPagesRecyclesEveryPage) {
    startOn(1);
    ASSERT_TRUE(scroller()->pageAtIndex(0) && scroller()->pageAtIndex(2));
    const int made = pages->made;
    pages->moves.clear();
    scroller()->setCenterPageIndex(3);
    for (int index : {0, 1, 2}) EXPECT_FALSE(scroller()->pageAtIndex(index)) << index;
    driver.runUntilIdle();
    EXPECT_EQ(pages->moves, std::vector<int>{3});
    EXPECT_EQ(pages->made, made) << "the three new pages come from the queue";
    EXPECT_EQ(pages->reused, 3);
    EXPECT_TRUE(scroller()->pageAtIndex(2) && scroller()->pageAtIndex(3) && scroller()->pageAtIndex(4));
}

// Each live page against its place: the scroller's bounds moved along the
// row by whole strides. A page whose content has a usable size is that
// size fitted inside its place (as wide as the place or as tall, never
// more) and centred; one without fills its place.
void expectPagesFittedInTheirPlaces(LTScrollView& scroller, const std::vector<CGSize>& sizes) {
    const bool across = scroller.orientation() == 3 || scroller.orientation() == 4;
    const CGRect view = scroller.bounds();
    const CGSize place = across ? CGSizeMake(view.size.height, view.size.width) : view.size;
    // Turned upside down, the row runs the other way.
    const bool flipped = scroller.orientation() == 2 || scroller.orientation() == 4;
    const CGFloat stride = (place.width + scroller.pageSpacing()) * (flipped ? -1 : 1);
    const auto pagesNow = scroller.visiblePages();
    ASSERT_FALSE(pagesNow.empty());
    for (const auto& [index, page] : pagesNow) {
        SCOPED_TRACE("page " + std::to_string(index) + " around " + std::to_string(scroller.centerPageIndex()));
        const CGFloat shift = (index - scroller.centerPageIndex()) * stride;
        const CGRect slot = across ? CGRectOffset(view, 0, shift) : CGRectOffset(view, shift, 0);
        const CGRect frame = page->frame();
        const CGRect room = CGRectInset(slot, -1e-6, -1e-6);
        EXPECT_TRUE(CGRectGetMinX(frame) >= CGRectGetMinX(room) && CGRectGetMaxX(frame) <= CGRectGetMaxX(room) &&
                    CGRectGetMinY(frame) >= CGRectGetMinY(room) && CGRectGetMaxY(frame) <= CGRectGetMaxY(room))
            << "a page " << frame.size.width << " x " << frame.size.height << " at " << frame.origin.x << ","
            << frame.origin.y << " leaves its place";
        EXPECT_NEAR(CGRectGetMidX(frame), CGRectGetMidX(slot), 1e-6);
        EXPECT_NEAR(CGRectGetMidY(frame), CGRectGetMidY(slot), 1e-6);
        // The content's own width and height, whichever way it is turned.
        const CGSize shown = across ? CGSizeMake(frame.size.height, frame.size.width) : frame.size;
        const CGSize size = size_t(index) < sizes.size() ? sizes[size_t(index)] : CGSizeZero;
        const bool known = size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
        if (!known) {
            EXPECT_NEAR(shown.width, place.width, 1e-6);
            EXPECT_NEAR(shown.height, place.height, 1e-6);
            continue;
        }
        EXPECT_TRUE(std::abs(shown.width - place.width) < 1e-6 || std::abs(shown.height - place.height) < 1e-6)
            << "touches neither pair of edges";
        EXPECT_NEAR(shown.height * size.width, shown.width * size.height, 1e-6 * shown.width * size.width)
            << "keeps its proportions";
    }
}

// Photos of one size, of others, square, long and thin, and of no usable
// size, side by side: every page is fitted as the first, upright, after a
// flick to the next page, in a view turned by its bounds (as the browser
// is) and turned by the scroller's own orientation.
TEST_F(ScrollViewTest, EveryPageIsFittedInsideItsOwnPlace) {
    pages->sizes = {{640, 480}, {640, 480}, {480, 640}, {75, 75},   {4000, 100},
                    {100, 4000}, {0, 0},   {-640, 480}, {1e300, 1}, {INFINITY, 480}};
    pages->count = int(pages->sizes.size());
    scroller()->reloadData();
    auto everyCentre = [&](const char* how) {
        SCOPED_TRACE(how);
        for (int centre = 0; centre < pages->count; ++centre) {
            startOn(centre);
            expectPagesFittedInTheirPlaces(*scroller(), pages->sizes);
        }
    };
    everyCentre("upright");

    startOn(0);
    driver.drag({200, 240}, {60, 240}, 5, 0.1);
    driver.advanceClock(1);
    ASSERT_EQ(scroller()->centerPageIndex(), 1);
    expectPagesFittedInTheirPlaces(*scroller(), pages->sizes);

    scroller()->setFrame(CGRectMake(0, 0, 480, 320));
    driver.runUntilIdle();
    SCOPED_TRACE("after the turn, on the page it was on");
    expectPagesFittedInTheirPlaces(*scroller(), pages->sizes);
    everyCentre("turned by its bounds");

    scroller()->setFrame(CGRectMake(0, 0, 320, 480));
    scroller()->setOrientation(3, /*animated=*/false);
    driver.runUntilIdle();
    everyCentre("turned by its orientation");
}

// A zoomed page turned, by the view's bounds (as the browser turns) or by
// the scroller's own orientation, rests fitted as a page laid out fresh in
// the new shape: its edges measured a page of the old one. So does one
// still zooming when turned, one at the most zoom and one turned there and
// back. The centre page is of another shape than its neighbours.
TEST_F(ScrollViewTest, AZoomedPageTurnedRestsAsAFreshOne) {
    pages->sizes = {{640, 480}, {480, 640}, {640, 480}};
    pages->count = 3;
    struct Turn {
        CGSize size;
        int orientation;
    };
    const Turn upright{{320, 480}, 1}, acrossByBounds{{480, 320}, 1}, acrossByOrientation{{320, 480}, 3},
        upsideDown{{320, 480}, 2};
    struct Case {
        const char* name;
        CGFloat scale;
        bool stillZooming;
        std::vector<Turn> turns;
    };
    const Case cases[] = {
        {"zoomed, turned by its bounds", 2, false, {acrossByBounds}},
        {"zoomed to the most", 4, false, {acrossByBounds}},
        {"still zooming", 3, true, {acrossByBounds}},
        {"turned there and back", 2, false, {acrossByBounds, upright}},
        {"turned by its orientation", 2, false, {acrossByOrientation}},
        {"turned upside down", 4, false, {upsideDown}},
        {"turned by its orientation and back", 3, true, {acrossByOrientation, upright}},
    };
    auto turn = [&](const Turn& t) {
        scroller()->setFrame(CGRectMake(0, 0, t.size.width, t.size.height));
        scroller()->setOrientation(t.orientation, /*animated=*/false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turn(upright);
        startOn(1);
        pages->events.clear();
        scroller()->setZoomScale(c.scale, CGPointMake(100, 150), c.stillZooming);
        driver.advanceClock(c.stillZooming ? 0.1 : 0);
        ASSERT_TRUE(scroller()->zoomed());
        ASSERT_EQ(scroller()->isAnimating(), c.stillZooming);

        for (const Turn& t : c.turns) turn(t);
        driver.runUntilIdle();
        driver.advanceClock(1);
        EXPECT_FALSE(scroller()->zoomed());
        EXPECT_EQ(scroller()->pageEdges(), UIEdgeInsets{});
        EXPECT_EQ(scroller()->centerPageIndex(), 1);
        EXPECT_EQ(pages->events, (std::vector<std::string>{"zoom", "fit"}));
        expectPagesFittedInTheirPlaces(*scroller(), pages->sizes);
    }
}

// Only the page's height changing (the status bar hiding and showing
// again) is no turn: a zoomed page keeps its zoom, and the spot of its
// content at the middle of the page stays there, upright or turned by the
// scroller's own orientation, for content that fills the page's width and
// for content that fills its height (fitted anew to the taller page).
TEST_F(ScrollViewTest, AZoomedPageKeepsItsZoomAndItsMiddleWhenOnlyItsHeightChanges) {
    pages->count = 3;
    struct Case {
        const char* name;
        int orientation;
        CGSize centre, barsShown, barsHidden;
    };
    const Case cases[] = {
        {"upright, a wide photo", 1, {640, 480}, {320, 460}, {320, 480}},
        {"upright, a tall photo", 1, {300, 1000}, {320, 460}, {320, 480}},
        {"turned by its orientation", 3, {640, 480}, {460, 320}, {480, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages->sizes = {c.centre, c.centre, c.centre};
        scroller()->setFrame(CGRectMake(0, 0, c.barsShown.width, c.barsShown.height));
        scroller()->setOrientation(c.orientation, /*animated=*/false);
        startOn(1);
        scroller()->setZoomScale(3, CGPointMake(110, 140), /*animated=*/false);
        driver.runUntilIdle();
        ASSERT_TRUE(scroller()->zoomed());
        const CGFloat scale = scroller()->zoomScale();
        auto middleSpot = [&] {
            Ref<UIView> page = scroller()->centerPage();
            const CGRect view = scroller()->bounds();
            const CGPoint middle =
                scroller()->convertPointToView(CGPointMake(CGRectGetMidX(view), CGRectGetMidY(view)), page.get());
            return CGPointMake(middle.x / page->bounds().size.width, middle.y / page->bounds().size.height);
        };
        const CGPoint spot = middleSpot();
        for (CGSize size : {c.barsHidden, c.barsShown}) {
            scroller()->setFrame(CGRectMake(0, 0, size.width, size.height));
            driver.runUntilIdle();
            EXPECT_TRUE(scroller()->zoomed());
            EXPECT_NEAR(scroller()->zoomScale(), scale, 1e-6);
            const CGPoint now = middleSpot();
            EXPECT_NEAR(now.x, spot.x, 1e-3);
            EXPECT_NEAR(now.y, spot.y, 1e-3);
        }
        scroller()->setOrientation(1, /*animated=*/false);
    }
}

TEST_F(ScrollViewTest, DegenerateFingersAndPagesChangeNothing) {
    // Two fingers on one spot have no distance to scale by.
    driver.sendTouches(UITouchPhaseBegan, {{160, 240}, {160, 240}});
    driver.sendTouches(UITouchPhaseMoved, {{160, 240}, {160, 240}});
    EXPECT_EQ(scroller()->pageEdges(), UIEdgeInsets{});
    driver.sendTouches(UITouchPhaseEnded, {{160, 240}, {160, 240}});

    // A page without width cannot be zoomed about a point.
    scroller()->setFrame(CGRectZero);
    scroller()->setZoomScale(2, CGPointMake(0, 0), false);
    const UIEdgeInsets e = scroller()->pageEdges();
    for (CGFloat v : {e.top, e.left, e.bottom, e.right}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(e, UIEdgeInsets{});
    EXPECT_EQ(scroller()->zoomScale(), 1);
}

TEST_F(ScrollViewTest, WithZoomingOffASecondFingerIsNotFollowed) {
    scroller()->setZoomEnabled(false);
    driver.sendTouches(UITouchPhaseBegan, {{100, 240}, {220, 240}});
    EXPECT_EQ(scroller()->trackedTouchCount(), 1u);
    driver.sendTouches(UITouchPhaseMoved, {{60, 240}, {300, 240}});
    EXPECT_FALSE(scroller()->zoomed());
    driver.sendTouches(UITouchPhaseEnded, {{60, 240}, {300, 240}});
    EXPECT_EQ(scroller()->trackedTouchCount(), 0u);
}

} // namespace
} // namespace zd
