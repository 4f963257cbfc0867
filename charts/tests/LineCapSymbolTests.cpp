/*
 * Compares the outlines that CHLineCap and CHPlotSymbol build with exact points, and then their
 * drawing with the pixels it leaves. Outlines are centred on the origin, or have their tip there
 * for arrows, and are built on demand and cached; rendering places them at a point, with a
 * direction for caps and a scale for symbols. The helpers turn a path into a point list and a
 * bitmap into a count of inked pixels. The remaining cases cover when the caches are dropped and
 * what copies and archives keep.
 */
#include "charts/CHColor.h"
#include "charts/CHFill.h"
#include "charts/CHLineCap.h"
#include "charts/CHLineStyle.h"
#include "charts/CHPlotSymbol.h"
#include "charts/CHShadow.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGLayer.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

using Points = std::vector<CGPoint>;

// Curve segments and closing elements are skipped, so this suits straight-edged shapes; whether a
// shape is closed is checked apart, with closes().
Points pointsOf(const CGPath& path) {
    Points out;
    for (const auto& e : path.elements())
        if (e.type == CGPathElementType::MoveToPoint || e.type == CGPathElementType::AddLineToPoint)
            out.push_back(e.points[0]);
    return out;
}

int closes(const CGPath& path) {
    int n = 0;
    for (const auto& e : path.elements()) n += e.type == CGPathElementType::CloseSubpath;
    return n;
}

// Counts any pixel with some alpha, so one that is partly covered at an edge counts in full.
int inked(const CGContext& context) {
    int n = 0;
    for (size_t y = 0; y < context.pixelHeight(); ++y)
        for (size_t x = 0; x < context.pixelWidth(); ++x) n += context.pixelAt(x, y).a > 0;
    return n;
}

// Sizes are 10 × 8, so coordinates reach ±5 and ±4 for centred shapes, while arrows have their tip
// at the origin and their arms a half height below. Points are compared in drawing order, so the
// same shape begun at another corner fails.
TEST(LineCap, ShapesAsPointLists) {
    struct Case {
        Ref<CHLineCap> cap;
        Points points;
        int closed;
    } cases[] = {
        {CHLineCap::openArrowPlotLineCap(), {{-5, -4}, {0, 0}, {5, -4}}, 0},
        {CHLineCap::solidArrowPlotLineCap(), {{-5, -4}, {0, 0}, {5, -4}}, 1},
        {CHLineCap::sweptArrowPlotLineCap(), {{-5, -4}, {0, 0}, {5, -4}, {0, -3}}, 1},
        {CHLineCap::diamondPlotLineCap(), {{0, 4}, {5, 0}, {0, -4}, {-5, 0}}, 1},
        {CHLineCap::barPlotLineCap(), {{5, 0}, {-5, 0}}, 0},
        {CHLineCap::crossPlotLineCap(), {{-5, 4}, {5, -4}, {5, 4}, {-5, -4}}, 0},
        {CHLineCap::lineCap(), {}, 0},
    };
    for (const Case& c : cases) {
        c.cap->setSize(CGSizeMake(10, 8));
        EXPECT_EQ(pointsOf(c.cap->cachedLineCapPath()), c.points) << c.cap->lineCapType();
        // Tells the open arrow from the solid one, whose points are identical.
        EXPECT_EQ(closes(c.cap->cachedLineCapPath()), c.closed) << c.cap->lineCapType();
    }
    auto hexagon = CHLineCap::hexagonPlotLineCap();
    hexagon->setSize(CGSizeMake(10, 8));
    // The second corner lies 60° from the top, at sin 60° = 0.8660254 of the half width: about
    // 4.33.
    EXPECT_FLOAT_EQ(float(pointsOf(hexagon->cachedLineCapPath())[1].x), 0.8660254f * 5);
}

