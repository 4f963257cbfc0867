// DefaultStyleSheet: the application's look on top of the stock sheet.
//
// It adds the classes post and message markup names (quote boxes, search
// hits, signatures, inline images), the drop-down, embossed, launcher and
// avatar buttons, and takes its bar tints and reading fonts from the data
// manager: the forum's tint and the font-size preference. It keeps no state;
// a new sheet is installed whenever the tint changes, so styles cached with
// the old tint go with the old sheet.
#pragma once

#include "lattice/style/LTDefaultStyleSheet.h"

namespace zd {

class DefaultStyleSheet : public LTDefaultStyleSheet {
public:
    // Makes a new sheet the global one.
    static void install();
    // Makes a branded build's own sheet the global one; anything that is not
    // a style sheet is refused with a log line and leaves the present one.
    static void installBranded(const Ref<Object>& sheet);

    static const StyleTable& table();
    const StyleTable& styleTable() const override { return table(); }

    // Markup classes.
    Ref<LTStyle> quoted0();
    Ref<LTStyle> quoted1();
    Ref<LTStyle> quoted2();
    Ref<LTStyle> searched();
    Ref<LTStyle> signature();
    Ref<LTStyle> lightGray();
    Ref<LTStyle> inlineImage();

    // Controls, by control state.
    Ref<LTStyle> dropButton(unsigned state);
    Ref<LTStyle> thumbViewDropdown(unsigned state);
    Ref<LTStyle> thumbViewNoBorder(unsigned state);
    Ref<LTStyle> smallEmbossedButton(unsigned state);
    // The stock launcher image, under a bottom-aligned two-line caption.
    Ref<LTStyle> launcherButton(unsigned state) override;
    Ref<LTStyle> profileAvatar(unsigned state);
    Ref<LTStyle> dropdown();

    Ref<UIColor> navigationBarTintColor() override;
    Ref<UIColor> toolbarTintColor() override;
    Ref<UIColor> tabBarTintColor() override;
    Ref<UIColor> tableRefreshHeaderBackgroundColor() override;
    Ref<UIColor> tableRefreshHeaderTextColor() override;
    Ref<UIColor> tableRefreshHeaderTextShadowColor() override;
    CGSize tableRefreshHeaderTextShadowOffset() override { return CGSizeMake(0, 1); }
    Ref<UIFont> tableRefreshHeaderLastUpdatedFont() override;
    Ref<UIFont> tableRefreshHeaderStatusFont() override;
    Ref<UIImage> tableRefreshHeaderArrowImage() override;
    Ref<UIColor> tableErrorTextColor() override;
    Ref<UIColor> tablePlainBackgroundColor() override;
    // Null: selected cells keep the platform's own selection look.
    Ref<UIColor> selectedBackgroundViewColor() override;
    Ref<UIColor> tableBackgroundColor();
    Ref<UIColor> tableCellBackgroundColor();
    Ref<UIColor> grayColor();
    Ref<UIColor> threadViewPostHeaderBackgroundColor();
    Ref<UIColor> threadViewPostHeaderSelectedBackgroundColor();
    Ref<UIColor> threadViewUsernameTextColor();
    Ref<UIColor> threadViewPostTitleTextColor();
    Ref<UIColor> threadViewUserTitleTextColor();
    Ref<UIColor> threadViewUserJoinDateTextColor();
    Ref<UIColor> threadViewUserPostsTextColor();
    Ref<UIColor> threadViewDateTextColor();
    Ref<UIColor> forumViewThreadDateTextColor();

    // Reading fonts, sized by the font-size preference (0 to 4, 2 the
    // middle; any other value reads as 2).
    Ref<UIFont> threadViewUsernameFont();
    Ref<UIFont> tableFont() override;
    Ref<UIFont> messageFont() override;

private:
    Ref<LTStyle> dropFrame(unsigned state, Ref<LTStyle> content);
    Ref<LTStyle> embossedText(const Ref<UIColor>& color);
};

} // namespace zd
