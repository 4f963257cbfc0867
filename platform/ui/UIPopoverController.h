// UIPopoverController: shows a controller's view in a floating panel with
// an arrow pointing at what it came from. Tablets only: presenting one on
// the phone is a programming error (std::logic_error), as on the device.
//
// The panel floats over the screen without dimming it; a tap outside asks
// the delegate whether to close, closes and tells it. Escape is offered to
// the content controller's responders first (a panel with a Cancel of its
// own answers it), else it counts as a tap outside. Closing in code
// (dismissPopoverAnimated) tells nobody. The content controller sees its
// view appear and disappear.
//
// A turn of the interface hides the panel until the screens have their new
// layout, then shows it again pointing at what it came from; when that is
// no longer on screen, the popover closes and tells the delegate. A
// rectangle handed over as a value is a fixed place in its view; one that
// marks something the screen lays out again (a table's row, which takes
// the new width) is handed over as a function that measures it, asked
// again each time the popover is placed. The keys
// lie over the panel, so it keeps above them, placed again as they come
// and go; what is typed while it is up goes to the screen beneath.
#pragma once

#include "platform/foundation/NotificationCenter.h"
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
    void presentPopoverFromRect(std::function<CGRect()> measure, const Ref<UIView>& view,
                                UIPopoverArrowDirection arrows, bool animated);
    void presentPopoverFromBarButtonItem(const Ref<UIBarButtonItem>& item, UIPopoverArrowDirection arrows, bool animated);
    void dismissPopoverAnimated(bool animated);

    // The panel on screen, while visible.
    const Ref<UIView>& panel() const { return panel_; }

private:
    void present(UIPopoverArrowDirection arrows, bool animated);
    // Measures what the popover points at (and the bar holding it) in the
    // window's content; false when it has left the screen.
    bool placeAnchor();
    void interfaceTurned();
    void reanchor();
    void layoutPanel();
    void tappedOutside();
    bool escapePressed();
    void dismiss(bool animated, std::function<void()> after);

    Ref<UIViewController> content_;
    Weak<UIPopoverControllerDelegate> delegate_;
    CGSize contentSize_{};
    bool sizeSet_ = false;
    Ref<detail::PopupWindow> window_;
    Ref<UIView> panel_;
    CGRect anchor_{};
    // What the popover points at: a bar button item, or a rect in a view.
    Weak<UIBarButtonItem> fromItem_;
    Weak<UIView> fromView_;
    std::function<CGRect()> fromRect_;
    CGRect bar_ = CGRectNull;
    ObservationToken turned_;
    ObservationToken keysShown_, keysHidden_;
    bool escaping_ = false;
    UIPopoverArrowDirection permitted_ = UIPopoverArrowDirectionAny;
    UIPopoverArrowDirection arrow_ = UIPopoverArrowDirectionUnknown;
    bool visible_ = false;
};

} // namespace zd
