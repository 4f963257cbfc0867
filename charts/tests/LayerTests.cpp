/*
 * Builds small trees of CHLayer objects, changes one property at a time and reads back frames,
 * paths, scales, notifications, recorded drawing or exported bytes. Layout is deferred, so the
 * layout cases finish their setup, call layoutIfNeeded() and then look at frames. KeepsOneOut and
 * Box are small subclasses that override one hook, so the base class's layout and recursive
 * rendering run unchanged around them. The PDF case also needs the pdfinfo command on the machine
 * and writes a temporary file.
 */
#include "charts/CHExceptions.h"
#include "charts/CHLayer.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/CGImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zd {
namespace {

using test::NotificationCounter;

// One row of the padding table. expected is the chart sublayer's frame inside a 100 × 50 parent
// with y pointing up, so the bottom padding becomes the origin's y.
struct PaddingCase {
    CGFloat left, top, right, bottom;
    CGRect expected;
};

TEST(Layer, PaddingsPlaceChartSublayersAndNeverGoNegative) {
    // First row: x = 10, y = 15, width = 100 − 10 − 20 = 70, height = 50 − 5 − 15 = 30. In the
    // last row 60 + 60 exceeds 100 and 30 + 30 exceeds 50, so both sizes stop at 0 while the
    // origin still moves to (60, 30).
    const PaddingCase cases[] = {
        {10, 5, 20, 15, CGRectMake(10, 15, 70, 30)},
        {0, 0, 0, 0, CGRectMake(0, 0, 100, 50)},
        // More padding than room: the sublayer shrinks to nothing.
        {60, 30, 60, 30, CGRectMake(60, 30, 0, 0)},
    };
    for (const PaddingCase& c : cases) {
        auto layer = make<CHLayer>(CGRectMake(0, 0, 100, 50));
        auto chart = make<CHLayer>();
        auto plain = make<CALayer>();
        // An odd frame that no padding in the table could produce, so a layout that touched this
        // layer would show.
        plain->setFrame(CGRectMake(1, 2, 3, 4));
        layer->addSublayer(chart);
        layer->addSublayer(plain);
        layer->setPaddingLeft(c.left);
        layer->setPaddingTop(c.top);
        layer->setPaddingRight(c.right);
        layer->setPaddingBottom(c.bottom);
        layer->layoutIfNeeded();
        EXPECT_EQ(chart->frame(), c.expected) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
        EXPECT_EQ(plain->frame(), CGRectMake(1, 2, 3, 4)) << "plain platform layers are left alone";
    }
}

// A layer that keeps one sublayer out of the automatic layout.
class KeepsOneOut : public CHLayer {
public:
    using CHLayer::CHLayer;
    // Asked for by the layout pass, so kept must be set before layoutIfNeeded() runs. While it is
    // null the set holds a null pointer, which matches no sublayer.
    std::unordered_set<const CALayer*> sublayersExcludedFromAutomaticLayout() const override { return {kept}; }
    // Not owned: the test holds the layer for as long as this pointer is used.
    const CALayer* kept = nullptr;
};

TEST(Layer, ExcludedSublayerKeepsItsFrame) {
    auto layer = make<KeepsOneOut>(CGRectMake(0, 0, 100, 50));
    auto kept = make<CHLayer>(CGRectMake(3, 4, 5, 6));
    // Starts with the same frame as the excluded layer, so the exclusion alone explains why the
    // two end up different. With no padding it is stretched to the parent's full 100 × 50.
    auto laid = make<CHLayer>(CGRectMake(3, 4, 5, 6));
    layer->kept = kept.get();
    layer->addSublayer(kept);
    layer->addSublayer(laid);
    layer->setNeedsLayout();
    layer->layoutIfNeeded();
    EXPECT_EQ(kept->frame(), CGRectMake(3, 4, 5, 6));
    EXPECT_EQ(laid->frame(), CGRectMake(0, 0, 100, 50));
}

TEST(Layer, RedrawNotificationOnlyForALayerOfAGraphAndOnlyOnChange) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 100, 100));
    auto layer = make<CHLayer>();
    // Starts counting here, after the graph is built, so nothing posted during the graph's
    // construction is included.
    NotificationCounter redraws(CHGraphNeedsRedrawNotification);
    layer->setNeedsDisplay();
    EXPECT_EQ(redraws.count, 0) << "a layer without a graph posts nothing";

    layer->setGraph(graph);
    layer->setPaddingLeft(0);
    EXPECT_EQ(redraws.count, 0) << "the current padding changes nothing";
    // A real change posts once by itself; the explicit setNeedsDisplay() below then adds the
    // second.
    layer->setPaddingLeft(4);
    EXPECT_EQ(redraws.count, 1);
    layer->setNeedsDisplay();
    EXPECT_EQ(redraws.count, 2);
    // Drops the test's reference to the graph. If the layer held a strong one, the next
    // setNeedsDisplay() would still find a graph and the count would reach 3.
    graph.reset();
    layer->setNeedsDisplay();
    EXPECT_EQ(redraws.count, 2) << "the link does not keep the graph";
}

