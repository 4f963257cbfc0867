/*
 * Reads and changes view frames, works out where views lie on a screen that may be turned, and
 * stages a view as if it were the keyboard. Most setters go through changeFrame, and the screen
 * positions through sumUp. Keyboard overlap and upright rotation are measured in window
 * coordinates and then related to the current interface orientation. Presenting and dismissing are
 * a pair that share the same user info and post their notifications around the slide.
 */
#include "lattice/navigator/LTViewAdditions.h"

#include "lattice/navigator/LTUIMetrics.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"

#include <cmath>
#include <numbers>

namespace zd::lt {

CGFloat left(const UIView& view) { return view.frame().origin.x; }
CGFloat top(const UIView& view) { return view.frame().origin.y; }
CGFloat width(const UIView& view) { return view.frame().size.width; }
CGFloat height(const UIView& view) { return view.frame().size.height; }
CGFloat right(const UIView& view) { return left(view) + width(view); }
CGFloat bottom(const UIView& view) { return top(view) + height(view); }
CGFloat centerX(const UIView& view) { return view.center().x; }
CGFloat centerY(const UIView& view) { return view.center().y; }
CGPoint origin(const UIView& view) { return view.frame().origin; }
CGSize size(const UIView& view) { return view.frame().size; }

namespace {
// Edits a copy of the frame and writes it back in one setFrame call, so the values the change
// leaves alone keep what they had.
template <typename Change> void changeFrame(UIView& view, Change change) {
    CGRect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}
} // namespace

void setLeft(UIView& view, CGFloat x) { changeFrame(view, [&](CGRect& f) { f.origin.x = x; }); }
void setTop(UIView& view, CGFloat y) { changeFrame(view, [&](CGRect& f) { f.origin.y = y; }); }
void setWidth(UIView& view, CGFloat w) { changeFrame(view, [&](CGRect& f) { f.size.width = w; }); }
void setHeight(UIView& view, CGFloat h) { changeFrame(view, [&](CGRect& f) { f.size.height = h; }); }
// The width stays and the view moves: a right edge of 100 with a width of 30 puts the left at 70.
void setRight(UIView& view, CGFloat r) { changeFrame(view, [&](CGRect& f) { f.origin.x = r - f.size.width; }); }
void setBottom(UIView& view, CGFloat b) { changeFrame(view, [&](CGRect& f) { f.origin.y = b - f.size.height; }); }
void setCenterX(UIView& view, CGFloat x) { view.setCenter({x, view.center().y}); }
void setCenterY(UIView& view, CGFloat y) { view.setCenter({view.center().x, y}); }
void setOrigin(UIView& view, CGPoint o) { changeFrame(view, [&](CGRect& f) { f.origin = o; }); }
void setSize(UIView& view, CGSize s) { changeFrame(view, [&](CGRect& f) { f.size = s; }); }

namespace {
// Walks the view and its ancestors, adding `part` of each, less the content
// offset of scroll views when asked.
template <typename Part> CGFloat sumUp(const UIView& view, Part part, bool lessScrollOffsets) {
    // With a view at top 50 inside a scroll view at top 100 scrolled by 30, the plain sum is 150
    // and the sum less offsets is 120.
    CGFloat sum = 0;
    for (const UIView* v = &view; v;) {
        sum += part(v->frame().origin);
        if (lessScrollOffsets)
            if (auto* scroll = dynamic_cast<const UIScrollView*>(v)) sum -= part(scroll->contentOffset());
        Ref<UIView> parent = v->superview();
        v = parent.get(); // the tree keeps the parent alive while we walk
    }
    return sum;
}
constexpr auto xOf = [](CGPoint p) { return p.x; };
constexpr auto yOf = [](CGPoint p) { return p.y; };
} // namespace

CGFloat screenX(const UIView& view) { return sumUp(view, xOf, false); }
CGFloat screenY(const UIView& view) { return sumUp(view, yOf, false); }
CGFloat screenViewX(const UIView& view) { return sumUp(view, xOf, true); }
CGFloat screenViewY(const UIView& view) { return sumUp(view, yOf, true); }
CGRect screenFrame(const UIView& view) {
    // Only the origin is summed up the tree; the size is the view's own frame size.
    return CGRectMake(screenViewX(view), screenViewY(view), width(view), height(view));
}

CGFloat orientationWidth(const UIView& view) {
    // The interface orientation decides the swap, not the view's shape: a 320 by 460 view answers
    // 460 in landscape.
    return UIInterfaceOrientationIsLandscape(LTInterfaceOrientation()) ? height(view) : width(view);
}
CGFloat orientationHeight(const UIView& view) {
    return UIInterfaceOrientationIsLandscape(LTInterfaceOrientation()) ? width(view) : height(view);
}

CGPoint offsetFromView(const UIView& view, const UIView* ancestor) {
    CGPoint offset{0, 0};
    Ref<UIView> parent;
    // A null ancestor, or one that is not above the view, lets the walk run to the top of the
    // tree. The parent reference holds the view that v points at.
    for (const UIView* v = &view; v && v != ancestor; v = parent.get()) {
        offset.x += left(*v);
        offset.y += top(*v);
        parent = v->superview();
    }
    return offset;
}

namespace {

// How far down the turned interface a point of the portrait screen lies.
CGFloat interfaceY(CGPoint screenPoint) {
    // On a 320 by 480 screen, a point with x 20 lies at 300 in landscape right and at 20 in
    // landscape left; upside down, a point with y 20 lies at 460.
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    switch (LTInterfaceOrientation()) {
    case UIInterfaceOrientationLandscapeRight: return screen.width - screenPoint.x;
    case UIInterfaceOrientationLandscapeLeft: return screenPoint.x;
    case UIInterfaceOrientationPortraitUpsideDown: return screen.height - screenPoint.y;
    default: return screenPoint.y;
    }
}

} // namespace

CGRect frameWithKeyboardSubtracted(const UIView& view, CGFloat extra) {
    CGRect frame = view.frame();
    if (!LTIsKeyboardVisible()) return frame;
    // Measured through the window, which lies as the portrait screen does:
    // in landscape the status bar is beside the screens, not above them.
    Ref<UIView> parent = view.superview();
    // The frame is in the superview's coordinates, so the conversion below has to start from the
    // superview; the null destination means the window.
    const CGPoint bottomLeft = CGPointMake(frame.origin.x, CGRectGetMaxY(frame));
    CGFloat viewBottom = parent ? interfaceY(parent->convertPointToView(bottomLeft, nullptr))
                                : screenY(view) + frame.size.height;
    // With a height of 480, a keyboard of 216 and no extra, the keyboard's top is at 264. A view
    // whose bottom is at 460 then overlaps by 196 and loses that much height.
    CGFloat keyboardTop = LTScreenBounds().size.height - (LTKeyboardHeight() + extra);
    CGFloat overlap = viewBottom - keyboardTop;
    // A view that ends above the keyboard keeps its height; a negative overlap would otherwise
    // make it taller.
    if (overlap > 0) frame.size.height -= overlap;
    return frame;
}

CGAffineTransform uprightTransformIn(const UIView& superview) {
    // Converting two points and taking their difference cancels the superview's position, leaving
    // only the direction of its x axis in the window.
    const CGPoint start = superview.convertPointToView(CGPointZero, nullptr);
    const CGPoint end = superview.convertPointToView(CGPointMake(1, 0), nullptr);
    const double turned = std::atan2(end.y - start.y, end.x - start.x);
    const CGAffineTransform interface = LTRotateTransformForOrientation(LTInterfaceOrientation());
    const double wanted = std::atan2(interface.b, interface.a);
    // Whole quarter turns, named as the interface's own transforms are.
    const int quarters = ((static_cast<int>(std::lround((wanted - turned) / (std::numbers::pi / 2))) % 4) + 4) % 4;
    // The index is the turn still needed after the superview's own. If both angles agree it is 0,
    // which is portrait. One quarter backwards is -1, which the added 4 and second remainder bring
    // to 3, so the index stays within the table.
    static constexpr UIInterfaceOrientation byQuarters[] = {
        UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeRight, UIInterfaceOrientationPortraitUpsideDown,
        UIInterfaceOrientationLandscapeLeft};
    return LTRotateTransformForOrientation(byQuarters[quarters]);
}

void removeAllSubviews(UIView& view) {
    // The list is read afresh on each pass because every removal changes it.
    while (!view.subviews().empty()) {
        // This reference keeps the subview alive while it is being taken out of its superview.
        Ref<UIView> last = view.subviews().back();
        last->removeFromSuperview();
    }
}

Ref<UIViewController> viewController(const UIView& view) {
    // The raw controller pointer is turned into an owning reference before it is returned, so the
    // caller can keep it.
    for (Ref<UIView> v = view.superview(); v; v = v->superview())
        if (UIViewController* controller = v->owningViewControllerPointer())
            return std::static_pointer_cast<UIViewController>(controller->shared_from_this());
    return nullptr;
}

Value userInfoForKeyboardNotification(const UIView& view) {
    CGRect screen = LTScreenBounds();
    CGFloat w = width(view), h = height(view);
    CGFloat x = std::floor(screen.size.width / 2 - w / 2);
    // The vertical centres describe a slide from just below the screen to its bottom edge: with a
    // screen height of 480 and a view height of 216 they are 588 and 372.
    return Dictionary{
        {UIKeyboardBoundsUserInfoKey, NSStringFromCGRect(CGRectMake(0, 0, screen.size.width, h))},
        {UIKeyboardCenterBeginUserInfoKey, NSStringFromCGPoint({x, screen.size.height + std::floor(h / 2)})},
        {UIKeyboardCenterEndUserInfoKey, NSStringFromCGPoint({x, screen.size.height - std::floor(h / 2)})},
    };
}

void presentAsKeyboardInView(const Ref<UIView>& view, const Ref<UIView>& container) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    Value info = userInfoForKeyboardNotification(*view);
    center.post(UIKeyboardWillShowNotification, view, info);
    // Placed just below the container's visible area before it is added, so the slide starts out
    // of sight.
    setTop(*view, height(*container));
    container->addSubview(view);
    // The animation block captures by reference and so must run before this call returns. The
    // completion may run later, so it holds its own copies of the view and the info.
    UIView::animateWithDuration(
        ltkDefaultTransitionDuration, [&] { setTop(*view, top(*view) - height(*view)); },
        [view, info](bool) { NotificationCenter::defaultCenter().post(UIKeyboardDidShowNotification, view, info); });
}

void dismissAsKeyboard(const Ref<UIView>& view, bool animated) {
    Value info = userInfoForKeyboardNotification(*view);
    NotificationCenter::defaultCenter().post(UIKeyboardWillHideNotification, view, info);
    // Did-hide is posted while the view is still in its superview, and removal comes last. The
    // captured reference keeps the view alive until then.
    auto finish = [view, info](bool) {
        NotificationCenter::defaultCenter().post(UIKeyboardDidHideNotification, view, info);
        view->removeFromSuperview();
    };
    auto slideDown = [&] { setTop(*view, top(*view) + height(*view)); };
    if (animated) {
        UIView::animateWithDuration(ltkDefaultTransitionDuration, slideDown, finish);
    } else {
        // Without animation the same two steps run directly, so the view has been removed and both
        // notifications posted by the time this returns.
        slideDown();
        finish(true);
    }
}

} // namespace zd::lt
