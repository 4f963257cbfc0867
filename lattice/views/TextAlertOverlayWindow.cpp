/*
 * Hosts one alert at alert level over the other windows, shades what lies behind it and turns
 * Escape and Return into button presses. makeKeyAndVisible remembers the previous key window
 * through a weak reference, and resignKey hands the key status back. The key handlers search the
 * root controller's view, so they find an alert only after setRootViewController.
 */
#include "lattice/views/TextAlertOverlayWindow.h"

#include "lattice/views/TextAlertView.h"
#include "lattice/views/TextAlertViewController.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/CGColor.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"
#include "platform/graphics/UIGraphics.h"

#include <array>

namespace zd {

TextAlertOverlayWindow::TextAlertOverlayWindow(CGRect frame) : UIWindow(frame) {}

TextAlertOverlayWindow::~TextAlertOverlayWindow() { zdebug("TextAlertView: TextAlertOverlayWindow dealloc"); }

void TextAlertOverlayWindow::setRootViewController(Ref<TextAlertViewController> controller) {
    // The isViewLoaded test keeps view() from loading a view merely to remove it.
    if (rootViewController_ && rootViewController_->isViewLoaded()) rootViewController_->view()->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (!rootViewController_) return;
    const Ref<UIView>& view = rootViewController_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(view);
}

void TextAlertOverlayWindow::makeKeyAndVisible() {
    Ref<UIWindow> key = UIWindow::keyWindow();
    // A repeated call while this window is key must not record the window as its own predecessor.
    if (key.get() != this) oldKeyWindow_ = key;
    setWindowLevel(UIWindowLevelAlert);
    UIWindow::makeKeyAndVisible();
}

void TextAlertOverlayWindow::resignKey() {
    if (!isKeyWindow()) return;
    Ref<UIWindow> previous = oldKeyWindow_.lock();
    if (!previous || previous->isHidden()) {
        previous = nullptr;
        // Fallback when the old window is gone or hidden. The loop does not stop at a match, so
        // the last visible window in the list wins.
        for (const Ref<UIWindow>& window : UIWindow::allWindows())
            if (window.get() != this && !window->isHidden()) previous = window;
    }
    // Making the old window key resigns this one through resignKeyWindow.
    if (previous) previous->makeKeyWindow();
}

// The window holds one alert, on its root controller's view.
static TextAlertView* alertIn(TextAlertViewController* controller) {
    if (!controller || !controller->isViewLoaded()) return nullptr;
    for (const Ref<UIView>& view : controller->view()->subviews())
        if (auto* alert = dynamic_cast<TextAlertView*>(view.get())) return alert;
    return nullptr;
}

bool TextAlertOverlayWindow::handleEscape() {
    TextAlertView* alert = alertIn(rootViewController_.get());
    return alert && alert->pressCancelButton();
}

bool TextAlertOverlayWindow::handleReturn() {
    TextAlertView* alert = alertIn(rootViewController_.get());
    // Returning false reports the key as unhandled when there is no button to press.
    if (!alert || alert->numberOfButtons() == 0) return false;
    alert->pressDefaultButton();
    return true;
}

void TextAlertOverlayWindow::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // Three RGBA stops: half-clear white at the centre, half-clear black midway, darker black at
    // the end.
    static constexpr std::array<CGFloat, 12> components = {1, 1, 1, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.7};
    static constexpr std::array<CGFloat, 3> locations = {0, 0.5, 1};
    const CGColorSpace space = CGColorSpace::createDeviceRGB();
    Ref<CGGradient> gradient = CGGradient::createWithColorComponents(space, components, locations, locations.size());
    const CGSize size = bounds().size;
    const CGPoint centre = CGPointMake(size.width / 2, size.height / 2);
    // The radius is the full width, so in a window 320 wide the middle stop falls at 160, on the
    // side edges.
    context->drawRadialGradient(*gradient, centre, 0, centre, size.width, 0);
}

} // namespace zd
