/*
 * Each setter here stores its value and then runs the installed change handler, if there is one,
 * so whoever shows the item can redraw.
 */
#include "platform/ui/UINavigationItem.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

namespace zd {

void UINavigationItem::setTitle(const std::string& title) {
    // Setting the same title again stays silent, while the other setters notify even for an
    // unchanged value.
    if (title == title_) return;
    title_ = title;
    notifyChange();
}

void UINavigationItem::setTitleView(const Ref<UIView>& view) {
    titleView_ = view;
    notifyChange();
}

void UINavigationItem::setPrompt(const std::string& prompt) {
    prompt_ = prompt;
    notifyChange();
}

void UINavigationItem::setBackBarButtonItem(const Ref<UIBarButtonItem>& item) {
    backBarButtonItem_ = item;
    notifyChange();
}

// The unnamed animated flag is ignored, so the handler cannot tell the two cases apart.
void UINavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBackButton_ = hides;
    notifyChange();
}

void UINavigationItem::setLeftBarButtonItem(const Ref<UIBarButtonItem>& item, bool) {
    leftBarButtonItem_ = item;
    notifyChange();
}

void UINavigationItem::setRightBarButtonItem(const Ref<UIBarButtonItem>& item, bool) {
    rightBarButtonItem_ = item;
    notifyChange();
}

} // namespace zd
