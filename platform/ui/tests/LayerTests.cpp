/*
 * Exercises layers from bare geometry up to finished pixels. The early tests build small trees and
 * compare frames, converted points and sublayer order with values worked out by hand. The
 * rendering tests draw a tree into a recording context, then read either the logged paints, in
 * device coordinates, or the resulting pixels. The animation tests start an app holding one red
 * bar under a test driver with a manual clock, so they add an animation, advance the clock and
 * only then take a picture. The helpers at the top carry the tolerances and filter the drawing
 * log.
 */
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace zd;

namespace {

constexpr double kPi = std::numbers::pi;

Ref<CALayer> layerWithFrame(CGRect frame) {
    auto layer = make<CALayer>();
    layer->setFrame(frame);
    return layer;
}

// The tolerance is tight but not zero, because the sine and cosine of kPi / 2 are not exact in
// floating point and a turned layer's coordinates come out a hair off.
void expectPoint(CGPoint p, CGFloat x, CGFloat y, const std::string& where) {
    EXPECT_NEAR(p.x, x, 1e-9) << where;
    EXPECT_NEAR(p.y, y, 1e-9) << where;
}

// Needs a recording context: recordedCalls() is dereferenced unchecked, and it is null for a plain
// image context. The records are copied out in call order, so an index into the result is a place
// in the painting order.
std::vector<CGDrawingRecord> fills(const CGContext& context) {
    std::vector<CGDrawingRecord> out;
    for (const CGDrawingRecord& r : *context.recordedCalls())
        if (r.op == "fillPath" || r.op == "strokePath") out.push_back(r);
    return out;
}

void expectRect(CGRect r, CGFloat x, CGFloat y, CGFloat w, CGFloat h, const std::string& where) {
    EXPECT_NEAR(r.origin.x, x, 0.01) << where;
    EXPECT_NEAR(r.origin.y, y, 0.01) << where;
    EXPECT_NEAR(r.size.width, w, 0.01) << where;
    EXPECT_NEAR(r.size.height, h, 0.01) << where;
}

} // namespace

TEST(LayerGeometry, FrameFollowsPositionAnchorAndTransform) {
    auto layer = layerWithFrame(CGRectMake(10, 20, 100, 50));
    // Setting the frame puts the position at the anchor, here the middle: 10 + 100 / 2 = 60 and 20
    // + 50 / 2 = 45.
    expectPoint(layer->position(), 60, 45, "position from frame");
    // Moving the anchor leaves the position at (60, 45), so it is the frame that shifts: its
    // corner now lies where its middle was.
    layer->setAnchorPoint({0, 0});
    expectRect(layer->frame(), 60, 45, 100, 50, "anchor at the corner");
    layer->setAnchorPoint({0.5, 0.5});
    // The 100 × 50 layer turned about (60, 45) covers 50 × 100, so its frame starts at 60 - 25 =
    // 35 and 45 - 50 = -5.
    layer->setAffineTransform(CGAffineTransformMakeRotation(kPi / 2));
    expectRect(layer->frame(), 35, -5, 50, 100, "a quarter turn about the middle");
    // A turned layer keeps its bounds when its frame is set.
    layer->setFrame(CGRectMake(0, 0, 50, 100));
    expectRect(layer->bounds(), 0, 0, 100, 50, "bounds kept");
    expectPoint(layer->position(), 25, 50, "moved");
}

