// UIWindow: the root of a view tree shown on the screen.
//
// The application keeps every window; the key window receives typed keys
// through its first responder, and windows of a higher level (alerts) draw
// and take touches above the others. A window delivers touches to the views
// they began in, and hands a touch over to the enclosing scroll view once the
// finger has moved far enough to scroll; a scroll view that delays content
// touches keeps a touch from its content for a moment, so a drag never
// highlights what it started on. A controller whose view is placed
// directly in a window is told when it appears and disappears.
#pragma once

#include "platform/ui/UIView.h"

#include <vector>

namespace zd {

class UIScrollView;

class UIWindow : public UIView {
public:
    UIWindow();
    explicit UIWindow(CGRect frame);
    ~UIWindow() override;

    // Every window alive, lowest level first (in order of creation within
    // a level).
    static std::vector<Ref<UIWindow>> allWindows();
    static Ref<UIWindow> keyWindow();

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}
    // The window that takes what is typed while this one is key without a
    // field of its own taking it; none by default (an alert keeps the keys
    // to itself).
    virtual Ref<UIWindow> typingPassesTo() const { return nullptr; }

    UIWindowLevel windowLevel() const { return windowLevel_; }
    void setWindowLevel(UIWindowLevel level);

    Ref<UIResponder> firstResponder() const { return firstResponder_.lock(); }
    // Moves first-responder status to responder (null clears it); false
    // when the current one refuses to resign.
    bool setFirstResponder(const Ref<UIResponder>& responder);
    void forceResignFirstResponder();
    // A view leaving this window (or being hidden) takes first-responder
    // status with it.
    void viewWillLeaveWindow(UIView& view);

    // Delivers a touch or motion event to its views.
    virtual void sendEvent(UIEvent* event);

    // The controller whose view is placed directly in this window, if any;
    // it receives rotations.
    Ref<UIViewController> contentViewController() const;

    Ref<UIResponder> nextResponder() const override;
    Ref<UIWindow> responderWindow() const override;

    void didAddSubview(const Ref<UIView>& subview) override;
    void willRemoveSubview(const Ref<UIView>& subview) override;

private:
    struct Tracking;
    void deliverTouch(UITouch& touch, UIEvent* event);
    // Several fingers moving together (a pinch): gesture recognizers on the
    // touched view and its ancestors see them first.
    void deliverFingers(const UITouchSet& touches, UIEvent* event);
    void holdTouch(UIEvent* event);
    // Ends the hold; with deliver, the content hears the touch begin.
    void releaseHeldTouch(bool deliver);

    UIWindowLevel windowLevel_ = UIWindowLevelNormal;
    Weak<UIResponder> firstResponder_;
    std::unique_ptr<Tracking> tracking_;
};

} // namespace zd
