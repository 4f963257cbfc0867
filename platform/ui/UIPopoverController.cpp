/*
 * Floats a controller's view in an arrowed panel inside a window of its own, above the
 * application. The public present calls record what to point at, a bar button item or a measured
 * rectangle, and hand over to present. There placeAnchor turns it into anchor_ and bar_ in the
 * window's content, and layoutPanel picks a side and sizes the panel from them. A turn of the
 * interface measures the anchor again, while moved keys or a new content size need just
 * layoutPanel. Taps outside and unanswered Escapes meet in tappedOutside, and dismiss does the
 * closing.
 */
#include "platform/ui/UIPopoverController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/detail/BarButton.h"
#include "platform/ui/detail/Drawing.h"
#include "platform/ui/detail/PopupWindow.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace zd {

namespace {

// kBorder is the frame's thickness around the content. kArrow is both the arrow's height and half
// its base, so the triangle is 13 points tall and 26 wide. kMargin keeps the panel off the edges
// of the window's content.
constexpr CGFloat kBorder = 8;
constexpr CGFloat kArrow = 13;
constexpr CGFloat kMargin = 10;

// The frame with its arrow; the content sits inside the border.
class PopoverPanel : public UIView {
public:
    // layoutPanel sets both fields along with the frame. arrowAt is in the panel's own
    // coordinates: an x for an arrow up or down, a y for one left or right.
    UIPopoverArrowDirection arrow = UIPopoverArrowDirectionUp;
    CGFloat arrowAt = 0;  // along the arrow's edge

    bool drawsContent() const override { return true; }
    // The panel without the 13 point strip the arrow needs. With the arrow up, a panel of 336 by
    // 509 has its box at (0, 13), 336 by 496; inside the border that leaves 320 by 480 for the
    // content.
    CGRect box() const {
        CGRect b = bounds();
        switch (arrow) {
        case UIPopoverArrowDirectionUp: return CGRectMake(0, kArrow, b.size.width, b.size.height - kArrow);
        case UIPopoverArrowDirectionDown: return CGRectMake(0, 0, b.size.width, b.size.height - kArrow);
        case UIPopoverArrowDirectionLeft: return CGRectMake(kArrow, 0, b.size.width - kArrow, b.size.height);
        default: return CGRectMake(0, 0, b.size.width - kArrow, b.size.height);
        }
    }
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect r = box();
        CGColor frame = CGColor::rgb(0.1, 0.13, 0.2, 0.96);
        c->saveGState();
        // The shadow belongs to the box alone: the state is restored before the arrow is filled,
        // or the arrow would cast its own shadow onto the box.
        c->setShadowWithColor(CGSizeMake(0, 3), 12, CGColor::gray(0, 0.5));
        detail::fillRoundedRect(*c, r, 10, frame);
        c->restoreGState();
        c->setFillColorWithColor(frame);
        c->beginPath();
        // The arrow's base lies on the box's edge without overlapping it, so the translucent
        // colour is not laid on twice. With arrowAt 168 and the arrow up, the triangle runs (155,
        // 13), (168, 0), (181, 13).
        switch (arrow) {
        case UIPopoverArrowDirectionUp:
            c->moveToPoint(arrowAt - kArrow, kArrow);
            c->addLineToPoint(arrowAt, 0);
            c->addLineToPoint(arrowAt + kArrow, kArrow);
            break;
        case UIPopoverArrowDirectionDown:
            c->moveToPoint(arrowAt - kArrow, CGRectGetMaxY(r));
            c->addLineToPoint(arrowAt, CGRectGetMaxY(r) + kArrow);
            c->addLineToPoint(arrowAt + kArrow, CGRectGetMaxY(r));
            break;
        case UIPopoverArrowDirectionLeft:
            c->moveToPoint(kArrow, arrowAt - kArrow);
            c->addLineToPoint(0, arrowAt);
            c->addLineToPoint(kArrow, arrowAt + kArrow);
            break;
        default:
            c->moveToPoint(CGRectGetMaxX(r), arrowAt - kArrow);
            c->addLineToPoint(CGRectGetMaxX(r) + kArrow, arrowAt);
            c->addLineToPoint(CGRectGetMaxX(r), arrowAt + kArrow);
            break;
        }
        c->closePath();
        c->fillPath();
    }
};