// One point converted from a nested layer up, down and across, through
// positions, bounds origins, anchors, z-rotations, scales and a parent's
// sublayer transform.
TEST(LayerGeometry, ConvertsPointsBetweenAnyTwoLayers) {
    // inA and inB are the same spot in the coordinates of a and of b; setUp changes one layer
    // before the conversion is made.
    struct Case {
        const char* name;
        std::function<void(CALayer& root, CALayer& a, CALayer& b)> setUp;
        CGPoint inA;
        CGPoint inB;
    };
    // Untouched, (5, 5) in a is (25, 25) in root and (15, -25) in b. The quarter turn takes (-15,
    // -15) from a's middle to (15, -15), giving (55, 25) in root and (45, -25) in b. The doubled b
    // halves the distance from its middle (60, 100): (-35, -75) becomes (-17.5, -37.5), and adding
    // 50 gives (32.5, 12.5). With its anchor at the corner, b starts at (60, 100), hence (-35,
    // -75). Root's flip applies to both layers alike and cancels out.
    const Case cases[] = {
        {"plain offsets", [](CALayer&, CALayer&, CALayer&) {}, {5, 5}, {15, -25}},
        {"scrolled bounds origin",
         [](CALayer&, CALayer& a, CALayer&) { a.setBounds(CGRectMake(0, 30, 40, 40)); }, {5, 35}, {15, -25}},
        {"a quarter turn of a",
         [](CALayer&, CALayer& a, CALayer&) { a.setAffineTransform(CGAffineTransformMakeRotation(kPi / 2)); },
         {5, 5}, {45, -25}},
        {"a doubled b", [](CALayer&, CALayer&, CALayer& b) { b.setAffineTransform(CGAffineTransformMakeScale(2, 2)); },
         {5, 5}, {32.5, 12.5}},
        {"b anchored at its corner",
         [](CALayer&, CALayer&, CALayer& b) { b.setAnchorPoint({0, 0}); }, {5, 5}, {-35, -75}},
        {"root flips its sublayers",
         [](CALayer& root, CALayer&, CALayer&) { root.setSublayerTransform(CATransform3DMakeScale(1, -1, 1)); },
         {5, 5}, {15, -25}},
    };
    for (const Case& c : cases) {
        auto root = layerWithFrame(CGRectMake(0, 0, 200, 200));
        auto a = layerWithFrame(CGRectMake(20, 20, 40, 40));
        auto b = layerWithFrame(CGRectMake(10, 50, 100, 100));
        root->addSublayer(a);
        root->addSublayer(b);
        // Runs after the frames are set, since a changed anchor, transform or bounds origin must
        // act on a layer already in place; setting the frame afterwards would work out a new
        // position and size from it.
        c.setUp(*root, *a, *b);
        CGPoint p = a->convertPointToLayer(c.inA, b.get());
        expectPoint(p, c.inB.x, c.inB.y, c.name);
        CGPoint back = a->convertPointFromLayer(p, b.get());
        expectPoint(back, c.inA.x, c.inA.y, std::string(c.name) + " (back)");
        // The same conversion asked of the other layer: b pulling the point from a must agree with
        // a pushing it to b.
        expectPoint(b->convertPointFromLayer(c.inA, a.get()), c.inB.x, c.inB.y, std::string(c.name) + " (from)");
    }
}

TEST(LayerTree, InsertReplaceAndRemoveKeepOrder) {
    auto root = make<CALayer>();
    auto a = make<CALayer>(), b = make<CALayer>(), c = make<CALayer>(), d = make<CALayer>();
    a->setName("a");
    b->setName("b");
    c->setName("c");
    d->setName("d");
    // Reads root's list afresh at each call, back to front, so one string shows both membership
    // and order.
    auto names = [&] {
        std::string s;
        for (const auto& l : root->sublayers()) s += l->name();
        return s;
    };
    root->addSublayer(a);
    root->addSublayer(c);
    root->insertSublayerBelow(b, c.get());
    EXPECT_EQ(names(), "abc");
    root->insertSublayerAbove(d, a.get());
    EXPECT_EQ(names(), "adbc");
    // The index counts places in the list as it stands before the move: 3 in "adbc" is c's place,
    // so a lands just before c. Counted after a had left, 3 would mean the end and give "dbca".
    root->insertSublayerAtIndex(a, 3);  // a move within the same parent
    EXPECT_EQ(names(), "dbac");
    // The replacement is already a sibling, so it leaves its own place and takes b's; it must not
    // show up twice.
    root->replaceSublayerWith(b.get(), a);
    EXPECT_EQ(names(), "dac");
    EXPECT_EQ(b->superlayer(), nullptr);
    c->removeFromSuperlayer();
    EXPECT_EQ(names(), "da");
    // Adding a layer that already has a parent moves it, so d drops out of root's list without an
    // explicit removal.
    a->addSublayer(d);
    EXPECT_EQ(names(), "a");
    EXPECT_EQ(d->superlayer(), a.get());
    // Root is an ancestor of d through a, so this would close a loop in the tree; it is refused
    // with an exception.
    EXPECT_THROW(d->addSublayer(root), std::logic_error);
}

