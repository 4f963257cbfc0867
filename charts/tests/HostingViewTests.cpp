/*
 * Runs a graph hosting view through sizing, touch, pinch and redraw checks, then compares rendered
 * charts pixel by pixel. Touch and pinch tests start ChartApp under a UITestDriver: input enters
 * in window points, passes through the view, and is read back from LoggingGraph's log or from the
 * plot spaces' ranges. The other view tests call the view directly and need no window. The picture
 * test builds one chart recipe twice and puts the snapshot path and the hosted path through the
 * same expectations. The last tests cover number comparison and the orientation of layer
 * snapshots.
 */
#include "charts/CHBorderedLayer.h"
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHGraphHostingView.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlatformExtensions.h"
#include "charts/CHPlot.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITestDriver.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// A graph that writes down the pointer events it is offered.
class LoggingGraph : public CHXYGraph {
public:
    // The frame is set in a second step because the constructor takes just the two scale kinds. It
    // stays zero here; the 300 × 260 comes later, from the view that hosts the graph.
    static Ref<LoggingGraph> make300x260() {
        auto graph = make<LoggingGraph>();
        graph->initWithFrame(CGRectZero);
        return graph;
    }
    LoggingGraph() : CHXYGraph(CHScaleKind::Linear, CHScaleKind::Linear) {}
    // The entry is written before the base class runs, so it appears whatever the base returns.
    // That result is passed back unchanged, which keeps the graph's answer to the view the same as
    // a plain CHXYGraph's.
    bool pointingDeviceDownEvent(UIEvent* e, CGPoint p) override {
        log.push_back("down " + CHStringFromPoint(p));
        return CHXYGraph::pointingDeviceDownEvent(e, p);
    }
    bool pointingDeviceDraggedEvent(UIEvent* e, CGPoint p) override {
        log.push_back("dragged " + CHStringFromPoint(p));
        return CHXYGraph::pointingDeviceDraggedEvent(e, p);
    }
    bool pointingDeviceUpEvent(UIEvent* e, CGPoint p) override {
        log.push_back("up " + CHStringFromPoint(p));
        return CHXYGraph::pointingDeviceUpEvent(e, p);
    }
    bool pointingDeviceCancelledEvent(UIEvent* e) override {
        log.push_back("cancelled");
        return CHXYGraph::pointingDeviceCancelledEvent(e);
    }
    std::vector<std::string> log;
};

// A window with one hosting view at the top left, 300 × 260, holding a graph.
class ChartApp : public UIApplicationDelegate {
public:
    // The graph is hosted before the view gets its frame, so its size arrives through setFrame.
    // With the view at the window's origin, window points and view points are the same numbers,
    // which the touch tests rely on.
    void applicationDidFinishLaunching(UIApplication&) override {
        window = make<UIWindow>(UIScreen::mainScreen()->bounds());
        host = make<CHGraphHostingView>();
        window->addSubview(host);
        graph = LoggingGraph::make300x260();
        host->setHostedGraph(graph);
        host->setFrame(CGRectMake(0, 0, 300, 260));
        window->makeKeyAndVisible();
    }
    Ref<UIWindow> window;
    Ref<CHGraphHostingView> host;
    Ref<LoggingGraph> graph;
};

// Builds a touch for calling the view's handlers directly, without the driver. The point is in
// window coordinates, so the receiver still has to convert it to its own.
Ref<UITouch> touchAt(const Ref<UIView>& view, CGPoint windowPoint) {
    auto touch = make<UITouch>();
    touch->setView(view);
    touch->setWindowLocation(windowPoint);
    return touch;
}

TEST(GraphHostingView, FreshViewDefaults) {
    auto view = make<CHGraphHostingView>();
    ASSERT_TRUE(view->backgroundColor());
    // A background colour object exists but is fully transparent, so whatever lies behind the view
    // shows through.
    EXPECT_EQ(view->backgroundColor()->CGColor().alpha(), 0);
    EXPECT_TRUE(view->allowPinchScaling());
    ASSERT_TRUE(view->pinchGestureRecognizer());
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
    EXPECT_FALSE(view->collapsesLayers());
    // The negative y scale turns the view's downward y axis into the upward one that the chart
    // layers draw in.
    EXPECT_EQ(view->layer()->sublayerTransform(), CATransform3DMakeScale(1, -1, 1));

    view->setAllowPinchScaling(true);
    EXPECT_EQ(view->gestureRecognizers().size(), 1u) << "the same value attaches nothing";
    // Holding the first recognizer keeps it alive after it is detached. Otherwise a new one could
    // be allocated at the same address and the last comparison would prove nothing.
    Ref<UIPinchGestureRecognizer> first = view->pinchGestureRecognizer();
    view->setAllowPinchScaling(false);
    EXPECT_TRUE(view->gestureRecognizers().empty());
    EXPECT_FALSE(view->pinchGestureRecognizer());
    view->setAllowPinchScaling(true);
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
    EXPECT_NE(view->pinchGestureRecognizer(), first) << "a new recognizer";
}

