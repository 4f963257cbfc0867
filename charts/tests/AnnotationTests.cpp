/*
 * Checks where annotations place their content layer and how hosts take and release it. The layer
 * cases compare the content's position with an anchor on a rectangle, including one in another
 * layer's coordinates. The host case moves one content layer between two hosts and then removes
 * it. The plot-space case ties content to a data point and changes the x range under it. Placement
 * is read straight after an annotation is added or a range is set, with no layout call in between.
 */
#include "charts/CHAnnotationHostLayer.h"
#include "charts/CHConstraints.h"
#include "charts/CHExceptions.h"
#include "charts/CHLayerAnnotation.h"
#include "charts/CHPlotArea.h"
#include "charts/CHPlotAreaFrame.h"
#include "charts/CHPlotRange.h"
#include "charts/CHPlotSpaceAnnotation.h"
#include "charts/CHUtilities.h"
#include "charts/CHXYGraph.h"
#include "charts/CHXYPlotSpace.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// The spot where the content's anchor point lands: its position.
CGPoint placed(const CHLayer& content) { return content.position(); }

struct AnchorCase {
    CHAnchorPosition anchor;
    CGPoint expected;
};

// Expected points are the anchor's spot on the 100 × 50 bounds plus the displacement (-2, 3): top
// right is (100, 50), giving (98, 53), and the centre (50, 25) gives (48, 28).
TEST(LayerAnnotation, EachAnchorWithDisplacement) {
    // Host and anchor are one layer of bounds 100 × 50; the content is 10 × 10
    // so that its centre falls on whole points.
    const AnchorCase cases[] = {
        {CHAnchorPosition::BottomLeft, {-2, 3}},  {CHAnchorPosition::Bottom, {48, 3}},
        {CHAnchorPosition::BottomRight, {98, 3}}, {CHAnchorPosition::Left, {-2, 28}},
        {CHAnchorPosition::Right, {98, 28}},      {CHAnchorPosition::TopLeft, {-2, 53}},
        {CHAnchorPosition::Top, {48, 53}},        {CHAnchorPosition::TopRight, {98, 53}},
        {CHAnchorPosition::Center, {48, 28}},
    };
    for (const AnchorCase& c : cases) {
        // A new host for each case keeps earlier annotations out of the result.
        auto host = make<CHAnnotationHostLayer>(CGRectMake(0, 0, 100, 50));
        auto annotation = make<CHLayerAnnotation>(host);
        auto content = make<CHLayer>(CGRectMake(0, 0, 10, 10));
        annotation->setContentLayer(content);
        annotation->setRectAnchor(c.anchor);
        annotation->setDisplacement(CGPointMake(-2, 3));
        host->addAnnotation(annotation);
        EXPECT_EQ(placed(*content), c.expected) << int(c.anchor);
        EXPECT_EQ(content->superlayer(), host.get());
    }
}

TEST(LayerAnnotation, DefaultsAndUnknownAnchor) {
    auto anchor = make<CHLayer>(CGRectMake(0, 0, 100, 50));
    auto annotation = make<CHLayerAnnotation>(anchor);
    EXPECT_EQ(annotation->contentAnchorPoint(), CGPointMake(0.5, 0.5));
    EXPECT_EQ(annotation->displacement(), CGPointZero);
    EXPECT_EQ(annotation->rotation(), 0);
    EXPECT_EQ(annotation->rectAnchor(), CHAnchorPosition::Top);
    // Fatal on failure, because the next lines dereference both constraints.
    ASSERT_TRUE(annotation->xConstraints() && annotation->yConstraints());
    EXPECT_TRUE(annotation->xConstraints()->isEqualToConstraint(CHConstraints::constraintWithRelativeOffset(0.5).get()));
    EXPECT_TRUE(annotation->yConstraints()->isEqualToConstraint(CHConstraints::constraintWithUpperOffset(0).get()));

    // A value outside the nine anchors must clear the constraints made for the earlier anchor, not
    // leave them standing.
    annotation->setRectAnchor(CHAnchorPosition(12));
    EXPECT_FALSE(annotation->xConstraints());
    EXPECT_FALSE(annotation->yConstraints());

    try {
        CHLayerAnnotation missing(nullptr);
        FAIL() << "an anchor layer is required";
    } catch (const CHException& e) {
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: newAnchorLayer");
    }
}

TEST(LayerAnnotation, AnchorInAnotherLayerIsConvertedAndRotationApplies) {
    auto host = make<CHAnnotationHostLayer>(CGRectMake(0, 0, 200, 200));
    auto anchor = make<CHLayer>(CGRectMake(20, 30, 100, 50));
    // The anchor has to be in the host's layer tree for its coordinates to convert to the host's.
    host->addSublayer(anchor);
    auto annotation = make<CHLayerAnnotation>(anchor);
    auto content = make<CHLayer>(CGRectMake(0, 0, 10, 10));
    annotation->setContentLayer(content);
    annotation->setRectAnchor(CHAnchorPosition::TopRight);
    annotation->setRotation(1.5);
    host->addAnnotation(annotation);
    // The anchor's top right corner is (100, 50) in its own bounds; its origin (20, 30) in the
    // host makes that (120, 80). The displacement is still zero.
    EXPECT_EQ(placed(*content), CGPointMake(120, 80));
    EXPECT_EQ(content->transform(), CATransform3DMakeRotation(1.5, 0, 0, 1));
}

