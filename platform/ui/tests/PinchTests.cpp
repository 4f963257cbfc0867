/*
 * Sends made-up touches through the test driver and checks what pinch recognizers and the views
 * under the fingers make of them. PinchApp builds a view inside another at launch, so the driver
 * must be started before recognizers or further views are attached. Recognizers report through
 * callbacks into local variables, while the views keep a text log; comparing the two shows who got
 * the touches and who lost them. One logging view counts the touches in each call, the other tells
 * them apart.
 */
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace zd;

namespace {

// A view that writes down the touches it hears.
class Pad : public UIView {
public:
    using UIView::UIView;
    void touchesBegan(const UITouchSet& touches, UIEvent*) override { log.push_back("began " + std::to_string(touches.size())); }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override {
        // A run of moves leaves one entry, with the count of the first, so the log does not depend
        // on how many steps the driver splits a pinch into.
        if (log.empty() || log.back().rfind("moved", 0) != 0) log.push_back("moved " + std::to_string(touches.size()));
    }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { log.push_back("ended " + std::to_string(touches.size())); }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override {
        log.push_back("cancelled " + std::to_string(touches.size()));
    }
    std::vector<std::string> log;
};

// The pad's corner lies at (10, 50) in the window: the outer view's (0, 40) plus its own (10, 10).
// The window point (160, 200) is therefore (150, 150) in the pad, its middle.
class PinchApp : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        outer = make<UIView>(CGRectMake(0, 40, 320, 400));
        pad = make<Pad>(CGRectMake(10, 10, 300, 300));
        outer->addSubview(pad);
        window->addSubview(outer);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<UIView> outer;
    Ref<Pad> pad;
};

const char* stateName(UIGestureRecognizerState s) {
    switch (s) {
    case UIGestureRecognizerStateBegan: return "began";
    case UIGestureRecognizerStateChanged: return "changed";
    case UIGestureRecognizerStateEnded: return "ended";
    case UIGestureRecognizerStateCancelled: return "cancelled";
    default: return "other";
    }
}

} // namespace

TEST(Pinch, ARecognizerOnAnAncestorReportsTheScaleAndTakesTheTouches) {
    UITestDriver driver;
    auto app = make<PinchApp>();
    driver.start(app);
    std::vector<std::string> states;
    CGFloat lastScale = 0;
    CGPoint where{};
    // The callback holds references to locals of the test, so it must not fire after they are
    // gone. Repeated states are folded into one entry, which keeps the expected list independent
    // of the number of moves.
    auto pinch = make<UIPinchGestureRecognizer>(UIAction([&](Object* sender) {
        auto* r = static_cast<UIPinchGestureRecognizer*>(sender);
        if (states.empty() || states.back() != stateName(r->state())) states.push_back(stateName(r->state()));
        lastScale = r->scale();
        where = r->locationInView(app->pad.get());
    }));
    // The recognizer sits on the outer view while the fingers land on the pad inside it, so it has
    // to hear touches meant for a subview.
    app->outer->addGestureRecognizer(pinch);
    EXPECT_EQ(pinch->view(), app->outer.get());

    // The fingers go from 100 to 200 points apart around the given middle, so the scale ends at
    // 200 / 100 = 2.
    driver.pinch({160, 200}, 100, 200);
    EXPECT_EQ(states, (std::vector<std::string>{"began", "changed", "ended"}));
    EXPECT_NEAR(lastScale, 2, 1e-9);
    EXPECT_NEAR(where.x, 150, 1e-9) << "the middle of the fingers, in the pad";
    EXPECT_NEAR(where.y, 150, 1e-9);
    EXPECT_EQ(app->pad->log, (std::vector<std::string>{"began 1", "cancelled 1"}))
        << "the pad takes one touch at a time and loses it to the pinch";
    EXPECT_EQ(pinch->state(), UIGestureRecognizerStatePossible) << "ready for the next";

    // A handler that rebases the scale each time (as zooming code does)
    // sees steps that multiply up to the whole pinch.
    CGFloat product = 1;
    auto stepwise = make<UIPinchGestureRecognizer>(UIAction([&](Object* sender) {
        auto* r = static_cast<UIPinchGestureRecognizer*>(sender);
        product *= r->scale();
        // After this the next scale is measured from the present distance. Going from 200 to 50 by
        // way of 100, for example, would give 0.5 and 0.5, whose product is the whole 50 / 200 =
        // 0.25.
        r->setScale(1);
    }));
    // The first recognizer is taken off so that it does not compete with the new one for the same
    // touches.
    app->outer->removeGestureRecognizer(pinch);
    app->outer->addGestureRecognizer(stepwise);
    driver.pinch({160, 200}, 200, 50);
    EXPECT_NEAR(product, 0.25, 1e-9);
}