TEST(GraphHostingView, GraphFollowsTheFrameNotTheBounds) {
    auto view = make<CHGraphHostingView>(CGRectMake(0, 0, 200, 100));
    auto graph = CHXYGraph::graphWithFrame(CGRectZero);
    view->setHostedGraph(graph);
    // Hosting alone sizes the graph: it was created with a zero frame and nothing has laid it out
    // yet.
    EXPECT_EQ(graph->frame(), view->layer()->bounds());
    EXPECT_EQ(graph->superlayer(), view->layer().get());
    EXPECT_EQ(graph->contentsScale(), UIScreen::mainScreen()->scale());
    // Hosting the same graph again must leave a single sublayer, not a second entry.
    view->setHostedGraph(graph);
    EXPECT_EQ(view->layer()->sublayers().size(), 1u);

    view->setFrame(CGRectMake(10, 10, 300, 260));
    // The view's origin of (10, 10) is not carried over, because the graph's frame is expressed in
    // the view's own layer.
    EXPECT_EQ(graph->frame(), CGRectMake(0, 0, 300, 260));
    view->setBounds(CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(graph->frame(), CGRectMake(0, 0, 300, 260)) << "bounds leave the graph's frame alone";
    EXPECT_TRUE(graph->needsLayout());

    auto other = CHXYGraph::graphWithFrame(CGRectZero);
    // Replacing the hosted graph must also detach the old one, or both would be drawn.
    view->setHostedGraph(other);
    EXPECT_EQ(graph->superlayer(), nullptr);
}

TEST(GraphHostingView, TouchesReachTheGraphFlipped) {
    UITestDriver driver;
    auto app = make<ChartApp>();
    driver.start(app);
    // The view is 260 high, so a touch 20 points from the top reaches the graph at y = 260 - 20 =
    // 240, while x is unchanged.
    driver.sendTouches(UITouchPhaseBegan, {{10, 20}});
    driver.sendTouches(UITouchPhaseMoved, {{12, 20}});
    driver.sendTouches(UITouchPhaseEnded, {{12, 20}});
    // Just the first and last entries are compared below, so the test allows for more than one
    // drag entry in between.
    ASSERT_GE(app->graph->log.size(), 3u);
    EXPECT_EQ(app->graph->log.front(), "down " + CHStringFromPoint(CGPointMake(10, 240)));
    EXPECT_EQ(app->graph->log.back(), "up " + CHStringFromPoint(CGPointMake(12, 240)));

    // Straight to the handlers: a began event with two touches is a pinch
    // starting and is not forwarded; a moved one is.
    app->graph->log.clear();
    // Both handlers that forward do so once for the whole event. The drag carries the point of the
    // first touch listed, (10, 20) flipped to (10, 240), and the cancel carries no point.
    UIEvent event(UIEventTypeTouches, UIEventSubtypeNone, 0);
    event.setTouches({touchAt(app->host, {10, 20}), touchAt(app->host, {50, 60})});
    app->host->touchesBegan(event.allTouches(), &event);
    EXPECT_TRUE(app->graph->log.empty());
    app->host->touchesMoved(event.allTouches(), &event);
    app->host->touchesCancelled(event.allTouches(), &event);
    EXPECT_EQ(app->graph->log, (std::vector<std::string>{"dragged " + CHStringFromPoint(CGPointMake(10, 240)), "cancelled"}));

    // Collapsed, the flip is done by hand from the view's height.
    app->graph->log.clear();
    // Collapsing takes the graph out of the view's layer tree, so the layer transform can no
    // longer convert the point. The result must still be 260 - 20 = 240.
    app->host->setCollapsesLayers(true);
    UIEvent one(UIEventTypeTouches, UIEventSubtypeNone, 0);
    one.setTouches({touchAt(app->host, {10, 20})});
    app->host->touchesBegan(one.allTouches(), &one);
    EXPECT_EQ(app->graph->log, std::vector<std::string>{"down " + CHStringFromPoint(CGPointMake(10, 240))});
}

TEST(GraphHostingView, PinchScalesOnlyInteractivePlotSpaces) {
    UITestDriver driver;
    auto app = make<ChartApp>();
    driver.start(app);
    auto moving = cast<CHXYPlotSpace>(app->graph->defaultPlotSpace());
    // One space opts in to interaction and the other is left as created, so a single pinch shows
    // both outcomes.
    moving->setAllowsUserInteraction(true);
    auto still = make<CHXYPlotSpace>();
    app->graph->addPlotSpace(still);
    driver.runUntilIdle();

    // The middle of the plot area: the graph's padding is 20 on every side.
    driver.pinch({150, 130}, 60, 120);
    EXPECT_NEAR(moving->xRange()->lengthDouble(), 0.5, 1e-6);
    EXPECT_NEAR(moving->xRange()->locationDouble(), 0.25, 1e-6);
    EXPECT_NEAR(moving->yRange()->lengthDouble(), 0.5, 1e-6);
    EXPECT_TRUE(still->xRange()->isEqualToRange(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(1)).get()));
    // The recognizer's scale is put back to 1 after a callback, so successive factors multiply to
    // the total. Without that, running totals of 1.5 and then 2 would scale by 3 instead of 2.
    EXPECT_EQ(app->host->pinchGestureRecognizer()->scale(), 1) << "each callback carries only the change";
}