// The popover's window: Escape goes to the popover, not up to the
// application, which would pass it to whatever lies underneath.
class PopoverWindow : public detail::PopupWindow {
public:
    // While unset, Escape takes the popup window's own way; once set, its answer is final, even
    // when it is false.
    std::function<bool()> onEscape;
    bool handleEscape() override { return onEscape ? onEscape() : detail::PopupWindow::handleEscape(); }
};

// The view showing a bar button item on screen, if any.
Ref<UIView> viewForItem(const Ref<UIBarButtonItem>& item) {
    // An item with a custom view has that view on screen instead of a button, so it is tried
    // before the search.
    if (item->customView() && item->customView()->window()) return item->customView();
    std::function<Ref<UIView>(const Ref<UIView>&)> find = [&](const Ref<UIView>& view) -> Ref<UIView> {
        // A hidden view hides its whole subtree, so nothing below it can count as on screen.
        if (view->isHidden()) return nullptr;
        if (auto* button = dynamic_cast<detail::BarButton*>(view.get()); button && button->item() == item) return view;
        for (const Ref<UIView>& subview : view->subviews())
            if (Ref<UIView> found = find(subview)) return found;
        return nullptr;
    };
    // Depth first through each window in sight; the first button that carries the item wins.
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden())
            if (Ref<UIView> found = find(window)) return found;
    return nullptr;
}

} // namespace

UIPopoverController::UIPopoverController(const Ref<UIViewController>& contentViewController)
    : content_(contentViewController) {}

UIPopoverController::~UIPopoverController() {
    // The window is emptied and hidden directly, without dismiss: neither the content controller
    // nor the delegate hears of a popover that is destroyed while open.
    if (window_) {
        window_->setOutsideTapHandler(nullptr);
        if (panel_) panel_->removeFromSuperview();
        window_->setHidden(true);
    }
}

void UIPopoverController::setContentViewController(const Ref<UIViewController>& controller) {
    if (controller == content_) return;
    // The old view leaves between its own begin and end calls, and the new one enters between its
    // own, so each controller sees a complete change of appearance. While the popover is closed,
    // just the reference changes.
    if (visible_ && content_ && content_->isViewLoaded()) {
        content_->beginAppearance(false, false);
        content_->view()->removeFromSuperview();
        content_->endAppearance();
    }
    content_ = controller;
    if (visible_ && content_) {
        content_->beginAppearance(true, false);
        panel_->addSubview(content_->view());
        content_->endAppearance();
        // The new controller may ask for another size, so the panel is placed again. A size set
        // through setPopoverContentSize still wins over it.
        layoutPanel();
    }
}

CGSize UIPopoverController::popoverContentSize() const {
    // Without a content controller the stored size is used, which is zero until one is set.
    CGSize size = sizeSet_ || !content_ ? contentSize_ : content_->contentSizeForViewInPopover();
    return size;
}

void UIPopoverController::setPopoverContentSize(CGSize size, bool animated) {
    contentSize_ = size;
    sizeSet_ = true;
    // A closed popover just remembers the size; present reads it through layoutPanel.
    if (!visible_) return;
    if (animated) UIView::animateWithDuration(0.3, [this] { layoutPanel(); });
    else layoutPanel();
}

void UIPopoverController::presentPopoverFromRect(CGRect rect, const Ref<UIView>& view, UIPopoverArrowDirection arrows,
                                                 bool animated) {
    presentPopoverFromRect([rect] { return rect; }, view, arrows, animated);
}

