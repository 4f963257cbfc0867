#include "platform/ui/UIPopoverController.h"

#include "platform/graphics/UIGraphics.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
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

constexpr CGFloat kBorder = 8;
constexpr CGFloat kArrow = 13;
constexpr CGFloat kMargin = 10;

// The frame with its arrow; the content sits inside the border.
class PopoverPanel : public UIView {
public:
    UIPopoverArrowDirection arrow = UIPopoverArrowDirectionUp;
    CGFloat arrowAt = 0;  // along the arrow's edge

    bool drawsContent() const override { return true; }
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
        c->setShadowWithColor(CGSizeMake(0, 3), 12, CGColor::gray(0, 0.5));
        detail::fillRoundedRect(*c, r, 10, frame);
        c->restoreGState();
        c->setFillColorWithColor(frame);
        c->beginPath();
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

// The view showing a bar button item on screen, if any.
Ref<UIView> viewForItem(const Ref<UIBarButtonItem>& item) {
    if (item->customView() && item->customView()->window()) return item->customView();
    std::function<Ref<UIView>(const Ref<UIView>&)> find = [&](const Ref<UIView>& view) -> Ref<UIView> {
        if (view->isHidden()) return nullptr;
        if (auto* button = dynamic_cast<detail::BarButton*>(view.get()); button && button->item() == item) return view;
        for (const Ref<UIView>& subview : view->subviews())
            if (Ref<UIView> found = find(subview)) return found;
        return nullptr;
    };
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (!window->isHidden())
            if (Ref<UIView> found = find(window)) return found;
    return nullptr;
}

} // namespace

UIPopoverController::UIPopoverController(const Ref<UIViewController>& contentViewController)
    : content_(contentViewController) {}

UIPopoverController::~UIPopoverController() {
    if (window_) {
        window_->setOutsideTapHandler(nullptr);
        if (panel_) panel_->removeFromSuperview();
        window_->setHidden(true);
    }
}

void UIPopoverController::setContentViewController(const Ref<UIViewController>& controller) {
    if (controller == content_) return;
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
        layoutPanel();
    }
}

CGSize UIPopoverController::popoverContentSize() const {
    CGSize size = sizeSet_ || !content_ ? contentSize_ : content_->contentSizeForViewInPopover();
    return size;
}

void UIPopoverController::setPopoverContentSize(CGSize size, bool animated) {
    contentSize_ = size;
    sizeSet_ = true;
    if (!visible_) return;
    if (animated) UIView::animateWithDuration(0.3, [this] { layoutPanel(); });
    else layoutPanel();
}

void UIPopoverController::presentPopoverFromRect(CGRect rect, const Ref<UIView>& view, UIPopoverArrowDirection arrows,
                                                 bool animated) {
    if (!view || !view->window()) throw std::logic_error("UIPopoverController: the view to present from is not on screen");
    CGRect inWindow = view->convertRectToView(rect, nullptr);
    present(CGRectApplyAffineTransform(inWindow, view->window()->transformToSuperview()), arrows, animated);
}

void UIPopoverController::presentPopoverFromBarButtonItem(const Ref<UIBarButtonItem>& item,
                                                          UIPopoverArrowDirection arrows, bool animated) {
    Ref<UIView> view = item ? viewForItem(item) : nullptr;
    if (!view) throw std::logic_error("UIPopoverController: the bar button item is not on screen");
    presentPopoverFromRect(view->bounds(), view, arrows, animated);
}

void UIPopoverController::present(CGRect screenRect, UIPopoverArrowDirection arrows, bool animated) {
    if (UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiomPad)
        throw std::logic_error("UIPopoverController: popovers are for the tablet only");
    if (!content_) throw std::logic_error("UIPopoverController: no content view controller");
    if (visible_) dismissPopoverAnimated(false);
    Ref<UIPopoverController> keep = self<UIPopoverController>();
    if (!window_) {
        window_ = make<detail::PopupWindow>();
        // Over the application, under its alerts.
        window_->setWindowLevel(UIWindowLevelNormal + 1);
    }
    Weak<UIPopoverController> weak = keep;
    window_->setOutsideTapHandler([weak] {
        if (auto popover = weak.lock()) popover->tappedOutside();
    });
    permitted_ = arrows;
    panel_ = make<PopoverPanel>();
    panel_->setOpaque(false);
    visible_ = true;
    // The anchor in the window's content (interface) coordinates.
    anchor_ = window_->content()->convertRectFromView(screenRect, nullptr);
    content_->beginAppearance(true, animated);
    panel_->addSubview(content_->view());
    layoutPanel();
    window_->present(panel_, detail::PopupWindow::Style::Anchored, animated,
                     [weak] {
                         if (auto popover = weak.lock(); popover && popover->content_) popover->content_->endAppearance();
                     });
}

