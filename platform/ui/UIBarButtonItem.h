// UIBarButtonItem: a button in a navigation bar or a toolbar.
//
// An item is a system item (Done, Cancel, Edit, Add, Refresh, the spaces
// and so on, drawn by the bar), a titled or image item in one of three
// styles, or a custom view that the bar places as it is (a spinner, a
// segmented control). Tapping a button item sends its action with the item
// as sender.
#pragma once

#include "platform/ui/UIAction.h"
#include "platform/ui/UIBarItem.h"

namespace zd {

class UIView;

enum UIBarButtonItemStyle : int {
    UIBarButtonItemStylePlain = 0,
    UIBarButtonItemStyleBordered = 1,
    UIBarButtonItemStyleDone = 2,
};

enum UIBarButtonSystemItem : int {
    UIBarButtonSystemItemDone,
    UIBarButtonSystemItemCancel,
    UIBarButtonSystemItemEdit,
    UIBarButtonSystemItemSave,
    UIBarButtonSystemItemAdd,
    UIBarButtonSystemItemFlexibleSpace,
    UIBarButtonSystemItemFixedSpace,
    UIBarButtonSystemItemCompose,
    UIBarButtonSystemItemReply,
    UIBarButtonSystemItemAction,
    UIBarButtonSystemItemOrganize,
    UIBarButtonSystemItemBookmarks,
    UIBarButtonSystemItemSearch,
    UIBarButtonSystemItemRefresh,
    UIBarButtonSystemItemStop,
    UIBarButtonSystemItemCamera,
    UIBarButtonSystemItemTrash,
    UIBarButtonSystemItemPlay,
    UIBarButtonSystemItemPause,
    UIBarButtonSystemItemRewind,
    UIBarButtonSystemItemFastForward,
    UIBarButtonSystemItemUndo,
    UIBarButtonSystemItemRedo,
    UIBarButtonSystemItemPageCurl,
};

class UIBarButtonItem : public UIBarItem {
public:
    UIBarButtonItem() = default;
    explicit UIBarButtonItem(UIBarButtonSystemItem systemItem, UIAction action = {});
    UIBarButtonItem(const std::string& title, UIBarButtonItemStyle style, UIAction action = {});
    UIBarButtonItem(const Ref<UIImage>& image, UIBarButtonItemStyle style, UIAction action = {});
    explicit UIBarButtonItem(const Ref<UIView>& customView);

    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    // A fixed width; 0 lets the bar size the item.
    CGFloat width() const { return width_; }
    void setWidth(CGFloat width);
    const Ref<UIView>& customView() const { return customView_; }
    void setCustomView(const Ref<UIView>& view);
    const UIAction& action() const { return action_; }
    void setAction(UIAction action) { action_ = std::move(action); }

    bool isSystemItem() const { return isSystem_; }
    UIBarButtonSystemItem systemItem() const { return systemItem_; }
    bool isSpace() const {
        return isSystem_ &&
               (systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace);
    }
    // The words a system item stands for ("Done", "Add", "Refresh"), also
    // the accessibility label of its button; the title for other items.
    // An accessibility label set on the item takes the place of these words.
    std::string label() const;
    // The system item's own words, whatever its accessibility label says:
    // they name the glyph its button draws. Empty for other items.
    std::string systemName() const;
    // What the bar's button shows as text: system items with a word
    // ("Done", "Edit"), or the title.
    std::string buttonTitle() const;

    // Sends the action with this item as sender.
    void sendAction();

private:
    UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
    CGFloat width_ = 0;
    Ref<UIView> customView_;
    UIAction action_;
    bool isSystem_ = false;
    UIBarButtonSystemItem systemItem_ = UIBarButtonSystemItemDone;
};

} // namespace zd