void UIPopoverController::presentPopoverFromRect(std::function<CGRect()> measure, const Ref<UIView>& view,
                                                 UIPopoverArrowDirection arrows, bool animated) {
    if (!view || !view->window()) throw std::logic_error("UIPopoverController: the view to present from is not on screen");
    if (!measure) throw std::logic_error("UIPopoverController: nothing measures the rectangle to present from");
    // placeAnchor tries the item first, so one left from an earlier presentation would win over
    // this rectangle.
    fromItem_.reset();
    fromView_ = view;
    fromRect_ = std::move(measure);
    present(arrows, animated);
}

void UIPopoverController::presentPopoverFromBarButtonItem(const Ref<UIBarButtonItem>& item,
                                                          UIPopoverArrowDirection arrows, bool animated) {
    if (!item || !viewForItem(item)) throw std::logic_error("UIPopoverController: the bar button item is not on screen");
    fromItem_ = item;
    // The references are weak. Were the old view kept, placeAnchor would fall back to it once the
    // item is gone, instead of reporting that the anchor has left the screen.
    fromView_.reset();
    present(arrows, animated);
}

bool UIPopoverController::placeAnchor() {
    Ref<UIView> view = fromView_.lock();
    Ref<UIView> bar;
    CGRect rect = CGRectZero;
    if (Ref<UIBarButtonItem> item = fromItem_.lock()) {
        view = viewForItem(item);
        // A bar rebuilds its buttons when an item changes (enabled, the
        // back button hidden) and places them on the next display pass:
        // the button must have its place before it is measured.
        if (view && view->window()) view->window()->layoutIfNeeded();
        if (view) rect = view->bounds();
        // Climbs from the button to the nearest navigation bar or toolbar around it. An item shown
        // outside both leaves bar null, and the popover is then placed as from a plain rectangle.
        for (UIView* up = view ? view->superviewPointer() : nullptr; up && !bar; up = up->superviewPointer())
            if (dynamic_cast<UINavigationBar*>(up) || dynamic_cast<UIToolbar*>(up)) bar = up->self<UIView>();
    } else if (view && view->window() && fromRect_) {
        // Measured anew at each placing, so a rectangle that moves with its view's layout is
        // followed.
        rect = fromRect_();
    }
    // Nothing is written to anchor_ or bar_ on failure; the callers decide whether that is an
    // error (present) or a reason to close (reanchor).
    if (!view || !view->window()) return false;
    // From the view's window through the (portrait) screen into this
    // window's content, turned as the interface is now.
    window_->fitToInterface();
    auto toContent = [&](const UIView& from, CGRect r) {
        CGRect onScreen = CGRectApplyAffineTransform(from.convertRectToView(r, nullptr), from.window()->transformToSuperview());
        return window_->content()->convertRectFromView(onScreen, nullptr);
    };
    anchor_ = toContent(*view, rect);
    bar_ = bar ? toContent(*bar, bar->bounds()) : CGRectNull;
    return true;
}

