// Additions to lists and dictionaries: telling every element of a list to do
// something, finding an element, and adding a string only when it has text.
//
// "Sending a selector" is calling a member function. An element "responds"
// to it when it is of the member's class, so perform() over a list of mixed
// objects reaches just those that can answer, as a delegate list expects.
// perform() walks a copy of the list taken at the start, so an element may
// remove itself (or others) from the list while being told.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <concepts>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zd {

// Calls method with args on every element that is a T.
template <typename E, typename T, typename R, typename... Params, typename... Args>
void perform(const std::vector<Ref<E>>& list, R (T::*method)(Params...), Args&&... args) {
    const std::vector<Ref<E>> snapshot = list;
    for (const Ref<E>& element : snapshot)
        if (Ref<T> target = std::dynamic_pointer_cast<T>(element)) std::invoke(method, *target, args...);
}

// The same over links that do not own their elements; those gone are skipped.
template <typename E, typename T, typename R, typename... Params, typename... Args>
void perform(const std::vector<Weak<E>>& list, R (T::*method)(Params...), Args&&... args) {
    const std::vector<Weak<E>> snapshot = list;
    for (const Weak<E>& link : snapshot)
        if (Ref<T> target = std::dynamic_pointer_cast<T>(link.lock())) std::invoke(method, *target, args...);
}

// Calls method on every element, walking the list itself: changing the list
// meanwhile is a programming error, reported as std::logic_error.
template <typename E, typename T, typename R, typename... Params, typename... Args>
    requires std::derived_from<E, T>
void makeObjectsPerformSelector(const std::vector<Ref<E>>& list, R (T::*method)(Params...), Args&&... args) {
    const size_t count = list.size();
    const Ref<E>* elements = list.data();
    for (size_t i = 0; i < count; ++i) {
        std::invoke(method, *elements[i], args...);
        if (list.size() != count || list.data() != elements)
            throw std::logic_error("makeObjectsPerformSelector: the list changed while it was walked");
    }
}

// The first element that is a T (or derives from it), or nullptr.
template <typename T, typename E> Ref<T> objectWithClass(const std::vector<Ref<E>>& list) {
    for (const Ref<E>& element : list)
        if (Ref<T> match = std::dynamic_pointer_cast<T>(element)) return match;
    return nullptr;
}

// Whether method, called on some element with object, answers true.
template <typename E, typename T, typename R, typename P, typename O>
bool containsObject(const std::vector<Ref<E>>& list, const O& object, R (T::*method)(P)) {
    for (const Ref<E>& element : list)
        if (Ref<T> target = std::dynamic_pointer_cast<T>(element))
            if (static_cast<bool>(std::invoke(method, *target, object))) return true;
    return false;
}

// What method answers for each element, in order: one result per element,
// so a null answer (or an element that is not a T) keeps its place as an
// empty result.
template <typename E, typename T, typename R>
std::vector<std::decay_t<R>> arrayByPerformingSelector(const std::vector<Ref<E>>& list, R (T::*method)()) {
    std::vector<std::decay_t<R>> results;
    results.reserve(list.size());
    for (const Ref<E>& element : list) {
        Ref<T> target = std::dynamic_pointer_cast<T>(element);
        results.push_back(target ? std::invoke(method, *target) : std::decay_t<R>{});
    }
    return results;
}

// The first dictionary in the list whose value for key equals value, or
// nullptr.
const Value* objectWithValue(const Array& list, const Value& value, std::string_view key);

// Appends (stores) the object only when it is a string with text.
void addNonEmptyString(Array& list, const Value& object);
void setNonEmptyString(Dictionary& dictionary, const Value& object, std::string_view key);

} // namespace zd
