// The root of every platform-style object.
//
// Objects are shared: they are made with make<T>(...) and held as Ref<T>.
// A link that must not keep its target alive (a delegate, a parent, an
// observer) is a Weak<T>; once the target is gone the link simply yields
// nothing, so a late callback can never reach freed memory.
#pragma once

#include <memory>
#include <utility>

namespace zd {

template <typename T> using Ref = std::shared_ptr<T>;
template <typename T> using Weak = std::weak_ptr<T>;

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // A strong reference to this object, typed as the caller asks.
    template <typename T = Object> Ref<T> self() { return std::static_pointer_cast<T>(shared_from_this()); }
    template <typename T = Object> Ref<const T> self() const { return std::static_pointer_cast<const T>(shared_from_this()); }

    template <typename T = Object> Weak<T> weakSelf() { return self<T>(); }
};

template <typename T, typename... Args>
Ref<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

// Casts between object references, nullptr when the object is not a T.
template <typename T, typename U>
Ref<T> cast(const Ref<U>& object) {
    return std::dynamic_pointer_cast<T>(object);
}

} // namespace zd
