/*
 * Checks how text layers size themselves and how bordered layers build their border, masking and
 * fill geometry. Text sizes come from a measurer that the tests replace with known numbers, so the
 * expected bounds can be worked out by hand. What a layer draws is seen by rendering it into a
 * recording context and picking out the calls of one kind, or by reading single pixels. The
 * measurer is shared by the text layers, so a test that sets one has to take it away again.
 */
#include "charts/CHBorderedLayer.h"
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHLineStyle.h"
#include "charts/CHShadow.h"
#include "charts/CHTextLayer.h"
#include "charts/CHTextStyle.h"
#include "charts/CHUtilities.h"
#include "charts/tests/ChartTestSupport.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using test::FixedMeasure;

// Copies the matching calls in the order they were made, so a test can check both how many there
// are and where each one landed.
std::vector<CGDrawingRecord> calls(const Ref<CGContext>& context, const std::string& op) {
    std::vector<CGDrawingRecord> found;
    for (const CGDrawingRecord& r : *context->recordedCalls())
        if (r.op == op) found.push_back(r);
    return found;
}

Ref<CHShadow> shadow(CGSize offset, CGFloat blur) {
    auto s = CHMutableShadow::shadow();
    s->setShadowOffset(offset);
    s->setShadowBlurRadius(blur);
    s->setShadowColor(CHColor::blackColor());
    return s;
}

// The measured size is rounded up to whole points and gets a margin of 1 on each side. A shadow
// then adds its offset, taken without sign, plus its blur on both sides: 43 + 2 × (2 + 1) = 49
// wide and 17 + 2 × (3 + 1) = 25 high.
TEST(TextLayer, SizeIsTheMeasurePlusAMarginAndTheShadowsReach) {
    FixedMeasure measure;
    auto layer = make<CHTextLayer>("Votes");
    EXPECT_EQ(layer->bounds().size, CGSizeMake(43, 17));

    layer->setShadow(shadow({2, -3}, 1));
    EXPECT_EQ(layer->bounds().size, CGSizeMake(49, 25));

    // The text is set inside the bounds less |dx| + b + 1 and |dy| + b + 1.
    auto context = CGContext::createRecording(CGSizeMake(60, 30));
    layer->renderAsVectorInContext(*context);
    auto texts = calls(context, "showText");
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(texts.empty());
    for (const CGDrawingRecord& t : texts) {
        // The inset is 2 + 1 + 1 = 4 points, so text may run from x = 4 to x = 45. The small
        // tolerance absorbs rounding in the glyph positions.
        EXPECT_GE(t.deviceBounds.origin.x, 4 - 1e-9);
        EXPECT_LE(CGRectGetMaxX(t.deviceBounds), 49 - 4 + 1e-9);
    }

    auto empty = make<CHTextLayer>(std::nullopt);
    empty->setBounds(CGRectMake(0, 0, 7, 8));
    // Setting a style normally makes the layer measure itself again. With no text there is nothing
    // to measure, and the bounds given by hand must survive.
    empty->setTextStyle(CHTextStyle::textStyle());
    EXPECT_EQ(empty->bounds().size, CGSizeMake(7, 8)) << "without text the bounds stay";
    EXPECT_EQ(empty->sizeThatFits(), CGSizeZero);
}

