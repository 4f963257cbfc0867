/*
 * Describes the look of the application's text, buttons and frames as chains of style objects,
 * together with the sheet's colours and fonts. Each helper wraps the style passed as its last
 * argument, so nested calls read from the outside of a control inwards. Views ask the global sheet
 * for a style by name, and table() leads that name to a method; names ending in a colon belong to
 * methods that take a control state. The bar tints and some font sizes are read from the data
 * manager at each call, so they follow the preferences without a new sheet.
 */
#include "screens/common/DefaultStyleSheet.h"

#include "core/state/DataManager.h"
#include "lattice/style/LTBorderStyles.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTRoundedRectangleShape.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/style/LTShape.h"
#include "lattice/style/LTTextStyle.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UITypes.h"

namespace zd {

namespace {

constexpr unsigned kHighlighted = UIControlStateHighlighted;

// Dividing by 255.0 keeps the fraction: 161 becomes about 0.63, where an integer division would
// give 0.
Ref<UIColor> rgb(int red, int green, int blue, CGFloat alpha = 1) {
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha);
}
// The first argument is a grey level from 0, black, to 1, white, so white(0, 0.7) is a black that
// is 70 percent opaque.
Ref<UIColor> white(CGFloat whiteness, CGFloat alpha = 1) { return UIColor::colorWithWhite(whiteness, alpha); }
// The border colour of every framed control.
Ref<UIColor> edgeColor() { return rgb(161, 167, 178); }

// The order is top, left, bottom, right, as in UIEdgeInsets. Negative values widen the area again,
// which dropFrame uses.
Ref<LTStyle> inset(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right, Ref<LTStyle> next) {
    return LTInsetStyle::styleWithInset(UIEdgeInsetsMake(top, left, bottom, right), std::move(next));
}
Ref<LTStyle> roundedRect(CGFloat radius, Ref<LTStyle> next) {
    return LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithRadius(radius), std::move(next));
}
Ref<LTStyle> padding(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right, Ref<LTStyle> next) {
    return LTBoxStyle::styleWithPadding(UIEdgeInsetsMake(top, left, bottom, right), std::move(next));
}
Ref<LTStyle> edgeBorder(Ref<LTStyle> next) { return LTSolidBorderStyle::styleWithColor(edgeColor(), 1, std::move(next)); }
// An image style with no address and no default image, placed by mode at its natural size.
Ref<LTStyle> imageSlot(int contentMode) {
    return LTImageStyle::styleWithImageURL({}, nullptr, contentMode, CGSizeZero, nullptr);
}

// The rounded shape has to enclose the fill and the border, since both follow its outline. The
// quote levels differ in nothing but the fill passed in.
Ref<LTStyle> quoteBox(Ref<UIColor> fill) {
    return padding(5, 13, 5, 13,
        roundedRect(6,
            LTSolidFillStyle::styleWithColor(std::move(fill),
                LTSolidBorderStyle::styleWithColor(UIColor::grayColor(), 1, nullptr))));
}

// Steps 0 to 4 of the font-size preference; anything else is the middle one.
int fontStep() {
    const int size = DataManager::sharedDataManager()->pFontSize();
    // A stored 7 or -1 gives 2, so the font sizes computed from the step stay within their range
    // whatever the preference holds.
    return size >= 0 && size <= 4 ? size : 2;
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

} // namespace

// Each call makes a new sheet and replaces the global one, including a branded sheet put there
// earlier.
void DefaultStyleSheet::install() { LTStyleSheet::setGlobalStyleSheet(make<DefaultStyleSheet>()); }

// Accepts any object because the check is made here: null or an object of another class is logged
// and changes nothing. The sheet need not derive from LTDefaultStyleSheet, so code that casts to
// that class, such as the button row's link colour, needs a fallback.
void DefaultStyleSheet::installBranded(const Ref<Object>& sheet) {
    if (Ref<LTStyleSheet> styleSheet = std::dynamic_pointer_cast<LTStyleSheet>(sheet))
        LTStyleSheet::setGlobalStyleSheet(std::move(styleSheet));
    else
        zlog("DefaultStyleSheet: the branded style sheet is not a style sheet; keeping the present one");
}

