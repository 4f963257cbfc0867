/*
 * These tests check where LTTextStyle puts text, how large it measures it and that it draws what
 * its delegate supplies, then check the frames and total sizes the flow and grid layouts produce.
 * Expected text sizes come from sizeWithFont and the font's own line height at run time, so the
 * checks hold whatever metrics the font has. Layout expectations are plain numbers worked out from
 * padding, spacing and view sizes. The layout test hands the same three views from one layout to
 * the next, so its steps depend on their order.
 */
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTLayout.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/LTTextStyle.h"
#include "lattice/style/tests/Canvas.h"

#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zd;
using namespace zd::test;

namespace {

// Stands in for the object that owns a style. While text is unset the delegate answers nullopt,
// which is the no-text case the drawing test begins with.
struct Owner : Object, LTStyleDelegate {
    std::optional<std::string> text;
    std::optional<std::string> textForLayerWithStyle(LTStyle&) override { return text; }
};

} // namespace

TEST(TextStyle, PlacesTextByItsAlignments) {
    const Ref<UIFont> font = UIFont::systemFontOfSize(14);
    const std::string text = "Hello";
    const CGSize t = sizeWithFont(text, font);
    struct Case {
        int horizontal, vertical;
        CGRect expected;
    };
    // The area is 100 by 40. Horizontal 1 centres and 2 goes right; vertical 0 centres, 1 is the
    // top and 2 the bottom. Only centred offsets are rounded: text 33 wide would start at round(50
    // - 16.5) = 34, while right and bottom offsets keep their fractions.
    const Case cases[] = {
        {1, 0, CGRectMake(std::round(50 - t.width / 2), std::round(20 - t.height / 2), t.width, t.height)},
        {2, 2, CGRectMake(100 - t.width, 40 - t.height, t.width, t.height)},
        {0, 1, CGRectMake(0, 0, 100, 40)}, // the whole area, unmeasured
        {0, 2, CGRectMake(0, 40 - t.height, t.width, t.height)},
    };
    for (const Case& c : cases) {
        auto style = LTTextStyle::styleWithFont(font, nullptr, 0, nullptr, CGSizeZero, c.horizontal, c.vertical, 4, 1, nullptr);
        EXPECT_EQ(style->rectForText(text, CGSizeMake(100, 40), font), c.expected) << c.horizontal << "/" << c.vertical;
    }
}

TEST(TextStyle, LineLimitCutsTheMeasuredHeight) {
    const Ref<UIFont> font = UIFont::systemFontOfSize(14);
    const std::string text = "one\ntwo\nthree\nfour\nfive";
    auto style = LTTextStyle::styleWithFont(font, nullptr, 0, nullptr, CGSizeZero, 0, 1, 0, 2, nullptr);
    // The text has five lines but the limit passed above is 2, so exactly two line heights are
    // expected. The height of 0 in the given size must not clip the result.
    EXPECT_DOUBLE_EQ(style->sizeOfText(text, font, CGSizeMake(200, 0)).height, 2 * ltLineHeight(*font));
    // Zero lifts the limit, so all five lines count and the height must exceed four.
    style->setNumberOfLines(0);
    EXPECT_GT(style->sizeOfText(text, font, CGSizeMake(200, 0)).height, 4 * font->lineHeight());
}

TEST(TextStyle, DrawsAndMeasuresTheOwnersText) {
    auto owner = make<Owner>();
    auto style = LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(20), UIColor::blackColor(), nullptr);
    Canvas canvas(120, 40);
    auto context = make<LTStyleContext>();
    context->setDelegate(owner);
    context->setFrame(CGRectMake(0, 0, 120, 40));
    context->setContentFrame(CGRectMake(0, 0, 120, 40));

    // No text: nothing drawn, nothing measured.
    style->draw(*context);
    EXPECT_FALSE(context->didDrawContent());
    EXPECT_EQ(style->addToSize(CGSizeMake(1, 2), *context), CGSizeMake(1, 2));

    owner->text = "WWWW";
    style->draw(*context);
    EXPECT_TRUE(context->didDrawContent());
    // Drawing narrows the content frame to the text, so it is read back after draw().
    const CGRect drawn = context->contentFrame();
    EXPECT_GT(drawn.size.width, 20);
    int dark = 0;
    // Row 20 is the middle of the 40 high canvas, where the strokes of the W's cross it.
    for (int x = 0; x < 120; ++x) dark += canvas.at(x, 20).r < 128;
    EXPECT_GT(dark, 8);

    // A context with no frame is enough for measuring, since the size comes from the text and font
    // alone.
    LTStyleContext measuring;
    measuring.setDelegate(owner);
    const CGSize measured = style->addToSize(CGSizeZero, measuring);
    EXPECT_EQ(measured, sizeWithFont("WWWW", UIFont::boldSystemFontOfSize(20)));
}

TEST(Layouts, FlowWrapsRowsAndGridMakesEqualColumns) {
    auto container = make<UIView>(CGRectMake(0, 0, 100, 200));
    LTFlowLayout flow;
    EXPECT_EQ(flow.layoutSubviews({}, *container), CGSizeMake(0, 0));
    flow.setPadding(5);
    flow.setSpacing(4);
    // With no views, the padding still counts: once in the width and twice in the height.
    EXPECT_EQ(flow.layoutSubviews({}, *container), CGSizeMake(5, 10));
    std::vector<Ref<UIView>> views;
    for (int i = 0; i < 3; ++i) views.push_back(make<UIView>(CGRectMake(0, 0, 40, 20)));
    // The second view starts at 5 + 40 + 4 = 49 and ends at 89. A third would start at 93 and end
    // at 133, past the container, so it wraps to x 5 and y 5 + 20 + 4 = 29. The reported width
    // keeps the spacing after the second view: 93 + 5.
    const CGSize flowSize = flow.layoutSubviews(views, *container);
    EXPECT_EQ(views[0]->frame(), CGRectMake(5, 5, 40, 20));
    EXPECT_EQ(views[1]->frame(), CGRectMake(49, 5, 40, 20));
    EXPECT_EQ(views[2]->frame(), CGRectMake(5, 29, 40, 20));
    EXPECT_EQ(flowSize, CGSizeMake(93 + 5, 29 + 20 + 5));

    auto wide = make<UIView>(CGRectMake(0, 0, 210, 200));
    LTGridLayout grid;
    grid.setPadding(10);
    grid.setSpacing(5);
    grid.setColumnCount(2);
    // Each column is (210 - 2 * 10) / 2 = 95 wide, and the second starts at 10 + 95 + 5 = 110.
    // Rows start at padding plus spacing, 15, and the next is at 15 + 20 + 5 = 40. Heights stay as
    // the views had them.
    const CGSize gridSize = grid.layoutSubviews(views, *wide);
    EXPECT_EQ(views[0]->frame(), CGRectMake(10, 15, 95, 20));
    EXPECT_EQ(views[1]->frame(), CGRectMake(110, 15, 95, 20));
    EXPECT_EQ(views[2]->frame(), CGRectMake(10, 40, 95, 20));
    EXPECT_EQ(gridSize, CGSizeMake(210 + 10, 40 + 20 + 10));

    grid.setColumnCount(0); // taken as one column rather than dividing by zero
    grid.layoutSubviews(views, *wide);
    EXPECT_EQ(views[1]->frame().origin.x, 10);
}