TEST(TextLayer, ResizesWhenTextStyleOrShadowChange) {
    CGSize size{40.2, 14.6};
    // The measurer holds size by reference, so each later assignment to size changes the next
    // measurement. The layer's bounds therefore reveal whether it measured again: 40.2 × 14.6
    // rounds up to 41 × 15 and becomes 43 × 17 with the margins.
    CHTextLayer::setMeasurer([&size](std::string_view, const CHTextStyle&) { return size; });
    auto layer = make<CHTextLayer>("a");
    EXPECT_EQ(layer->bounds().size, CGSizeMake(43, 17));
    size = {10, 10};
    layer->setText(std::string("b"));
    EXPECT_EQ(layer->bounds().size, CGSizeMake(12, 12));
    size = {20, 10};
    // Had the layer measured here, its width would be 20 + 2 = 22. It stays at 12 until the style
    // reports a change.
    layer->setText(std::string("b"));
    EXPECT_EQ(layer->bounds().size, CGSizeMake(12, 12)) << "the same text is not measured again";
    layer->textStyleDidChange();
    EXPECT_EQ(layer->bounds().size, CGSizeMake(22, 12));
    size = {30, 10};
    layer->setTextStyle(CHTextStyle::textStyle());
    EXPECT_EQ(layer->bounds().size, CGSizeMake(32, 12));
    // The measurer outlives this test while size does not, so it has to be removed before the
    // function returns. The checks above are EXPECTs, which let the test run on to this line even
    // when one fails.
    CHTextLayer::setMeasurer({});
}

TEST(TextLayer, MeasuresWithTheFontWhenNoMeasurerIsSet) {
    auto layer = make<CHTextLayer>("Results");
    // The real width depends on the font, so only a loose lower limit is checked. The 2 is the
    // margin of 1 on both sides.
    EXPECT_GT(layer->bounds().size.width, 2 + 10);
    EXPECT_GT(layer->bounds().size.height, 2 + 5);
    EXPECT_EQ(layer->bounds().size.width, std::ceil(layer->bounds().size.width)) << "whole points";
}

// Both layers get something to draw, text with a shadow and a box with fill and border, so an
// empty recording can only come from the hidden flag.
TEST(ChartLayers, HiddenTextAndBorderedLayersDrawNothing) {
    FixedMeasure measure;
    auto text = make<CHTextLayer>("x");
    text->setShadow(shadow({1, 1}, 1));
    auto bordered = make<CHBorderedLayer>(CGRectMake(0, 0, 50, 50));
    bordered->setFill(CHFill::fillWithColor(CHColor::redColor()));
    bordered->setBorderLineStyle(CHLineStyle::lineStyle());
    for (const Ref<CHLayer>& layer : std::vector<Ref<CHLayer>>{text, bordered}) {
        layer->setHidden(true);
        auto context = CGContext::createRecording(CGSizeMake(60, 60));
        layer->renderAsVectorInContext(*context);
        EXPECT_TRUE(context->recordedCalls()->empty());
    }
}

TEST(BorderedLayer, StrokeAndMaskingPathsWithRoundedCorners) {
    auto layer = make<CHBorderedLayer>(CGRectMake(0, 0, 100, 40));
    auto style = CHMutableLineStyle::lineStyle();
    style->setLineWidth(2);
    layer->setBorderLineStyle(style);
    // The radius is more than the layer can hold. It is cut to half the shorter side, 40 / 2 = 20,
    // which is the radius the masking path shows.
    layer->setCornerRadius(30);

    auto context = CGContext::createRecording(CGSizeMake(100, 40));
    layer->renderAsVectorInContext(*context);
    auto strokes = calls(context, "strokePath");
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].lineWidth, 2);
    // The stroke is centred on its path, so the path is moved in by half the line width. With a
    // width of 2 that is 1 point per side, and the border stays inside the bounds.
    EXPECT_EQ(strokes[0].deviceBounds, CGRectMake(1, 1, 98, 38));

    layer->setMasksToBounds(true);
    ASSERT_TRUE(layer->maskingPath());
    EXPECT_EQ(*layer->maskingPath(), CreateRoundedRectPath(CGRectMake(0, 0, 100, 40), 20));
    ASSERT_TRUE(layer->sublayerMaskingPath());
    // Sublayers are clipped at the inner edge of the border, a full line width of 2 inside the
    // bounds. The radius shrinks by the same amount, 20 - 2 = 18, which keeps the two curves
    // parallel.
    EXPECT_EQ(*layer->sublayerMaskingPath(), CreateRoundedRectPath(CGRectMake(2, 2, 96, 36), 18));

    // A style of the same width keeps the cached paths; another width drops them.
    auto same = CHMutableLineStyle::lineStyle();
    same->setLineWidth(2);
    same->setLineColor(CHColor::redColor());
    layer->setBorderLineStyle(same);
    EXPECT_TRUE(layer->outerBorderPath());
    EXPECT_TRUE(layer->innerBorderPath());
    auto wider = CHMutableLineStyle::lineStyle();
    wider->setLineWidth(4);
    layer->setBorderLineStyle(wider);
    // These getters hand out what is cached and build nothing, so an empty result shows that the
    // new width dropped the path.
    EXPECT_FALSE(layer->outerBorderPath());
    EXPECT_FALSE(layer->innerBorderPath());
}