const LTStyleSheet::StyleTable& DefaultStyleSheet::table() {
    // Built once, on the first call, and linked to the parent's table. The key must match the name
    // a view asks for, colon included: the button row asks for "dropButton:". A new style method
    // needs an entry here before it can be found by its name, and one method may serve two names,
    // as quoted0 does.
    static const StyleTable app(&LTDefaultStyleSheet::table(), {
        {"quoted0", method(&DefaultStyleSheet::quoted0)},
        {"quoted1", method(&DefaultStyleSheet::quoted1)},
        {"quoted2", method(&DefaultStyleSheet::quoted2)},
        {"quotedRoot", method(&DefaultStyleSheet::quoted0)},
        {"searched", method(&DefaultStyleSheet::searched)},
        {"signature", method(&DefaultStyleSheet::signature)},
        {"lightGray", method(&DefaultStyleSheet::lightGray)},
        {"inlineImage", method(&DefaultStyleSheet::inlineImage)},
        {"dropButton:", method(&DefaultStyleSheet::dropButton)},
        {"thumbViewDropdown:", method(&DefaultStyleSheet::thumbViewDropdown)},
        {"thumbViewNoBorder:", method(&DefaultStyleSheet::thumbViewNoBorder)},
        {"smallEmbossedButton:", method(&DefaultStyleSheet::smallEmbossedButton)},
        {"profileAvatar:", method(&DefaultStyleSheet::profileAvatar)},
        {"dropdown", method(&DefaultStyleSheet::dropdown)},
    });
    return app;
}

// ---- Markup classes

Ref<LTStyle> DefaultStyleSheet::quoted0() { return quoteBox(rgb(230, 237, 245)); }
// From level to level red drops by 15 and green by 8 while blue stays at 245, so a deeper quote is
// a stronger blue. A new level should continue these steps.
Ref<LTStyle> DefaultStyleSheet::quoted1() { return quoteBox(rgb(215, 229, 245)); }
Ref<LTStyle> DefaultStyleSheet::quoted2() { return quoteBox(rgb(200, 221, 245)); }

// The size is fixed at 14 and does not follow the font-size preference, unlike messageFont.
Ref<LTStyle> DefaultStyleSheet::searched() {
    return LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(14), UIColor::redColor(), nullptr);
}

Ref<LTStyle> DefaultStyleSheet::signature() {
    return LTTextStyle::styleWithFont(UIFont::systemFontOfSize(10), rgb(85, 85, 85), nullptr);
}

// Sets a colour and no font.
Ref<LTStyle> DefaultStyleSheet::lightGray() { return LTTextStyle::styleWithColor(UIColor::lightGrayColor(), nullptr); }

Ref<LTStyle> DefaultStyleSheet::inlineImage() {
    // The inset lies outside the border, so it keeps 5 points between the framed image and what
    // surrounds it.
    return inset(5, 5, 5, 5, edgeBorder(LTContentStyle::styleWithNext(nullptr)));
}

// ---- Controls

// The white drop-shadowed frame of the drop-down buttons; pressed, it loses
// the shadow and moves down and right.
Ref<LTStyle> DefaultStyleSheet::dropFrame(unsigned state, Ref<LTStyle> content) {
    // Shared by both looks, so the content sits 2 points below the top of the frame whether
    // pressed or not.
    Ref<LTStyle> framed = inset(2, 0, 0, 0, std::move(content));
    if (state == kHighlighted)
        return inset(3, 3, 0, 0,
            roundedRect(8,
                LTSolidFillStyle::styleWithColor(UIColor::whiteColor(), edgeBorder(std::move(framed)))));
    // The fill is drawn a quarter point smaller than the shape, and the negative inset then undoes
    // this, 0.25 - 0.25 = 0, so that the border runs on the full outline and covers the edge of
    // the white. Changing one inset without the other would shift the border and the content.
    return roundedRect(8,
        LTShadowStyle::styleWithColor(white(0, 0.7), 3, CGSizeMake(2, 2),
            inset(0.25, 0.25, 0.25, 0.25,
                LTSolidFillStyle::styleWithColor(UIColor::whiteColor(),
                    inset(-0.25, -0.25, -0.25, -0.25, edgeBorder(std::move(framed)))))));
}

