// A sheet like the application's: the stock sheet plus the classes post
// markup sets (quote boxes, search hits, signatures, images), and a link
// colour of its own, so the tests can show a subclass adding names and
// overriding stock entries.
#pragma once

#include "lattice/style/LTBorderStyles.h"
#include "lattice/style/LTDefaultStyleSheet.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTRoundedRectangleShape.h"
#include "lattice/style/LTTextStyle.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace zd::test {

class MarkupStyleSheet : public LTDefaultStyleSheet {
public:
    // Built on the first call and shared by the sheets of this class. The stock table is passed in
    // as the parent, so a name missing here is still found there: "linkText:" works on this sheet
    // too.
    static const StyleTable& table() {
        static const StyleTable markup(&LTDefaultStyleSheet::table(), {
            {"quoted0", method(&MarkupStyleSheet::quoted0)},
            {"quoted1", method(&MarkupStyleSheet::quoted1)},
            {"quoted2", method(&MarkupStyleSheet::quoted2)},
            {"quotedRoot", method(&MarkupStyleSheet::quoted0)},
            {"searched", method(&MarkupStyleSheet::searched)},
            {"signature", method(&MarkupStyleSheet::signature)},
            {"lightGray", method(&MarkupStyleSheet::lightGray)},
            {"inlineImage", method(&MarkupStyleSheet::inlineImage)},
            // Hides the stock bar: every tab bar of this sheet is flat black.
            {"tabBar", method(&MarkupStyleSheet::flatTabBar)},
        });
        return markup;
    }
    // Lookup starts from the table this returns. Without the override the sheet would use the
    // stock table, and "quoted0" would not be found.
    const StyleTable& styleTable() const override { return table(); }

    // Stock methods reach this through the virtual call, so "linkText:" turns red without an entry
    // above: 0.8 gives 204 and 0.1 gives 25.5, rounded to 26.
    Ref<UIColor> linkTextColor() override { return UIColor::colorWithRed(0.8, 0.1, 0.1, 1); }

    Ref<LTStyle> quoted0() { return quoteBox(rgb(230, 237, 245)); }
    Ref<LTStyle> quoted1() { return quoteBox(rgb(215, 229, 245)); }
    Ref<LTStyle> quoted2() { return quoteBox(rgb(200, 221, 245)); }
    Ref<LTStyle> searched() {
        return LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(14), UIColor::redColor(), nullptr);
    }
    Ref<LTStyle> signature() {
        return LTTextStyle::styleWithFont(UIFont::systemFontOfSize(10), rgb(85, 85, 85), nullptr);
    }
    Ref<LTStyle> lightGray() { return LTTextStyle::styleWithColor(UIColor::lightGrayColor(), nullptr); }
    // The inset comes first so the border is stroked 5 points in from the frame; the content link
    // comes last, so the owner draws after the border.
    Ref<LTStyle> inlineImage() {
        return LTInsetStyle::styleWithInset(UIEdgeInsetsMake(5, 5, 5, 5),
            LTSolidBorderStyle::styleWithColor(rgb(161, 167, 178), 1, LTContentStyle::styleWithNext(nullptr)));
    }
    Ref<LTStyle> flatTabBar() { return LTSolidFillStyle::styleWithColor(UIColor::blackColor(), nullptr); }

    // The divisor must stay floating point: with an integer 255, any channel below 255 would
    // become 0.
    static Ref<UIColor> rgb(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

private:
    // The shape link has to come before the fill and the border, which follow the shape it puts in
    // the context.
    static Ref<LTStyle> quoteBox(Ref<UIColor> fill) {
        return LTBoxStyle::styleWithPadding(UIEdgeInsetsMake(5, 13, 5, 13),
            LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithRadius(6),
                LTSolidFillStyle::styleWithColor(std::move(fill),
                    LTSolidBorderStyle::styleWithColor(UIColor::grayColor(), 1, nullptr))));
    }
};

} // namespace zd::test