// The kinds both draw come out the same, to the bit, at a size that is
// not square, so that an axis's cap matches the plot's symbols.
TEST(LineCap, SharedKindsMatchThePlotSymbols) {
    struct Case {
        Ref<CHLineCap> cap;
        Ref<CHPlotSymbol> symbol;
    } cases[] = {
        {CHLineCap::rectanglePlotLineCap(), CHPlotSymbol::rectanglePlotSymbol()},
        {CHLineCap::ellipsePlotLineCap(), CHPlotSymbol::ellipsePlotSymbol()},
        {CHLineCap::diamondPlotLineCap(), CHPlotSymbol::diamondPlotSymbol()},
        {CHLineCap::pentagonPlotLineCap(), CHPlotSymbol::pentagonPlotSymbol()},
        {CHLineCap::hexagonPlotLineCap(), CHPlotSymbol::hexagonPlotSymbol()},
        {CHLineCap::crossPlotLineCap(), CHPlotSymbol::crossPlotSymbol()},
        {CHLineCap::barPlotLineCap(), CHPlotSymbol::dashPlotSymbol()},
        {CHLineCap::snowPlotLineCap(), CHPlotSymbol::snowPlotSymbol()},
    };
    // Different width and height, so swapped axes would show. The paths are compared exactly, with
    // no tolerance.
    for (const Case& c : cases) {
        c.cap->setSize(CGSizeMake(13, 7.5));
        c.symbol->setSize(CGSizeMake(13, 7.5));
        EXPECT_EQ(c.cap->cachedLineCapPath(), c.symbol->cachedSymbolPath()) << c.cap->lineCapType();
    }
    auto pentagon = CHPlotSymbol::pentagonPlotSymbol();
    pentagon->setSize(CGSizeMake(10, 10));
    Points points = pointsOf(pentagon->cachedSymbolPath());
    ASSERT_EQ(points.size(), 5u);
    // Corners are 72° apart, starting at the top, with a radius of 5: the second has x = 5 × sin
    // 72° and the third y = −5 × cos 36°.
    EXPECT_EQ(float(points[1].x), 0.95105654f * 5);
    EXPECT_EQ(float(points[2].y), -0.809017f * 5);
}

TEST(LineCap, CacheFollowsTheShapingProperties) {
    auto cap = CHLineCap::solidArrowPlotLineCap();
    // Called for its side effect of filling the cache.
    cap->cachedLineCapPath();
    // The same as the current size, so the cached outline remains valid and is kept.
    cap->setSize(CGSizeMake(5, 5));
    EXPECT_TRUE(cap->hasCachedLineCapPath());
    // The fill has no part in the outline's shape, so the path need not be rebuilt.
    cap->setFill(CHFill::fillWithColor(CHColor::redColor()));
    EXPECT_TRUE(cap->hasCachedLineCapPath());
    cap->setSize(CGSizeMake(6, 5));
    EXPECT_FALSE(cap->hasCachedLineCapPath());
}

TEST(LineCap, RenderingFacesTheDirection) {
    auto cap = CHLineCap::solidArrowPlotLineCap();
    cap->setSize(CGSizeMake(10, 10));
    // Without a line style nothing but the fill leaves ink, so a stroke cannot spill past the tip
    // and blur the result.
    cap->setLineStyle(nullptr);
    cap->setFill(CHFill::fillWithColor(CHColor::redColor()));
    // Tip at (20, 20) pointing along +x: the arms lie to its left.
    auto right = CGContext::createBitmap(40, 40);
    cap->renderAsVectorInContext(*right, CGPointMake(20, 20), CGPointMake(1, 0));
    // The arrow covers x = 15 to 20, narrowing towards the tip; x = 17 is inside it and x = 23
    // lies beyond the tip.
    EXPECT_GT(right->pixelAt(17, 20).a, 0);
    EXPECT_EQ(right->pixelAt(23, 20).a, 0);
    // Pointing up (+y, towards the top of the y-up bitmap).
    auto up = CGContext::createBitmap(40, 40);
    cap->renderAsVectorInContext(*up, CGPointMake(20, 20), CGPointMake(0, 1));
    // pixelAt() counts rows from the top: in a bitmap 40 high, row 22 covers y = 17 to 18, and row
    // 17 covers y = 22 to 23.
    EXPECT_GT(up->pixelAt(20, 22).a, 0);   // below the tip
    EXPECT_EQ(up->pixelAt(20, 17).a, 0);   // above it

    auto none = CHLineCap::lineCap();
    none->setFill(CHFill::fillWithColor(CHColor::redColor()));
    auto blank = CGContext::createBitmap(40, 40);
    none->renderAsVectorInContext(*blank, CGPointMake(20, 20), CGPointMake(0, 1));
    EXPECT_EQ(inked(*blank), 0);

    // An open arrow is never filled.
    auto open = CHLineCap::openArrowPlotLineCap();
    open->setSize(CGSizeMake(20, 20));
    // With the stroke gone and the fill ignored for this kind, nothing is left to paint.
    open->setLineStyle(nullptr);
    open->setFill(CHFill::fillWithColor(CHColor::redColor()));
    auto openContext = CGContext::createBitmap(40, 40);
    open->renderAsVectorInContext(*openContext, CGPointMake(20, 20), CGPointMake(0, 1));
    EXPECT_EQ(inked(*openContext), 0);
}

