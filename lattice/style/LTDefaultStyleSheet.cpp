/*
 * Supplies the stock look: colours, fonts, and named styles that are chains of links nested inside
 * one another. In a chain the outermost link acts first and hands its frame to the next, so
 * nesting order is paint order, and an inset or a border's width shifts what follows it. table()
 * maps style names to the methods that build them, and those methods read their tints mostly from
 * the sheet's own colour methods. The toolbar tint and the launcher's image parts are instead
 * asked of the global sheet, so that the application's sheet decides them.
 */
#include "lattice/style/LTDefaultStyleSheet.h"

#include "lattice/core/LTCoreFunctions.h"
#include "lattice/style/LTBorderStyles.h"
#include "lattice/style/LTColorAdditions.h"
#include "lattice/style/LTFillStyles.h"
#include "lattice/style/LTGeometryStyles.h"
#include "lattice/style/LTImageStyle.h"
#include "lattice/style/LTPartStyle.h"
#include "lattice/style/LTRoundedArrowShapes.h"
#include "lattice/style/LTRoundedRectangleShape.h"
#include "lattice/style/LTShadowStyles.h"
#include "lattice/style/LTStateStyles.h"
#include "lattice/style/LTTextStyle.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UITypes.h"

namespace zd {

namespace {

// Passed as the radius where no fixed length fits the shape; being negative, it cannot be mistaken
// for a real radius.
constexpr CGFloat kFullyRounded = -1;
// States are compared for equality below, not tested as bits, so a combined state such as
// highlighted and selected matches none of these and gets the normal look.
constexpr unsigned kHighlighted = UIControlStateHighlighted;
constexpr unsigned kDisabled = UIControlStateDisabled;
constexpr unsigned kSelected = UIControlStateSelected;

Ref<UIColor> rgb(int red, int green, int blue, CGFloat alpha = 1) {
    // Dividing by 255.0 keeps the fraction; with an integer 255 each component under 255 would
    // become 0.
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

Ref<UIColor> white(CGFloat whiteness, CGFloat alpha = 1) { return UIColor::colorWithWhite(whiteness, alpha); }

// A sheet may leave a tint unset (nullptr); what derives from it stays unset.
Ref<UIColor> multiplied(const Ref<UIColor>& color, CGFloat hueFactor, CGFloat saturationFactor, CGFloat valueFactor) {
    // A saturation factor of 0 turns a tint of whatever hue into a grey of the scaled value. The
    // edges of the search bar, tab bar and tab strip are made this way.
    return color ? multiplyHue(*color, hueFactor, saturationFactor, valueFactor) : nullptr;
}

// The sides come in UIEdgeInsets order: top, left, bottom, right. Positive numbers shrink the
// frame for the next link and negative ones grow it; several chains below pair the two so that a
// later link gets an earlier frame back.
Ref<LTStyle> inset(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right, Ref<LTStyle> next) {
    return LTInsetStyle::styleWithInset(UIEdgeInsetsMake(top, left, bottom, right), std::move(next));
}

// Same order of sides as inset(), but applied through the box link, which the chains below put
// directly around their text or image.
Ref<LTStyle> padding(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right, Ref<LTStyle> next) {
    return LTBoxStyle::styleWithPadding(UIEdgeInsetsMake(top, left, bottom, right), std::move(next));
}

Ref<LTStyle> roundedRect(CGFloat radius, Ref<LTStyle> next) {
    return LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithRadius(radius), std::move(next));
}

// The toolbar buttons of every sheet take the global sheet's tint, so that
// the application's sheet recolours them all; a global sheet that is not a
// stock sheet has no tint, and the asking sheet's own applies.
Ref<UIColor> globalToolbarTint(LTDefaultStyleSheet& fallback) {
    // The answer of a stock global sheet is final, even when it is null; the fallback is asked
    // only when the global sheet is of another kind.
    if (auto sheet = cast<LTDefaultStyleSheet>(LTStyleSheet::globalStyleSheet())) return sheet->toolbarTintColor();
    return fallback.toolbarTintColor();
}

// The part shared by the search field and the text bar's field; the caller wraps it in the shape
// it should fill. The inner shadow comes after the fill because it has to darken the background
// already painted. The bevel is lit from 270 degrees, which is below, so the bottom edge takes the
// fainter black (0.25) and the top edge the stronger one (0.4), and the field looks sunken.
Ref<LTStyle> textFieldBody(const Ref<UIColor>& background) {
    return inset(1, 0, 1, 0,
        LTShadowStyle::styleWithColor(white(1, 0.4), 0, CGSizeMake(0, 1),
            LTSolidFillStyle::styleWithColor(background,
                LTInnerShadowStyle::styleWithColor(white(0, 0.4), 3, CGSizeMake(0, 2),
                    LTBevelBorderStyle::styleWithHighlight(white(0, 0.25), white(0, 0.4), 1, 270, nullptr)))));
}

// The gradient runs from a lighter grey to the tint itself, and the edge is a darker grey. For the
// stock tint of 200, 200, 200 that is 240 at the light end and 164 for the line. With a coloured
// tint only the second gradient colour keeps its hue, since the other two are made with saturation
// 0. atBottom picks the side that carries the line.
Ref<LTStyle> searchBarWithBorder(const Ref<UIColor>& tint, bool atBottom) {
    Ref<UIColor> edge = multiplied(tint, 0, 0, 0.82);
    return LTLinearGradientFillStyle::styleWithColor1(multiplied(tint, 0, 0, 1.2), tint,
        atBottom ? LTFourBorderStyle::styleWithBottom(edge, 1, nullptr)
                 : LTFourBorderStyle::styleWithTop(edge, 1, nullptr));
}

} // namespace

const LTStyleSheet::StyleTable& LTDefaultStyleSheet::table() {
    // Built once, on the first call, and shared from then on. Names ending in a colon lead to
    // methods that take a control state, the others to methods without one. launcherCloseButton is
    // the exception: it is listed under both spellings, and its single method takes no state, so
    // both give the same look. A new named style needs a row here as well as its method. The base
    // class's table goes in as the first argument.
    static const StyleTable stock(&LTStyleSheet::table(), {
        {"linkText:", method(&LTDefaultStyleSheet::linkText)},
        {"thumbView:", method(&LTDefaultStyleSheet::thumbView)},
        {"toolbarButton:", method(&LTDefaultStyleSheet::toolbarButton)},
        {"toolbarBackButton:", method(&LTDefaultStyleSheet::toolbarBackButton)},
        {"toolbarForwardButton:", method(&LTDefaultStyleSheet::toolbarForwardButton)},
        {"toolbarRoundButton:", method(&LTDefaultStyleSheet::toolbarRoundButton)},
        {"blackToolbarButton:", method(&LTDefaultStyleSheet::blackToolbarButton)},
        {"blackToolbarForwardButton:", method(&LTDefaultStyleSheet::blackToolbarForwardButton)},
        {"blackToolbarRoundButton:", method(&LTDefaultStyleSheet::blackToolbarRoundButton)},
        {"grayToolbarButton:", method(&LTDefaultStyleSheet::grayToolbarButton)},
        {"pickerCell:", method(&LTDefaultStyleSheet::pickerCell)},
        {"tabGridTabImage:", method(&LTDefaultStyleSheet::tabGridTabImage)},
        {"tabGridTabTopLeft:", method(&LTDefaultStyleSheet::tabGridTabTopLeft)},
        {"tabGridTabTopRight:", method(&LTDefaultStyleSheet::tabGridTabTopRight)},
        {"tabGridTabBottomRight:", method(&LTDefaultStyleSheet::tabGridTabBottomRight)},
        {"tabGridTabBottomLeft:", method(&LTDefaultStyleSheet::tabGridTabBottomLeft)},
        {"tabGridTabLeft:", method(&LTDefaultStyleSheet::tabGridTabLeft)},
        {"tabGridTabRight:", method(&LTDefaultStyleSheet::tabGridTabRight)},
        {"tabGridTabCenter:", method(&LTDefaultStyleSheet::tabGridTabCenter)},
        {"tab:", method(&LTDefaultStyleSheet::tab)},
        {"tabRound:", method(&LTDefaultStyleSheet::tabRound)},
        {"pageDot:", method(&LTDefaultStyleSheet::pageDot)},
        {"launcherPageDot:", method(&LTDefaultStyleSheet::launcherPageDot)},
        {"launcherButton:", method(&LTDefaultStyleSheet::launcherButton)},
        {"launcherButtonImage:", method(&LTDefaultStyleSheet::launcherButtonImage)},
        {"textBarPostButton:", method(&LTDefaultStyleSheet::textBarPostButton)},
        {"linkHighlighted", method(&LTDefaultStyleSheet::linkHighlighted)},
        {"searchTextField", method(&LTDefaultStyleSheet::searchTextField)},
        {"textBarTextField", method(&LTDefaultStyleSheet::textBarTextField)},
        {"searchBar", method(&LTDefaultStyleSheet::searchBar)},
        {"searchBarBottom", method(&LTDefaultStyleSheet::searchBarBottom)},
        {"blackSearchBar", method(&LTDefaultStyleSheet::blackSearchBar)},
        {"tableHeader", method(&LTDefaultStyleSheet::tableHeader)},
        {"searchTableShadow", method(&LTDefaultStyleSheet::searchTableShadow)},
        {"blackBezel", method(&LTDefaultStyleSheet::blackBezel)},
        {"whiteBezel", method(&LTDefaultStyleSheet::whiteBezel)},
        {"blackBanner", method(&LTDefaultStyleSheet::blackBanner)},
        {"miniBadge", method(&LTDefaultStyleSheet::miniBadge)},
        {"badge", method(&LTDefaultStyleSheet::badge)},
        {"largeBadge", method(&LTDefaultStyleSheet::largeBadge)},
        {"tabBar", method(&LTDefaultStyleSheet::tabBar)},
        {"tabStrip", method(&LTDefaultStyleSheet::tabStrip)},
        {"tabGrid", method(&LTDefaultStyleSheet::tabGrid)},
        {"tabOverflowLeft", method(&LTDefaultStyleSheet::tabOverflowLeft)},
        {"tabOverflowRight", method(&LTDefaultStyleSheet::tabOverflowRight)},
        {"rounded", method(&LTDefaultStyleSheet::rounded)},
        {"postTextEditor", method(&LTDefaultStyleSheet::postTextEditor)},
        {"photoCaption", method(&LTDefaultStyleSheet::photoCaption)},
        {"photoStatusLabel", method(&LTDefaultStyleSheet::photoStatusLabel)},
        {"launcherCloseButtonImage", method(&LTDefaultStyleSheet::launcherCloseButtonImage)},
        {"launcherCloseButton", method(&LTDefaultStyleSheet::launcherCloseButton)},
        {"launcherCloseButton:", method(&LTDefaultStyleSheet::launcherCloseButton)},
        {"textBar", method(&LTDefaultStyleSheet::textBar)},
        {"textBarFooter", method(&LTDefaultStyleSheet::textBarFooter)},
    });
    return stock;
}

// Colours.

Ref<UIColor> LTDefaultStyleSheet::textColor() { return UIColor::blackColor(); }
Ref<UIColor> LTDefaultStyleSheet::highlightedTextColor() { return UIColor::whiteColor(); }
// Also the fill of the search field and the text bar's field, so changing it recolours those too.
Ref<UIColor> LTDefaultStyleSheet::backgroundColor() { return UIColor::whiteColor(); }
Ref<UIColor> LTDefaultStyleSheet::navigationBarTintColor() { return rgb(119, 140, 168); }
// The toolbar buttons do not use this directly: toolbarButtonColorWithTintColor() turns it into a
// resting or a pressed fill first.
Ref<UIColor> LTDefaultStyleSheet::toolbarTintColor() { return rgb(109, 132, 162); }
Ref<UIColor> LTDefaultStyleSheet::searchBarTintColor() { return rgb(200, 200, 200); }
// Null leaves a colour unset, so whoever uses one of these has to check before dereferencing it,
// as multiplied() does.
Ref<UIColor> LTDefaultStyleSheet::tablePlainBackgroundColor() { return nullptr; }
Ref<UIColor> LTDefaultStyleSheet::selectedBackgroundViewColor() { return nullptr; }
Ref<UIColor> LTDefaultStyleSheet::tableGroupedBackgroundColor() { return UIColor::groupTableViewBackgroundColor(); }
Ref<UIColor> LTDefaultStyleSheet::searchTableBackgroundColor() { return rgb(235, 235, 235); }
Ref<UIColor> LTDefaultStyleSheet::searchTableSeparatorColor() { return white(0.85); }
// Besides links, this colours the labels of unselected grid tabs and unselected round tabs.
Ref<UIColor> LTDefaultStyleSheet::linkTextColor() { return rgb(87, 107, 149); }
Ref<UIColor> LTDefaultStyleSheet::tableButtonTextColor() { return rgb(87, 107, 149); }
Ref<UIColor> LTDefaultStyleSheet::timestampTextColor() { return rgb(36, 112, 216); }
Ref<UIColor> LTDefaultStyleSheet::moreLinkTextColor() { return rgb(36, 112, 216); }
Ref<UIColor> LTDefaultStyleSheet::tableHeaderTextColor() { return nullptr; }
Ref<UIColor> LTDefaultStyleSheet::tableHeaderShadowColor() { return nullptr; }
// While this is null, both gradient colours that tableHeader() derives from it are null as well.
Ref<UIColor> LTDefaultStyleSheet::tableHeaderTintColor() { return nullptr; }
Ref<UIColor> LTDefaultStyleSheet::photoCaptionTextColor() { return UIColor::whiteColor(); }
Ref<UIColor> LTDefaultStyleSheet::photoCaptionTextShadowColor() { return white(0, 0.9); }
Ref<UIColor> LTDefaultStyleSheet::screenBackgroundColor() { return white(0, 0.8); }
Ref<UIColor> LTDefaultStyleSheet::tableActivityTextColor() { return rgb(99, 109, 125); }
Ref<UIColor> LTDefaultStyleSheet::tableErrorTextColor() { return rgb(96, 103, 111); }
Ref<UIColor> LTDefaultStyleSheet::tableSubTextColor() { return rgb(79, 89, 105); }
Ref<UIColor> LTDefaultStyleSheet::tableTitleTextColor() { return rgb(99, 109, 125); }
// Fills the tab bar and the selected round tab, and gives the selected plain tab its edge, which
// has to match the line under the bar.
Ref<UIColor> LTDefaultStyleSheet::tabBarTintColor() { return rgb(119, 140, 168); }
// Shared by the tab strip, the tab grid, the edges of unselected grid tabs and the fill of a
// selected tab; a change here moves them all together.
Ref<UIColor> LTDefaultStyleSheet::tabTintColor() { return rgb(228, 230, 235); }
Ref<UIColor> LTDefaultStyleSheet::messageFieldTextColor() { return white(0.5); }
Ref<UIColor> LTDefaultStyleSheet::messageFieldSeparatorColor() { return white(0.7); }
Ref<UIColor> LTDefaultStyleSheet::thumbnailBackgroundColor() { return white(0.95); }
// textBarPostButton() has blues of its own and does not read this colour.
Ref<UIColor> LTDefaultStyleSheet::postButtonColor() { return rgb(117, 144, 181); }

// Fonts.

Ref<UIFont> LTDefaultStyleSheet::font() { return UIFont::systemFontOfSize(14); }
Ref<UIFont> LTDefaultStyleSheet::buttonFont() { return UIFont::boldSystemFontOfSize(12); }
// photoStatusLabel() uses this font as well, so a new size also changes that label.
Ref<UIFont> LTDefaultStyleSheet::tableFont() { return UIFont::boldSystemFontOfSize(17); }
Ref<UIFont> LTDefaultStyleSheet::tableSmallFont() { return UIFont::boldSystemFontOfSize(15); }
Ref<UIFont> LTDefaultStyleSheet::tableTitleFont() { return UIFont::boldSystemFontOfSize(13); }
Ref<UIFont> LTDefaultStyleSheet::tableTimestampFont() { return UIFont::systemFontOfSize(13); }
Ref<UIFont> LTDefaultStyleSheet::tableButtonFont() { return UIFont::boldSystemFontOfSize(13); }
Ref<UIFont> LTDefaultStyleSheet::tableSummaryFont() { return UIFont::systemFontOfSize(17); }
Ref<UIFont> LTDefaultStyleSheet::tableHeaderPlainFont() { return UIFont::boldSystemFontOfSize(16); }
Ref<UIFont> LTDefaultStyleSheet::tableHeaderGroupedFont() { return UIFont::boldSystemFontOfSize(18); }
Ref<UIFont> LTDefaultStyleSheet::photoCaptionFont() { return UIFont::boldSystemFontOfSize(12); }
Ref<UIFont> LTDefaultStyleSheet::messageFont() { return UIFont::systemFontOfSize(15); }
Ref<UIFont> LTDefaultStyleSheet::errorTitleFont() { return UIFont::boldSystemFontOfSize(18); }
Ref<UIFont> LTDefaultStyleSheet::errorSubtitleFont() { return UIFont::boldSystemFontOfSize(12); }
Ref<UIFont> LTDefaultStyleSheet::activityLabelFont() { return UIFont::systemFontOfSize(17); }
Ref<UIFont> LTDefaultStyleSheet::activityBannerFont() { return UIFont::boldSystemFontOfSize(11); }

// Drag to refresh.

Ref<UIFont> LTDefaultStyleSheet::tableRefreshHeaderLastUpdatedFont() { return UIFont::systemFontOfSize(12); }
Ref<UIFont> LTDefaultStyleSheet::tableRefreshHeaderStatusFont() { return UIFont::boldSystemFontOfSize(13); }
Ref<UIColor> LTDefaultStyleSheet::tableRefreshHeaderBackgroundColor() { return rgb(226, 231, 237); }
Ref<UIColor> LTDefaultStyleSheet::tableRefreshHeaderTextColor() { return rgb(87, 108, 137); }
Ref<UIColor> LTDefaultStyleSheet::tableRefreshHeaderTextShadowColor() { return white(0.9); }

Ref<UIImage> LTDefaultStyleSheet::tableRefreshHeaderArrowImage() {
    // This address and the path in the fallback below name the same image, so they must change
    // together. The lookup by address is tried first, and the file is read only when it finds
    // nothing.
    static constexpr const char* kArrowURL = "bundle://Lattice.bundle/images/blueArrow.png";
    if (Ref<UIImage> cached = LTImageStyle::imageForURL(kArrowURL)) return cached;
    return UIImage::imageWithContentsOfFile(LTPathForBundleResource("Lattice.bundle/images/blueArrow.png"));
}

// Named styles.

Ref<LTStyle> LTDefaultStyleSheet::linkText(unsigned state) {
    // The highlight is a rounded grey plate larger than the text. The frame grows by 3 and 4
    // points for the plate and then shrinks by the same amounts, so the net shift is 0 and the
    // text stays where it was when the link is pressed.
    if (state == kHighlighted)
        return inset(-3, -4, -3, -4,
            roundedRect(4.5,
                LTSolidFillStyle::styleWithColor(white(0.75),
                    inset(3, 4, 3, 4, LTTextStyle::styleWithColor(linkTextColor(), nullptr)))));
    return LTTextStyle::styleWithColor(linkTextColor(), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::linkHighlighted() {
    // Unlike the pressed look of linkText(), this draws no text and does not grow the frame; it is
    // a translucent plate only, so what lies under it shows through.
    return roundedRect(4.5, LTSolidFillStyle::styleWithColor(white(0, 0.25), nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::thumbView(unsigned state) {
    // The image comes first, then the border, then the dimming when pressed. As the border has
    // already moved the frame in by its width of 1, the half-black fill covers the picture but not
    // the line around it.
    return LTImageStyle::styleWithImageURL({}, nullptr, 2, CGSizeZero,
        LTSolidBorderStyle::styleWithColor(white(0, 0.2), 1,
            state == kHighlighted ? LTSolidFillStyle::styleWithColor(white(0, 0.5), nullptr) : nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::toolbarButton(unsigned state) {
    // The four toolbar variants differ only in shape; colour, bevels and label come from
    // toolbarButtonForState(). The tint goes through globalToolbarTint() and not through this
    // sheet's own method, which is what keeps buttons from different sheets alike.
    return toolbarButtonForState(state, LTRoundedRectangleShape::shapeWithRadius(4.5),
                                 globalToolbarTint(*this), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::toolbarBackButton(unsigned state) {
    return toolbarButtonForState(state, LTRoundedLeftArrowShape::shapeWithRadius(4.5),
                                 globalToolbarTint(*this), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::toolbarForwardButton(unsigned state) {
    return toolbarButtonForState(state, LTRoundedRightArrowShape::shapeWithRadius(4.5),
                                 globalToolbarTint(*this), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::toolbarRoundButton(unsigned state) {
    return toolbarButtonForState(state, LTRoundedRectangleShape::shapeWithRadius(kFullyRounded),
                                 globalToolbarTint(*this), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::blackToolbarButton(unsigned state) {
    // The black and grey buttons pass a fixed tint and so do not follow the application's sheet.
    // At 10 / 255 the value is about 0.04, dark enough that a press lightens the button instead of
    // darkening it.
    return toolbarButtonForState(state, LTRoundedRectangleShape::shapeWithRadius(4.5), rgb(10, 10, 10), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::blackToolbarForwardButton(unsigned state) {
    return toolbarButtonForState(state, LTRoundedRightArrowShape::shapeWithRadius(4.5), rgb(10, 10, 10), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::blackToolbarRoundButton(unsigned state) {
    return toolbarButtonForState(state, LTRoundedRectangleShape::shapeWithRadius(kFullyRounded), rgb(10, 10, 10),
                                 nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::grayToolbarButton(unsigned state) {
    // With 40 / 255 the value is 0.16, still under the 0.2 limit in
    // toolbarButtonColorWithTintColor(), so this button lightens on a press like the black ones.
    return toolbarButtonForState(state, LTRoundedRectangleShape::shapeWithRadius(4.5), rgb(40, 40, 40), nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::searchTextField() {
    return roundedRect(kFullyRounded, textFieldBody(backgroundColor()));
}

Ref<LTStyle> LTDefaultStyleSheet::textBarTextField() {
    // The inset comes before the shape, so the rounded outline is laid out in the reduced frame: 6
    // points free above, 3 below and 6 on the right, with nothing taken on the left.
    return inset(6, 0, 3, 6, roundedRect(12.5, textFieldBody(backgroundColor())));
}

// The flag puts the line on the bottom edge here and on the top edge in searchBarBottom(); the
// rest of the two bars is the same.
Ref<LTStyle> LTDefaultStyleSheet::searchBar() { return searchBarWithBorder(searchBarTintColor(), true); }

Ref<LTStyle> LTDefaultStyleSheet::searchBarBottom() { return searchBarWithBorder(searchBarTintColor(), false); }

Ref<LTStyle> LTDefaultStyleSheet::blackSearchBar() {
    // Two border links in a row give two parallel lines. The first draws the dark line on the
    // bottom edge and moves that side in by 1, so the second, a faint white one, lands directly
    // above it. The sides without a colour do not move. Swapping the links would swap the lines.
    return LTLinearGradientFillStyle::styleWithColor1(white(0.4, 0.6), white(0, 0.8),
        LTFourBorderStyle::styleWithBottom(white(0, 0.8), 1,
            LTFourBorderStyle::styleWithBottom(white(1, 0.05), 1, nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::tableHeader() {
    // Read once so that both ends of the gradient come from the same tint. The light end is a
    // grey, since its saturation factor is 0. The inset then raises only the top of the frame, so
    // the line still falls on the true bottom edge.
    const Ref<UIColor> tint = tableHeaderTintColor();
    return LTLinearGradientFillStyle::styleWithColor1(multiplied(tint, 0, 0, 1.1), tint,
        inset(-1, 0, 0, 0, LTFourBorderStyle::styleWithBottom(white(0, 0.15), 1, nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::pickerCell(unsigned state) {
    // Only the selected state has a look of its own; highlighted and disabled cells get the pale
    // body. Both bodies have a border of width 1, so a cell keeps its inner frame when the
    // selection changes.
    Ref<LTStyle> body =
        state == kSelected
            ? LTLinearGradientFillStyle::styleWithColor1(rgb(79, 144, 255), rgb(49, 90, 255),
                  LTSolidBorderStyle::styleWithColor(rgb(53, 94, 255), 1, nullptr))
            : LTLinearGradientFillStyle::styleWithColor1(rgb(221, 231, 248), rgb(188, 206, 241),
                  LTLinearGradientBorderStyle::styleWithColor1(rgb(161, 187, 255), rgb(118, 130, 214), 1, nullptr));
    // The shape is set outside the branch, so both bodies share the same outline, and the inset of
    // 1 on each side applies to both.
    return roundedRect(kFullyRounded, inset(1, 1, 1, 1, std::move(body)));
}

Ref<LTStyle> LTDefaultStyleSheet::searchTableShadow() {
    // Fades from 18 per cent black to clear, so the table beneath shows through more and more; the
    // grey line marks the top edge where the shadow starts.
    return LTLinearGradientFillStyle::styleWithColor1(white(0, 0.18), UIColor::clearColor(),
        LTFourBorderStyle::styleWithTop(rgb(130, 130, 130), 1, nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::blackBezel() {
    return roundedRect(10, LTSolidFillStyle::styleWithColor(white(0, 0.7), nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::whiteBezel() {
    // The border has to follow the fill: painted earlier, its line would be covered by the opaque
    // white.
    return roundedRect(10, LTSolidFillStyle::styleWithColor(UIColor::whiteColor(),
        LTSolidBorderStyle::styleWithColor(rgb(178, 178, 178), 1, nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::blackBanner() {
    // A black line on the top edge and, one point further in, a faint white one that reads as a
    // lit rim. The order matters, because the first border moves the top of the frame in for the
    // second.
    return LTSolidFillStyle::styleWithColor(white(0, 0.5),
        LTFourBorderStyle::styleWithTop(UIColor::blackColor(), 1,
            LTFourBorderStyle::styleWithTop(white(1, 0.2), 1, nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::badgeWithFontSize(CGFloat fontSize) {
    // The inset of 1 before the fill and of -1 after it cancel out, so the white border starts one
    // point outside the fill. Being 2 points wide, it also covers the outermost point of the red,
    // and no gap shows between them. The shadow link precedes the fill that it applies to. The
    // label's padding is 7 points at each side, 1 above and 2 below, inside the border.
    return roundedRect(kFullyRounded,
        inset(1, 1, 1, 1,
            LTShadowStyle::styleWithColor(white(0, 0.8), 3, CGSizeMake(0, 4),
                LTReflectiveFillStyle::styleWithColor(rgb(221, 17, 27),
                    inset(-1, -1, -1, -1,
                        LTSolidBorderStyle::styleWithColor(UIColor::whiteColor(), 2,
                            padding(1, 7, 2, 7,
                                LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(fontSize),
                                                           UIColor::whiteColor(), nullptr))))))));
}

// The three badges differ in font size alone; borders, shadow and padding are fixed and do not
// scale with the text.
Ref<LTStyle> LTDefaultStyleSheet::miniBadge() { return badgeWithFontSize(12); }
Ref<LTStyle> LTDefaultStyleSheet::badge() { return badgeWithFontSize(15); }
Ref<LTStyle> LTDefaultStyleSheet::largeBadge() { return badgeWithFontSize(17); }

Ref<LTStyle> LTDefaultStyleSheet::tabBar() {
    // The line under the bar is a grey of 0.7 times the tint's value: for the stock 119, 140, 168
    // that is 168 * 0.7, about 118 in each component. tab() computes the same colour for its edge,
    // so the two factors must stay equal.
    const Ref<UIColor> tint = tabBarTintColor();
    return LTSolidFillStyle::styleWithColor(tint,
        LTFourBorderStyle::styleWithBottom(multiplied(tint, 0, 0, 0.7), 1, nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::tabStrip() {
    // The line is darker than the tab bar's, at 0.4 of the value: 235 * 0.4 = 94 in each component
    // for the stock tint.
    const Ref<UIColor> tint = tabTintColor();
    return LTReflectiveFillStyle::styleWithColor(tint,
        LTFourBorderStyle::styleWithBottom(multiplied(tint, 0, 0, 0.4), 1, nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::tabGrid() {
    // Here the hue and a scaled saturation are kept, unlike in the bars, so the grid stays in the
    // tint's own colour. With the stock tint the light end reaches 235 * 1.1 = 258.5, past full
    // value, and the border 235 * 0.86 = 202. The inset is uneven and negative: the frame grows by
    // 1 on the left, 1 at the bottom and 2 on the right.
    const Ref<UIColor> tint = tabTintColor();
    return roundedRect(8,
        inset(0, -1, -1, -2,
            LTShadowStyle::styleWithColor(white(1, 0.7), 1, CGSizeMake(0, 1),
                LTLinearGradientFillStyle::styleWithColor1(multiplied(tint, 1, 0.9, 1.1), tint,
                    LTSolidBorderStyle::styleWithColor(multiplied(tint, 1, 1.1, 0.86), 1, nullptr)))));
}

Ref<LTStyle> LTDefaultStyleSheet::tabGridTabImage(unsigned) {
    // The state is not used, so a grid tab's image looks the same whether or not the tab is
    // selected.
    return LTImageStyle::styleWithImageURL({}, nullptr, 7, CGSizeZero, nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::tabGridTab(unsigned state, int corner) {
    // Matches the radius of 8 that tabGrid() uses, so that the outer tabs follow the rounded
    // corners of the grid behind them.
    constexpr CGFloat r = 8;
    Ref<LTShape> shape;
    // The radii go clockwise from the top left: top left, top right, bottom right, bottom left.
    // Cases 1 to 4 round a single corner in that order, 5 rounds both left corners, 6 both right
    // ones, and other numbers give a plain rectangle for the tabs in between.
    switch (corner) {
    case 1: shape = LTRoundedRectangleShape::shapeWithTopLeft(r, 0, 0, 0); break;
    case 2: shape = LTRoundedRectangleShape::shapeWithTopLeft(0, r, 0, 0); break;
    case 3: shape = LTRoundedRectangleShape::shapeWithTopLeft(0, 0, r, 0); break;
    case 4: shape = LTRoundedRectangleShape::shapeWithTopLeft(0, 0, 0, r); break;
    case 5: shape = LTRoundedRectangleShape::shapeWithTopLeft(r, 0, 0, r); break;
    case 6: shape = LTRoundedRectangleShape::shapeWithTopLeft(0, r, r, 0); break;
    default: shape = LTRectangleShape::shape(); break;
    }
    const auto font = UIFont::boldSystemFontOfSize(11);
    // Shared by both looks so that image and label sit alike within the padding. The image part is
    // drawn from this sheet's own tabGridTabImage(), not looked up in the global sheet as the
    // launcher does.
    auto content = [&](Ref<LTStyle> text) {
        return padding(11, 10, 9, 10, LTPartStyle::styleWithName("image", tabGridTabImage(state), std::move(text)));
    };
    // A selected tab is filled and gets an inner shadow without offset, which darkens all its
    // sides evenly, as if pressed in.
    if (state == kSelected)
        return LTShapeStyle::styleWithShape(std::move(shape),
            LTSolidFillStyle::styleWithColor(rgb(150, 168, 191),
                LTInnerShadowStyle::styleWithColor(white(0, 0.6), 3, CGSizeMake(0, 0),
                    content(LTTextStyle::styleWithFont(font, UIColor::whiteColor(), 8, white(0, 0.1),
                                                       CGSizeMake(-1, -1), nullptr)))));
    // An unselected tab has no fill, so the grid's gradient shows through it. The light at 125
    // degrees comes from above and to the left, so the edges facing that way are white and the
    // opposite ones a darker tone of the tint, which separates neighbouring tabs.
    return LTShapeStyle::styleWithShape(std::move(shape),
        LTBevelBorderStyle::styleWithHighlight(white(1, 0.7), multiplied(tabTintColor(), 1, 1.1, 0.88), 1, 125,
            content(LTTextStyle::styleWithFont(font, linkTextColor(), 8, white(1, 0.9), CGSizeMake(0, -1),
                                               nullptr))));
}

// The numbers passed here and below are the cases of the switch in tabGridTab(); 0 falls to its
// default.
Ref<LTStyle> LTDefaultStyleSheet::tabGridTabTopLeft(unsigned state) { return tabGridTab(state, 1); }
Ref<LTStyle> LTDefaultStyleSheet::tabGridTabTopRight(unsigned state) { return tabGridTab(state, 2); }
Ref<LTStyle> LTDefaultStyleSheet::tabGridTabBottomRight(unsigned state) { return tabGridTab(state, 3); }
Ref<LTStyle> LTDefaultStyleSheet::tabGridTabBottomLeft(unsigned state) { return tabGridTab(state, 4); }
Ref<LTStyle> LTDefaultStyleSheet::tabGridTabLeft(unsigned state) { return tabGridTab(state, 5); }
Ref<LTStyle> LTDefaultStyleSheet::tabGridTabRight(unsigned state) { return tabGridTab(state, 6); }
Ref<LTStyle> LTDefaultStyleSheet::tabGridTabCenter(unsigned state) { return tabGridTab(state, 0); }

Ref<LTStyle> LTDefaultStyleSheet::tab(unsigned state) {
    const auto font = UIFont::boldSystemFontOfSize(14);
    if (state == kSelected) {
        // The same grey as the line under the tab bar, so that the outline of the open tab
        // continues that line.
        const Ref<UIColor> edge = multiplied(tabBarTintColor(), 0, 0, 0.7);
        // The fill starts 5 points down and 1 in from the sides. The next inset gives back one
        // point on those three sides, so the border lies directly around the fill. The bottom
        // colour is null and the bottom inset 0, which leaves the tab open towards what is below.
        // Note that the border takes its colours as top, right, bottom, left, while the insets go
        // top, left, bottom, right.
        return LTShapeStyle::styleWithShape(LTRoundedRectangleShape::shapeWithTopLeft(4.5, 4.5, 0, 0),
            inset(5, 1, 0, 1,
                LTReflectiveFillStyle::styleWithColor(tabTintColor(),
                    inset(-1, -1, 0, -1,
                        LTFourBorderStyle::styleWithTop(edge, edge, nullptr, edge, 1,
                            padding(6, 12, 2, 12,
                                LTTextStyle::styleWithFont(font, textColor(), 8, white(1, 0.8), CGSizeMake(0, -1),
                                                           nullptr)))))));
    }
    // Without a border, the inset alone has to place the label where the selected tab has it: 5 +
    // 6 = 11 points from the top and 1 + 12 = 13 from the sides in both. Change one branch and the
    // label jumps on selection.
    return inset(5, 1, 1, 1,
        padding(6, 12, 2, 12,
            LTTextStyle::styleWithFont(font, UIColor::whiteColor(), 8, white(0, 0.6), CGSizeMake(0, -1), nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::tabRound(unsigned state) {
    const auto font = UIFont::boldSystemFontOfSize(13);
    // The pill is inset by 1 at the sides and then grown by 1 again, so both looks end with the
    // same 10 points of padding left and right and the label does not shift sideways. The -1 inset
    // follows the inner shadow because only the label should get the wider frame.
    if (state == kSelected)
        return roundedRect(kFullyRounded,
            inset(9, 1, 8, 1,
                LTShadowStyle::styleWithColor(white(1, 0.8), 0, CGSizeMake(0, 1),
                    LTReflectiveFillStyle::styleWithColor(tabBarTintColor(),
                        LTInnerShadowStyle::styleWithColor(white(0, 0.3), 1, CGSizeMake(1, 1),
                            inset(-1, -1, -1, -1,
                                padding(0, 10, 0, 10,
                                    LTTextStyle::styleWithFont(font, UIColor::whiteColor(), 8, white(0, 0.5),
                                                               CGSizeMake(0, -1), nullptr))))))));
    return padding(0, 10, 0, 10,
        LTTextStyle::styleWithFont(font, linkTextColor(), 8, white(1, 0.9), CGSizeMake(0, -1), nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::tabOverflowLeft() {
    // This and the right-hand image have fixed addresses and take no state, so they look the same
    // at all times.
    return LTImageStyle::styleWithImageURL("bundle://Lattice.bundle/images/overflowLeft.png", nullptr, 4, CGSizeZero,
                                           nullptr);
}

Ref<LTStyle> LTDefaultStyleSheet::tabOverflowRight() {
    return LTImageStyle::styleWithImageURL("bundle://Lattice.bundle/images/overflowRight.png", nullptr, 4, CGSizeZero,
                                           nullptr);
}

// Sets the rounded shape first, so that the content link after it works with that outline.
Ref<LTStyle> LTDefaultStyleSheet::rounded() { return roundedRect(8, LTContentStyle::styleWithNext(nullptr)); }

Ref<LTStyle> LTDefaultStyleSheet::postTextEditor() {
    // The inset precedes the shape, so the white plate itself is smaller than the view by 6 points
    // above and below and 5 at each side.
    return inset(6, 5, 6, 5, roundedRect(15, LTSolidFillStyle::styleWithColor(UIColor::whiteColor(), nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::photoCaption() {
    // The border uses the same half-black as the fill and lies on top of it, so the top edge comes
    // out darker than the rest without a colour of its own. Font, text colour and shadow come from
    // the sheet's photo caption methods.
    return LTSolidFillStyle::styleWithColor(white(0, 0.5),
        LTFourBorderStyle::styleWithTop(white(0, 0.5), 1,
            padding(8, 8, 8, 8,
                LTTextStyle::styleWithFont(photoCaptionFont(), photoCaptionTextColor(), 0,
                                           photoCaptionTextShadowColor(), photoCaptionTextShadowOffset(),
                                           1 /* centred */, 0, 4 /* tail truncation */, 6, nullptr))));
}

Ref<LTStyle> LTDefaultStyleSheet::photoStatusLabel() {
    // The tall padding, 20 points above and below against 8 at the sides, makes a band around the
    // text.
    return LTSolidFillStyle::styleWithColor(white(0, 0.5),
        padding(20, 8, 20, 8,
            LTTextStyle::styleWithFont(tableFont(), rgb(200, 200, 200), white(0, 0.9), CGSizeMake(0, -1), nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::pageDot(unsigned state) {
    // Only the selected dot is white; a highlighted or disabled one gets the same dark grey as a
    // dot at rest.
    return pageDotWithColor(state == kSelected ? UIColor::whiteColor() : rgb(77, 77, 77));
}

// Calls this sheet's pageDot() directly, so the launcher's dots match the ordinary ones unless
// this method is changed.
Ref<LTStyle> LTDefaultStyleSheet::launcherPageDot(unsigned state) { return pageDot(state); }

Ref<LTStyle> LTDefaultStyleSheet::launcherButton(unsigned state) {
    // The image style is asked of the global sheet by name, with the state passed on, so an
    // application sheet can replace the image's look and keep the label. The label itself does not
    // depend on the state; the pressed effect comes from launcherButtonImage(). A global sheet
    // must be in place, as the pointer is used without a check.
    return LTPartStyle::styleWithName("image",
        LTStyleSheet::globalStyleSheet()->styleWithSelector("launcherButtonImage:", state),
        LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(11), rgb(180, 180, 180), 11, nullptr, CGSizeZero,
                                   nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::launcherButtonImage(unsigned state) {
    // Selected counts as pressed too. The dark fill comes after the image link and therefore
    // darkens the picture already drawn; at rest the chain ends with the image.
    const bool pressed = state == kHighlighted || state == kSelected;
    // The negative top margin lifts the image by 7 points, and the 11 at the bottom keep it apart
    // from the label.
    return LTBoxStyle::styleWithMargin(UIEdgeInsetsMake(-7, 0, 11, 0),
        roundedRect(8,
            LTImageStyle::styleWithImageURL({}, nullptr, 4, CGSizeZero,
                pressed ? LTBlendStyle::styleWithBlend(20,
                              LTSolidFillStyle::styleWithColor(white(0, 0.5), nullptr))
                        : nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::launcherCloseButtonImage() {
    // The image is given a fixed size of 10 by 10 points, and the top margin of -2 shifts it
    // upwards.
    return LTBoxStyle::styleWithMargin(UIEdgeInsetsMake(-2, 0, 0, 0),
        LTImageStyle::styleWithImageURL({}, nullptr, 4, CGSizeMake(10, 10), nullptr));
}

Ref<LTStyle> LTDefaultStyleSheet::launcherCloseButton() {
    // Built like the badge: the fill is inset by 1, the frame then grows by 1 again, and the
    // 2-point white border overlaps the edge of the black. The image comes last, so it is painted
    // within the border. It is looked up in the global sheet under the name without a colon,
    // because that method takes no state.
    return roundedRect(kFullyRounded,
        inset(1, 1, 1, 1,
            LTShadowStyle::styleWithColor(white(0, 0.5), 2, CGSizeMake(0, 3),
                LTSolidFillStyle::styleWithColor(UIColor::blackColor(),
                    inset(-1, -1, -1, -1,
                        LTSolidBorderStyle::styleWithColor(UIColor::whiteColor(), 2,
                            LTPartStyle::styleWithName("image",
                                LTStyleSheet::globalStyleSheet()->styleWithSelector("launcherCloseButtonImage"),
                                nullptr)))))));
}

Ref<LTStyle> LTDefaultStyleSheet::textBar() {
    // The grey line is drawn first and moves the top in by 1, so the white line falls just inside
    // it and gives the bar a lit upper rim.
    return LTLinearGradientFillStyle::styleWithColor1(rgb(237, 239, 241), rgb(206, 208, 212),
        LTFourBorderStyle::styleWithTop(rgb(187, 189, 190), 1,
            LTFourBorderStyle::styleWithTop(UIColor::whiteColor(), 1, nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::textBarFooter() {
    // The gradient starts at 206, 208, 212, the colour at which textBar() ends, so the two bars
    // continue each other when stacked; change both together.
    return LTLinearGradientFillStyle::styleWithColor1(rgb(206, 208, 212), rgb(184, 186, 190),
        LTFourBorderStyle::styleWithTop(rgb(161, 161, 161), 1,
            LTFourBorderStyle::styleWithTop(rgb(230, 232, 235), 1, nullptr)));
}

Ref<LTStyle> LTDefaultStyleSheet::textBarPostButton(unsigned state) {
    // A press changes the fill and leaves the text alone, while disabling fades the text to half
    // and leaves the fill alone.
    const Ref<UIColor> fill = state == kHighlighted ? rgb(19, 61, 126) : rgb(31, 100, 206);
    const Ref<UIColor> text = state == kDisabled ? white(1, 0.5) : UIColor::whiteColor();
    // The border's gradient begins with the fill colour, so it blends into the button at one end
    // and shows at the other. The border moves all sides in by 1; the inset after it gives that
    // point back left and right only, so the label's 9 points of side padding count from the
    // border's outer edge.
    return roundedRect(13,
        inset(2, 0, 1, 0,
            LTShadowStyle::styleWithColor(white(1, 0.5), 0, CGSizeMake(0, 1),
                LTReflectiveFillStyle::styleWithColor(fill,
                    LTLinearGradientBorderStyle::styleWithColor1(fill, rgb(14, 83, 187), 1,
                        inset(0, -1, 0, -1,
                            padding(8, 9, 8, 9,
                                LTTextStyle::styleWithFont(UIFont::boldSystemFontOfSize(15), text, white(0, 0.3),
                                                           CGSizeMake(0, -1), nullptr))))))));
}

// Builders.

Ref<LTStyle> LTDefaultStyleSheet::toolbarButtonForState(unsigned state, Ref<LTShape> shape,
                                                        const Ref<UIColor>& tintColor, Ref<UIFont> font) {
    // Worked out before the chain because the first bevel derives its tones from it, so the edges
    // darken along with the fill on a press. A null tint gives a null colour here, and
    // multiplied() passes that on to both tones.
    const Ref<UIColor> color = toolbarButtonColorWithTintColor(tintColor, state);
    // The first bevel's two tones, at 0.7 and 0.6 of the fill's value, are both darker than the
    // fill: 157 gives about 110 and 94. It moves the frame in by 1, and the inset gives that back
    // at the sides only. The second bevel therefore starts one point lower at the top but at the
    // same sides; it has a shadow tone and no highlight. Both are lit from below. The image link
    // wraps the text link, so the image comes before the label.
    return LTShapeStyle::styleWithShape(std::move(shape),
        inset(2, 0, 1, 0,
            LTShadowStyle::styleWithColor(white(1, 0.18), 0, CGSizeMake(0, 1),
                LTReflectiveFillStyle::styleWithColor(color,
                    LTBevelBorderStyle::styleWithHighlight(multiplied(color, 1, 0.9, 0.7),
                                                           multiplied(color, 1, 0.5, 0.6), 1, 270,
                        inset(0, -1, 0, -1,
                            LTBevelBorderStyle::styleWithHighlight(nullptr, white(0, 0.15), 1, 270,
                                padding(8, 8, 8, 8,
                                    make<LTImageStyle>(
                                        LTTextStyle::styleWithFont(std::move(font),
                                                                   toolbarButtonTextColorForState(state),
                                                                   white(0, 0.4), CGSizeMake(0, -1),
                                                                   nullptr))))))))));
}

Ref<UIColor> LTDefaultStyleSheet::toolbarButtonColorWithTintColor(const Ref<UIColor>& tintColor, unsigned state) {
    // An unset tint stays unset; value() and saturation() below need a real colour.
    if (!tintColor) return nullptr;
    if (state == kHighlighted || state == kSelected) {
        // Darkening a tint this dark would hardly show, so a press lightens it by a fixed amount:
        // 10 / 255 = 0.04 becomes 0.24.
        if (value(*tintColor) < 0.2) return addHue(*tintColor, 0, 0, 0.2);
        // The stock tint 109, 132, 162 has saturation 53 / 162 = 0.33, so it takes the first
        // choice and its value drops from 162 to 65. Paler tints are darkened less, to 0.64, and
        // gain saturation instead.
        return saturation(*tintColor) > 0.3 ? multiplyHue(*tintColor, 1, 1.0, 0.4)
                                            : multiplyHue(*tintColor, 1, 2.3, 0.64);
    }
    // At rest, and when disabled, the stock tint goes from saturation 0.33 to 0.52 and from value
    // 162 to 157. Tints that are already strong get a smaller rise in saturation and a clearer
    // drop in value.
    return saturation(*tintColor) < 0.5 ? multiplyHue(*tintColor, 1, 1.6, 0.97)
                                        : multiplyHue(*tintColor, 1, 1.25, 0.75);
}

Ref<UIColor> LTDefaultStyleSheet::toolbarButtonTextColorForState(unsigned state) {
    // The text is the only thing that marks a disabled toolbar button, since its fill is the same
    // as at rest.
    return state == kDisabled ? white(1, 0.4) : UIColor::whiteColor();
}

Ref<LTStyle> LTDefaultStyleSheet::selectionFillStyle(Ref<LTStyle> next) {
    // The blue is fixed and does not depend on a tint; the caller's next link is drawn on top of
    // it.
    return LTLinearGradientFillStyle::styleWithColor1(rgb(5, 140, 245), rgb(1, 93, 230), std::move(next));
}

Ref<LTStyle> LTDefaultStyleSheet::pageDotWithColor(Ref<UIColor> color) {
    // The right margin of 10 points separates a dot from the one after it; the colour is left to
    // the caller, so all dots share the same size and spacing.
    return LTBoxStyle::styleWithMargin(UIEdgeInsetsMake(0, 0, 0, 10), UIEdgeInsetsMake(6, 6, 0, 0),
        roundedRect(2.5, LTSolidFillStyle::styleWithColor(std::move(color), nullptr)));
}

} // namespace zd
