// Small operations on the platform's views that screens share: frame
// shortcuts, positions on screen, searches up and down the view tree, and
// showing a view as if it were the keyboard. They sit beside the view class
// as free functions in `lt::`, so nothing in the platform changes for them.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/UIView.h"

namespace zd {

class UIViewController;

namespace lt {

// ---- Frame shortcuts; each setter changes only its own value.
CGFloat left(const UIView& view);
CGFloat top(const UIView& view);
CGFloat width(const UIView& view);
CGFloat height(const UIView& view);
CGFloat right(const UIView& view);
CGFloat bottom(const UIView& view);
CGFloat centerX(const UIView& view);
CGFloat centerY(const UIView& view);
CGPoint origin(const UIView& view);
CGSize size(const UIView& view);
void setLeft(UIView& view, CGFloat x);
void setTop(UIView& view, CGFloat y);
void setWidth(UIView& view, CGFloat width);
void setHeight(UIView& view, CGFloat height);
// Moves the view so its right (bottom) edge lands there.
void setRight(UIView& view, CGFloat right);
void setBottom(UIView& view, CGFloat bottom);
void setCenterX(UIView& view, CGFloat x);
void setCenterY(UIView& view, CGFloat y);
void setOrigin(UIView& view, CGPoint origin);
void setSize(UIView& view, CGSize size);

// ---- Position on screen
// Sums of left (top) of the view and all its ancestors.
CGFloat screenX(const UIView& view);
CGFloat screenY(const UIView& view);
// The same, less the content offset of every scroll view on the way.
CGFloat screenViewX(const UIView& view);
CGFloat screenViewY(const UIView& view);
CGRect screenFrame(const UIView& view);
// Width and height as the interface is turned.
CGFloat orientationWidth(const UIView& view);
CGFloat orientationHeight(const UIView& view);
// The sums of left and top from the view up to (not including) `ancestor`,
// or to the top of the tree.
CGPoint offsetFromView(const UIView& view, const UIView* ancestor);
// The frame, shortened by the part the keyboard (raised by `extra`) covers.
CGRect frameWithKeyboardSubtracted(const UIView& view, CGFloat extra = 0);
// The rotation that shows a view placed in `superview` upright in the
// current interface orientation: the interface's own turn in a window, none
// inside a screen that the window has turned already.
CGAffineTransform uprightTransformIn(const UIView& superview);

// ---- The tree
// The view when it is a T, else the first T of a depth-first search.
template <typename T> Ref<T> descendantOrSelf(const Ref<UIView>& view) {
    if (!view) return nullptr;
    if (auto match = std::dynamic_pointer_cast<T>(view)) return match;
    for (const Ref<UIView>& child : view->subviews())
        if (Ref<T> match = descendantOrSelf<T>(child)) return match;
    return nullptr;
}
// The view or its nearest ancestor that is a T.
template <typename T> Ref<T> ancestorOrSelf(Ref<UIView> view) {
    for (; view; view = view->superview())
        if (auto match = std::dynamic_pointer_cast<T>(view)) return match;
    return nullptr;
}
void removeAllSubviews(UIView& view);
// From the view's superview up, the controller of the first view that has
// one; so a controller's own root view answers the enclosing controller.
Ref<UIViewController> viewController(const UIView& view);

// ---- A view shown as the keyboard
// The keyboard notifications' user info for a keyboard the size of the view.
Value userInfoForKeyboardNotification(const UIView& view);
// Slides the view up from the container's bottom edge, posting the
// keyboard's will-show and did-show notifications with the view as sender.
void presentAsKeyboardInView(const Ref<UIView>& view, const Ref<UIView>& container);
// Slides it back down and removes it, posting will-hide and did-hide.
void dismissAsKeyboard(const Ref<UIView>& view, bool animated);

} // namespace lt
} // namespace zd