TEST(AnnotationHost, HostsKeepContentOutOfLayoutAndRemoveIt) {
    auto host = make<CHAnnotationHostLayer>(CGRectMake(0, 0, 100, 50));
    auto other = make<CHAnnotationHostLayer>(CGRectMake(0, 0, 100, 50));
    auto content = make<CHLayer>(CGRectMake(0, 0, 10, 10));
    auto first = make<CHLayerAnnotation>(host), second = make<CHLayerAnnotation>(other);
    first->setContentLayer(content);
    host->addAnnotation(first);
    // Both annotations now refer to the same content layer, so adding the second must take it away
    // from the first host.
    second->setContentLayer(content);
    other->addAnnotation(second);
    EXPECT_EQ(content->superlayer(), other.get()) << "the last host shows it";

    auto filler = make<CHLayer>();
    // An ordinary sublayer is laid out to fill the host inside its padding: 100 - 5 leaves a width
    // of 95. The content layer beside it must keep its 10 × 10 size.
    other->addSublayer(filler);
    other->setPaddingLeft(5);
    other->layoutIfNeeded();
    EXPECT_EQ(filler->frame(), CGRectMake(5, 0, 95, 50));
    EXPECT_EQ(content->bounds().size, CGSizeMake(10, 10)) << "annotation content is not laid out";

    // Built on a host layer but never added to one, so its host is null and the message must say
    // so.
    auto stranger = make<CHLayerAnnotation>(host);
    try {
        other->removeAnnotation(stranger);
        FAIL() << "removing a foreign annotation raises";
    } catch (const CHException& e) {
        EXPECT_EQ(e.name(), "CHException");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the text after it varies.
        EXPECT_EQ(e.reason().rfind("Tried to remove CHAnnotation from <", 0), 0u) << e.reason();
        EXPECT_NE(e.reason().find(". Host layer was (null)."), std::string::npos) << e.reason();
    }
    // The refused removal must leave the list as it was, with the second annotation still in it.
    EXPECT_EQ(other->annotations().size(), 1u);

    other->removeAllAnnotations();
    EXPECT_TRUE(other->annotations().empty());
    EXPECT_EQ(content->superlayer(), nullptr);
    // Removal also clears the annotation's link back to its host, not just the host's list.
    EXPECT_FALSE(second->annotationHostLayer());
}

TEST(PlotSpaceAnnotation, SitsOnItsDataPointAndFollowsTheRange) {
    auto graph = CHXYGraph::graphWithFrame(CGRectMake(0, 0, 300, 260));
    graph->setAxisSet(nullptr);
    graph->layoutIfNeeded();
    Ref<CHPlotArea> area = graph->plotAreaFrame()->plotArea();
    // The 300 × 260 graph loses 20 points on each side; the positions below depend on this size.
    ASSERT_EQ(area->bounds().size, CGSizeMake(260, 220));

    auto space = cast<CHXYPlotSpace>(graph->defaultPlotSpace());
    auto annotation = make<CHPlotSpaceAnnotation>(space, std::vector<NSDecimal>{CHDecimalFromDouble(0.5), CHDecimalFromDouble(0.5)});
    auto content = make<CHLayer>(CGRectMake(0, 0, 10, 10));
    annotation->setContentLayer(content);
    graph->addAnnotation(annotation);
    // The middle of the plot area (130, 110), which sits at (20, 20) in the graph.
    EXPECT_EQ(placed(*content), CGPointMake(150, 130));

    // The range now starts at 0 with length 2, so 0.5 lies at a quarter of 260, which is 65, plus
    // the offset of 20. The y range is untouched, so y stays at 130.
    space->setXRange(make<CHPlotRange>(CHDecimalFromInteger(0), CHDecimalFromInteger(2)));
    EXPECT_EQ(placed(*content), CGPointMake(85, 130)) << "a quarter of the way across now";

    // Moved by hand so that a repeated placement would show: the content would jump back to (85,
    // 130).
    content->setPosition(CGPointZero);
    annotation->setAnchorPlotPoint({CHDecimalFromDouble(0.5), CHDecimalFromDouble(0.5)});
    EXPECT_EQ(placed(*content), CGPointZero) << "an equal point does not place the content again";

    // The plot space is required, and a null one raises from the constructor.
    EXPECT_THROW(CHPlotSpaceAnnotation(nullptr, {}), CHException);
}

} // namespace
} // namespace zd