TEST(LineCap, DegenerateCustomOutlinesDrawNothing) {
    CGPath line;
    line.moveToPoint(0, 0);
    line.addLineToPoint(10, 0);  // no height: cannot be scaled into a size
    auto cap = CHLineCap::customLineCapWithPath(line);
    cap->setFill(CHFill::fillWithColor(CHColor::redColor()));
    // Scaling to the size would divide by the outline's height of zero, so the result is an empty
    // path instead.
    EXPECT_TRUE(cap->cachedLineCapPath().isEmpty());
    auto context = CGContext::createBitmap(40, 40);
    cap->renderAsVectorInContext(*context, CGPointMake(20, 20), CGPointMake(0, 1));
    EXPECT_EQ(inked(*context), 0);

    CGPath box;
    box.addRect(CGRectMake(0, 0, 10, 20));
    auto symbol = CHPlotSymbol::customPlotSymbolWithPath(box);
    // Each axis is scaled by itself: 10 becomes 5 and 20 becomes 5, centred on the origin, so the
    // outline's proportions are not kept.
    EXPECT_EQ(symbol->cachedSymbolPath().boundingBox(), CGRectMake(-2.5, -2.5, 5, 5));
    auto copy = cast<CHLineCap>(CHLineCap::customLineCapWithPath(box)->copy());
    EXPECT_EQ(copy->customLineCapPath(), box);

    // The same flat outline for a symbol, which has its own drawing call but must also leave the
    // bitmap blank.
    auto flat = CHPlotSymbol::customPlotSymbolWithPath(line);
    flat->setFill(CHFill::fillWithColor(CHColor::redColor()));
    auto symbolContext = CGContext::createBitmap(40, 40);
    flat->renderAsVectorInContext(*symbolContext, CGPointMake(20, 20), 1);
    EXPECT_EQ(inked(*symbolContext), 0);

    // Without any outline the custom symbol fills its whole size.
    auto bare = make<CHPlotSymbol>();
    bare->setSymbolType(CHPlotSymbolKindCustom);
    bare->setLineStyle(nullptr);
    bare->setFill(CHFill::fillWithColor(CHColor::redColor()));
    auto bareContext = CGContext::createBitmap(20, 20);
    // Centred on 10.5, the 5 × 5 square runs from 8 to 13, exactly on pixel edges, which gives 25.
    // Around 10 it would touch 6 × 6 pixels, and the count would be 36.
    bare->renderAsVectorInContext(*bareContext, CGPointMake(10.5, 10.5), 1);
    EXPECT_EQ(inked(*bareContext), 25);
}

