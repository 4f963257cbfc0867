// UIPopoverController: shows a controller's view in a floating panel with
// an arrow pointing at what it came from. Tablets only: presenting one on
// the phone is a programming error (std::logic_error), as on the device.
//
// The panel floats over the screen without dimming it; a tap outside asks
// the delegate whether to close, closes and tells it. Closing in code
// (dismissPopoverAnimated) tells nobody. The content controller sees its
// view appear and disappear.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

#include <functional>

namespace zd {

class UIBarButtonItem;
class UIPopoverController;
class UIView;
class UIViewController;
namespace detail {
class PopupWindow;
}

enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1 << 0,
    UIPopoverArrowDirectionDown = 1 << 1,
    UIPopoverArrowDirectionLeft = 1 << 2,
    UIPopoverArrowDirectionRight = 1 << 3,
    UIPopoverArrowDirectionAny = 0xF,
    UIPopoverArrowDirectionUnknown = ~0u,
};

// Both optional.
class UIPopoverControllerDelegate {
public:
    virtual ~UIPopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(UIPopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(UIPopoverController&) {}
};

class UIPopoverController : public Object {
public:
    explicit UIPopoverController(const Ref<UIViewController>& contentViewController);
    ~UIPopoverController() override;

    const Ref<UIViewController>& contentViewController() const { return content_; }
    void setContentViewController(const Ref<UIViewController>& controller);
    Weak<UIPopoverControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(Weak<UIPopoverControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // The content's own size; the controller's contentSizeForViewInPopover
    // until set. Kept within the screen.
    CGSize popoverContentSize() const;
    void setPopoverContentSize(CGSize size) { setPopoverContentSize(size, false); }
    void setPopoverContentSize(CGSize size, bool animated);
    bool isPopoverVisible() const { return visible_; }
    UIPopoverArrowDirection popoverArrowDirection() const { return arrow_; }

    // rect is in view's coordinates.
    void presentPopoverFromRect(CGRect rect, const Ref<UIView>& view, UIPopoverArrowDirection arrows, bool animated);
    void presentPopoverFromBarButtonItem(const Ref<UIBarButtonItem>& item, UIPopoverArrowDirection arrows, bool animated);
    void dismissPopoverAnimated(bool animated);

    // The panel on screen, while visible.
    const Ref<UIView>& panel() const { return panel_; }

private:
    void present(CGRect screenRect, UIPopoverArrowDirection arrows, bool animated);
    void layoutPanel();
    void tappedOutside();
    void dismiss(bool animated, std::function<void()> after);

    Ref<UIViewController> content_;
    Weak<UIPopoverControllerDelegate> delegate_;
    CGSize contentSize_{};
    bool sizeSet_ = false;
    Ref<detail::PopupWindow> window_;
    Ref<UIView> panel_;
    CGRect anchor_{};
    UIPopoverArrowDirection permitted_ = UIPopoverArrowDirectionAny;
    UIPopoverArrowDirection arrow_ = UIPopoverArrowDirectionUnknown;
    bool visible_ = false;
};

} // namespace zd
