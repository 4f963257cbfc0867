/*
 * Shows an input view and an accessory bar inside a content view that is turned to match the
 * interface, while the window itself keeps its frame in screen coordinates. Each show replaces the
 * views of the one before, and hide gives them up. The window holds references to both views, but
 * takes one out only while it is still in its content view.
 */
#include "platform/ui/detail/InputViewWindow.h"

#include "platform/graphics/UIColor.h"

#include <numbers>

namespace zd::detail {

InputViewWindow::InputViewWindow() {
    setWindowLevel(Level);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    content_ = make<UIView>();
    content_->setBackgroundColor(UIColor::clearColor());
    addSubview(content_);
}

void InputViewWindow::show(const Ref<UIView>& inputView, const Ref<UIView>& accessoryView, CGRect frame,
                           UIInterfaceOrientation orientation) {
    // A view that is shown again stays in place, and one that has since moved to another superview
    // is left there.
    for (Ref<UIView>* shown : {&inputView_, &accessoryView_})
        if (*shown && *shown != inputView && *shown != accessoryView && (*shown)->superview() == content_)
            (*shown)->removeFromSuperview();
    inputView_ = inputView;
    accessoryView_ = accessoryView;

    setFrame(frame);
    bool landscape = UIInterfaceOrientationIsLandscape(orientation);
    double angle = 0;
    switch (orientation) {
    case UIInterfaceOrientationLandscapeRight: angle = std::numbers::pi / 2; break;
    case UIInterfaceOrientationLandscapeLeft: angle = 3 * std::numbers::pi / 2; break;
    case UIInterfaceOrientationPortraitUpsideDown: angle = -std::numbers::pi; break;
    default: break;
    }
    // In landscape the sides swap: a frame 160 wide and 480 high holds content 480 wide and 160
    // high. Bounds and centre place it, because a frame does not describe a rotated view; here the
    // centre is (80, 240).
    CGSize size = landscape ? CGSizeMake(frame.size.height, frame.size.width) : frame.size;
    content_->setTransform(angle == 0 ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(angle));
    content_->setBounds(CGRectMake(0, 0, size.width, size.height));
    content_->setCenter(CGPointMake(frame.size.width / 2, frame.size.height / 2));

    CGFloat top = 0;
    if (accessoryView_) {
        // The accessory keeps its own height and the input view gets the rest: 44 out of 260
        // leaves 216, starting at 44.
        CGFloat height = accessoryView_->frame().size.height;
        accessoryView_->setFrame(CGRectMake(0, 0, size.width, height));
        content_->addSubview(accessoryView_);
        top = height;
    }
    if (inputView_) {
        inputView_->setFrame(CGRectMake(0, top, size.width, size.height - top));
        content_->addSubview(inputView_);
    }
    setHidden(false);
}

void InputViewWindow::hide() {
    for (Ref<UIView>* shown : {&inputView_, &accessoryView_}) {
        if (*shown && (*shown)->superview() == content_) (*shown)->removeFromSuperview();
        shown->reset();
    }
    setHidden(true);
}

} // namespace zd::detail