TEST(LayerTree, EveryViewHasALayerThatFollowsIt) {
    auto parent = make<UIView>(CGRectMake(0, 0, 300, 300));
    auto one = make<UIView>(CGRectMake(10, 10, 50, 50)), two = make<UIView>(CGRectMake(20, 20, 50, 50));
    auto extra = make<CALayer>();
    parent->addSubview(one);
    parent->layer()->addSublayer(extra);
    parent->addSubview(two);
    auto order = [&] {
        std::vector<CALayer*> layers;
        for (const auto& l : parent->layer()->sublayers()) layers.push_back(l.get());
        return layers;
    };
    // The plain layer was added between the two views, and it keeps that place among their layers.
    // Sibling views therefore need not be neighbours in the layer list, and a subview index is not
    // a sublayer index.
    EXPECT_EQ(order(), (std::vector<CALayer*>{one->layer().get(), extra.get(), two->layer().get()}));
    // Subviews 0 and 1 sit at sublayers 0 and 2; their layers trade places while the plain layer
    // stays in the middle.
    parent->exchangeSubviewAtIndexWithSubviewAtIndex(0, 1);
    EXPECT_EQ(order(), (std::vector<CALayer*>{two->layer().get(), extra.get(), one->layer().get()}));
    parent->sendSubviewToBack(one);
    EXPECT_EQ(order().front(), one->layer().get());
    one->removeFromSuperview();
    EXPECT_EQ(one->layer()->superlayer(), nullptr);

    // Geometry and appearance go both ways.
    two->setCenter({100, 100});
    expectPoint(two->layer()->position(), 100, 100, "view to layer");
    two->layer()->setPosition({40, 60});
    expectPoint(two->center(), 40, 60, "layer to view");
    two->layer()->setOpacity(0.5f);
    EXPECT_DOUBLE_EQ(two->alpha(), 0.5);
    two->setClipsToBounds(true);
    EXPECT_TRUE(two->layer()->masksToBounds());
    two->layer()->setHidden(true);
    EXPECT_TRUE(two->isHidden());
    // The position (40, 60) set through the layer less half of the 50 × 50 size gives the corner
    // (15, 35).
    expectRect(two->layer()->frame(), 15, 35, 50, 50, "frames agree");
}

TEST(LayerTree, LayoutAndDrawingGoThroughTheDelegate) {
    struct Delegate : CALayerDelegate {
        int layouts = 0, draws = 0;
        void layoutSublayersOfLayer(CALayer& layer) override {
            ++layouts;
            // Insetting the 100 × 80 bounds by 10 on every side leaves (10, 10, 80, 60), the frame
            // checked on the child below.
            for (const auto& sub : layer.sublayers()) sub->setFrame(CGRectInset(layer.bounds(), 10, 10));
        }
        void drawLayerInContext(CALayer&, CGContext& c) override {
            ++draws;
            c.setFillColorWithColor(CGColor::rgb(1, 0, 0));
            c.fillRect(CGRectMake(0, 0, 5, 5));
        }
    } delegate;
    auto root = layerWithFrame(CGRectMake(0, 0, 100, 80));
    auto child = make<CALayer>();
    root->addSublayer(child);
    root->setDelegate(&delegate);
    root->setNeedsLayout();
    // Two requests before a pass count as one, and the second layoutIfNeeded() finds nothing
    // pending, so the delegate is called once in all.
    root->setNeedsLayout();
    root->layoutIfNeeded();
    root->layoutIfNeeded();
    EXPECT_EQ(delegate.layouts, 1);
    expectRect(child->frame(), 10, 10, 80, 60, "laid out by the delegate");
    auto context = CGContext::createRecording(CGSizeMake(100, 80));
    // Rendering asks the delegate for the layer's content and leaves the layer no longer marked as
    // needing display.
    root->renderInContext(*context);
    EXPECT_EQ(delegate.draws, 1);
    EXPECT_FALSE(root->needsDisplay());
    // The delegate is a local handed over by address, so it is detached before the scope ends.
    root->setDelegate(nullptr);
}