// The faint white shadow lies one point above the letters, which makes them look pressed into the
// surface.
Ref<LTStyle> DefaultStyleSheet::embossedText(const Ref<UIColor>& color) {
    return LTTextStyle::styleWithFont(font(), color, white(1, 0.4), CGSizeMake(0, -1), nullptr);
}

Ref<LTStyle> DefaultStyleSheet::dropButton(unsigned state) {
    // States are compared as whole values, so highlighted combined with another flag, or disabled,
    // gets null and no style. Callers have to accept that.
    if (state != 0 && state != kHighlighted) return nullptr;
    return dropFrame(state, padding(11, 10, 9, 10, embossedText(linkTextColor())));
}

Ref<LTStyle> DefaultStyleSheet::thumbViewDropdown(unsigned state) {
    if (state != 0 && state != kHighlighted) return nullptr;
    return dropFrame(state, padding(3, 2, 1, 2, imageSlot(UIViewContentModeScaleAspectFit)));
}

// Ignores the state, so a press does not change the look and the result is not null for states
// that thumbViewDropdown refuses.
Ref<LTStyle> DefaultStyleSheet::thumbViewNoBorder(unsigned) { return imageSlot(UIViewContentModeScaleAspectFit); }

Ref<LTStyle> DefaultStyleSheet::smallEmbossedButton(unsigned state) {
    if (state != 0 && state != kHighlighted) return nullptr;
    const bool pressed = state == kHighlighted;
    // Both states build the same chain and differ in colours alone. Unpressed, the shadow has an
    // alpha of 0 and so does not show; the inset of 1 at the bottom leaves room for it when
    // pressed, as it falls one point down.
    return roundedRect(8,
        inset(0, 0, 1, 0,
            LTShadowStyle::styleWithColor(white(1, pressed ? 0.9 : 0), 1, CGSizeMake(0, 1),
                LTLinearGradientFillStyle::styleWithColor1(pressed ? rgb(225, 225, 225) : rgb(255, 255, 255),
                                                           pressed ? rgb(196, 201, 221) : rgb(216, 221, 231),
                    edgeBorder(
                        padding(8, 10, 7, 10,
                            embossedText(pressed ? UIColor::whiteColor() : linkTextColor())))))));
}

Ref<LTStyle> DefaultStyleSheet::launcherButton(unsigned state) {
    // The image part is looked up in the global sheet and not in this object, so a branded sheet
    // can supply its own. A global sheet must be installed before this is called.
    return LTPartStyle::styleWithName("image", LTStyleSheet::globalStyleSheet()->styleWithSelector("launcherButtonImage:", state),
        LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(11), rgb(180, 180, 180), 11, nullptr, CGSizeZero,
                                   static_cast<int>(UITextAlignment::Center), UIControlContentVerticalAlignmentBottom,
                                   static_cast<int>(UILineBreakMode::TailTruncation), 2, nullptr));
}

// Ignores the state. The shadow is set before the 5-point inset, so the bordered image sits inside
// the area the shadow is drawn for.
Ref<LTStyle> DefaultStyleSheet::profileAvatar(unsigned) {
    return LTShapeStyle::styleWithShape(LTRectangleShape::shape(),
        LTShadowStyle::styleWithColor(white(0, 0.7), 3, CGSizeMake(3, 3),
            inset(5, 5, 5, 5, edgeBorder(padding(3, 2, 1, 2, imageSlot(UIViewContentModeScaleAspectFit))))));
}

// Passes state 0, so this frame has no pressed look. It holds general content where
// thumbViewDropdown holds an image.
Ref<LTStyle> DefaultStyleSheet::dropdown() { return dropFrame(0, padding(3, 2, 1, 2, LTContentStyle::styleWithNext(nullptr))); }

// ---- Colours and fonts

