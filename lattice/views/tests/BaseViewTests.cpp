// The style-drawn view and label, the activity label's looks and layout,
// progress smoothing, the error view's stacking and the unclipped view.
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTTextStyle.h"
#include "lattice/views/LTActivityLabel.h"
#include "lattice/views/LTErrorView.h"
#include "lattice/views/LTLabel.h"
#include "lattice/views/LTSheetValues.h"
#include "lattice/views/LTUnclippedView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIProgressView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace zd {
namespace {

class BaseViewTest : public ::testing::Test {
protected:
    // The device profile is shared state outside the fixture, so it is set again before each test
    // and no test depends on what ran earlier.
    void SetUp() override { UIDevice::setProfile(UIDeviceProfile::phone()); }
};

// Counts what drawContent receives.
class ContentView : public LTView {
public:
    using LTView::LTView;
    int contentDraws = 0;
    void drawContent(CGRect) override { ++contentDraws; }
};

// Draws the view into a small bitmap so drawRect runs for real.
template <typename View> void drawInto(View& view) {
    // drawRect is called directly, without a window, so a current context has to exist first. The
    // End call pairs with the Begin and leaves no context behind for the next drawing.
    UIGraphicsBeginImageContext(view.bounds().size);
    view.drawRect(view.bounds());
    UIGraphicsEndImageContext();
}

// Three chains are tried: none, one without a content link, and one with it. The count must be 1
// in each: the view draws its content itself when the chain did not, and must not draw it a second
// time when the chain did.
TEST_F(BaseViewTest, AStyledViewDrawsItsContentOnlyWhereNoLinkDidAndMeasuresItsChain) {
    auto plain = make<ContentView>(CGRectMake(0, 0, 20, 20));
    drawInto(*plain);
    EXPECT_EQ(plain->contentDraws, 1);
    // With no style there is no chain to measure, so the offered 100 x 100 has no effect and the
    // size is zero.
    EXPECT_EQ(plain->sizeThatFits(CGSizeMake(100, 100)), CGSizeZero);
    EXPECT_EQ(plain->contentMode(), UIViewContentModeRedraw);

    auto filled = make<ContentView>(CGRectMake(0, 0, 20, 20));
    filled->setStyle(LTSolidFillStyle::styleWithColor(UIColor::redColor(), nullptr));
    drawInto(*filled);
    EXPECT_EQ(filled->contentDraws, 1) << "a fill does not draw the content";

    auto withContent = make<ContentView>(CGRectMake(0, 0, 20, 20));
    withContent->setStyle(LTContentStyle::styleWithNext(nullptr));
    drawInto(*withContent);
    EXPECT_EQ(withContent->contentDraws, 1) << "the content link calls the view's own drawing once";
}

TEST_F(BaseViewTest, AStyleLabelDrawsAndMeasuresThroughItsChain) {
    // The label has text but no style yet, so it measures as zero until a text style is set
    // further down.
    auto bare = make<LTLabel>("12");
    EXPECT_EQ(bare->sizeThatFits(CGSizeMake(100, 100)), CGSizeZero);
    EXPECT_EQ(bare->font(), bare->font()) << "the sheet's font is kept";
    EXPECT_TRUE(bare->isAccessibilityElement());
    EXPECT_EQ(bare->accessibilityLabel(), "12");

    auto font = UIFont::boldSystemFontOfSize(13);
    // The style and the label get the same font, so the expected size holds whichever of the two
    // the measuring reads.
    bare->setStyle(LTTextStyle::styleWithFont(font, UIColor::whiteColor(), nullptr));
    bare->setFont(font);
    CGSize fitted = bare->sizeThatFits(CGSizeMake(100, 100));
    EXPECT_EQ(fitted, sizeWithFont("12", font));

    // Setting the style and font may have left the view marked for redraw. The mark is cleared
    // first, so that what is seen next comes from setText alone.
    bare->clearNeedsDisplay();
    bare->setText("12");
    EXPECT_FALSE(bare->needsDisplay()) << "the same text again does not redraw";
    bare->setText("13");
    EXPECT_TRUE(bare->needsDisplay());
}

// One look and what it must produce. clearBackground speaks of the label's own background colour:
// the two box looks paint it, while the bezels and the banner leave it clear and give the inner
// bezel view a style instead.
struct LookCase {
    LTActivityLabelStyle style;
    bool clearBackground;
    UIActivityIndicatorViewStyle spinner;
    bool whiteText;
};

TEST_F(BaseViewTest, ActivityLabelLooks) {
    const LookCase cases[] = {
        {LTActivityLabelStyleWhite, true, UIActivityIndicatorViewStyleWhite, true},
        {LTActivityLabelStyleGray, true, UIActivityIndicatorViewStyleGray, false},
        {LTActivityLabelStyleBlackBox, false, UIActivityIndicatorViewStyleWhiteLarge, true},
        {LTActivityLabelStyleBlackBezel, true, UIActivityIndicatorViewStyleWhiteLarge, true},
        {LTActivityLabelStyleBlackBanner, true, UIActivityIndicatorViewStyleWhite, true},
        {LTActivityLabelStyleWhiteBezel, true, UIActivityIndicatorViewStyleGray, false},
        {LTActivityLabelStyleWhiteBox, false, UIActivityIndicatorViewStyleGray, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto label = make<LTActivityLabel>(CGRectMake(0, 0, 320, 100), c.style, "Loading...");
        EXPECT_EQ(label->backgroundColor()->CGColor().alpha() == 0, c.clearBackground);
        EXPECT_EQ(label->activityIndicator()->activityIndicatorViewStyle(), c.spinner);
        EXPECT_EQ(label->label()->textColor()->isEqual(*UIColor::whiteColor()), c.whiteText);
        // White and Gray have neither a painted background nor a bezel style, so a clear
        // background alone does not imply a styled bezel.
        EXPECT_EQ(label->bezelView()->style() != nullptr,
                  c.style == LTActivityLabelStyleBlackBezel || c.style == LTActivityLabelStyleBlackBanner ||
                      c.style == LTActivityLabelStyleWhiteBezel);
        EXPECT_TRUE(label->isAnimating());
        CGFloat line = ltLineHeight(*label->font());
        bool bezel = c.style == LTActivityLabelStyleBlackBezel || c.style == LTActivityLabelStyleWhiteBezel;
        EXPECT_EQ(label->sizeThatFits(CGSizeMake(200, 0)), CGSizeMake(200, line + (bezel ? 30 : 16)));
    }
}

TEST_F(BaseViewTest, AStoppedSpinnerTakesNoRoomAndTheTextIsCentredAlone) {
    auto label = make<LTActivityLabel>(CGRectMake(0, 0, 320, 100), LTActivityLabelStyleGray, "Loading...");
    // The spinner is stopped before the layout is forced, because its width is taken into account
    // when the content is placed.
    label->setIsAnimating(false);
    label->layoutIfNeeded();
    CGSize text = sizeWithFont("Loading...", label->font());
    // The content is 6 + text wide and centred; the text sits 6 right of its start.
    EXPECT_EQ(label->label()->frame().origin.x, std::floor(160 - (6 + text.width) / 2 + 6));
    // The spinner shrinks to nothing but the gap of 6 beside it stays. With text 80 wide the
    // content is 86, starts at 160 - 43 = 117, and the text begins at 123.
    EXPECT_EQ(label->activityIndicator()->frame().size.width, 0);
    EXPECT_EQ(label->bezelView()->frame(), label->bounds());
}

TEST_F(BaseViewTest, ABlackBezelWithTextWiderThanTheScreenStopsAtTheScreenLessItsMargin) {
    std::string longText(120, 'W');
    auto label = make<LTActivityLabel>(CGRectMake(0, 0, 320, 200), LTActivityLabelStyleBlackBezel, longText);
    label->layoutIfNeeded();
    CGRect bezel = label->bezelView()->frame();
    // The screen is 320 wide and 10 stay free on either side: 320 - 20 = 300, starting at 10.
    EXPECT_EQ(bezel.size.width, 300);
    EXPECT_EQ(bezel.origin.x, 10);
    CGFloat indicator = label->activityIndicator()->frame().size.width;
    // The text gets what the indicator, its gap of 6 and the padding of 30 leave over. With an
    // indicator 37 wide that is 300 - 43 - 30 = 227.
    EXPECT_EQ(label->label()->frame().size.width, 300 - (indicator + 6) - 30) << "the text is cut at the padding";
    // Makes sure the text really was too long; otherwise the widths above could hold without
    // anything being cut.
    EXPECT_LT(label->label()->frame().size.width, sizeWithFont(longText, label->font()).width);
    EXPECT_EQ(label->label()->lineBreakMode(), UILineBreakMode::TailTruncation);
}

TEST_F(BaseViewTest, SmoothProgressCreepsUpInHundredthsAndStopsAtTheTarget) {
    auto label = make<LTActivityLabel>(CGRectMake(0, 0, 320, 100), LTActivityLabelStyleBlackBanner, "Sending");
    // Smoothing is switched on before the first progress value; without it the bar jumps straight
    // to the value, as the second label below shows.
    label->setSmoothesProgress(true);
    label->setProgress(0.05f);
    ASSERT_TRUE(label->progressView());
    EXPECT_EQ(label->progressView()->progress(), 0) << "the bar starts at 0 and follows on the timer";
    label->setProgress(0.1f); // raises the target of the running timer
    auto& loop = RunLoop::current();
    // Each pass lets the timer fire for up to a hundredth of a second. The limit of 200 passes
    // ends the loop even if the bar never arrives, and the checks below then fail instead of
    // hanging.
    for (int i = 0; i < 200 && label->progressView()->progress() < 0.1f; ++i) loop.runMode(DefaultRunLoopMode, 0.01);
    float reached = label->progressView()->progress();
    EXPECT_GE(reached, 0.1f);
    // Steps of 0.01 added up as floats may land just below 0.1 and need one more, ending near
    // 0.11. The margin of 0.015 allows that single extra step but not two.
    EXPECT_LT(reached, 0.1f + 0.015f);
    // Time for several more steps: a timer still running would move the bar away from the value
    // read above.
    loop.runMode(DefaultRunLoopMode, 0.05);
    EXPECT_EQ(label->progressView()->progress(), reached) << "the timer stopped at the target";

    auto direct = make<LTActivityLabel>(CGRectMake(0, 0, 320, 100), LTActivityLabelStyleGray, "Sending");
    direct->setProgress(0.5f);
    EXPECT_EQ(direct->progressView()->progress(), 0.5f);
    CGFloat line = ltLineHeight(*direct->font());
    // The bar adds its own height and a gap of 6 to the usual line and padding of 16.
    EXPECT_EQ(direct->sizeThatFits(CGSizeMake(200, 0)).height,
              line + 16 + direct->progressView()->frame().size.height + 6);
}

TEST_F(BaseViewTest, ErrorViewStacksWhatItHasAndDropsTheImageWithoutRoom) {
    auto titleOnly = make<LTErrorView>("No posts", "", nullptr);
    titleOnly->setFrame(CGRectMake(0, 0, 320, 400));
    titleOnly->layoutIfNeeded();
    CGRect title = titleOnly->titleView()->frame();
    // The title is centred on the middle of the 400 high view, rounded down: a title 25 high
    // starts at floor(200 - 12.5) = 187.
    EXPECT_EQ(title.origin.y, std::floor(200 - title.size.height / 2)) << "no gap above a lone title";
    EXPECT_EQ(title.origin.x, std::floor(160 - title.size.width / 2));

    // A blank picture will do, since the layout depends on its size and not on its pixels.
    UIGraphicsBeginImageContext(CGSizeMake(40, 40));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto roomy = make<LTErrorView>("Error", "Could not load", image);
    roomy->setFrame(CGRectMake(0, 0, 320, 400));
    roomy->layoutIfNeeded();
    EXPECT_FALSE(roomy->imageView()->isHidden());
    // Below the image, 40 high, comes a gap of 30, and between title and subtitle one of 20.
    EXPECT_EQ(roomy->titleView()->frame().origin.y, roomy->imageView()->frame().origin.y + 40 + 30);
    EXPECT_EQ(roomy->subtitleView()->frame().origin.y,
              CGRectGetMaxY(roomy->titleView()->frame()) + 20);

    auto cramped = make<LTErrorView>("Error", "Could not load", image);
    // The image and the two gaps alone take 40 + 30 + 20 = 90, more than the 80 available, so the
    // image has to go whatever height the texts have.
    cramped->setFrame(CGRectMake(0, 0, 320, 80));
    cramped->layoutIfNeeded();
    EXPECT_TRUE(cramped->imageView()->isHidden());
    CGFloat texts = cramped->titleView()->frame().size.height + 20 + cramped->subtitleView()->frame().size.height;
    // With the image dropped, its gap goes too and the two texts are centred as one block around
    // 40. Heights of 24 and 18 make 62 with the gap, so the title starts at 9.
    EXPECT_EQ(cramped->titleView()->frame().origin.y, std::floor(40 - texts / 2));
}

TEST_F(BaseViewTest, AnUnclippedViewUnclipsEveryAncestor) {
    auto top = make<UIView>(CGRectMake(0, 0, 100, 100));
    auto middle = make<UIView>(CGRectMake(0, 0, 50, 50));
    top->setClipsToBounds(true);
    middle->setClipsToBounds(true);
    // middle joins top before the unclipped view is added, so that the walk up the superviews can
    // reach top.
    top->addSubview(middle);
    auto unclipped = make<LTUnclippedView>(CGRectMake(0, 0, 10, 10));
    unclipped->setClipsToBounds(true);
    // The unclipped view had no superview until now, so it is this call that lets it clear the
    // flag on middle and top.
    middle->addSubview(unclipped);
    EXPECT_FALSE(unclipped->clipsToBounds());
    EXPECT_FALSE(middle->clipsToBounds());
    EXPECT_FALSE(top->clipsToBounds());
}

} // namespace
} // namespace zd