TEST(Pinch, FingersThatBarelyMoveAreNoPinchAndAMultiTouchViewHearsBoth) {
    UITestDriver driver;
    auto app = make<PinchApp>();
    driver.start(app);
    int calls = 0;
    auto pinch = make<UIPinchGestureRecognizer>(UIAction([&](Object*) { ++calls; }));
    app->pad->addGestureRecognizer(pinch);
    app->pad->setMultipleTouchEnabled(true);
    // Five points of change are too few to count as a pinch. The recognizer stays silent and the
    // pad keeps its touches to the end: the log closes with "ended", not "cancelled".
    driver.pinch({160, 200}, 100, 105);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(app->pad->log, (std::vector<std::string>{"began 2", "moved 2", "ended 2"}));

    // Fingers starting together, as the window's ctrl + drag makes them,
    // measure from where they part.
    app->pad->log.clear();
    CGFloat scale = 0;
    pinch->addTarget(UIAction([&](Object*) { scale = pinch->scale(); }));
    // Both fingers start on one point, a distance of 0 that cannot serve as a divisor. The first
    // move puts them 20 apart, which becomes the base; the second puts them 80 apart, giving 80 /
    // 20 = 4.
    driver.sendTouches(UITouchPhaseBegan, {{160, 200}, {160, 200}});
    driver.sendTouches(UITouchPhaseMoved, {{150, 200}, {170, 200}});
    driver.sendTouches(UITouchPhaseMoved, {{120, 200}, {200, 200}});
    driver.sendTouches(UITouchPhaseEnded, {{120, 200}, {200, 200}});
    EXPECT_NEAR(scale, 4, 1e-9);
    EXPECT_EQ(app->pad->log.back(), "cancelled 2");
}

namespace {
// Writes down which finger (by the order its touch first came) did what.
class FingerPad : public UIView {
public:
    using UIView::UIView;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override { note("began", touches, event); }
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override { note("moved", touches, event); }
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override { note("ended", touches, event); }
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override { note("cancelled", touches, event); }

    std::vector<std::string> log;
    // A finger's number is its index here. Entries are not removed when a finger lifts, so numbers
    // stay the same for the whole test; the pointers are only compared, not followed.
    std::vector<const UITouch*> seen;

private:
    // Writes a line such as "began #0 #1 of 2": the numbers are the touches in this call, and the
    // last figure counts all touches in the event, also those the call does not mention.
    void note(const std::string& what, const UITouchSet& touches, UIEvent* event) {
        std::string line = what;
        for (const Ref<UITouch>& touch : touches) {
            auto it = std::find(seen.begin(), seen.end(), touch.get());
            // insert returns an iterator to the new element, so the index taken below is right
            // even if the vector had to move its storage.
            if (it == seen.end()) it = seen.insert(seen.end(), touch.get());
            line += " #" + std::to_string(it - seen.begin());
        }
        line += " of " + std::to_string(event->allTouches().size());
        log.push_back(line);
    }
};
} // namespace

TEST(Touches, ThreeFingersLandMoveAndLiftEachWithItsOwnTouch) {
    UITestDriver driver;
    auto app = make<PinchApp>();
    driver.start(app);
    auto pad = make<FingerPad>(CGRectMake(0, 0, 300, 300));
    pad->setMultipleTouchEnabled(true);
    app->outer->addSubview(pad);

    // The ids 7, 8 and 9 only tie the calls for one finger together. The log numbers them by first
    // sight, so they appear as #0, #1 and #2.
    driver.sendFinger(7, UITouchPhaseBegan, {50, 100});
    driver.sendFinger(8, UITouchPhaseBegan, {150, 100});
    driver.sendFinger(9, UITouchPhaseBegan, {250, 100});
    driver.sendFinger(9, UITouchPhaseMoved, {250, 150});
    // The middle finger lifts first, while the others stay down. It still counts in its own event,
    // "ended #1 of 3", and is gone from the next, "moved #0 of 2".
    driver.sendFinger(8, UITouchPhaseEnded, {150, 100});
    driver.sendFinger(7, UITouchPhaseMoved, {60, 100});
    driver.sendFinger(7, UITouchPhaseEnded, {60, 100});
    driver.sendFinger(9, UITouchPhaseEnded, {250, 150});
    EXPECT_EQ(pad->log, (std::vector<std::string>{
                            "began #0 of 1",
                            // The second finger makes the lone touch one of several.
                            "cancelled #0 of 2", "began #0 #1 of 2",
                            "began #2 of 3", "moved #2 of 3", "ended #1 of 3", "moved #0 of 2", "ended #0 of 2",
                            "ended #2 of 1"}));
    // Three touches in all, although #0 began twice: after its cancel the first finger came back
    // with the same touch object.
    EXPECT_EQ(pad->seen.size(), 3u);
}
