// UIActionSheet: a choice of actions that slides up from the bottom.
//
// Made with a title, a delegate and the titles of the buttons, the sheet
// numbers them: the destructive button first, then the others in order,
// the cancel button last. Showing it (from a view, the toolbar, the tab bar
// or a bar button item: the phone shows each the same way) dims the screen;
// tapping a button tells the delegate its index and dismisses the sheet. On
// a tablet a sheet shown from a bar button item or a rectangle sits in a
// popover instead, without its cancel button: a tap outside clicks the
// cancel index (the delegate hears the click, then the dismissal). A sheet
// taller than the screen scrolls its title and choices; the cancel button
// stays below them. Such a sheet shows that it scrolls: its list ends
// halfway down a choice, and its scroll indicator flashes as it comes up.
// It is placed by one rule as it opens and again after every turn while it
// is up, so a turned sheet lies as one opened in the new orientation. The
// sheet keeps itself alive while it is shown.
#pragma once

#include "platform/ui/UIView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zd {

class UIActionSheet;
class UIBarButtonItem;
class UILabel;
class UIPopoverController;
class UIScrollView;
class UITabBar;
class UIToolbar;

namespace detail {
class PopupWindow;
}

enum UIActionSheetStyle : int {
    UIActionSheetStyleAutomatic = -1,
    UIActionSheetStyleDefault = 0,
    UIActionSheetStyleBlackTranslucent = 2,
    UIActionSheetStyleBlackOpaque = 1,
};

// Every message is optional.
class UIActionSheetDelegate {
public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet&, long /*buttonIndex*/) {}
    // Escape on a sheet that has no Cancel button: the delegate may close
    // it as its own Cancel (a control it put in the sheet) would.
    virtual void actionSheetCancel(UIActionSheet&) {}
    virtual void willPresentActionSheet(UIActionSheet&) {}
    virtual void didPresentActionSheet(UIActionSheet&) {}
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet&, long /*buttonIndex*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long /*buttonIndex*/) {}
};

class UIActionSheet : public UIView {
public:
    UIActionSheet();
    UIActionSheet(const std::string& title, Weak<UIActionSheetDelegate> delegate, const std::string& cancelButtonTitle,
                  const std::string& destructiveButtonTitle, const std::vector<std::string>& otherButtonTitles = {});
    ~UIActionSheet() override;

    // The sheets on screen, oldest first.
    static std::vector<Ref<UIActionSheet>> visibleActionSheets();

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    Weak<UIActionSheetDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UIActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    UIActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(UIActionSheetStyle style) { style_ = style; }

    long addButtonWithTitle(const std::string& title);
    std::string buttonTitleAtIndex(long index) const;
    long numberOfButtons() const { return long(buttons_.size()); }
    long cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(long index) { cancelIndex_ = index; }
    long destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(long index) { destructiveIndex_ = index; }
    long firstOtherButtonIndex() const;
    long indexOfButtonWithTitle(const std::string& title) const;
    bool isVisible() const { return visible_; }

    void showInView(const Ref<UIView>& view);
    void showFromToolbar(const Ref<UIToolbar>& toolbar);
    void showFromTabBar(const Ref<UITabBar>& tabBar);
    void showFromBarButtonItem(const Ref<UIBarButtonItem>& item, bool animated);
    void showFromRect(CGRect rect, const Ref<UIView>& view, bool animated);
    // A rectangle the screen lays out again (a table's row), measured each
    // time the sheet's popover is placed (see UIPopoverController).
    void showFromRect(std::function<CGRect()> measure, const Ref<UIView>& view, bool animated);
    void clickButtonAtIndex(long index);
    void dismissWithClickedButtonIndex(long index, bool animated);

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    std::string visibleText() const override { return title_; }

private:
    class PopoverWatcher;
    void present(bool animated);
    // Sizes and places the sheet on the bottom edge of area (its window's
    // content).
    void placeIn(CGRect area);
    void presentInPopover(std::function<CGRect()> rect, const Ref<UIView>& view, const Ref<UIBarButtonItem>& item,
                          bool animated);
    void makeContent(bool withCancel);
    // The sheet is gone: the list of shown sheets and the delegate hear of it.
    void finishDismissal(long index);
    // The height the content needs; with apply, places it in a sheet that
    // is height high.
    CGFloat layoutContent(CGFloat width, bool apply, CGFloat height);
    // The height of a sheet that fits in room, cutting a choice in half
    // where the list must scroll.
    CGFloat heightWithin(CGFloat width, CGFloat room);

    std::string title_;
    Weak<UIActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    long cancelIndex_ = -1;
    long destructiveIndex_ = -1;
    UIActionSheetStyle style_ = UIActionSheetStyleAutomatic;
    bool visible_ = false;
    bool dismissing_ = false;
    Ref<UIScrollView> list_;
    Ref<UILabel> titleLabel_;
    std::vector<Ref<UIView>> buttonViews_;
    // Measured by the last layoutContent: where the choices start in the
    // list, and the list's whole height.
    CGFloat firstChoiceTop_ = 0;
    CGFloat listHeight_ = 0;
    // The frame the sheet last gave itself, and the top edge its owner
    // chose instead, once it moved the sheet.
    std::optional<CGRect> placed_;
    std::optional<CGFloat> ownerTop_;
    Ref<detail::PopupWindow> window_;
    Ref<UIPopoverController> popover_;
    Ref<PopoverWatcher> popoverWatcher_;
};

} // namespace zd