// The whole tree drawn into a recording context: where each paint lands
// shows the order and the geometry without comparing pixels.
TEST(LayerRendering, RendersATreeInOrderWithItsGeometry) {
    auto root = layerWithFrame(CGRectMake(0, 0, 200, 200));
    root->setBackgroundColor(CGColor::rgb(1, 1, 1));
    auto card = layerWithFrame(CGRectMake(20, 30, 100, 50));
    card->setBackgroundColor(CGColor::rgb(0, 0, 1));
    // The border is stroked along a line half its width inside the edge: 2 points wide, it runs
    // from (21, 31) and measures 98 × 48, which at scale 2 is the (42, 62, 196, 96) expected
    // below.
    card->setBorderWidth(2);
    card->setBorderColor(CGColor::rgb(1, 0, 0));
    auto turned = layerWithFrame(CGRectMake(0, 0, 40, 20));
    turned->setBackgroundColor(CGColor::rgb(0, 1, 0));
    turned->setAffineTransform(CGAffineTransformMakeRotation(kPi / 2));
    card->addSublayer(turned);
    root->addSublayer(card);
    auto hidden = layerWithFrame(CGRectMake(0, 0, 10, 10));
    hidden->setBackgroundColor(CGColor::rgb(0, 0, 0));
    hidden->setHidden(true);
    root->addSublayer(hidden);

    auto context = CGContext::createRecording(CGSizeMake(200, 200), 2);
    root->renderInContext(*context);
    std::vector<CGDrawingRecord> paints = fills(*context);
    // Two backgrounds, the turned layer and the border make four; the hidden layer must add none.
    // The check is an ASSERT because the lines after it index the list.
    ASSERT_EQ(paints.size(), 4u);
    // Device space is at twice the points.
    expectRect(paints[0].deviceBounds, 0, 0, 400, 400, "root background");
    expectRect(paints[1].deviceBounds, 40, 60, 200, 100, "card background");
    EXPECT_EQ(paints[1].color, CGColor::rgb(0, 0, 1));
    // The green layer turned about its middle (20, 10) in the card.
    expectRect(paints[2].deviceBounds, 40 + 2 * 10, 60 - 2 * 10, 40, 80, "turned sublayer");
    EXPECT_EQ(paints[2].color, CGColor::rgb(0, 1, 0));
    EXPECT_EQ(paints[3].op, "strokePath");
    expectRect(paints[3].deviceBounds, 42, 62, 196, 96, "border inside the edge, over the sublayers");
    EXPECT_EQ(paints[3].lineWidth, 2);
}

