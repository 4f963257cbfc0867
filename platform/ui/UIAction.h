// UIAction: the target-action pair of controls and bar items.
//
// An action calls a member function of its target, which it holds weakly: a
// target that has gone away is simply not called. The member may take no
// argument or the sender (any Object subclass; a sender of another type
// passes null). A plain function works too, for senders that need no target.
//
//   button->addTarget(UIAction(self<Screen>(), &Screen::sendPressed), UIControlEventTouchUpInside);
#pragma once

#include "platform/foundation/Object.h"

#include <functional>

namespace zd {

class UIAction {
public:
    UIAction() = default;

    UIAction(std::function<void(Object* sender)> function) : invoke_([f = std::move(function)](Object* s) { f(s); }) {}

    template <typename T>
    UIAction(const Ref<T>& target, void (T::*method)())
        : target_(target), targetKey_(target.get()), invoke_([weak = Weak<T>(target), method](Object*) {
              if (Ref<T> t = weak.lock()) ((*t).*method)();
          }) {}

    template <typename T, typename Sender>
    UIAction(const Ref<T>& target, void (T::*method)(Sender*))
        : target_(target), targetKey_(target.get()), invoke_([weak = Weak<T>(target), method](Object* sender) {
              if (Ref<T> t = weak.lock()) ((*t).*method)(dynamic_cast<Sender*>(sender));
          }) {}

    template <typename T, typename Sender> static UIAction upResponderChain(void (T::*method)(Sender*)) {
        return UIAction([method](Object* sender) {
            sendUpResponderChain(sender, [&](Object& responder) {
                auto* taker = dynamic_cast<T*>(&responder);
                if (taker) (taker->*method)(dynamic_cast<Sender*>(sender));
                return taker != nullptr;
            });
        });
    }
    // Offers the sender and each next responder after it to `take` until it
    // answers true; false when no responder took it (or the sender is none).
    static bool sendUpResponderChain(Object* sender, const std::function<bool(Object& responder)>& take);

    // Sends the action; nothing when the target has gone.
    void operator()(Object* sender) const {
        if (invoke_ && (!targetKey_ || !target_.expired())) invoke_(sender);
    }

    explicit operator bool() const { return static_cast<bool>(invoke_); }
    // The target, when it is still alive.
    Ref<Object> target() const { return target_.lock(); }
    bool hasTarget(const Object* target) const { return targetKey_ == target; }

private:
    Weak<Object> target_;
    const Object* targetKey_ = nullptr;
    std::function<void(Object*)> invoke_;
};

} // namespace zd