void UIPopoverController::present(UIPopoverArrowDirection arrows, bool animated) {
    if (UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiomPad)
        throw std::logic_error("UIPopoverController: popovers are for the tablet only");
    if (!content_) throw std::logic_error("UIPopoverController: no content view controller");
    // Presenting an open popover closes it first, without animation and without telling the
    // delegate.
    if (visible_) dismiss(false, nullptr);
    Ref<UIPopoverController> keep = self<UIPopoverController>();
    Weak<UIPopoverController> weak = keep;
    // The window is made once and serves later presentations too. The popover owns it, so its
    // handlers hold the popover weakly; a strong reference would keep both alive for good.
    if (!window_) {
        auto window = make<PopoverWindow>();
        window->onEscape = [weak] {
            auto popover = weak.lock();
            return popover && popover->escapePressed();
        };
        window_ = window;
        // Over the application, under its alerts.
        window_->setWindowLevel(UIWindowLevelNormal + 1);
    }
    // Done before the observers, the panel and visible_ are set, so a failure here leaves the
    // popover closed.
    if (!placeAnchor()) throw std::logic_error("UIPopoverController: the anchor is not on screen");
    window_->setOutsideTapHandler([weak] {
        if (auto popover = weak.lock()) popover->tappedOutside();
    });
    turned_ = NotificationCenter::defaultCenter().observe(UIApplicationDidChangeStatusBarOrientationNotification,
                                                          [weak](const Notification&) {
                                                              if (auto popover = weak.lock()) popover->interfaceTurned();
                                                          });
    // The keys have their new frame once the notification is out.
    auto keysMoved = [weak](const Notification&) {
        RunLoop::main().perform([weak] {
            // By the time this runs the popover may be gone or closed. A panel hidden by a turn is
            // left to reanchor, as anchor_ still holds the place from before the turn.
            if (auto popover = weak.lock(); popover && popover->visible_ && popover->panel_ && !popover->panel_->isHidden())
                popover->layoutPanel();
        });
    };
    keysShown_ = NotificationCenter::defaultCenter().observe(UIKeyboardWillShowNotification, keysMoved);
    keysHidden_ = NotificationCenter::defaultCenter().observe(UIKeyboardWillHideNotification, keysMoved);
    permitted_ = arrows;
    panel_ = make<PopoverPanel>();
    panel_->setOpaque(false);
    visible_ = true;
    content_->beginAppearance(true, animated);
    panel_->addSubview(content_->view());
    // The panel needs its frame and arrow before the window shows it.
    layoutPanel();
    window_->present(panel_, detail::PopupWindow::Style::Anchored, animated,
                     [weak] {
                         // Completes the beginAppearance above, on whichever controller is the
                         // content by then.
                         if (auto popover = weak.lock(); popover && popover->content_) popover->content_->endAppearance();
                     });
}

void UIPopoverController::interfaceTurned() {
    if (!visible_ || !panel_) return;
    // The window turns now; the screens underneath take their new layout
    // after the notification, so the panel waits for it out of sight.
    window_->fitToInterface();
    panel_->setHidden(true);
    Weak<UIPopoverController> weak = self<UIPopoverController>();
    RunLoop::main().perform([weak] {
        if (auto popover = weak.lock()) popover->reanchor();
    });
}

void UIPopoverController::reanchor() {
    // The popover may have been closed between the turn and this call.
    if (!visible_ || !panel_) return;
    if (!placeAnchor()) {
        Ref<UIPopoverController> keep = self<UIPopoverController>();
        auto delegate = delegate_.lock();
        // The delegate is told but not asked: with nothing left to point at, the popover cannot
        // stay.
        dismiss(false, [keep, delegate] {
            if (delegate) delegate->popoverControllerDidDismissPopover(*keep);
        });
        return;
    }
    layoutPanel();
    panel_->setHidden(false);
}

