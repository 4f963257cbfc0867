/*
 * Checks colours and the line, text and shadow styles built on them: component values, equality,
 * hashes, copies and trips through the keyed archiver. Two helpers carry much of this, one reading
 * four components out of a colour and one encoding and decoding an object. Styles are also applied
 * to real bitmap contexts, where the test reads back both the context's state and its pixels.
 * Applying a style sets state only, so it has to come before the stroke it is meant for.
 */
#include "charts/CHColor.h"
#include "charts/CHLineStyle.h"
#include "charts/CHShadow.h"
#include "charts/CHTextStyle.h"
#include "charts/CHExceptions.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/CGContext.h"

#include <gtest/gtest.h>

#include <array>

namespace zd {
namespace {

// Needs a colour that holds a CGColor with four components. The null colour holds none and must
// not be passed here.
std::array<CGFloat, 4> components(const Ref<CHColor>& color) {
    const CGFloat* c = color->cgColor()->components();
    EXPECT_EQ(color->cgColor()->numberOfComponents(), 4u);
    return {c[0], c[1], c[2], c[3]};
}

// The cast to T makes this a check of the decoded class too. On failure the unarchiver's message
// is printed with the expectation.
template <typename T> Ref<T> throughArchive(const Ref<T>& object) {
    std::string error;
    auto decoded = cast<T>(NSKeyedUnarchiver::unarchiveObjectWithValue(NSKeyedArchiver::archivedValueWithRootObject(object), &error));
    EXPECT_TRUE(decoded) << error;
    return decoded;
}

TEST(Color, NamedColoursAndTheirComponents) {
    // Taken in single precision because the components are compared exactly; a double third
    // differs from 1.0f / 3 in its later digits. Brown's 0.6f, 0.4f and 0.2f are written so for
    // the same reason.
    const float third = 1.0f / 3, twoThirds = 2.0f / 3;
    struct Case {
        const char* name;
        const Ref<CHColor>& color;
        std::array<CGFloat, 4> rgba;
    } cases[] = {
        {"clear", CHColor::clearColor(), {0, 0, 0, 0}},
        {"white", CHColor::whiteColor(), {1, 1, 1, 1}},
        {"lightGray", CHColor::lightGrayColor(), {twoThirds, twoThirds, twoThirds, 1}},
        {"gray", CHColor::grayColor(), {0.5, 0.5, 0.5, 1}},
        {"darkGray", CHColor::darkGrayColor(), {third, third, third, 1}},
        {"black", CHColor::blackColor(), {0, 0, 0, 1}},
        {"red", CHColor::redColor(), {1, 0, 0, 1}},
        {"green", CHColor::greenColor(), {0, 1, 0, 1}},
        {"blue", CHColor::blueColor(), {0, 0, 1, 1}},
        {"cyan", CHColor::cyanColor(), {0, 1, 1, 1}},
        {"yellow", CHColor::yellowColor(), {1, 1, 0, 1}},
        {"magenta", CHColor::magentaColor(), {1, 0, 1, 1}},
        {"orange", CHColor::orangeColor(), {1, 0.5, 0, 1}},
        {"purple", CHColor::purpleColor(), {0.5, 0, 0.5, 1}},
        {"brown", CHColor::brownColor(), {0.6f, 0.4f, 0.2f, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(components(c.color), c.rgba) << c.name;
        EXPECT_TRUE(throughArchive(c.color)->isEqual(c.color.get())) << c.name;
    }
    // Comparing two Refs asks for the same object, not an equal one: the named colour is one
    // shared instance. The generic grey of 1.0 is a different object with equal components, so
    // only isEqual matches it.
    EXPECT_EQ(CHColor::whiteColor(), CHColor::whiteColor());
    auto grey = CHColor::colorWithGenericGray(1.0);
    EXPECT_NE(grey, CHColor::whiteColor());
    EXPECT_TRUE(grey->isEqual(CHColor::whiteColor().get()));
}

TEST(Color, AlphaHashAndNullColours) {
    auto halfRed = CHColor::redColor()->colorWithAlphaComponent(0.5);
    EXPECT_EQ(components(halfRed), (std::array<CGFloat, 4>{1, 0, 0, 0.5}));
    // The named red is shared, so taking a half transparent version must leave it opaque.
    EXPECT_EQ(components(CHColor::redColor())[3], 1.0);
    // The values fit a sum where red weighs 256 and green 65536: 0.5 × 256 = 128. Opaque red and
    // blue both stop at 4294967295, the largest 32-bit value, and a negative red stops at 0.
    // Different colours may therefore share a hash, and equality can't be read from it.
    struct Hash {
        Ref<CHColor> color;
        std::uint32_t hash;
    } hashes[] = {
        {CHColor::redColor(), 4294967295u},
        {CHColor::blueColor(), 4294967295u},
        {CHColor::colorWithComponentRed(0.5, 0, 0, 0), 128u},
        {CHColor::colorWithComponentRed(0, 1, 0, 0), 65536u},
        {CHColor::colorWithComponentRed(-1, 0, 0, 0), 0u},
        {CHColor::colorWithCGColor(std::nullopt), 0u},
    };
    for (const Hash& h : hashes) EXPECT_EQ(h.color->hash(), h.hash);

    auto none = CHColor::colorWithCGColor(std::nullopt);
    // Having no colour is not the same as being fully transparent, though the null colour does
    // equal its own copy. It also stays null when given an alpha, when archived and when turned
    // into a platform colour.
    EXPECT_FALSE(none->isEqual(CHColor::clearColor().get()));
    EXPECT_TRUE(none->isEqual(none->copy().get()));
    EXPECT_FALSE(none->colorWithAlphaComponent(1)->cgColor());
    EXPECT_FALSE(throughArchive(none)->cgColor());
    EXPECT_FALSE(none->uiColor());
    // A grey platform colour reads back as RGB.
    auto fromGrey = throughArchive(CHColor::colorWithCGColor(CGColor::gray(0.25, 0.5)));
    // The one grey value, 0.25, is repeated for red, green and blue, and the alpha of 0.5 is kept.
    EXPECT_EQ(components(fromGrey), (std::array<CGFloat, 4>{0.25, 0.25, 0.25, 0.5}));
}

TEST(Color, CraftedComponentCountsAreRefused) {
    // A colour has four components here, so counts just below and above that, a huge one and a
    // negative one must all fail with a message instead of steering how much is read.
    for (long long count : {3ll, 5ll, 1000000ll, -1ll}) {
        // Built anew for each count, since the next line changes the archive in place.
        Value archive = NSKeyedArchiver::archivedValueWithRootObject(CHColor::redColor());
        // The colour is the root object and so sits first in $objects; its encoded fields are
        // under "keys".
        archive.mutableDictionary()["$objects"].mutableArray()[0].mutableDictionary()["keys"].mutableDictionary().set("CHColor.numberOfComponents", count);
        std::string error;
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithValue(archive, &error)) << count;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Styles, LineStyleAppliesToTheContext) {
    auto context = CGContext::createBitmap(40, 20);
    auto style = CHMutableLineStyle::lineStyle();
    style->setLineWidth(4);
    style->setLineColor(CHColor::redColor());
    style->setLineStyleInContext(*context);
    EXPECT_EQ(context->strokeColor(), *CHColor::redColor()->cgColor());
    context->beginPath();
    context->moveToPoint(0, 10);
    context->addLineToPoint(40, 10);
    context->strokePath();
    // Four pixels wide around y = 10 (rows 8 to 11 from the top), solid.
    for (size_t x : {2u, 20u, 37u}) {
        // The stroke covers y from 8 to 12, so row 9 is well inside and row 12 is the first one
        // outside. Looking at three places along the line would show a gap.
        EXPECT_EQ(context->pixelAt(x, 9).r, 255) << x;
        EXPECT_EQ(context->pixelAt(x, 12).a, 0) << x;
    }

    auto dashed = CHMutableLineStyle::lineStyle();
    // Four points on, four off, starting at x = 0: pixel 1 falls in the first dash and pixel 5 in
    // the gap from 4 to 8.
    dashed->setDashPattern({4, 4});
    dashed->setLineWidth(2);
    auto dashedContext = CGContext::createBitmap(40, 20);
    dashed->setLineStyleInContext(*dashedContext);
    dashedContext->beginPath();
    dashedContext->moveToPoint(0, 10);
    dashedContext->addLineToPoint(40, 10);
    dashedContext->strokePath();
    EXPECT_EQ(dashedContext->pixelAt(1, 9).a, 255);
    EXPECT_EQ(dashedContext->pixelAt(5, 9).a, 0);
    EXPECT_EQ(dashedContext->strokeColor(), *CHColor::blackColor()->cgColor());

    // A style without colour leaves the stroke colour alone.
    auto colourless = CHMutableLineStyle::lineStyle();
    colourless->setLineColor(nullptr);
    // Blue differs both from the red set earlier and from a line style's default black, so either
    // of those coming back would be noticed.
    context->setStrokeColorWithColor(*CHColor::blueColor()->cgColor());
    colourless->setLineStyleInContext(*context);
    EXPECT_EQ(context->strokeColor(), *CHColor::blueColor()->cgColor());
}

TEST(Styles, CopiesAndMutableCopies) {
    auto mutableStyle = CHMutableLineStyle::lineStyle();
    mutableStyle->setDashPattern({4, 2});
    mutableStyle->setPatternPhase(1);
    Ref<CHLineStyle> frozen = mutableStyle->copy();
    // The copy of a mutable style is of the plain class, so nobody holding it can change it.
    EXPECT_FALSE(cast<CHMutableLineStyle>(frozen));
    auto again = frozen->mutableCopy();
    again->setLineWidth(9);
    // Still the default width: the 9 went to the mutable copy alone.
    EXPECT_EQ(frozen->lineWidth(), 1);
    EXPECT_TRUE(frozen->isEqual(throughArchive(frozen).get()));
    // Naming the base class makes T CHLineStyle, so the decoded object may be of either class and
    // is compared by value.
    EXPECT_TRUE(throughArchive(Ref<CHLineStyle>(again))->isEqual(again.get()));

    auto text = CHTextStyle::textStyle();
    EXPECT_EQ(text->fontName(), "Helvetica");
    EXPECT_EQ(text->fontSize(), 12);
    EXPECT_TRUE(text->color()->isEqual(CHColor::blackColor().get()));
    auto mutableText = text->mutableCopy();
    mutableText->setFontSize(20);
    mutableText->setTextAlignment(2);
    EXPECT_TRUE(throughArchive(Ref<CHTextStyle>(mutableText))->isEqual(mutableText.get()));
    EXPECT_EQ(text->fontSize(), 12);

    auto shadow = CHMutableShadow::shadow();
    EXPECT_THROW(shadow->setShadowBlurRadius(-1), CHException);
    // A refused radius leaves the old value in place. Zero itself is allowed, as the next call
    // shows.
    EXPECT_EQ(shadow->shadowBlurRadius(), 0);
    shadow->setShadowBlurRadius(0);
    shadow->setShadowBlurRadius(3);
    shadow->setShadowOffset(CGSizeMake(2, -2));
    shadow->setShadowColor(CHColor::grayColor());
    auto frozenShadow = shadow->copy();
    EXPECT_FALSE(cast<CHMutableShadow>(frozenShadow));
    // The frozen copy equals the mutable original, so equality goes by the values and not by the
    // class.
    EXPECT_TRUE(throughArchive(frozenShadow)->isEqual(shadow.get()));
}

TEST(Styles, TextWithoutColourDrawsNothing) {
    auto style = CHMutableTextStyle::textStyle();
    style->setFontSize(16);
    EXPECT_GT(sizeWithTextStyle("Yes", *style).width, 0);
    auto context = CGContext::createImageContext(CGSizeMake(60, 30), false, 1);
    style->setColor(nullptr);
    // Green is neither the missing colour nor the red used later, so it shows whether drawing
    // leaves the context's fill as it was.
    context->setFillColorWithColor(*CHColor::greenColor()->cgColor());
    drawInRect("Yes", CGRectMake(0, 0, 60, 30), *style, context);
    EXPECT_EQ(context->fillColor(), *CHColor::greenColor()->cgColor());
    for (size_t x = 0; x < 60; x += 3) EXPECT_EQ(context->pixelAt(x, 12).a, 0);

    style->setColor(CHColor::redColor());
    // The same text, rectangle and context now leave ink, which proves that the blank result above
    // came from the missing colour.
    drawInRect("Yes", CGRectMake(0, 0, 60, 30), *style, context);
    EXPECT_EQ(context->fillColor(), *CHColor::greenColor()->cgColor()) << "colours are restored";
    int inked = 0;
    for (size_t y = 0; y < 30; ++y)
        for (size_t x = 0; x < 60; ++x) inked += context->pixelAt(x, y).a > 0;
    // A loose bound, since the exact number of inked pixels depends on the font and its smoothing.
    EXPECT_GT(inked, 20);
}

} // namespace
} // namespace zd
