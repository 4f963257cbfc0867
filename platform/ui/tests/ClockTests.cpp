// The test driver's clock moves the main loop's timers and the animations
// together: advancing it fires what falls due, in date order, each at its
// own moment. Transforms animate as turns and scales.
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace zd;

namespace {

class App : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        box = make<UIView>(CGRectMake(0, 0, 100, 100));
        window->addSubview(box);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UIView> box;
};

UITestDriver::Options manualClock() {
    UITestDriver::Options options;
    options.manualClock = true;
    return options;
}

} // namespace

TEST(DriverClock, TimersAndDelayedCallsFireInDateOrderAndACancelledOneDoesNot) {
    UITestDriver driver(manualClock());
    auto app = make<App>();
    driver.start(app);
    const double start = LoopClock::seconds();
    std::vector<std::string> fired;
    auto at = [&](const std::string& what) {
        fired.push_back(what + " @" + std::to_string(int(std::lround((LoopClock::seconds() - start) * 10))));
    };

    Ref<Timer> timer = Timer::scheduled(1, false, [&](Timer&) { at("timer"); });
    int owner = 0, other = 0;
    performAfterDelay(&owner, 0.3, [&] { at("delayed"); });
    performAfterDelay(&other, 0.5, [&] { at("cancelled"); });
    cancelPreviousPerformRequestsWithTarget(&other);
    // A delayed call queued from a timer's callback still falls due in this advance.
    Timer::scheduled(0.2, false, [&](Timer&) { performAfterDelay(&owner, 0.4, [&] { at("chained"); }); });

    // Real time does not move a stopped clock.
    driver.runFor(0.05);
    EXPECT_TRUE(fired.empty());
    driver.advanceClock(5);
    EXPECT_EQ(fired, (std::vector<std::string>{"delayed @3", "chained @6", "timer @10"}));
    EXPECT_FALSE(timer->isValid());
}

TEST(DriverClock, AnAnimationAndATimerShareTheClock) {
    UITestDriver driver(manualClock());
    auto app = make<App>();
    driver.start(app);
    CGFloat seenAtTimer = -1;
    UIView::animateWithDuration(1, [&] { app->box->setAlpha(0); });
    Timer::scheduled(0.5, false, [&](Timer&) { seenAtTimer = detail::Animator::shared().presentation(*app->box).alpha; });
    driver.advanceClock(2);
    // Half way through an ease-in-out fade from 1 to 0.
    EXPECT_NEAR(seenAtTimer, 0.5, 0.01);
}

