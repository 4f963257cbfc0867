// The test driver's clock moves the main loop's timers and the animations
// together: advancing it fires what falls due, in date order, each at its
// own moment. Transforms animate as turns and scales.
#include "platform/foundation/DelayedPerform.h"
#include "platform/foundation/LoopClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/Animator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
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
// clock, both for a condition and for the application to fall idle.
TEST(DriverClock, AWaitWithoutALimitOfItsOwnEndsOnItsCondition) {
    UITestDriver driver;
    driver.start(make<App>());
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    EXPECT_TRUE(driver.runUntil([&] { return elapsed() > 5.5; })) << "gave up after " << elapsed() << " s";

    // A request in flight keeps the application busy until it ends.
    driver.application()->setNetworkActivityIndicatorVisible(true);
    const double busyUntil = elapsed() + 5.5;
    Timer::scheduled(5.5, false, [&](Timer&) { driver.application()->setNetworkActivityIndicatorVisible(false); });
    EXPECT_TRUE(driver.runUntilIdle()) << "gave up after " << elapsed() << " s";
    EXPECT_GE(elapsed(), busyUntil);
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
