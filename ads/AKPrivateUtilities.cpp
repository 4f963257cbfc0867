/*
 * Keeps a process-wide map from an object's address to its strongly held companion. Keys are
 * compared as bare addresses, so an entry left behind would keep its companion alive and could be
 * found by a new object at the same address.
 */
#include "ads/AKPrivateUtilities.h"

#include <unordered_map>

namespace zd {

namespace {

std::unordered_map<const Object*, Ref<Object>>& privateObjects() {
    static std::unordered_map<const Object*, Ref<Object>> map;
    return map;
}

} // namespace

void AKPrivateUtilities::setPrivateObject(Ref<Object> privateObject, const Object* key) {
    if (!key) return;
    // Storing null removes the entry, so the map never holds a null companion.
    if (privateObject) privateObjects()[key] = std::move(privateObject);
    else privateObjects().erase(key);
}

Ref<Object> AKPrivateUtilities::privateObjectForKey(const Object* key) {
    auto found = privateObjects().find(key);
    return found == privateObjects().end() ? nullptr : found->second;
}

void AKPrivateUtilities::removePrivateObjectForKey(const Object* key) { privateObjects().erase(key); }

} // namespace zd