TEST(PlotSymbol, ShapesAsPointLists) {
    // Symbols start out 5 × 5, which is where the 2.5s below come from.
    EXPECT_EQ(CHPlotSymbol::rectanglePlotSymbol()->cachedSymbolPath().boundingBox(), CGRectMake(-2.5, -2.5, 5, 5));
    struct Case {
        Ref<CHPlotSymbol> symbol;
        Points points;
    } cases[] = {
        {CHPlotSymbol::diamondPlotSymbol(), {{0, 2.5}, {2.5, 0}, {0, -2.5}, {-2.5, 0}}},
        {CHPlotSymbol::plusPlotSymbol(), {{0, 2.5}, {0, -2.5}, {-2.5, 0}, {2.5, 0}}},
        {CHPlotSymbol::dashPlotSymbol(), {{2.5, 0}, {-2.5, 0}}},
        {CHPlotSymbol::plotSymbol(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(pointsOf(c.symbol->cachedSymbolPath()), c.points) << c.symbol->symbolType();
    Points star = pointsOf(CHPlotSymbol::starPlotSymbol()->cachedSymbolPath());
    ASSERT_EQ(star.size(), 10u);
    // A star alternates outer and inner points, so the sixth is the inner one straight below the
    // centre, at 0.381966 of the 2.5 radius: about −0.955.
    EXPECT_FLOAT_EQ(float(star[5].y), -0.3819660f * 2.5f);
    EXPECT_EQ(pointsOf(CHPlotSymbol::trianglePlotSymbol()->cachedSymbolPath()).size(), 3u);
}

TEST(PlotSymbol, FastDrawingImageSizeAndAlignment) {
    auto context = CGContext::createBitmap(40, 40);
    auto symbol = CHPlotSymbol::rectanglePlotSymbol();
    // The image is larger than the 5-point symbol: 5 + 1 point + 2 device pixels = 8 at scale 1.
    // It is centred on the given point: 20 − 8 / 2 = 16.
    CGRect at1 = symbol->fastDrawingRect(*context, CGPointMake(20, 20), 1, false);
    EXPECT_EQ(at1, CGRectMake(16, 16, 8, 8));
    EXPECT_EQ(symbol->cachedLayer()->size(), CGSizeMake(8, 8));

    // A new symbol, so no layer from the drawing at scale 1 is around to be reused.
    auto sharp = CHPlotSymbol::rectanglePlotSymbol();
    CGRect at2 = sharp->fastDrawingRect(*context, CGPointMake(20, 20), 2, false);
    // The layer is measured in device pixels: (5 + 1) × 2 + 2 = 14. The returned rectangle is in
    // points, so it is half that, 7.
    EXPECT_EQ(sharp->cachedLayer()->size(), CGSizeMake(14, 14));
    EXPECT_EQ(at2, CGRectMake(16.5, 16.5, 7, 7));
    // Alignment moves the image's corner and not its centre: 13.8 − 3.5 = 10.3 is the value that
    // gets rounded.
    CGRect aligned = sharp->fastDrawingRect(*context, CGPointMake(13.8, 20), 2, true);
    EXPECT_DOUBLE_EQ(aligned.origin.x, 10.5);  // 10.3 → nearest(20.6) ÷ 2

    // Changing the fill keeps the caches; changing the size drops both.
    sharp->setFill(CHFill::fillWithColor(CHColor::blueColor()));
    EXPECT_TRUE(sharp->cachedLayer());
    // The size shapes both the outline and the image made from it, so neither can be kept.
    sharp->setSize(CGSizeMake(6, 6));
    EXPECT_FALSE(sharp->cachedLayer());
    EXPECT_FALSE(sharp->hasCachedSymbolPath());
}

TEST(PlotSymbol, CopiesAndArchives) {
    auto symbol = CHPlotSymbol::starPlotSymbol();
    auto shadow = CHMutableShadow::shadow();
    shadow->setShadowBlurRadius(2);
    shadow->setShadowColor(CHColor::blackColor());
    symbol->setShadow(shadow);
    symbol->setFill(CHFill::fillWithColor(CHColor::greenColor()));
    // Fills the original's path cache, so that finding none in the copy shows the cache is not
    // copied.
    symbol->cachedSymbolPath();
    auto copy = symbol->copy();
    // Compared by value, which holds whether or not the copy shares the shadow object.
    EXPECT_TRUE(copy->shadow()->isEqual(shadow.get()));
    EXPECT_FALSE(copy->hasCachedSymbolPath());
    EXPECT_FALSE(copy->cachedLayer());

    std::string error;
    auto decoded = cast<CHPlotSymbol>(
        NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(symbol), &error));
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->symbolType(), CHPlotSymbolKindStar);
    EXPECT_TRUE(decoded->shadow()->isEqual(shadow.get()));
    // The decoded symbol's outline must match the original's point for point, which covers its
    // size as well as its type.
    EXPECT_EQ(decoded->cachedSymbolPath(), symbol->cachedSymbolPath());

    auto cap = CHLineCap::snowPlotLineCap();
    cap->setUsesEvenOddClipRule(true);
    auto decodedCap = cast<CHLineCap>(
        NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(cap), &error));
    ASSERT_TRUE(decodedCap) << error;
    EXPECT_EQ(decodedCap->lineCapType(), CHLineCapTypeSnow);
    EXPECT_TRUE(decodedCap->usesEvenOddClipRule());
    EXPECT_TRUE(decodedCap->lineStyle()->isEqual(cap->lineStyle().get()));
}

} // namespace
} // namespace zd
