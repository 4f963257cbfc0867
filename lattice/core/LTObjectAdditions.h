// Sending a message with any number of arguments to an object whose class
// is known only at run time.
//
// The receiver answers the message when it is of the member's class; then
// the member is called with the arguments in order and its result handed
// back. One template serves every count of arguments.
#pragma once

#include "platform/foundation/Object.h"

#include <functional>
#include <optional>
#include <type_traits>

namespace zd {

// For a member that returns a value: that value, or nullopt when the
// receiver is null or not a T.
template <typename U, typename T, typename R, typename... Params, typename... Args>
    requires(!std::is_void_v<R>)
std::optional<std::decay_t<R>> performSelector(const Ref<U>& receiver, R (T::*method)(Params...), Args&&... args) {
    Ref<T> target = std::dynamic_pointer_cast<T>(receiver);
    if (!target) return std::nullopt;
    return std::invoke(method, *target, std::forward<Args>(args)...);
}

// For a member that returns nothing: whether the receiver answered it.
template <typename U, typename T, typename... Params, typename... Args>
bool performSelector(const Ref<U>& receiver, void (T::*method)(Params...), Args&&... args) {
    Ref<T> target = std::dynamic_pointer_cast<T>(receiver);
    if (!target) return false;
    std::invoke(method, *target, std::forward<Args>(args)...);
    return true;
}

} // namespace zd