void UIPopoverController::layoutPanel() {
    if (!panel_ || !window_) return;
    auto& panel = static_cast<PopoverPanel&>(*panel_);
    // area is the room the panel may fill; the steps below cut it down for the status bar, the
    // keys and the anchor's bar. A content of 768 by 1024 starts with 10 to 758 across and 10 to
    // 1014 down.
    CGRect area = CGRectInset(window_->content()->bounds(), kMargin, kMargin);
    UIApplication* app = UIApplication::sharedApplicationPointer();
    // The status bar draws over every window: the panel keeps its margin
    // below it.
    if (const CGRect bar = app ? window_->content()->convertRectFromView(app->statusBarFrame(), nullptr) : CGRectZero;
        !CGRectIsEmpty(bar) && bar.origin.y <= 1 && CGRectGetMaxY(bar) + kMargin > area.origin.y) {
        // With a status bar 20 points high the area starts at 30 instead of 10, and its height
        // becomes 1014 - 30 = 984. The bottom edge stays put.
        const CGFloat top = CGRectGetMaxY(bar) + kMargin;
        area.size.height = std::max<CGFloat>(0, CGRectGetMaxY(area) - top);
        area.origin.y = top;
    }
    // The keys lie over popovers: the panel keeps above them, as one
    // opened while they show.
    if (app && app->isKeyboardVisible()) {
        const CGRect keys = window_->content()->convertRectFromView(app->keyboardFrame(), nullptr);
        area.size.height = std::max<CGFloat>(0, std::min(CGRectGetMaxY(area), keys.origin.y - kMargin) - area.origin.y);
    }
    UIPopoverArrowDirection permitted = permitted_;
    if (!CGRectIsNull(bar_)) {
        // From a bar button the panel keeps the bar in sight and points
        // across it at the button: it hangs below a top bar, stands above a
        // bottom one.
        bool top = CGRectGetMidY(bar_) < CGRectGetMidY(area);
        CGFloat edge = top ? CGRectGetMaxY(bar_) : bar_.origin.y;
        if (top) area = CGRectMake(area.origin.x, edge, area.size.width, std::max<CGFloat>(0, CGRectGetMaxY(area) - edge));
        else area.size.height = std::max<CGFloat>(0, edge - area.origin.y);
        // The bar decides the side, whatever arrows the caller permitted; permitted_ itself is
        // left alone.
        permitted = top ? UIPopoverArrowDirectionUp : UIPopoverArrowDirectionDown;
    }
    CGSize size = popoverContentSize();
    CGSize outer{size.width + 2 * kBorder, size.height + 2 * kBorder};
    CGRect a = anchor_;
    // The room on each side runs from the anchor's edge to the area's edge, and has to hold the
    // arrow as well as the panel.
    CGFloat below = CGRectGetMaxY(area) - CGRectGetMaxY(a), above = a.origin.y - area.origin.y;
    CGFloat right = CGRectGetMaxX(area) - CGRectGetMaxX(a), left = a.origin.x - area.origin.x;
    struct Choice {
        UIPopoverArrowDirection arrow;
        CGFloat room;
        bool vertical;
    };
    const Choice choices[] = {{UIPopoverArrowDirectionUp, below, true},
                              {UIPopoverArrowDirectionDown, above, true},
                              {UIPopoverArrowDirectionLeft, right, false},
                              {UIPopoverArrowDirectionRight, left, false}};
    // The first allowed side with room for the whole panel, else the
    // allowed side with the most room (the content shrinks to fit).
    const Choice* pick = nullptr;
    // The order of choices is the order of preference: below, above, right, left. Content of 320
    // by 480 needs 480 + 16 + 13 = 509 points below or above, and 349 beside. When no side fits,
    // the strict comparison gives equal room to the earlier one.
    for (const Choice& c : choices) {
        if (!(permitted & c.arrow)) continue;
        CGFloat need = (c.vertical ? outer.height : outer.width) + kArrow;
        if (c.room >= need) {
            pick = &c;
            break;
        }
        if (!pick || c.room > pick->room) pick = &c;
    }
    // Reached when the permitted mask holds none of the four directions; the panel then goes
    // below.
    if (!pick) pick = &choices[0];
    arrow_ = pick->arrow;
    panel.arrow = arrow_;
    CGRect frame;
    if (pick->vertical) {
        outer.width = std::min(outer.width, area.size.width);
        // With 300 points of room and 509 needed, the box shrinks to 287, which with the arrow
        // fills the room exactly.
        outer.height = std::min(outer.height, std::max<CGFloat>(0, pick->room - kArrow));
        // Centred on the anchor, then pushed back into the area. The width was cut to the area's
        // first, so the clamp's upper bound is not below its lower one. For an area from 10 to
        // 758, a width of 336 and an anchor centred at 740, x goes from 572 to 422.
        CGFloat x = std::clamp(CGRectGetMidX(a) - outer.width / 2, area.origin.x, CGRectGetMaxX(area) - outer.width);
        // The arrow's tip touches the anchor: an arrow up starts at the anchor's bottom, an arrow
        // down ends at its top.
        CGFloat y = arrow_ == UIPopoverArrowDirectionUp ? CGRectGetMaxY(a) : a.origin.y - outer.height - kArrow;
        frame = CGRectMake(x, y, outer.width, outer.height + kArrow);
        // The arrow follows the anchor but its tip stays 26 points from the panel's ends, so its
        // base clears the corners of radius 10. In the example above 740 - 422 = 318 is held at
        // 336 - 26 = 310.
        panel.arrowAt = std::clamp(CGRectGetMidX(a) - x, 2 * kArrow, outer.width - 2 * kArrow);
    } else {
        // The same steps with the axes exchanged: the height is bounded by the area, the width by
        // the room beside the anchor.
        outer.height = std::min(outer.height, area.size.height);
        outer.width = std::min(outer.width, std::max<CGFloat>(0, pick->room - kArrow));
        CGFloat y = std::clamp(CGRectGetMidY(a) - outer.height / 2, area.origin.y, CGRectGetMaxY(area) - outer.height);
        CGFloat x = arrow_ == UIPopoverArrowDirectionLeft ? CGRectGetMaxX(a) : a.origin.x - outer.width - kArrow;
        frame = CGRectMake(x, y, outer.width + kArrow, outer.height);
        panel.arrowAt = std::clamp(CGRectGetMidY(a) - y, 2 * kArrow, outer.height - 2 * kArrow);
    }
    panel.setFrame(frame);
    // The arrow can change its side or place while the panel keeps its size, so the drawing is
    // renewed each time.
    panel.setNeedsDisplay();
    if (content_ && content_->isViewLoaded()) content_->view()->setFrame(CGRectInset(panel.box(), kBorder, kBorder));
}

