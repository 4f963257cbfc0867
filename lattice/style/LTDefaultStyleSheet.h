// LTDefaultStyleSheet: the stock style sheet, whose methods are the
// system's named styles, colours and fonts.
//
// Views ask the global sheet for a style by name (with a control state) or
// call a colour or font accessor directly. Every entry builds a new value on
// each call; the base sheet caches the styles by name and state. The
// application's own sheet derives from this one, overrides entries (they
// are virtual) and adds names of its own in its own table.
#pragma once

#include "lattice/style/LTStyleSheet.h"
#include "platform/graphics/Geometry.h"

#include <string_view>

namespace zd {

class LTShape;
class UIColor;
class UIFont;
class UIImage;

class LTDefaultStyleSheet : public LTStyleSheet {
public:
    static const StyleTable& table();
    const StyleTable& styleTable() const override { return table(); }

    // Colours; nullptr where the stock sheet leaves the platform's own.
    virtual Ref<UIColor> textColor();
    virtual Ref<UIColor> highlightedTextColor();
    virtual Ref<UIColor> backgroundColor();
    virtual Ref<UIColor> navigationBarTintColor();
    virtual Ref<UIColor> toolbarTintColor();
    virtual Ref<UIColor> searchBarTintColor();
    virtual Ref<UIColor> tablePlainBackgroundColor();
    virtual Ref<UIColor> selectedBackgroundViewColor();
    virtual Ref<UIColor> tableGroupedBackgroundColor();
    virtual Ref<UIColor> searchTableBackgroundColor();
    virtual Ref<UIColor> searchTableSeparatorColor();
    virtual Ref<UIColor> linkTextColor();
    virtual Ref<UIColor> tableButtonTextColor();
    virtual Ref<UIColor> timestampTextColor();
    virtual Ref<UIColor> moreLinkTextColor();
    virtual Ref<UIColor> tableHeaderTextColor();
    virtual Ref<UIColor> tableHeaderShadowColor();
    virtual Ref<UIColor> tableHeaderTintColor();
    virtual Ref<UIColor> photoCaptionTextColor();
    virtual Ref<UIColor> photoCaptionTextShadowColor();
    virtual Ref<UIColor> screenBackgroundColor();
    virtual Ref<UIColor> tableActivityTextColor();
    virtual Ref<UIColor> tableErrorTextColor();
    virtual Ref<UIColor> tableSubTextColor();
    virtual Ref<UIColor> tableTitleTextColor();
    virtual Ref<UIColor> tabBarTintColor();
    virtual Ref<UIColor> tabTintColor();
    virtual Ref<UIColor> messageFieldTextColor();
    virtual Ref<UIColor> messageFieldSeparatorColor();
    virtual Ref<UIColor> thumbnailBackgroundColor();
    virtual Ref<UIColor> postButtonColor();
    virtual CGSize tableHeaderShadowOffset() { return CGSizeMake(0, 1); }
    virtual CGSize photoCaptionTextShadowOffset() { return CGSizeMake(0, 1); }

    // Fonts.
    virtual Ref<UIFont> font();
    virtual Ref<UIFont> buttonFont();
    virtual Ref<UIFont> tableFont();
    virtual Ref<UIFont> tableSmallFont();
    virtual Ref<UIFont> tableTitleFont();
    virtual Ref<UIFont> tableTimestampFont();
    virtual Ref<UIFont> tableButtonFont();
    virtual Ref<UIFont> tableSummaryFont();
    virtual Ref<UIFont> tableHeaderPlainFont();
    virtual Ref<UIFont> tableHeaderGroupedFont();
    virtual Ref<UIFont> photoCaptionFont();
    virtual Ref<UIFont> messageFont();
    virtual Ref<UIFont> errorTitleFont();
    virtual Ref<UIFont> errorSubtitleFont();
    virtual Ref<UIFont> activityLabelFont();
    virtual Ref<UIFont> activityBannerFont();

    // 1: the platform's blue cell selection.
    virtual int tableSelectionStyle() { return 1; }

    // The drag-to-refresh header of tables.
    virtual Ref<UIFont> tableRefreshHeaderLastUpdatedFont();
    virtual Ref<UIFont> tableRefreshHeaderStatusFont();
    virtual Ref<UIColor> tableRefreshHeaderBackgroundColor();
    virtual Ref<UIColor> tableRefreshHeaderTextColor();
    virtual Ref<UIColor> tableRefreshHeaderTextShadowColor();
    virtual CGSize tableRefreshHeaderTextShadowOffset() { return CGSizeMake(0, 1); }
    // The already loaded image for its bundle URL, else the bundle's file.
    virtual Ref<UIImage> tableRefreshHeaderArrowImage();

