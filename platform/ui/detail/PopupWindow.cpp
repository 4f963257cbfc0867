/*
 * Puts a panel in a window of its own above the application's, animates it in and out, and hands
 * key status back at the end. The panel sits in a content view turned to match the interface, over
 * a backdrop that catches touches outside it. Presenting records the window that was key, and
 * dismissing uses that record. A panel with a layout function that is not anchored is also laid
 * out again after each turn, until it is dismissed.
 */
#include "platform/ui/detail/PopupWindow.h"

#include "platform/graphics/UIColor.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/detail/InterfaceRotation.h"

namespace zd::detail {

namespace {

constexpr double kDuration = 0.3;

// The screen behind the panel: dimmed or clear, it takes every touch.
class Backdrop : public UIView {
public:
    std::function<void()> onTap;
    void touchesEnded(const UITouchSet&, UIEvent*) override {
        // Calls a copy, since the handler may replace onTap or release this view while it runs.
        if (auto tap = onTap) tap();
    }
};

} // namespace

PopupWindow::PopupWindow() : UIWindow(UIScreen::mainScreen()->bounds()) {
    setWindowLevel(UIWindowLevelAlert);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    content_ = make<UIView>();
    content_->setBackgroundColor(UIColor::clearColor());
    dim_ = make<Backdrop>();
    dim_->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    dim_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(content_);
    content_->addSubview(dim_);
    // Panels are laid out against the content before they are presented.
    fitToInterface();
}

// Sets bounds and centre instead of a frame, because a frame is not meaningful for a rotated view.
// On a 320 by 480 screen in landscape the content gets bounds of 480 by 320 and a quarter turn
// about (160, 240), which covers the screen exactly.
void PopupWindow::fitToInterface() {
    CGRect screen = UIScreen::mainScreen()->bounds();
    UIApplication* app = UIApplication::sharedApplicationPointer();
    UIInterfaceOrientation orientation = app ? app->statusBarOrientation() : UIInterfaceOrientationPortrait;
    bool landscape = UIInterfaceOrientationIsLandscape(orientation);
    double angle = interfaceRotationAngle(orientation);
    content_->setTransform(angle == 0 ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(angle));
    content_->setBounds(landscape ? CGRectMake(0, 0, screen.size.height, screen.size.width)
                                  : CGRectMake(0, 0, screen.size.width, screen.size.height));
    content_->setCenter(CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen)));
    dim_->setFrame(content_->bounds());
}

void PopupWindow::setOutsideTapHandler(std::function<void()> handler) {
    // The cast holds because the constructor makes dim_ a Backdrop and nothing replaces it.
    static_cast<Backdrop&>(*dim_).onTap = std::move(handler);
}

void PopupWindow::present(const Ref<UIView>& panel, Style style, bool animated, std::function<void()> done,
                          Layout layout) {
    // Recorded only when no living window is on record. A second present() while this window is
    // key would otherwise store the popup as its own predecessor.
    if (!previousKey_.lock()) previousKey_ = UIWindow::keyWindow();
    style_ = style;
    fitToInterface();
    dim_->setBackgroundColor(style == Style::Anchored ? UIColor::clearColor() : UIColor::colorWithWhite(0, 0.4));
    content_->addSubview(panel);
    // Runs after fitToInterface(), whose bounds it needs, and before the animation reads the
    // panel's resting centre.
    if (layout) layout(content_->bounds());
    makeKeyAndVisible();
    if (style != Style::Anchored && layout) followTurns(std::move(layout));
    if (!animated) {
        if (done) done();
        return;
    }
    dim_->setAlpha(0);
    CGPoint center = panel->center();
    // Starts one panel height below its place: a panel 160 high that rests with its centre at y
    // 400 begins at 560. The other styles fade in where they are.
    if (style == Style::FromBottom) panel->setCenter(CGPointMake(center.x, center.y + panel->bounds().size.height));
    else panel->setAlpha(0);
    UIView::animateWithDuration(
        kDuration,
        [&] {
            dim_->setAlpha(1);
            panel->setCenter(center);
            panel->setAlpha(1);
        },
        [done = std::move(done)](bool) {
            if (done) done();
        });
}

void PopupWindow::followTurns(Layout layout) {
    // The window keeps the observation's token, so a strong reference in the observer would keep
    // the window alive through itself.
    Weak<PopupWindow> weak = std::static_pointer_cast<PopupWindow>(shared_from_this());
    turned_ = NotificationCenter::defaultCenter().observe(
        UIApplicationDidChangeStatusBarOrientationNotification, [weak, layout = std::move(layout)](const Notification&) {
            Ref<PopupWindow> window = weak.lock();
            if (!window || window->isHidden()) return;
            window->fitToInterface();
            layout(window->content_->bounds());
        });
}

Ref<UIWindow> PopupWindow::typingPassesTo() const {
    // A popover floats beside what it came from, which keeps its field.
    if (style_ != Style::Anchored) return nullptr;
    Ref<UIWindow> opener = previousKey_.lock();
    auto popup = std::dynamic_pointer_cast<PopupWindow>(opener);
    // The opener serves if it is still visible and is not an anchored popup itself; otherwise the
    // search below decides.
    if (opener && !opener->isHidden() && !(popup && popup->style_ == Style::Anchored)) return opener;
    // Opened by a choice in another popover (a menu's), which may have
    // closed since: both float beside the topmost window beneath them.
    Ref<UIWindow> beneath;
    // Each match overwrites the one before, so the last visible window of a lower level is
    // returned, or null when there is none.
    for (const Ref<UIWindow>& window : UIWindow::allWindows())
        if (window->windowLevel() < windowLevel() && !window->isHidden()) beneath = window;
    return beneath;
}

void PopupWindow::dismiss(const Ref<UIView>& panel, Style style, bool animated, std::function<void()> done) {
    // Keeps the window alive until the closing animation has finished, even if its owner lets go
    // at once.
    Ref<PopupWindow> keep = std::static_pointer_cast<PopupWindow>(shared_from_this());
    // Ends the turn observer first, so that a turn during the closing animation does not lay the
    // panel out again.
    turned_.reset();
    auto finish = [keep, panel, done = std::move(done)](bool) {
        panel->removeFromSuperview();
        keep->setHidden(true);
        // Key status is passed on only if this window still has it; another window may have become
        // key in the meantime.
        if (keep->isKeyWindow()) {
            Ref<UIWindow> previous = keep->previousKey_.lock();
            if (!previous || previous->isHidden()) {
                // Fall back on the topmost visible window below.
                for (const Ref<UIWindow>& window : UIWindow::allWindows())
                    if (window != keep && !window->isHidden()) previous = window;
            }
            if (previous) previous->makeKeyWindow();
        }
        // Runs last, when the window is hidden and key status has moved, so a handler that opens
        // another popup starts from a settled state.
        if (done) done();
    };
    if (!animated) {
        finish(true);
        return;
    }
    CGPoint center = panel->center();
    UIView::animateWithDuration(
        kDuration,
        [&] {
            dim_->setAlpha(0);
            if (style == Style::FromBottom) panel->setCenter(CGPointMake(center.x, center.y + panel->bounds().size.height));
            else panel->setAlpha(0);
        },
        finish);
}

} // namespace zd::detail