TEST(GraphHostingView, CollapsedModeRedrawsOnItsGraphsNotification) {
    auto view = make<CHGraphHostingView>(CGRectMake(0, 0, 300, 260));
    auto graph = CHXYGraph::graphWithFrame(CGRectZero);
    view->setHostedGraph(graph);
    // In collapsed mode the graph leaves the layer tree and the view draws it as its own content.
    view->setCollapsesLayers(true);
    EXPECT_EQ(graph->superlayer(), nullptr);
    EXPECT_TRUE(view->drawsContent());

    auto context = CGContext::createImageContext(CGSizeMake(300, 260), false, 1);
    // Rendering also clears the view's display flag, which gives the notification checks below a
    // known starting state.
    view->layer()->renderInContext(*context);
    EXPECT_FALSE(view->needsDisplay());
    EXPECT_EQ(graph->frame(), CGRectMake(0, 0, 300, 260)) << "drawRect sizes the graph";

    auto stranger = CHXYGraph::graphWithFrame(CGRectZero);
    // The view must react by sender: the notification name is the same in both posts, and just the
    // graph differs.
    NotificationCenter::defaultCenter().post(CHGraphNeedsRedrawNotification, stranger);
    EXPECT_FALSE(view->needsDisplay()) << "another graph's redraw is not ours";
    NotificationCenter::defaultCenter().post(CHGraphNeedsRedrawNotification, graph);
    EXPECT_TRUE(view->needsDisplay());

    // Leaving collapsed mode puts the same graph back under the view's layer without hosting it
    // again.
    view->setCollapsesLayers(false);
    EXPECT_EQ(graph->superlayer(), view->layer().get());
}

// The chart as a person sees it: a filled, bordered graph with a title and
// a text annotation, in a window and as a snapshot.
Ref<CHGraph> pictureGraph() {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
    graph->setFill(CHFill::fillWithColor(CHColor::whiteColor()));
    auto border = CHMutableLineStyle::lineStyle();
    // Four points of border leave the sample taken one point from the edge well inside the stroke.
    border->setLineWidth(4);
    border->setLineColor(CHColor::blueColor());
    graph->setBorderLineStyle(border);
    graph->plotAreaFrame()->setFill(CHFill::fillWithColor(CHColor::colorWithComponentRed(0.8, 0.8, 0.8, 1)));
    // Without axes no line or label can cross the sampled points, so they can be compared with
    // exact colours.
    graph->setAxisSet(nullptr);
    auto style = CHMutableTextStyle::textStyle();
    style->setFontSize(18);
    style->setColor(CHColor::redColor());
    graph->setTitleTextStyle(style);
    graph->setTitle(std::string("Poll results"));

    auto note = make<CHBorderedLayer>(CGRectMake(0, 0, 40, 20));
    note->setFill(CHFill::fillWithColor(CHColor::greenColor()));
    // The annotation is added to the graph but anchored to the plot area frame, so its
    // displacement counts from the frame's corner and not from the graph's.
    auto annotation = make<CHLayerAnnotation>(graph->plotAreaFrame());
    annotation->setContentLayer(note);
    annotation->setRectAnchor(CHAnchorPosition::BottomLeft);
    // A content anchor of (0, 0) pins the note's own bottom left corner, so the displacement moves
    // it right and up from the frame's corner.
    annotation->setContentAnchorPoint(CGPointMake(0, 0));
    annotation->setDisplacement(CGPointMake(10, 10));
    graph->addAnnotation(annotation);
    return graph;
}