TEST(LayerRendering, MasksAndRoundsAndFadesThroughTheContext) {
    auto root = layerWithFrame(CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(CGColor::rgb(1, 1, 1));
    auto box = layerWithFrame(CGRectMake(10, 10, 60, 60));
    box->setBackgroundColor(CGColor::rgb(1, 0, 0));
    box->setCornerRadius(20);
    box->setMasksToBounds(true);
    // In root this covers 40 to 100 both ways, while the box ends at 70, so (60, 60) lies in both
    // and (80, 80) only in the part cut away.
    auto spill = layerWithFrame(CGRectMake(30, 30, 60, 60));
    spill->setBackgroundColor(CGColor::rgb(0, 0, 1));
    box->addSublayer(spill);
    root->addSublayer(box);
    auto faded = layerWithFrame(CGRectMake(80, 0, 20, 20));
    faded->setBackgroundColor(CGColor::rgb(0, 0, 0));
    faded->setOpacity(0.5f);
    root->addSublayer(faded);

    auto context = CGContext::createRecording(CGSizeMake(100, 100));
    root->renderInContext(*context);
    auto pixel = [&](int x, int y) { return context->pixelAt(size_t(x), size_t(y)); };
    EXPECT_EQ(pixel(60, 60).b, 255) << "the sublayer inside the box";
    EXPECT_EQ(pixel(80, 80).r, 255) << "the sublayer is cut at the box's edge";
    EXPECT_EQ(pixel(80, 80).b, 255);
    // The corner's arc is centred at (30, 30) with radius 20, and (12, 12) is about 25 away,
    // outside it. Green tells the two apart: 255 in the white root, 0 in the red box.
    EXPECT_EQ(pixel(12, 12).g, 255) << "the rounded corner lets the root show";
    EXPECT_NEAR(pixel(90, 10).r, 128, 2) << "half of the black over white";
}

TEST(LayerRendering, GradientLayerRunsBetweenItsColours) {
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(CGRectMake(0, 0, 10, 100));
    gradient->setColors({CGColor::rgb(0, 0, 0), CGColor::rgb(1, 1, 1)});
    auto context = CGContext::createRecording(CGSizeMake(10, 100));
    gradient->renderInContext(*context);
    // With no points set, the colours run from top to bottom. The bounds allow for pixels being
    // sampled a little inside the ends, where the colour is not yet pure black or white.
    EXPECT_LT(context->pixelAt(5, 1).r, 10);
    EXPECT_NEAR(context->pixelAt(5, 50).r, 128, 6);
    EXPECT_GT(context->pixelAt(5, 98).r, 245);
    // Start and end points are fractions of the layer's size, so these two make the gradient run
    // from left to right at mid-height.
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
    // Both colours at the same location leave no room for a blend: black changes to white at x =
    // 5, between the columns read at 2 and 8.
    gradient->setLocations({0.5, 0.5});
    context = CGContext::createRecording(CGSizeMake(10, 100));
    gradient->renderInContext(*context);
    EXPECT_LT(context->pixelAt(2, 50).r, 10) << "a hard step across";
    EXPECT_GT(context->pixelAt(8, 50).r, 245);
}

namespace {

// The app shared by the animation tests: a white window with a red bar covering x 100 to 200 and y
// 100 to 120. The bar is a bare layer without a view, and both are kept as fields so that a test
// can reach them once the driver has started the app.
class OneLayer : public UIApplicationDelegate {
public:
    void applicationDidFinishLaunching(UIApplication& app) override {
        app.setStatusBarHidden(true);
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
        bar = layerWithFrame(CGRectMake(100, 100, 100, 20));
        bar->setBackgroundColor(CGColor::rgb(1, 0, 0));
        window->layer()->addSublayer(bar);
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<CALayer> bar;
};

} // namespace

TEST(LayerAnimation, RotationPlaysOnTheClockAndEnds) {
    UITestDriver::Options options;
    // Time moves only through advanceClock(), so the halfway picture does not depend on how fast
    // the test runs.
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<OneLayer>();
    driver.start(app);
    auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setFromValue(0);
    spin->setToValue(kPi / 2);
    spin->setDuration(1);
    bool stopped = false, finished = false;
    spin->setDidStop([&](bool f) {
        stopped = true;
        finished = f;
    });
    app->bar->addAnimation(spin, "spin");
    driver.advanceClock(0.5);
    // Halfway: the 100 × 20 bar turned by 45° about its middle (150, 110)
    // runs down to the right.
    auto screen = driver.renderScreen();
    // Pictures are read in pixels while the layout is in points, so each coordinate is multiplied
    // by the scale.
    CGFloat s = screen->scaleFactor();
    // The point is (25, 25) from the middle, about 35 along the turned bar, whose half-length is
    // 50. Green is 0 in the red bar and 255 in the white window.
    EXPECT_EQ(screen->pixelAt(size_t(175 * s), size_t(135 * s)).g, 0) << "the turned bar";
    EXPECT_EQ(screen->pixelAt(size_t(175 * s), size_t(85 * s)).g, 255) << "not the other diagonal";
    // 45 to the right of the middle is inside the straight bar, but about 32 from the turned one's
    // axis, well past its half-height of 10.
    EXPECT_EQ(screen->pixelAt(size_t(195 * s), size_t(110 * s)).g, 255) << "the end of the straight bar is empty";
    EXPECT_FALSE(stopped);
    // Brings the clock to 1.1, past the duration of 1, so the animation ends and is taken off the
    // layer.
    driver.advanceClock(0.6);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(finished);
    EXPECT_EQ(app->bar->animationForKey("spin"), nullptr);
    screen = driver.renderScreen();
    // The animation changed what was shown and not the layer's own transform, so the bar lies flat
    // again once it ends.
    EXPECT_EQ(screen->pixelAt(size_t(195 * s), size_t(110 * s)).g, 0) << "back to the model: straight";
}

TEST(LayerAnimation, PushTransitionSlidesTheOldLookOut) {
    UITestDriver::Options options;
    options.manualClock = true;
    UITestDriver driver(options);
    auto app = make<OneLayer>();
    driver.start(app);
    auto push = CATransition::animation();
    push->setType(kCATransitionPush);
    push->setSubtype(kCATransitionFromRight);
    push->setDuration(1);
    // A linear curve makes the distance covered equal to the time elapsed: a quarter of the
    // duration is a quarter of the width.
    push->setTimingCurve(UIViewAnimationCurveLinear);
    app->bar->addAnimation(push, {});
    // The colour changes after the transition is added, giving it red as the look to push out and
    // blue as the one to bring in.
    app->bar->setBackgroundColor(CGColor::rgb(0, 0, 1));
    bool removed = false;
    push->setDidStop([&](bool) { removed = true; });
    driver.advanceClock(0.25);
    auto screen = driver.renderScreen();
    CGFloat s = screen->scaleFactor();
    // Captures the picture variable by reference, so after the later renderScreen() the same
    // helper reads the new picture. Its row, y = 110, is the middle of the bar.
    auto px = [&](CGFloat x) { return screen->pixelAt(size_t(x * s), size_t(110 * s)); };
    // The old look has moved 25 points and spans 75 to 175; the new one follows from 175, so 170
    // and 180 lie on either side of the seam.
    EXPECT_EQ(px(110).r, 255) << "old red, moved a quarter left";
    EXPECT_EQ(px(170).r, 255);
    EXPECT_EQ(px(180).b, 255) << "new blue coming in from the right";
    driver.advanceClock(1);
    EXPECT_TRUE(removed);
    screen = driver.renderScreen();
    EXPECT_EQ(px(110).b, 255) << "all new";
}

TEST(RecordingContext, LogsPathsAndPaintsInUserAndDeviceSpace) {
    auto context = CGContext::createRecording(CGSizeMake(50, 50), 2);
    context->translateCTM(10, 0);
    context->setStrokeColorWithColor(CGColor::rgb(0, 1, 0));
    context->setLineWidth(3);
    context->moveToPoint(0, 0);
    context->addLineToPoint(10, 20);
    context->strokePath();
    // Bound by reference to the context's log, so the indexed checks have to come before it is
    // cleared.
    const auto& calls = *context->recordedCalls();
    // Only the two path calls and the stroke are logged. The translation, colour and line width
    // make no entries of their own; they show in the device coordinates and in the paint's record.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].op, "addLineToPoint");
    EXPECT_EQ(calls[1].args, (std::vector<CGFloat>{10, 20}));
    // Arguments stay as passed, while the device point includes the translation and the scale: (10
    // + 10) × 2 = 40 and 20 × 2 = 40.
    expectPoint(calls[1].devicePoint(0), 40, 40, "user to device");
    EXPECT_EQ(calls[2].op, "strokePath");
    EXPECT_TRUE(calls[2].isPaint());
    EXPECT_EQ(calls[2].color, CGColor::rgb(0, 1, 0));
    EXPECT_EQ(calls[2].lineWidth, 3);
    // The box is that of the path alone: from (0, 0) to (10, 20) in user space, without the line's
    // width of 3.
    expectRect(calls[2].deviceBounds, 20, 0, 20, 40, "the path's box");
    // It still draws.
    EXPECT_GT(context->pixelAt(30, 20).g, 100);
    context->clearRecordedCalls();
    EXPECT_TRUE(context->recordedCalls()->empty());
    // A cleared log is empty but present; a context that does not record has none, and callers can
    // tell the two apart by the null.
    EXPECT_EQ(CGContext::createImageContext(CGSizeMake(5, 5), false, 1)->recordedCalls(), nullptr);
}