// Animations that follow one another (each one's end starts the next, as
// a launcher's icons rock while it is edited) keep their own pace on the
// manual clock: moving it on half a second runs as many as fit in that
// time, whether it moves in one step or in many, and whatever timers fall
// due on the way. A clock that stepped animations only where it stopped
// would run one a step, so the count would follow the timers' dates.
TEST(DriverClock, AnimationsThatFollowOneAnotherKeepTheirPaceHoweverTheClockMoves) {
    struct Case {
        const char* how;
        std::vector<double> steps;
        std::vector<double> timers;
    } cases[] = {
        {"in one step", {0.5}, {}},
        {"with timers on the way", {0.5}, {0.03, 0.23, 0.31}},
        {"in small steps", std::vector<double>(10, 0.05), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        UITestDriver driver(manualClock());
        auto app = make<App>();
        driver.start(app);
        int ended = 0;
        std::function<void()> rock = [&] {
            UIView::beginAnimations("rock");
            UIView::setAnimationDuration(0.07);
            UIView::setAnimationDidStopSelector([&](const std::string&, bool, void*) {
                ++ended;
                rock();
            });
            app->box->setTransform(CGAffineTransformMakeRotation(ended % 2 == 0 ? 0.03 : -0.03));
            UIView::commitAnimations();
        };
        rock();
        std::vector<Ref<Timer>> timers;
        for (double at : c.timers) timers.push_back(Timer::scheduled(at, false, [](Timer&) {}));
        for (double step : c.steps) driver.advanceClock(step);
        // 0.07 s each: the seventh ends at 0.49 s.
        EXPECT_EQ(ended, 7);
        detail::Animator::shared().reset();
    }
}

// What a scroll's end starts runs at its own moment too: the scroll ends
// when its time is up, not where the clock happens to stop next.
TEST(DriverClock, WhatAnAnimatedScrollsEndStartsFollowsAtItsOwnMoment) {
    class Fader : public Object, public UIScrollViewDelegate {
    public:
        explicit Fader(Ref<UIView> box) : box_(std::move(box)) {}
        void scrollViewDidEndScrollingAnimation(UIScrollView&) override {
            UIView::animateWithDuration(0.1, [this] { box_->setAlpha(0); }, [this](bool) { faded = true; });
        }
        bool faded = false;

    private:
        Ref<UIView> box_;
    };
    UITestDriver driver(manualClock());
    auto app = make<App>();
    driver.start(app);
    auto scroller = make<UIScrollView>(CGRectMake(0, 100, 100, 100));
    scroller->setContentSize(CGSizeMake(100, 1000));
    app->window->addSubview(scroller);
    auto fader = make<Fader>(app->box);
    scroller->setDelegate(fader);
    scroller->setContentOffset(CGPointMake(0, 500), /*animated=*/true);
    // The scroll takes 0.3 s and the fade it starts 0.1 s more.
    driver.advanceClock(0.45);
    EXPECT_EQ(scroller->contentOffset(), CGPointMake(0, 500));
    EXPECT_TRUE(fader->faded);
}

// A transform animates through what lies between its ends: a turn stays a
// turn of the same size (a half turn to a whole one passes a quarter turn,
// not a view shrunk to nothing), a growth stays unturned.
TEST(DriverClock, ATransformAnimatesThroughTheTurnsAndScalesBetweenItsEnds) {
    struct Case {
        const char* what;
        CGAffineTransform from, to;
        CGFloat halfwayAngle, halfwayScale;
    } cases[] = {
        {"half turn to whole turn", CGAffineTransformMakeRotation(M_PI), CGAffineTransformMakeRotation(2 * M_PI),
         M_PI / 2, 1},
        {"unturned to a quarter turn", CGAffineTransformIdentity, CGAffineTransformMakeRotation(M_PI / 2), M_PI / 4, 1},
        {"growth", CGAffineTransformIdentity, CGAffineTransformMakeScale(2, 2), 0, 1.5},
    };
    UITestDriver driver(manualClock());
    auto app = make<App>();
    driver.start(app);
    for (const Case& c : cases) {
        app->box->setTransform(c.from);
        CGAffineTransform halfway{};
        UIView::beginAnimations();
        UIView::setAnimationDuration(1);
        UIView::setAnimationCurve(UIViewAnimationCurveLinear);
        app->box->setTransform(c.to);
        UIView::commitAnimations();
        Timer::scheduled(0.5, false, [&](Timer&) { halfway = detail::Animator::shared().presentation(*app->box).transform; });
        driver.advanceClock(2);
        EXPECT_NEAR(std::hypot(halfway.a, halfway.b), c.halfwayScale, 0.01) << c.what;
        EXPECT_NEAR(std::hypot(halfway.c, halfway.d), c.halfwayScale, 0.01) << c.what;
        EXPECT_NEAR(std::fabs(std::atan2(halfway.b, halfway.a)), c.halfwayAngle, 0.01) << c.what;
        EXPECT_EQ(app->box->transform(), c.to) << c.what;
    }
}

TEST(DriverClock, DefaultModeTimersWaitWhileAFingerIsDownOrContentScrolls) {
    UITestDriver driver(manualClock());
    auto app = make<App>();
    driver.start(app);
    UIApplication& application = *driver.application();
    int inDefault = 0, inCommon = 0;
    auto plain = Timer::scheduled(0.5, false, [&](Timer&) { ++inDefault; });
    auto common = make<Timer>(0.5, false, [&](Timer&) { ++inCommon; });
    RunLoop::main().addTimer(common, CommonModes);

    application.handleTouch(UITouchPhaseBegan, {100, 300});
    EXPECT_EQ(application.runLoopMode(), TrackingRunLoopMode);
    driver.advanceClock(1);
    EXPECT_EQ(inCommon, 1);
    EXPECT_EQ(inDefault, 0) << "a default-mode timer waits for the finger";
    application.handleTouch(UITouchPhaseEnded, {100, 300});
    driver.runUntilIdle();
    EXPECT_EQ(application.runLoopMode(), DefaultRunLoopMode);
    EXPECT_EQ(inDefault, 1);
}

// A loaded machine can take longer than a few seconds to answer: a wait
// without a limit of its own ends when its condition holds, not on a short
// clock, both for a condition and for the application to fall idle. The
// limits are measured on a clock that moves a second at every reading, so
// a minute of them passes in a moment.
TEST(DriverClock, AWaitWithoutALimitOfItsOwnEndsOnItsCondition) {
    UITestDriver::Options options;
    auto limitTime = std::chrono::steady_clock::time_point{};
    options.limitClock = [&] { return limitTime += std::chrono::seconds(1); };
    UITestDriver driver(options);
    driver.start(make<App>());
    auto passed = [&, from = limitTime] { return std::chrono::duration<double>(limitTime - from).count(); };
    EXPECT_TRUE(driver.runUntil([&] { return passed() > 60; })) << "gave up after " << passed() << " s";

    // A request in flight keeps the application busy until it ends.
    const double busyUntil = passed() + 60;
    driver.application()->setNetworkActivityIndicatorVisible(true);
    auto ends = make<Timer>(0.001, true, [&](Timer& timer) {
        if (passed() < busyUntil) return;
        driver.application()->setNetworkActivityIndicatorVisible(false);
        timer.invalidate();
    });
    RunLoop::main().addTimer(ends, CommonModes);
    EXPECT_TRUE(driver.runUntilIdle()) << "gave up after " << passed() << " s";
    EXPECT_GE(passed(), busyUntil);

    // A wait that gives its own limit ends on it.
    const double before = passed();
    EXPECT_FALSE(driver.runUntil([] { return false; }, 5));
    EXPECT_LE(passed() - before, 7);
}

// A test that stops the clock for a while and moves it on hands it back
// where it stood: what was armed or stamped on the stopped clock is as far
// off in real time as it was, not as far as the clock was moved besides.
TEST(DriverClock, AClockStoppedAndMovedOnRunsOnFromWhereItStood) {
    UITestDriver driver;
    driver.start(make<App>());
    LoopClock::setManual(true);
    LoopClock::advance(60);
    const LoopClock::time_point stoppedAt = LoopClock::now();
    bool fired = false;
    Ref<Timer> timer = Timer::scheduled(0.2, false, [&](Timer&) { fired = true; });
    LoopClock::setManual(false);

    EXPECT_GE(LoopClock::now(), stoppedAt) << "the clock went back";
    const auto due = RunLoop::main().nextTimerDate(DefaultRunLoopMode);
    ASSERT_TRUE(due.has_value());
    EXPECT_LE(std::chrono::duration<double>(*due - LoopClock::now()).count(), 0.2);
    EXPECT_LE(std::chrono::duration<double>(timer->fireDate() - std::chrono::steady_clock::now()).count(), 0.2);
    EXPECT_TRUE(driver.runUntil([&] { return fired; }));
}

// A clock that stood longer than it was moved runs on from where it stood
// too: a timer armed on it is as far off as it was armed, not overdue by
// the time the clock stood still.
TEST(DriverClock, AClockThatStoodStillRunsOnFromWhereItStood) {
    UITestDriver driver;
    driver.start(make<App>());
    LoopClock::setManual(true);
    // Real time passes while the clock stands: that is the case at stake.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::optional<std::chrono::steady_clock::time_point> firedAt;
    Ref<Timer> timer = Timer::scheduled(0.5, false, [&](Timer&) { firedAt = std::chrono::steady_clock::now(); });
    const auto resumed = std::chrono::steady_clock::now();
    LoopClock::setManual(false);
    ASSERT_TRUE(driver.runUntil([&] { return firedAt.has_value(); }));
    EXPECT_GE(std::chrono::duration<double>(*firedAt - resumed).count(), 0.45);
}
