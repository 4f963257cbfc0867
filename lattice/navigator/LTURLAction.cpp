/*
 * Fills in an action step by step: each chaining setter stores its argument and returns the same
 * shared object, not a copy. Since self() relies on shared_from_this, the action must already be
 * held by a Ref, as actionWithURLPath provides, before chaining starts.
 */
#include "lattice/navigator/LTURLAction.h"

namespace zd {

Ref<Object> LTURLAction::queryObject(const std::string& key) const {
    auto found = queryObjects_.find(key);
    return found == queryObjects_.end() ? nullptr : found->second;
}

Ref<LTURLAction> LTURLAction::applyParentURLPath(std::string path) {
    parentURLPath_ = std::move(path);
    return self();
}
Ref<LTURLAction> LTURLAction::applyQuery(Dictionary query) {
    query_ = std::move(query);
    return self();
}
Ref<LTURLAction> LTURLAction::applyQueryObject(std::string key, Ref<Object> object) {
    // A second object under the same key replaces the first.
    queryObjects_[std::move(key)] = std::move(object);
    return self();
}
Ref<LTURLAction> LTURLAction::applyState(Dictionary state) {
    state_ = std::move(state);
    return self();
}
Ref<LTURLAction> LTURLAction::applyAnimated(bool animated) {
    animated_ = animated;
    return self();
}
Ref<LTURLAction> LTURLAction::applyWithDelay(bool withDelay) {
    withDelay_ = withDelay;
    return self();
}
Ref<LTURLAction> LTURLAction::applyTransition(int transition) {
    transition_ = transition;
    return self();
}

} // namespace zd
