// LTURLTarget: what a URL pattern addresses, either a class (by the name the
// class registry knows it under) or a live object.
//
// The pattern does not own an object target: whoever registered it keeps it
// alive (a screen that maps a path to itself while it is visible), and once
// it is gone the pattern addresses nothing.
#pragma once

#include "platform/foundation/Object.h"

#include <concepts>
#include <string>
#include <string_view>

namespace zd {

class LTURLTarget {
public:
    LTURLTarget() = default;
    LTURLTarget(std::string className) : className_(std::move(className)) {}
    LTURLTarget(std::string_view className) : className_(className) {}
    LTURLTarget(const char* className) : className_(className) {}
    template <typename T>
        requires std::derived_from<T, Object>
    LTURLTarget(const Ref<T>& object) : object_(object), isObject_(object != nullptr) {}

    bool isEmpty() const { return !isObject_ && className_.empty(); }
    bool isClass() const { return !className_.empty(); }
    // True for an object target even after the object has gone.
    bool isObject() const { return isObject_; }
    const std::string& className() const { return className_; }
    // Null when the target is a class, or its object has gone.
    Ref<Object> object() const { return object_.lock(); }

private:
    std::string className_;
    Weak<Object> object_;
    bool isObject_ = false;
};

} // namespace zd
