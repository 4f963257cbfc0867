// TextAlertOverlayWindow: the full-screen window a TextAlertView is shown
// in, at the alert level. It dims the screen with a radial gradient, holds
// its root controller, and hands the key-window role back to the window
// that had it when the overlay goes.
#pragma once

#include "platform/ui/UIWindow.h"

namespace zd {

class TextAlertViewController;

class TextAlertOverlayWindow : public UIWindow {
public:
    explicit TextAlertOverlayWindow(CGRect frame);
    ~TextAlertOverlayWindow() override;

    // Held: it lives as long as the window.
    const Ref<TextAlertViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(Ref<TextAlertViewController> controller);

    // Remembers the key window, rises to the alert level and takes its place.
    void makeKeyAndVisible();
    // Gives the key-window role back to the window that had it (or, when that
    // one is gone or hidden, to the topmost visible window below).
    void resignKey();
    Ref<UIWindow> oldKeyWindow() const { return oldKeyWindow_.lock(); }

    // Escape presses its alert's cancel button, Return its default one.
    bool handleEscape() override;
    bool handleReturn() override;

    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

private:
    Ref<TextAlertViewController> rootViewController_;
    // The key window's owner is the application; the overlay only points back.
    Weak<UIWindow> oldKeyWindow_;
};

} // namespace zd
