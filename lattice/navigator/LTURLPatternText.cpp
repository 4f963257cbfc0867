/*
 * Gives a generator wildcard the selector chain that reads its property, and formats an object's
 * value through it.
 */
#include "lattice/navigator/LTURLPatternText.h"

#include "lattice/navigator/LTURLSelector.h"

namespace zd {

std::string LTURLWildcard::convertPropertyOfObject(const Ref<Object>& object) const {
    return selector_ ? selector_->perform(object, argType_) : std::string();
}

void LTURLWildcard::deduceSelectorForClass(std::string_view className) {
    size_t dot = name_.find('.');
    if (dot == std::string::npos) {
        argType_ = LTURLArgumentTypeForProperty(className, name_);
        selector_ = make<LTURLSelector>(name_);
        return;
    }
    // "author.userID" becomes two linked selectors, with selector_ holding the first. argType_ is
    // left alone here, since the last property's kind depends on the object the chain reaches.
    Ref<LTURLSelector> last;
    for (size_t start = 0;;) {
        dot = name_.find('.', start);
        auto link = make<LTURLSelector>(name_.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (last) last->setNext(link);
        else selector_ = link;
        last = link;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

} // namespace zd