TEST(Layer, PixelAlignPutsTheCornerOnWholeDevicePixels) {
    auto layer = make<CHLayer>(CGRectMake(0, 0, 11, 11));
    layer->setContentsScale(2);
    layer->setPosition(CGPointMake(10.3, 20.26));
    layer->pixelAlign();
    EXPECT_EQ(layer->position(), CGPointMake(10.0, 20.0));

    // At scale 1 with an even size the anchor sits on a whole point already.
    auto even = make<CHLayer>(CGRectMake(0, 0, 10, 10));
    // The corner is at (3.4 − 5, 7.6 − 5) = (−1.6, 2.6), which rounds to (−2, 3); adding the half
    // size back gives (3, 8).
    even->setPosition(CGPointMake(3.4, 7.6));
    even->pixelAlign();
    EXPECT_EQ(even->position(), CGPointMake(3, 8));

    // A rotated layer keeps its anchor on the rounded point.
    auto turned = make<CHLayer>(CGRectMake(0, 0, 11, 11));
    // Under rotation the half size no longer leads from the position to a corner of the frame, so
    // the position itself is rounded: 3.4 to 3 and 7.6 to 8. Going by the corner of this 11-point
    // layer would have given halves instead.
    turned->setTransform(CATransform3DMakeRotation(0.5, 0, 0, 1));
    turned->setPosition(CGPointMake(3.4, 7.6));
    turned->pixelAlign();
    EXPECT_EQ(turned->position(), CGPointMake(3, 8));
}

TEST(Layer, MaskingPathFollowsCornerRadiusAndBounds) {
    auto layer = make<CHLayer>(CGRectMake(0, 0, 40, 100));
    EXPECT_FALSE(layer->maskingPath()) << "no mask without masksToBounds";
    layer->setMasksToBounds(true);
    // More than the 40-point width can hold: the radius is limited to min(40, 100) / 2 = 20.
    layer->setCornerRadius(30);
    ASSERT_TRUE(layer->maskingPath());
    EXPECT_EQ(*layer->maskingPath(), CreateRoundedRectPath(CGRectMake(0, 0, 40, 100), 20)) << "clamped to half the width";

    layer->setCornerRadius(0);
    // Filled in by isRect(), which also tells a plain rectangle from a rounded one.
    CGRect rect{};
    ASSERT_TRUE(layer->maskingPath());
    EXPECT_TRUE(layer->maskingPath()->isRect(&rect));
    EXPECT_EQ(rect, CGRectMake(0, 0, 40, 100));

    layer->setBounds(CGRectMake(0, 0, 60, 30));
    // Read before maskingPath() is asked again, since that call has to produce a path for the new
    // 60 × 30 bounds.
    EXPECT_FALSE(layer->outerBorderPath()) << "a new size drops the cache";
    ASSERT_TRUE(layer->maskingPath()->isRect(&rect));
    EXPECT_EQ(rect, CGRectMake(0, 0, 60, 30));
    EXPECT_FALSE(layer->sublayerMaskingPath()) << "the base clips no sublayers";
}

TEST(Layer, ContentsScaleReachesTheSubtreeAndRefusesZero) {
    auto root = make<CHLayer>();
    auto child = make<CHLayer>();
    auto grandchild = make<CHLayer>();
    child->addSublayer(grandchild);
    root->addSublayer(child);
    // Set after the tree is complete, so the value has to travel down two levels to reach the
    // grandchild.
    root->setContentsScale(2);
    EXPECT_EQ(child->contentsScale(), 2);
    EXPECT_EQ(grandchild->contentsScale(), 2);

    auto late = make<CHLayer>();
    grandchild->addSublayer(late);
    EXPECT_EQ(late->contentsScale(), 2) << "a new sublayer takes its parent's scale";

    // Caught by hand because the reason text is checked too; EXPECT_THROW would check the type
    // alone.
    try {
        root->setContentsScale(0);
        FAIL() << "a zero scale is refused";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: newContentsScale > 0.0");
    }
    // NaN fails every ordered comparison, so a test written as "> 0" refuses it, where one written
    // as "<= 0" would let it through.
    EXPECT_THROW(root->setContentsScale(std::nan("")), CHException);
    // The refusals come before anything is stored, so the last good scale survives both.
    EXPECT_EQ(root->contentsScale(), 2);
}