// The reader is given in device pixels and the expectations in points from the top left;
// multiplying by scale lets one list serve both renderings. The frame's grey of 0.8 reads back as
// 0.8 × 255 = 204.
void expectPicture(const std::function<RGBA8(size_t x, size_t y)>& pixel, CGFloat scale, const std::string& what) {
    auto at = [&](CGFloat x, CGFloat y) { return pixel(size_t(x * scale), size_t(y * scale)); };
    EXPECT_EQ(at(1, 130), (RGBA8{0, 0, 255, 255})) << what << ": the border on the left edge";
    EXPECT_EQ(at(10, 130), (RGBA8{255, 255, 255, 255})) << what << ": the graph's fill in its padding";
    EXPECT_EQ(at(150, 130), (RGBA8{204, 204, 204, 255})) << what << ": the plot area frame";
    // The note's bottom left is 10 points in from the frame's, which sits at
    // (20, 20) from the graph's bottom left, so 30 to 70 across, 200 to 220 down.
    EXPECT_EQ(at(50, 210), (RGBA8{0, 255, 0, 255})) << what << ": the annotation";
    // The title straddles the frame's top edge, 22 points from the top.
    bool red = false;
    // Glyph shapes and their soft edges vary, so one clearly red pixel anywhere in the band is
    // enough. Half-point steps visit each pixel of the band at a scale of 2.
    for (CGFloat x = 100; x < 200 && !red; x += 0.5)
        for (CGFloat y = 10; y < 34 && !red; y += 0.5) {
            RGBA8 p = at(x, y);
            red = p.r > 200 && p.g < 80 && p.b < 80;
        }
    EXPECT_TRUE(red) << what << ": the title's text";
}

TEST(ChartPicture, SnapshotAndWindowShowTheSameChart) {
    auto graph = pictureGraph();
    Ref<UIImage> image = imageOfLayer(*graph);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(300, 260));
    test::keepPNG(image, "graph-snapshot");
    Ref<CGImage> pixels = image->CGImage();
    // The snapshot's density is worked out from the image instead of assumed: 600 pixels across
    // would give a scale of 2.
    CGFloat scale = CGFloat(pixels->width()) / 300;
    expectPicture([&](size_t x, size_t y) { return pixels->pixelAt(x, y); }, scale, "snapshot");

    auto view = make<CHGraphHostingView>(CGRectMake(0, 0, 300, 260));
    // A second graph is built so that nothing left over from the snapshot can affect the hosted
    // rendering. Drawing goes through the view's layer and its flip, so matching pixels show that
    // both paths agree on which way is up.
    view->setHostedGraph(pictureGraph());
    auto context = CGContext::createImageContext(CGSizeMake(300, 260), false, 2);
    view->layer()->renderInContext(*context);
    test::keepPNG(UIImage::imageWithCGImage(context->makeImage()), "graph-hosted");
    expectPicture([&](size_t x, size_t y) { return context->pixelAt(x, y); }, 2, "hosted");
}

TEST(PlatformExtensions, NumberOrdering) {
    struct Case {
        Value a, b;
        bool less, lessOrEqual, greater, greaterOrEqual;
    };
    // The rows cover less, equal and greater, and mix integers with decimals on either side. The
    // last one guards the sign: -3 is below -2.9 although its magnitude is larger.
    const Case cases[] = {
        {Value(1), Value(2), true, true, false, false},
        {Value(2), Value(2), false, true, false, true},
        {Value::decimal("2.50"), Value(2), false, false, true, true},
        {Value(-3), Value::decimal("-2.9"), true, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLessThan(c.a, c.b), c.less);
        EXPECT_EQ(isLessThanOrEqualTo(c.a, c.b), c.lessOrEqual);
        EXPECT_EQ(isGreaterThan(c.a, c.b), c.greater);
        EXPECT_EQ(isGreaterThanOrEqualTo(c.a, c.b), c.greaterOrEqual);
    }
}

// Paints the top fifth of its bounds red.
class TopBand : public CHLayer {
public:
    using CHLayer::CHLayer;
    // The rectangle is fixed for bounds of 100 × 50: y from 40 to 50 is the top fifth when y grows
    // upward. Other bounds would need other numbers.
    void renderAsVectorInContext(CGContext& context) override {
        CHLayer::renderAsVectorInContext(context);
        context.setFillColorWithColor(CGColor::rgb(1, 0, 0, 1));
        context.fillRect(CGRectMake(0, 40, 100, 10));
    }
};

TEST(PlatformExtensions, SnapshotIsUpright) {
    // The top row shows what the layer draws at its highest y.
    auto layer = make<TopBand>(CGRectMake(0, 0, 100, 50));
    Ref<UIImage> image = imageOfLayer(*layer);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(100, 50));
    // Pixel row 0 is the top of the image. Sampling one row in from each end finds red above and
    // nothing below; an upside-down snapshot would swap the two.
    EXPECT_EQ(image->CGImage()->pixelAt(5, 1), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(image->CGImage()->pixelAt(5, image->CGImage()->height() - 2).a, 0);
}

} // namespace
} // namespace zd