    // Named styles that vary with the control state.
    virtual Ref<LTStyle> linkText(unsigned state);
    virtual Ref<LTStyle> thumbView(unsigned state);
    virtual Ref<LTStyle> toolbarButton(unsigned state);
    virtual Ref<LTStyle> toolbarBackButton(unsigned state);
    virtual Ref<LTStyle> toolbarForwardButton(unsigned state);
    virtual Ref<LTStyle> toolbarRoundButton(unsigned state);
    virtual Ref<LTStyle> blackToolbarButton(unsigned state);
    virtual Ref<LTStyle> blackToolbarForwardButton(unsigned state);
    virtual Ref<LTStyle> blackToolbarRoundButton(unsigned state);
    virtual Ref<LTStyle> grayToolbarButton(unsigned state);
    virtual Ref<LTStyle> pickerCell(unsigned state);
    virtual Ref<LTStyle> tabGridTabImage(unsigned state);
    virtual Ref<LTStyle> tabGridTabTopLeft(unsigned state);
    virtual Ref<LTStyle> tabGridTabTopRight(unsigned state);
    virtual Ref<LTStyle> tabGridTabBottomRight(unsigned state);
    virtual Ref<LTStyle> tabGridTabBottomLeft(unsigned state);
    virtual Ref<LTStyle> tabGridTabLeft(unsigned state);
    virtual Ref<LTStyle> tabGridTabRight(unsigned state);
    virtual Ref<LTStyle> tabGridTabCenter(unsigned state);
    virtual Ref<LTStyle> tab(unsigned state);
    virtual Ref<LTStyle> tabRound(unsigned state);
    virtual Ref<LTStyle> pageDot(unsigned state);
    virtual Ref<LTStyle> launcherPageDot(unsigned state);
    virtual Ref<LTStyle> launcherButton(unsigned state);
    virtual Ref<LTStyle> launcherButtonImage(unsigned state);
    virtual Ref<LTStyle> textBarPostButton(unsigned state);
    // Named styles for every state.
    virtual Ref<LTStyle> linkHighlighted();
    virtual Ref<LTStyle> searchTextField();
    virtual Ref<LTStyle> textBarTextField();
    virtual Ref<LTStyle> searchBar();
    virtual Ref<LTStyle> searchBarBottom();
    virtual Ref<LTStyle> blackSearchBar();
    virtual Ref<LTStyle> tableHeader();
    virtual Ref<LTStyle> searchTableShadow();
    virtual Ref<LTStyle> blackBezel();
    virtual Ref<LTStyle> whiteBezel();
    virtual Ref<LTStyle> blackBanner();
    virtual Ref<LTStyle> miniBadge();
    virtual Ref<LTStyle> badge();
    virtual Ref<LTStyle> largeBadge();
    virtual Ref<LTStyle> tabBar();
    virtual Ref<LTStyle> tabStrip();
    virtual Ref<LTStyle> tabGrid();
    virtual Ref<LTStyle> tabOverflowLeft();
    virtual Ref<LTStyle> tabOverflowRight();
    virtual Ref<LTStyle> rounded();
    virtual Ref<LTStyle> postTextEditor();
    virtual Ref<LTStyle> photoCaption();
    virtual Ref<LTStyle> photoStatusLabel();
    virtual Ref<LTStyle> launcherCloseButtonImage();
    virtual Ref<LTStyle> launcherCloseButton();
    virtual Ref<LTStyle> textBar();
    virtual Ref<LTStyle> textBarFooter();

    // Builders shared by the named styles.
    virtual Ref<LTStyle> badgeWithFontSize(CGFloat fontSize);
    // corner: 0 none, 1 top left, 2 top right, 3 bottom right, 4 bottom
    // left, 5 both left, 6 both right.
    virtual Ref<LTStyle> tabGridTab(unsigned state, int corner);
    virtual Ref<LTStyle> toolbarButtonForState(unsigned state, Ref<LTShape> shape, const Ref<UIColor>& tintColor,
                                               Ref<UIFont> font);
    virtual Ref<UIColor> toolbarButtonColorWithTintColor(const Ref<UIColor>& tintColor, unsigned state);
    virtual Ref<UIColor> toolbarButtonTextColorForState(unsigned state);
    virtual Ref<LTStyle> selectionFillStyle(Ref<LTStyle> next);
    virtual Ref<LTStyle> pageDotWithColor(Ref<UIColor> color);
};

} // namespace zd
