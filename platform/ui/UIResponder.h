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

class UIView;
class UIWindow;

class UIResponder : public Object {
public:
    virtual Ref<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    // Asked again while it is first responder (a tap on the focused field),
    // it brings back the keys or its input view where they are not showing.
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

    // What shows in the keyboard's place while this is first responder: a
    // view of its own instead of the keys, and a bar above the keys or that
    // view; null for none. A responder with an input view brings it up even
    // when it takes no text.
    virtual Ref<UIView> inputView() const { return nullptr; }
    virtual Ref<UIView> inputAccessoryView() const { return nullptr; }
    // Shows this first responder's input views again after they changed.
    void reloadInputViews();

    // Escape, and Return where no field takes it, for a responder that can
    // be answered by keys (an overlay of its own); true when it answered.
    // The default of each passes the key up the chain.
    virtual bool handleEscape();
    virtual bool handleReturn();

    // Called by the window after it moved first-responder status.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

// How the keyboard looks and behaves for a responder that takes text. Text
// fields and text views keep these settings; the keyboard reads them. With
// enablesReturnKeyAutomatically the return key does nothing while there is
// no text.
class UITextInputTraits {
public:
    virtual ~UITextInputTraits() = default;

    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    UIKeyboardAppearance keyboardAppearance() const { return keyboardAppearance_; }
    void setKeyboardAppearance(UIKeyboardAppearance appearance) { keyboardAppearance_ = appearance; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKeyAutomatically_ = enables; }
    UITextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { autocapitalization_ = type; }
    UITextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(UITextAutocorrectionType type) { autocorrection_ = type; }
    bool isSecureTextEntry() const { return secure_; }
    // Overridden by a field that redraws its text as bullets.
    virtual void setSecureTextEntry(bool secure) { secure_ = secure; }

private:
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    UIKeyboardAppearance keyboardAppearance_ = UIKeyboardAppearanceDefault;
    UIReturnKeyType returnKeyType_ = UIReturnKeyDefault;
    UITextAutocapitalizationType autocapitalization_ = UITextAutocapitalizationTypeSentences;
    UITextAutocorrectionType autocorrection_ = UITextAutocorrectionTypeDefault;
    bool enablesReturnKeyAutomatically_ = false;
    bool secure_ = false;
};

// Where an arrow key, Home or End moves the caret.
enum class UITextCaretMovement { Left, Right, Up, Down, LineStart, LineEnd };

// A responder that takes typed text; the keyboard shows while one is first
// responder, as its traits ask.
class UIKeyInput : public UITextInputTraits {
public:
    virtual bool hasText() const = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    // False when the responder has no caret to move.
    virtual bool moveCaret(UITextCaretMovement) { return false; }
    // Delete: what follows the caret goes; false when nothing here does.
    virtual bool deleteForward() { return false; }
    // Tab and Shift-Tab for a responder that holds fields of its own (a
    // web page) and moves among them itself; false: the window's fields
    // are walked (UIFieldOrder).
    virtual bool moveFocus(bool /*forward*/) { return false; }
};

} // namespace zd
