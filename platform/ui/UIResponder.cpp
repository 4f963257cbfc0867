/*
 * Passes events up the responder chain and manages which responder has the keys. Touches, motions,
 * Escape and Return go from one nextResponder to the next until an override takes them or the
 * chain ends. The first responder itself is stored in the window that responderWindow names, so
 * becoming, resigning and asking all go through that window.
 */
#include "platform/ui/UIResponder.h"

#include "platform/ui/UIAction.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

namespace zd {

Ref<UIWindow> UIResponder::responderWindow() const { return UIWindow::keyWindow(); }

// Starts with the sender itself, then climbs. It returns true at the first taker, and false when
// none takes the action or the sender is no responder.
bool UIAction::sendUpResponderChain(Object* sender, const std::function<bool(Object& responder)>& take) {
    auto* first = dynamic_cast<UIResponder*>(sender);
    if (!first) return false;
    // Each responder is held while it is asked, so a taker may let go of the chain.
    for (Ref<UIResponder> responder = std::static_pointer_cast<UIResponder>(first->shared_from_this()); responder;
         responder = responder->nextResponder())
        if (take(*responder)) return true;
    return false;
}

bool UIResponder::becomeFirstResponder() {
    if (isFirstResponder()) {
        // Something else took the keys away meanwhile (a responder of
        // another window that went): asked again, as by a tap, it has them.
        UIApplication* app = UIApplication::sharedApplicationPointer();
        if (app && !app->isKeyboardVisible()) reloadInputViews();
        return true;
    }
    // Both a refusal and the lack of a window leave the present first responder in place.
    if (!canBecomeFirstResponder()) return false;
    Ref<UIWindow> window = responderWindow();
    if (!window) return false;
    return window->setFirstResponder(std::static_pointer_cast<UIResponder>(shared_from_this()));
}

bool UIResponder::resignFirstResponder() {
    // Having nothing to give up counts as success.
    if (!isFirstResponder()) return true;
    // The window asks canResignFirstResponder (once).
    Ref<UIWindow> window = responderWindow();
    return window && window->setFirstResponder(nullptr);
}

void UIResponder::reloadInputViews() {
    if (!isFirstResponder()) return;
    if (UIApplication* app = UIApplication::sharedApplicationPointer()) {
        // The responder stands as both arguments, since the first responder stays the same and
        // just its input views are to be taken anew.
        auto self = std::static_pointer_cast<UIResponder>(shared_from_this());
        app->firstResponderDidChange(self, self);
    }
}

bool UIResponder::isFirstResponder() const {
    Ref<UIWindow> window = responderWindow();
    return window && window->firstResponder().get() == this;
}

// The touch and motion defaults handle nothing themselves; at the end of the chain the event is
// dropped.
void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}
void UIResponder::motionBegan(UIEventSubtype motion, UIEvent* event) {
    if (auto next = nextResponder()) next->motionBegan(motion, event);
}
void UIResponder::motionEnded(UIEventSubtype motion, UIEvent* event) {
    if (auto next = nextResponder()) next->motionEnded(motion, event);
}
void UIResponder::motionCancelled(UIEventSubtype motion, UIEvent* event) {
    if (auto next = nextResponder()) next->motionCancelled(motion, event);
}

// True means that some responder used the key; a chain that ends without a taker gives false, so
// the caller can act instead.
bool UIResponder::handleEscape() {
    auto next = nextResponder();
    return next && next->handleEscape();
}

bool UIResponder::handleReturn() {
    auto next = nextResponder();
    return next && next->handleReturn();
}

} // namespace zd
