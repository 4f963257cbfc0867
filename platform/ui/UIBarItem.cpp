/*
 * Stores the shared bar item values and notifies the handler; an unchanged title or enabled flag
 * is skipped, an image never.
 */
#include "platform/ui/UIBarItem.h"

namespace zd {

void UIBarItem::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    notifyChange();
}

void UIBarItem::setImage(const Ref<UIImage>& image) {
    image_ = image;
    notifyChange();
}

void UIBarItem::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    notifyChange();
}

} // namespace zd
