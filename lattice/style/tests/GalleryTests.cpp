// Renders a sheet of sample styles headless and writes it as a PNG in the
// test's temporary folder, for a person to look at.
#include "lattice/style/LTBorderStyles.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTRoundedArrowShapes.h"
#include "lattice/style/LTRoundedRectangleShape.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/style/LTSpeechBubbleShape.h"
#include "lattice/style/LTStyleContext.h"
#include "lattice/style/LTTextStyle.h"
#include "lattice/style/tests/Canvas.h"

#include "platform/foundation/tests/support/TestPictures.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zd;
using namespace zd::test;

namespace {

// Stands in as a chain's owner and gives the same text to whichever style asks. Since it never
// answers nullopt, a text link draws the string itself and does not fall back to the delegate's
// own drawing.
struct Label : Object, LTStyleDelegate {
    std::string text;
    explicit Label(std::string t) : text(std::move(t)) {}
    std::optional<std::string> textForLayerWithStyle(LTStyle&) override { return text; }
};

// The chain runs from the outermost call inwards. The shape comes first because the shadow, fill
// and border follow it, and the text comes last so that it lands on top of the fill. The padding
// sits just before the text to narrow its content frame by 8 on the left and right. The text
// shadow's offset of -1 puts it above the letters.
Ref<LTStyle> button(const Ref<UIColor>& tint, Ref<LTShape> shape) {
    return LTShapeStyle::styleWithShape(
        std::move(shape),
        LTShadowStyle::styleWithColor(UIColor::colorWithWhite(0, 0.4), 2, {0, 1},
            LTReflectiveFillStyle::styleWithColor(tint,
                LTBevelBorderStyle::styleWithColor(tint, 1,
                    LTBoxStyle::styleWithPadding({0, 8, 0, 8},
                        LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(13), UIColor::whiteColor(),
                                                   UIColor::colorWithWhite(0, 0.5), {0, -1}, nullptr))))));
}

} // namespace

TEST(Gallery, RendersSampleStylesToPng) {
    const Ref<UIColor> tint = UIColor::colorWithRed(0.2, 0.35, 0.6, 1);
    struct Sample {
        Ref<LTStyle> style;
        CGRect frame;
        const char* text;
    };
    // A null text marks a sample without content, which is drawn with no delegate.
    const Sample samples[] = {
        {button(tint, LTRoundedRectangleShape::shapeWithRadius(ltkRounded)), CGRectMake(10, 10, 140, 32), "Reply"},
        {button(tint, LTRoundedLeftArrowShape::shapeWithRadius(5)), CGRectMake(170, 10, 70, 30), "Back"},
        {button(UIColor::colorWithRed(0.6, 0.1, 0.1, 1), LTRoundedRightArrowShape::shapeWithRadius(5)),
         CGRectMake(250, 10, 60, 30), "Next"},
        {LTShapeStyle::styleWithShape(LTSpeechBubbleShape::shapeWithRadius(8, 270, 270, CGSizeMake(14, 8)),
            LTSolidFillStyle::styleWithColor(UIColor::colorWithWhite(0.95, 1),
                LTSolidBorderStyle::styleWithColor(UIColor::grayColor(), 1,
                    LTTextStyle::styleWithColor(UIColor::darkGrayColor(), nullptr)))),
         CGRectMake(10, 60, 300, 50), "A quoted post"},
        {LTLinearGradientFillStyle::styleWithColor1(highlight(*tint), tint,
            LTFourBorderStyle::styleWithTop(UIColor::whiteColor(), nullptr, UIColor::blackColor(), nullptr, 1,
                LTTextStyle::styleWithColor(UIColor::whiteColor(), nullptr))),
         CGRectMake(0, 130, 320, 44), "Forum Title"},
        {LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithRadius(ltkRounded),
            LTInnerShadowStyle::styleWithColor(UIColor::colorWithWhite(0, 0.5), 3, {0, 2},
                LTHighlightBorderStyle::styleWithColor(UIColor::grayColor(), UIColor::whiteColor(), 1, nullptr))),
         CGRectMake(10, 190, 300, 30), nullptr},
        {LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithRadius(ltkRounded),
            LTSolidFillStyle::styleWithColor(UIColor::redColor(),
                LTLinearGradientBorderStyle::styleWithColor1(UIColor::whiteColor(), UIColor::colorWithWhite(1, 0.2), 2,
                    LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(12), UIColor::whiteColor(), nullptr)))),
         CGRectMake(10, 240, 36, 24), "12"},
    };

    // The lowest sample ends at y = 240 + 24 = 264, so all the frames fit in the height of 280.
    Canvas canvas(320, 280);
    for (const Sample& s : samples) {
        // The context keeps only a weak reference, so this local must hold the label until the
        // draw below is over.
        auto owner = s.text ? make<Label>(s.text) : nullptr;
        // Links change the context as they draw. A new one for each sample keeps the shape, font,
        // frames and drawn flag of one from reaching the next.
        auto context = make<LTStyleContext>();
        context->setDelegate(owner);
        context->setFrame(s.frame);
        // Both frames start out equal; the links then shrink them separately.
        context->setContentFrame(s.frame);
        s.style->draw(*context);
    }
    // The pill's middle is tinted and its outside corner left white; the badge is red.
    EXPECT_FALSE(pixelNear(canvas.at(25, 30), kWhite));
    // (10, 10) is the corner of the pill's frame, which the rounding leaves outside the shape.
    EXPECT_TRUE(pixelNear(canvas.at(10, 10), kWhite));
    // This point is 6 in from the badge's left edge and halfway down, past the border of width 2
    // and left of the centred digits. The wider tolerance of 40 allows for some blending.
    EXPECT_TRUE(pixelNear(canvas.at(16, 252), kRed, 40));

    const std::string file = test::picturePath("gallery.png");
    const std::optional<Data> png = UIImagePNGRepresentation(UIImage::imageWithCGImage(canvas->makeImage()));
    // Stops the test when encoding fails, before the optional is dereferenced.
    ASSERT_TRUE(png);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the size is read below.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // file_size throws when the file does not exist, so a failed write also fails the test; the
    // floor of 1000 bytes catches a file that is empty or cut short early.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}
