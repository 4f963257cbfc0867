/*
 * Builds bar items from a system code, a title, an image or a view, and answers the words a bar
 * needs for them. Changes of style, width or custom view are stored and then passed on through
 * notifyChange. The text methods differ in what wins: label puts the accessibility label first,
 * systemName ignores it, and buttonTitle answers only text meant to be drawn.
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/ui/UIView.h"

namespace zd {

namespace {

const char* systemLabel(UIBarButtonSystemItem item) {
    switch (item) {
    case UIBarButtonSystemItemDone: return "Done";
    case UIBarButtonSystemItemCancel: return "Cancel";
    case UIBarButtonSystemItemEdit: return "Edit";
    case UIBarButtonSystemItemSave: return "Save";
    case UIBarButtonSystemItemAdd: return "Add";
    // Spaces have no words, so label and systemName come out empty for them unless, for label, an
    // accessibility label is set.
    case UIBarButtonSystemItemFlexibleSpace:
    case UIBarButtonSystemItemFixedSpace: return "";
    case UIBarButtonSystemItemCompose: return "Compose";
    case UIBarButtonSystemItemReply: return "Reply";
    case UIBarButtonSystemItemAction: return "Action";
    case UIBarButtonSystemItemOrganize: return "Organize";
    case UIBarButtonSystemItemBookmarks: return "Bookmarks";
    case UIBarButtonSystemItemSearch: return "Search";
    case UIBarButtonSystemItemRefresh: return "Refresh";
    case UIBarButtonSystemItemStop: return "Stop";
    case UIBarButtonSystemItemCamera: return "Camera";
    case UIBarButtonSystemItemTrash: return "Trash";
    case UIBarButtonSystemItemPlay: return "Play";
    case UIBarButtonSystemItemPause: return "Pause";
    case UIBarButtonSystemItemRewind: return "Rewind";
    case UIBarButtonSystemItemFastForward: return "Fast Forward";
    case UIBarButtonSystemItemUndo: return "Undo";
    case UIBarButtonSystemItemRedo: return "Redo";
    case UIBarButtonSystemItemPageCurl: return "Page Curl";
    }
    return "";
}

// Separates system items drawn as text from the rest. For Refresh, buttonTitle is empty while
// label and systemName still answer "Refresh".
bool isWordItem(UIBarButtonSystemItem item) {
    switch (item) {
    case UIBarButtonSystemItemDone:
    case UIBarButtonSystemItemCancel:
    case UIBarButtonSystemItemEdit:
    case UIBarButtonSystemItemSave:
    case UIBarButtonSystemItemUndo:
    case UIBarButtonSystemItemRedo: return true;
    default: return false;
    }
}

} // namespace

// Done and Save take the Done style and the others the bordered one. title() stays empty here,
// because the words are looked up from systemItem_.
UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, UIAction action)
    : style_(systemItem == UIBarButtonSystemItemDone || systemItem == UIBarButtonSystemItemSave
                 ? UIBarButtonItemStyleDone
                 : UIBarButtonItemStyleBordered),
      action_(std::move(action)), isSystem_(true), systemItem_(systemItem) {}

UIBarButtonItem::UIBarButtonItem(const std::string& title, UIBarButtonItemStyle style, UIAction action)
    : style_(style), action_(std::move(action)) {
    // No change handler is installed yet during construction, so this stores the title without
    // notifying.
    setTitle(title);
}

UIBarButtonItem::UIBarButtonItem(const Ref<UIImage>& image, UIBarButtonItemStyle style, UIAction action)
    : style_(style), action_(std::move(action)) {
    setImage(image);
}

UIBarButtonItem::UIBarButtonItem(const Ref<UIView>& customView) : customView_(customView) {}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    style_ = style;
    notifyChange();
}

void UIBarButtonItem::setWidth(CGFloat width) {
    width_ = width;
    notifyChange();
}

void UIBarButtonItem::setCustomView(const Ref<UIView>& view) {
    customView_ = view;
    notifyChange();
}

std::string UIBarButtonItem::label() const {
    if (!accessibilityLabel().empty()) return accessibilityLabel();
    if (isSystem_) return systemLabel(systemItem_);
    return title();
}

std::string UIBarButtonItem::systemName() const { return isSystem_ ? systemLabel(systemItem_) : std::string(); }

std::string UIBarButtonItem::buttonTitle() const {
    if (isSystem_) return isWordItem(systemItem_) ? systemLabel(systemItem_) : "";
    return title();
}

void UIBarButtonItem::sendAction() {
    if (!isEnabled()) return;
    // The action may drop the last outside reference to this item; keep holds it alive until the
    // call returns.
    Ref<UIBarButtonItem> keep = self<UIBarButtonItem>();
    action_(this);
}

} // namespace zd