Ref<UIColor> DefaultStyleSheet::navigationBarTintColor() { return DataManager::sharedDataManager()->navbarTint(); }
// The toolbar, the tab bar and the refresh header take the navigation bar's tint, so a change of
// that one preference reaches all of them.
Ref<UIColor> DefaultStyleSheet::toolbarTintColor() { return navigationBarTintColor(); }
Ref<UIColor> DefaultStyleSheet::tabBarTintColor() { return navigationBarTintColor(); }
Ref<UIColor> DefaultStyleSheet::tableRefreshHeaderBackgroundColor() { return navigationBarTintColor(); }
Ref<UIColor> DefaultStyleSheet::tableRefreshHeaderTextColor() { return white(1); }
Ref<UIColor> DefaultStyleSheet::tableRefreshHeaderTextShadowColor() { return white(0.1); }
Ref<UIFont> DefaultStyleSheet::tableRefreshHeaderLastUpdatedFont() { return UIFont::systemFontOfSize(12); }
Ref<UIFont> DefaultStyleSheet::tableRefreshHeaderStatusFont() { return UIFont::boldSystemFontOfSize(13); }

Ref<UIImage> DefaultStyleSheet::tableRefreshHeaderArrowImage() {
    return LTImageStyle::imageForURL("bundle://Lattice.bundle/images/whiteArrow.png");
}

Ref<UIColor> DefaultStyleSheet::tableErrorTextColor() { return UIColor::whiteColor(); }
Ref<UIColor> DefaultStyleSheet::tableBackgroundColor() { return UIColor::whiteColor(); }
Ref<UIColor> DefaultStyleSheet::tableCellBackgroundColor() { return UIColor::whiteColor(); }
Ref<UIColor> DefaultStyleSheet::tablePlainBackgroundColor() { return UIColor::darkGrayColor(); }
// Null means that the sheet names no colour here, so a caller must check before using it.
Ref<UIColor> DefaultStyleSheet::selectedBackgroundViewColor() { return nullptr; }
Ref<UIColor> DefaultStyleSheet::grayColor() { return rgb(172, 172, 172); }
Ref<UIColor> DefaultStyleSheet::threadViewPostHeaderBackgroundColor() { return rgb(238, 240, 245); }
Ref<UIColor> DefaultStyleSheet::threadViewPostHeaderSelectedBackgroundColor() {
    // These are already fractions. Passed through rgb, they would be divided by 255 and come out
    // almost black.
    return UIColor::colorWithRed(1, 1, 0.8, 1);
}
Ref<UIColor> DefaultStyleSheet::threadViewUsernameTextColor() { return UIColor::blackColor(); }
Ref<UIColor> DefaultStyleSheet::threadViewPostTitleTextColor() { return UIColor::blackColor(); }
Ref<UIColor> DefaultStyleSheet::threadViewUserTitleTextColor() { return UIColor::blackColor(); }
Ref<UIColor> DefaultStyleSheet::threadViewUserJoinDateTextColor() { return UIColor::blackColor(); }
Ref<UIColor> DefaultStyleSheet::threadViewUserPostsTextColor() { return UIColor::blackColor(); }
Ref<UIColor> DefaultStyleSheet::threadViewDateTextColor() {
    return isTablet() ? UIColor::whiteColor() : UIColor::blueColor();
}
Ref<UIColor> DefaultStyleSheet::forumViewThreadDateTextColor() { return UIColor::blueColor(); }

Ref<UIFont> DefaultStyleSheet::threadViewUsernameFont() {
    // The middle step 2 leaves the base size unchanged. Steps 0 to 4 give 10 to 18 on a phone and
    // 18 to 26 on a tablet.
    return UIFont::systemFontOfSize((isTablet() ? 22.0 : 14.0) + 2.0 * (fontStep() - 2));
}
// Steps 0 to 4 give 11, 14, 17, 20 and 23 points.
Ref<UIFont> DefaultStyleSheet::tableFont() { return UIFont::boldSystemFontOfSize(11.0 + 3.0 * fontStep()); }
// Grows more slowly than the table font: 9, 11, 13, 15 and 17 points for steps 0 to 4.
Ref<UIFont> DefaultStyleSheet::messageFont() { return UIFont::systemFontOfSize(9.0 + 2.0 * fontStep()); }

} // namespace zd