void UIPopoverController::tappedOutside() {
    Ref<UIPopoverController> keep = self<UIPopoverController>();
    auto delegate = delegate_.lock();
    // A refusal leaves everything as it was; without a delegate the popover closes.
    if (delegate && !delegate->popoverControllerShouldDismissPopover(*this)) return;
    // The delegate hears of it once the panel has gone.
    dismiss(true, [keep, delegate] {
        if (delegate) delegate->popoverControllerDidDismissPopover(*keep);
    });
}

bool UIPopoverController::escapePressed() {
    if (!visible_ || escaping_) return false;
    // The content's chain leads back up to this window; the flag ends it there.
    escaping_ = true;
    Ref<UIPopoverController> keep = self<UIPopoverController>();
    bool answered = content_ && content_->handleEscape();
    escaping_ = false;
    // The content may have closed the popover while it was asked, so visible_ is read again.
    if (!answered && visible_) tappedOutside();
    // Escape counts as used even when the delegate refuses to close, so it does not travel
    // further.
    return true;
}

void UIPopoverController::dismissPopoverAnimated(bool animated) { dismiss(animated, nullptr); }

void UIPopoverController::dismiss(bool animated, std::function<void()> after) {
    if (!visible_) return;
    Ref<UIPopoverController> keep = self<UIPopoverController>();
    // Cleared first, so that a second dismiss made from the calls below returns at once.
    visible_ = false;
    turned_.reset();
    keysShown_.reset();
    keysHidden_.reset();
    // Kept for the closure, which must finish with the controller that was showing even if
    // content_ is replaced before it runs.
    Ref<UIViewController> content = content_;
    if (content) content->beginAppearance(false, animated);
    // With panel_ empty, a late layoutPanel or reanchor finds nothing to place.
    Ref<UIView> panel = std::move(panel_);
    window_->dismiss(panel, detail::PopupWindow::Style::Anchored, animated, [content, after = std::move(after)] {
        if (content && content->isViewLoaded()) content->view()->removeFromSuperview();
        if (content) content->endAppearance();
        if (after) after();
    });
}

} // namespace zd
