// The page dots: where they land, when a single page shows one, and which
// page a tap picks.
#include "lattice/launcher/LTPageControl.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGDrawingRecord.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UITouch.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

// Compared with equality against a recorded fill's rgba(), so the current page's dot has to match
// in all four components.
constexpr std::array<CGFloat, 4> kWhite{1, 1, 1, 1};

// The control finds its dot style by name, so a style sheet has to be installed globally before
// anything is drawn. TearDown takes it away again so that it does not leak into later tests.
class PageControlTest : public ::testing::Test {
protected:
    void SetUp() override { LTStyleSheet::setGlobalStyleSheet(make<LTDefaultStyleSheet>()); }
    void TearDown() override { LTStyleSheet::setGlobalStyleSheet(nullptr); }

    // The fills the control paints, in drawing order: one per dot.
    static std::vector<CGDrawingRecord> dotFills(LTPageControl& control) {
        // drawRect takes only a rectangle and paints into the current context, so the recording
        // one is pushed around the call. The pop has to balance the push.
        Ref<CGContext> context = CGContext::createRecording(control.bounds().size);
        UIGraphicsPushContext(context);
        control.drawRect(control.bounds());
        UIGraphicsPopContext();
        std::vector<CGDrawingRecord> fills;
        // Records that paint nothing are dropped, so the size of the result is the number of dots.
        for (const CGDrawingRecord& r : *context->recordedCalls())
            if (r.isPaint()) fills.push_back(r);
        return fills;
    }
};

TEST_F(PageControlTest, DotsAreCentredWithTheirMargins) {
    // The stock dot is 6 wide with a right margin of 10.
    Ref<LTPageControl> control = make<LTPageControl>(CGRectMake(0, 0, 320, 20));
    EXPECT_EQ(control->dotStyle(), "pageDot:");
    control->setNumberOfPages(3);
    control->setCurrentPage(1);
    std::vector<CGDrawingRecord> fills = dotFills(*control);
    ASSERT_EQ(fills.size(), 3u);
    // Three dots of 6 and two gaps of 10 take 38, so the first starts at (320 - 38) / 2 = 141 and
    // the others follow in steps of 16. Vertically (20 - 6) / 2 gives 7.
    const CGFloat xs[] = {141, 157, 173};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(fills[i].deviceBounds.origin.x, xs[i], 0.01);
        EXPECT_NEAR(fills[i].deviceBounds.origin.y, 7, 0.01);
        EXPECT_NEAR(fills[i].deviceBounds.size.width, 6, 0.01);
    }
    // The current page's dot is white, the others grey.
    EXPECT_EQ(fills[1].color.rgba(), kWhite);
    EXPECT_NE(fills[0].color.rgba(), kWhite);
    EXPECT_EQ(fills[0].color, fills[2].color);
    // The last dot's right margin is not counted: 38 wide, not 48.
    EXPECT_EQ(control->sizeThatFits(CGSizeZero), CGSizeMake(3 * 6 + 2 * 10, 6));
}

TEST_F(PageControlTest, ASinglePageShowsItsDotOnlyWithTheFlag) {
    struct Case {
        int pages;
        bool flag;
        size_t dots;
    };
    // With one page, true draws the dot and false leaves the control empty. The flag adds nothing
    // for zero pages, and two pages are drawn without it.
    const Case cases[] = {{1, false, 0}, {1, true, 1}, {0, true, 0}, {2, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + (c.flag ? " flag" : ""));
        Ref<LTPageControl> control = make<LTPageControl>(CGRectMake(0, 0, 320, 20));
        control->setNumberOfPages(c.pages);
        control->setHidesForSinglePage(c.flag);
        std::vector<CGDrawingRecord> fills = dotFills(*control);
        ASSERT_EQ(fills.size(), c.dots);
        if (c.pages == 1 && c.dots == 1) {
            EXPECT_EQ(fills[0].color.rgba(), kWhite);
        }
    }
}

TEST_F(PageControlTest, ATapPicksPageByHalfAndSendsValueChanged) {
    struct Case {
        CGFloat x;
        int pages, current;
        int picked;
        int sent;
    };
    // The halves meet at x = 160. A tap picks page 0 or 1 outright and does not step from the
    // current page: 250 with page 3 current gives 1, not 4.
    const Case cases[] = {
        {250, 5, 3, 1, 1}, // right half: page 1 whatever the count and current page
        {250, 1, 0, 1, 1},
        {40, 5, 3, 0, 1},  // left half
        {400, 5, 3, 3, 0}, // lifted outside: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Ref<LTPageControl> control = make<LTPageControl>(CGRectMake(0, 0, 320, 20));
        control->setNumberOfPages(c.pages);
        control->setCurrentPage(c.current);
        int sent = 0;
        control->addTarget(UIAction([&](Object*) { ++sent; }), UIControlEventValueChanged);
        Ref<UITouch> touch = make<UITouch>();
        // The control sits at the origin with no superview, so the window point serves as a point
        // in the control.
        touch->setWindowLocation(CGPointMake(c.x, 10));
        control->endTrackingWithTouch(*touch, nullptr);
        EXPECT_EQ(control->currentPage(), c.picked);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(PageControlTest, ANewDotStyleIsAskedForAgain) {
    Ref<LTPageControl> control = make<LTPageControl>(CGRectMake(0, 0, 320, 20));
    control->setNumberOfPages(2);
    // Drawing once before the change matters: a style kept from this drawing would still give two
    // dots below.
    ASSERT_EQ(dotFills(*control).size(), 2u);
    control->setDotStyle("noSuchDot:");
    EXPECT_TRUE(dotFills(*control).empty());
    control->setDotStyle("launcherPageDot:");
    EXPECT_EQ(dotFills(*control).size(), 2u);
}

} // namespace
} // namespace zd