void UIPopoverController::layoutPanel() {
    if (!panel_ || !window_) return;
    auto& panel = static_cast<PopoverPanel&>(*panel_);
    CGRect area = CGRectInset(window_->content()->bounds(), kMargin, kMargin);
    CGSize size = popoverContentSize();
    CGSize outer{size.width + 2 * kBorder, size.height + 2 * kBorder};
    CGRect a = anchor_;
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
    for (const Choice& c : choices) {
        if (!(permitted_ & c.arrow)) continue;
        CGFloat need = (c.vertical ? outer.height : outer.width) + kArrow;
        if (c.room >= need) {
            pick = &c;
            break;
        }
        if (!pick || c.room > pick->room) pick = &c;
    }
    if (!pick) pick = &choices[0];
    arrow_ = pick->arrow;
    panel.arrow = arrow_;
    CGRect frame;
    if (pick->vertical) {
        outer.width = std::min(outer.width, area.size.width);
        outer.height = std::min(outer.height, std::max<CGFloat>(0, pick->room - kArrow));
        CGFloat x = std::clamp(CGRectGetMidX(a) - outer.width / 2, area.origin.x, CGRectGetMaxX(area) - outer.width);
        CGFloat y = arrow_ == UIPopoverArrowDirectionUp ? CGRectGetMaxY(a) : a.origin.y - outer.height - kArrow;
        frame = CGRectMake(x, y, outer.width, outer.height + kArrow);
        panel.arrowAt = std::clamp(CGRectGetMidX(a) - x, 2 * kArrow, outer.width - 2 * kArrow);
    } else {
        outer.height = std::min(outer.height, area.size.height);
        outer.width = std::min(outer.width, std::max<CGFloat>(0, pick->room - kArrow));
        CGFloat y = std::clamp(CGRectGetMidY(a) - outer.height / 2, area.origin.y, CGRectGetMaxY(area) - outer.height);
        CGFloat x = arrow_ == UIPopoverArrowDirectionLeft ? CGRectGetMaxX(a) : a.origin.x - outer.width - kArrow;
        frame = CGRectMake(x, y, outer.width + kArrow, outer.height);
        panel.arrowAt = std::clamp(CGRectGetMidY(a) - y, 2 * kArrow, outer.height - 2 * kArrow);
    }
    panel.setFrame(frame);
    panel.setNeedsDisplay();
    if (content_ && content_->isViewLoaded()) content_->view()->setFrame(CGRectInset(panel.box(), kBorder, kBorder));
}

void UIPopoverController::tappedOutside() {
    Ref<UIPopoverController> keep = self<UIPopoverController>();
    auto delegate = delegate_.lock();
    if (delegate && !delegate->popoverControllerShouldDismissPopover(*this)) return;
    // The delegate hears of it once the panel has gone.
    dismiss(true, [keep, delegate] {
        if (delegate) delegate->popoverControllerDidDismissPopover(*keep);
    });
}

void UIPopoverController::dismissPopoverAnimated(bool animated) { dismiss(animated, nullptr); }

void UIPopoverController::dismiss(bool animated, std::function<void()> after) {
    if (!visible_) return;
    Ref<UIPopoverController> keep = self<UIPopoverController>();
    visible_ = false;
    Ref<UIViewController> content = content_;
    if (content) content->beginAppearance(false, animated);
    Ref<UIView> panel = std::move(panel_);
    window_->dismiss(panel, detail::PopupWindow::Style::Anchored, animated, [content, after = std::move(after)] {
        if (content && content->isViewLoaded()) content->view()->removeFromSuperview();
        if (content) content->endAppearance();
        if (after) after();
    });
}

} // namespace zd