// A layer that fills its bounds with one colour.
class Box : public CHLayer {
public:
    explicit Box(CGRect frame, CGColor colour = CGColor::rgb(0, 0, 0, 1)) : CHLayer(frame), colour_(colour) {}
    // Draws in the layer's own coordinates; moving the origin to the layer's place in its parent
    // is left to recursivelyRenderInContext().
    void renderAsVectorInContext(CGContext& context) override {
        CHLayer::renderAsVectorInContext(context);
        context.setFillColorWithColor(colour_);
        context.fillRect(bounds());
    }

private:
    CGColor colour_;
};

TEST(Layer, RecursiveRenderingTranslatesSublayersAndClipsToMaskingParents) {
    const CGColor white = CGColor::rgb(1, 1, 1, 1), green = CGColor::rgb(0, 1, 0, 1), red = CGColor::rgb(1, 0, 0, 1);
    auto root = make<Box>(CGRectMake(0, 0, 100, 80), white);
    auto child = make<Box>(CGRectMake(10, 20, 30, 40), green);
    // Placed in the child's coordinates and deliberately wider than the room left there: it runs
    // from x = 25 to 45 in a child 30 wide.
    auto grandchild = make<Box>(CGRectMake(25, 5, 20, 10), red);
    child->addSublayer(grandchild);
    root->addSublayer(child);
    child->setMasksToBounds(true);

    auto context = CGContext::createRecording(CGSizeMake(100, 80));
    root->recursivelyRenderInContext(*context);
    std::vector<CGRect> fills;
    for (const CGDrawingRecord& r : *context->recordedCalls())
        if (r.op == "fillPath") fills.push_back(r.deviceBounds);
    // One fill per box, parents before their sublayers, so later boxes paint over earlier ones.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0], CGRectMake(0, 0, 100, 80));
    EXPECT_EQ(fills[1], CGRectMake(10, 20, 30, 40));
    // Offsets add up: (10 + 25, 20 + 5) = (35, 25). The record gives the whole 20-point width, up
    // to x = 55, although the clip ends at 40, so clipping has to be checked on pixels.
    EXPECT_EQ(fills[2], CGRectMake(35, 25, 20, 10));
    // The child masks to its bounds, which end at x = 40.
    EXPECT_EQ(context->pixelAt(37, 30), (RGBA8{255, 0, 0, 255}));
    // Within the grandchild's recorded width but past the child's edge, so the root's white still
    // shows.
    EXPECT_EQ(context->pixelAt(45, 30), (RGBA8{255, 255, 255, 255}));
}

TEST(Layer, PDFOfALayerIsOnePageOfItsSize) {
    auto layer = make<Box>(CGRectMake(0, 0, 300, 260), CGColor::rgb(0, 0, 1, 1));
    std::shared_ptr<Data> pdf = layer->dataForPDFRepresentationOfLayer();
    ASSERT_TRUE(pdf);
    ASSERT_GT(pdf->size(), 100u);
    auto path = std::filesystem::path(test::picturePath("layer.pdf"));
    test::writeFile(path, *pdf);
    // Deletes the file when the test returns, including the early return of a failed ASSERT below.
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove(path); }
    } remove{path};

    // Standard error is folded into the output, so a missing or failing pdfinfo explains itself in
    // the assertion message.
    std::string command = "pdfinfo '" + path.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string info;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) info += buffer;
    // Closed after the output has been read to its end; the result is the command's exit status,
    // zero on success.
    ASSERT_EQ(pclose(pipe), 0) << info;
    // The newline belongs to the match: without it, 10 or 12 pages would pass as 1.
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       300 x 260 pts"), std::string::npos) << info;
}

TEST(Layer, DescriptionNamesTheBounds) {
    auto layer = make<CHLayer>(CGRectMake(0, 0, 10, 20));
    // Uses the same formatter for the expected text, so the test does not depend on how numbers
    // are printed.
    EXPECT_NE(layer->description().find("bounds: " + CHStringFromRect(CGRectMake(0, 0, 10, 20))), std::string::npos);
}

} // namespace
} // namespace zd
