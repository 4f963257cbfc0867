// UIResponder: an object that can receive touches, motions and typed text.
//
// Views, view controllers, windows and the application are responders and
// form a chain through nextResponder(): a view passes what it does not handle
// to its view controller or superview, a controller to its view's superview,
// a window to the application. One responder per window is the first
// responder: it receives keys, and when it takes text (UIKeyInput) the
// keyboard shows.
#pragma once

#include "platform/ui/UIEvent.h"
#include "platform/ui/UITypes.h"

#include <string>

namespace zd {

class UIWindow;

class UIResponder : public Object {
public:
    virtual Ref<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // The default of each passes the call up the chain.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    virtual void motionBegan(UIEventSubtype motion, UIEvent* event);
    virtual void motionEnded(UIEventSubtype motion, UIEvent* event);
    virtual void motionCancelled(UIEventSubtype motion, UIEvent* event);

    // The window whose first responder this would be; views answer their
    // window, controllers their view's, others the key window.
    virtual Ref<UIWindow> responderWindow() const;

    // Called by the window after it moved first-responder status.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

// A responder that takes typed text; the keyboard shows while one is first
// responder. The traits decide how the keyboard looks.
class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;

    virtual UIKeyboardType keyboardType() const { return UIKeyboardTypeDefault; }
    virtual UIReturnKeyType returnKeyType() const { return UIReturnKeyDefault; }
    virtual bool isSecureTextEntry() const { return false; }
};

} // namespace zd