// Without a corner radius both masks have to be plain rectangles. isRect confirms that and also
// hands back the rectangle, here inset by the line width of 2 for sublayers.
TEST(BorderedLayer, SquareCornersGiveRectangles) {
    auto layer = make<CHBorderedLayer>(CGRectMake(0, 0, 100, 40));
    auto style = CHMutableLineStyle::lineStyle();
    style->setLineWidth(2);
    layer->setBorderLineStyle(style);
    layer->setMasksToBounds(true);
    CGRect rect{};
    ASSERT_TRUE(layer->maskingPath()->isRect(&rect));
    EXPECT_EQ(rect, CGRectMake(0, 0, 100, 40));
    ASSERT_TRUE(layer->sublayerMaskingPath()->isRect(&rect));
    EXPECT_EQ(rect, CGRectMake(2, 2, 96, 36));

    auto context = CGContext::createRecording(CGSizeMake(100, 40));
    layer->renderAsVectorInContext(*context);
    auto strokes = calls(context, "strokePath");
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].deviceBounds, CGRectMake(1, 1, 98, 38));
}

TEST(BorderedLayer, MarginsWidenByHalfTheLineWidth) {
    auto layer = make<CHBorderedLayer>(CGRectMake(0, 0, 100, 80));
    auto style = CHMutableLineStyle::lineStyle();
    style->setLineWidth(4);
    layer->setBorderLineStyle(style);
    for (auto set : {&CHLayer::setPaddingLeft, &CHLayer::setPaddingTop, &CHLayer::setPaddingRight, &CHLayer::setPaddingBottom})
        ((*layer).*set)(10);
    auto sublayer = make<CHLayer>();
    layer->addSublayer(sublayer);
    layer->layoutIfNeeded();
    // Each padding of 10 grows by half the line width of 4 to 12, which leaves 100 - 24 = 76 by 80
    // - 24 = 56 for the sublayer.
    EXPECT_EQ(sublayer->frame(), CGRectMake(12, 12, 76, 56));
}

TEST(BorderedLayer, FillWithoutBorderCoversTheRoundedBounds) {
    auto layer = make<CHBorderedLayer>(CGRectMake(0, 0, 40, 30));
    layer->setFill(CHFill::fillWithColor(CHColor::redColor()));
    layer->setCornerRadius(10);
    auto context = CGContext::createRecording(CGSizeMake(40, 30));
    layer->renderAsVectorInContext(*context);
    EXPECT_TRUE(calls(context, "strokePath").empty());
    auto fills = calls(context, "fillPath");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].deviceBounds, CGRectMake(0, 0, 40, 30));
    // The recorded bounds look the same for a square and a rounded fill, so two pixels tell them
    // apart: the middle is red and the corner, outside the curve of radius 10, stays clear.
    EXPECT_EQ(context->pixelAt(20, 15), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(context->pixelAt(0, 0).a, 0) << "the corner is rounded off";
    EXPECT_FALSE(layer->masksToBounds()) << "the fill leaves the flag as it was";
}

} // namespace
} // namespace zd
